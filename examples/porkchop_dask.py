# mypy: disallow-untyped-calls=False
# (dask.array, dask.distributed and zarr are not typed)
"""An Earth-to-Mars porkchop of ten million date pairs, scanned on a local
Dask cluster of worker processes into a Zarr store, and plotted.

The pattern for any scan larger than one machine's memory:

- each block of (departure, arrival) pairs is computed *and written* on the
  worker that runs it, by one task that writes the block's chunk of each of
  the store's arrays: nothing but small summaries comes back to this
  process, whatever the grid's size;
- the store keeps, beside the values (departure energy C3 and arrival excess
  speed), `lambert_scan`'s status of every cell, and its meaning;
- a scan that stops part way (Ctrl-C, a lost machine, `--max-blocks`) is
  resumed by running the same command again: the blocks already written are
  found in the store and skipped;
- refused cells are counted by kind, on the workers;
- the plot reads a thinned copy of the store, computed on the workers.

Each task receives the two `Planet` objects as arguments (they travel to the
worker processes by pickle) and runs on one thread (`workers=1`, and
ORVEX_NUM_THREADS=1 in the workers' environment), so that the processes, not
the library's thread pools, share the CPUs.

    python examples/porkchop_dask.py [--cells N] [--processes P] [--chunk C]
                                     [--store DIR] [--output FILE] [--max-blocks K]

Needs the `distributed`, `zarr` and `plot` extras. The printed figures are
checked: a block of the store equals the same block computed here, bit for
bit, and the window's least departure energy lies where Hohmann's estimate
says it should.
"""

import argparse
import math
import os
import sys
import time
from typing import Any

import numpy as np
from numpy.typing import NDArray

import orvex_native as ox

DAY = 86400.0
# Departures over the late-2028 window, arrivals over the year after.
DEPARTURES = (10_350.0, 10_750.0)  # MJD2000
ARRIVALS = (10_500.0, 11_200.0)
# Fields of the store, each an (departures, arrivals) array. A cell not yet
# written holds -1, which no computed cell does (C3 and speeds are >= 0 or
# NaN, the statuses the non-negative codes of ox.CaseStatus).
FIELDS = {"c3": np.float64, "v_infinity": np.float64, "status": np.int8}
UNWRITTEN = -1
# lambert_scan's status codes: the module's enumeration, by name.
STATUS = {member.value: member.name for member in ox.CaseStatus}

# The worker processes' environment and the scheduler's setting. Set through
# `distributed.nanny.environ`, which each worker process applies to itself
# as it starts: this process's own environment is left as it was (the
# default pre-spawn environment would be set here too, and its
# MALLOC_TRIM_THRESHOLD_ makes every large array a fresh mapping of the
# allocator's, which slows the blocks by some 14 %: it is emptied). The
# scheduler keeps the blocks queued and gives each worker as many as 1.1
# times its threads, rounded up: here the block it runs and the next, so it
# never waits for the scheduler between blocks, while the blocks still go
# to whichever worker is free and the two finish together (Dask's default,
# stated here because the scan relies on it: with the queue off, every
# block is handed out at once and one worker may be left with several at
# the end). The workers' sampling profiler (a hundred looks a second at the
# running task's stack, for the dashboard) is off: it cost the workers some
# 5 % of a CPU each. With no dashboard to feed, every process of the cluster
# also looks at its event loop's health once a second rather than fifty
# times, and samples its CPU and memory use for the dashboard's graphs every
# ten seconds rather than twice a second: idle, the cluster then takes a
# third of the CPU time it took (0.44 s in 10 s rather than 1.33 s).
CLUSTER_CONFIG = {
    "distributed.nanny.pre-spawn-environ": {},
    "distributed.nanny.environ": {"ORVEX_NUM_THREADS": "1", "OMP_NUM_THREADS": "1", "MKL_NUM_THREADS": "1",
                                  "OPENBLAS_NUM_THREADS": "1"},
    "distributed.scheduler.worker-saturation": 1.1,
    "distributed.worker.profile.enabled": False,
    "distributed.admin.tick.interval": "1s",
    "distributed.admin.system-monitor.interval": "10s",
}


