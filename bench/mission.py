"""Mission-tool costs.

Prints:
  - one scalar mima2 call and one scalar flyby_constraints call, in
    microseconds,
  - mima2_batch on 10^5 low-Earth to geostationary cases at workers 1, 2, 4
    and os.cpu_count(): the time per estimate and the parallel efficiency
    (the single-worker time divided by workers x the time with that many
    workers; goal: at least 0.8).
"""

import math
import os

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of, per_call  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 100_000
MU = ox.MU_EARTH


def random_cases(rng, n):
    """Near-circular orbits from 6800 to 42000 km, impulses of up to about
    300 m/s, times of flight from a tenth to half a period."""
    radius = rng.uniform(6.8e6, 4.2e7, n)
    speed = np.sqrt(MU / radius) * rng.uniform(0.95, 1.05, n)
    angle = rng.uniform(0.0, 2.0 * math.pi, n)
    states = np.stack([radius * np.cos(angle), radius * np.sin(angle), rng.normal(size=n) * 1e5,
                       -speed * np.sin(angle), speed * np.cos(angle), rng.normal(size=n) * 50.0], -1)
    dv1 = rng.normal(size=(n, 3)) * 150.0
    dv2 = rng.normal(size=(n, 3)) * 150.0
    times = 2.0 * math.pi * np.sqrt(radius**3 / MU) * rng.uniform(0.1, 0.5, n)
    return np.ascontiguousarray(states), dv1, dv2, times


def main():
    rng = np.random.default_rng(2026)
    states, dv1, dv2, times = random_cases(rng, N)

    ns = {"ox": ox, "s": states[0].tolist(), "a": dv1[0].tolist(), "b": dv2[0].tolist(), "t": float(times[0]),
          "MU": MU}
    mima2_s = per_call("ox.mima2(s, a, b, t, 0.5, 30000.0, MU)", ns, number=200, repeat=5)
    flyby_s = per_call("ox.flyby_constraints(a, b, 3.24859e14, 6.4e6)", ns)
    print(f"scalar mima2:             {mima2_s * 1e6:9.2f} us per call")
    print(f"scalar flyby_constraints: {flyby_s * 1e6:9.2f} us per call")

    def run(workers):
        return ox.mima2_batch(states, dv1, dv2, times, 0.5, 30000.0, MU, workers)

    cpus = os.cpu_count() or 1
    ox.mima2_batch(states[:100], dv1[:100], dv2[:100], times[:100], 0.5, 30000.0, MU, 1)  # warm up
    single = best_of(lambda: run(1), 2)
    print(f"mima2_batch, {N} cases")
    print(f"  workers=1: {single / N * 1e6:8.2f} us per estimate")
    for workers in sorted({2, 4, cpus}):
        ox.mima2_batch(states[:1000], dv1[:1000], dv2[:1000], times[:1000], 0.5, 30000.0, MU,
                       workers)  # build the pool
        t = best_of(lambda: run(workers), 2)
        print(f"  workers={workers}: {t / N * 1e6:8.2f} us per estimate, "
              f"parallel efficiency {single / (workers * t):.2f}")


if __name__ == "__main__":
    main()
