"""Events of the numerical propagations against their peers.

Two cases, each timed against heyoka.py (goal: no slower) and SciPy's
solve_ivp with DOP853 (goal: at least 100 times faster), all at the
tolerance 1e-12, with the largest difference of the crossing times from a
reference at 1e-15 printed beside each time:

  - a Poincare section of the planar Earth-Moon CR3BP: 1,000 crossings of
    y = 0 recorded along one orbit about the Earth (non-terminal events:
    heyoka's nt_event, SciPy's events);
  - the differential correction of an L1 halo orbit: Newton on (x0, vy0) at
    fixed z0, each iterate one propagation with the transition matrix to the
    first crossing of y = 0 (a terminal event: heyoka's t_event on its
    variational system, SciPy's terminal event on the 42 equations).

Run from bench/trajectories.py (or alone: ``python bench/_trajectory_events.py``).
heyoka.py is optional (the `bench` extra); without it its columns are left
out.

Measured (8-core Xeon under heavy shared load, one run, 2026-12-17): the
section 6.0 ms against heyoka.py's 7.0 ms (0.87; 1.7 to 2.3 before steps were
ruled out by the bounds of their series: the propagation alone takes 4.2 ms,
the events now 1.3 to 1.8 ms: by instruction counts a quarter locating the
crossings, a fifth bounding every step, the rest sampling the steps next to
a crossing and each step's bookkeeping); SciPy 725 times slower. The halo
correction, timed whole and as its six propagations alone (from our
iterates), three runs on 2026-12-17: ours 0.74 to 0.90 ms (propagations 0.72
to 0.76 ms), heyoka.py 0.93 to 1.0 ms (0.89 to 0.92 ms), ours / heyoka.py
0.80 to 0.90 (0.80 to 0.83); SciPy 91 to 99 ms, 105 to 133 times ours whole
and 124 to 136 times for the propagations alone (against the faster NumPy
form of the right-hand side that bench/stm.py uses, shared in _helpers.py).
Our 0.12 ms per iterate is almost all the propagation with
the matrix to the crossing (DOP853 on 42 components) and its terminal
event. The correction step that every peer shares (Cramer's rule on
plain floats) costs 2.4 us per iterate; with NumPy (np.ix_, np.outer,
np.linalg.solve, the right-hand side as an array) it took 50 us, which put
SciPy at 74 to 78 times ours.
"""

import numpy as np
from scipy.integrate import solve_ivp

import orvex_native as ox
from _helpers import cr3bp_variational_rhs
from _timing import best_of

MU = 0.012150585609624
TOL = 1e-12
Y_PLANE = {"kind": "linear", "coefficients": [0, 1, 0, 0, 0, 0]}

# An orbit about the Earth at 0.2 Earth-Moon distances, two crossings of y = 0
# per revolution: 1,000 within SECTION_TIME.
SECTION_STATE = [0.2 - MU, 0.0, 0.0, 0.0, np.sqrt((1 - MU) / 0.2) - 0.2, 0.0]
SECTION_CROSSINGS = 1000

HALO_Z0 = -0.022277556273235
HALO_GUESS = (0.8234, 0.1342)


def cr3bp_rhs(t, s, mu=MU):
    x, y, z, vx, vy, vz = s[:6]
    r1 = ((x + mu) ** 2 + y * y + z * z) ** 1.5
    r2 = ((x - 1 + mu) ** 2 + y * y + z * z) ** 1.5
    return np.array([vx, vy, vz,
                     2 * vy + x - (1 - mu) * (x + mu) / r1 - mu * (x - 1 + mu) / r2,
                     -2 * vx + y - (1 - mu) * y / r1 - mu * y / r2,
                     -(1 - mu) * z / r1 - mu * z / r2])


cr3bp_variational = cr3bp_variational_rhs(MU)


def section_time():
    """A time by which the orbit has crossed y = 0 SECTION_CROSSINGS times."""
    traj = ox.propagate_cr3bp(SECTION_STATE, 1e4, MU, events=[dict(Y_PLANE, terminal=SECTION_CROSSINGS)])
    return float(traj.events[0].t[-1]) + 1e-3


def ours_section(t_end, tol=TOL):
    traj = ox.propagate_cr3bp(SECTION_STATE, t_end, MU, relative_tolerance=tol, absolute_tolerance=tol,
                              events=[Y_PLANE])
    return traj.events[0].t


