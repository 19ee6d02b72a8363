"""Analytic two-body propagation and state-transition matrices.

The three propagators (Lagrange coefficients, classical elements, universal
variable) are checked against each other over thousands of random conics in
nondimensional and SI units, against an independent numerical integration
(scipy's DOP853), and against identities: whole periods, time reversal,
dt = 0. The state-transition matrices are checked against central finite
differences, against each other and by det = 1. Then every refusal with its
exact text and precedence, and the batch and grid rules."""

import math
import zlib

import mpmath
import numpy as np
import pytest
from scipy.integrate import solve_ivp

import _orvex_native as ox
import two_body_reference
from cpp_checks import check_output
from support import EPS, bits, hexes, outcome
from unit_systems import ACCELERATION, GM, ONE, SPEED, STATE, TIME, binary, matrix_dimensions

MU_EARTH = ox.MU_EARTH
MU_SUN = ox.MU_SUN
# (name, mu, length scale): nondimensional, LEO, GEO, heliocentric.
REGIMES = [
    ("unit", 1.0, 1.0),
    ("leo", MU_EARTH, 7.0e6),
    ("geo", MU_EARTH, 4.2164e7),
    ("sun", MU_SUN, 1.5e11),
]
PROPAGATORS = [ox.propagate_lagrangian, ox.propagate_universal, ox.propagate_keplerian]
BATCHES = [ox.propagate_lagrangian_batch, ox.propagate_universal_batch, ox.propagate_keplerian_batch]
HYPERBOLIC_STATE = [1.0, 0.0, 0.0, 0.1, 1.6, 0.2]  # hyperbolic, mu = 1
PARABOLIC_STATE = [2.0, 0.0, 0.0, 0.0, 1.0, 0.0]  # energy exactly zero, mu = 1
INCLINED_LEO_STATE = [7.0e6, 0.0, 0.0, 0.0, 7500.0, 1000.0]  # SI, Earth
SINGULAR_REYNOLDS = "singular geometry in state_transition_matrix_reynolds"


# ---------------------------------------------------------------- helpers


def rotation(i, raan, argp):
    """R3(raan) R1(i) R3(argp), one matrix per case."""
    co, so, cw, sw, ci, si = (np.cos(raan), np.sin(raan), np.cos(argp), np.sin(argp), np.cos(i), np.sin(i))
    return np.stack(
        [
            np.stack([co * cw - so * sw * ci, -co * sw - so * cw * ci, so * si], -1),
            np.stack([so * cw + co * sw * ci, -so * sw + co * cw * ci, -co * si], -1),
            np.stack([sw * si, cw * si, ci], -1),
        ],
        -2,
    )


def random_states(rng, n, mu, scale, hyperbolic):
    """Random Cartesian states built from elements (independently of the
    module), with the characteristic time sqrt(|a|^3/mu) of each orbit.

    Elliptic e in [0.01, 0.9); hyperbolic e in [1.05, 4) with the true anomaly
    inside 90% of the asymptote angle."""
    if hyperbolic:
        e = rng.uniform(1.05, 4.0, n)
        a = -scale * rng.uniform(0.5, 2.0, n)
        nu = 0.9 * np.arccos(-1.0 / e) * rng.uniform(-1.0, 1.0, n)
    else:
        e = rng.uniform(0.01, 0.9, n)
        a = scale * rng.uniform(0.5, 2.0, n)
        nu = rng.uniform(-math.pi, math.pi, n)
    rot = rotation(rng.uniform(0.05, 3.09, n), rng.uniform(0, 2 * math.pi, n), rng.uniform(0, 2 * math.pi, n))
    p = a * (1.0 - e * e)
    r = p / (1.0 + e * np.cos(nu))
    zero = np.zeros(n)
    pos = np.stack([r * np.cos(nu), r * np.sin(nu), zero], -1)
    vel = np.stack([-np.sqrt(mu / p) * np.sin(nu), np.sqrt(mu / p) * (e + np.cos(nu)), zero], -1)
    states = np.concatenate([np.einsum("nij,nj->ni", rot, pos), np.einsum("nij,nj->ni", rot, vel)], axis=1)
    return states, np.sqrt(np.abs(a) ** 3 / mu)


def relative_difference(a, b):
    """Per case: the larger of the relative position and velocity differences."""
    a, b = np.atleast_2d(a), np.atleast_2d(b)
    dr = np.linalg.norm(a[:, :3] - b[:, :3], axis=1) / np.linalg.norm(a[:, :3], axis=1)
    dv = np.linalg.norm(a[:, 3:] - b[:, 3:], axis=1) / np.linalg.norm(a[:, 3:], axis=1)
    return np.maximum(dr, dv)


def period(state, mu):
    r = np.linalg.norm(state[:3])
    energy = 0.5 * np.dot(state[3:], state[3:]) - mu / r
    a = -mu / (2.0 * energy)
    return 2.0 * math.pi * math.sqrt(a**3 / mu)


def integrate(state, dt, mu, scale):
    """The final state by DOP853 at rtol 1e-13, integrated in scaled units."""
    tscale = math.sqrt(scale**3 / mu)
    vscale = scale / tscale
    y0 = np.concatenate([np.asarray(state[:3]) / scale, np.asarray(state[3:]) / vscale])

    def rhs(_, y):
        r3 = np.dot(y[:3], y[:3]) ** 1.5
        return np.concatenate([y[3:], -y[:3] / r3])

    sol = solve_ivp(rhs, (0.0, dt / tscale), y0, method="DOP853", rtol=1e-13, atol=1e-15)
    assert sol.success
    y = sol.y[:, -1]
    return np.concatenate([y[:3] * scale, y[3:] * vscale])


def scaled(matrix, scale, mu):
    """S^-1 M S with S = diag(L, L, L, V, V, V): a unit-free STM."""
    v = math.sqrt(mu / scale)
    s = np.array([scale] * 3 + [v] * 3)
    return np.asarray(matrix) * s[None, :] / s[:, None]


def central_differences(propagate, state, dt, mu, position_step, velocity_step):
    jac = np.empty((6, 6))
    for j in range(6):
        h = position_step if j < 3 else velocity_step
        plus, minus = list(state), list(state)
        plus[j] += h
        minus[j] -= h
        jac[:, j] = (np.array(propagate(plus, dt, mu)) - np.array(propagate(minus, dt, mu))) / (2 * h)
    return jac


def finite_difference_stm(state, dt, mu, scale):
    """Central differences of the Lagrangian final state, steps 1e-6 of the scale."""
    return central_differences(ox.propagate_lagrangian, state, dt, mu, 1e-6 * scale, 1e-6 * math.sqrt(mu / scale))


# ---------------------------------------------------- agreement of the propagators


@pytest.mark.parametrize("name,mu,scale", REGIMES)
@pytest.mark.parametrize("hyperbolic", [False, True], ids=["elliptic", "hyperbolic"])
def test_three_propagators_agree(name, mu, scale, hyperbolic):
    """Forwards and backwards over several periods (elliptic) or ten
    characteristic times (hyperbolic)."""
    rng = np.random.default_rng(zlib.crc32(f"{name}-{hyperbolic}".encode()))
    n = 1500
    states, tscale = random_states(rng, n, mu, scale, hyperbolic)
    span = 10.0 if hyperbolic else 3.0 * 2.0 * math.pi
    dt = rng.uniform(-1.0, 1.0, n) * tscale * span
    assert (dt < 0).any() and (dt > 0).any()
    lag, uni, kep = (f(states, dt, mu) for f in BATCHES)
    assert relative_difference(lag, uni).max() < 1e-10
    assert relative_difference(lag, kep).max() < 1e-10
    assert relative_difference(uni, kep).max() < 1e-10


@pytest.mark.parametrize("dt", [1000.0, -1000.0, 3600.0 * 24.0, -7.0 * 3600.0 * 24.0])
def test_universal_si_bracket(dt):
    """In SI units the universal variable is thousands of sqrt(m); the solve
    must still land on the root (a fixed +-2 pi bracket around the start value
    would return a state kilometres off)."""
    lag = ox.propagate_lagrangian(INCLINED_LEO_STATE, dt, MU_EARTH)
    uni = ox.propagate_universal(INCLINED_LEO_STATE, dt, MU_EARTH)
    kep = ox.propagate_keplerian(INCLINED_LEO_STATE, dt, MU_EARTH)
    assert relative_difference(lag, uni)[0] < 1e-12
    assert relative_difference(kep, uni)[0] < 1e-12
    assert relative_difference(integrate(INCLINED_LEO_STATE, dt, MU_EARTH, 7.0e6), uni)[0] < 1e-9


@pytest.mark.parametrize("dt", [1e4, -1e4, 1e6, -1e6])
def test_universal_long_hyperbolic_flight(dt):
    """Far along a hyperbola the residual grows exponentially; the universal
    solve still converges and agrees with the element propagator."""
    uni = ox.propagate_universal(HYPERBOLIC_STATE, dt, 1.0)
    kep = ox.propagate_keplerian(HYPERBOLIC_STATE, dt, 1.0)
    assert relative_difference(uni, kep)[0] < 1e-9


def test_universal_refuses_a_radius_beyond_the_double_range():
    with pytest.raises(OverflowError, match=r"^floating-point overflow in propagate_universal$"):
        ox.propagate_universal(HYPERBOLIC_STATE, 1e300, 1.0)


