"""Adaptive Taylor propagation against its peers.

Two-body orbits: a GTO (a 24,396 km, e 0.7283, i 27 deg) and a Molniya orbit
(a 26,554 km, e 0.72, i 63.4 deg) over ten days, in SI units and in
normalized units (mu = 1), at our tolerances 1e-15 and 1e-12, against
heyoka.py at equal accuracy: the loosest heyoka tolerance of a grid whose
final position error against propagate_lagrangian is no larger than ours.
Prints both times per propagation (compilation excluded), both step counts
and the ratio (goal: at most 1.2). Then propagate_kepler_dynamics_batch of
1,024 dispersed GTO states at workers=1 against heyoka's batch mode
(taylor_adaptive_batch at its recommended SIMD width) at equal accuracy, per
trajectory (goal: below 1).

For two cases at the default tolerances (relative and absolute 1e-12):
  - the Arenstorf periodic orbit of the CR3BP over one period,
  - a bicircular (BCP) propagation in the Earth-Moon-Sun constants,
prints our time per propagation, as a ratio to heyoka.py's adaptive Taylor
integrator on the same equations at tolerance 1e-12 (compilation excluded;
goal: at most 1.0) and as a speed-up over scipy's solve_ivp with DOP853 at
the loosest of a few tolerances that reaches our accuracy (goal: at least
100), with the accepted step counts of both Taylor integrators and the
errors against a reference; then the parallel efficiency of
propagate_cr3bp_batch at workers 2, 4 and os.cpu_count() (the single-worker
time divided by workers x the time with that many workers; goal: 0.8).

Where the two-body time goes (measured on an 8-core Xeon with AVX-512, under
heavy shared load, ours and heyoka.py's calls alternating): ours is 1.5 to 2.1
times heyoka.py per propagation and about even per trajectory in its batch
mode. At equal accuracy heyoka.py takes 1.2 to 1.5 times fewer steps (its
step rule), and its sums are not bound to one order of addition; ours keep
their bits: every sum of the recurrence adds its terms one after the other,
so a step of order p waits for about 3 p^2 / 4 dependent additions (the sums
of neighbouring orders already run side by side, with their first terms from
registers). A single propagation is bound by that chain; the batch, with
eight lanes, by the instructions. Its two powers per step and lane (the
power series' s^-3/2 and the step rule's radius m^(-1/k), the smaller of
the two radii when estimates of their logarithms tell which one that is)
are formed in the lanes to about 2^-70, which tells pow()'s result wherever
the exact power lies more than 0.05 ulp from a rounding midpoint (pow is
within 0.54 ulp); about a tenth of the lanes still call pow (2,360 -> 2,180
instructions per trajectory-step with four lanes). Its divisions by the
orders (six per order) do without the divider, which bounded the eight lanes
before: each is a multiplication by the reciprocal corrected once by its
exact remainder (two fused multiply-adds), which gives the division's bits
(about a fifth less time per trajectory). The batch keeps at least 64 cases
in a step or a pool's chunk, so that lanes refill rather than run lone cases.
A single propagation runs the x, y and z sums of its series in the lanes of
one vector, each sum starting from its first two terms (one dependent
addition fewer), and its step rule and Horner sums for all six components
at once. Per step, the two-body propagation runs about 5,390 instructions
(5,270 before its divisions by 1, 2, 4, 8 and 16 became the exact products
with 1/2^k, 2 to 3 per cent fewer cycles; 6,550 before its axes shared a
vector, 11,400 before the chains were interleaved); its series take within
a few per cent of that chain's length, and forming the step rule's radius
while the last order's sums run gained nothing measurable. The batch runs
about 2,090 per trajectory with four lanes (2,260 before its step rule chose
its radius for all lanes at once and its Horner sums ran side by side). The
CR3BP and BCP propagations run their series' x, y and z in the lanes of one
vector too, with the same step rule and Horner sums, and their kernels'
chains from one order to the next carry no avoidable operation (each sum
starts from its first two terms, no shuffle across vector halves): about
4,130 instructions per step for Arenstorf (4,750 before, 5,200 before the
tape's chains were paired) and 6,650 for the BCP case (7,740 before). Both
are bound by those chains: per order, three sums of about n dependent
additions each and three divisions (a division costs as much as three
additions there).

heyoka.py is optional (the `bench` extra); without it the heyoka columns are
skipped. Our step counts come from a small C++ program built with the core
(bench/_taylor_steps.cpp).
"""

