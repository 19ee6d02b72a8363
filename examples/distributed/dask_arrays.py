"""An Earth-to-Mars porkchop as a dask.array on a local cluster of worker
processes, reduced on the workers to the window's least departure energy.

The planets pass to every block's task as arguments (they pickle). The
workers' environment -- one library thread per process, and without the
MALLOC_TRIM_THRESHOLD_ that Dask sets by default -- goes through
`distributed.nanny.environ`, which each worker process applies to itself: the
client's own environment stays as it was. Needs the `distributed` extra.

    python examples/distributed/dask_arrays.py [SIDE]
"""

import os
import sys

import dask
import dask.array as da
import numpy as np
from dask.distributed import Client, LocalCluster

import orvex_native as ox

DAY = 86400.0

# Set in each worker process as it starts. The default pre-spawn environment
# (MALLOC_TRIM_THRESHOLD_ and the BLAS thread counts) would be set in this
# process's own os.environ too, and outlive the cluster: it is emptied.
CLUSTER_CONFIG = {
    "distributed.nanny.pre-spawn-environ": {},
    "distributed.nanny.environ": {"ORVEX_NUM_THREADS": "1", "OMP_NUM_THREADS": "1", "MKL_NUM_THREADS": "1",
                                  "OPENBLAS_NUM_THREADS": "1"},
    # Hand every block to a worker at once rather than queuing root tasks on
    # the scheduler: the workers never wait idle between blocks.
    "distributed.scheduler.worker-saturation": float("inf"),
    # No sampling of the running task's stack for the dashboard's profile.
    "distributed.worker.profile.enabled": False,
}


def c3_block(departures, arrivals, earth, mars):
    """Departure energy C3 (km^2/s^2) of every (departure, arrival) pair; NaN where refused."""
    leave, reach = earth.states(departures, workers=1), mars.states(arrivals, workers=1)
    n, m = len(departures), len(arrivals)
    times = ((arrivals[None, :] - departures[:, None]) * DAY).ravel()
    v1, _, _ = ox.lambert_scan(np.repeat(leave[:, :3], m, axis=0), np.tile(reach[:, :3], (n, 1)), times,
                               ox.MU_SUN, workers=1)
    return ((np.linalg.norm(v1 - np.repeat(leave[:, 3:], m, axis=0), axis=1) / 1e3) ** 2).reshape(n, m)


if __name__ == "__main__":
    side = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    # The variables the workers set, and the one left out, as they are here.
    watched = [*CLUSTER_CONFIG["distributed.nanny.environ"], "MALLOC_TRIM_THRESHOLD_"]
    environment = {name: os.environ.get(name) for name in watched}
    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departures, arrivals = np.linspace(10_350.0, 10_750.0, side), np.linspace(10_500.0, 11_200.0, side)
    with dask.config.set(CLUSTER_CONFIG), \
            LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None,
                         scheduler_kwargs={"dashboard_address": ":0"}, silence_logs=50) as cluster, \
            Client(cluster) as client:
        c3 = da.blockwise(c3_block, "ij", da.from_array(departures, chunks=250), "i",
                          da.from_array(arrivals, chunks=250), "j", dtype=float, earth=earth, mars=mars)
        # Only the least value and its index come back to this process.
        least, where = dask.compute(da.nanmin(c3), da.nanargmin(c3.ravel()))
        threads = client.run(lambda: os.environ.get("ORVEX_NUM_THREADS"))
    assert set(threads.values()) == {"1"}, threads
    assert {name: os.environ.get(name) for name in watched} == environment, "the workers' environment leaked"
    i, j = divmod(int(where), side)
    assert least == c3_block(departures[i:i + 1], arrivals[j:j + 1], earth, mars)[0, 0]
    print(f"{side * side:,} arcs on 2 worker processes: least C3 {least:.2f} km^2/s^2 leaving MJD2000 "
          f"{departures[i]:.1f}, {arrivals[j] - departures[i]:.0f} days of flight")