@pytest.mark.parametrize("name,mu,scale", REGIMES)
def test_whole_periods_return_the_initial_state(name, mu, scale):
    rng = np.random.default_rng(11)
    states, _ = random_states(rng, 40, mu, scale, hyperbolic=False)
    for state in states:
        for k in (1, -2, 5):
            dt = k * period(state, mu)
            for f in PROPAGATORS:
                assert relative_difference(f(list(state), dt, mu), state)[0] < 1e-10


def test_whole_revolutions_drop_out_of_the_lagrangian_solve():
    rng = np.random.default_rng(12)
    states, _ = random_states(rng, 50, 1.0, 1.0, hyperbolic=False)
    for state in states:
        remainder = rng.uniform(-1.0, 1.0) * period(state, 1.0)
        many = ox.propagate_lagrangian(list(state), 4 * period(state, 1.0) + remainder, 1.0)
        assert relative_difference(many, ox.propagate_lagrangian(list(state), remainder, 1.0))[0] < 1e-11


def conic_of(states, mu):
    """Energy, angular momentum and eccentricity vectors of each state, in
    units of v^2, r v and 1 of the first state."""
    states = np.atleast_2d(states)
    r, v = states[:, :3], states[:, 3:]
    rn = np.linalg.norm(r, axis=1, keepdims=True)
    h = np.cross(r, v)
    energy = 0.5 * np.sum(v * v, axis=1, keepdims=True) - mu / rn
    ecc = np.cross(v, h) / mu - r / rn
    v0, r0 = np.linalg.norm(v[0]), np.linalg.norm(r[0])
    return np.hstack([energy / v0**2, h / (r0 * v0), ecc])


def lagrangian_grid_end(state, dt, mu):
    return ox.propagate_lagrangian_grid(state, np.array([0.0, dt]), mu)[1]


def lagrangian_stm_end(state, dt, mu):
    return ox.propagate_lagrangian_with_stm(state, dt, mu)[0]


def batch_end(batch):
    return lambda state, dt, mu: batch(np.array([state, state]), np.array([dt, 0.5 * dt]), mu, workers=2)[0]


@pytest.mark.parametrize(
    "f",
    PROPAGATORS + [lagrangian_grid_end, lagrangian_stm_end] + [batch_end(b) for b in BATCHES],
    ids=["lagrangian", "universal", "keplerian", "grid", "stm", "lagrangian_batch", "universal_batch", "keplerian_batch"],
)
@pytest.mark.parametrize("dt", [1e5, 1e10, 1e15, 1e20, 1e25, 1e30, -1e30, 1e100])
def test_elliptic_orbits_stay_on_their_conic_over_any_span(f, dt):
    """Whole revolutions drop out before solving: however long the span, the
    final state keeps the energy, angular momentum and eccentricity vector of
    the orbit (a universal-variable solve over 1e25 s used to land 1.6e13 m
    out)."""
    rng = np.random.default_rng(21)
    states = [INCLINED_LEO_STATE, [7e6, 0.0, 1e5, 0.0, 7500.0, 100.0]]
    for name, mu, scale in REGIMES:
        states += [list(s) for s in random_states(rng, 3, mu, scale, hyperbolic=False)[0]]
    mus = [MU_EARTH, MU_EARTH] + [mu for _, mu, _ in REGIMES for _ in range(3)]
    for state, mu in zip(states, mus):
        final = f(state, dt, mu)
        before, after = conic_of([state, final], mu)
        assert np.max(np.abs(after - before)) < 1e-13


def conic_error_in_ulps(state, final, mu):
    """How far the final state is off the conic of the initial one: the change
    of energy and of angular momentum in units of the round-off with which the
    two states can hold them."""
    eps = 2.220446049250313e-16
    r0, v0 = np.linalg.norm(state[:3]), np.linalg.norm(state[3:])
    r1, v1 = np.linalg.norm(final[:3]), np.linalg.norm(final[3:])
    d_energy = abs((0.5 * v1 * v1 - mu / r1) - (0.5 * v0 * v0 - mu / r0))
    d_h = np.linalg.norm(np.cross(final[:3], final[3:]) - np.cross(state[:3], state[3:]))
    return max(d_energy / (eps * (0.5 * v0 * v0 + mu / r0 + 0.5 * v1 * v1 + mu / r1)), d_h / (eps * (r0 * v0 + r1 * v1)))


def open_orbits():
    """Random hyperbolas, two exact parabolas (energy exactly zero, one with
    radial velocity) and three nearly parabolic LEO states, each with its time
    scale."""
    rng = np.random.default_rng(22)
    cases = []
    for _, mu, scale in REGIMES:
        states, _ = random_states(rng, 10, mu, scale, hyperbolic=True)
        cases += [(list(s), mu, math.sqrt(scale**3 / mu)) for s in states]
    cases += [(PARABOLIC_STATE, 1.0, 1.0), ([2.0, 0.0, 0.0, 0.3, 0.9539392014169457, 0.0], 1.0, 1.0)]
    v_escape = math.sqrt(2.0 * MU_EARTH / 7e6)
    for factor in (1.0 + 1e-6, 1.0 + 1e-9, 1.0 - 1e-9):
        cases.append(([7e6, 0.0, 1e5, 0.0, v_escape * factor, 0.0], MU_EARTH, 1e3))
    return cases


@pytest.mark.parametrize(
    "f, solved",
    [(ox.propagate_universal, 150), (ox.propagate_lagrangian, 150), (batch_end(ox.propagate_universal_batch), 150),
     (batch_end(ox.propagate_lagrangian_batch), 150)],
    ids=["universal", "lagrangian", "universal_batch", "lagrangian_batch"],
)
def test_open_orbits_stay_on_their_conic_over_any_span(f, solved):
    """Parabolas and hyperbolas far out along their arcs: the Lagrange
    coefficients must not be differences of huge terms (an exact parabola
    propagated over 1e25 time units used to come back with its angular
    momentum wrong by a factor 1e8). Only an end beyond the double range is
    refused."""
    done = 0
    for state, mu, tscale in open_orbits():
        for dt in (1e1, 1e3, 1e5, 1e10, 1e15, 1e20, 1e25, 1e30, -1e30):
            try:
                final = f(state, dt * tscale, mu)
            except OverflowError:
                continue
            assert conic_error_in_ulps(np.array(state), np.array(final), mu) < 1000.0
            done += 1
    assert done > solved


@pytest.mark.parametrize("name,mu,scale", REGIMES)
def test_whole_revolutions_drop_out_of_the_universal_solve(name, mu, scale):
    rng = np.random.default_rng(13)
    states, _ = random_states(rng, 50, mu, scale, hyperbolic=False)
    for state in states:
        remainder = rng.uniform(-1.0, 1.0) * period(state, mu)
        for k in (1, 4, -3):
            many = ox.propagate_universal(list(state), k * period(state, mu) + remainder, mu)
            assert relative_difference(many, ox.propagate_universal(list(state), remainder, mu))[0] < 1e-11


@pytest.mark.parametrize("dt", [0.0, -0.0])
@pytest.mark.parametrize("f", PROPAGATORS + [ox.propagate_lagrangian_with_stm], ids=lambda f: getattr(f, "__name__", ""))
def test_zero_duration_returns_the_state_bit_for_bit(f, dt):
    state = [7.0e6, -1.5e-300, 5e-324, -0.0, 7500.0, 1000.0]
    result = f(state, dt, MU_EARTH)
    final = result[0] if isinstance(result, tuple) else result
    assert [v.hex() for v in final] == [v.hex() for v in state]
    if isinstance(result, tuple):
        assert result[1] == np.eye(6).tolist()


def test_backwards_universal_is_reversed_forwards():
    rng = np.random.default_rng(13)
    for hyperbolic in (False, True):
        states, tscale = random_states(rng, 30, MU_EARTH, 7.0e6, hyperbolic)
        for state, t in zip(states, tscale):
            dt = 2.0 * t
            back = ox.propagate_universal(list(state), -dt, MU_EARTH)
            reversed_state = list(state[:3]) + [-v for v in state[3:]]
            fwd = ox.propagate_universal(reversed_state, dt, MU_EARTH)
            assert back == fwd[:3] + [-v for v in fwd[3:]]


# ---------------------------------------------------- long hyperbolic arcs

YEAR = 365.25 * 86400.0
AU = 1.495978707e11
# (name, mu, range of r0, range of |dt|)
ARC_REGIMES = [
    ("geocentric", MU_EARTH, (7.0e6, 4.2e7), (100.0, 30.0 * YEAR)),
    ("heliocentric", MU_SUN, (0.3 * AU, 30.0 * AU), (86400.0, 30.0 * YEAR)),
    ("unit", 1.0, (0.5, 3.0), (0.01, 1e6)),
]


def departure(v_infinity, r0, mu):
    """A state at r0 with the speed of a hyperbolic excess v_infinity."""
    return [r0, 0.0, 0.0, 0.0, math.sqrt(v_infinity**2 + 2.0 * mu / r0), 0.0]