def scipy_section(t_end):
    def y(t, s):
        return s[1]

    sol = solve_ivp(cr3bp_rhs, (0, t_end), SECTION_STATE, method="DOP853", rtol=TOL, atol=TOL, events=[y])
    times = sol.t_events[0]
    return times[times > 0]  # SciPy reports the start on y = 0 as a crossing


def correction_step(state, stm):
    """The Newton step on (x0, vy0) from the state and matrix at the crossing
    (the 2 x 2 system solved by Cramer's rule, in plain floats: the same few
    microseconds for every peer, whatever sequence type it hands over)."""
    x, y, z, vx, vy, vz = state.tolist() if isinstance(state, np.ndarray) else state
    rows = stm.tolist() if isinstance(stm, np.ndarray) else stm  # 6 rows of 6
    (p10, p14), (p30, p34), (p50, p54) = ((rows[i][0], rows[i][4]) for i in (1, 3, 5))
    r1 = ((x + MU) ** 2 + y * y + z * z) ** 1.5
    r2 = ((x - 1 + MU) ** 2 + y * y + z * z) ** 1.5
    ax = 2 * vy + x - (1 - MU) * (x + MU) / r1 - MU * (x - 1 + MU) / r2
    az = -(1 - MU) * z / r1 - MU * z / r2
    a00, a01 = p30 - ax * p10 / vy, p34 - ax * p14 / vy
    a10, a11 = p50 - az * p10 / vy, p54 - az * p14 / vy
    det = a00 * a11 - a01 * a10
    return ((a01 * vz - a11 * vx) / det, (a10 * vx - a00 * vz) / det), max(abs(vx), abs(vz))


TERMINAL = [dict(Y_PLANE, direction="falling", terminal=True)]


def ours_crossing(x0, vy0):
    """The state and the matrix at the first falling crossing of y = 0 from
    the iterate (x0, vy0): one propagation with the matrix and a terminal event."""
    return ox.propagate_cr3bp_with_stm([x0, 0, HALO_Z0, 0, vy0, 0], 10.0, MU, relative_tolerance=TOL,
                                       absolute_tolerance=TOL, events=TERMINAL).final


def scipy_crossing(x0, vy0):
    def y(t, s):
        return s[1]

    y.terminal, y.direction = True, -1
    s0 = np.concatenate([[x0, 0, HALO_Z0, 0, vy0, 0], np.eye(6).ravel()])
    sol = solve_ivp(cr3bp_variational, (0, 10), s0, method="DOP853", rtol=TOL, atol=TOL, events=[y])
    end = sol.y_events[0][0]
    return end[:6], end[6:].reshape(6, 6)


def halo_iterates(crossing, iterations=6):
    """The differential correction from HALO_GUESS with a peer's crossing:
    the iterates it propagated from, and the last corrected (x0, vy0)."""
    x0, vy0 = HALO_GUESS
    iterates = []
    for _ in range(iterations):
        iterates.append((x0, vy0))
        step, _ = correction_step(*crossing(x0, vy0))
        x0, vy0 = x0 + step[0], vy0 + step[1]
    return iterates, (x0, vy0)


def correction(crossing):
    return halo_iterates(crossing)[1]


def crossings_alone(crossing, iterates):
    """The propagations of a correction alone, from given iterates."""
    return [crossing(x0, vy0) for x0, vy0 in iterates]


def heyoka_cases():
    """heyoka.py's two integrators (compiled once, outside the timings), or None."""
    try:
        import heyoka as hy
    except ImportError:
        return None
    x, y, z, vx, vy, vz = hy.make_vars("x", "y", "z", "vx", "vy", "vz")
    r1 = hy.sqrt((x + MU) ** 2 + y**2 + z**2)
    r2 = hy.sqrt((x - 1 + MU) ** 2 + y**2 + z**2)
    sys = [(x, vx), (y, vy), (z, vz),
           (vx, 2 * vy + x - (1 - MU) * (x + MU) / r1**3 - MU * (x - 1 + MU) / r2**3),
           (vy, -2 * vx + y - (1 - MU) * y / r1**3 - MU * y / r2**3),
           (vz, -(1 - MU) * z / r1**3 - MU * z / r2**3)]
    found = []
    section = hy.taylor_adaptive(sys, list(SECTION_STATE), tol=TOL, compact_mode=False,
                                 nt_events=[hy.nt_event(y, lambda ta, t, d: found.append(t))])
    halo = hy.taylor_adaptive(hy.var_ode_sys(sys, hy.var_args.vars), [0.0] * 6, tol=TOL, compact_mode=False,
                              t_events=[hy.t_event(y, direction=hy.event_direction.negative)])

    def run_section(t_end):
        found.clear()
        section.time = 0.0
        section.state[:] = SECTION_STATE
        section.propagate_until(t_end)
        return np.array(found[1:] if found and found[0] == 0.0 else found)

    def halo_crossing(x0, vy0):
        halo.time = 0.0
        halo.state[:] = np.concatenate([[x0, 0, HALO_Z0, 0, vy0, 0], np.eye(6).ravel()])
        halo.propagate_until(10.0)
        return halo.state[:6], halo.state[6:].reshape(6, 6)

    return run_section, halo_crossing


