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
(each the best of three runs, the pools started and warmed up before) and
the ratios against their goals: Dask(2) over one process >= 1.85x, Dask(2)
within 5 % of ProcessPoolExecutor(2). The three stores are checked to hold
the same bits. Prints the machine's load beside the figures: on a loaded
machine the processes compete with others for the CPUs.
Needs the `distributed` and `zarr` extras.
"""

import concurrent.futures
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
REPEAT = 3


def one_thread():
    """A worker's environment, as the Dask workers' (their batches run at workers=1 anyway)."""
    os.environ.update({"ORVEX_NUM_THREADS": "1", "OMP_NUM_THREADS": "1"})


def block_tasks(group, departures, arrivals, earth, mars):
    """Arguments of the example's write_block for every block of the grid, in rows."""
    return [(group.store, i, j, departures[i * CHUNK:(i + 1) * CHUNK], arrivals[j * CHUNK:(j + 1) * CHUNK], earth, mars)
            for i in range(math.ceil(len(departures) / CHUNK)) for j in range(math.ceil(len(arrivals) / CHUNK))]


def timed_runs(run, folder, departures, arrivals):
    """Best seconds of REPEAT runs of run(store), each on a fresh store; the last store is kept."""
    best = math.inf
    for k in range(REPEAT):
        store = str(folder / f"run{k}.zarr")
        group = open_store(store, departures, arrivals, CHUNK)
        start = time.perf_counter()
        run(store, group)
        best = min(best, time.perf_counter() - start)
        if k < REPEAT - 1:
            shutil.rmtree(store)
    return best, store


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
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        one, one_store = timed_runs(
            lambda store, group: [write_block(*task) for task in block_tasks(group, departures, arrivals, earth, mars)],
            folder / "one", departures, arrivals)
        print(f"  one process:               {cells / one / 1e6:6.2f} M cells/s ({one:.2f} s)")

        context = multiprocessing.get_context("spawn")
        with concurrent.futures.ProcessPoolExecutor(2, mp_context=context, initializer=one_thread) as pool:
            list(pool.map(abs, range(4)))  # the workers start and import the module

            def on_pool(store, group):
                for done in concurrent.futures.as_completed(
                        [pool.submit(write_block, *task) for task in block_tasks(group, departures, arrivals, earth,
                                                                                  mars)]):
                    done.result()

            executor, executor_store = timed_runs(on_pool, folder / "executor", departures, arrivals)
        print(f"  ProcessPoolExecutor(2):    {cells / executor / 1e6:6.2f} M cells/s ({executor:.2f} s), "
              f"the same bits: {same_store(one_store, executor_store)}")

        with local_cluster(2) as cluster, Client(cluster):
            warm = open_store(str(folder / "warm.zarr"), departures[:CHUNK], arrivals[:CHUNK], CHUNK)
            scan(warm, earth, mars)  # the workers import the module and the store's codecs
            dask_seconds, dask_store = timed_runs(lambda store, group: scan(group, earth, mars), folder / "dask",
                                                  departures, arrivals)
        same = same_store(one_store, dask_store)
        print(f"  Dask, 2 worker processes:  {cells / dask_seconds / 1e6:6.2f} M cells/s ({dask_seconds:.2f} s), "
              f"the same bits: {same}")
        print(f"  Dask(2) over one process: {one / dask_seconds:.2f}x (goal >= 1.85x); "
              f"ProcessPoolExecutor(2) over one process: {one / executor:.2f}x")
        print(f"  Dask(2) against ProcessPoolExecutor(2): {executor / dask_seconds:.3f} (goal >= 0.95)")
        print(f"  ({load_note()} at the end)")
        if not same or not same_store(one_store, executor_store):
            raise SystemExit("the worker processes' porkchop differs from one process's")


if __name__ == "__main__":
    main()
