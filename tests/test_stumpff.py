"""Stumpff functions C(psi) and S(psi): series and closed forms against
high-precision references, limits, error texts and the batch forms."""

import math

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output
from support import EPS, hexes


def mp_stumpff(psi):
    """C(psi) and S(psi) at 60 digits from the float psi taken exactly."""
    with mpmath.workdps(60):
        x = mpmath.mpf(psi)
        if abs(x) < 1:
            c = mpmath.nsum(lambda k: (-x) ** k / mpmath.factorial(2 * k + 2), [0, mpmath.inf])
            s = mpmath.nsum(lambda k: (-x) ** k / mpmath.factorial(2 * k + 3), [0, mpmath.inf])
        elif x > 0:
            r = mpmath.sqrt(x)
            c = (1 - mpmath.cos(r)) / x
            s = (r - mpmath.sin(r)) / r**3
        else:
            r = mpmath.sqrt(-x)
            c = (mpmath.cosh(r) - 1) / (-x)
            s = (mpmath.sinh(r) - r) / r**3
        return float(c), float(s)


def ulps(a, b):
    return abs(a - b) / math.ulp(b)


# Both sides of the switch between series and closed form, and a spread of
# series arguments, must hold to a few units in the last place.
NEAR_THRESHOLD = sorted(
    {
        0.5,
        -0.5,
        math.nextafter(0.5, 0.0),
        math.nextafter(-0.5, 0.0),
        math.nextafter(0.5, 1.0),
        math.nextafter(-0.5, -1.0),
        *np.linspace(-0.75, 0.75, 61).tolist(),
        1e-300,
        -1e-300,
        1e-9,
        -1e-9,
        0.3,
        -0.3,
    }
)


@pytest.mark.parametrize("psi", NEAR_THRESHOLD)
def test_within_a_few_ulps_around_the_series_threshold(psi):
    c_ref, s_ref = mp_stumpff(psi)
    series = abs(psi) < 0.5
    assert ulps(ox.stumpff_c(psi), c_ref) <= (2 if series else 4)
    # Just past the threshold the closed form of S subtracts x -/+ sin x
    # with x near 0.7 and loses a few bits to cancellation.
    assert ulps(ox.stumpff_s(psi), s_ref) <= (2 if series else 16)


def test_closed_forms_across_a_wide_range():
    # Away from the zeros of 1 - cos (psi = (2 pi k)^2) C is relatively
    # accurate; S never vanishes for psi > 0. The error bound grows with the
    # size of the argument of sin/sinh.
    rng = np.random.default_rng(20240611)
    psis = np.concatenate(
        [rng.uniform(0.5, 30.0, 150), -np.exp(rng.uniform(math.log(0.5), math.log(5e5), 150))]
    )
    for psi in psis.tolist():
        c_ref, s_ref = mp_stumpff(psi)
        scale = 64 * EPS * max(1.0, math.sqrt(abs(psi)))
        assert abs(ox.stumpff_c(psi) - c_ref) <= scale * abs(c_ref), psi
        assert abs(ox.stumpff_s(psi) - s_ref) <= scale * abs(s_ref), psi


@pytest.mark.parametrize(
    "psi, c_expected, s_expected",
    [
        (0.5, 0.479510805848740, 0.162549260268863),
        (-0.5, 0.521183673042712, 0.170883282545214),
        (1.0, 0.459697694131860, 0.158529015192104),
        (-1.0, 0.543080634815244, None),
        (-504775.0, 3.6e302, 5.0e299),
    ],
)
def test_published_values(psi, c_expected, s_expected):
    assert ox.stumpff_c(psi) == pytest.approx(c_expected, rel=1e-1 if psi < -1e5 else 1e-13)
    if s_expected is not None:
        assert ox.stumpff_s(psi) == pytest.approx(s_expected, rel=1e-1 if psi < -1e5 else 1e-13)


@pytest.mark.parametrize("zero", [0.0, -0.0])
def test_exact_values_at_zero(zero):
    assert ox.stumpff_c(zero) == 0.5
    assert ox.stumpff_s(zero) == 0.16666666666666666


