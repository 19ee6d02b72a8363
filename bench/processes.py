"""The ten-million-cell Earth-Mars porkchop of examples/porkchop_dask.py on
worker processes.

Prints the cells per second of
  - one process: the blocks one after the other in this process, one thread;
  - a dask.distributed LocalCluster of one and of two worker processes, one
    thread each (the example's worker environment), the planets passed to
    every task as arguments;
(each the best of three runs)
and the two-process speed-up over one process -- goal >= 1.8x -- with a check
that every block of the cluster's grid is the bits this process computes.
Each block is reduced to a digest on the worker that computes it, so that the
time measured is the scan's and not the transfer of 160 MB of results.
Needs the `distributed` extra (dask.distributed).
"""

import hashlib
import math
import os
import pathlib
import sys
import time

# NumPy's BLAS threads busy-wait and steal cores from the processes measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from porkchop_dask import local_cluster, porkchop_array, porkchop_block, porkchop_grid  # noqa: E402

from _timing import best_of, load_note  # noqa: E402

import orvex_native as ox  # noqa: E402

CELLS = 10_000_000
CHUNK = 400
REPEAT = 3


def digest(block):
    """The block's bytes as one 64-bit number, in an array of the block's rank."""
    value = int.from_bytes(hashlib.blake2b(np.ascontiguousarray(block).tobytes(), digest_size=8).digest(), "little")
    return np.full((1, 1, 1), value - (1 << 63), dtype=np.int64)


def in_one_process(departures, arrivals, earth, mars):
    """Digests of every block, computed here, in the cluster's block order."""
    rows = []
    for i in range(0, len(departures), CHUNK):
        rows.append([digest(porkchop_block(departures[i:i + CHUNK], arrivals[j:j + CHUNK], earth, mars))[0, 0, 0]
                     for j in range(0, len(arrivals), CHUNK)])
    return np.array(rows, dtype=np.int64)[..., None]


def on_cluster(processes, departures, arrivals, earth, mars):
    """Seconds and digests of the grid scanned on a LocalCluster of `processes` workers."""
    from dask.distributed import Client

    with local_cluster(processes) as cluster, Client(cluster) as client:
        lazy = porkchop_array(departures, arrivals, earth, mars, CHUNK).map_blocks(
            digest, dtype=np.int64, chunks=(1, 1, 1))
        small = porkchop_array(departures[:CHUNK], arrivals[:CHUNK], earth, mars, CHUNK)
        client.compute(small).result()  # the workers import the module and build their pools
        best = math.inf
        for _ in range(REPEAT):
            start = time.perf_counter()
            digests = client.compute(lazy).result()
            best = min(best, time.perf_counter() - start)
        return best, digests


def main():
    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departures, arrivals = porkchop_grid(CELLS)
    cells = len(departures) * len(arrivals)
    reference = in_one_process(departures, arrivals, earth, mars)
    one = best_of(lambda: in_one_process(departures, arrivals, earth, mars), REPEAT)
    print(f"Earth-Mars porkchop, {cells:,} cells in blocks of {CHUNK} x {CHUNK} ({load_note()})")
    print(f"  one process:        {cells / one / 1e6:6.2f} M cells/s ({one:.2f} s)")
    for processes in (1, 2):
        seconds, digests = on_cluster(processes, departures, arrivals, earth, mars)
        same = np.array_equal(digests, reference)
        line = f"  {processes} worker process{'es' if processes > 1 else '  '}: {cells / seconds / 1e6:6.2f} M cells/s " \
               f"({seconds:.2f} s), bit-identical to one process: {same}"
        if processes == 2:
            line += f"\n  two processes over one: {one / seconds:.2f}x (goal >= 1.8x)"
        print(line)
        if not same:
            raise SystemExit("the cluster's porkchop differs from one process's")


if __name__ == "__main__":
    main()