# Arcs that the Newton iteration from +-1 on the hyperbolic anomaly difference
# does not reach: its first step lands beyond 50 and halving never recovers.
LONG_ARCS = [
    (HYPERBOLIC_STATE, 200.0, 1.0),
    (departure(3000.0, 6.678e6, MU_EARTH), 6.6 * 86400.0, MU_EARTH),
    (departure(3000.0, 6.678e6, MU_EARTH), -6.6 * 86400.0, MU_EARTH),
]


def hyperbolic_arcs(seed, n, mu, r_range, dt_range):
    """Random hyperbolic arcs: r0 uniform in r_range, a speed of 1 to 11 times
    the escape speed in a random direction, |dt| log-uniform in dt_range,
    either sign."""
    rng = np.random.default_rng(seed)
    r0 = rng.uniform(*r_range, n)
    speed = np.sqrt(2.0 * mu / r0) * rng.uniform(1.0, 11.0, n)
    directions = rng.normal(size=(2, n, 3))
    directions /= np.linalg.norm(directions, axis=2, keepdims=True)
    states = np.hstack([directions[0] * r0[:, None], directions[1] * speed[:, None]])
    dt = np.exp(rng.uniform(*np.log(dt_range), n)) * rng.choice([-1.0, 1.0], n)
    return states, dt


def kepler_truth(state, dt, mu, digits, find_root):
    """The final state in `digits`-digit arithmetic, from the exact doubles
    given, by the universal variable; find_root(residual, alpha, sqrt(mu) dt, r0)
    solves Kepler's equation, residual(chi) giving F and F'."""
    with mpmath.workdps(digits):
        r0v, v0v = [mpmath.mpf(c) for c in state[:3]], [mpmath.mpf(c) for c in state[3:]]
        mu, t = mpmath.mpf(mu), mpmath.mpf(dt)
        r0 = mpmath.sqrt(mpmath.fdot(r0v, r0v))
        root_mu = mpmath.sqrt(mu)
        sigma = mpmath.fdot(r0v, v0v) / root_mu
        alpha = 2 / r0 - mpmath.fdot(v0v, v0v) / mu

        def stumpff(chi):
            z = alpha * chi**2
            u = mpmath.sqrt(abs(z))
            if z == 0:
                return mpmath.mpf(1) / 2, mpmath.mpf(1) / 6
            if z > 0:
                return (1 - mpmath.cos(u)) / z, (u - mpmath.sin(u)) / u**3
            return (mpmath.cosh(u) - 1) / -z, (mpmath.sinh(u) - u) / u**3

        def residual(chi):
            c, s = stumpff(chi)
            f = r0 * chi + sigma * chi**2 * c + (1 - alpha * r0) * chi**3 * s - root_mu * t
            return f, r0 + sigma * chi * (1 - alpha * chi**2 * s) + (1 - alpha * r0) * chi**2 * c

        chi = find_root(residual, alpha, root_mu * t, r0)
        c, s = stumpff(chi)
        f, g = 1 - chi**2 / r0 * c, t - chi**3 / root_mu * s
        r = [f * a + g * b for a, b in zip(r0v, v0v)]
        rn = mpmath.sqrt(mpmath.fdot(r, r))
        f_dot, g_dot = root_mu / (r0 * rn) * chi * (alpha * chi**2 * s - 1), 1 - chi**2 / rn * c
        return [float(x) for x in r + [f_dot * a + g_dot * b for a, b in zip(r0v, v0v)]]


def universal_truth(state, dt, mu, digits=60):
    """The final state of a hyperbolic arc in `digits`-digit arithmetic:
    Newton's method inside a bracket grown from chi = 0 (where the residual is
    -sqrt(mu) dt) and bisected down to a quarter radian of anomaly."""

    def find_root(residual, alpha, n, _):
        root_beta = mpmath.sqrt(-alpha)
        direction = 1 if n > 0 else -1
        lo, hi = mpmath.mpf(0), direction / root_beta
        while direction * residual(hi)[0] < 0:
            lo, hi = hi, 2 * hi
        lo, hi = min(lo, hi), max(lo, hi)
        while (hi - lo) * root_beta > 0.25:
            middle = (lo + hi) / 2
            lo, hi = (middle, hi) if residual(middle)[0] < 0 else (lo, middle)
        chi = (lo + hi) / 2
        for _ in range(100):
            f, fp = residual(chi)
            chi -= f / fp
            if abs(f / fp) < mpmath.mpf(10) ** (10 - digits) * abs(chi):
                return chi
        raise AssertionError("the truth did not converge")

    return kepler_truth(state, dt, mu, digits, find_root)


@pytest.mark.parametrize("name,mu,r_range,dt_range", ARC_REGIMES, ids=[r[0] for r in ARC_REGIMES])
def test_hyperbolic_arcs_against_high_precision(name, mu, r_range, dt_range):
    """Random hyperbolic arcs from minutes to decades (about half of the
    geocentric and nondimensional ones beyond the reach of the Newton
    iteration from +-1) against a 60-digit propagation."""
    states, dt = hyperbolic_arcs(zlib.crc32(name.encode()), 40, mu, r_range, dt_range)
    arcs = [(list(s), t, mu) for s, t in zip(states, dt)] + [arc for arc in LONG_ARCS if arc[2] == mu]
    for state, t, mu in arcs:
        assert relative_difference(ox.propagate_lagrangian(state, t, mu), universal_truth(state, t, mu))[0] < 1e-13


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_hyperbolic_arcs_in_every_form(workers):
    """The batch, grid and STM forms and a Keplerian planet give the scalar
    propagation's bits, whichever solve answers."""
    states, dt = hyperbolic_arcs(5, 30, MU_EARTH, *ARC_REGIMES[0][2:])
    states = np.vstack([states] + [arc[0] for arc in LONG_ARCS[1:]])
    dt = np.concatenate([dt, [arc[1] for arc in LONG_ARCS[1:]]])
    expected = bits([ox.propagate_lagrangian(list(s), t, MU_EARTH) for s, t in zip(states, dt)])
    assert np.array_equal(bits(ox.propagate_lagrangian_batch(states, dt, MU_EARTH, workers)), expected)
    finals, stms = ox.propagate_lagrangian_with_stm_batch(states, dt, MU_EARTH, workers)
    assert np.array_equal(bits(finals), expected)
    for k, (s, t) in enumerate(zip(states, dt)):
        final, stm = ox.propagate_lagrangian_with_stm(list(s), t, MU_EARTH)
        assert np.array_equal(bits(final), expected[k]) and np.array_equal(bits(stm), bits(stms[k]))
        assert ox.state_transition_matrix_lagrangian(list(s), t, MU_EARTH) == stm
    grid = ox.propagate_lagrangian_grid(list(states[-1]), np.array([0.0, dt[-1], dt[-2]]), MU_EARTH, workers)
    assert np.array_equal(bits(grid[1:]), expected[[-1, -2]])


@pytest.mark.parametrize("state,dt,mu", LONG_ARCS)
def test_lagrangian_stm_on_long_hyperbolic_arcs(state, dt, mu):
    """The matrix stays the derivative of the flow where the universal variable
    answers: central differences of the universal propagation, and det = 1."""
    _, stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
    phi = unit_free(stm, state)
    fd = unit_free(end_state_differences(ox.propagate_universal, state, dt, mu), state)
    assert np.abs(phi - fd).max() <= 1e-6 * np.abs(phi).max()
    assert abs(np.linalg.det(phi) - 1.0) < 1e-9


# ------------------------------------- semi-major axes whose cube leaves the doubles


def conic_state(r0, a, mu):
    """A state at distance r0 on the conic of semi-major axis a, flying 0.3 rad
    off the local horizontal, out of the x-y plane."""
    v = math.sqrt(mu * (2.0 / r0 - 1.0 / a))
    return [r0, 0.0, 0.0, 0.3 * v, 0.8 * v, math.sqrt(0.27) * v]


# |a| beyond about 5.6e102 or below 3e-103 (a^3 leaves the normal doubles), or a
# light body whose mu / a^3 does: each arc sweeps an anomaly of about a radian
# or more (dt = 1e155 moves the first arc some 500 r0). The tiny ellipse was
# refused, the huge arcs frozen where they started.
EXTREME_ARCS = {
    "huge-hyperbola": (conic_state(1e101, -1e103, 1.0), 1e155, 1.0),
    "huge-hyperbola-backwards": (conic_state(1e101, -1e103, 1.0), -1e155, 1.0),
    "huge-ellipse": (conic_state(1e103, 2e103, 1.0), 1e155, 1.0),
    "tiny-hyperbola": ([1.0, 0.0, 0.0, 0.0, 6e51, 0.0], 1.0, 1.0),
    "tiny-near-hyperbola": (conic_state(1e-103, -0.7e-103, 1.0), 3e-154, 1.0),
    "tiny-ellipse": (conic_state(1e-103, 0.7e-103, 1.0), -3e-155, 1.0),
    "light-body": (conic_state(1e4, 2e4, 1e-300), 1e157, 1e-300),
    # |a| so small against r0 that no units bring the cube into range.
    "vanishing-a-hyperbola": (conic_state(1e100, -1e-110, 1.0), 1e45, 1.0),
}
# Arcs whose transition matrix is refused: none (the tiny hyperbola, whose
# closed forms cancel far beyond the matrix's size, was; the uniform form
# gives it).
MATRIX_REFUSED_ARCS = []
STM_REFUSED = "floating-point overflow in state_transition_matrix_lagrangian"


