"""An Earth-to-Mars porkchop on a concurrent.futures.ProcessPoolExecutor.

Each task takes one block of departure dates, the arrival dates and the two
planets (they pickle), solves the block's arcs with `lambert_scan` on one
thread (`workers=1`: the processes share the CPUs) and returns only what the
caller needs: the block's least departure energy and where it lies, and how
many cells were refused.

    python examples/distributed/process_pool.py [SIDE]
"""

import concurrent.futures
import multiprocessing
import sys

import numpy as np

import orvex_native as ox

DAY = 86400.0


def best_of_block(departures, arrivals, earth, mars):
    """(least C3 in km^2/s^2, its departure, its arrival, cells refused) of the block."""
    leave, reach = earth.states(departures, workers=1), mars.states(arrivals, workers=1)
    n, m = len(departures), len(arrivals)
    times = ((arrivals[None, :] - departures[:, None]) * DAY).ravel()
    v1, _, status = ox.lambert_scan(np.repeat(leave[:, :3], m, axis=0), np.tile(reach[:, :3], (n, 1)), times,
                                    ox.MU_SUN, workers=1)
    c3 = (np.linalg.norm(v1 - np.repeat(leave[:, 3:], m, axis=0), axis=1) / 1e3) ** 2
    if (status != 0).all():
        return np.inf, np.nan, np.nan, n * m
    i, j = divmod(int(np.nanargmin(c3)), m)
    return float(c3[i * m + j]), float(departures[i]), float(arrivals[j]), int((status != 0).sum())


if __name__ == "__main__":
    side = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departures, arrivals = np.linspace(10_350.0, 10_750.0, side), np.linspace(10_500.0, 11_200.0, side)
    blocks = np.array_split(departures, max(1, side // 100))
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        results = list(pool.map(best_of_block, blocks, [arrivals] * len(blocks), [earth] * len(blocks),
                                [mars] * len(blocks)))
    c3, departure, arrival, _ = min(results)
    refused = sum(r[3] for r in results)
    assert (c3, departure, arrival) == min(best_of_block(b, arrivals, earth, mars) for b in blocks)[:3]
    assert 8.0 < c3 < 20.0, c3
    print(f"{side * side:,} arcs: least C3 {c3:.2f} km^2/s^2 leaving MJD2000 {departure:.1f}, "
          f"{arrival - departure:.0f} days of flight; {refused:,} cells refused")
