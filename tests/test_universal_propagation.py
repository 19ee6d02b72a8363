"""The universal-variable solve of propagate_universal.

Its Newton iteration, start value and end formulas are fixed to the bit: a
plain transcription of them, run on the module's own residual and derivative
inside the bracket the solver uses on an ellipse, must give the very same
final state. Whatever bracket the solver picks for a conic, it must land on
the root: final states are held against a 50-digit solution of the same
equation, for ellipses, hyperbolas, exact and near parabolas, in SI and
nondimensional units, forwards and backwards. The batch form solves several
cases side by side: each must still get its own result to the bit, and the
batch the error of its lowest failing case."""

import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output
from support import hexes
import two_body_reference as reference

MU_EARTH = ox.MU_EARTH
MU_SUN = ox.MU_SUN
TWO_PI = 6.283185307179586


def state_from_elements(a, e, i, raan, argp, nu, mu):
    p = a * (1.0 - e * e)
    r = p / (1.0 + e * math.cos(nu))
    q = math.sqrt(mu / p)
    co, so, cw, sw, ci, si = math.cos(raan), math.sin(raan), math.cos(argp), math.sin(argp), math.cos(i), math.sin(i)
    rot = np.array([[co * cw - so * sw * ci, -co * sw - so * cw * ci], [so * cw + co * sw * ci, -so * sw + co * cw * ci], [sw * si, cw * si]])
    pos = rot @ np.array([r * math.cos(nu), r * math.sin(nu)])
    vel = rot @ np.array([-q * math.sin(nu), q * (e + math.cos(nu))])
    return [float(v) for v in np.concatenate([pos, vel])]


# ------------------------------------- residual and derivative in one step


@pytest.mark.build_tree
def test_fused_residual_and_derivative_are_the_separate_functions():
    """tests/cpp/universal_kepler_point.cpp: the values bit for bit, the
    residual's error before the derivative's, the inline fast path never
    passing a failure, and the Stumpff pair against the two functions."""
    lines = check_output("universal_kepler_point")
    # The grid reaches the case where only the derivative overflows.
    assert int(dict(line.split(" ", 1) for line in lines)["derivative_only"]) > 0


# ------------------------------------------------------- 50-digit solution


def mp_stumpff(psi):
    if abs(psi) < mpmath.mpf("1e-6"):
        s = sum((-psi) ** k / mpmath.factorial(2 * k + 3) for k in range(12))
        c = sum((-psi) ** k / mpmath.factorial(2 * k + 2) for k in range(12))
        return s, c
    if psi > 0:
        x = mpmath.sqrt(psi)
        return (x - mpmath.sin(x)) / x**3, (1 - mpmath.cos(x)) / psi
    x = mpmath.sqrt(-psi)
    return (mpmath.sinh(x) - x) / x**3, (mpmath.cosh(x) - 1) / (-psi)


def mp_solution(values, chi=None):
    """The final state and chi for values = state + [dt, mu] (mpf, dt > 0) at
    the working precision; Newton from chi when one is given, else from a
    bisected bracket."""
    r0v, v0v, t, mu = values[:3], values[3:6], values[6], values[7]
    r0 = mpmath.sqrt(sum(v * v for v in r0v))
    sqrt_mu = mpmath.sqrt(mu)
    alpha = 2 / r0 - sum(v * v for v in v0v) / mu
    sigma = sum(a * b for a, b in zip(r0v, v0v)) / sqrt_mu

    def f(chi):
        s, c = mp_stumpff(alpha * chi * chi)
        return r0 * chi + (1 - alpha * r0) * chi**3 * s + sigma * chi**2 * c - sqrt_mu * t

    def fp(chi):
        s, c = mp_stumpff(alpha * chi * chi)
        return r0 + (1 - alpha * r0) * chi**2 * c + sigma * chi * (1 - alpha * chi * chi * s)

    if chi is None:
        # F increases with chi (at the rate of the radius) from -sqrt(mu) t
        # at 0: bracket, bisect to a few digits, then Newton to all of them.
        lo, hi = mpmath.mpf(0), mpmath.mpf(1)
        while f(hi) < 0:
            lo, hi = hi, hi * 2
        for _ in range(60):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if f(mid) < 0 else (lo, mid)
        chi = (lo + hi) / 2
    for _ in range(8):
        step = f(chi) / fp(chi)
        chi -= step
        if abs(step) < abs(chi) * mpmath.eps**0.75:
            chi -= f(chi) / fp(chi)
            break
    psi = alpha * chi * chi
    s, c = mp_stumpff(psi)
    ff = 1 - chi**2 / r0 * c
    g = t - chi**3 / sqrt_mu * s
    pos = [ff * a + g * b for a, b in zip(r0v, v0v)]
    r = mpmath.sqrt(sum(v * v for v in pos))
    fdot = sqrt_mu / (r * r0) * chi * (psi * s - 1)
    gdot = 1 - chi**2 / r * c
    vel = [fdot * a + gdot * b for a, b in zip(r0v, v0v)]
    return pos + vel, chi