def assert_matrix_refused(state, dt, mu):
    with pytest.raises(OverflowError, match=f"^{STM_REFUSED}$"):
        ox.propagate_lagrangian_with_stm(state, dt, mu)
    with pytest.raises(OverflowError, match=f"^{STM_REFUSED}$"):
        ox.propagate_lagrangian_with_stm_batch(np.array([state]), np.array([dt]), mu)


def conic_truth(state, dt, mu, digits=60):
    """The final state on any conic in `digits`-digit arithmetic: the root
    bracketed from chi = 0 and bisected to full precision."""

    def find_root(residual, _, n, r0):
        lo, hi = sorted([mpmath.mpf(0), n / r0])
        while residual(hi)[0] < 0:
            lo, hi = hi, 2 * hi
        while residual(lo)[0] > 0:
            lo, hi = 2 * lo, lo
        while hi - lo > mpmath.mpf(10) ** (10 - digits) * max(abs(lo), abs(hi)):
            middle = (lo + hi) / 2
            lo, hi = (middle, hi) if residual(middle)[0] < 0 else (lo, middle)
        return (lo + hi) / 2

    return kepler_truth(state, dt, mu, digits, find_root)


@pytest.mark.parametrize("state,dt,mu", EXTREME_ARCS.values(), ids=EXTREME_ARCS)
def test_extreme_semi_major_axes_against_high_precision(state, dt, mu):
    """Neither frozen (a zero mean motion) nor refused (an infinite one)."""
    final = ox.propagate_lagrangian(state, dt, mu)
    assert relative_difference(final, conic_truth(state, dt, mu))[0] < 1e-13


@pytest.mark.parametrize("state,dt,mu", EXTREME_ARCS.values(), ids=EXTREME_ARCS)
def test_extreme_semi_major_axes_in_every_form(state, dt, mu):
    """The transition-matrix, batch and grid forms, a Keplerian planet and a
    Sims-Flanagan coast give the scalar propagation's bits."""
    expected = bits(ox.propagate_lagrangian(state, dt, mu))
    refused = (state, dt, mu) in MATRIX_REFUSED_ARCS
    if refused:
        assert_matrix_refused(state, dt, mu)
    else:
        final, stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
        assert np.array_equal(bits(final), expected)
        assert ox.state_transition_matrix_lagrangian(state, dt, mu) == stm
    for workers in (0, 3):
        states, durations = np.array([state] * 3), np.array([dt] * 3)
        assert np.array_equal(bits(ox.propagate_lagrangian_batch(states, durations, mu, workers)[2]), expected)
        if not refused:
            finals, stms = ox.propagate_lagrangian_with_stm_batch(states, durations, mu, workers)
            assert np.array_equal(bits(finals[2]), expected) and np.array_equal(bits(stms[2]), bits(stm))
        grid = ox.propagate_lagrangian_grid(state, np.array([0.0, dt]), mu, workers)
        assert np.array_equal(bits(grid[1]), expected)
    planet = ox.Planet.keplerian_from_state(0.0, state, mu)
    assert planet.state(dt / 86400.0) == ox.propagate_lagrangian(state, dt / 86400.0 * 86400.0, mu)
    # A one-segment leg without thrust coasts half the flight on each side of
    # its impulse: it meets the state two half coasts away exactly.
    half = abs(dt) / 2
    arrival = ox.propagate_lagrangian(ox.propagate_lagrangian(state, half, mu), half, mu)
    leg = ox.SimsFlanaganLeg(departure_state=state, departure_mass=1.0, throttles=[[0.0, 0.0, 0.0]],
                             arrival_state=arrival, arrival_mass=1.0, time_of_flight=abs(dt), maximum_thrust=1.0,
                             exhaust_velocity=1.0, mu=mu, cut=1.0)
    assert leg.mismatch_constraints() == [0.0] * 7


@pytest.mark.parametrize("state,dt,mu", EXTREME_ARCS.values(), ids=EXTREME_ARCS)
def test_extreme_semi_major_axes_stm(state, dt, mu):
    """The matrix is the derivative of the flow (central differences) and
    preserves volume."""
    if (state, dt, mu) in MATRIX_REFUSED_ARCS:
        assert_matrix_refused(state, dt, mu)
        return
    _, stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
    phi = unit_free(stm, state)
    fd = unit_free(end_state_differences(ox.propagate_lagrangian, state, dt, mu), state)
    assert np.abs(phi - fd).max() <= 1e-6 * max(1.0, np.abs(phi).max())
    assert abs(np.linalg.det(phi) - 1.0) < 1e-9


# ------------------------------------- positions whose squares leave the doubles

# |r0| = 1e160: its square lies beyond the doubles, yet the arc is an ordinary
# one posed in other units. In units of 2^532 in length (an even power of two
# near 1e160) and 2^798 in time, r0 is 0.71 and mu still 1; every input and
# answer scales exactly, so every form must give the bits of that canonical
# arc's answer, scaled, or its error. A nearly straight flight (whose speed,
# 1.2e180 times the circular one, has no square among the doubles in any
# units: it fails as its canonical arc does), one released nearly at rest and
# a circular orbit, each over one second with mu = 1.
FAR_POSITION = binary(532, 798)
BEYOND_SQUARES = {
    "fast": [1e160, 0.0, 0.0, 0.0, 1e100, 0.0],
    "slow": [1e160, 0.0, 0.0, 0.0, 1e-100, 0.0],
    "circular": [1e160, 0.0, 0.0, 0.0, 1e-80, 0.0],
}
# A MIMA2 transfer in the canonical arc's units: impulses, time of flight,
# thrust, exhaust velocity. Its accelerations are far above the gravity,
# which in the caller's units (1e-320) is not even a normal double.
BEYOND_MIMA2 = [4e14, 2e14, -1e14, -2e14, 3e14, 6e13, 0.5, 3e15, 1e15]
MIMA2_DIMENSIONS = [SPEED] * 6 + [TIME, ACCELERATION, SPEED]
STM_DIMENSIONS = matrix_dimensions(STATE, STATE)


def beyond_problem(state):
    """(state, duration, mu, MIMA2 arguments, an epoch in days) of the arc in
    the caller's units, and the same in the canonical ones."""
    given = (state, 1.0, 1.0, FAR_POSITION.scale_all(BEYOND_MIMA2, MIMA2_DIMENSIONS), 1.0 / 86400.0)
    dims = (STATE, TIME, GM, MIMA2_DIMENSIONS, TIME)
    canonical = tuple(FAR_POSITION.scale_all(x, d, back=True) if isinstance(x, list) else
                      FAR_POSITION.scale(x, d, back=True) for x, d in zip(given, dims))
    return given, canonical


def joined(*parts):
    """Arrays and lists, row by row, as one flat list."""
    return [float(v) for part in parts for v in np.ravel(part)]


def planet_answer(state, dt, mu, transfer, epoch):
    """A Keplerian planet's state and period (NaN for none) at the epoch."""
    planet = ox.Planet.keplerian_from_state(0.0, state, mu)
    period = planet.period(epoch)
    return joined(planet.state(epoch), [math.nan if period is None else period])


def with_stm_batch(state, dt, mu, transfer, epoch):
    """Two rows, each its state and matrix."""
    states, stms = ox.propagate_lagrangian_with_stm_batch(np.array([state] * 2), np.array([dt, -dt]), mu, 2)
    return joined(states[0], stms[0], states[1], stms[1])


# name: (call(state, dt, mu, MIMA2 arguments, epoch) -> flat answer, the answer's dimensions)
BEYOND_FORMS = {
    "propagate_lagrangian": (lambda s, dt, mu, m, e: joined(ox.propagate_lagrangian(s, dt, mu)), STATE),
    "propagate_lagrangian_batch": (
        lambda s, dt, mu, m, e: joined(ox.propagate_lagrangian_batch(np.array([s] * 3), np.array([dt, -dt, dt]), mu,
                                                                     3)), STATE * 3),
    "propagate_lagrangian_grid": (
        lambda s, dt, mu, m, e: joined(ox.propagate_lagrangian_grid(s, np.array([0.0, dt, -dt]), mu, 3)), STATE * 3),
    "propagate_lagrangian_with_stm": (lambda s, dt, mu, m, e: joined(*ox.propagate_lagrangian_with_stm(s, dt, mu)),
                                      STATE + STM_DIMENSIONS),
    "state_transition_matrix_lagrangian": (
        lambda s, dt, mu, m, e: joined(ox.state_transition_matrix_lagrangian(s, dt, mu)), STM_DIMENSIONS),
    "propagate_lagrangian_with_stm_batch": (with_stm_batch, (STATE + STM_DIMENSIONS) * 2),
    "mima2": (lambda s, dt, mu, m, e: joined(ox.mima2(s, m[0:3], m[3:6], *m[6:], mu)), [ONE, ACCELERATION]),
    "Planet.keplerian_from_state": (planet_answer, STATE + [TIME]),
}


