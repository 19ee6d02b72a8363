"""Events of the numerical propagations: the tracker from C++ on interpolants
with known roots (tests/cpp/event_checks.cpp, one test per group), then the
Python entries against independent truth."""

import pytest

from cpp_checks import assert_group_passes

GROUPS = ["roots", "terminal", "grazing", "functions", "ruled_out"]


@pytest.mark.parametrize("group", GROUPS)
def test_tracker_checks(group):
    assert_group_passes("event_checks", group)


# ---------------------------------------------------------------------------
# The Python entries.

import math

import mpmath
import numpy as np

import _orvex_native as ox

PERIAPSIS = {"kind": "radial_velocity", "direction": "rising"}
APOAPSIS = {"kind": "radial_velocity", "direction": "falling"}
ASCENDING_NODE = {"kind": "linear", "coefficients": [0, 0, 1, 0, 0, 0], "direction": 1}
Y_PLANE = {"kind": "linear", "coefficients": [0, 1, 0, 0, 0, 0]}


def _two_body_passages(state, mu, t_end, digits=50):
    """Periapsis, apoapsis and ascending-node times of a two-body ellipse over
    (0, t_end] (t_end may be negative: over [t_end, 0)), from Kepler's
    equation at `digits` digits, for the double state given."""
    with mpmath.workdps(digits):
        r = mpmath.matrix([mpmath.mpf(v) for v in state[:3]])
        v = mpmath.matrix([mpmath.mpf(v) for v in state[3:]])
        mu = mpmath.mpf(mu)
        rn = mpmath.norm(r)
        a = 1 / (2 / rn - (v.T * v)[0] / mu)
        n = mpmath.sqrt(mu / a**3)
        esin = (r.T * v)[0] / mpmath.sqrt(mu * a)
        ecos = 1 - rn / a
        e = mpmath.hypot(esin, ecos)
        m0 = mpmath.atan2(esin, ecos) - esin
        # Perifocal axes P (to periapsis) and Q from the eccentricity vector.
        h = mpmath.matrix([r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]])
        hxv = mpmath.matrix([v[1] * h[2] - v[2] * h[1], v[2] * h[0] - v[0] * h[2], v[0] * h[1] - v[1] * h[0]])
        evec = hxv / mu - r / rn
        p = evec / e
        hn = h / mpmath.norm(h)
        q = mpmath.matrix([hn[1] * p[2] - hn[2] * p[1], hn[2] * p[0] - hn[0] * p[2], hn[0] * p[1] - hn[1] * p[0]])
        b = mpmath.sqrt(1 - e * e)
        # z = a ((cos E - e) P_z + b sin E Q_z) = 0, rising where dz/dE > 0.
        amp = mpmath.hypot(p[2], b * q[2])
        phi = mpmath.atan2(b * q[2], p[2])
        node_e = [phi + s * mpmath.acos(e * p[2] / amp) for s in (1, -1)]
        node_e = [E for E in node_e if -p[2] * mpmath.sin(E) + b * q[2] * mpmath.cos(E) > 0]

        def times(e_anomaly):
            base = (e_anomaly - e * mpmath.sin(e_anomaly) - m0) / n
            period = 2 * mpmath.pi / n
            k0 = int(mpmath.floor(min(0, t_end) / period)) - 1
            out = []
            for k in range(k0, k0 + int(abs(t_end) / period) + 4):
                t = base + k * period
                if (0 < t <= t_end) or (t_end <= t < 0):
                    out.append(float(t))
            return sorted(out, reverse=t_end < 0)

        return {"periapsis": times(mpmath.mpf(0)), "apoapsis": times(mpmath.pi), "node": times(node_e[0])}


# An inclined ellipse (mu = 1, a 1.3, e 0.45), started between apsides.
KEPLER_STATE = [0.41, -0.77, 0.35, 0.95, 0.31, 0.38]


