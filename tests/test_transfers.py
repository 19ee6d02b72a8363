"""Hohmann and bi-elliptic transfers against vis-viva by hand, their
symmetries and limits, the refusals and the batch forms."""

import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from support import EPS
from unit_systems import FAR_UNITS, GM, LENGTH

MU = ox.MU_EARTH
LIMIT = "invalid workers: must not exceed 1024"


def vis_viva(r, a, mu=MU):
    return math.sqrt(mu * (2.0 / r - 1.0 / a))


def test_hohmann_leo_to_geo_by_hand():
    r1, r2 = 6678e3, 42164e3
    total, time, (dv1, dv2) = ox.hohmann(r1, r2, MU)
    a = (r1 + r2) / 2
    assert dv1 == pytest.approx(vis_viva(r1, a) - vis_viva(r1, r1), rel=1e-13)
    assert dv2 == pytest.approx(vis_viva(r2, r2) - vis_viva(r2, a), rel=1e-13)
    assert total == dv1 + dv2
    assert time == pytest.approx(math.pi * math.sqrt(a**3 / MU), rel=1e-14)
    assert total / 1e3 == pytest.approx(3.89, abs=0.005) and time / 3600 == pytest.approx(5.27, abs=0.01)


def test_bielliptic_by_hand_and_against_hohmann():
    r1, r2, rb = 7000e3, 20 * 7000e3, 300 * 7000e3
    total, time, (dv1, dv2, dv3) = ox.bielliptic(r1, r2, rb, MU)
    a1, a2 = (r1 + rb) / 2, (r2 + rb) / 2
    assert dv1 == pytest.approx(vis_viva(r1, a1) - vis_viva(r1, r1), rel=1e-13)
    assert dv2 == pytest.approx(vis_viva(rb, a2) - vis_viva(rb, a1), rel=1e-12)
    assert dv3 == pytest.approx(vis_viva(r2, a2) - vis_viva(r2, r2), rel=1e-13)
    assert total == dv3 + (dv1 + dv2)
    assert time == pytest.approx(math.pi * (math.sqrt(a1**3 / MU) + math.sqrt(a2**3 / MU)), rel=1e-14)
    # Above a radius ratio of about 15.6 a distant enough apsis beats Hohmann.
    assert total < ox.hohmann(r1, r2, MU)[0]
    assert ox.bielliptic(r1, 5 * r1, 8 * r1, MU)[0] > ox.hohmann(r1, 5 * r1, MU)[0]


def test_transfer_limits_and_symmetries():
    r = 8000e3
    total, time, impulses = ox.hohmann(r, r, MU)
    assert total == 0.0 and impulses == [0.0, 0.0]
    assert time == pytest.approx(math.pi * math.sqrt(r**3 / MU), rel=1e-15)
    up, down = ox.hohmann(7000e3, 30000e3, MU), ox.hohmann(30000e3, 7000e3, MU)
    assert down[2] == up[2][::-1] and down[1] == up[1]
    # Through rb = r2 the bi-elliptic transfer is Hohmann plus half a circle.
    h = ox.hohmann(7000e3, 30000e3, MU)
    b = ox.bielliptic(7000e3, 30000e3, 30000e3, MU)
    assert b[2] == h[2] + [0.0]
    assert b[1] == pytest.approx(h[1] + math.pi * math.sqrt(30000e3**3 / MU), rel=1e-14)
    # Any positive intermediate radius is evaluated.
    for rb in (1000e3, 10000e3):
        assert all(math.isfinite(x) for x in ox.bielliptic(7000e3, 30000e3, rb, MU)[2])


RADIUS = "invalid radius: must be greater than zero"


@pytest.mark.parametrize(
    "fn, args, exc, text",
    [
        (ox.hohmann, (-1.0, 1.0, math.nan), ValueError, "mu must be finite"),
        (ox.hohmann, (1.0, 1.0, 0.0), ValueError, "invalid mu: must be greater than zero"),
        (ox.hohmann, (-1.0, math.nan, 1.0), ValueError, RADIUS),
        (ox.hohmann, (math.nan, -1.0, 1.0), ValueError, "radius must be finite"),
        (ox.hohmann, (1.0, math.inf, 1.0), ValueError, "radius must be finite"),
        (ox.hohmann, (1e300, 1e300, 1.0), OverflowError, "floating-point overflow in hohmann"),
        (ox.hohmann, (1e200, 1e200, 1e-300), OverflowError, "floating-point overflow in hohmann"),
        (ox.bielliptic, (1.0, 1.0, 1.0, -1.0), ValueError, "invalid mu: must be greater than zero"),
        (ox.bielliptic, (1.0, 1.0, 0.0, 1.0), ValueError, RADIUS),
        (ox.bielliptic, (1.0, 0.0, math.nan, 1.0), ValueError, RADIUS),
        (ox.bielliptic, (1.0, 1.0, math.nan, 1.0), ValueError, "radius must be finite"),
        (ox.bielliptic, (1e300, 1.0, 1e300, 1.0), OverflowError, "floating-point overflow in bielliptic"),
        (ox.bielliptic, (1.0, 1.0, 1e200, 1e-300), OverflowError, "floating-point overflow in bielliptic"),
    ],
)
def test_refusals(fn, args, exc, text):
    with pytest.raises(exc) as info:
        fn(*args)
    assert type(info.value) is exc and info.value.args == (text,)