@pytest.mark.parametrize("name", ["slow", "circular"])
def test_positions_beyond_2_512_against_high_precision(name):
    """Each component within 1e-13 of the 60-digit answer, or within the
    subnormals' reach (the velocity's radial part, -mu dt / r0^2, is 1e-320)."""
    state = BEYOND_SQUARES[name]
    final = ox.propagate_lagrangian(state, 1.0, 1.0)
    for got, want in zip(final, conic_truth(state, 1.0, 1.0)):
        assert abs(got - want) <= 1e-13 * abs(want) + 64 * 2.0**-1074


@pytest.mark.parametrize("form", BEYOND_FORMS)
@pytest.mark.parametrize("name", BEYOND_SQUARES)
def test_positions_beyond_2_512_in_every_form(name, form):
    """The canonical arc's answer scaled: to the bit, but for MIMA2, which
    keeps the bits only in some units (within 1e-12 in any)."""
    call, dims = BEYOND_FORMS[form]
    given, canonical = beyond_problem(BEYOND_SQUARES[name])
    kind, want = outcome(call, *canonical)
    got_kind, got = outcome(call, *given)
    assert got_kind == kind
    if kind != "ok":
        assert got == want
        return
    want = FAR_POSITION.scale_all(want, dims)
    if form == "mima2":
        assert got == pytest.approx(want, rel=1e-12, abs=0.0)
    else:
        assert hexes(got) == hexes(want)


# Lambert transfers (mu = 1) whose departure state plain Newton on the elliptic
# anomaly difference could not propagate: e from 0.96 to 0.998 (the iteration
# runs off between far revolutions), and one arc ending near periapsis where it
# hops between the two doubles around the root. Each row: departure state,
# time of flight, the Lambert target position.
ECCENTRIC_TRANSFERS = [
    ([-0.25989208672897496, 0.9654675538115156, 0.01812472876672211, 0.2872902316312438, -1.0985029168394338, -0.05688018636163674],
     32.473676086852436, [-0.153773814911052, 0.6254612148315765, 0.07463020373691666]),
    ([0.4234067500273956, -0.5466478263134337, 0.7224284587542469, -0.5191839339333888, 0.7699071927167174, -0.8397748420225492],
     23.266580284964324, [0.45839580131576174, -0.868463847406015, 0.654168449865375]),
    ([0.06271977567626394, -0.38168851882673666, -0.92216056320739, 0.09475615830988729, 1.2247606245344353, 0.6919568137904937],
     3.052469779493252, [-0.49672646793655684, -1.4795639360955597, 2.0916875199523064]),
    ([-0.21501226359287529, 0.8325297159855695, -0.5105526402885944, 0.24986382285197525, -0.9736171575195849, 0.5453370213051094],
     22.656582673692434, [-0.1588633653771785, 0.6264221887923895, -0.2889530427138475]),
    ([-0.5958257047090939, 0.08881127316432608, -0.7981881278037422, -0.6371399351514012, -0.03484266863360848, -0.742544997366913],
     22.807520760762333, [-0.42640685030589764, -0.1282625499042528, -0.4072223962949709]),
    ([-0.6954266452894463, -0.4506114271252908, 0.5597598795604909, -0.6302287025520376, -0.6002890383013599, 0.4870752920550757],
     5.383968801307715, [-0.30692623640495215, -0.4857752186412726, 0.2168451039400035]),
    ([-0.05772796981323675, -0.04622255247250238, -0.9972617295094448, 0.010320929354980815, -0.059577942625377286, -0.9694362688163297],
     16.548502857839818, [0.06307436492283659, -0.047324832258940894, -0.5654124165253165]),
]


@pytest.mark.parametrize("state,dt,target", ECCENTRIC_TRANSFERS)
def test_eccentric_transfers_reach_their_target(state, dt, target):
    final = ox.propagate_lagrangian(state, dt, 1.0)
    assert np.linalg.norm(np.subtract(final[:3], target)) <= 1e-11 * np.linalg.norm(target)
    assert relative_difference(final, ox.propagate_universal(state, dt, 1.0))[0] < 1e-11
    # Backwards from the end recovers the start.
    assert relative_difference(ox.propagate_lagrangian(final, -dt, 1.0), state)[0] < 1e-10
    final_stm, stm = ox.propagate_lagrangian_with_stm(state, dt, 1.0)
    assert final_stm == final
    assert abs(np.linalg.det(stm) - 1.0) < 1e-9
    fd = finite_difference_stm(state, dt, 1.0, 1.0)
    assert np.abs(np.asarray(stm) - fd).max() <= 1e-5 * np.abs(stm).max()


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_eccentric_transfers_in_batch_and_grid_forms(workers):
    states = np.array([row[0] for row in ECCENTRIC_TRANSFERS])
    dt = np.array([row[1] for row in ECCENTRIC_TRANSFERS])
    expected = [ox.propagate_lagrangian(list(s), t, 1.0) for s, t in zip(states, dt)]
    assert np.array_equal(bits(ox.propagate_lagrangian_batch(states, dt, 1.0, workers)), bits(expected))
    finals, _ = ox.propagate_lagrangian_with_stm_batch(states, dt, 1.0, workers)
    assert np.array_equal(bits(finals), bits(expected))
    grid = ox.propagate_lagrangian_grid(list(states[0]), np.array([0.0, dt[0], -dt[0]]), 1.0, workers)
    assert np.array_equal(bits(grid[1]), bits(expected[0]))


def test_exact_parabola_goes_through_the_universal_variable():
    lag = ox.propagate_lagrangian(PARABOLIC_STATE, 3.0, 1.0)
    assert lag == ox.propagate_universal(PARABOLIC_STATE, 3.0, 1.0)
    assert relative_difference(integrate(PARABOLIC_STATE, 3.0, 1.0, 1.0), lag)[0] < 1e-9


# ---------------------------------------------------- against numerical integration


def integration_cases():
    rng = np.random.default_rng(21)
    cases = []
    for name, mu, scale in [("unit", 1.0, 1.0), ("leo", MU_EARTH, 7.0e6), ("sun", MU_SUN, 1.5e11)]:
        for hyperbolic in (False, True):
            states, tscale = random_states(rng, 5, mu, scale, hyperbolic)
            for state, t in zip(states, tscale):
                dt = rng.uniform(-1.0, 1.0) * t * (3.0 if hyperbolic else 2.0 * math.pi)
                cases.append(pytest.param(state, dt, mu, scale, id=f"{name}-{'hyp' if hyperbolic else 'ell'}-{len(cases)}"))
    return cases


@pytest.mark.parametrize("state,dt,mu,scale", integration_cases())
def test_against_dop853(state, dt, mu, scale):
    reference = integrate(state, dt, mu, scale)
    uni = ox.propagate_universal(list(state), dt, mu)
    assert relative_difference(reference, uni)[0] < 1e-9
    assert relative_difference(reference, ox.propagate_lagrangian(list(state), dt, mu))[0] < 1e-9


@pytest.mark.parametrize("excess", [1e-9, -1e-9])
def test_near_parabolic_universal_against_dop853(excess):
    """Just above and below the escape speed, where the element-based forms
    lose digits and the universal variable does not."""
    speed = 1.0 + excess  # the escape speed at r = 2 is 1
    state = [2.0, 0.0, 0.0, 0.0, math.sqrt(0.91) * speed, 0.3 * speed]
    assert relative_difference(integrate(state, 4.0, 1.0, 1.0), ox.propagate_universal(state, 4.0, 1.0))[0] < 1e-9


# ---------------------------------------------------- state-transition matrices


def stm_cases():
    rng = np.random.default_rng(31)
    cases = []
    for name, mu, scale in [("unit", 1.0, 1.0), ("leo", MU_EARTH, 7.0e6)]:
        for hyperbolic in (False, True):
            states, tscale = random_states(rng, 8, mu, scale, hyperbolic)
            for k, (state, t) in enumerate(zip(states, tscale)):
                sign = 1.0 if k % 2 == 0 else -1.0
                dt = sign * rng.uniform(0.1, 1.0) * t * (2.0 if hyperbolic else 2.0 * math.pi)
                cases.append(pytest.param(list(state), dt, mu, scale, id=f"{name}-{'hyp' if hyperbolic else 'ell'}-{k}"))
    return cases


@pytest.mark.parametrize("state,dt,mu,scale", stm_cases())
def test_lagrangian_stm(state, dt, mu, scale):
    final, stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
    assert final == ox.propagate_lagrangian(state, dt, mu)
    assert ox.state_transition_matrix_lagrangian(state, dt, mu) == stm
    phi = scaled(stm, scale, mu)
    # Central differences.
    fd = scaled(finite_difference_stm(state, dt, mu, scale), scale, mu)
    assert np.abs(phi - fd).max() <= 1e-6 * max(1.0, np.abs(phi).max())
    # The Reynolds matrix from the same two end states.
    reynolds = scaled(ox.state_transition_matrix_reynolds(state, final, dt, mu), scale, mu)
    assert np.abs(phi - reynolds).max() <= 1e-10 * max(1.0, np.abs(phi).max())
    # A flow of a Hamiltonian system preserves volume.
    assert abs(np.linalg.det(phi) - 1.0) < 1e-10
    assert abs(np.linalg.det(reynolds) - 1.0) < 1e-10


def end_state_differences(propagate, state, dt, mu):
    """Central differences of a propagator's final state, steps 1e-7 of |r0|
    and |v0|."""
    r, v = np.linalg.norm(state[:3]), np.linalg.norm(state[3:])
    return central_differences(propagate, state, dt, mu, 1e-7 * r, 1e-7 * v)


