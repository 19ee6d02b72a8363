"""Timing helpers shared by the benchmarks."""

import math
import time
import timeit


def best_of(fn, repeat):
    """Seconds of the fastest of `repeat` calls of fn()."""
    best = math.inf
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def per_call(stmt, namespace, number=20_000, repeat=7):
    """Seconds per execution of a fast statement: the best of `repeat` timeit loops."""
    return min(timeit.repeat(stmt, globals=namespace, number=number, repeat=repeat)) / number


def best_of_kept(fn, repeat):
    """best_of, with the result released outside the timed region: freeing a
    large result is the caller's cost, not the call's."""
    best = math.inf
    for _ in range(repeat):
        t0 = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - t0)
        del result
    return best


def print_batch_efficiency(run, n, repeat=3):
    """Times run(workers) over n cases at workers 1, 2, 4 and os.cpu_count() and prints the
    single-worker time per case and the parallel efficiency t1 / (workers x t) of the others."""
    import os

    t1 = best_of(lambda: run(1), repeat)
    print(f"workers=1: {t1 / n * 1e6:.1f} us per propagation")
    for workers in sorted({2, 4, os.cpu_count() or 1}):
        tw = best_of(lambda: run(workers), repeat)
        print(f"workers={workers}: efficiency {t1 / (workers * tw):.2f} (goal >= 0.8)")
