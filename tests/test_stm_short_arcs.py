"""The Lagrangian state-transition matrix over short arcs.

Over an arc that sweeps a small anomaly the matrix is the identity plus
blocks of the size of the arc: the coefficients it is made of (1 - F, G - dt,
Fdot, Gdot - 1) are differences from their limits that the propagation only
fixes to about eps/|x| of their size. Each 3x3 block is checked here against a
70-digit universal-variable propagation differentiated by central differences,
to within a few ulps of the block's largest entry, over elliptic, hyperbolic,
strongly hyperbolic and nearly parabolic arcs of mean anomaly from 1e-8 to
0.6 swept, forwards and backwards; the with-STM and batch forms give the same
bits as the scalar one. Elliptic arcs backwards, and from near periapsis,
have their end state checked against the same reference."""

import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from support import EPS
from two_body_reference import final_state, stumpff

DIGITS = 70
# The largest error of a block over its largest entry, in ulps of 1. The
# diagonal blocks are I + O(arc) and come within an ulp; the velocity-position
# block sums four terms the size of Fdot, and takes a few.
BLOCK_ULPS = 8


def universal_state(state, dt, mu, chi):
    """The final state by the universal variable, Newton's method on Kepler's
    equation from `chi` (derivative r > 0); returns the state and the root."""
    r0v, v0v = state[:3], state[3:]
    r0 = mpmath.sqrt(mpmath.fdot(r0v, r0v))
    root_mu = mpmath.sqrt(mu)
    sigma = mpmath.fdot(r0v, v0v) / root_mu
    alpha = 2 / r0 - mpmath.fdot(v0v, v0v) / mu
    for _ in range(200):
        c3, c2 = stumpff(alpha * chi**2)
        f = r0 * chi + sigma * chi**2 * c2 + (1 - alpha * r0) * chi**3 * c3 - root_mu * dt
        r = r0 + sigma * chi * (1 - alpha * chi**2 * c3) + (1 - alpha * r0) * chi**2 * c2
        step = f / r
        chi -= step
        if abs(step) <= mpmath.eps * abs(chi) * 2**8:
            break
    else:
        raise AssertionError("the reference did not converge")
    c3, c2 = stumpff(alpha * chi**2)
    f, g = 1 - chi**2 / r0 * c2, dt - chi**3 / root_mu * c3
    position = [f * a + g * b for a, b in zip(r0v, v0v)]
    r = mpmath.sqrt(mpmath.fdot(position, position))
    f_dot = root_mu / (r * r0) * chi * (alpha * chi**2 * c3 - 1)
    g_dot = 1 - chi**2 / r * c2
    return position + [f_dot * a + g_dot * b for a, b in zip(r0v, v0v)], chi


def reference_stm(state, dt, mu):
    """d(final state)/d(initial state) from the exact doubles given: central
    differences of the 70-digit propagation, step 1e-25 of |r0| or |v0|
    (truncation and round-off both far below 1e-40)."""
    with mpmath.workdps(DIGITS):
        s = [mpmath.mpf(c) for c in state]
        t, m = mpmath.mpf(dt), mpmath.mpf(mu)
        _, chi = universal_state(s, t, m, mpmath.sqrt(m) * t / mpmath.sqrt(mpmath.fdot(s[:3], s[:3])))
        scales = [mpmath.sqrt(mpmath.fdot(s[:3], s[:3]))] * 3 + [mpmath.sqrt(mpmath.fdot(s[3:], s[3:]))] * 3
        columns = []
        for j in range(6):
            h = mpmath.mpf(10) ** -25 * scales[j]
            plus, minus = list(s), list(s)
            plus[j] += h
            minus[j] -= h
            forward = universal_state(plus, t, m, chi)[0]
            backward = universal_state(minus, t, m, chi)[0]
            columns.append([(a - b) / (2 * h) for a, b in zip(forward, backward)])
        # Entry and residual, so that the error of a double is formed exactly.
        high = np.array([[float(columns[j][i]) for j in range(6)] for i in range(6)])
        low = np.array([[float(columns[j][i] - mpmath.mpf(high[i, j])) for j in range(6)] for i in range(6)])
    return high, low