def unit_free(matrix, state):
    s = np.array([np.linalg.norm(state[:3])] * 3 + [np.linalg.norm(state[3:])] * 3)
    return np.asarray(matrix) * s[None, :] / s[:, None]


# A 7546 m/s flight from 7000 km: from nearly straight (mu of a small body) over
# a strong hyperbola (Earth) to a plunge towards a point mass (mu = 1e20).
FLYBY_STATES = [[7.0e6, 0.0, 0.0, 0.0, 7546.0, 0.0], [7.0e6, 1.0e6, -2.0e6, 3000.0, 7546.0, -1000.0]]


@pytest.mark.parametrize("mu", [1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, MU_EARTH, 1e16, 1e20])
@pytest.mark.parametrize("dt", [3000.0, -3000.0])
@pytest.mark.parametrize("state", FLYBY_STATES, ids=["planar", "general"])
def test_lagrangian_stm_from_light_to_heavy_bodies(state, dt, mu):
    final, stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
    phi = unit_free(stm, state)
    size = max(1.0, np.abs(phi).max())
    for propagate in (ox.propagate_lagrangian, ox.propagate_universal):
        fd = unit_free(end_state_differences(propagate, state, dt, mu), state)
        assert np.abs(phi - fd).max() <= 1e-6 * size
    assert abs(np.linalg.det(stm) - 1.0) < 1e-9
    assert ox.state_transition_matrix_lagrangian(state, dt, mu) == stm
    finals, stms = ox.propagate_lagrangian_with_stm_batch(np.array([state, state]), np.array([dt, dt]), mu, 2)
    assert np.array_equal(bits(stms[1]), bits(stm)) and np.array_equal(bits(finals[0]), bits(final))


def test_nearly_straight_flight_has_the_free_particle_stm():
    """With mu = 1e-6 the flight over 3000 s is straight to about 1e-20: the
    matrix is [[I, t I], [0, I]] to that level."""
    state, dt = FLYBY_STATES[1], 3000.0
    stm = np.asarray(ox.state_transition_matrix_lagrangian(state, dt, 1e-6))
    free = np.block([[np.eye(3), dt * np.eye(3)], [np.zeros((3, 3)), np.eye(3)]])
    assert np.abs(unit_free(stm, state) - unit_free(free, state)).max() < 1e-12


def nearly_parabolic_state(excess):
    """r0 = 1, mu = 1, speed (1 + excess) times the escape speed, inclined."""
    v = math.sqrt(2.0) * (1.0 + excess)
    return [1.0, 0.0, 0.0, 0.3 * v, 0.8 * math.sqrt(0.91) * v, 0.6 * math.sqrt(0.91) * v]


NEAR_ESCAPE = [1e-4, 1e-6, 1e-8, 1e-12, -1e-4, -1e-6, -1e-8, -1e-12]


@pytest.mark.parametrize("excess", NEAR_ESCAPE)
@pytest.mark.parametrize("dt", [0.5, 3.0, -2.0])
def test_lagrangian_stm_near_the_parabola(excess, dt):
    """Within about 1e-3 of escape speed the matrix still is the derivative of
    the flow: volume is preserved and central differences of the universal
    propagator (smooth across the parabola) agree."""
    state = nearly_parabolic_state(excess)
    final, stm = ox.propagate_lagrangian_with_stm(state, dt, 1.0)
    phi = np.asarray(stm)
    assert abs(np.linalg.det(phi) - 1.0) < 1e-12
    fd = end_state_differences(ox.propagate_universal, state, dt, 1.0)
    assert np.abs(phi - fd).max() <= 1e-7 * max(1.0, np.abs(phi).max())
    assert ox.state_transition_matrix_lagrangian(state, dt, 1.0) == stm


@pytest.mark.parametrize("excess", NEAR_ESCAPE)
def test_nearly_parabolic_lagrangian_is_the_universal_propagation(excess):
    """Near escape speed the anomaly-difference forms lose digits (going
    backwards on the ellipse, the whole of a very long revolution's worth):
    there the Lagrangian propagation is the universal one, in every form."""
    state = nearly_parabolic_state(excess)
    dts = np.array([0.5, 3.0, -2.0, -40.0])
    expected = [ox.propagate_universal(state, dt, 1.0) for dt in dts]
    for dt, want in zip(dts, expected):
        assert ox.propagate_lagrangian(state, dt, 1.0) == want
        assert ox.propagate_lagrangian_with_stm(state, dt, 1.0)[0] == want
    for workers in (1, 3):
        got = ox.propagate_lagrangian_batch(np.array([state] * len(dts)), dts, 1.0, workers)
        assert np.array_equal(bits(got), bits(np.array(expected)))


def test_stm_at_zero_duration_is_the_identity():
    for state, mu in [(PARABOLIC_STATE, 1.0), (HYPERBOLIC_STATE, 1.0), (INCLINED_LEO_STATE, MU_EARTH)]:
        for dt in (0.0, -0.0):
            assert ox.state_transition_matrix_lagrangian(state, dt, mu) == np.eye(6).tolist()
    # (The Reynolds basis degenerates on an exact parabola, so not that one.)
    for state, mu in [(HYPERBOLIC_STATE, 1.0), (INCLINED_LEO_STATE, MU_EARTH)]:
        reynolds = scaled(ox.state_transition_matrix_reynolds(state, state, 0.0, mu), abs(state[0]), mu)
        assert np.abs(reynolds - np.eye(6)).max() < 1e-12


@pytest.mark.parametrize("state, dt, mu", [(PARABOLIC_STATE, 1.0, 1.0), (PARABOLIC_STATE, -3.0, 1.0),
                                           ([-3.0, 4.0, 12.0, 0.0, 0.0, 0.5], 7.5, 1.625)])
def test_lagrangian_stm_on_the_exact_parabola(state, dt, mu):
    # Energy exactly zero: each block within 16 eps of its largest entry or 8
    # times its conditioning of a 70-digit reference, and the same matrix by
    # every form.
    stm, moves = two_body_reference.matrix_reference(state, dt, mu)
    matrix = ox.state_transition_matrix_lagrangian(state, dt, mu)
    for block, (error, size) in two_body_reference.stm_block_errors(matrix, stm).items():
        assert error <= max(16 * EPS * size, 8 * moves[block]), block
    final, with_stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
    assert with_stm == matrix and final == ox.propagate_lagrangian(state, dt, mu)
    states = np.array([[1.0, 0.0, 0.0, 0.0, 1.1, 0.0], state])
    _, matrices = ox.propagate_lagrangian_with_stm_batch(states, np.array([dt, dt]), mu)
    assert np.array_equal(matrices[1], np.array(matrix))


@pytest.mark.parametrize(
    "state",
    [
        [1.0, 0.0, 0.0, 1.0, 0.0, 0.0],  # radial motion: a zero column
        [1e-17, 0.0, 0.0, 0.0, 1e-17, 0.0],  # every pivot candidate below one epsilon
    ],
    ids=["radial", "tiny"],
)
def test_reynolds_singular_fundamental_matrix(state):
    with pytest.raises(ox.SingularGeometryError, match=f"^{SINGULAR_REYNOLDS}$"):
        ox.state_transition_matrix_reynolds(state, state, 0.0, 1.0)


# ---------------------------------------------------- refusals and their order


@pytest.mark.parametrize("f", PROPAGATORS + [ox.propagate_lagrangian_with_stm, ox.state_transition_matrix_lagrangian], ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "state,dt,mu,error,text",
    [
        ([math.nan, 0, 0, 0, 1, 0], 1.0, 1.0, ValueError, "state must be finite"),
        ([math.nan, 0, 0, 0, 1, 0], 1.0, 0.0, ValueError, "state must be finite"),
        ([1, 0, 0, 0, math.inf, 0], math.nan, 1.0, ValueError, "state must be finite"),
        ([1, 0, 0, 0, 1, 0], math.inf, math.nan, ValueError, "time must be finite"),
        ([1, 0, 0, 0, 1, 0], 1.0, math.inf, ValueError, "mu must be finite"),
        ([1, 0, 0, 0, 1, 0], 1.0, 0.0, ValueError, "invalid mu: must be greater than zero"),
        ([1, 0, 0, 0, 1, 0], 0.0, -1.0, ValueError, "invalid mu: must be greater than zero"),
        ([0, 0, 0, 0, 1, 0], 1.0, 1.0, ox.SingularGeometryError, "singular geometry in two_body_propagation"),
        ([1e-170, 0, 0, 0, 1, 0], 0.0, 1.0, ox.SingularGeometryError, "singular geometry in two_body_propagation"),
    ],
)
def test_common_validation(f, state, dt, mu, error, text):
    with pytest.raises(error) as info:
        f(state, dt, mu)
    assert type(info.value) is error
    assert str(info.value) == text


@pytest.mark.parametrize("state", [[1.0, 0.0, 0.0, 0.0, 1.2, 0.0], [1.0, 0.0, 0.0, 0.0, 0.0, 1.0]], ids=["equatorial", "circular"])
def test_keplerian_refuses_what_has_no_elements(state):
    with pytest.raises(ox.SingularGeometryError, match=r"^singular geometry in cartesian_to_classical$"):
        ox.propagate_keplerian(state, 1.0, 1.0)
    assert relative_difference(ox.propagate_lagrangian(state, 1.0, 1.0), ox.propagate_universal(state, 1.0, 1.0))[0] < 1e-13