def porkchop_block(departures: NDArray[np.float64], arrivals: NDArray[np.float64], earth: ox.Planet,
                   mars: ox.Planet) -> NDArray[np.float64]:
    """C3 (km^2/s^2), arrival excess speed (km/s) and lambert_scan's status
    of the zero-revolution arc of every (departure, arrival) pair of the
    block, as an array of shape (departures, arrivals, 3); the values are
    NaN where the status is not 0."""
    leave = earth.states(departures, workers=1)
    reach = mars.states(arrivals, workers=1)
    n, m = len(departures), len(arrivals)
    times = ((arrivals[None, :] - departures[:, None]) * DAY).ravel()
    v1, v2, status = ox.lambert_scan(np.repeat(leave[:, :3], m, axis=0), np.tile(reach[:, :3], (n, 1)), times,
                                     ox.MU_SUN, workers=1)
    c3 = (np.linalg.norm(v1 - np.repeat(leave[:, 3:], m, axis=0), axis=1) / 1e3) ** 2
    v_arrival = np.linalg.norm(v2 - np.tile(reach[:, 3:], (n, 1)), axis=1) / 1e3
    return np.stack([c3, v_arrival, status], axis=-1).reshape(n, m, 3)


def porkchop_grid(cells: int) -> tuple[NDArray[np.float64], NDArray[np.float64]]:
    """Departure and arrival dates of a square grid of at least `cells` pairs."""
    side = math.isqrt(cells - 1) + 1
    return np.linspace(*DEPARTURES, side), np.linspace(*ARRIVALS, side)


def open_store(path: str, departures: NDArray[np.float64], arrivals: NDArray[np.float64], chunk: int) -> Any:
    """The store's group, made if it does not exist; an existing one must
    hold the same grid in the same blocks."""
    import zarr

    shape, chunks = (len(departures), len(arrivals)), (chunk, chunk)
    if os.path.exists(path):
        group: Any = zarr.open_group(path, mode="r+")
        same = (np.array_equal(group["departures"][:], departures) and np.array_equal(group["arrivals"][:], arrivals)
                and group["status"].chunks == chunks)
        if not same:
            sys.exit(f"porkchop: {path} holds another grid or other blocks; give another --store")
        return group
    group = zarr.open_group(path, mode="w")
    group.create_array("departures", data=departures)
    group.create_array("arrivals", data=arrivals)
    for name, dtype in FIELDS.items():
        group.create_array(name, shape=shape, chunks=chunks, dtype=dtype, fill_value=UNWRITTEN)
    group["status"].attrs["codes"] = {str(code): text for code, text in STATUS.items()}
    group.attrs["description"] = "Earth to Mars, zero-revolution arcs: C3 (km^2/s^2), arrival v-infinity (km/s)"
    return group


def written_blocks(group: Any) -> NDArray[np.bool_]:
    """Which blocks the store holds whole, as a (row blocks, column blocks)
    array, found on the workers: a block whose three fields can be read and
    hold no -1 (a block cut short between its fields, or whose chunk was cut
    short on disk, is written again)."""
    import dask.array as da

    arrays = [group[name] for name in FIELDS]
    chunk, shape = arrays[0].chunks[0], arrays[0].shape
    grid = (math.ceil(shape[0] / chunk), math.ceil(shape[1] / chunk))
    if any(array.nchunks_initialized == 0 for array in arrays):
        return np.zeros(grid, dtype=bool)  # a field with no chunk yet: no block is whole

    def whole(_: Any, block_info: Any = None) -> NDArray[np.bool_]:
        i, j = block_info[None]["chunk-location"]
        region = (slice(i * chunk, (i + 1) * chunk), slice(j * chunk, (j + 1) * chunk))
        try:
            return np.array([[all(bool((array[region] != UNWRITTEN).all()) for array in arrays)]])
        except Exception:  # a chunk that cannot be read is a block to compute again
            return np.array([[False]])

    blocks: NDArray[np.bool_] = da.zeros(grid, chunks=1, dtype=bool).map_blocks(whole, dtype=bool).compute()
    return blocks


def write_block(store: Any, i: int, j: int, departures: NDArray[np.float64], arrivals: NDArray[np.float64],
                earth: ox.Planet, mars: ox.Planet) -> int:
    """Computes the block at block row i, column j of the Zarr store (the
    block's own departure and arrival dates given) and writes its
    fields into the store's chunk (i, j) of each array; returns 1. Each
    chunk is written by one task alone, so no lock is needed."""
    import zarr

    group: Any = zarr.open_group(store, mode="r+")
    block = porkchop_block(departures, arrivals, earth, mars)
    chunk = group["status"].chunks[0]
    region = (slice(i * chunk, i * chunk + len(departures)), slice(j * chunk, j * chunk + len(arrivals)))
    for k, (name, dtype) in enumerate(FIELDS.items()):
        group[name][region] = block[..., k].astype(dtype)
    return 1