def test_extreme_positive_arguments():
    tiny = ox.stumpff_c((2 * math.pi) ** 2)
    assert 0.0 < tiny < 1e-30
    assert ox.stumpff_s(1e300) == 0.0
    assert math.isfinite(ox.stumpff_c(1e300))


@pytest.mark.parametrize("fn, context", [(ox.stumpff_c, "stumpff_c"), (ox.stumpff_s, "stumpff_s")])
def test_overflow_below_the_sinh_range(fn, context):
    with pytest.raises(OverflowError, match=f"^floating-point overflow in {context}$"):
        fn(-1e6)


@pytest.mark.parametrize("fn", [ox.stumpff_c, ox.stumpff_s, ox.stumpff_c_batch, ox.stumpff_s_batch])
@pytest.mark.parametrize("bad", [math.nan, math.inf, -math.inf])
def test_non_finite_argument_is_named_x(fn, bad):
    arg = [bad] if fn.__name__.endswith("_batch") else bad
    with pytest.raises(ValueError, match="^x must be finite$"):
        fn(arg)


def test_integer_and_float_protocol_arguments():
    assert ox.stumpff_c(1) == ox.stumpff_c(1.0)
    assert ox.stumpff_s(value=np.float32(0.5)) == ox.stumpff_s(0.5)
    with pytest.raises(TypeError) as info:
        ox.stumpff_c("1.0")
    assert "while processing 'value'" in info.value.__notes__


@pytest.mark.parametrize("workers", [0, 1, 3])
@pytest.mark.parametrize("batch, scalar", [(ox.stumpff_c_batch, ox.stumpff_c), (ox.stumpff_s_batch, ox.stumpff_s)])
def test_batch_equals_scalar_bit_for_bit(batch, scalar, workers):
    rng = np.random.default_rng(7)
    values = np.concatenate([rng.uniform(-1, 1, 400), rng.uniform(-4e5, 1e3, 400)])
    got = batch(values, workers=workers)
    assert isinstance(got, list) and len(got) == len(values)
    assert hexes(got) == hexes([scalar(v) for v in values.tolist()])


@pytest.mark.parametrize("workers", [0, 1, 2, 8])
def test_batch_reports_lowest_failing_value(workers):
    with pytest.raises(ValueError, match="^x must be finite$"):
        ox.stumpff_c_batch([1.0, math.nan, -1e6], workers=workers)
    with pytest.raises(OverflowError, match="stumpff_s$"):
        ox.stumpff_s_batch([1.0, -1e6, 2.0, math.nan], workers=workers)


def test_batch_shapes_and_argument_errors():
    assert ox.stumpff_c_batch([]) == []
    assert ox.stumpff_c_batch((0.0, 1.0)) == [0.5, ox.stumpff_c(1.0)]
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.stumpff_c_batch([1.0], workers=2000)
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.stumpff_s_batch([], workers=1025)
    with pytest.raises(TypeError) as info:
        ox.stumpff_c_batch("0.5")
    assert "while processing 'values'" in info.value.__notes__


@pytest.mark.build_tree
def test_two_body_kernels_at_both_scalars():
    """The kernels written once over the scalar, at double-doubles (the
    transition matrix's uniform form) and at doubles: Stumpff's functions c0..c5
    on both sides of the series' reach, C and S on both sides of their
    threshold, and the bracketed Newton iteration on closed and open brackets
    and from far above an exponential's root, against quadruple precision
    (tests/cpp/two_body_kernels.cpp)."""
    assert check_output("two_body_kernels")[-1].endswith(", 0 failed")


@pytest.mark.build_tree
def test_lane_stumpff_series_matches_the_template():
    """The double-double Stumpff series run in vector lanes gives c2..c5 to the
    bit of the template it replaces, over the series' reach and beyond, for
    series stopped by term count and by tolerance (tests/cpp/stumpff_lanes.cpp)."""
    assert check_output("stumpff_lanes")[-1].endswith(", 0 failed")
