"""Lambert solver throughput against lamberthub's izzo2015.

On the same 10^4 random single-revolution problems (Earth orbits from LEO to
GEO, any orientation, prograde, every time of flight short enough for the
zero-revolution arc only), prints:
  - one scalar LambertProblem(...) call reading one velocity, as a ratio to
    one izzo2015 call (numba-compiled, warmed up first) -- goal >= 50x faster;
  - lambert_problem_batch at workers=1 in nanoseconds per problem -- goal
    <= 1 us -- and what freeing the returned objects costs afterwards;
  - its parallel efficiency at workers 2, 4 and 8: the single-worker time
    divided by (workers x the time with that many workers), and beside it the
    CPU-time efficiency, the single-worker CPU time divided by the CPU time of
    all threads with that many workers -- goals >= 0.8, 0.75 and 0.6, with
    the machine's load printed beside them;
  - the largest velocity difference to izzo2015, as a check that both solve
    the same problems.
Needs the `bench` extra (lamberthub).
"""

import math
import os
import time

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of, load_note, print_efficiencies  # noqa: E402

import numpy as np  # noqa: E402
from lamberthub import izzo2015  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 10_000
MU = ox.MU_EARTH


def random_problems(rng, n):
    """Radii in [6.8e6, 4.2e7] m, transfer angles away from 0 and 180 degrees,
    times of flight from 5% to 45% of the period of a circle of the mean radius."""
    r1, r2, times = [], [], []
    while len(times) < n:
        a, b = rng.normal(size=3), rng.normal(size=3)
        a /= np.linalg.norm(a)
        b /= np.linalg.norm(b)
        if abs(a @ b) > 0.99:
            continue
        ra, rb = rng.uniform(6.8e6, 4.2e7, 2)
        period = 2 * math.pi * math.sqrt((0.5 * (ra + rb)) ** 3 / MU)
        r1.append(a * ra)
        r2.append(b * rb)
        times.append(rng.uniform(0.05, 0.45) * period)
    return np.array(r1), np.array(r2), np.array(times)


def timed_batch(workers, r1, r2, times, repeat=7):
    """Seconds of the fastest call; the results are freed outside the timing."""
    kept = []
    best = best_of(lambda: kept.append(ox.lambert_problem_batch(r1, r2, times, MU, workers=workers)), repeat)
    return best, kept


def main():
    rng = np.random.default_rng(2024)
    r1, r2, times = random_problems(rng, N)
    problems = ox.lambert_problem_batch(r1, r2, times, MU)
    assert all(len(p.solutions) == 1 for p in problems), "a problem with more than one branch"

    rows = [(list(a), list(b), float(t)) for a, b, t in zip(r1, r2, times)]
    arrays = [(a.copy(), b.copy(), float(t)) for a, b, t in zip(r1, r2, times)]

    def run_izzo():
        for a, b, t in arrays:
            izzo2015(MU, a, b, t)

    def run_scalar(problem=ox.LambertProblem):
        for a, b, t in rows:
            problem(a, b, t, MU).solutions[0].departure_velocity

    izzo2015(MU, *arrays[0])  # compile
    izzo = best_of(run_izzo, 3) / N
    scalar = best_of(run_scalar, 7) / N
    print(f"LambertProblem scalar call (one velocity read), {N} single-revolution problems")
    print(f"  orvex: {scalar * 1e9:8.0f} ns   lamberthub izzo2015: {izzo * 1e6:6.1f} us   "
          f"-> {izzo / scalar:5.1f}x faster (goal >= 50x)")

    difference = 0.0
    for p, (a, b, t) in zip(problems, arrays):
        v1, v2 = izzo2015(MU, a, b, t)
        s = p.solutions[0]
        difference = max(difference, np.linalg.norm(s.departure_velocity - v1) / np.linalg.norm(v1),
                         np.linalg.norm(s.arrival_velocity - v2) / np.linalg.norm(v2))
    print(f"  largest relative velocity difference to izzo2015: {difference:.1e}")

    single, kept = timed_batch(1, r1, r2, times)
    start = time.perf_counter()
    kept.clear()
    freeing = (time.perf_counter() - start) / 7
    print(f"lambert_problem_batch, {N} problems")
    print(f"  workers=1: {single / N * 1e9:8.1f} ns per problem (goal <= 1000 ns); "
          f"freeing the returned objects afterwards {freeing / N * 1e9:.1f} ns per problem")
    print(f"  parallel efficiency ({load_note()}):")
    print_efficiencies(lambda workers: ox.lambert_problem_batch(r1, r2, times, MU, workers=workers),
                       {2: 0.8, 4: 0.75, 8: 0.6}, repeat=15, indent="    ")

    # A time of flight that allows some 10^8 revolutions, capped at 3: the
    # cap bounds the work, not the revolutions the time allows.
    capped = best_of(lambda: ox.LambertProblem([1, 0, 0], [0, 1, 0], 1e9, 1.0, maximum_revolutions=3), 7)
    print(f"LambertProblem of 1e9 time units (some 10^8 revolutions) capped at 3 revolutions: "
          f"{capped * 1e6:.1f} us (goal: that of a 3-revolution problem, far below 0.5 s)")

if __name__ == "__main__":
    main()