@pytest.mark.parametrize("t_end", [20.0, -20.0])
@pytest.mark.parametrize("with_stm", [False, True])
def test_two_body_passages_match_keplers_equation(t_end, with_stm):
    f = ox.propagate_kepler_dynamics_with_stm if with_stm else ox.propagate_kepler_dynamics
    tol = 1e-13
    traj = f(KEPLER_STATE, t_end, 1.0, relative_tolerance=tol, absolute_tolerance=tol,
             events=[PERIAPSIS, APOAPSIS, ASCENDING_NODE])
    truth = _two_body_passages(KEPLER_STATE, 1.0, t_end)
    for k, name in enumerate(["periapsis", "apoapsis", "node"]):
        hits = traj.events[k]
        assert len(truth[name]) >= 2
        np.testing.assert_allclose(hits.t, truth[name], rtol=0, atol=1e-10, err_msg=name)
        # Directions are those of g as time increases, whichever way the run goes.
        assert list(hits.directions) == [-1 if name == "apoapsis" else 1] * len(hits.t)
        # The state at each event is the propagation's state at that time.
        for t, s in zip(hits.t, hits.states):
            direct = ox.propagate_kepler_dynamics(KEPLER_STATE, float(t), 1.0, relative_tolerance=tol,
                                                  absolute_tolerance=tol)
            np.testing.assert_allclose(s, direct, rtol=0, atol=1e-10)
        if with_stm:
            for t, m in zip(hits.t, hits.stms):
                _, direct = ox.propagate_kepler_dynamics_with_stm(KEPLER_STATE, float(t), 1.0,
                                                                  relative_tolerance=tol, absolute_tolerance=tol)
                np.testing.assert_allclose(m, direct, rtol=1e-8, atol=1e-8)
                assert abs(np.linalg.det(m) - 1.0) < 1e-8
        else:
            assert hits.stms is None
    # Recording events leaves the final state's bits alone.
    plain = f(KEPLER_STATE, t_end, 1.0, relative_tolerance=tol, absolute_tolerance=tol)
    assert traj.final == plain


# An Earth-Moon L1 halo orbit (z amplitude about 0.022) and its crossings,
# from heyoka.py 7.13 (taylor_adaptive at its default tolerance, 2.2e-16, on
# the CR3BP in rotating coordinates and velocities, the orbit corrected to
# |vx|, |vz| < 2e-15 at its first y = 0 crossing with the z0 below fixed;
# nt_event on y, x - 0.85 and (r - r1) . v over two periods). heyoka reports
# the start on y = 0 as a crossing; this library does not, by design.
HALO_MU = 0.012150585609624
HALO_STATE = [0.823385610635114, 0.0, -0.022277556273235, 0.0, 0.13418392471247875, 0.0]
HALO_HALF_PERIOD = 1.373168724525201
HEYOKA_CROSSINGS = {
    "y": [(1.3731687245252016, -1), (2.7463374490504115, 1), (4.11950617357485, -1)],
    "x": [(0.8704856187434209, 1), (1.8758518303069929, -1), (3.616823067792701, 1), (4.622189279380957, -1)],
    "apse": [(1.3731687245252036, -1), (2.7463374490503334, 1), (4.119506173595409, -1),
             (5.492674897948192, 1)],
}
HALO_EVENTS = {
    "y": Y_PLANE,
    "x": {"kind": "linear", "coefficients": [1, 0, 0, 0, 0, 0], "constant": -0.85},
    "apse": {"kind": "radial_velocity", "point": [-HALO_MU, 0.0, 0.0]},
}


@pytest.mark.parametrize("entry", ["propagate_cr3bp", "propagate_cr3bp_with_stm"])
def test_halo_crossings_match_heyoka(entry):
    tol = 1e-14
    names = list(HALO_EVENTS)
    t_end = 3.0
    traj = getattr(ox, entry)(HALO_STATE, t_end, HALO_MU, relative_tolerance=tol, absolute_tolerance=tol,
                              events=[HALO_EVENTS[n] for n in names])
    for k, name in enumerate(names):
        hits = traj.events[k]
        times, directions = zip(*[c for c in HEYOKA_CROSSINGS[name] if c[0] < t_end])
        # The orbit is unstable (its monodromy's largest eigenvalue is about
        # 1,500): one period, where the integrations still agree to 1e-11.
        np.testing.assert_allclose(hits.t, times, rtol=0, atol=5e-11, err_msg=name)
        np.testing.assert_allclose(hits.t[0], times[0], rtol=0, atol=2e-12, err_msg=name)
        assert tuple(hits.directions) == directions


