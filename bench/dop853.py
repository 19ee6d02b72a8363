"""The DOP853 solver through the zero-order-hold propagation, against its peers.

For two cases at the default tolerances (relative and absolute 1e-12):
  - the Arenstorf periodic orbit of the CR3BP over one period, with zero
    thrust, through propagate_zoh_cr3bp (seven states, mass included),
  - a thrusted two-body arc over about three revolutions through
    propagate_zoh_kepler,
prints our time per propagation as a speed-up over scipy's
solve_ivp(method="DOP853") on the same right-hand side at the same tolerances
(goal: at least 100) and as a ratio to CyRK's DOP853 with a numba-compiled
right-hand side (goal: at most 1.15 for the Arenstorf orbit; the aim is to
be faster than it), with the accepted steps of each and
the largest difference of the final states from ours; then the parallel
efficiency of propagate_zoh_kepler_batch at workers 2, 4 and os.cpu_count()
(the single-worker time divided by workers x the time with that many workers;
goal: 0.8).

CyRK and numba are optional (the `bench` extra); without them the CyRK lines
are skipped. Our step counts come from a small C++ program built from the
core (needs g++).
"""

import math
import os
import pathlib
import shutil
import subprocess
import tempfile

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of, print_batch_efficiency  # noqa: E402

import numpy as np  # noqa: E402
from scipy.integrate import solve_ivp  # noqa: E402

import _orvex_native as ox  # noqa: E402

try:
    import numba as nb
    from CyRK import cyjit, nbsolve2_ivp
except ImportError:  # pragma: no cover - optional peers
    nb = None

ROOT = pathlib.Path(__file__).resolve().parent.parent
TOL = 1e-12

ARENSTORF = dict(
    name="ZOH CR3BP, Arenstorf orbit, one period, zero thrust",
    model="cr3bp",
    state=[0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0, 1.0],
    duration=17.0652165601579625588917206249,
    control=[0.0, 1.0, 0.0, 0.0],
    constants=[0.1, 0.012277471],
)
KEPLER = dict(
    name="ZOH Kepler, thrusted arc over t = 0..20",
    model="kepler",
    state=[1.0, 0.05, 0.02, -0.03, 1.05, 0.1, 1.0],
    duration=20.0,
    control=[0.02, 0.2, 0.9, 0.1],
    constants=[0.3],
)


def ours(case):
    fn = ox.propagate_zoh_cr3bp if case["model"] == "cr3bp" else ox.propagate_zoh_kepler
    return fn(case["state"], [0.0, case["duration"]], [case["control"]], *case["constants"])


def python_rhs(case):
    thrust, dx, dy, dz = case["control"]
    c = case["constants"][0]
    if case["model"] == "cr3bp":
        mu = case["constants"][1]

        def f(_, s):
            x, y, z, vx, vy, vz, m = s
            d1, d2 = x + mu, x + mu - 1.0
            k1 = (1.0 - mu) / (d1 * d1 + y * y + z * z) ** 1.5
            k2 = mu / (d2 * d2 + y * y + z * z) ** 1.5
            return [vx, vy, vz,
                    thrust * dx / m + x + 2.0 * vy - d1 * k1 - d2 * k2,
                    thrust * dy / m + y - 2.0 * vx - y * (k1 + k2),
                    thrust * dz / m - z * (k1 + k2),
                    -(c * thrust) * math.exp(-1.0 / m / 1e16)]
    else:
        def f(_, s):
            x, y, z, vx, vy, vz, m = s
            k = -1.0 / (x * x + y * y + z * z) ** 1.5
            return [vx, vy, vz, x * k + thrust * dx / m, y * k + thrust * dy / m, z * k + thrust * dz / m,
                    -(c * thrust) * math.exp(-1.0 / m / 1e16)]
    return f


def scipy_run(case):
    sol = solve_ivp(python_rhs(case), (0.0, case["duration"]), case["state"], method="DOP853", rtol=TOL, atol=TOL)
    return sol.y[:, -1], sol.t.size - 1


