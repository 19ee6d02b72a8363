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
