"""Hyperbolas through a close periapsis, and extreme hyperbolas over very long
times, against a 70-digit universal-variable solution (two_body_reference).

An inbound hyperbola aimed at the centre with a tiny impact parameter swings
round a periapsis far inside r0 and comes back out nearly the way it came:
R0 and V0 are nearly parallel, and the Lagrange coefficients of
R = f R0 + g V0 are millions of times larger than the final position. An
outbound hyperbola at many times the circular speed sweeps a universal
anomaly far below 1 however long it flies. Each answer below is well
conditioned; every form of the propagation must come within 100 times the
distance by which one rounding of the inputs moves it."""

import functools
import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
import two_body_reference as ref
from support import EPS, STATE_FORMS, one
from test_propagation import STM_REFUSED

CONDITIONING_MULTIPLE = 100


def aimed_at_centre(speed, impact, duration):
    """mu = 1, r0 = 1 along x, flying in at `speed` with sin(angle from the
    radial) = `impact`, for `duration` / speed (through periapsis for
    duration > 1)."""
    return [1.0, 0.0, 0.0, -speed * math.sqrt(1.0 - impact * impact), speed * impact, 0.0], duration / speed, 1.0


def backwards(state, dt, mu):
    """The same arc given from its final state, flown back."""
    final = [float(v) for v in ref.final_state(state, dt, mu)]
    return final, -dt, mu


def turned(state, dt, mu):
    """The arc in a frame turned off the axes (its inputs rounded there)."""
    rotation = np.linalg.qr(np.array([[0.3, -0.5, 0.8], [0.9, 0.1, -0.2], [0.1, 0.7, 0.4]]))[0]
    r, v = rotation @ np.array(state[:3]), rotation @ np.array(state[3:])
    return [float(c) for c in np.concatenate([r, v])], dt, mu


CLOSE_ARCS = {
    "s100_b1e-6": aimed_at_centre(100.0, 1e-6, 100.0),
    "s300_b1e-8": aimed_at_centre(300.0, 1e-8, 10.0),
    "s1e3_b1e-10": aimed_at_centre(1e3, 1e-10, 2.0),
    "s3e3_b1e-8": aimed_at_centre(3e3, 1e-8, 1e4),
    "s1e4_b1e-10_far": aimed_at_centre(1e4, 1e-10, 1e6),
    "s1e5_b1e-10": aimed_at_centre(1e5, 1e-10, 10.0),
    "s1e5_b1e-8_far": aimed_at_centre(1e5, 1e-8, 1e6),
    "s1e6_b1e-10": aimed_at_centre(1e6, 1e-10, 100.0),
    "periapsis_1e-8": ([1, 0, 0, -9999.999999999998, 0.00017453292711418352, 0], 100.0, 1.0),
    "fast_flyby": ([1, 0, 0, -99999.99999999999, 0.0017453292711418352, 0], 0.1, 1.0),
    "fast_flyby_other_units": ([1e6, 0, 0, -3.162277660168379, 5.5192157637697856e-08, 0], 316227766.0168379, 1.0),
    "s1e3_b1e-8_backwards": backwards(*aimed_at_centre(1e3, 1e-8, 100.0)),
    "s1e5_b1e-10_turned": turned(*aimed_at_centre(1e5, 1e-10, 10.0)),
    # Off the axes, where the solve's residual is round-off over the whole
    # swing (h about 5e-6 and 6e-5).
    "off_axis_s3.6e4": ([0.9195834443608789, 0.3928947554465219, 0.0, -33232.19429426576, -14198.553622723497, 0.0],
                        1.2571113737222395, 1.0),
    "off_axis_s1.7e4": ([-0.7159809588149775, -0.6981198082094401, 0.0, 12446.206009980704, 12135.717839255629, 0.0],
                        1.6235840013053782, 1.0),
}

FAR_ARCS = {
    "tangent_1e30": ([1, 0, 0, 0, 1e30, 0], 1e81, 1.0),
    "radial_1e12": ([1, 0, 0, 1e12, 0, 0], 1e18, 1.0),
    "radial_1e15": ([1, 0, 0, 1e15, 0, 0], 1e25, 1.0),
    "tangent_1e20": ([1, 0, 0, 0, 1e20, 0], 1e60, 1.0),
    "radial_1e60_backwards": ([1, 0, 0, -1e60, 0, 0], -1e80, 1.0),
    "tangent_1e12_turned": turned([1, 0, 0, 0, 1e12, 0], 1e28, 1.0),
    # Gravity too weak to bend the line by an ulp, where the universal
    # anomaly's powers span more than the doubles hold.
    "straight_mu1e-300": ([0.3, -1.0, 0.2, 0.1, 0.7, -0.4], 3.5, 1e-300),
    "straight_mu_subnormal": ([0.3, -1.0, 0.2, 0.1, 0.7, -0.4], -1e6, 5e-324),
}