def block_errors(stm, high, low):
    """Each 3x3 block's largest error over its largest reference entry."""
    error = np.abs((np.asarray(stm) - high) - low)
    return {
        name: error[rows, cols].max() / np.abs(high[rows, cols]).max()
        for name, rows, cols in [
            ("rr", slice(0, 3), slice(0, 3)),
            ("rv", slice(0, 3), slice(3, 6)),
            ("vr", slice(3, 6), slice(0, 3)),
            ("vv", slice(3, 6), slice(3, 6)),
        ]
    }


def escape_fraction(r0, fraction, direction):
    """A state at radius r0 (mu = 1) with speed fraction * escape speed along
    `direction` (not normalised), position along (1, 0.4, -0.3)."""
    p = np.array([1.0, 0.4, -0.3])
    d = np.array(direction, dtype=float)
    speed = fraction * math.sqrt(2.0 / r0)
    return [float(c) for c in np.concatenate([r0 * p / np.linalg.norm(p), speed * d / np.linalg.norm(d)])]


# (name, state with mu = 1, time unit, largest sweep): the time unit is the
# mean motion's inverse sqrt(|a|^3), or sqrt(r0^3) on the nearly parabolic
# states, whose mean motion is nearly zero. From periapsis of an eccentric
# orbit an arc of mean anomaly 0.1 sweeps an eccentric anomaly of about 1.
ARC_STARTS = [
    ("ellipse", escape_fraction(1.0, 0.8, [0.2, 1.0, 0.5]), False, 1.0),
    ("eccentric", escape_fraction(0.6, 0.97, [-0.4, 1.0, 0.1]), False, 0.1),
    ("hyperbola", escape_fraction(1.3, 1.4, [0.5, 1.0, -0.2]), False, 1.0),
    # A fast flyby, r0/|a| about 500: the arc of the report that showed the loss.
    ("fast", [4.19644139871079, 4.5660790683332575, 3.449391812874665,
              -4.1097760308422595, -6.414290447286233, -3.5772681982115877], False, 1.0),
    ("strongly-hyperbolic", escape_fraction(1.0, 2000.0, [0.3, 1.0, 0.2]), False, 1.0),
    ("near-escape-ellipse", escape_fraction(1.0, 1.0 - 1e-7, [0.6, 1.0, 0.0]), True, 1.0),
    ("near-escape-hyperbola", escape_fraction(1.0, 1.0 + 1e-7, [-0.6, 1.0, 0.3]), True, 1.0),
]
SWEEPS = [1e-8, -3e-7, 1e-5, -1e-4, 3e-3, -2e-2, 0.1, -0.3, 0.6]


def time_unit(state, nearly_parabolic):
    r0 = float(np.linalg.norm(state[:3]))
    if nearly_parabolic:
        return r0**1.5
    a = -1.0 / (float(np.dot(state[3:], state[3:])) - 2.0 / r0)
    return abs(a) ** 1.5


ARCS = [
    pytest.param(state, sweep * time_unit(state, nearly_parabolic), id=f"{name}-{sweep:g}")
    for name, state, nearly_parabolic, largest in ARC_STARTS
    for sweep in SWEEPS
    if abs(sweep) <= largest
]


@pytest.mark.parametrize("state, dt", ARCS)
def test_blocks_within_a_few_ulps_of_high_precision(state, dt):
    stm = ox.state_transition_matrix_lagrangian(state, dt, 1.0)
    high, low = reference_stm(state, dt, 1.0)
    errors = block_errors(stm, high, low)
    assert max(errors.values()) <= BLOCK_ULPS * EPS, {k: v / EPS for k, v in errors.items()}
    final, with_stm = ox.propagate_lagrangian_with_stm(state, dt, 1.0)
    assert with_stm == stm and final == ox.propagate_lagrangian(state, dt, 1.0)