def scan(group: Any, earth: ox.Planet, mars: ox.Planet, max_blocks: int | None = None) -> int:
    """Computes and writes on the workers every block the store lacks (at
    most `max_blocks` of them), through the current Dask client; returns
    how many were written.

    One task per block computes it and writes its three fields: a block's
    results never leave the worker, and only each task's completion comes
    back (no result is fetched). The blocks go to the scheduler in one
    message (`client.map`, which keeps their row order as their priority):
    the workers start sooner than with a `client.submit` per block, whose
    messages this process sends while the scheduler, in the same process,
    is handing out the first. The scheduler queues them and hands each
    worker the next block as it takes up the last, so a worker that is done
    early takes over the remaining blocks rather than sit idle at the end."""
    from dask.distributed import get_client, wait

    client = get_client()
    departures, arrivals = group["departures"][:], group["arrivals"][:]
    chunk = group["status"].chunks[0]
    missing = np.argwhere(~written_blocks(group))[:max_blocks]
    rows, columns = missing.T.tolist()
    futures = client.map(write_block, [group.store] * len(rows), rows, columns,
                         [departures[i * chunk:(i + 1) * chunk] for i in rows],
                         [arrivals[j * chunk:(j + 1) * chunk] for j in columns], earth=earth, mars=mars, pure=False)
    wait(futures)
    for future in futures:  # a failed block raises its error here; the others are written
        if future.status != "finished":
            future.result()
    return len(futures)


def status_counts(group: Any) -> dict[int, int]:
    """The cells of each status in the store, counted on the workers."""
    import dask.array as da

    codes = len(STATUS)
    counts = da.from_zarr(group["status"]).map_blocks(
        lambda b: np.bincount(b.ravel().astype(np.intp), minlength=codes)[None, None, :codes], new_axis=2,
        chunks=(1, 1, codes), dtype=np.int64).sum(axis=(0, 1)).compute()
    return {code: int(count) for code, count in enumerate(counts) if count}


def least_c3(group: Any) -> tuple[int, int, float]:
    """Row, column and value of the window's least C3, found on the workers."""
    import dask.array as da
    from dask.base import compute

    c3 = da.from_zarr(group["c3"])
    where, value = compute(da.nanargmin(c3.ravel()), da.nanmin(c3))
    i, j = divmod(int(where), c3.shape[1])
    return i, j, float(value)


def hohmann_c3() -> float:
    """C3 (km^2/s^2) of the Hohmann transfer between the planets' mean orbits."""
    r1, r2 = 1.0 * ox.ASTRONOMICAL_UNIT, 1.5237 * ox.ASTRONOMICAL_UNIT
    v_inf = math.sqrt(ox.MU_SUN / r1) * (math.sqrt(2 * r2 / (r1 + r2)) - 1)
    return (v_inf / 1e3) ** 2


def calendar_dates(days: NDArray[np.float64]) -> NDArray[Any]:
    """MJD2000 days as matplotlib dates, through the library's Epoch."""
    import datetime

    import matplotlib.dates as mdates

    dates: NDArray[Any] = mdates.date2num(
        [datetime.datetime.fromisoformat(ox.Epoch(float(d), "mjd2000").to_iso()[:19]) for d in days])
    return dates


