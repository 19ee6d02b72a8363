"""JPL low-precision planet throughput.

Prints, for 10^6 epochs spread over 1800-2050:
  - Planet.states of Mars at workers=1, in nanoseconds per epoch, and as a
    ratio to erfa.plan94 (ERFA's planetary theory, one vectorised call on the
    same epochs; below 1.0 means faster than it),
  - its parallel efficiency at workers 2, 4 and os.cpu_count(): the
    single-worker time divided by (workers x the time with that many
    workers), 1.0 being perfect scaling.

and, for VSOP2013 planets (the Earth-Moon barycentre and Pluto at the
thresholds 1e-5, 1e-7 and 1e-9) over 10^4 epochs spread over 1800-2200:
  - Planet.states at workers=1 in nanoseconds per retained term, and as a
    ratio to one glibc sincos per term, timed in the same run on the very
    phases the series produce (bench/_sincos_reference.cpp, built with the
    core; goal: at most 1.5),
  - the parallel efficiency at os.cpu_count() workers (goal: at least 0.8),
  - the time to create the planet (Planet.vsop2013).
"""

import os
import pathlib
import tempfile

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _helpers import run_helper  # noqa: E402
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


VSOP_EPOCHS = 10_000
VSOP_CASES = [("earth_moon", 3), ("pluto", 9)]  # name, body index
VSOP_THRESHOLDS = [1e-5, 1e-7, 1e-9]
REFERENCE_PHASES = 4_000_000  # sincos calls timed per reference


def sincos_reference(directory, body, threshold, epochs):
    """(retained terms, ns per sincos) on the phases of a spread of the epochs."""
    probe = directory / "one_epoch.bin"
    epochs[:1].tofile(probe)
    phases = int(run_helper("sincos_reference", body, repr(threshold), probe).split()[0])
    sample = directory / "epochs.bin"
    step = max(1, len(epochs) * phases // REFERENCE_PHASES)
    epochs[::step].tofile(sample)
    out = run_helper("sincos_reference", body, repr(threshold), sample).split()
    return phases, float(out[1])


def vsop2013():
    rng = np.random.default_rng(2013)
    epochs = rng.uniform(-73048.0, 73048.0, VSOP_EPOCHS)
    cpus = os.cpu_count() or 1
    print(f"Planet.states (vsop2013), {VSOP_EPOCHS} epochs over 1800-2200; sincos: glibc, same phases")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        for name, body in VSOP_CASES:
            for threshold in VSOP_THRESHOLDS:
                create = best_of(lambda: ox.Planet.vsop2013(name, threshold), 5)
                planet = ox.Planet.vsop2013(name, threshold)
                planet.states(epochs[:20], workers=1)  # warm up
                planet.states(epochs[:cpus * 4], workers=cpus)  # build the pool
                # Best of as many runs as fit in about two seconds (at least
                # one more): the machine is shared and noisy.
                once = best_of(lambda: planet.states(epochs, workers=1), 1)
                repeat = max(1, min(20, int(2.0 / once)))
                single = min(once, best_of(lambda: planet.states(epochs, workers=1), repeat))
                parallel = best_of(lambda: planet.states(epochs, workers=cpus), max(3, min(40, int(8.0 / once))))
                terms, sincos_ns = sincos_reference(tmp, body, threshold, epochs)
                per_term = single / (VSOP_EPOCHS * terms) * 1e9
                line = (f"  {name:10s} threshold={threshold:g}: {terms:6d} terms, {per_term:6.2f} ns per term, "
                        f"{per_term / sincos_ns:4.2f}x sincos ({sincos_ns:5.2f} ns); ")
                line += (f"workers={cpus}: parallel efficiency {single / (cpus * parallel):.2f}; "
                         f"creation {create * 1e3:.2f} ms")
                print(line)


if __name__ == "__main__":
    main()
    vsop2013()
