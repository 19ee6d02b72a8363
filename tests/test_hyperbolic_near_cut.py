"""Hyperbolic Lagrangian arcs close to the parabola (|a| several hundred times
r0, just short of where the universal variable takes over) over a short
anomaly: well-conditioned arcs (one rounding of the inputs moves the answer by
a few eps at most) whose hyperbolic equation cancels q sinh dH against dH and
whose coefficient F = 1 - (a / r0) (1 - cosh dH) carries the rounding of cosh
dH times |a| / r0. Each final state block, through the scalar, batch and
with-STM forms, and each 3x3 block of the matrix, is checked against a 70-digit
universal-variable solution, to within 16 eps of the block's largest entry."""

import math

import numpy as np
import pytest

import _orvex_native as ox
from support import EPS
from two_body_reference import block_errors, solution, stm_block_errors

BLOCK_EPS = 16


def conic_state(a, e, nu, mu=1.0, inclination=0.4, raan=1.1, argp=0.7):
    """The state at true anomaly nu of the conic (a < 0 on a hyperbola)."""
    p = a * (1.0 - e * e)
    r = p / (1.0 + e * math.cos(nu))
    w = math.sqrt(mu / p)
    plane = ((r * math.cos(nu), r * math.sin(nu)), (-w * math.sin(nu), w * (e + math.cos(nu))))
    cO, sO = math.cos(raan), math.sin(raan)
    ci, si = math.cos(inclination), math.sin(inclination)
    cw, sw = math.cos(argp), math.sin(argp)
    m = [[cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci],
         [sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci],
         [sw * si, cw * si]]
    return [m[k][0] * x + m[k][1] * y for x, y in plane for k in range(3)]


ARCS = [
    pytest.param([-2146714.699082375, -24833314.84801493, 13618429.4553129,
                  -3912.089295805156, -2893.14864916336, -2099.182957141508],
                 17051.12119229209, 398600441800000.0, id="earth-si-forwards"),
    pytest.param([0.9607738210964193, -1.4749258251012722, 0.8483957544896445,
                  0.5826477586034411, 0.055949354428693164, 0.8255539976932461],
                 0.06010123998612525, 1.0, id="canonical-forwards"),
    pytest.param([3.106570300815728, -1.5175517266610297, -0.1253719942148725,
                  -0.12587119617687467, 0.2643791000836335, 0.701877404472925],
                 -8.725072855777618e-06, 1.0, id="canonical-backwards"),
]
# a = -1 with e just above 1, r0 near periapsis (|a| / r0 about 250 to 1000),
# over 1e-10 to 1e-5 of 2 pi in time: forwards from nu = 0.3, backwards from
# nu = -0.3.
for e in (1.001, 1.003):
    for fraction in (1e-10, 1e-7, 1e-5):
        for sign in (1.0, -1.0):
            ARCS.append(pytest.param(conic_state(-1.0, e, sign * 0.3), sign * fraction * 2.0 * math.pi, 1.0,
                                     id=f"e{e}-{'forwards' if sign > 0 else 'backwards'}-{fraction:g}"))


def assert_state_close(got, reference):
    for error, block in zip(block_errors([float(x) for x in got], reference), (slice(0, 3), slice(3, 6))):
        scale = max(abs(float(x)) for x in reference[block])
        assert error <= BLOCK_EPS * EPS * scale


@pytest.mark.parametrize(("state", "dt", "mu"), ARCS)
def test_near_cut_hyperbola_matches_reference(state, dt, mu):
    end, stm, _, _ = solution(state, dt, mu)
    scalar = ox.propagate_lagrangian(state, dt, mu)
    assert_state_close(scalar, end)
    batch = ox.propagate_lagrangian_batch(np.array([state]), np.array([dt]), mu, workers=1)
    assert np.array_equal(np.asarray(batch)[0], np.asarray(scalar))
    with_state, matrix = ox.propagate_lagrangian_with_stm(state, dt, mu)
    assert np.array_equal(np.asarray(with_state), np.asarray(scalar))
    for name, (error, size) in stm_block_errors(np.asarray(matrix), stm).items():
        assert error <= BLOCK_EPS * EPS * size, name
