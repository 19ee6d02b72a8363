"""Propagation with state-transition matrices.

For one period of the Arenstorf orbit of the CR3BP with its 6 x 6 STM
(default tolerances, relative and absolute 1e-12) prints:
  - our time per propagation as a speed-up over scipy's solve_ivp with
    DOP853 on the 42-component variational system written with NumPy, at the
    loosest of a few tolerances that reaches our accuracy (goal: at least 30);
  - our time as a ratio to our own plain propagation of the same orbit
    (propagate_cr3bp), the cost of the sensitivities;
then the parallel efficiency of propagate_cr3bp_with_stm_batch at workers 2, 4
and os.cpu_count() (the single-worker time divided by workers x the time
with that many workers; goal: 0.8).

Accuracy: the state's distance from the orbit's start after the period, and
the matrix against our own propagation at tolerance 1e-15 (scaled by its
largest entry).
"""

import os

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _helpers import cr3bp_variational_rhs  # noqa: E402
from _timing import best_of, print_batch_efficiency  # noqa: E402

import numpy as np  # noqa: E402
from scipy.integrate import solve_ivp  # noqa: E402

import _orvex_native as ox  # noqa: E402

MU = 0.012277471
STATE = [0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0]
PERIOD = 17.0652165601579625588917206249


def ours(tol=1e-12):
    return ox.propagate_cr3bp_with_stm(STATE, PERIOD, MU, relative_tolerance=tol, absolute_tolerance=tol)


variational_rhs = cr3bp_variational_rhs(MU)


def scipy_run(tol):
    y0 = np.concatenate([STATE, np.eye(6).ravel()])
    sol = solve_ivp(variational_rhs, (0.0, PERIOD), y0, method="DOP853", rtol=tol, atol=tol)
    return sol.y[:6, -1], sol.y[6:, -1].reshape(6, 6)


def errors(result, reference):
    """The state's distance from the orbit's start (the exact answer after one
    period), and the matrix's largest difference from the reference scaled by
    its largest entry."""
    state, stm = (np.asarray(v) for v in result)
    ref_stm = np.asarray(reference[1])
    return (float(np.max(np.abs(state - np.asarray(STATE)))),
            float(np.max(np.abs(stm - ref_stm))) / float(np.max(np.abs(ref_stm))))


def compare():
    print("-- CR3BP Arenstorf, one period, with its STM")
    reference = ours(1e-15)
    our_state, our_stm = errors(ours(), reference)
    t_ours = best_of(ours, 20)
    t_plain = best_of(lambda: ox.propagate_cr3bp(STATE, PERIOD, MU), 20)
    print(f"ours:        {t_ours * 1e6:9.1f} us per propagation, state error {our_state:.1e}, "
          f"STM error {our_stm:.1e}")
    print(f"plain:       {t_plain * 1e6:9.1f} us per propagation (Taylor, no STM); "
          f"with STM / plain = {t_ours / t_plain:.1f}")
    for tol in (1e-11, 1e-12, 1e-13):
        state_error, stm_error = errors(scipy_run(tol), reference)
        if state_error <= our_state or tol == 1e-13:
            break
    t_scipy = best_of(lambda: scipy_run(tol), 3)
    print(f"scipy DOP853 (rtol = atol = {tol:g}, state error {state_error:.1e}, STM error {stm_error:.1e}): "
          f"{t_scipy * 1e3:.1f} ms per propagation; speed-up {t_scipy / t_ours:.0f}x (goal >= 30)")


def batch_efficiency():
    rng = np.random.default_rng(7)
    n = 400
    states = np.array([0.82, 0.0, 0.05, 0.0, 0.17, 0.0]) + rng.normal(scale=0.005, size=(n, 6))
    times = rng.uniform(1.0, 3.0, n)
    mu = ox.CR3BP_MU_EARTH_MOON
    print(f"-- propagate_cr3bp_with_stm_batch, {n} propagations over 1..3 time units")
    print_batch_efficiency(lambda workers: ox.propagate_cr3bp_with_stm_batch(states, times, mu, workers=workers), n)


if __name__ == "__main__":
    compare()
    batch_efficiency()
