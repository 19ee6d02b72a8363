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
(each the best of four rounds that run the three in turn, in one order and
then the reverse, the pools started and warmed up before) and
the ratios against their goals: Dask(2) over one process >= 1.85x, Dask(2)
within 5 % of ProcessPoolExecutor(2). The three stores are checked to hold
the same bits. Prints each round's time, how long Dask's workers sat idle
in each round (before their first block, between blocks, after their last:
from the scheduler's record of the tasks, a figure the machine's load
changes less than the times), and the machine's load beside the figures: on
a loaded machine the processes compete with others for the CPUs.
Needs the `distributed` and `zarr` extras.
"""

import concurrent.futures
import contextlib
import functools
import math
import multiprocessing
import os
import pathlib
import shutil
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
REPEAT = 4


def one_thread():
    """A worker's environment, as the Dask workers' (their batches run at workers=1 anyway)."""
    os.environ.update({"ORVEX_NUM_THREADS": "1", "OMP_NUM_THREADS": "1"})


def block_tasks(group, departures, arrivals, earth, mars, chunk=CHUNK):
    """Arguments of the example's write_block for every block of the grid, in rows."""
    return [(group.store, i, j, departures[i * chunk:(i + 1) * chunk], arrivals[j * chunk:(j + 1) * chunk], earth, mars)
            for i in range(math.ceil(len(departures) / chunk)) for j in range(math.ceil(len(arrivals) / chunk))]


def timed_run(run, folder, name, departures, arrivals):
    """Seconds of one run(store, group) on a fresh store, the store, and the
    clock's time at the start."""
    store = str(folder / f"{name}.zarr")
    shutil.rmtree(store, ignore_errors=True)
    group = open_store(store, departures, arrivals, CHUNK)
    began, start = time.time(), time.perf_counter()
    run(store, group)
    return time.perf_counter() - start, store, began


def idle_workers(client, began, seconds):
    """Seconds the Dask workers sat idle during a scan, summed over the
    workers: before their first block, between blocks, after their last;
    from the scheduler's record of every task's start and end."""
    spans = {}
    for task in client.get_task_stream(start=began):
        for span in task["startstops"]:
            if span["action"] == "compute":
                spans.setdefault(task["worker"], []).append((span["start"], span["stop"]))
    ends = [sorted(worker) for worker in spans.values()]
    before = sum(worker[0][0] - began for worker in ends)
    between = sum(later[0] - earlier[1] for worker in ends for earlier, later in zip(worker, worker[1:]))
    after = sum(began + seconds - worker[-1][1] for worker in ends)
    return before, between, after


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
            for done in concurrent.futures.as_completed([pool.submit(write_block, *task) for task in tasks(group)]):
                done.result()

        client = stack.enter_context(Client(stack.enter_context(local_cluster(2))))
        scan(open_store(str(folder / "warm_dask.zarr"), *warm_grid, warm_chunk), earth, mars)
        client.get_task_stream(count=1)  # the scheduler starts recording its tasks' start and end

        runs = {"one": lambda store, group: [write_block(*task) for task in tasks(group)],
                "executor": on_pool,
                "dask": lambda store, group: scan(group, earth, mars)}
        # The three in turn, REPEAT rounds: a machine whose speed drifts over
        # the minutes (other tenants of the host) slows them alike. Every
        # other round runs them in the reverse order, so that a load that
        # rises or falls through a round does not always meet the same one.
        times = {key: [] for key in runs}
        stores, idle = {}, []
        for round_ in range(REPEAT):
            for key, run in list(runs.items())[::1 if round_ % 2 == 0 else -1]:
                seconds, stores[key], began = timed_run(run, folder, key, departures, arrivals)
                times[key].append(seconds)
                if key == "dask":
                    idle.append(idle_workers(client, began, seconds))
        one, executor, dask_seconds = (min(times[key]) for key in runs)
        same_executor = same_store(stores["one"], stores["executor"])
        same = same_store(stores["one"], stores["dask"])
        print(f"  one process:               {cells / one / 1e6:6.2f} M cells/s ({one:.2f} s)")
        print(f"  ProcessPoolExecutor(2):    {cells / executor / 1e6:6.2f} M cells/s ({executor:.2f} s), "
              f"the same bits: {same_executor}")
        print(f"  Dask, 2 worker processes:  {cells / dask_seconds / 1e6:6.2f} M cells/s ({dask_seconds:.2f} s), "
              f"the same bits: {same}")
        print(f"  Dask(2) over one process: {one / dask_seconds:.2f}x (goal >= 1.85x); "
              f"ProcessPoolExecutor(2) over one process: {one / executor:.2f}x")
        print(f"  Dask(2) against ProcessPoolExecutor(2): {executor / dask_seconds:.3f} (goal >= 0.95)")
        for key, name in zip(runs, ("one process", "executor", "Dask")):
            print(f"  {name}, each round: " + ", ".join(f"{seconds:.2f} s" for seconds in times[key]))
        for name, k in (("before their first block", 0), ("between blocks", 1), ("after their last", 2)):
            print(f"  Dask's workers idle {name}, both together, each round: "
                  + ", ".join(f"{seconds[k]:.2f} s" for seconds in idle))
        print(f"  ({load_note()} at the end)")
        if not same or not same_executor:
            raise SystemExit("the worker processes' porkchop differs from one process's")


if __name__ == "__main__":
    main()