@pytest.mark.parametrize("backward", [False, True])
def test_terminal_event_ends_the_run_at_the_crossing(backward):
    # The halo's half period by a terminal y = 0 event from a start on y = 0:
    # the start is no crossing; the run ends at the next one, where the
    # orbit's symmetry makes vx and vz vanish. Backwards the same by symmetry.
    sign = -1.0 if backward else 1.0
    traj = ox.propagate_cr3bp_with_stm(HALO_STATE, sign * 10.0, HALO_MU,
                                       events=[dict(Y_PLANE, terminal=True)])
    hits = traj.events[0]
    assert len(hits.t) == 1
    assert abs(hits.t[0] - sign * HALO_HALF_PERIOD) < 1e-11
    state, stm = traj.final
    np.testing.assert_array_equal(state, hits.states[0])
    np.testing.assert_array_equal(stm, hits.stms[0])
    assert abs(state[1]) < 1e-14 and abs(state[3]) < 1e-10 and abs(state[5]) < 1e-10
    # As time increases the orbit falls through y = 0 at +T/2 and at -T/2 alike.
    assert hits.directions[0] == -1
    # The n-th crossing: the second is one period later (from the start, 3 T/2).
    third = ox.propagate_cr3bp(HALO_STATE, sign * 10.0, HALO_MU, events=[dict(Y_PLANE, terminal=3)])
    assert abs(third.events[0].t[-1] - sign * 3 * HALO_HALF_PERIOD) < 1e-10
    assert len(third.events[0].t) == 3


def test_several_events_in_one_step_in_time_order():
    # Sections in time, 0.01 apart, many within each Taylor step of a
    # two-body orbit: each event's state against a propagation to its time.
    times = np.arange(0.005, 2.0, 0.01)
    events = [{"kind": "linear", "time_coefficient": 1.0, "constant": -float(c)} for c in times]
    traj = ox.propagate_kepler_dynamics(KEPLER_STATE, 2.0, 1.0, events=events)
    for c, hits in zip(times, traj.events):
        assert len(hits.t) == 1 and abs(hits.t[0] - c) <= 4 * np.spacing(c)
        direct = ox.propagate_kepler_dynamics(KEPLER_STATE, float(hits.t[0]), 1.0)
        np.testing.assert_allclose(hits.states[0], direct, rtol=0, atol=1e-11)


def test_event_functions_match_builtin_kinds_and_report_failures():
    # A callable g(t, state) finds what the built-in kind finds.
    def y(t, s):
        return s[1]

    traj = ox.propagate_cr3bp(HALO_STATE, 3.0, HALO_MU, events=[Y_PLANE, y, {"kind": "function", "function": y}])
    np.testing.assert_array_equal(traj.events[0].t, traj.events[1].t)
    np.testing.assert_array_equal(traj.events[0].t, traj.events[2].t)

    class Boom(Exception):
        pass

    def raising(t, s):
        if t > 1.0:
            raise Boom("no")
        return s[1]

    with pytest.raises(Boom) as info:
        ox.propagate_cr3bp(HALO_STATE, 3.0, HALO_MU, events=[raising])
    assert any("event 0" in note for note in info.value.__notes__)
    with pytest.raises(ox.IntegrationError, match="event 1 returned NaN at t = "):
        ox.propagate_cr3bp(HALO_STATE, 3.0, HALO_MU, events=[Y_PLANE, lambda t, s: math.nan if t > 1 else 1.0])
    # SciPy's attributes on a callable.
    y.terminal = True
    y.direction = -1.0
    stopped = ox.propagate_cr3bp(HALO_STATE, 3.0, HALO_MU, events=[y])
    assert abs(stopped.events[0].t[0] - HALO_HALF_PERIOD) < 1e-11


@pytest.mark.parametrize("events, error, text", [
    ([{"kind": "plane"}], ValueError, "unknown kind"),
    ([{"kind": "linear", "coefficients": [1.0] * 7}], ValueError, "more weights than the state"),
    ([{"kind": "distance", "point": [0, 0, 0]}], ValueError, "needs 'radius'"),
    ([{"kind": "distance", "point": [0, 0, 0], "radius": -1.0}], ValueError, "must be positive"),
    ([{"kind": "linear", "radius": 1.0}], ValueError, "unexpected key 'radius'"),
    ([{"kind": "linear", "direction": "up"}], ValueError, "direction must be"),
    ([{"kind": "linear", "terminal": -1}], ValueError, "terminal must be"),
    ([3.0], TypeError, "an event is"),
    (Y_PLANE, TypeError, "sequence of events"),
])
def test_bad_events_are_refused(events, error, text):
    with pytest.raises(error, match=text):
        ox.propagate_cr3bp(HALO_STATE, 1.0, HALO_MU, events=events)