def save_plot(group: Any, least: tuple[int, int, float], path: str) -> None:
    """Contours of C3 with a colour bar, labelled contours of arrival
    v-infinity, lines of equal time of flight and the window's least C3,
    on calendar dates."""
    import dask.array as da
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.dates as mdates
    import matplotlib.pyplot as plt

    departures, arrivals = group["departures"][:], group["arrivals"][:]
    step = max(1, len(departures) // 800)  # a contour plot needs no more than this
    c3 = da.from_zarr(group["c3"])[::step, ::step].compute().T
    v_inf = da.from_zarr(group["v_infinity"])[::step, ::step].compute().T
    x, y = calendar_dates(departures[::step]), calendar_dates(arrivals[::step])
    fig, ax = plt.subplots(figsize=(9, 7))
    filled = ax.contourf(x, y, c3, levels=[8, 9, 10, 11, 12, 14, 16, 20, 25, 30, 40, 50], cmap="viridis_r")
    fig.colorbar(filled, ax=ax, label="departure energy C3 (km$^2$/s$^2$)")
    speeds = ax.contour(x, y, v_inf, levels=[2.5, 3, 3.5, 4, 5, 7], colors="firebrick", linewidths=0.8)
    ax.clabel(speeds, fmt="%g km/s", fontsize=7)
    flight = (arrivals[::step][:, None] - departures[::step][None, :])
    times = ax.contour(x, y, flight, levels=[150, 200, 250, 300, 350, 400, 450], colors="dimgray",
                       linestyles="dotted", linewidths=0.7)
    ax.clabel(times, fmt="%g d", fontsize=7)
    i, j, value = least
    ax.plot(calendar_dates(departures[i:i + 1]), calendar_dates(arrivals[j:j + 1]), marker="*", color="red",
            markersize=12, label=f"least C3 {value:.2f} km$^2$/s$^2$, {arrivals[j] - departures[i]:.0f} days")
    ax.legend(loc="upper left", fontsize=8)
    for axis in (ax.xaxis, ax.yaxis):
        axis.set_major_formatter(mdates.DateFormatter("%Y-%m-%d"))
    fig.autofmt_xdate()
    ax.set_xlabel("departure from Earth")
    ax.set_ylabel("arrival at Mars")
    ax.set_title(f"Earth to Mars: C3 (colour), arrival $v_\\infty$ (red), time of flight (dotted); "
                 f"{len(departures) * len(arrivals):,} arcs", fontsize=9)
    fig.savefig(path, dpi=120)
    plt.close(fig)


def local_cluster(processes: int) -> Any:
    """A LocalCluster of `processes` worker processes of one thread each, with CLUSTER_CONFIG."""
    import dask
    from dask.distributed import LocalCluster

    with dask.config.set(CLUSTER_CONFIG):
        # No dashboard; the scheduler's HTTP routes on a free port, since its
        # default (8787) may belong to another cluster on this machine.
        return LocalCluster(n_workers=processes, threads_per_worker=1, processes=True, dashboard_address=None,
                            scheduler_kwargs={"dashboard_address": ":0"}, silence_logs=50)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cells", type=int, default=10_000_000)
    parser.add_argument("--processes", type=int, default=2)
    parser.add_argument("--chunk", type=int, default=400)
    parser.add_argument("--store", default="porkchop.zarr")
    parser.add_argument("--output", default="porkchop.png")
    parser.add_argument("--max-blocks", type=int, default=None,
                        help="write at most this many blocks, then stop (run again to go on)")
    args = parser.parse_args()
    if min(args.cells, args.processes, args.chunk, 1 if args.max_blocks is None else args.max_blocks) < 1:
        parser.error("--cells, --processes, --chunk and --max-blocks must be at least 1")

    from dask.distributed import Client

    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departures, arrivals = porkchop_grid(args.cells)
    group = open_store(args.store, departures, arrivals, args.chunk)
    with local_cluster(args.processes) as cluster, Client(cluster):
        started = time.perf_counter()
        written = scan(group, earth, mars, args.max_blocks)
        seconds = time.perf_counter() - started
        done = written_blocks(group)
        print(f"{written} blocks of {args.chunk} x {args.chunk} written to {args.store} on {args.processes} "
              f"processes in {seconds:.1f} s; {int(done.sum())} of {done.size} blocks in the store")
        if not done.all():
            print("the scan is not finished: run the same command again to go on")
            return
        counts = status_counts(group)
        least = least_c3(group)

    # One block again in this process: the store holds the same bits.
    block = slice(0, min(args.chunk, len(departures)))
    here = porkchop_block(departures[block], arrivals[block], earth, mars)
    stored = np.stack([group[name][block, block] for name in FIELDS], axis=-1)
    if not np.array_equal(here, stored, equal_nan=True):
        sys.exit("porkchop: the store's block differs from the same block computed here")

    i, j, value = least
    date = ox.Epoch(float(departures[i]), "mjd2000").to_iso()[:10]
    print(f"least C3 {value:.2f} km^2/s^2: departure {date}, {arrivals[j] - departures[i]:.0f} days of flight "
          f"(Hohmann between mean orbits: {hohmann_c3():.2f})")
    for code, count in counts.items():
        print(f"  {count:12,} cells {STATUS[code]} (status {code})")
    if not 0.7 * hohmann_c3() < value < 2.0 * hohmann_c3():
        sys.exit("porkchop: the least C3 is far from Hohmann's estimate")
    save_plot(group, least, args.output)
    print(f"saved {args.output}")


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        # The blocks written so far are whole in the store: say how to go on
        # rather than show where the interrupt happened to land.
        print("\nporkchop: interrupted; the blocks written so far are kept: run the same command again to go on",
              file=sys.stderr)
        sys.exit(130)