BATCHES = [(ox.hohmann, ox.hohmann_batch, 2), (ox.bielliptic, ox.bielliptic_batch, 3)]


@pytest.mark.parametrize("scalar, batch, radii", BATCHES)
def test_batch_equals_scalar(scalar, batch, radii):
    rng = np.random.default_rng(radii)
    columns = [rng.uniform(6.6e6, 5e8, 400) for _ in range(radii)]
    expected = [scalar(*(float(c[i]) for c in columns), MU) for i in range(400)]
    for workers in (0, 1, 3):
        total, time, impulses = batch(*columns, MU, workers=workers)
        assert total.shape == time.shape == (400,) and impulses.shape == (400, radii)
        assert total.tolist() == [e[0] for e in expected]
        assert time.tolist() == [e[1] for e in expected]
        assert impulses.tolist() == [e[2] for e in expected]
    empty = batch(*([np.empty(0)] * radii), MU)
    assert [a.shape for a in empty] == [(0,), (0,), (0, radii)]


@pytest.mark.parametrize("scalar, batch, radii", BATCHES)
def test_batch_refusals(scalar, batch, radii):
    columns = [np.full(8, 7e6) for _ in range(radii)]
    bad = [c.copy() for c in columns]
    bad[0][2] = -1.0
    bad[-1][5] = np.nan
    for workers in (0, 1, 3):
        with pytest.raises(ValueError) as info:
            batch(*bad, MU, workers=workers)
        assert info.value.args == (RADIUS,)
    short = [c[:3] for c in columns]
    short[1] = columns[1][:2]
    with pytest.raises(ValueError) as info:
        batch(*short, MU, 1025)
    assert info.value.args == ("r2: expected an array of shape (3,) to match r1, got shape (2,)",)
    if radii == 3:
        with pytest.raises(ValueError) as info:
            batch(columns[0][:3], columns[1][:3], columns[2][:4], MU)
        assert info.value.args == ("rb: expected an array of shape (3,) to match r1, got shape (4,)",)
    with pytest.raises(ValueError) as info:
        batch(*columns, MU, workers=1025)
    assert info.value.args == (LIMIT,)
    with pytest.raises(TypeError) as info:
        batch(*columns[:-1], ["1.0"] * 8, MU)
    assert info.value.__notes__[0].startswith("while processing 'r")
    assert str(info.value).endswith(": expected an array of real numbers, got list of dtype <U3")


# --- Units --------------------------------------------------------------------
# The same transfer posed in other consistent units gives the canonical answer
# (test_units.py). Here, answers in range whose formulas once left it, against
# vis-viva at 60 digits, and the batch forms far from the transfers' own units.


def exact_transfer(radii, mu):
    """Total, time and impulses from vis-viva at 60 digits: through the
    apsis rb of a bi-elliptic transfer, or straight across for Hohmann."""
    with mpmath.workdps(60):
        r1, r2, *rest = (mpmath.mpf(x) for x in radii)
        mu = mpmath.mpf(mu)

        def speed(at, a):
            return mpmath.sqrt(mu * (2 / at - 1 / a))

        legs = [(r1, r2)] if not rest else [(r1, rest[0]), (rest[0], r2)]
        stops = [r1] + [b for _, b in legs]
        axes = [(a + b) / 2 for a, b in legs]
        orbits = [r1] + axes + [r2]  # the semi-major axis before and after each stop
        impulses = [abs(speed(at, orbits[i + 1]) - speed(at, orbits[i])) for i, at in enumerate(stops)]
        time = mpmath.pi * sum(mpmath.sqrt(a**3 / mu) for a in axes)
        return float(sum(impulses)), float(time), [float(v) for v in impulses]


@pytest.mark.parametrize(
    "fn, radii, mu",
    [
        # Answers in range whose formulas once left it: mu / r1 or s^3 overflows.
        (ox.hohmann, (1e-300, 1.0), 1e300),
        (ox.bielliptic, (1e-300, 1.0, 1.0), 1e300),
        (ox.hohmann, (1e280, 3e280), 1e300),
        (ox.bielliptic, (2e-120, 1e-120, 7e-120), 1e-300),  # a^3 underflows: once a time of 0
    ],
)
def test_answers_in_range_are_given(fn, radii, mu):
    total, time, impulses = fn(*radii, mu)
    exact_total, exact_time, exact_impulses = exact_transfer(radii, mu)
    assert total == pytest.approx(exact_total, rel=16 * EPS, abs=0.0)
    assert time == pytest.approx(exact_time, rel=16 * EPS, abs=0.0)
    assert np.abs(np.array(impulses) - exact_impulses).max() <= 16 * EPS * exact_total


@pytest.mark.parametrize("scalar, batch, radii", BATCHES)
@pytest.mark.parametrize("units", FAR_UNITS, ids=lambda u: u.name)
def test_batch_equals_scalar_in_extreme_units(scalar, batch, radii, units):
    rng = np.random.default_rng(radii + abs(units.length))
    columns = [units.scale_array(rng.uniform(0.3, 30.0, 50), LENGTH) for _ in range(radii)]
    mu = units.scale(1.0, GM)
    expected = [scalar(*(float(c[i]) for c in columns), mu) for i in range(50)]
    total, time, impulses = batch(*columns, mu, workers=3)
    assert total.tolist() == [e[0] for e in expected] and time.tolist() == [e[1] for e in expected]
    assert impulses.tolist() == [e[2] for e in expected]
