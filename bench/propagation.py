"""Analytic propagation throughput.

Prints, for 10^6 random elliptic states (LEO to GEO, durations up to three
periods, forwards and backwards):
  - propagate_lagrangian_batch at workers=1, in nanoseconds per propagation
    (one core), and as a ratio to the libm floor: the sincos, atan2 and sqrt
    calls that the propagations of a sample of these states make, counted
    and recorded by the library's own propagator and timed alone on the same
    arguments (bench/_lagrangian_libm_floor.cpp, built with the core; the
    trigonometric calls of one case wait for one another as in the Newton
    chain; goal: at most 1.6),
  - its parallel efficiency at workers 2, 4 and os.cpu_count(): the
    single-worker time divided by (workers x the time with that many workers),
    1.0 being perfect scaling,
the fixed cost of a 10^6-row call (every duration zero: validation only) at
workers=1 and os.cpu_count(), which bounds the efficiency from above,
and the cost of one scalar propagate_lagrangian call as a ratio to one
math.atan2 call (the cheapest useful call a Python program makes: the ratio
shows how much of a scalar call is the propagation itself).
"""

import math
import os
import pathlib
import tempfile
import time

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _helpers import run_helper  # noqa: E402
from _timing import best_of, per_call  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 1_000_000
MU = ox.MU_EARTH
FLOOR_CASES = 100_000  # states of the benchmark whose libm calls are timed
FLOOR_WRAPPED = ["sincos", "sin", "cos", "atan2", "sqrt"]  # the calls counted, in the order printed


def libm_floor(directory, states, times):
    """(calls per propagation by name, ns per propagation) of the libm calls alone."""
    states_file, times_file = directory / "states.bin", directory / "times.bin"
    np.ascontiguousarray(states).tofile(states_file)
    np.ascontiguousarray(times).tofile(times_file)
    out = run_helper("lagrangian_libm_floor", repr(MU), states_file, times_file).split()
    counts = dict(zip(FLOOR_WRAPPED, (float(v) for v in out[1:6])))
    return {name: c for name, c in counts.items() if c}, float(out[6])


def random_elliptic_states(rng, n):
    """States on ellipses with a in [6.8e6, 4.2e7] m, e in [0, 0.7), any
    orientation, and durations in [-3, 3] periods."""
    a = rng.uniform(6.8e6, 4.2e7, n)
    e = rng.uniform(0.0, 0.7, n)
    nu = rng.uniform(-math.pi, math.pi, n)
    inc, raan, argp = rng.uniform(0.0, math.pi, n), rng.uniform(0.0, 2 * math.pi, n), rng.uniform(0.0, 2 * math.pi, n)
    p = a * (1.0 - e * e)
    r = p / (1.0 + e * np.cos(nu))
    q = np.sqrt(MU / p)
    per_r = np.stack([r * np.cos(nu), r * np.sin(nu)])
    per_v = np.stack([-q * np.sin(nu), q * (e + np.cos(nu))])
    co, so, cw, sw, ci, si = np.cos(raan), np.sin(raan), np.cos(argp), np.sin(argp), np.cos(inc), np.sin(inc)
    rot = np.array([
        [co * cw - so * sw * ci, -co * sw - so * cw * ci],
        [so * cw + co * sw * ci, -so * sw + co * cw * ci],
        [sw * si, cw * si],
    ])
    pos = np.einsum("ikn,kn->ni", rot, per_r)
    vel = np.einsum("ikn,kn->ni", rot, per_v)
    states = np.ascontiguousarray(np.concatenate([pos, vel], axis=1))
    period = 2.0 * math.pi * np.sqrt(a**3 / MU)
    return states, rng.uniform(-3.0, 3.0, n) * period


def main():
    rng = np.random.default_rng(2024)
    states, times = random_elliptic_states(rng, N)
    ox.propagate_lagrangian_batch(states[:1000], times[:1000], MU, 1)  # warm up

    cpus = os.cpu_count() or 1
    with tempfile.TemporaryDirectory() as tmp:
        counts, floor_ns = libm_floor(pathlib.Path(tmp), states[:FLOOR_CASES], times[:FLOOR_CASES])
    single = best_of(lambda: ox.propagate_lagrangian_batch(states, times, MU, 1), 5)
    print(f"propagate_lagrangian_batch, {N} elliptic states")
    print(f"  workers=1: {single / N * 1e9:8.1f} ns per propagation per core  (goal <= 300 ns)")
    calls = ", ".join(f"{c:.2f} {name}" for name, c in counts.items())
    print(f"  libm floor: {calls} per propagation = {floor_ns:.1f} ns; workers=1 is "
          f"{single / N * 1e9 / floor_ns:.2f}x the floor  (goal <= 1.6x)")
    for workers in sorted({2, 4, cpus}):
        ox.propagate_lagrangian_batch(states[:1000], times[:1000], MU, workers)  # build the pool
        t = best_of(lambda: ox.propagate_lagrangian_batch(states, times, MU, workers), 3)
        print(f"  workers={workers}: {t / N * 1e9:8.1f} ns per propagation, "
              f"parallel efficiency {single / (workers * t):.2f}")

    zero = np.zeros(N)
    for workers in sorted({1, cpus}):
        t = best_of(lambda: ox.propagate_lagrangian_batch(states, zero, MU, workers), 3)
        print(f"  fixed cost of the call at workers={workers}: {t * 1e3:.1f} ms (all durations zero)")

    # The ratio is the median over interleaved rounds, so that a burst of
    # load on this shared machine weighs on both sides of a round alike.
    few = 100_000
    rounds = [(best_of(lambda: ox.propagate_lagrangian_batch(states[:few], times[:few], MU, 1), 1),
               best_of(lambda: ox.propagate_universal_batch(states[:few], times[:few], MU, 1), 1)) for _ in range(7)]
    t_uni = sorted(u for _, u in rounds)[len(rounds) // 2]
    ratio = sorted(u / lag for lag, u in rounds)[len(rounds) // 2]
    print(f"  propagate_universal_batch at workers=1: {t_uni / few * 1e9:8.1f} ns per propagation, "
          f"{ratio:.2f}x propagate_lagrangian_batch  (goal <= 3.5x)")

    state, dt = list(states[0]), float(times[0])
    namespace = {"propagate": ox.propagate_lagrangian, "atan2": math.atan2, "state": state, "dt": dt,
                 "mu": MU}
    scalar = per_call("propagate(state, dt, mu)", namespace)
    atan2 = per_call("atan2(0.3, 0.7)", namespace)
    print(f"propagate_lagrangian scalar call: {scalar * 1e9:.0f} ns, "
          f"{scalar / atan2:.1f}x math.atan2 ({atan2 * 1e9:.0f} ns)")


if __name__ == "__main__":
    main()