def main():
    peers = heyoka_cases()
    t_end = section_time()
    reference = ours_section(t_end, tol=1e-15)
    ours = ours_section(t_end)
    assert len(ours) == SECTION_CROSSINGS == len(reference)
    t_ours = best_of(lambda: ours_section(t_end), 5)
    print(f"Poincare section, {SECTION_CROSSINGS} crossings of y = 0 over t = {t_end:.1f}")
    print(f"  ours:      {t_ours * 1e3:8.2f} ms, crossing times within {np.abs(ours - reference).max():.1e}")
    if peers:
        hy_times = peers[0](t_end)
        t_hy = best_of(lambda: peers[0](t_end), 5)
        print(f"  heyoka.py: {t_hy * 1e3:8.2f} ms, crossing times within "
              f"{np.abs(hy_times[:len(reference)] - reference).max():.1e}; "
              f"ours / heyoka.py = {t_ours / t_hy:.2f} (goal <= 1)")
    sp = scipy_section(t_end)
    t_sp = best_of(lambda: scipy_section(t_end), 1)
    print(f"  scipy:     {t_sp * 1e3:8.2f} ms, crossing times within {np.abs(sp - reference).max():.1e}; "
          f"scipy / ours = {t_sp / t_ours:.0f} (goal >= 100)")

    iterates, x_ref = halo_iterates(ours_crossing)
    t_ours = best_of(lambda: correction(ours_crossing), 5)
    alone_ours = best_of(lambda: crossings_alone(ours_crossing, iterates), 5)
    print("Halo differential correction, 6 iterates to the terminal y = 0 crossing with the matrix "
          "(the propagations alone: from our 6 iterates)")
    print(f"  ours:      {t_ours * 1e3:8.2f} ms (propagations {alone_ours * 1e3:6.2f} ms), "
          f"x0 = {x_ref[0]:.15f}, vy0 = {x_ref[1]:.15f}")
    if peers:
        x_hy = correction(peers[1])
        t_hy = best_of(lambda: correction(peers[1]), 5)
        alone_hy = best_of(lambda: crossings_alone(peers[1], iterates), 5)
        print(f"  heyoka.py: {t_hy * 1e3:8.2f} ms (propagations {alone_hy * 1e3:6.2f} ms), differs by "
              f"{max(abs(x_hy[0] - x_ref[0]), abs(x_hy[1] - x_ref[1])):.1e}; ours / heyoka.py = {t_ours / t_hy:.2f} "
              f"(propagations {alone_ours / alone_hy:.2f}; goal <= 1)")
    x_sp = correction(scipy_crossing)
    t_sp = best_of(lambda: correction(scipy_crossing), 3)
    alone_sp = best_of(lambda: crossings_alone(scipy_crossing, iterates), 3)
    print(f"  scipy:     {t_sp * 1e3:8.2f} ms (propagations {alone_sp * 1e3:6.2f} ms), differs by "
          f"{max(abs(x_sp[0] - x_ref[0]), abs(x_sp[1] - x_ref[1])):.1e}; scipy / ours = {t_sp / t_ours:.0f} "
          f"(propagations {alone_sp / alone_ours:.0f}; goal >= 100)")
    final = ours_crossing(*HALO_GUESS)
    step = best_of(lambda: correction_step(*final), 200)
    print(f"  the shared correction step: {step * 1e6:.1f} us per iterate")


if __name__ == "__main__":
    main()
