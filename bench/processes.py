"""The ten-million-cell Earth-Mars porkchop of examples/porkchop_dask.py on
worker processes, end to end as the example runs it: every block computed
and written to a fresh Zarr store (C3, arrival v-infinity and the status of
each cell), nothing but the writes' completion coming back.

Prints the cells per second of
  - one process: the example's write_block on every block, one after the
    other in this process, one thread;
  - concurrent.futures.ProcessPoolExecutor(2) (spawn) over the same blocks,
    each task the example's own write_block (it computes and writes one
    block), handed out in rows;
  - the example's dask.distributed LocalCluster of two worker processes of
    one thread each (its worker environment and scheduler setting), running
    the example's own scan;
in six rounds that run the three back to back, in each of their six
orders, the pools started and warmed up before. For each it prints the
best and the median time, and the ratios against their goals, Dask(2) over
one process >= 1.85x and Dask(2) within 5 % of ProcessPoolExecutor(2), both
as the median of the ratios formed within each round (the three of a round
met much the same machine) and as the ratio of the best times (where one
lucky round of one configuration may set it). The three stores are checked
to hold the same bits. Prints each round's time and the CPU time of the
processes that ran it; how long each pool's workers sat idle in each round
(before their first block, between blocks, after their last), a figure the
machine's load changes less than the times, and how long they spent in
blocks (from the blocks' start and end: the scheduler's record of the tasks
for Dask, as each task saw them for the executor); and the machine's load
beside the figures: on a loaded machine the processes compete with others
for the CPUs.
Needs the `distributed` and `zarr` extras.
"""

import concurrent.futures
import contextlib
import functools
import itertools
import math
import multiprocessing
import os
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

# NumPy's BLAS threads busy-wait and steal cores from the processes measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from porkchop_dask import FIELDS, local_cluster, open_store, porkchop_grid, scan, write_block  # noqa: E402

from _timing import load_note  # noqa: E402

import orvex_native as ox  # noqa: E402

CELLS = 10_000_000
CHUNK = 400
ROUNDS = 6
ORDERS = list(itertools.permutations(("one", "executor", "dask")))


def one_thread():
    """A worker's environment, as the Dask workers' (their batches run at workers=1 anyway)."""
    os.environ.update({"ORVEX_NUM_THREADS": "1", "OMP_NUM_THREADS": "1"})


def block_tasks(group, departures, arrivals, earth, mars, chunk=CHUNK):
    """Arguments of the example's write_block for every block of the grid, in rows."""
    return [(group.store, i, j, departures[i * chunk:(i + 1) * chunk], arrivals[j * chunk:(j + 1) * chunk], earth, mars)
            for i in range(math.ceil(len(departures) / chunk)) for j in range(math.ceil(len(arrivals) / chunk))]


def timed_run(run, folder, name, departures, arrivals):
    """Seconds of one run(store, group) on a fresh store, the store, the
    clock's time at the start and what the run returned."""
    store = str(folder / f"{name}.zarr")
    shutil.rmtree(store, ignore_errors=True)
    group = open_store(store, departures, arrivals, CHUNK)
    began, start = time.time(), time.perf_counter()
    spans = run(store, group)
    return time.perf_counter() - start, store, began, spans


def dask_spans(client, began):
    """Start and end of every block Dask ran since `began`, by worker, from
    the scheduler's record of its tasks."""
    spans = {}
    for task in client.get_task_stream(start=began):
        for span in task["startstops"]:
            if span["action"] == "compute":
                spans.setdefault(task["worker"], []).append((span["start"], span["stop"]))
    return spans


def timed_block(*task):
    """The example's write_block, with the process and the clock's time at
    its start and end."""
    start = time.time()
    write_block(*task)
    return os.getpid(), start, time.time()


def idle_workers(spans, began, seconds):
    """Seconds the workers sat idle during a scan, summed over the workers:
    before their first block, between blocks, after their last; and the
    seconds they spent in blocks; from each worker's blocks' start and end."""
    ends = [sorted(worker) for worker in spans.values()]
    before = sum(worker[0][0] - began for worker in ends)
    between = sum(later[0] - earlier[1] for worker in ends for earlier, later in zip(worker, worker[1:]))
    after = sum(began + seconds - worker[-1][1] for worker in ends)
    return before, between, after, sum(stop - start for worker in ends for start, stop in worker)


def cpu_seconds(pids):
    """CPU time (user and system, all threads) the processes have used so far."""
    import psutil

    return sum(sum(psutil.Process(pid).cpu_times()[:2]) for pid in pids)


def same_store(a, b):
    import zarr

    ga, gb = zarr.open_group(a, mode="r"), zarr.open_group(b, mode="r")
    return all(np.array_equal(ga[name][:], gb[name][:], equal_nan=True) for name in FIELDS)


