"""Pontryagin state/costate right-hand sides against a vectorised NumPy
version of the Cartesian one, and their numerical propagation against
scipy's DOP853.

Prints, for 10^6 random mass-optimal states,
  - pontryagin_cartesian_rhs_batch and pontryagin_equinoctial_rhs_batch at
    workers = 1, each as the NumPy Cartesian time divided by ours (goal: >= 3),
  - both at workers 2, 4 and the number of cores, as the parallel efficiency
    t(1) / (workers * t(workers)) (goal: >= 0.8);
then, for one mass-optimal Cartesian arc of about one orbit,
  - propagate_pontryagin_cartesian as scipy.integrate.solve_ivp(method="DOP853")
    on our own right-hand side function, at the same tolerances, divided by
    ours (goal: >= 35; in the end >= 100), with the step counts of scipy,
  - propagate_pontryagin_cartesian_batch over 2000 arcs at workers 2, 4 and
    the number of cores, as the parallel efficiency (goal: >= 0.8).
"""

import math
import os

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 1_000_000
# mu, maximum thrust, exhaust velocity, barrier, lambda0
PARAMETERS = [1.0, 0.1, 1.0, 0.1, 1.0]


def np_cartesian_rhs(s, mu, thrust, c, barrier, lambda0):
    """The Cartesian mass-optimal system: minimizing control, state rates and
    the costate rates -J^T lambda written out by hand."""
    x, y, z, vx, vy, vz, m, lx, ly, lz, lvx, lvy, lvz, lm = s.T
    r2 = (x * x + y * y) + z * z
    r3 = r2**1.5
    r5 = r3 * r2
    n = np.sqrt((lvx * lvx + lvy * lvy) + lvz * lvz)
    sw = (1.0 - ((n * c) / m) / lambda0) - lm / lambda0
    e2 = barrier + barrier
    hy = np.hypot(sw, e2)
    u = np.where(sw >= 0.0, e2 / (hy + (sw + e2)), (hy - sw) / (e2 + (hy - sw)))
    dx, dy, dz = -lvx / n, -lvy / n, -lvz / n
    a = (thrust * u) / m
    cg = -mu / r3
    rl = (x * lvx + y * lvy) + z * lvz
    k = 3.0 * mu * rl / r5
    out = np.empty_like(s)
    out[:, 0], out[:, 1], out[:, 2] = vx, vy, vz
    out[:, 3] = x * cg + a * dx
    out[:, 4] = y * cg + a * dy
    out[:, 5] = z * cg + a * dz
    out[:, 6] = u * (-thrust / c)
    out[:, 7] = -(k * x + cg * lvx)
    out[:, 8] = -(k * y + cg * lvy)
    out[:, 9] = -(k * z + cg * lvz)
    out[:, 10], out[:, 11], out[:, 12] = -lx, -ly, -lz
    out[:, 13] = (a / m) * ((lvx * dx + lvy * dy) + lvz * dz)
    return out


def random_states(n, seed=1):
    rng = np.random.default_rng(seed)
    direction = rng.normal(size=(n, 3))
    position = direction / np.linalg.norm(direction, axis=1)[:, None] * rng.uniform(0.7, 1.5, n)[:, None]
    velocity = rng.normal(scale=0.7, size=(n, 3))
    mass = rng.uniform(0.5, 1.5, n)
    costates = rng.normal(size=(n, 7))
    cartesian = np.column_stack([position, velocity, mass, costates])
    elements = np.column_stack([rng.uniform(0.7, 1.5, n), rng.uniform(-0.3, 0.3, (n, 2)),
                                rng.uniform(-0.4, 0.4, (n, 2)), rng.uniform(-math.pi, math.pi, n), mass, costates])
    return cartesian, elements


# One mass-optimal arc: a near-circular unit orbit, thrusting along the way.
ARC_STATE = [1.0, 0.1, 0.05, -0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]
ARC_PARAMETERS = [1.0, 0.05, 1.5, 0.1, 1.0]
ARC_TIME = 6.0
ARC_CASES = 2000