ARCS = {**CLOSE_ARCS, **FAR_ARCS}


# The forms that also give the transition matrix: (state, matrix).
STM_FORMS = {
    "with_stm": ox.propagate_lagrangian_with_stm,
    "with_stm_batch": lambda s, t, mu: [a[0] for a in ox.propagate_lagrangian_with_stm_batch(one(s), np.array([t]), mu)],
}


@pytest.fixture(scope="module")
def references():
    """Each arc's 70-digit final state and conditioning, computed once."""

    def solved(name):
        state, dt, mu = ARCS[name]
        end, stm, d_t, d_mu = ref.solution(state, dt, mu)
        return end, stm, ref.conditioning(state, dt, mu, stm, d_t, d_mu)

    return functools.cache(solved)


@pytest.mark.parametrize("name", ARCS)
def test_reference_holds_at_120_digits(name):
    state, dt, mu = ARCS[name]
    low, high = ref.final_state(state, dt, mu), ref.final_state(state, dt, mu, digits=120)
    with mpmath.workdps(120):
        for block in (slice(0, 3), slice(3, 6)):
            error = mpmath.norm([a - b for a, b in zip(low[block], high[block])])
            assert error <= mpmath.norm(high[block]) * mpmath.mpf(10) ** -50


def assert_within_conditioning(got, name, references):
    exact, _, (position_move, velocity_move) = references(name)
    position_error, velocity_error = ref.block_errors([float(v) for v in got], exact)
    assert position_error <= CONDITIONING_MULTIPLE * position_move
    assert velocity_error <= CONDITIONING_MULTIPLE * velocity_move


@pytest.mark.parametrize("form", STATE_FORMS)
@pytest.mark.parametrize("name", ARCS)
def test_final_state_within_its_conditioning(name, form, references):
    state, dt, mu = ARCS[name]
    assert_within_conditioning(STATE_FORMS[form](state, dt, mu), name, references)


# Arcs whose transition matrix is refused: none. (The extreme hyperbolas,
# whose closed forms cancel far beyond the matrix's own size, were refused;
# the uniform form gives them.)
MATRIX_REFUSED = set()


def within_conditioning(move, size):
    """CONDITIONING_MULTIPLE times a block's conditioning, at least half an
    ulp of its largest entry."""
    return CONDITIONING_MULTIPLE * max(move, EPS / 2 * size)


def within_twice_conditioning(move, size):
    """Twice a block's conditioning, at least half an ulp of its largest
    entry: a matrix formed in double-doubles and rounded once."""
    return 2 * max(move, EPS / 2 * size)


def assert_matrix_within(got, state, dt, mu, stm=None, bound=within_conditioning):
    """Each block of `got` within bound(its conditioning, its largest entry)
    of the reference matrix (`stm`, or solved here)."""
    digits = ref.digits_for(state, mu)
    if stm is None:
        _, stm, _, _ = ref.solution(state, dt, mu, digits)
    moves = ref.matrix_conditioning(state, dt, mu, stm, digits)
    for block, (error, size) in ref.stm_block_errors(got, stm).items():
        assert error <= bound(moves[block], size), block


@pytest.mark.parametrize("form", STM_FORMS)
@pytest.mark.parametrize("name", ARCS)
def test_with_matrix_the_state_is_right_or_the_matrix_refused(name, form, references):
    state, dt, mu = ARCS[name]
    if name in MATRIX_REFUSED:
        with pytest.raises(OverflowError, match="state_transition_matrix_lagrangian"):
            STM_FORMS[form](state, dt, mu)
        return
    assert_within_conditioning(STM_FORMS[form](state, dt, mu)[0], name, references)


@pytest.mark.parametrize("name", sorted(set(CLOSE_ARCS) - MATRIX_REFUSED))
def test_close_passage_matrix_within_its_conditioning(name, references):
    state, dt, mu = CLOSE_ARCS[name]
    assert_matrix_within(ox.propagate_lagrangian_with_stm(state, dt, mu)[1], state, dt, mu, stm=references(name)[1],
                         bound=within_twice_conditioning)


def outbound(speed, impact, duration):
    """mu = 1, r0 = 1 along x, flying out at `speed`, sin(angle from the
    radial) = `impact`, for `duration` / speed."""
    return [1.0, 0.0, 0.0, speed * math.sqrt(1.0 - impact * impact), speed * impact, 0.0], duration / speed, 1.0