def test_state_length_comes_after_every_conversion():
    with pytest.raises(ValueError, match=r"^state: expected a sequence of length 6, got length 5$"):
        ox.propagate_lagrangian([1, 0, 0, 0, 1], 1.0, 1.0)
    with pytest.raises(TypeError) as info:
        ox.propagate_lagrangian([1, 0, 0, 0, 1], 1.0, "x")
    assert info.value.__notes__ == ["while processing 'mu'"]
    with pytest.raises(TypeError) as info:
        ox.propagate_universal("abcdef", 1.0, 1.0)
    assert info.value.__notes__ == ["while processing 'state'"]


def test_reynolds_checks_the_initial_state_first():
    good = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
    with pytest.raises(ValueError, match=r"^final_state: expected a sequence of length 6, got length 7$"):
        ox.state_transition_matrix_reynolds(good, good + [0.0], 1.0, 1.0)
    with pytest.raises(ValueError, match=r"^initial_state: expected a sequence of length 6, got length 5$"):
        ox.state_transition_matrix_reynolds(good[:5], good + [0.0], 1.0, 1.0)
    with pytest.raises(ValueError, match=r"^state must be finite$"):
        ox.state_transition_matrix_reynolds(good, [math.nan] * 6, 1.0, 1.0)
    with pytest.raises(ox.SingularGeometryError, match=r"^singular geometry in two_body_propagation$"):
        ox.state_transition_matrix_reynolds(good, [0, 0, 0, 1, 0, 0], 1.0, 1.0)
    with pytest.raises(ValueError, match=r"^time must be finite$"):
        ox.state_transition_matrix_reynolds(good, [0, 0, 0, 1, 0, 0], math.nan, 1.0)


def test_keyword_arguments():
    assert ox.propagate_lagrangian(state=INCLINED_LEO_STATE, time=10.0, mu=MU_EARTH) == ox.propagate_lagrangian(INCLINED_LEO_STATE, 10.0, MU_EARTH)
    assert ox.state_transition_matrix_reynolds(
        initial_state=INCLINED_LEO_STATE, final_state=INCLINED_LEO_STATE, time=0.0, mu=MU_EARTH
    ) == ox.state_transition_matrix_reynolds(INCLINED_LEO_STATE, INCLINED_LEO_STATE, 0.0, MU_EARTH)
    grid = ox.propagate_lagrangian_grid(state=INCLINED_LEO_STATE, time_grid=np.array([0.0, 1.0]), mu=MU_EARTH, workers=1)
    assert grid.shape == (2, 6)


# ---------------------------------------------------- batch and grid forms

BATCH_FORMS = BATCHES + [ox.propagate_lagrangian_with_stm_batch]