def test_batch_events_equal_scalar_ones_with_statuses():
    states = np.array([HALO_STATE, HALO_STATE, [np.nan] * 6, KEPLER_STATE])
    finals = np.array([3.0, -3.0, 1.0, 2.0])
    events = [Y_PLANE, dict(HALO_EVENTS["x"], terminal=2)]
    traj, status = ox.propagate_cr3bp_with_stm_batch(states, finals, HALO_MU, events=events, status=True)
    assert list(status != 0) == [False, False, True, False]
    assert traj.events[2] is None
    for i in (0, 1, 3):
        one = ox.propagate_cr3bp_with_stm(states[i], finals[i], HALO_MU, events=events)
        for a, b in zip(traj.events[i], one.events):
            np.testing.assert_array_equal(a.t, b.t)
            np.testing.assert_array_equal(a.states, b.states)
            np.testing.assert_array_equal(a.stms, b.stms)
        np.testing.assert_array_equal(traj.final[0][i], one.final[0])
    for workers in (1, 3):
        again = ox.propagate_cr3bp_with_stm_batch(states[[0, 1, 3]], finals[[0, 1, 3]], HALO_MU, workers=workers,
                                                  events=events)
        for a, b in zip(again.events, [traj.events[i] for i in (0, 1, 3)]):
            for x, y in zip(a, b):
                np.testing.assert_array_equal(x.t, y.t)


@pytest.mark.parametrize("backward", [False, True])
def test_zoh_schedule_events_across_segments_match_keplers_equation(backward):
    # A thrust-free ZOH Kepler schedule of three segments is a two-body arc
    # (mu = 1): its periapsis passages are Kepler's, across the segments, and
    # a backward run from the end finds the same ones.
    boundaries = [0.0, 4.0, 9.0, 15.0]
    controls = [[0.0, 1.0, 0.0, 0.0]] * 3
    tol = 1e-13
    start = [*KEPLER_STATE, 1.0]
    if backward:
        start = ox.propagate_zoh_kepler(start, boundaries, controls, 0.0, relative_tolerance=tol,
                                        absolute_tolerance=tol)
    traj = ox.propagate_zoh_kepler(start, boundaries, controls, 0.0, backward=backward, relative_tolerance=tol,
                                   absolute_tolerance=tol, events=[PERIAPSIS])
    truth = _two_body_passages(KEPLER_STATE, 1.0, 15.0)["periapsis"]
    expected = truth[::-1] if backward else truth
    np.testing.assert_allclose(traj.events[0].t, expected, rtol=0, atol=1e-9)
    assert traj.events[0].states.shape == (len(truth), 7)


def test_point_events_need_a_cartesian_state():
    # Equinoctial elements have no position and velocity to measure from.
    with pytest.raises(ValueError, match="starts with a position and a velocity"):
        ox.propagate_zoh_equinoctial([1.0, 0.1, 0.0, 0.0, 0.0, 0.0, 1.0], [0.0, 1.0], [[0.0, 1.0, 0.0, 0.0]], 0.0,
                                     events=[PERIAPSIS])


def test_grazing_sphere_gives_no_crossing_or_a_pair_at_the_touch():
    # A sphere through the periapsis is touched, not crossed: rounding may
    # dip g = |r| - r_p below zero there, which shows as a falling-rising
    # pair at the touch; anything else would be a wrong crossing. A sphere
    # slightly larger is crossed twice near each periapsis.
    mu = 1.0
    r = np.array(KEPLER_STATE[:3])
    v = np.array(KEPLER_STATE[3:])
    a = 1 / (2 / np.linalg.norm(r) - v @ v / mu)
    e_vec = ((v @ v - mu / np.linalg.norm(r)) * r - (r @ v) * v) / mu
    r_p = a * (1 - np.linalg.norm(e_vec))
    periapses = _two_body_passages(KEPLER_STATE, mu, 20.0)["periapsis"]
    touch = ox.propagate_kepler_dynamics(KEPLER_STATE, 20.0, mu,
                                         events=[{"kind": "distance", "point": [0, 0, 0], "radius": r_p}])
    hits = touch.events[0]
    assert len(hits.t) % 2 == 0
    for t in hits.t:
        assert min(abs(t - p) for p in periapses) < 1e-4
    assert all(hits.directions[0::2] == -1) and all(hits.directions[1::2] == 1)
    near = ox.propagate_kepler_dynamics(KEPLER_STATE, 20.0, mu,
                                        events=[{"kind": "distance", "point": [0, 0, 0], "radius": r_p * (1 + 1e-3)}])
    pairs = near.events[0]
    assert len(pairs.t) == 2 * len(periapses)
    np.testing.assert_allclose(0.5 * (pairs.t[0::2] + pairs.t[1::2]), periapses, atol=1e-8)