@pytest.mark.parametrize("workers", [1, 3])
def test_batch_gives_the_scalar_bits(workers):
    states = np.array([arc.values[0] for arc in ARCS])
    durations = np.array([arc.values[1] for arc in ARCS])
    finals, stms = ox.propagate_lagrangian_with_stm_batch(states, durations, 1.0, workers)
    for k, (state, dt) in enumerate(zip(states, durations)):
        final, stm = ox.propagate_lagrangian_with_stm(list(state), float(dt), 1.0)
        assert np.array_equal(np.array(stm).view(np.int64), stms[k].view(np.int64))
        assert np.array_equal(np.array(final).view(np.int64), finals[k].view(np.int64))


def reference_state(state, dt, mu):
    """The 70-digit final state from the exact doubles given, as doubles and
    residuals."""
    final = final_state(list(state), dt, mu, DIGITS)
    with mpmath.workdps(DIGITS):
        high = np.array([float(c) for c in final])
        low = np.array([float(c - mpmath.mpf(h)) for c, h in zip(final, high)])
    return high, low


# The largest error of the position or the velocity over its largest
# component, in ulps of 1. These arcs are conditioned to within an ulp or two:
# a rounding of the inputs moves their end state by about that much.
STATE_ULPS = 8

# (name, state, mu, period): elliptic arcs for the runs backwards and from
# near periapsis. Backwards, a short arc must keep its own mean anomaly, not
# one of nearly a whole turn; from near the periapsis of an eccentric
# ellipse the anomaly sweeps about a / r0 times faster than the mean anomaly.
BACKWARDS_ORBITS = [
    ("ellipse", escape_fraction(1.0, 0.8, [0.2, 1.0, 0.5]), 1.0),
    ("eccentric", escape_fraction(0.6, 0.97, [-0.4, 1.0, 0.1]), 1.0),
    # a / r0 = 50, just past periapsis.
    ("from-periapsis", escape_fraction(1.0, math.sqrt(0.99), [0.05, 1.0, 0.0]), 1.0),
    # a / r0 = 16, inbound.
    ("towards-periapsis", escape_fraction(1.0, math.sqrt(0.96875), [-0.3, 1.0, 0.2]), 1.0),
    ("leo-si", [7.0e6, 0.0, 0.0, 0.0, 7500.0, 1000.0], ox.MU_EARTH),
]
TURNS = [-1e-10, -3e-7, -1e-4, 1e-4]


def period_of(state, mu):
    r0 = float(np.linalg.norm(state[:3]))
    a = -mu / (float(np.dot(state[3:], state[3:])) - 2.0 * mu / r0)
    return 2.0 * math.pi * math.sqrt(a**3 / mu)


BACKWARDS_ARCS = [
    pytest.param(state, turns * period_of(state, mu), mu, id=f"{name}-{turns:g}")
    for name, state, mu in BACKWARDS_ORBITS
    for turns in TURNS
] + [
    # A short arc backwards on a moderately eccentric ellipse: the end state
    # was once 100 ulps off, its anomaly taken as nearly a whole turn.
    pytest.param([0.059938910724548954, -0.09904790856769478, -0.018077389960555253,
                  1.6148334296211322, 1.8383259338004758, -3.175118121267882],
                 -3.0790992006589863e-09, 1.0, id="reported"),
]


@pytest.mark.parametrize("state, dt, mu", BACKWARDS_ARCS)
def test_elliptic_arcs_backwards_and_from_periapsis_within_a_few_ulps(state, dt, mu):
    final, stm = ox.propagate_lagrangian_with_stm(state, dt, mu)
    assert final == ox.propagate_lagrangian(state, dt, mu)
    high, low = reference_state(state, dt, mu)
    error = np.abs((np.asarray(final) - high) - low)
    errors = {name: error[part].max() / np.abs(high[part]).max()
              for name, part in [("r", slice(0, 3)), ("v", slice(3, 6))]}
    assert max(errors.values()) <= STATE_ULPS * EPS, {k: v / EPS for k, v in errors.items()}
    if mu == 1.0:
        stm_high, stm_low = reference_stm(state, dt, mu)
        stm_errors = block_errors(stm, stm_high, stm_low)
        assert max(stm_errors.values()) <= BLOCK_ULPS * EPS, {k: v / EPS for k, v in stm_errors.items()}