import math
import os
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _helpers import run_helper  # noqa: E402
from _timing import best_of, print_batch_efficiency  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

try:
    import heyoka as hy
except ImportError:  # pragma: no cover - optional peer
    hy = None
from scipy.integrate import solve_ivp  # noqa: E402

ARENSTORF = dict(
    name="CR3BP Arenstorf, one period",
    model="cr3bp",
    state=[0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0],
    duration=17.0652165601579625588917206249,
    parameters=[0.012277471],
)
BCP = dict(
    name="BCP Earth-Moon-Sun, t = 0..6",
    model="bcp",
    state=[0.82, 0.0, 0.05, 0.0, 0.17, 0.0],
    duration=6.0,
    parameters=[ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY],
)


def ours(case, tol=1e-12):
    fn = ox.propagate_cr3bp if case["model"] == "cr3bp" else ox.propagate_bcp
    return fn(case["state"], case["duration"], *case["parameters"], relative_tolerance=tol, absolute_tolerance=tol)


def heyoka_integrator(case, tol=1e-12):
    x, y, z, vx, vy, vz = hy.make_vars("x", "y", "z", "vx", "vy", "vz")
    mu = hy.par[0]
    k1 = (1.0 - mu) * ((x + mu) ** 2 + y ** 2 + z ** 2) ** -1.5
    k2 = mu * ((x + mu - 1.0) ** 2 + y ** 2 + z ** 2) ** -1.5
    ax = x + 2.0 * vy - k1 * (x + mu) - k2 * (x + mu - 1.0)
    ay = y - 2.0 * vx - k1 * y - k2 * y
    az = -k1 * z - k2 * z
    if case["model"] == "bcp":
        mu_sun, rho, omega = hy.par[1], hy.par[2], hy.par[3]
        c, s = hy.cos(omega * hy.time), hy.sin(omega * hy.time)
        dx, dy = x - rho * c, y - rho * s
        ks = mu_sun * (dx ** 2 + dy ** 2 + z ** 2) ** -1.5
        ind = mu_sun / rho ** 2
        ax, ay, az = ax - ks * dx - ind * c, ay - ks * dy - ind * s, az - ks * z
    system = [(x, vx), (y, vy), (z, vz), (vx, ax), (vy, ay), (vz, az)]
    return hy.taylor_adaptive(system, case["state"], tol=tol, pars=case["parameters"])


def heyoka_run(ta, case):
    ta.state[:] = case["state"]
    ta.time = 0.0
    outcome = ta.propagate_until(case["duration"])
    return ta.state.copy(), outcome[3]


def rhs(case):
    p = case["parameters"]
    mu = p[0]

    def f(t, s):
        x, y, z, vx, vy, vz = s
        r1 = ((x + mu) ** 2 + y * y + z * z) ** -1.5
        r2 = ((x + mu - 1.0) ** 2 + y * y + z * z) ** -1.5
        ax = x + 2.0 * vy - (1.0 - mu) * (x + mu) * r1 - mu * (x + mu - 1.0) * r2
        ay = y - 2.0 * vx - (1.0 - mu) * y * r1 - mu * y * r2
        az = -(1.0 - mu) * z * r1 - mu * z * r2
        if case["model"] == "bcp":
            mu_sun, rho, omega = p[1], p[2], p[3]
            c, sn = math.cos(omega * t), math.sin(omega * t)
            dx, dy = x - rho * c, y - rho * sn
            ks = mu_sun * (dx * dx + dy * dy + z * z) ** -1.5
            ind = mu_sun / (rho * rho)
            ax, ay, az = ax - ks * dx - ind * c, ay - ks * dy - ind * sn, az - ks * z
        return [vx, vy, vz, ax, ay, az]
    return f


def dop853(case, tol):
    sol = solve_ivp(rhs(case), (0.0, case["duration"]), case["state"], method="DOP853", rtol=tol, atol=tol)
    return sol.y[:, -1]


def our_steps(case, tol=1e-12):
    args = [case["model"], repr(tol), repr(case["duration"]), *map(repr, case["parameters"]), *map(repr, case["state"])]
    return int(run_helper("taylor_steps", *args))


def error(state, reference):
    return float(np.max(np.abs(np.asarray(state) - np.asarray(reference))))