def propagation():
    from scipy.integrate import solve_ivp

    mass = ox.Optimality.Mass
    tol = 1e-12

    def rhs(t, y):
        return ox.pontryagin_cartesian_rhs(y, mass, ARC_PARAMETERS)

    def scipy_arc():
        return solve_ivp(rhs, (0.0, ARC_TIME), ARC_STATE, method="DOP853", rtol=tol, atol=tol)

    def our_arc():
        return ox.propagate_pontryagin_cartesian(ARC_STATE, ARC_TIME, mass, ARC_PARAMETERS,
                                                 relative_tolerance=tol, absolute_tolerance=tol)

    reference = scipy_arc()
    gap = np.max(np.abs(np.array(our_arc()) - reference.y[:, -1]))
    t_scipy = best_of(scipy_arc, 3)
    t_ours = best_of(our_arc, 50)
    print(f"Pontryagin propagation, one mass-optimal Cartesian arc over t = {ARC_TIME} "
          f"(rtol = atol = {tol:g}; largest difference {gap:.1e})")
    print(f"  scipy DOP853 on pontryagin_cartesian_rhs: {t_scipy * 1e3:8.2f} ms  "
          f"({reference.t.size - 1} steps, {reference.nfev} evaluations)")
    print(f"  propagate_pontryagin_cartesian:           {t_ours * 1e3:8.3f} ms  "
          f"scipy/ours {t_scipy / t_ours:7.1f}  (goal >= 35; in the end >= 100)")

    rng = np.random.default_rng(3)
    states = np.array(ARC_STATE) * (1.0 + 0.02 * rng.standard_normal((ARC_CASES, 14)))
    final_times = np.full(ARC_CASES, ARC_TIME)
    batch = ox.propagate_pontryagin_cartesian_batch

    def run(w):
        return batch(states, final_times, mass, ARC_PARAMETERS, workers=w)

    t1 = best_of(lambda: run(1), 3)
    print(f"  propagate_pontryagin_cartesian_batch, {ARC_CASES} arcs, workers=1: {t1 * 1e3:8.1f} ms")
    for w in sorted({2, 4, os.cpu_count() or 1}):
        t = best_of(lambda: run(w), 5)
        print(f"  propagate_pontryagin_cartesian_batch, {ARC_CASES} arcs, workers={w}: {t * 1e3:8.1f} ms  "
              f"efficiency {t1 / (w * t):5.2f}  (goal >= 0.8)")


def main():
    cartesian, equinoctial = random_states(N)
    mass = ox.Optimality.Mass

    # Same answers before timing anything.
    ours = ox.pontryagin_cartesian_rhs_batch(cartesian[:1000], mass, PARAMETERS)
    np.testing.assert_allclose(np_cartesian_rhs(cartesian[:1000], *PARAMETERS), ours, rtol=1e-10, atol=1e-12)

    t_np = best_of(lambda: np_cartesian_rhs(cartesian, *PARAMETERS), 3)
    print(f"Pontryagin right-hand sides, {N:,} mass-optimal states")
    print(f"  NumPy Cartesian right-hand side: {t_np * 1e3:8.1f} ms")
    cores = os.cpu_count() or 1
    for name, fn, states in (
        ("pontryagin_cartesian_rhs_batch", ox.pontryagin_cartesian_rhs_batch, cartesian),
        ("pontryagin_equinoctial_rhs_batch", ox.pontryagin_equinoctial_rhs_batch, equinoctial),
    ):
        t1 = best_of(lambda: fn(states, mass, PARAMETERS, workers=1), 5)
        print(f"  {name:34s} workers=1: {t1 * 1e3:8.1f} ms  NumPy/ours {t_np / t1:6.2f}  (goal >= 3)")
        for w in sorted({2, 4, cores}):
            t = best_of(lambda: fn(states, mass, PARAMETERS, workers=w), 7)
            print(f"  {name:34s} workers={w}: {t * 1e3:8.1f} ms  efficiency {t1 / (w * t):5.2f}  (goal >= 0.8)")

    propagation()


if __name__ == "__main__":
    main()
