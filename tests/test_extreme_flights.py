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
from support import FAR_OUT_ARCS, STATE_FORMS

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

ARCS = {**STRAIGHT_ARCS, **FAR_OUT_ARCS}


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


# ------------------------------------------------- flights through the centre

def radial_reference(state, dt, mu, digits):
    """The flight aimed at the centre as the rectilinear orbit: in along the
    line, through the centre and out again, from r = a (cosh H - 1) and
    t = sqrt(a^3 / mu) (sinh H - H) with t and H counted from the centre."""
    with mpmath.workdps(digits):
        s, t, m = [mpmath.mpf(v) for v in state], mpmath.mpf(dt), mpmath.mpf(mu)
        r0 = mpmath.norm(s[:3])
        along = [c / r0 for c in s[:3]]
        energy = mpmath.fdot(s[3:], s[3:]) / 2 - m / r0
        a = m / (2 * energy)
        scale = mpmath.sqrt(a**3 / m)

        def elapsed(radius):
            h = mpmath.acosh(1 + radius / a)
            return scale * (mpmath.sinh(h) - h)

        after = t - elapsed(r0) if t > 0 else -(t + elapsed(r0))  # time past the centre; < 0 before it
        target = abs(after) / scale
        # Newton's method on the convex sinh H - H (>= H^3 / 6), from above
        # the root or, for a long flight, from just below it.
        h = mpmath.cbrt(6 * target) if target < 1 else mpmath.log(2 * target + 2)
        for _ in range(400):
            step = (mpmath.sinh(h) - h - target) / (mpmath.cosh(h) - 1)
            h -= step
            if abs(step) <= abs(h) * mpmath.eps:
                break
        radius = a * (mpmath.cosh(h) - 1)
        speed = mpmath.sqrt(2 * (energy + m / radius))
        outwards = 1 if after > 0 else -1
        if t < 0:
            outwards = -outwards
        return [radius * c for c in along] + [outwards * speed * c for c in along]


def line_conditioning(state, dt):
    """How far one rounding of each input moves a flight that gravity does not
    bend (dR/dR0 = I, dR/dV0 = dt I, dR/dt = V, dV/dV0 = I): a lower bound of
    the conditioning of a flight along or through the centre."""
    position = [math.ulp(state[i]) / 2 + abs(dt) * math.ulp(state[i + 3]) / 2 + abs(state[i + 3]) * math.ulp(dt) / 2
                for i in range(3)]
    return math.hypot(*position), math.hypot(*[math.ulp(v) / 2 for v in state[3:]])


# Aimed at the centre from r0 = 1 at 1e100 and 1e150 times the circular speed
# (mu = 1): the solve flew straight through the centre, or refused.
THROUGH_CENTRE = {
    "radial_1e100_past": ([1.0, 0.0, 0.0, -1e100, 0.0, 0.0], 1.001e-100, 1.0),
    "radial_1e100_back": ([1.0, 0.0, 0.0, -1e100, 0.0, 0.0], 2e-100, 1.0),
    "radial_1e100_far": ([1.0, 0.0, 0.0, -1e100, 0.0, 0.0], 1e-97, 1.0),
    "diagonal_1e150_back": ([1.0, 1.0, 1.0, -1e150, -1e150, -1e150], 3e-150, 1.0),
    "radial_1e150_backwards": ([0.0, -2.0, 0.0, 0.0, -1e150, 0.0], -5e-150, 1.0),
}


@pytest.mark.parametrize("form", STATE_FORMS)
@pytest.mark.parametrize("name", THROUGH_CENTRE)
def test_flight_through_the_centre_within_its_conditioning(name, form):
    state, dt, mu = THROUGH_CENTRE[name]
    exact = radial_reference(state, dt, mu, 400)
    position_move, velocity_move = line_conditioning(state, dt)
    position_error, velocity_error = ref.block_errors([float(v) for v in STATE_FORMS[form](state, dt, mu)], exact)
    assert position_error <= CONDITIONING_MULTIPLE * position_move
    assert velocity_error <= CONDITIONING_MULTIPLE * velocity_move