def mixed_cases(n=64):
    rng = np.random.default_rng(41)
    ell, tell = random_states(rng, n // 2, MU_EARTH, 7.0e6, False)
    hyp, thyp = random_states(rng, n // 2, MU_EARTH, 7.0e6, True)
    states = np.concatenate([ell, hyp])
    dt = np.concatenate([tell, thyp]) * rng.uniform(-1.0, 1.0, n)
    return states, dt


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_batch_equals_scalar_bit_for_bit(workers):
    states, dt = mixed_cases()
    given = states.copy()
    for batch, scalar in zip(BATCHES, PROPAGATORS):
        out = batch(states, dt, MU_EARTH, workers)
        assert out.shape == (len(states), 6) and out.dtype == np.float64
        # The batch works on its own copy of the rows: the argument is left alone.
        assert not np.shares_memory(out, states) and np.array_equal(bits(states), bits(given))
        assert np.array_equal(bits(out), bits([scalar(list(s), t, MU_EARTH) for s, t in zip(states, dt)]))
    finals, stms = ox.propagate_lagrangian_with_stm_batch(states, dt, MU_EARTH, workers)
    assert stms.shape == (len(states), 6, 6) and stms.strides == (288, 48, 8)
    for s, t, final, stm in zip(states, dt, finals, stms):
        f, m = ox.propagate_lagrangian_with_stm(list(s), t, MU_EARTH)
        assert np.array_equal(bits(final), bits(f)) and np.array_equal(bits(stm), bits(m))


# Final states pinned to the bit (mu = 1, as float.hex): each pair takes one
# path through the Lagrangian solve, so a faster form of any of them that
# changes a result shows here.
PINNED_LAGRANGIAN = [
    # ellipse, the last Newton step leaves the iterate as it was
    ([-1.1632259734447485, -0.6292880940615545, -0.48800582327685743, -0.2139940114896731, 0.16601354110598684,
      -0.018925791577586747], 123.80952645548503,
     ["-0x1.5edc5fdb779abp-1", "-0x1.4847a27d23e1dp-1", "-0x1.6c06621f20f6cp-2", "-0x1.774ad49dd25e2p-1",
      "-0x1.a8f91cc83efc1p-3", "-0x1.0a38784e0e7c8p-2"]),
    ([-1.643023371405677, -0.256730126365494, -0.9807473560440125, -0.051946567458609615, -0.3868256240261576,
      0.0062071182112773595], -0.21141899067872458,
     ["-0x1.a07c23ef5ed63p+0", "-0x1.64d1a19d7095bp-3", "-0x1.f53cc4db50644p-1", "-0x1.9d1cecd70e508p-4",
      "-0x1.92b3e465d86e5p-2", "-0x1.7a95d2f9e2b96p-6"]),
    # ellipse, the last step still moves the iterate
    ([0.6092164928327407, -0.3649087419473726, -0.15236188875684828, 0.07271442860164512, 0.030906941546042305,
      -0.259491823884546], -1202.659086352407,
     ["0x1.26a804ff26f63p-1", "-0x1.4e006171f861cp-2", "-0x1.a1d18e0a75a36p-3", "-0x1.5de3251d43180p-2",
      "0x1.1704ee8871781p-2", "-0x1.13148bd61e050p-3"]),
    ([0.6231718736925668, 0.12947113235560923, 0.7099438034419987, -0.2757371026524631, -0.10131143572826094,
      0.2379662562583809], 4.928021381907982,
     ["0x1.fa2b91bea8598p-2", "0x1.6a84df37ddb56p-4", "0x1.7b73fa009fed8p-1", "-0x1.024c530f4e746p-1",
      "-0x1.2aa8a7d59e8fap-3", "-0x1.ee6fedafd7d80p-5"]),
    # nearly radial ellipse: plain Newton fails, the bracketed solve answers
    ([-0.4353058634749465, -0.25077832016063184, -0.8646496627893534, 0.3415384646188135, -0.5511377434734281,
      1.2237551581213284], 536.0000825225875,
     ["0x1.36da98a5a8d2cp-2", "0x1.ce4f839b7eeaap-3", "0x1.21bd52568eae4p-1", "0x1.3b646d731e2a7p-1",
      "0x1.87d067b192916p+0", "0x1.7716e5999b8a8p-2"]),
    # nearly radial ellipse backwards, within the half turn behind
    ([-0.408923801954652, 1.8589597459060374, -0.3181673673585804, -0.21241554700389925, 0.9665785300151433,
      -0.16528953574670632], -24.004114380545637,
     ["-0x1.581f2ab7eada0p+1", "0x1.88194af8b3826p+3", "-0x1.0bd26dc1d9615p+1", "0x1.356bc59c5b1afp-4",
      "-0x1.6069d7e5b9198p-2", "0x1.e19bd07d91b68p-5"]),
    ([0.6145568169121677, 0.0035627053903772715, 0.3321998480907102, 1.0198848236309628, 0.006025786784507004,
      0.5514146130078753], 26.369806160165325,
     ["0x1.8821f46dc571ep-2", "0x1.302349c390c7bp-9", "0x1.a82490964e506p-3", "-0x1.8ae61de25c621p+0",
      "-0x1.2c530b3ece8edp-7", "-0x1.ab0a910763d28p-1"]),
    # hyperbola, the last step leaves the iterate as it was
    ([-1.0479265051202462, -0.3961903304730927, -1.091328901695709, -2.032813119307109, 0.3371785986898397,
      -1.664024906837049], 0.6270976190355013,
     ["-0x1.24e156fe5a31ep+1", "-0x1.67f80a7253191p-3", "-0x1.0cdd68163e51dp+1", "-0x1.f118c32a7f76bp+0",
      "0x1.6dd15db33a426p-2", "-0x1.933a0bcd948afp+0"]),
    ([-1.282491794740462, 0.9669722789332148, -0.36060836889927, -1.4565545677815983, -1.70403209128447,
      0.6316967061936092], -8.732485434272856,
     ["0x1.7da7b76dd0215p+3", "0x1.a7cf7571c91d2p+3", "-0x1.3a2df69552260p+2", "-0x1.7e08b0c690fa2p+0",
      "-0x1.5b1750b9adbacp+0", "0x1.012a23c1499ebp-1"]),
    # hyperbola, the last step still moves the iterate
    ([-0.8019314252534474, -1.324358995628145, -0.24836162209524854, 0.6306678570982822, 1.704069798734464,
      0.16455959898271227], -0.12296427857245897,
     ["-0x1.c1910c72466f1p-1", "-0x1.8810e4ed6e7a2p+0", "-0x1.12981f5e547d1p-2", "0x1.37a0b1096b823p-1",
      "0x1.aaad17131c31fp+0", "0x1.432581ba4a746p-3"]),
    ([1.6347830429585775, 0.27276877584472176, -1.2333286640307717, -0.9582652054360887, 1.6000190889991115,
      0.2028824405086084], -6.429842798344046,
     ["0x1.a5fce6dc0afdbp+2", "-0x1.31351ae25b73dp+3", "-0x1.d4b164a20d933p+0", "-0x1.71e9b28f3982dp-1",
      "0x1.7b3f7c17b61b9p+0", "0x1.258fe4bad6907p-4"]),
    # hyperbola beyond the reach of Newton's method from +-1: the universal variable answers
    ([1.0, 0.0, 0.0, 0.1, 1.6, 0.2], 200.0,
     ["-0x1.58470f2bda81ap+6", "0x1.11a4f702e9617p+7", "0x1.11a4f702e9617p+4", "-0x1.b4522bb54c534p-2",
      "0x1.514934367ff8ap-1", "0x1.514934367ff8ap-4"]),
    ([0.00480203554059914, -1.450358946694953, -0.46088236649286685, 2.9472161060898894, 3.5131453684470366,
      0.205462580848942], -46.84721647623673,
     ["-0x1.0f5938a8c77c7p+7", "-0x1.3f0ae7b51a16dp+7", "-0x1.1850c8c8edcdbp+3", "0x1.7263a77056920p+1",
      "0x1.af7159fa36783p+1", "0x1.6a1c4c1776a69p-3"]),
]


def test_lagrangian_final_states_keep_their_bits():
    states = np.array([case[0] for case in PINNED_LAGRANGIAN])
    dt = np.array([case[1] for case in PINNED_LAGRANGIAN])
    expected = [[float.fromhex(h) for h in case[2]] for case in PINNED_LAGRANGIAN]
    assert np.array_equal(bits([ox.propagate_lagrangian(list(s), t, 1.0) for s, t in zip(states, dt)]), bits(expected))
    assert np.array_equal(bits(ox.propagate_lagrangian_batch(states, dt, 1.0, 1)), bits(expected))
    finals, _ = ox.propagate_lagrangian_with_stm_batch(states, dt, 1.0, 1)
    assert np.array_equal(bits(finals), bits(expected))
    for s, t, e in zip(states, dt, expected):
        assert np.array_equal(bits(ox.propagate_lagrangian_grid(list(s), np.array([0.0, t]), 1.0)[1]), bits(e))


@pytest.mark.parametrize("workers", [1, 0])
def test_batch_of_interleaved_kinds_equals_scalar(workers):
    # Ellipses (Newton and bracketed), hyperbolas (Newton and universal), the
    # exact parabola and zero durations side by side, so that neighbouring rows
    # take different paths.
    parabola = [2.0, 0.0, 0.0, 0.0, 1.0, 0.0]
    rows, dts = [], []
    for i, (state, dt, _) in enumerate(PINNED_LAGRANGIAN):
        rows += [state, parabola, state, HYPERBOLIC_STATE]
        dts += [dt, 3.0 * (i + 1), 0.0, 200.0 * (-1) ** i]
    states, dt = np.array(rows), np.array(dts)
    out = ox.propagate_lagrangian_batch(states, dt, 1.0, workers)
    assert np.array_equal(bits(out), bits([ox.propagate_lagrangian(list(s), t, 1.0) for s, t in zip(states, dt)]))
    # A later failure of another kind does not hide an earlier one.
    dt[13] = math.nan
    states[17, :3] = 0.0
    with pytest.raises(ValueError, match=r"^time must be finite$"):
        ox.propagate_lagrangian_batch(states, dt, 1.0, workers)
    states[11, 4] = math.inf
    with pytest.raises(ValueError, match=r"^state must be finite$"):
        ox.propagate_lagrangian_batch(states, dt, 1.0, workers)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_grid_equals_scalar_bit_for_bit(workers):
    grid = np.array([10.0, 0.0, 20.0, -3000.0, 5400.0])
    out = ox.propagate_lagrangian_grid(INCLINED_LEO_STATE, grid, MU_EARTH, workers)
    assert out.shape == (5, 6)
    assert out[0].tolist() == INCLINED_LEO_STATE
    assert np.array_equal(bits(out), bits([ox.propagate_lagrangian(INCLINED_LEO_STATE, t - 10.0, MU_EARTH) for t in grid]))


def test_batch_accepts_any_strides():
    states, dt = mixed_cases(16)
    wide = np.zeros((len(states), 12))
    wide[:, ::2] = states
    longer = np.zeros(2 * len(dt))
    longer[::2] = dt
    assert np.array_equal(
        ox.propagate_lagrangian_batch(wide[:, ::2], longer[::2], MU_EARTH),
        ox.propagate_lagrangian_batch(states, dt, MU_EARTH),
    )
    assert np.array_equal(
        ox.propagate_lagrangian_batch(states[::-1], dt[::-1], MU_EARTH),
        ox.propagate_lagrangian_batch(states, dt, MU_EARTH)[::-1],
    )


@pytest.mark.parametrize("batch", BATCH_FORMS, ids=lambda f: f.__name__)
def test_batch_shape_and_count_checks(batch):
    with pytest.raises(ValueError, match=r"^times: expected an array of shape \(3,\) to match states, got shape \(4,\)$"):
        batch(np.zeros((3, 6)), np.zeros(4), 1.0, 2000)
    with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 6\), got shape \(3, 5\)$"):
        batch(np.zeros((3, 5)), np.zeros(4), 1.0)
    with pytest.raises(ValueError) as info:
        batch(np.ones((3, 6)), np.zeros((3, 1)), 1.0)
    assert info.value.args == ("times: expected an array of shape (N,), got shape (3, 1)",)
    assert info.value.__notes__ == ["while processing 'times'"]
    with pytest.raises(TypeError) as info:
        batch(np.ones((3, 6)), np.zeros(3, dtype=complex), 1.0)
    assert info.value.args == ("times: expected an array of real numbers, got ndarray of dtype complex128",)


@pytest.mark.parametrize("batch", BATCH_FORMS, ids=lambda f: f.__name__)
def test_batch_of_zero_cases(batch):
    out = batch(np.zeros((0, 6)), np.zeros(0), 1.0)
    if batch is ox.propagate_lagrangian_with_stm_batch:
        assert isinstance(out, tuple) and len(out) == 2
        assert out[0].shape == (0, 6) and out[1].shape == (0, 6, 6)
    else:
        assert out.shape == (0, 6)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        batch(np.zeros((0, 6)), np.zeros(0), 1.0, 2000)


def test_empty_grid_answers_before_the_workers_limit():
    assert ox.propagate_lagrangian_grid(INCLINED_LEO_STATE, np.zeros(0), MU_EARTH, 2000).shape == (0, 6)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.propagate_lagrangian_grid(INCLINED_LEO_STATE, np.zeros(1), MU_EARTH, 2000)
    with pytest.raises(ValueError, match=r"^state: expected a sequence of length 6, got length 5$"):
        ox.propagate_lagrangian_grid(INCLINED_LEO_STATE[:5], np.zeros(0), MU_EARTH, 2000)
    with pytest.raises(ValueError, match=r"^state must be finite$"):
        ox.propagate_lagrangian_grid([math.nan] * 6, np.zeros(1), MU_EARTH)


@pytest.mark.parametrize("workers", [1, 0, 8])
@pytest.mark.parametrize("batch", BATCH_FORMS, ids=lambda f: f.__name__)
def test_lowest_failing_case_wins(batch, workers):
    states = np.tile(np.array([[7.0e6, 0.0, 1.0e5, 0.0, 7500.0, 1000.0]]), (8, 1))
    states[2, :3] = 0.0  # singular position
    states[5, 0] = math.nan  # non-finite state
    with pytest.raises(ox.SingularGeometryError, match=r"^singular geometry in two_body_propagation$"):
        batch(states, np.full(8, 60.0), MU_EARTH, workers)
    states[2, :3] = [7.0e6, 0.0, 1.0e5]
    with pytest.raises(ValueError, match=r"^state must be finite$"):
        batch(states, np.full(8, 60.0), MU_EARTH, workers)


def test_stm_batch_returns_a_tuple_of_arrays():
    states, dt = mixed_cases(8)
    result = ox.propagate_lagrangian_with_stm_batch(states, dt, MU_EARTH)
    assert type(result) is tuple and len(result) == 2
    finals, stms = result
    assert type(finals) is np.ndarray and finals.shape == (len(states), 6)
    assert type(stms) is np.ndarray and stms.flags["C_CONTIGUOUS"]


@pytest.mark.build_tree
def test_record_of_an_arc_in_its_own_frame_is_in_the_callers_units():
    """tests/cpp/two_body_record.cpp: an arc posed far from its own units,
    and so propagated in a frame of its own, gives the record of the same arc
    posed in its own units, every field scaled exactly by its dimension."""
    assert check_output("two_body_record")[-1].endswith("failures 0")