def compare(case):
    print(f"-- {case['name']}")
    # Reference: the orbit's own start for the periodic orbit, else a much tighter run.
    reference = case["state"] if case["model"] == "cr3bp" else ours(case, 1e-16)
    our_error = error(ours(case), reference)
    if hy is not None:
        ta = heyoka_integrator(case)
        state, steps = heyoka_run(ta, case)
        t_ours, t_hy = best_of_pair(lambda: ours(case), lambda: heyoka_run(ta, case), 40)
    else:
        t_ours = best_of(lambda: ours(case), 30)
    print(f"ours:       {t_ours * 1e6:9.1f} us per propagation, error {our_error:.1e}, "
          f"{our_steps(case)} steps")
    if hy is not None:
        print(f"heyoka.py:  {t_hy * 1e6:9.1f} us per propagation, error {error(state, reference):.1e}, "
              f"{steps} steps; ours / heyoka.py = {t_ours / t_hy:.2f} (goal <= 1.0)")
    else:
        print("heyoka.py:  not installed; comparing with scipy only")
    for tol in (1e-10, 1e-11, 1e-12, 1e-13):
        e = error(dop853(case, tol), reference)
        if e <= our_error or tol == 1e-13:
            break
    t_dop = best_of(lambda: dop853(case, tol), 3)
    print(f"scipy DOP853 (rtol = atol = {tol:g}, error {e:.1e}): {t_dop * 1e3:.1f} ms per propagation; "
          f"speed-up {t_dop / t_ours:.0f}x (goal >= 100)")


def batch_efficiency():
    rng = np.random.default_rng(3)
    n = 4000
    states = np.array(BCP["state"]) + rng.normal(scale=0.005, size=(n, 6))
    times = rng.uniform(1.0, 3.0, n)
    mu = ox.CR3BP_MU_EARTH_MOON
    print(f"-- propagate_cr3bp_batch, {n} propagations over 1..3 time units")
    print_batch_efficiency(lambda workers: ox.propagate_cr3bp_batch(states, times, mu, workers=workers), n)


EARTH_RADIUS = 6378136.3  # the length unit of the normalized cases
TEN_DAYS = 864000.0


def elements_state(a, e, i, raan, argp, mu):
    """Cartesian state at perigee of the orbit with these elements (radians)."""
    p = a * (1.0 - e * e)
    r = np.array([a * (1.0 - e), 0.0, 0.0])
    v = np.array([0.0, math.sqrt(mu / p) * (1.0 + e), 0.0])

    def rot(axis, angle):
        c, s = math.cos(angle), math.sin(angle)
        m = np.eye(3)
        j, k = [(1, 2), (0, 1)][axis == 3]
        m[j, j], m[j, k], m[k, j], m[k, k] = c, -s, s, c
        return m
    rotation = rot(3, raan) @ rot(1, i) @ rot(3, argp)
    return np.concatenate([rotation @ r, rotation @ v])


def kepler_case(name, a, e, i_deg, raan, argp, normalized):
    mu = ox.MU_EARTH
    state = elements_state(a, e, math.radians(i_deg), raan, argp, mu)
    duration, length = TEN_DAYS, 1.0
    if normalized:
        length = EARTH_RADIUS
        time_unit = math.sqrt(length ** 3 / mu)
        state = np.concatenate([state[:3] / length, state[3:] / (length / time_unit)])
        duration, mu = TEN_DAYS / time_unit, 1.0
    return dict(name=f"{name}, {'normalized units' if normalized else 'SI units'}", model="kepler",
                state=[float(v) for v in state], duration=duration, parameters=[mu], length=length)


KEPLER_CASES = [kepler_case(n, a, e, i, raan, argp, normalized)
                for n, a, e, i, raan, argp in (("GTO", 24396e3, 0.7283, 27.0, 0.3, 0.4),
                                               ("Molniya", 26554e3, 0.72, 63.4, 1.1, 3 * math.pi / 2))
                for normalized in (False, True)]
# heyoka tolerances searched for equal accuracy, loosest first.
HEYOKA_TOLERANCES = [10.0 ** (-k / 4) for k in range(36, 73)]


def kepler_heyoka(mu, tol, batch_size=None):
    x, y, z, vx, vy, vz = hy.make_vars("x", "y", "z", "vx", "vy", "vz")
    g = -hy.par[0] * (x ** 2 + y ** 2 + z ** 2) ** -1.5
    system = [(x, vx), (y, vy), (z, vz), (vx, g * x), (vy, g * y), (vz, g * z)]
    if batch_size is None:
        return hy.taylor_adaptive(system, [0.0] * 6, tol=tol, pars=[mu])
    return hy.taylor_adaptive_batch(system, np.zeros((6, batch_size)), tol=tol,
                                    pars=np.full((1, batch_size), mu))