# The transition matrix against the reference: within 100 times the distance
# by which one rounding of the inputs moves it, or refused. The comments give
# how far off the old module returned it (times that distance).
MATRIX_ARCS = {
    "s3_b1e-2": aimed_at_centre(3.0, 1e-2, 100.0),  # 35
    "s3_b0.3": aimed_at_centre(3.0, 0.3, 100.0),  # 16
    "s10_b1e-2": aimed_at_centre(10.0, 1e-2, 2.0),  # 4e3
    "s10_b0.1": aimed_at_centre(10.0, 0.1, 10.0),  # 456
    "s10_b0.3": aimed_at_centre(10.0, 0.3, 100.0),  # 133
    "s3e3_outbound": outbound(3e3, 0.3, 2.0),  # 2: right, and kept
    "s30_b1e-4": aimed_at_centre(30.0, 1e-4, 100.0),  # 8e4
    "s100_b0.9": aimed_at_centre(100.0, 0.9, 2.0),  # 2e3: now formed from the end states
    "s1e3_outbound": outbound(1e3, 0.3, 2.0),  # 4e4: likewise
    "s3e3_b0.9_far": aimed_at_centre(3e3, 0.9, 100.0),  # 1e4
    "s1e4_b1e-4_far": aimed_at_centre(1e4, 1e-4, 1e4),  # 1e13
    "s1e6_b1e-8": aimed_at_centre(1e6, 1e-8, 100.0),  # 2e19
    "tangent_1e12_short": ([1, 0, 0, 0, 1e12, 0], 1e-6, 1.0),  # 1e6
    "tangent_1e30": FAR_ARCS["tangent_1e30"],  # 1e154
    "radial_1e12": FAR_ARCS["radial_1e12"],  # 3e36
}
MATRIX_RETURNED = set(MATRIX_ARCS)


@pytest.mark.parametrize("name", MATRIX_ARCS)
def test_matrix_within_its_conditioning_or_refused(name):
    state, dt, mu = MATRIX_ARCS[name]
    try:
        _, got = ox.propagate_lagrangian_with_stm(state, dt, mu)
    except OverflowError as error:
        assert name not in MATRIX_RETURNED
        assert str(error) == STM_REFUSED
        return
    assert_matrix_within(got, state, dt, mu)


# Passages whose regularized matrix cancels beyond what doubles hold
# (eccentricities of 175 to 1e8, a flyby and close passages): they were
# refused, and are formed in double-doubles.
BEYOND_DOUBLES = {name: MATRIX_ARCS[name] for name in ("s3e3_b0.9_far", "s1e4_b1e-4_far", "s1e6_b1e-8")}


@pytest.mark.parametrize("name", BEYOND_DOUBLES)
def test_matrix_beyond_the_doubles_within_its_conditioning(name):
    state, dt, mu = BEYOND_DOUBLES[name]
    assert_matrix_within(ox.propagate_lagrangian_with_stm(state, dt, mu)[1], state, dt, mu,
                         bound=within_twice_conditioning)


# Hyperbolas flown in from well out (cosh H0 > 2) through a periapsis at a
# few times the semi-major axis (q = 1 - r0/a of 3 and 2.6, and 3.1 over a
# longer arc), nearly radially inbound (q = 1.7), a 7.5 km/s flyby at 7,000 km
# under mu = 1e12 (q = 400), and a flyby at 10 times the circular speed from
# near its periapsis (q = 99). Formed in doubles, their matrices missed by 4
# to 324 ulps of a block's largest entry (365, 27 and 125 times the
# conditioning for the last three).
EXTENDED_GRADIENT_ARCS = [
    pytest.param([-0.1628114252104894, 0.681685266656333, -0.15667442192045572, 0.31546756483677146,
                  -2.2688401129865485, 0.5614880841918063], 0.4869071307620002, 1.0, id="q3"),
    pytest.param([-0.24027809478167758, 1.6521785229888117, 0.12195640640096282, 0.10289123503793496,
                  -1.4580099968903382, 0.06441309778785177], 3.4231007369061035, 1.0, id="q2.6"),
    pytest.param([1.2562068505849269, -1.9766029804795413, -2.2655270638793277, -0.5869264015812056,
                  0.8383840433159593, 0.4486999772865227], 11.226779610582502, 1.0, id="q3.1_long"),
    pytest.param([-0.34650279924228033, 0.9380489380183019, 0.0, 7.610342974824204, -20.602645072148285, 0.0],
                 0.03384502165385258, 1.0, id="radial"),
    pytest.param([7.0e6, 0.0, 0.0, -7500 * math.sqrt(1 - 0.3**2), 7500 * 0.3, 0.0], 2 * 7.0e6 / 7500, 1e12,
                 id="7.5km/s"),
    pytest.param(*aimed_at_centre(10.0, 0.9, 100.0), id="q99"),
]


@pytest.mark.parametrize("state, dt, mu", EXTENDED_GRADIENT_ARCS)
def test_hyperbola_matrix_from_double_doubles_within_an_ulp_of_each_block(state, dt, mu):
    got = ox.propagate_lagrangian_with_stm(state, dt, mu)[1]
    assert np.array_equal(np.asarray(got), np.asarray(ox.state_transition_matrix_lagrangian(state, dt, mu)))
    assert_matrix_within(got, state, dt, mu, bound=lambda move, size: EPS * size)