def main():
    from dask.distributed import Client

    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departures, arrivals = porkchop_grid(CELLS)
    cells = len(departures) * len(arrivals)
    print(f"Earth-Mars porkchop, {cells:,} cells in blocks of {CHUNK} x {CHUNK}, written to Zarr ({load_note()})")
    with tempfile.TemporaryDirectory() as name, contextlib.ExitStack() as stack:
        folder = pathlib.Path(name)
        tasks = functools.partial(block_tasks, departures=departures, arrivals=arrivals, earth=earth, mars=mars)

        context = multiprocessing.get_context("spawn")
        pool = stack.enter_context(concurrent.futures.ProcessPoolExecutor(2, mp_context=context,
                                                                          initializer=one_thread))
        # Both pools first write a small store of many small blocks, so that
        # every worker imports the example and the store's codecs outside the
        # timed runs.
        warm_grid, warm_chunk = (departures[:64], arrivals[:64]), 8
        warm = open_store(str(folder / "warm_executor.zarr"), *warm_grid, warm_chunk)
        list(pool.map(write_block, *zip(*block_tasks(warm, *warm_grid, earth, mars, warm_chunk))))

        def on_pool(store, group):
            spans = {}
            for done in concurrent.futures.as_completed([pool.submit(timed_block, *task) for task in tasks(group)]):
                pid, start, stop = done.result()
                spans.setdefault(pid, []).append((start, stop))
            return spans

        client = stack.enter_context(Client(stack.enter_context(local_cluster(2))))
        scan(open_store(str(folder / "warm_dask.zarr"), *warm_grid, warm_chunk), earth, mars)
        client.get_task_stream(count=1)  # the scheduler starts recording its tasks' start and end

        runs = {"one": lambda store, group: [write_block(*task) for task in tasks(group)],
                "executor": on_pool,
                "dask": lambda store, group: scan(group, earth, mars)}
        processes = {"one": [os.getpid()], "executor": list(pool._processes),
                     "dask": list(client.run(os.getpid).values())}
        # Each round runs the three back to back, in every one of their six
        # orders over six rounds: each meets each place in a round and each
        # neighbour as often as the others, so that a load that rises or
        # falls through a round favours none. The ratios are formed within a
        # round, where the three met much the same machine.
        times = {key: [] for key in runs}
        cpu = {key: [] for key in runs}
        stores, idle = {}, {"executor": [], "dask": []}
        for order in ORDERS[:ROUNDS]:
            for key in order:
                before = cpu_seconds(processes[key])
                seconds, stores[key], began, spans = timed_run(runs[key], folder, key, departures, arrivals)
                times[key].append(seconds)
                cpu[key].append(cpu_seconds(processes[key]) - before)
                if key != "one":
                    spans = spans if key == "executor" else dask_spans(client, began)
                    idle[key].append(idle_workers(spans, began, seconds))
        same_executor = same_store(stores["one"], stores["executor"])
        same = same_store(stores["one"], stores["dask"])
        for key, name in zip(runs, ("one process:             ", "ProcessPoolExecutor(2):  ", "Dask, 2 worker processes:")):
            best, median = min(times[key]), statistics.median(times[key])
            bits = "" if key == "one" else f", the same bits: {same_executor if key == 'executor' else same}"
            print(f"  {name} {cells / best / 1e6:5.2f} M cells/s at best ({best:.2f} s), "
                  f"{cells / median / 1e6:5.2f} at the median ({median:.2f} s){bits}")
        for (a, b), goal, name in ((("one", "dask"), 1.85, "Dask(2) over one process"),
                                   (("executor", "dask"), 0.95, "Dask(2) against ProcessPoolExecutor(2)"),
                                   (("one", "executor"), None, "ProcessPoolExecutor(2) over one process")):
            rounds = [x / y for x, y in zip(times[a], times[b])]
            print(f"  {name}: {statistics.median(rounds):.3f} the median of the rounds' ratios "
                  f"({min(rounds):.3f} to {max(rounds):.3f}), {min(times[a]) / min(times[b]):.3f} of the best times"
                  + ("" if goal is None else f" (goal >= {goal})"))
        for key, name in zip(runs, ("one process", "executor", "Dask")):
            print(f"  {name}, each round: " + ", ".join(f"{seconds:.2f} s" for seconds in times[key])
                  + "; CPU of its processes: " + ", ".join(f"{seconds:.2f} s" for seconds in cpu[key]))
        for name, k in (("idle before their first block", 0), ("idle between blocks", 1),
                        ("idle after their last", 2), ("in blocks", 3)):
            for key, pool_name in (("executor", "ProcessPoolExecutor(2)"), ("dask", "Dask")):
                print(f"  {pool_name}'s workers {name}, both together, each round: "
                      + ", ".join(f"{seconds[k]:.3f} s" for seconds in idle[key]))
        print(f"  ({load_note()} at the end)")
        if not same or not same_executor:
            raise SystemExit("the worker processes' porkchop differs from one process's")


if __name__ == "__main__":
    main()
