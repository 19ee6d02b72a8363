"""Dynamical-model right-hand sides in batches against NumPy.

For 10^6 states, cr3bp_rhs_batch and zoh_equinoctial_rhs_batch:
  - at workers=1, as the time of the same right-hand side vectorised in NumPy
    divided by ours (goal: >= 3, we are at least three times faster);
  - at workers 2, 4 and the number of processors, the parallel efficiency
    t(1) / (workers * t(workers)) (goal: >= 0.8).
"""

import os

# NumPy's BLAS threads would compete with our worker pools.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 1_000_000
REPEAT = 7


def np_cr3bp(s, mu):
    x, y, z, vx, vy, vz = s.T
    q = x + mu
    r1sq = (q * q + y * y) + z * z
    r2sq = ((q - 1.0) ** 2 + y * y) + z * z
    k1 = (1.0 - mu) / (r1sq * np.sqrt(r1sq))
    k2 = mu / (r2sq * np.sqrt(r2sq))
    out = np.empty_like(s)
    out[:, 0], out[:, 1], out[:, 2] = vx, vy, vz
    out[:, 3] = x + 2.0 * vy - k1 * q - k2 * (q - 1.0)
    out[:, 4] = y - 2.0 * vx - (k1 + k2) * y
    out[:, 5] = -(k1 + k2) * z
    return out


def np_zoh_equinoctial(s, thrust, rtn, c):
    p, f, g, h, k, L, m = s.T
    sL, cL = np.sin(L), np.cos(L)
    w = g * sL + (f * cL + 1.0)
    s2 = (h * h + 1.0) + k * k
    hk = h * sL - k * cL
    sp = np.sqrt(p)
    tr, tt, tn = thrust * rtn[:, 0], thrust * rtn[:, 1], thrust * rtn[:, 2]
    out = np.empty_like(s)
    out[:, 0] = tt * sp * (2.0 * p / w) / m
    out[:, 1] = sp * (sL * tr + tt * (f + cL * (w + 1.0)) / w - hk * (g / w) * tn) / m
    out[:, 2] = sp * (hk * (f / w) * tn + tt * (g + sL * (w + 1.0)) / w - cL * tr) / m
    q = sp * (s2 / w) * 0.5
    out[:, 3] = tn * cL * q / m
    out[:, 4] = tn * sL * q / m
    out[:, 5] = w * w / p**1.5 + sp * hk / w * tn / m
    out[:, 6] = -(c * thrust) * np.exp(-1.0 / m / 1e16)
    return out


def report(name, ours, numpy_fn):
    t_np = best_of(numpy_fn, REPEAT)
    t1 = best_of(lambda: ours(1), REPEAT)
    print(f"  {name:28s} workers=1: {t1 * 1e3:7.1f} ms  NumPy {t_np * 1e3:7.1f} ms  "
          f"ratio {t_np / t1:5.2f}  (goal >= 3)")
    for w in sorted({2, 4, os.cpu_count() or 1}):
        ours(w)  # build and warm the pool
        t = best_of(lambda: ours(w), REPEAT)
        print(f"  {name:28s} workers={w}: {t * 1e3:7.1f} ms  speed-up {t1 / t:5.2f}  "
              f"efficiency {t1 / (w * t):5.2f}  (goal >= 0.8)")


def main():
    rng = np.random.default_rng(15)
    mu = ox.CR3BP_MU_EARTH_MOON
    states = np.column_stack([rng.uniform(-1.5, 1.5, (N, 3)), rng.uniform(-1, 1, (N, 3))])
    elements = np.column_stack([rng.uniform(0.5, 2.0, N), rng.uniform(-0.3, 0.3, (N, 4)),
                                rng.uniform(0.0, 6.28, N), rng.uniform(0.3, 1.0, N)])
    thrust, rtn, c = rng.uniform(0.0, 0.1, N), rng.uniform(-1.0, 1.0, (N, 3)), 0.3

    # Same answers before timing anything.
    np.testing.assert_allclose(ox.cr3bp_rhs_batch(states[:1000], mu), np_cr3bp(states[:1000], mu),
                               rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(ox.zoh_equinoctial_rhs_batch(elements[:1000], thrust[:1000], rtn[:1000], c),
                               np_zoh_equinoctial(elements[:1000], thrust[:1000], rtn[:1000], c),
                               rtol=1e-12, atol=1e-12)

    print(f"model right-hand sides, {N:,} states (NumPy time / our time; {os.cpu_count()} processors)")
    report("cr3bp_rhs_batch", lambda w: ox.cr3bp_rhs_batch(states, mu, workers=w), lambda: np_cr3bp(states, mu))
    report("zoh_equinoctial_rhs_batch",
           lambda w: ox.zoh_equinoctial_rhs_batch(elements, thrust, rtn, c, workers=w),
           lambda: np_zoh_equinoctial(elements, thrust, rtn, c))


if __name__ == "__main__":
    main()
