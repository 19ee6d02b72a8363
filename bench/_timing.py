"""Timing helpers shared by the benchmarks."""

import gc
import math
import os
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


def best_of_interleaved(fns, repeat):
    """Seconds of the fastest of `repeat` calls of each of fns, the calls taken
    in turn (fns[0](), fns[1](), ..., then again): a drift of the machine's
    speed reaches every one alike, so that their ratios hold still."""
    best = [math.inf] * len(fns)
    for _ in range(repeat):
        for k, fn in enumerate(fns):
            t0 = time.perf_counter()
            fn()
            best[k] = min(best[k], time.perf_counter() - t0)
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


def load_note():
    """The machine's load averages, to print beside parallel timings."""
    one, five, _ = os.getloadavg()
    return f"load {one:.1f} / {five:.1f} (1 / 5 min) on {os.cpu_count()} cores"


def wall_and_cpu(fn, repeat):
    """The fastest wall time and the least CPU time (all threads of the process) of
    `repeat` calls of fn(), the result released outside both. Every call starts and
    ends with the pool's threads asleep: the kernel brings a running thread's CPU
    time up to date only at a clock tick or when it sleeps."""
    walls, cpus = [], []
    for _ in range(repeat):
        time.sleep(0.003)
        c0 = time.process_time()
        t0 = time.perf_counter()
        result = fn()
        t1 = time.perf_counter()
        f0 = time.thread_time()
        del result
        freeing = time.thread_time() - f0
        time.sleep(0.003)
        walls.append(t1 - t0)
        cpus.append(time.process_time() - c0 - freeing)
    return min(walls), min(cpus)


def print_efficiencies(run, goals, repeat=7, indent="  "):
    """Times run(workers) at workers 1 and at each count in `goals` (a dict of workers
    to the goal), and prints for each the wall efficiency t1 / (workers x t) and the
    CPU-time efficiency c1 / c: the CPU time of one worker over the CPU time of all
    threads with that many, 1.0 being no work added by sharing it out."""
    run(1)
    t1, c1 = wall_and_cpu(lambda: run(1), repeat)
    print(f"{indent}workers=1: {t1 * 1e3:8.3f} ms")
    for workers, goal in goals.items():
        run(workers)  # builds the pool
        t, c = wall_and_cpu(lambda: run(workers), repeat)
        print(f"{indent}workers={workers}: {t * 1e3:8.3f} ms, efficiency {t1 / (workers * t):.2f} wall, "
              f"{c1 / c:.2f} CPU time (goal >= {goal})")


def gc_share(fn, repeat):
    """The time per call of fn() (result released at once) and the fraction of it
    spent in the garbage collector's collections, over `repeat` calls."""
    spent = 0.0
    started = 0.0

    def watch(phase, info):
        nonlocal spent, started
        if phase == "start":
            started = time.perf_counter()
        else:
            spent += time.perf_counter() - started

    gc.callbacks.append(watch)
    try:
        t0 = time.perf_counter()
        for _ in range(repeat):
            fn()
        total = time.perf_counter() - t0
    finally:
        gc.callbacks.remove(watch)
    return total / repeat, spent / total
