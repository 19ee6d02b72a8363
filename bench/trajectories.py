"""Whole trajectories from one integration, against their peers.

Dense output: 400 states along one period of an Earth-Moon L1 halo orbit
(CR3BP, mu = CR3BP_MU_EARTH_MOON, the orbit found here by differential
correction) from propagate_cr3bp(..., t_eval=...), printed as
  - a ratio to one propagation over the period (goal: at most 1.3),
  - a ratio to the loop of 400 propagations it replaces (one per sample,
    each from the start),
  - a ratio to heyoka.py's propagate_grid on the same equations at equal
    accuracy (the loosest heyoka tolerance of a grid whose samples' largest
    error against a tight reference is no larger than ours; goal: at most 1),
  - a speed-up over scipy's solve_ivp (DOP853) with t_eval at the loosest of a
    few tolerances that reaches our accuracy (goal: at least 100);
and the cost of an unused option: propagate_cr3bp with t_eval=None given
against the call without it (goal: nothing measurable).

Events (bench/_trajectory_events.py): a Poincare section of 1,000
non-terminal y = 0 crossings, and the halo's differential correction on a
terminal y = 0 event with the transition matrix there, against heyoka.py
(goal: no slower) and SciPy (goal: at least 100 times faster).

Measured on the shared 8-core development machine under load (one run,
2026-12-17): one propagation 11.9 us; 400 samples 16.4 us = 1.37 x one
propagation (goal 1.3: not met; 1.70 for main before this work, measured in
the same session); heyoka.py's propagate_grid at equal accuracy (its tol
1e-13) 63.9 us, ours / heyoka 0.26; scipy's solve_ivp at its tightest
tolerance (1e-15, still 5 x less accurate than ours) 11.0 ms, a speed-up of
669; t_eval=None given / omitted 1.007. Where the samples' time goes (the
extra over one propagation, by the number of samples: 1 sample 0.9 us, one
per step (23) 1.8 us, 400 samples 4.4 us, 800 samples 6.9 us): about 0.7 us
per call for the call's Python objects (the keyword, the times read, the
arrays and the result), some 10 ns per step for the sampler, some 35 ns for
a step's first sample (the one-sample sum is a chain of 16 dependent
multiply-adds) and 6 to 7 ns per further sample: eight samples side by side
in two AVX2 vectors per component, twelve chains of fused multiply-adds, at
the machine's multiply-add throughput (90 per sample at order 15, in the
order that fixes the bits). By instruction counts (callgrind, per call) one
propagation takes 98.1k, 400 samples 137.1k (1.40; 146.7k = 1.50 before the
times were checked in one branch-free pass: 1.7k instructions now, 7.2k
before). Later (2026-12-17, the same machine, both builds timed in one
process, best of 8,000 calls each, interleaved): with the plain states
formed straight in the result's array and the times copied once, into the
array returned as `t`, 400 samples take 1.32 x one propagation (1.34 before;
0.2 to 0.27 us less per call); 135.9k instructions per call, the arrays'
release after the call not counted (136.7k before). Forming a step's last
one to three samples beside its last eight or four, or in the lanes of the
axes, or with plain in place of masked stores, changed nothing measurable.
Later still (2026-12-17, the same machine at load 2 to 25, both builds in
one process, best of 8,000 interleaved calls): with each group's first
Horner step an add (fma(0, h, c) is c + (+0 * h) exactly, so the
multiply-add units do 15 of the 16 steps of a sum), a step's last one to
three samples summed before its groups, and the group kernels inlined (the
compiler had left them out of line), 400 samples take 1.29 to 1.30 x one
propagation (1.304 to 1.311 before): 3.50 us over one propagation, 3.68
before. Instructions per call 138.1k (136.9k before): the gain is in the
overlap, not in the count. The extra by samples per step (23 steps, in us):
none 0.73 (0.75 before), one 1.25 (1.47), eight 1.85 (2.17), sixteen 2.86
(3.17); 368 samples in one step 2.93: a step's groups now cost what they
cost in one long step, some 5.8 ns a sample. What is left over that: the
call's fixed cost (0.64 us with t_eval in a one-step propagation: the times
read, two arrays, the Trajectory) and each step's last one to three
samples (15 to 20 ns a step). Code placement alone moves the ratio by about
0.01 (aligning one function to 64 bytes took it from 1.288 to 1.301), so
smaller differences are not read as gains. Did not pay: those last samples
as single chains beside a group of four in one loop, or two samples as two
single chains in place of four lanes (slower); counting a step's times by
blocks of four or eight with a branch-free remainder (0.1 to 0.3 us slower
per call). Deferring a step's samples to the next step's was not built:
with the groups inlined, a step's groups cost no more than in one long step,
so only the last samples could gain, and running them beside other work
did not. Then the times' strict order checked eight at a time (the check's
instructions for 400 times 1.7k to 0.7k) and t_eval copied into the array
returned as t as soon as it is read, with no weak reference pinning the
caller's array (the fixed cost 0.56 to 0.58 us, 0.64 to 0.67 before): at
load 2, best of 10,000 interleaved calls and the mean of 390, 400 and 410
samples, 1.290 x one propagation (1.310 for the build before this round,
the same run); 134.0k instructions per call. This benchmark now times the
two calls in turn, 5,000 of each (a drift of the machine's speed reaches
both alike; 20 calls each before, whose ratio wandered by 0.03 from run to
run): on a quiet machine (load below 1, four runs) one propagation 12.0 to
12.1 us, 400 samples 15.4 to 15.5 us, 1.282 to 1.288 x one propagation;
ours 0.23 to 0.24 x heyoka.py's propagate_grid; the Poincare section 0.81
and the correction 0.83 x heyoka.py's; t_eval=None 0.999 to 1.001.

Accuracy is the largest error of the 400 samples against heyoka.py in
extended precision (long double, tolerance 1e-19). Same machine, one run;
heyoka.py is optional (the `bench` extra): without it
its column is skipped.
"""

