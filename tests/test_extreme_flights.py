"""Flights far faster than gravity can bend, and flights whose anomaly or
answer leaves the doubles, against a high-precision universal-variable
solution (two_body_reference).

At 1e30 or more times the circular speed the universal anomaly is some
sqrt(mu / (v^2 r0)) of the conic's own scale, and the powers of it that
Kepler's equation sums span more than the doubles hold: the solve can
settle on a root of round-off. Gravity then moves the velocity by far less
than an ulp over the whole arc (at most 2 mu / h, the hodograph's diameter),
and the answer is R0 + V0 dt and V0. Every form of the propagation must come
within 100 times the distance by which one rounding of the inputs moves the
answer, or refuse with an error that names it; a valid input never gets a
ValueError."""

import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
import two_body_reference as ref

CONDITIONING_MULTIPLE = 100


def reference_digits(state, mu):
    """Enough digits for the reference: Kepler's equation cancels by about
    v^2 r0 / mu on these flights."""
    r0 = math.hypot(*state[:3])
    v = math.hypot(*state[3:])
    ratio = v / math.sqrt(mu / r0) if mu / r0 > 0 else math.inf
    return 60 + int(2.2 * math.log10(max(ratio, 1.0))) if math.isfinite(ratio) else 400


def inbound(speed, duration):
    """From 1e6 along x, flying in at `speed`, 1 degree off the centre, under
    mu = 1e-3; the closest approach comes at about 1e6 / speed."""
    return [1e6, 0.0, 0.0, -speed, 1.745e-8 * speed, 0.0], duration, 1e-3


# Each arc failed on the module before: a wrong state, a ValueError, or (for
# the universal variable) a refusal of an answer among the doubles.
STRAIGHT_ARCS = {
    # Any direction at 1e115 times the circular speed: the solve of both
    # propagators returned [-1.8e78, 0.15, 0, -1.00006, 0, 0].
    "issue_mu1e-230": ([1.0, 0.0, 0.0, -0.954, 0.3, 0.0], 0.5, 1e-230),
    # A ValueError ("delta_mean_anomaly must be finite") from the Lagrangian.
    "tangent_1e103": ([1.0, 0.0, 0.0, 0.0, 1e103, 0.0], 0.5, 1.0),
    # Inbound passages: the velocity turned 45 degrees, or its transverse
    # component 21 % small, or 3.4e-6 off; the universal variable refused.
    "inbound_1e65_after": inbound(3.1622776601683793e65, 3.162277660168379e20),
    "inbound_1e65_far": inbound(3.1622776601683793e65, 3.1622776601683797e90),
    "inbound_1e45_far": inbound(1e45, 1e87),
    "inbound_1e65_short": inbound(1e65, 1e-12),
    # A mean anomaly beyond the doubles: a ValueError from the Lagrangian,
    # an OverflowError from the universal variable.
    "tangent_1e12_long": ([1.0, 0.0, 0.0, 0.0, 1e7, 0.0], 1e284, 1e-10),
}

ARCS = {**STRAIGHT_ARCS}


def one(rows):
    return np.array([rows])


STATE_FORMS = {
    "lagrangian": ox.propagate_lagrangian,
    "universal": ox.propagate_universal,
    "lagrangian_batch": lambda s, t, mu: ox.propagate_lagrangian_batch(one(s), np.array([t]), mu)[0],
    "universal_batch": lambda s, t, mu: ox.propagate_universal_batch(one(s), np.array([t]), mu)[0],
    "lagrangian_grid": lambda s, t, mu: ox.propagate_lagrangian_grid(s, np.array([0.0, t]), mu)[1],
}
# The name each form's refusal carries.
FORM_NAMES = {"lagrangian": "propagate_lagrangian", "universal": "propagate_universal",
              "lagrangian_batch": "propagate_lagrangian", "universal_batch": "propagate_universal",
              "lagrangian_grid": "propagate_lagrangian"}


@pytest.fixture(scope="module")
def references():
    """Each arc's final state and conditioning, computed once."""
    cache = {}

    def get(name):
        if name not in cache:
            state, dt, mu = ARCS[name]
            end, stm, d_t, d_mu = ref.solution(state, dt, mu, digits=reference_digits(state, mu))
            cache[name] = end, ref.conditioning(state, dt, mu, stm, d_t, d_mu)
        return cache[name]

    return get


@pytest.mark.parametrize("name", ARCS)
def test_reference_holds_at_more_digits(name):
    state, dt, mu = ARCS[name]
    digits = reference_digits(state, mu)
    low, high = ref.final_state(state, dt, mu, digits), ref.final_state(state, dt, mu, digits + 60)
    with mpmath.workdps(digits + 60):
        for block in (slice(0, 3), slice(3, 6)):
            error = mpmath.norm([a - b for a, b in zip(low[block], high[block])])
            assert error <= mpmath.norm(high[block]) * mpmath.mpf(10) ** -40


@pytest.mark.parametrize("form", STATE_FORMS)
@pytest.mark.parametrize("name", ARCS)
def test_final_state_within_its_conditioning(name, form, references):
    state, dt, mu = ARCS[name]
    exact, (position_move, velocity_move) = references(name)
    got = [float(v) for v in STATE_FORMS[form](state, dt, mu)]
    position_error, velocity_error = ref.block_errors(got, exact)
    assert position_error <= CONDITIONING_MULTIPLE * position_move
    assert velocity_error <= CONDITIONING_MULTIPLE * velocity_move
