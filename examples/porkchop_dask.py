# mypy: disallow-untyped-calls=False
# (dask.array and dask.distributed are not typed)
"""An Earth-to-Mars porkchop of ten million date pairs, scanned on a local
Dask cluster of worker processes, saved as a plot.

Each task receives the two `Planet` objects as arguments (they travel to the
worker processes by pickle), evaluates their states over its block of
departure and arrival dates and solves the block's Lambert arcs with
`lambert_scan`, which returns arrays and marks refused cells (arrival before
departure, here) instead of failing the block. Each task runs on one thread
(`workers=1`), so that the processes, not the thread pools, share the CPUs.

    python examples/porkchop_dask.py [--cells N] [--processes P] [--output FILE]

Needs the `distributed` and `plot` extras (dask.distributed, matplotlib).
The printed figures are checked: the cluster's grid equals the same block
computed here in one process, bit for bit, and the window's least departure
energy lies where Hohmann's estimate says it should.
"""

import argparse
import math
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


def porkchop_block(departures: NDArray[np.float64], arrivals: NDArray[np.float64], earth: ox.Planet,
                   mars: ox.Planet) -> NDArray[np.float64]:
    """Departure energy C3 (km^2/s^2) and arrival excess speed (km/s) of the
    zero-revolution arc for every (departure, arrival) pair of the block, as
    an array of shape (departures, arrivals, 2); NaN where no arc exists."""
    leave = earth.states(departures, workers=1)
    reach = mars.states(arrivals, workers=1)
    n, m = len(departures), len(arrivals)
    times = ((arrivals[None, :] - departures[:, None]) * DAY).ravel()
    v1, v2, _ = ox.lambert_scan(np.repeat(leave[:, :3], m, axis=0), np.tile(reach[:, :3], (n, 1)), times,
                                ox.MU_SUN, workers=1)
    c3 = (np.linalg.norm(v1 - np.repeat(leave[:, 3:], m, axis=0), axis=1) / 1e3) ** 2
    v_arrival = np.linalg.norm(v2 - np.tile(reach[:, 3:], (n, 1)), axis=1) / 1e3
    return np.stack([c3, v_arrival], axis=-1).reshape(n, m, 2)


def porkchop_grid(cells: int) -> tuple[NDArray[np.float64], NDArray[np.float64]]:
    """Departure and arrival dates of a square grid of at least `cells` pairs."""
    side = math.isqrt(cells - 1) + 1
    return np.linspace(*DEPARTURES, side), np.linspace(*ARRIVALS, side)


def porkchop_array(departures: NDArray[np.float64], arrivals: NDArray[np.float64], earth: ox.Planet,
                   mars: ox.Planet, chunk: int) -> Any:
    """The porkchop as a lazy dask array over the grid, blocks of chunk x chunk pairs."""
    import dask.array as da

    return da.blockwise(porkchop_block, "ijk", da.from_array(departures, chunks=chunk), "i",
                        da.from_array(arrivals, chunks=chunk), "j", new_axes={"k": 2}, dtype=float,
                        earth=earth, mars=mars)


# The worker processes' environment. Each task runs on one thread, so the
# library's pools (and NumPy's BLAS) stay at one thread per process. Dask's
# own default also sets MALLOC_TRIM_THRESHOLD_, which makes every large
# array a fresh mapping of the allocator's: the scan's blocks then run some
# 14 % slower, so it is left out.
WORKER_ENVIRONMENT = {"ORVEX_NUM_THREADS": 1, "OMP_NUM_THREADS": 1, "MKL_NUM_THREADS": 1, "OPENBLAS_NUM_THREADS": 1}


def local_cluster(processes: int) -> Any:
    """A LocalCluster of `processes` worker processes of one thread each."""
    import dask
    from dask.distributed import LocalCluster

    with dask.config.set({"distributed.nanny.pre-spawn-environ": WORKER_ENVIRONMENT}):
        return LocalCluster(n_workers=processes, threads_per_worker=1, processes=True, dashboard_address=None,
                            silence_logs=50)


def hohmann_c3() -> float:
    """C3 (km^2/s^2) of the Hohmann transfer between the planets' mean orbits."""
    r1, r2 = 1.0 * ox.ASTRONOMICAL_UNIT, 1.5237 * ox.ASTRONOMICAL_UNIT
    v_inf = math.sqrt(ox.MU_SUN / r1) * (math.sqrt(2 * r2 / (r1 + r2)) - 1)
    return (v_inf / 1e3) ** 2


def save_plot(departures: NDArray[np.float64], arrivals: NDArray[np.float64], grid: NDArray[np.float64],
              path: str) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    step = max(1, len(departures) // 800)  # a contour plot needs no more than this
    fig, ax = plt.subplots(figsize=(8, 6.5))
    c3 = grid[::step, ::step, 0].T
    levels = [8, 9, 10, 12, 14, 16, 20, 25, 30, 40, 50]
    shown = ax.contour(departures[::step], arrivals[::step], c3, levels=levels, cmap="viridis")
    ax.clabel(shown, fmt="%g", fontsize=7)
    ax.contour(departures[::step], arrivals[::step], grid[::step, ::step, 1].T, levels=[2.5, 3, 4, 5, 7],
               colors="grey", linestyles="dashed", linewidths=0.7)
    ax.set_xlabel("departure (MJD2000)")
    ax.set_ylabel("arrival (MJD2000)")
    ax.set_title(f"Earth to Mars: C3 (km$^2$/s$^2$, solid), arrival $v_\\infty$ (km/s, dashed); "
                 f"{grid.shape[0] * grid.shape[1]:,} arcs", fontsize=9)
    fig.savefig(path, dpi=120)
    plt.close(fig)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cells", type=int, default=10_000_000)
    parser.add_argument("--processes", type=int, default=2)
    parser.add_argument("--chunk", type=int, default=400)
    parser.add_argument("--output", default="porkchop.png")
    args = parser.parse_args()

    from dask.distributed import Client, progress

    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departures, arrivals = porkchop_grid(args.cells)
    with local_cluster(args.processes) as cluster, Client(cluster) as client:
        started = time.perf_counter()
        future = client.compute(porkchop_array(departures, arrivals, earth, mars, args.chunk))
        progress(future)
        grid = future.result()
        seconds = time.perf_counter() - started
    cells = grid.shape[0] * grid.shape[1]
    print(f"\n{cells:,} arcs on {args.processes} processes in {seconds:.1f} s ({cells / seconds / 1e6:.2f} M/s)")

    # One block again in this process: the cluster's cells are the same bits.
    block = slice(0, min(args.chunk, len(departures)))
    here = porkchop_block(departures[block], arrivals[block], earth, mars)
    if not np.array_equal(here, grid[block, block], equal_nan=True):
        sys.exit("porkchop: the cluster's block differs from the same block computed here")

    c3 = grid[..., 0]
    i, j = np.unravel_index(np.nanargmin(c3), c3.shape)
    refused = int(np.isnan(c3).sum())
    print(f"least C3 {c3[i, j]:.2f} km^2/s^2: departure MJD2000 {departures[i]:.1f}, "
          f"{arrivals[j] - departures[i]:.0f} days of flight (Hohmann between mean orbits: {hohmann_c3():.2f})")
    print(f"{refused:,} cells refused (arrival before departure)")
    if not 0.7 * hohmann_c3() < c3[i, j] < 2.0 * hohmann_c3():
        sys.exit("porkchop: the least C3 is far from Hohmann's estimate")
    save_plot(departures, arrivals, grid, args.output)
    print(f"saved {args.output}")


if __name__ == "__main__":
    main()