# --------------------------------------------------------------- refusals

# Valid inputs whose solve is refused: a hyperbola carried beyond 1e306, an
# escape flown back over 1e308 (its Stumpff series leave the doubles), a
# steep inbound flyby over 1e303. The module before answered with a ValueError
# ("delta_mean_anomaly must be finite") or an error naming the part of the
# solve that failed ("stumpff_s", "propagate_universal" for the Lagrangian).
REFUSED = {
    "hyperbola_1e306": ([1.0, 0.0, 0.0, 0.0, 3.0, 0.0], 1e306, 1.0),
    "escape_back_1e308": ([1.0, 0.0, 0.0, 1e-4, 0.0, 0.0], -1e308, 1e-10),
    "steep_inbound_1e303": ([7e6, 0.0, 0.0, -3776220000.0, 168966000.0, 0.0], 1e303, 1e-10),
}


@pytest.mark.parametrize("form", STATE_FORMS)
@pytest.mark.parametrize("name", REFUSED)
def test_refusal_names_the_propagation(name, form):
    state, dt, mu = REFUSED[name]
    with pytest.raises(OverflowError, match=f"^floating-point overflow in {FORM_NAMES[form]}$"):
        STATE_FORMS[form](state, dt, mu)


# Conics from a third of the circular speed to 1e150 times it, aimed in, out,
# across and at the centre, over durations from 1e-3 to 1e307 both ways, under
# three mu: each answered with a finite state or refused by name, never with a
# ValueError.
def grid_flights():
    directions = {"across": (0.0, 1.0, 0.0), "out": (0.6, 0.8, 0.0), "in": (-0.6, 0.8, 0.0),
                  "at_centre": (-1.0, 0.0, 0.0), "steep_in": (-0.999, 0.0447101778, 0.0)}
    flights = []
    for mu in (1e-10, 1.0, 3.986e14):
        for ratio in (0.3, 1.5, 1e3, 1e12, 1e60, 1e150):
            speed = ratio * math.sqrt(mu)
            if not speed < 1e300:
                continue
            for direction in directions.values():
                state = [1.0, 0.0, 0.0] + [c * speed for c in direction]
                flights += [(state, sign * 10.0**k, mu) for k in (-3, 0, 100, 200, 290, 303, 307) for sign in (1, -1)]
    return flights


@pytest.mark.parametrize("form", ["lagrangian", "universal", "lagrangian_batch", "universal_batch"])
def test_valid_flights_answered_or_refused_by_name(form):
    refused = []
    for state, dt, mu in grid_flights():
        try:
            got = STATE_FORMS[form](state, dt, mu)
        except (OverflowError, ox.ConvergenceError, ox.SingularGeometryError) as error:
            assert FORM_NAMES[form] in str(error), (state, dt, mu, str(error))
            refused.append(error)
            continue
        assert np.all(np.isfinite(got)), (state, dt, mu)
    assert len(refused) < len(grid_flights()) / 2


# An ellipse flown for more revolutions than the doubles count (the mean
# anomaly swept, dt n, beyond them): the Lagrangian drops whole revolutions as
# the universal variable does, with its bits, on the orbit.
@pytest.mark.parametrize("dt", [1e305, -1e305, 1.7e308])
def test_mean_anomaly_beyond_the_doubles(dt):
    mu = 3.986e14
    state = [1.0, 0.0, 0.0, 0.0, 0.3 * math.sqrt(mu), 0.0]
    got = ox.propagate_lagrangian(state, dt, mu)
    assert list(got) == list(ox.propagate_universal(state, dt, mu))
    energy = lambda s: float(np.dot(s[3:], s[3:])) / 2 - mu / float(np.linalg.norm(s[:3]))  # noqa: E731
    assert energy(got) == pytest.approx(energy(state), rel=1e-12)
    assert np.cross(got[:3], got[3:]) == pytest.approx(np.cross(state[:3], state[3:]), rel=1e-12)
