"""An Earth-Mars porkchop block end to end: lambert_scan against the path
without it.

A block of 500 departure dates x 500 arrival dates (departures over 200 days,
arrivals 50 to 650 days after the first departure, every time of flight
positive), from the planets' states (Planet.jpl_low_precision) to two (N, 3)
arrays of departure and arrival velocities, at workers=1:
  - lambert_scan(r1, r2, times, MU_SUN, workers=1), its statuses included;
  - the path without it: lambert_problem_batch(..., maximum_revolutions=0,
    workers=1), the same solves, then p.solutions[0].departure_velocity and
    .arrival_velocity read per cell into preallocated arrays (the fastest of
    the per-cell readings tried; building lists for np.array is slower);
printed in cells per second, with their ratio (goal: lambert_scan >= 3x),
and, beside it, the batch at its default maximum_revolutions=1, which also
solves the one-revolution branches the long flights allow. The two paths'
velocities are checked to be the same bits. The two are timed in
alternation, the fastest of several rounds each, so that a load on the
machine weighs on both alike.
"""

import os

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of_kept, load_note  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

SIDE = 500
CELLS = SIDE * SIDE
DEPARTURES = np.linspace(9000.0, 9200.0, SIDE)  # MJD2000 days
ARRIVALS = np.linspace(9250.0, 9650.0, SIDE)
EARTH = ox.Planet.jpl_low_precision("earth")
MARS = ox.Planet.jpl_low_precision("mars")


def block():
    """The block's positions and times of flight, from the planets' states."""
    departure = EARTH.states(DEPARTURES, workers=1)
    arrival = MARS.states(ARRIVALS, workers=1)
    r1 = np.repeat(departure[:, :3], SIDE, axis=0)
    r2 = np.tile(arrival[:, :3], (SIDE, 1))
    times = (ARRIVALS[None, :] - DEPARTURES[:, None]).ravel() * ox.DAY_TO_SECONDS
    return r1, r2, times


def with_scan():
    r1, r2, times = block()
    return ox.lambert_scan(r1, r2, times, ox.MU_SUN, workers=1)


def with_batch(maximum_revolutions=0):
    r1, r2, times = block()
    problems = ox.lambert_problem_batch(r1, r2, times, ox.MU_SUN, maximum_revolutions=maximum_revolutions,
                                        workers=1)
    departure = np.empty((CELLS, 3))
    arrival = np.empty((CELLS, 3))
    for i, p in enumerate(problems):
        s = p.solutions[0]
        departure[i] = s.departure_velocity
        arrival[i] = s.arrival_velocity
    return departure, arrival


def main():
    v1, v2, status = with_scan()
    d1, d2 = with_batch()
    assert (status == 0).all(), "a refused cell in the block"
    assert v1.tobytes() == d1.tobytes() and v2.tobytes() == d2.tobytes(), "the two paths differ"

    scan = batch = batch_default = float("inf")
    for _ in range(5):
        scan = min(scan, best_of_kept(with_scan, 1))
        batch = min(batch, best_of_kept(with_batch, 1))
        batch_default = min(batch_default, best_of_kept(lambda: with_batch(1), 1))
    print(f"Earth-Mars porkchop block, {SIDE} x {SIDE} date pairs, planets' states included, workers=1 "
          f"({load_note()})")
    print(f"  lambert_scan:                                  {CELLS / scan / 1e6:6.2f} M cells/s")
    print(f"  lambert_problem_batch + reading the velocities: {CELLS / batch / 1e6:6.2f} M cells/s "
          f"(maximum_revolutions=0, the same solves)")
    print(f"  -> {batch / scan:4.2f}x as many cells per second (goal >= 3x)")
    print(f"  at its default maximum_revolutions=1:          {CELLS / batch_default / 1e6:6.2f} M cells/s "
          f"-> lambert_scan {batch_default / scan:4.2f}x")


if __name__ == "__main__":
    main()
