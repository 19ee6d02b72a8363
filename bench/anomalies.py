"""Speed of the elliptic Kepler solver.

Prints, as ratios (below 1 means orvex is faster):
  * mean_to_eccentric_anomaly_batch over 10^6 cases, at workers=1 and
    workers=8, against a vectorised NumPy Newton solver with the same start
    and stopping tests (its answers equal the batch's bit for bit on these
    cases; it stopped on the solver's former absolute residual test until
    2026-12-17, some 25 % faster and up to 2.2e-15 apart) and against
    hapsira's numba-compiled M_to_E called in a numba loop (goal at
    workers=1: at most 1);
  * its parallel efficiency at as many workers as cores (goal >= 0.7);
  * the cost per case of building the result list of floats, measured alone:
    a batch that returns its list less the same batch failing in its last
    case, which computes every case but builds no list (goal <= 15 ns);
  * the scalar mean_to_eccentric_anomaly call against math.atan2, the
    cheapest two-argument float function of the standard library.
"""

import os

# NumPy's BLAS threads busy-wait and steal cores from the pools being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import math
import time

import numpy as np

from _timing import best_of, best_of_kept  # noqa: E402

import numba  # noqa: E402
from hapsira.core.angles import M_to_E  # noqa: E402

import _orvex_native as ox

N = 1_000_000
SCALAR_N = 200_000
RESIDUAL_FACTOR = 2.0**-50  # the solver's former residual test: (|M| + 1) 2^-50
STEP_FACTOR = 2.0**-51  # its relative tests: of the residual and of a Newton step


def numpy_newton(m, e):
    """Newton's method on whole arrays: the same reduction, start value and
    stopping tests as the native solver -- a residual within the smaller of
    (|M| + |E| slope) 2^-51 and (|M| + 1) 2^-50, or a Newton step within
    2^-51 of max(|E|, 1) -- iterating until every case has stopped."""
    s, c = np.sin(m), np.cos(m)
    m = np.arctan2(s, c)
    e2 = e * e
    ea = ((e * s + m) + c * (s * e2)) + (s * (e * e2)) * (1.5 * c * c - 0.5)
    done = np.zeros(m.shape, dtype=bool)
    for _ in range(100):
        slope = 1.0 - e * np.cos(ea)
        f = (ea - e * np.sin(ea)) - m
        tol = np.minimum((np.abs(m) + np.abs(ea) * slope) * STEP_FACTOR, (np.abs(m) + 1.0) * RESIDUAL_FACTOR)
        done |= np.abs(f) <= tol
        if np.all(done):
            return ea
        following = ea - f / slope
        settled = np.abs(following - ea) <= STEP_FACTOR * np.maximum(np.abs(following), 1.0)
        ea = np.where(done, ea, following)
        done |= settled
    raise RuntimeError("numpy Newton did not converge")


@numba.njit
def hapsira_loop(m, e):
    out = np.empty(m.size)
    for i in range(m.size):
        out[i] = M_to_E(m[i], e)
    return out


def failing(fn):
    """fn(), which is expected to raise ValueError."""
    try:
        fn()
    except ValueError:
        return
    raise AssertionError("the batch did not fail")


def main():
    rng = np.random.default_rng(2024)
    m = rng.uniform(-math.pi, math.pi, N)
    e = rng.uniform(0.0, 0.9, N)
    ecc = 0.6  # the batch form shares one eccentricity among its cases
    e_shared = np.full(N, ecc)

    reference = numpy_newton(m, e_shared)
    for workers in (1, 8):
        got = np.array(ox.mean_to_eccentric_anomaly_batch(m, ecc, workers=workers))
        assert np.max(np.abs(got - reference)) < 1e-14, "solvers disagree"
    t_numpy = best_of(lambda: numpy_newton(m, e_shared), 5)
    print(f"mean_to_eccentric_anomaly_batch, {N:,} cases, e = {ecc}")
    print(f"  numpy vectorised Newton        {t_numpy * 1e3:8.1f} ms")
    times = {}
    for workers in (1, 8):
        t = best_of(lambda: ox.mean_to_eccentric_anomaly_batch(m, ecc, workers=workers), 5)
        times[workers] = t
        print(f"  orvex batch, workers={workers}          {t * 1e3:8.1f} ms   ratio to numpy {t / t_numpy:6.3f}")
    cpus = os.cpu_count() or 1
    t_cpus = times[8] if cpus == 8 else best_of(lambda: ox.mean_to_eccentric_anomaly_batch(m, ecc, workers=cpus), 5)
    print(f"  efficiency at workers={cpus}: {times[1] / (cpus * t_cpus):5.2f}  (goal >= 0.7)")
    # What does not shrink with more workers: the part of list building the
    # pool's computing does not hide, and freeing the previous result.
    serial = max(0.0, t_cpus - times[1] / cpus)
    print(f"  serial part per case (time at workers={cpus} less 1/{cpus} of workers=1): {serial / N * 1e9:5.1f} ns")

    hapsira_loop(m[:10], ecc)  # compile
    assert np.max(np.abs(hapsira_loop(m, ecc) - reference)) < 1e-14, "hapsira disagrees"
    t_hapsira = best_of(lambda: hapsira_loop(m, ecc), 5)
    print(f"  hapsira M_to_E, numba loop     {t_hapsira * 1e3:8.1f} ms")
    print(f"  orvex workers=1 / hapsira: {times[1] / t_hapsira:6.3f}  (goal <= 1)")

    # List building alone, at workers=1 where nothing overlaps it: the batch
    # with its list, less the same batch failing in its last case (every case
    # computed, no list). Freeing the previous list counts, as in a loop.
    bad = m.copy()
    bad[-1] = np.nan
    t_ok = best_of(lambda: ox.mean_to_eccentric_anomaly_batch(m, ecc, workers=1), 7)
    t_bad = best_of(lambda: failing(lambda: ox.mean_to_eccentric_anomaly_batch(bad, ecc, workers=1)), 7)
    t_kept = best_of_kept(lambda: ox.mean_to_eccentric_anomaly_batch(m, ecc, workers=1), 7)
    print(f"  list building alone: {(t_ok - t_bad) / N * 1e9:5.1f} ns per case  (goal <= 15 ns); "
          f"of which making it {(t_kept - t_bad) / N * 1e9:5.1f} ns, freeing it {(t_ok - t_kept) / N * 1e9:5.1f} ns")

    ms, es = m[:SCALAR_N].tolist(), e[:SCALAR_N].tolist()
    solve, atan2 = ox.mean_to_eccentric_anomaly, math.atan2

    def orvex_scalar():
        for a, b in zip(ms, es):
            solve(a, b)

    def math_atan2():
        for a, b in zip(ms, es):
            atan2(a, b)

    t_orvex = best_of(orvex_scalar, 5)
    t_atan2 = best_of(math_atan2, 5)
    print(f"mean_to_eccentric_anomaly scalar, {SCALAR_N:,} calls, e in [0, 0.9)")
    print(f"  math.atan2                     {t_atan2 / SCALAR_N * 1e9:8.1f} ns/call")
    print(f"  orvex scalar                   {t_orvex / SCALAR_N * 1e9:8.1f} ns/call   ratio to atan2 {t_orvex / t_atan2:6.3f}")


if __name__ == "__main__":
    main()