if nb is not None:
    @cyjit
    def cyrk_cr3bp(out, t, s, args):
        thrust, dx, dy, dz, c, mu = args[0], args[1], args[2], args[3], args[4], args[5]
        x, y, z, vx, vy, m = s[0], s[1], s[2], s[3], s[4], s[6]
        d1 = x + mu
        d2 = x + mu - 1.0
        r1 = d1 * d1 + y * y + z * z
        r2 = d2 * d2 + y * y + z * z
        k1 = (1.0 - mu) / (r1 * math.sqrt(r1))
        k2 = mu / (r2 * math.sqrt(r2))
        out[0] = vx
        out[1] = vy
        out[2] = s[5]
        out[3] = thrust * dx / m + x + 2.0 * vy - d1 * k1 - d2 * k2
        out[4] = thrust * dy / m + y - 2.0 * vx - y * (k1 + k2)
        out[5] = thrust * dz / m - z * (k1 + k2)
        out[6] = -(c * thrust) * math.exp(-1.0 / m / 1e16)

    @cyjit
    def cyrk_kepler(out, t, s, args):
        thrust, dx, dy, dz, c = args[0], args[1], args[2], args[3], args[4]
        x, y, z, m = s[0], s[1], s[2], s[6]
        r2 = x * x + y * y + z * z
        k = -1.0 / (r2 * math.sqrt(r2))
        out[0] = s[3]
        out[1] = s[4]
        out[2] = s[5]
        out[3] = x * k + thrust * dx / m
        out[4] = y * k + thrust * dy / m
        out[5] = z * k + thrust * dz / m
        out[6] = -(c * thrust) * math.exp(-1.0 / m / 1e16)

    @nb.njit
    def cyrk_solve(address, y0, duration, args, tol):
        sol = nbsolve2_ivp(address, (0.0, duration), y0, method="DOP853", args=args, rtol=tol, atol=tol)
        final = sol.y[:, sol.size - 1].copy()
        steps = sol.steps_taken
        sol.free()
        return final, steps


def cyrk_run(case):
    address = (cyrk_cr3bp if case["model"] == "cr3bp" else cyrk_kepler).address
    args = np.array(case["control"] + case["constants"])
    return cyrk_solve(address, np.array(case["state"]), case["duration"], args, TOL)


def our_steps(case):
    if shutil.which("g++") is None:
        return "?"
    core = ROOT / "src/core"
    sources = [*(core / "integration").glob("*.cpp"), *(core / "integration/taylor").glob("*.cpp"),
               *(core / "dynamics").glob("*.cpp"), core / "propagation/zoh.cpp",
               core / "propagation/dop853_propagate.cpp", core / "linalg.cpp",
               core / "error.cpp"]
    exe = pathlib.Path(tempfile.mkdtemp()) / "dop853_steps"
    subprocess.run(["g++", "-std=c++20", "-O1", "-ffp-contract=off", f"-I{ROOT / 'src'}",
                    str(ROOT / "bench/_dop853_steps.cpp"), *map(str, sources), "-o", str(exe)], check=True)
    args = [case["model"], repr(case["duration"]), *map(repr, case["control"] + case["constants"]),
            *map(repr, case["state"])]
    steps, rejected, evaluations = subprocess.run([str(exe), *args], capture_output=True, text=True,
                                                  check=True).stdout.split()
    return f"{steps} steps ({rejected} rejected, {evaluations} evaluations)"


def difference(a, b):
    return float(np.max(np.abs(np.asarray(a) - np.asarray(b))))


def compare(case):
    print(f"-- {case['name']}")
    final = ours(case)
    t_ours = best_of(lambda: ours(case), 50)
    print(f"ours:         {t_ours * 1e6:9.1f} us per propagation, {our_steps(case)}")
    state, steps = scipy_run(case)
    t_scipy = best_of(lambda: scipy_run(case), 3)
    print(f"scipy DOP853: {t_scipy * 1e6:9.1f} us per propagation, {steps} steps, "
          f"difference {difference(state, final):.1e}; speed-up {t_scipy / t_ours:.0f}x (goal >= 100)")
    if nb is None:
        print("CyRK:         not installed (pip install CyRK numba); skipped")
        return
    state, steps = cyrk_run(case)
    t_cyrk = best_of(lambda: cyrk_run(case), 50)
    print(f"CyRK DOP853:  {t_cyrk * 1e6:9.1f} us per propagation, {steps} steps, "
          f"difference {difference(state, final):.1e}; ours / CyRK = {t_ours / t_cyrk:.2f} "
          f"({'goal <= 1.15, aim < 1' if case is ARENSTORF else 'aim < 1'})")


def batch_efficiency():
    rng = np.random.default_rng(5)
    n = 2000
    states = np.array(KEPLER["state"]) + rng.normal(scale=0.01, size=(n, 7))
    durations = rng.uniform(2.0, 6.0, n)
    boundaries = [[0.0, 0.5 * d, d] for d in durations]
    controls = [[KEPLER["control"], [0.01, 0.0, 1.0, 0.0]]] * n

    def run(workers):
        return ox.propagate_zoh_kepler_batch(states, boundaries, controls, *KEPLER["constants"], workers=workers)

    print(f"-- propagate_zoh_kepler_batch, {n} two-segment schedules over 2..6 time units")
    print_batch_efficiency(run, n)


if __name__ == "__main__":
    compare(ARENSTORF)
    compare(KEPLER)
    batch_efficiency()