import os

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import taylor as taylor_bench  # noqa: E402
from _timing import best_of, best_of_interleaved  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

try:
    import heyoka as hy
except ImportError:  # pragma: no cover - optional peer
    hy = None
from scipy.integrate import solve_ivp  # noqa: E402

MU = ox.CR3BP_MU_EARTH_MOON
SAMPLES = 400
TOL = 1e-12


def half_period(state):
    """The first y = 0 crossing: located on a dense grid of one propagation,
    then refined by Newton's method on y."""
    grid = np.linspace(0.0, 4.0, 801)
    y = ox.propagate_cr3bp(state, 4.0, MU, t_eval=grid).states[:, 1]
    k = next(k for k in range(20, len(grid)) if y[k - 1] * y[k] <= 0.0)
    t = float(grid[k])
    for _ in range(8):
        final = ox.propagate_cr3bp(state, t, MU)
        t -= final[1] / final[4]
    return t


def halo_orbit():
    """An Earth-Moon L1 halo orbit: (x0, 0, z0, 0, vy0, 0) with z0 fixed, x0
    and vy0 corrected until the orbit crosses y = 0 perpendicularly at its
    half period (vx = vz = 0 there), from a published first guess."""
    state = np.array([0.8233851820, 0.0, 0.0222775563, 0.0, 0.1341841703, 0.0])
    for _ in range(20):
        t = half_period(state)
        final, stm = ox.propagate_cr3bp_with_stm(state, t, MU)
        final, stm = np.array(final), np.array(stm)
        rate = np.array(ox.cr3bp_rhs(final, MU))
        if max(abs(final[3]), abs(final[5])) < 1e-12:
            break
        jacobian = (np.array([[stm[3, 0], stm[3, 4]], [stm[5, 0], stm[5, 4]]])
                    - np.outer([rate[3], rate[5]], [stm[1, 0], stm[1, 4]]) / final[4])
        step = np.linalg.solve(jacobian, -np.array([final[3], final[5]]))
        state[0] += step[0]
        state[4] += step[1]
    return state.tolist(), 2.0 * t


def heyoka_integrator(state, tol):
    """heyoka.py's integrator of the CR3BP equations, as bench/taylor.py builds it."""
    return taylor_bench.heyoka_integrator(dict(model="cr3bp", state=state, parameters=[MU]), tol)