def best_of_pair(first, second, repeat):
    """The fastest of `repeat` calls of each, the calls alternating, so that
    both see the same load of a shared machine."""
    best = [math.inf, math.inf]
    for _ in range(repeat):
        for i, fn in enumerate((first, second)):
            t0 = time.perf_counter()
            fn()
            best[i] = min(best[i], time.perf_counter() - t0)
    return best


def kepler_compare(case, tol):
    mu = case["parameters"][0]
    reference = ox.propagate_lagrangian(case["state"], case["duration"], mu)

    def position_error(state):  # metres
        return error(state[:3], reference[:3]) * case["length"]
    our_error = position_error(ours_kepler(case, tol))
    print(f"-- {case['name']}, tolerance {tol:g}")
    if hy is None:
        t_ours = best_of(lambda: ours_kepler(case, tol), 30)
        print(f"ours:       {t_ours * 1e6:9.1f} us per propagation, error {our_error:.1e} m, "
              f"{our_steps(case, tol)} steps")
        return
    chosen = None
    for hy_tol in HEYOKA_TOLERANCES:
        ta = kepler_heyoka(mu, hy_tol)
        state, steps = heyoka_run(ta, case)
        e = position_error(state)
        if e <= our_error:
            chosen = (hy_tol, ta, e, steps)
            break
        if chosen is None or e < chosen[2]:
            best = (hy_tol, ta, e, steps)
    note = ""
    if chosen is None:
        chosen, note = best, " (its smallest error on the grid, still above ours)"
    hy_tol, ta, e, steps = chosen
    t_ours, t_hy = best_of_pair(lambda: ours_kepler(case, tol), lambda: heyoka_run(ta, case), 40)
    print(f"ours:       {t_ours * 1e6:9.1f} us per propagation, error {our_error:.1e} m, "
          f"{our_steps(case, tol)} steps")
    print(f"heyoka.py:  {t_hy * 1e6:9.1f} us per propagation, error {e:.1e} m at tol {hy_tol:.1e}{note}, "
          f"{steps} steps; ours / heyoka.py = {t_ours / t_hy:.2f} (goal <= 1.2)")
    return hy_tol


def ours_kepler(case, tol):
    return ox.propagate_kepler_dynamics(case["state"], case["duration"], *case["parameters"], 0.0, tol, tol)


def kepler_batch(case, tol, hy_tol, n=1024):
    rng = np.random.default_rng(7)
    states = np.array(case["state"]) * (1.0 + rng.normal(scale=1e-3, size=(n, 6)))
    times = np.full(n, case["duration"])
    mu = case["parameters"][0]
    print(f"-- propagate_kepler_dynamics_batch, {n} dispersed {case['name']} states, tolerance {tol:g}, workers=1")
    run = lambda: ox.propagate_kepler_dynamics_batch(states, times, mu, 0.0, tol, tol, workers=1)  # noqa: E731
    if hy is None:
        print(f"ours:       {best_of(run, 3) / n * 1e6:9.1f} us per trajectory")
        return
    width = hy.recommended_simd_size()
    ta = kepler_heyoka(mu, hy_tol, width)

    def heyoka_batch():
        out = np.empty((n, 6))
        for first in range(0, n, width):
            ta.set_time(0.0)
            ta.state[:] = states[first:first + width].T
            ta.propagate_until(case["duration"])
            out[first:first + width] = ta.state.T
        return out
    t_ours, t_hy = (t / n for t in best_of_pair(run, heyoka_batch, 4))
    print(f"ours:       {t_ours * 1e6:9.1f} us per trajectory")
    print(f"heyoka.py batch mode (width {width}, tol {hy_tol:.1e}): {t_hy * 1e6:9.1f} us per trajectory; "
          f"ours / heyoka.py = {t_ours / t_hy:.2f} (goal < 1)")


if __name__ == "__main__":
    tolerances = {}
    for case in KEPLER_CASES:
        for tol in (1e-15, 1e-12):
            tolerances[case["name"], tol] = kepler_compare(case, tol)
    kepler_batch(KEPLER_CASES[0], 1e-15, tolerances[KEPLER_CASES[0]["name"], 1e-15])
    compare(ARENSTORF)
    compare(BCP)
    batch_efficiency()
