"""Sims-Flanagan leg speed.

Prints, for a 10-segment heliocentric leg:
  - SimsFlanaganLeg.mismatch_jacobian in microseconds per call, and the
    ratio of the time to build the same Jacobian by central finite
    differences of mismatch_constraints (one new leg per perturbed input,
    2 x 38 scalar calls) to it (goal: at least 25),
  - mismatch_constraints_batch over 10^4 such legs at workers 1, 2, 4 and 8,
    with the parallel efficiency: the single-worker time divided by
    (workers x the time with that many workers), 1.0 being perfect scaling,
    and beside it the CPU-time efficiency, the single-worker CPU time divided
    by the CPU time of all threads with that many workers (goals: at least
    0.8, 0.75 and 0.6), with the machine's load,
  - the leg-Jacobian batches over the same legs (mismatch_jacobian_batch,
    throttle_jacobian_batch) at workers 1 and 8, with the share of their
    time spent in Python's garbage collector, which their many result lists
    set off,
  - the scalar mismatch_constraints and throttle_jacobian for reference.
"""

import math
import os

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of, gc_share, load_note, per_call, print_efficiencies  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N_SEGMENTS = 10
N_LEGS = 10_000


def leg_arguments(rng):
    mu, au = ox.MU_SUN, ox.ASTRONOMICAL_UNIT
    v = math.sqrt(mu / au)
    return dict(
        departure_state=[au, 0.0, 0.0, 0.0, v, 0.0], departure_mass=1500.0,
        throttles=rng.uniform(-0.6, 0.6, (N_SEGMENTS, 3)).tolist(),
        arrival_state=[-0.3 * au, 1.4 * au, 0.02 * au, -0.8 * v, -0.2 * v, 0.01 * v], arrival_mass=1300.0,
        time_of_flight=250 * 86400.0, maximum_thrust=0.25, exhaust_velocity=3000 * 9.80665, mu=mu,
        cut=rng.uniform(0.0, 1.0),
    )


def finite_difference_jacobian(k):
    """The mismatch Jacobian by central differences, through our own scalar calls."""

    def mismatch(**changes):
        return ox.SimsFlanaganLeg(**{**k, **changes}).mismatch_constraints()

    def column(make, x):
        h = 1e-6 * max(abs(x), 1.0)
        plus, minus = make(x + h), make(x - h)
        return [(p - m) / (2 * h) for p, m in zip(plus, minus)]

    columns = []
    for which in ("departure", "arrival"):
        state = k[f"{which}_state"]
        for j in range(6):
            columns.append(column(lambda x: mismatch(**{f"{which}_state": state[:j] + [x] + state[j + 1:]}),
                                  state[j]))
        columns.append(column(lambda x: mismatch(**{f"{which}_mass": x}), k[f"{which}_mass"]))
    throttles = k["throttles"]
    for i in range(len(throttles)):
        for c in range(3):
            def make(x, i=i, c=c):
                t = [list(r) for r in throttles]
                t[i][c] = x
                return mismatch(throttles=t)

            columns.append(column(make, throttles[i][c]))
    columns.append(column(lambda x: mismatch(time_of_flight=x), k["time_of_flight"]))
    return columns


def main():
    rng = np.random.default_rng(2024)
    k = leg_arguments(rng)
    k["cut"] = 0.5
    leg = ox.SimsFlanaganLeg(**k)

    analytic = per_call("leg.mismatch_jacobian()", {"leg": leg}, number=5_000)
    fd = best_of(lambda: finite_difference_jacobian(k), 20)
    scalar = per_call("leg.mismatch_constraints()", {"leg": leg}, number=20_000)
    construct = per_call("ox.SimsFlanaganLeg(**k)", {"ox": ox, "k": k}, number=20_000)
    throttle = per_call("leg.throttle_jacobian()", {"leg": leg}, number=20_000)
    print(f"SimsFlanaganLeg, {N_SEGMENTS} segments")
    print(f"  mismatch_jacobian:     {analytic * 1e6:7.2f} us per call; central differences of "
          f"mismatch_constraints take {fd * 1e6:.0f} us, {fd / analytic:.1f}x slower (goal >= 25)")
    print(f"  mismatch_constraints:  {scalar * 1e6:7.2f} us per call")
    print(f"  constructor:           {construct * 1e6:7.2f} us per call")
    print(f"  throttle_jacobian:     {throttle * 1e6:7.2f} us per call")

    legs = [ox.SimsFlanaganLeg(**leg_arguments(rng)) for _ in range(N_LEGS)]
    batch = ox.SimsFlanaganLeg.mismatch_constraints_batch
    print(f"mismatch_constraints_batch, {N_LEGS} legs of {N_SEGMENTS} segments ({load_note()})")
    print_efficiencies(lambda workers: batch(legs, workers=workers), {2: 0.8, 4: 0.75, 8: 0.6})
    print(f"leg-Jacobian batches, {N_LEGS} legs: time per call, share in the garbage collector")
    for name in ("mismatch_jacobian_batch", "throttle_jacobian_batch"):
        jac_batch = getattr(ox.SimsFlanaganLeg, name)
        for workers in (1, 8):
            jac_batch(legs, workers=workers)
            t, share = gc_share(lambda: jac_batch(legs, workers=workers), 5)
            print(f"  {name} workers={workers}: {t * 1e3:6.1f} ms, {share:.0%} ({share * t * 1e3:.1f} ms) "
                  f"in the collector")

if __name__ == "__main__":
    main()