def mp_propagate(state, dt, mu):
    """The final state from the exact double inputs, dt > 0, solved at 50 digits."""
    with mpmath.workdps(50):
        final, _ = mp_solution([mpmath.mpf(v) for v in list(state) + [dt, mu]])
        return [float(v) for v in final]


ELLIPSE_LEO = [7.0e6, 0.0, 0.0, 0.0, 7500.0, 1000.0]
MOLNIYA = state_from_elements(2.66e7, 0.74, 1.1, 0.3, 4.7, 2.9, MU_EARTH)
V_ESCAPE = math.sqrt(2.0 * MU_EARTH / 7e6)
CASES = [
    # (name, state, mu, durations)
    ("leo", ELLIPSE_LEO, MU_EARTH, [1.0, 1000.0, 5400.0, 86400.0]),
    ("molniya", MOLNIYA, MU_EARTH, [600.0, 20000.0, 43000.0]),
    ("heliocentric", state_from_elements(2.2e11, 0.2, 0.05, 1.0, 2.0, 0.5, MU_SUN), MU_SUN, [8.64e4, 3.0e7]),
    ("unit_ellipse", state_from_elements(1.0, 0.9, 0.4, 0.2, 0.1, 0.05, 1.0), 1.0, [0.01, 1.0, 5.0]),
    ("unit_hyperbola", [1.0, 0.0, 0.0, 0.1, 1.6, 0.2], 1.0, [0.1, 3.0, 100.0, 1e4]),
    ("si_hyperbola", state_from_elements(-2.0e7, 1.6, 0.7, 0.2, 1.0, -1.0, MU_EARTH), MU_EARTH, [60.0, 3600.0, 3.0e5]),
    ("exact_parabola", [2.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [0.5, 3.0, 1e3]),
    ("near_parabola_above", [7e6, 0.0, 1e5, 0.0, V_ESCAPE * (1 + 1e-9), 0.0], MU_EARTH, [100.0, 1e4, 1e6]),
    ("near_parabola_below", [7e6, 0.0, 1e5, 0.0, V_ESCAPE * (1 - 1e-9), 0.0], MU_EARTH, [100.0, 1e4, 1e6]),
]


@pytest.mark.parametrize("name,state,mu,durations", CASES, ids=[c[0] for c in CASES])
@pytest.mark.parametrize("sign", [1.0, -1.0], ids=["forwards", "backwards"])
def test_final_state_against_a_50_digit_solution(name, state, mu, durations, sign):
    for duration in durations:
        dt = sign * duration
        got = np.array(ox.propagate_universal(state, dt, mu))
        # Backwards is forwards with the velocity reversed.
        fwd = state[:3] + [-v for v in state[3:]] if sign < 0 else state
        truth = np.array(mp_propagate(fwd, duration, mu))
        if sign < 0:
            truth[3:] = -truth[3:]
        r, v = np.linalg.norm(truth[:3]), np.linalg.norm(truth[3:])
        error = max(np.abs(got[:3] - truth[:3]).max() / r, np.abs(got[3:] - truth[3:]).max() / v)
        assert error < 1e-13, (name, dt, error)


# ------------------------------------------- the fixed iteration, to the bit

STEP_TOLERANCE = 8.881784197001252e-16


def transcribed_propagation(state, dt, mu):
    """propagate_universal on an ellipse, written out: whole periods dropped,
    the start chi0 = sqrt(mu) T alpha, the bracketed Newton iteration on the
    module's residual and derivative inside [0, 2 pi / sqrt(alpha)], and the
    Lagrange coefficients. Returns the final state and the evaluations."""
    x, y, z = state[:3]
    sign = -1.0 if dt < 0 else 1.0
    vx, vy, vz = (sign * v for v in state[3:])
    t = abs(dt)
    r0 = math.sqrt((x * x + y * y) + z * z)
    sqrt_mu = math.sqrt(mu)
    alpha = 2.0 / r0 - ((vx * vx + vy * vy) + vz * vz) / mu
    vr0 = ((x * vx + y * vy) + z * vz) / r0
    assert alpha > 0.0
    period = TWO_PI / (sqrt_mu * (alpha * math.sqrt(alpha)))
    if t >= period:
        t = math.fmod(t, period)
    chi = (t * sqrt_mu) * alpha
    lo, hi = 0.0, TWO_PI / math.sqrt(alpha)
    assert lo < chi < hi
    for evaluation in range(1, 101):
        fv = ox.universal_kepler_residual(chi, t, r0, vr0, alpha, mu)
        fp = ox.universal_kepler_derivative(chi, r0, vr0, alpha, mu)
        if fv < 0.0:
            lo = chi
        else:
            hi = chi
        candidate = chi - fv / fp
        # A step below half an ulp leaves chi, the root, where it is.
        inside = math.isfinite(candidate) and lo < candidate < hi
        nxt = candidate if inside or candidate == chi else (lo + hi) * 0.5
        done = abs(nxt - chi) <= max(abs(nxt), 1.0) * STEP_TOLERANCE
        chi = nxt
        if done:
            break
    else:
        raise AssertionError("no convergence")
    psi = chi * (alpha * chi)
    sz, cz = ox.stumpff_s(psi), ox.stumpff_c(psi)
    chi2 = chi * chi
    f = 1.0 - (chi2 / r0) * cz
    g = t - ((chi * chi2) / sqrt_mu) * sz
    assert abs(f) <= 1024.0  # the plain forms of g and gdot
    px, py, pz = vx * g + x * f, vy * g + y * f, vz * g + z * f
    r = math.sqrt((px * px + py * py) + pz * pz)
    f_dot = chi * ((psi * sz - 1.0) * (sqrt_mu / (r0 * r)))
    g_dot = 1.0 - cz * (chi2 / r)
    w = [sign * (f_dot * x + g_dot * vx), sign * (f_dot * y + g_dot * vy), sign * (f_dot * z + g_dot * vz)]
    return [px, py, pz] + w, evaluation


@pytest.mark.parametrize("mu,scale", [(1.0, 1.0), (MU_EARTH, 7.0e6), (MU_SUN, 1.5e11)], ids=["unit", "earth", "sun"])
def test_elliptic_solve_is_the_fixed_iteration_from_its_start(mu, scale):
    rng = np.random.default_rng(5)
    evaluations = []
    for _ in range(60):
        a = scale * rng.uniform(0.5, 6.0)
        state = state_from_elements(a, rng.uniform(0.0, 0.95), *rng.uniform(0.0, 3.0, 3), rng.uniform(-math.pi, math.pi), mu)
        dt = rng.uniform(-3.0, 3.0) * TWO_PI * math.sqrt(a**3 / mu)
        expected, n = transcribed_propagation(state, dt, mu)
        assert [v.hex() for v in ox.propagate_universal(state, dt, mu)] == [v.hex() for v in expected]
        evaluations.append(n)
    assert max(evaluations) < 100


# Arcs on which the iteration reaches the root among the doubles, whose
# Newton step from there is below half an ulp: a midpoint taken there would
# bisect away from the root until a step passes the test, a few ulps off
# (these came out 64 times their conditioning off, and the Earth hyperbola
# 130 eps of its speed).
ROOT_KEPT_ARCS = [
    pytest.param([0.0078125, 0.0, 0.0, 0.0, 0.0078125, 0.0], 0.0009765625, 2.0**-21, id="short-powers-of-two"),
    pytest.param([-0.1358189783450904, 0.6513443098571721, -0.01238727010447558, -0.06276997114294572,
                  -0.0731290641152753, -0.011845742001242289], 1.9480526925220543e-06, 1.0, id="short-canonical"),
    pytest.param([0.026369261005778837, -0.47846306239861347, 0.3995761117167853, 0.014386859058745215,
                  0.13996242740890355, -0.08245442360705818], -3.727620309526628e-06, 1.0, id="short-backwards"),
    pytest.param([2698216.093689895, 2083374.411067935, 1605220.2627188722, -1773.5168791581748,
                  13730.873896751476, -6018.817110800194], 60329.35201015843, 398600441800000.0, id="earth-hyperbola"),
]


@pytest.mark.parametrize("state,dt,mu", ROOT_KEPT_ARCS)
def test_root_reached_is_kept_within_a_few_input_roundings(state, dt, mu):
    end, stm, d_t, d_mu = reference.solution(state, dt, mu)
    moves = reference.conditioning(state, dt, mu, stm, d_t, d_mu)
    scalar = ox.propagate_universal(state, dt, mu)
    batch = ox.propagate_universal_batch(np.array([state]), np.array([dt]), mu)[0]
    assert hexes(batch) == hexes(scalar)
    for error, move in zip(reference.block_errors(list(scalar), end), moves):
        assert error <= 4.0 * move


# ------------------------------------------ the batch's solves side by side


def mixed_unit_cases(rng, n):
    """Ellipses, hyperbolas, the exact parabola and zero durations under mu = 1,
    in random order: solves of very different lengths side by side."""
    states, durations = [], []
    for _ in range(n):
        kind = rng.integers(0, 4)
        if kind == 0:
            a = rng.uniform(0.5, 5.0)
            angles = rng.uniform(0.0, 3.0, 3)
            states.append(state_from_elements(a, rng.uniform(0.0, 0.95), *angles, rng.uniform(-3.0, 3.0), 1.0))
            durations.append(rng.uniform(-4.0, 4.0) * TWO_PI * a**1.5)
        elif kind == 1:
            e = rng.uniform(1.05, 3.0)
            angles, nu = rng.uniform(0.0, 3.0, 3), rng.uniform(-0.9, 0.9) * math.acos(-1.0 / e)
            states.append(state_from_elements(-rng.uniform(0.5, 5.0), e, *angles, nu, 1.0))
            durations.append(rng.choice([-1.0, 1.0]) * 10.0 ** rng.uniform(-2.0, 3.0))
        elif kind == 2:
            states.append([2.0, 0.0, 0.0, 0.0, 1.0, 0.0])
            durations.append(rng.uniform(-50.0, 50.0))
        else:
            states.append(state_from_elements(1.0, 0.3, 0.1, 0.2, 0.3, 0.4, 1.0))
            durations.append(0.0)
    return np.array(states), np.array(durations)


@pytest.mark.parametrize("workers", [1, 3])
@pytest.mark.parametrize("count", [1, 3, 4, 5, 96, 97])
def test_batch_lanes_give_every_case_its_own_result(workers, count):
    states, durations = mixed_unit_cases(np.random.default_rng(count), count)
    out = ox.propagate_universal_batch(states, durations, 1.0, workers)
    expected = [ox.propagate_universal(list(s), t, 1.0) for s, t in zip(states, durations)]
    assert [[v.hex() for v in row] for row in out.tolist()] == [[v.hex() for v in row] for row in expected]


def with_nan_velocity(state, dt):
    return state[:3] + [math.nan] + state[4:], dt


def with_infinite_duration(state, dt):
    return state, math.inf


def with_zero_position(state, dt):
    return [0.0, 0.0, 0.0] + state[3:], dt


def with_flight_out_of_range(state, dt):
    """Solved like any other case, then the final radius overflows."""
    return [1.0, 0.0, 0.0, 0.0, 10.0, 0.0], math.copysign(1e154, dt)


@pytest.mark.parametrize("count", [7, 8])
@pytest.mark.parametrize(
    "fault", [with_nan_velocity, with_infinite_duration, with_zero_position, with_flight_out_of_range]
)
def test_batch_error_is_the_lowest_failing_case_whichever_lane_it_runs_in(count, fault):
    states, durations = mixed_unit_cases(np.random.default_rng(11), count)
    for first in range(count):
        cases = [(list(s), float(t)) for s, t in zip(states, durations)]
        cases[first] = fault(*cases[first])
        # A later case failing otherwise does not change the error.
        later = (first + 1 + count // 2) % count
        if later > first:
            other = with_nan_velocity if fault is with_zero_position else with_zero_position
            cases[later] = other(*cases[later])
        with pytest.raises(Exception) as expected:
            ox.propagate_universal(*cases[first], 1.0)
        for workers in (1, 3):
            with pytest.raises(type(expected.value)) as info:
                ox.propagate_universal_batch(np.array([s for s, _ in cases]), np.array([t for _, t in cases]), 1.0,
                                             workers)
            assert str(info.value) == str(expected.value)


# ------------------------------- nearly radial arcs through a close periapsis


def nearly_radial_arc(angle, escape_multiple, periapsis_passes, mu, r0):
    """A state flying in towards the centre at `angle` (rad) from radial with
    `escape_multiple` times the escape speed, and a duration that takes it
    out through periapsis, `periapsis_passes` times the time to the centre."""
    rhat = np.array([0.3, -0.5, 0.8]) / math.sqrt(0.98)
    side = np.cross(rhat, [0.0, 0.0, 1.0])
    side /= np.linalg.norm(side)
    speed = escape_multiple * math.sqrt(2.0 * mu / r0)
    velocity = speed * (-math.cos(angle) * rhat + math.sin(angle) * side)
    return [float(v) for v in np.concatenate([r0 * rhat, velocity])], periapsis_passes * r0 / speed


def exact_and_one_ulp_moves(state, dt, mu):
    """The 60-digit final state from the exact inputs, and how far one rounding
    of any input (state, dt, mu) moves its position and its velocity at most."""
    forwards = state[:3] + [-v for v in state[3:]] if dt < 0 else list(state)
    inputs = forwards + [abs(dt), mu]
    with mpmath.workdps(60):
        values = [mpmath.mpf(v) for v in inputs]
        exact, chi = mp_solution(values)
        moves = [mpmath.mpf(0), mpmath.mpf(0)]
        for i, v in enumerate(inputs):
            ends = []
            for sign in (1, -1):
                moved = list(values)
                moved[i] += sign * math.ulp(v)
                ends.append(mp_solution(moved, chi)[0])
            for part, sl in enumerate((slice(0, 3), slice(3, 6))):
                shift = mpmath.sqrt(sum(((a - b) / 2) ** 2 for a, b in zip(ends[0][sl], ends[1][sl])))
                moves[part] = max(moves[part], shift)
        if dt < 0:
            exact = exact[:3] + [-v for v in exact[3:]]
        return exact, moves


def backwards(state, dt):
    """The same arc given from its other end: velocity reversed, dt negated."""
    return state[:3] + [-v for v in state[3:]], -dt


RADIAL_ARCS = [
    # (state, dt, mu): an arc given outbound and flown backwards through periapsis ...
    ([0.44493340093214195, 0.8563396649807802, 0.26213860249029164, 5.834351994158832, 11.22905883877009,
      3.4373866755406923], -15577.245117667668, 1.0),
    # ... and arcs built at 1e-9 to 1e-3 rad from radial, 3 to 11 times the
    # escape speed, some far out past periapsis, one just through it.
    (*nearly_radial_arc(1e-9, 3.0, 3e3, 1.0, 1.0), 1.0),
    (*backwards(*nearly_radial_arc(1e-6, 11.0, 3e4, 1.0, 1.0)), 1.0),
    (*nearly_radial_arc(1e-3, 5.0, 7.0, 1.0, 1.0), 1.0),
    (*nearly_radial_arc(3e-8, 8.0, 1e3, MU_EARTH, 7e6), MU_EARTH),
]


# Every propagator of the module, as it gives the final state of one arc.
RADIAL_PROPAGATORS = {
    "universal": ox.propagate_universal,
    "lagrangian": ox.propagate_lagrangian,
    "lagrangian_with_stm": lambda state, dt, mu: ox.propagate_lagrangian_with_stm(state, dt, mu)[0],
    "lagrangian_batch": lambda state, dt, mu: list(ox.propagate_lagrangian_batch(np.array([state]), np.array([dt]), mu)[0]),
    "lagrangian_grid": lambda state, dt, mu: list(ox.propagate_lagrangian_grid(state, np.array([0.0, dt]), mu)[1]),
}


@pytest.mark.parametrize("propagator", RADIAL_PROPAGATORS)
@pytest.mark.parametrize(
    "state,dt,mu", RADIAL_ARCS, ids=["outbound_backwards", "1e-9rad", "1e-6rad_backwards", "1e-3rad_short", "earth"]
)
def test_nearly_radial_arc_is_within_a_few_input_roundings_of_a_60_digit_solution(state, dt, mu, propagator):
    """Flown in and out again through a close periapsis, the terms of Kepler's
    equation and of the Lagrange coefficients cancel by hundreds to thousands:
    the final state must still lie within a few times the distance by which
    one rounding of any input moves the exact one."""
    got = RADIAL_PROPAGATORS[propagator](state, dt, mu)
    exact, (position_move, velocity_move) = exact_and_one_ulp_moves(state, dt, mu)
    with mpmath.workdps(60):
        position_error = mpmath.sqrt(sum((mpmath.mpf(a) - b) ** 2 for a, b in zip(got[:3], exact[:3])))
        velocity_error = mpmath.sqrt(sum((mpmath.mpf(a) - b) ** 2 for a, b in zip(got[3:], exact[3:])))
    assert position_error <= 16 * position_move
    assert velocity_error <= 16 * velocity_move
