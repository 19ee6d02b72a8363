"""JPL low-precision planet throughput.

Prints, for 10^6 epochs spread over 1800-2050:
  - Planet.states of Mars at workers=1, in nanoseconds per epoch, and as a
    ratio to erfa.plan94 (ERFA's planetary theory, one vectorised call on the
    same epochs; below 1.0 means faster than it),
  - its parallel efficiency at workers 2, 4 and os.cpu_count(): the
    single-worker time divided by (workers x the time with that many
    workers), 1.0 being perfect scaling.
"""

import os

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of  # noqa: E402

import erfa  # noqa: E402
import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 1_000_000
MARS = 4  # plan94's planet number


def main():
    rng = np.random.default_rng(2050)
    epochs = rng.uniform(-73047.0, 18262.0, N)
    planet = ox.Planet.jpl_low_precision("mars")
    planet.states(epochs[:1000], workers=1)  # warm up
    erfa.plan94(2451544.5, epochs[:1000], MARS)

    cpus = os.cpu_count() or 1
    single = best_of(lambda: planet.states(epochs, workers=1), 3)
    peer = best_of(lambda: erfa.plan94(2451544.5, epochs, MARS), 3)
    print(f"Planet.states (jpl_low_precision mars), {N} epochs")
    print(f"  workers=1: {single / N * 1e9:7.1f} ns per epoch, {single / peer:.2f}x erfa.plan94 "
          f"({peer / N * 1e9:.1f} ns per epoch)")
    for workers in sorted({2, 4, cpus}):
        planet.states(epochs[:1000], workers=workers)  # build the pool
        t = best_of(lambda: planet.states(epochs, workers=workers), 3)
        print(f"  workers={workers}: {t / N * 1e9:7.1f} ns per epoch, "
              f"parallel efficiency {single / (workers * t):.2f}")



if __name__ == "__main__":
    main()