def reference_samples(state, period, grid):
    """The states at the grid from heyoka.py in extended precision (long
    double, tolerance 1e-19), else from ours at tolerance 1e-15."""
    if hy is None:
        return ox.propagate_cr3bp(state, period, MU, relative_tolerance=1e-15, absolute_tolerance=1e-15,
                                  t_eval=grid).states
    long = np.longdouble
    ta = hy.taylor_adaptive(heyoka_integrator(state, 1e-15).sys, np.array(state, dtype=long), tol=long(1e-19),
                            fp_type=long, pars=np.array([MU], dtype=long))
    return ta.propagate_grid(grid.astype(long))[5].astype(float)


def heyoka_grid(ta, state, grid):
    ta.state[:] = state
    ta.time = 0.0
    return ta.propagate_grid(grid)[5]


def scipy_rhs(t, s):
    return ox.cr3bp_rhs(s, MU)


def scipy_grid(state, period, grid, tol):
    return solve_ivp(scipy_rhs, (0.0, period), state, method="DOP853", t_eval=grid, rtol=tol, atol=tol).y.T


def largest_error(samples, reference):
    return float(np.max(np.abs(np.asarray(samples) - reference)))


def dense_output(state, period):
    grid = np.linspace(0.0, period, SAMPLES)
    reference = reference_samples(state, period, grid)
    ours_error = largest_error(ox.propagate_cr3bp(state, period, MU, t_eval=grid).states, reference)

    one, sampled = best_of_interleaved([lambda: ox.propagate_cr3bp(state, period, MU),
                                        lambda: ox.propagate_cr3bp(state, period, MU, t_eval=grid)], 5000)
    loop = best_of(lambda: [ox.propagate_cr3bp(state, float(t), MU) for t in grid], 3)
    print(f"halo period {period:.6f}, {SAMPLES} samples, largest error {ours_error:.1e} (tolerance {TOL:g})")
    print(f"one propagation:            {one * 1e6:9.1f} us")
    print(f"{SAMPLES} samples (t_eval):       {sampled * 1e6:9.1f} us  = {sampled / one:.3f} x one propagation "
          f"(goal <= 1.3)")
    print(f"{SAMPLES} separate propagations: {loop * 1e6:9.1f} us  = {loop / one:.0f} x one propagation "
          f"({loop / sampled:.0f} x t_eval)")

    if hy is not None:
        chosen = None
        for tol in (1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15):
            ta = heyoka_integrator(state, tol)
            if largest_error(heyoka_grid(ta, state, grid), reference) <= ours_error:
                chosen = (tol, ta)
                break
        if chosen is None:
            print("heyoka.py propagate_grid: no tolerance of the grid reaches our accuracy")
        else:
            tol, ta = chosen
            theirs = best_of(lambda: heyoka_grid(ta, state, grid), 20)
            print(f"heyoka.py propagate_grid at tol {tol:g}: {theirs * 1e6:9.1f} us; ours / heyoka = "
                  f"{sampled / theirs:.2f} (goal <= 1)")
    else:
        print("heyoka.py not installed: its column skipped")

    for tol in (1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15):
        error = largest_error(scipy_grid(state, period, grid, tol), reference)
        if error <= ours_error or tol == 1e-15:
            theirs = best_of(lambda: scipy_grid(state, period, grid, tol), 1)
            reached = "" if error <= ours_error else f", error {error:.1e}: not our accuracy, a lower bound"
            print(f"scipy solve_ivp DOP853 t_eval at tol {tol:g}{reached}: {theirs * 1e3:9.1f} ms; speed-up "
                  f"{theirs / sampled:.0f} (goal >= 100)")
            break


def unused_option(state, period):
    plain, given = best_of_interleaved([lambda: ox.propagate_cr3bp(state, period, MU),
                                        lambda: ox.propagate_cr3bp(state, period, MU, t_eval=None)], 5000)
    print(f"unused option: t_eval=None given / omitted = {given / plain:.3f} (goal: 1 within the noise)")


# ---- events ---------------------------------------------------------------
# A CR3BP Poincare section of 1,000 non-terminal y = 0 crossings against
# heyoka.py's nt_event and solve_ivp's events, and the halo's differential
# correction on a terminal y = 0 event with the transition matrix there
# against heyoka.py's t_event: in _trajectory_events.py.


def main():
    state, period = halo_orbit()
    print(f"L1 halo: {state}, period {period!r}")
    dense_output(state, period)
    unused_option(state, period)
    import _trajectory_events

    _trajectory_events.main()


if __name__ == "__main__":
    main()
