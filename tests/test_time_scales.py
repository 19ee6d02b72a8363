"""Julian date, MJD and MJD2000 conversions: one exact offset each."""

import math
from fractions import Fraction

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _orvex_native as ox

OFFSETS = [
    # function, offset added, name in the finiteness error
    (ox.jd_to_mjd, -2400000.5, "julian_date"),
    (ox.mjd_to_jd, 2400000.5, "modified_julian_date"),
    (ox.jd_to_mjd2000, -2451544.5, "julian_date"),
    (ox.mjd2000_to_jd, 2451544.5, "mjd2000"),
    (ox.mjd2000_to_mjd, 51544.0, "mjd2000"),
    (ox.mjd_to_mjd2000, -51544.0, "modified_julian_date"),
]


@pytest.mark.parametrize(
    "fn, arg, expected",
    [
        (ox.jd_to_mjd, 2451544.5, 51544.0),
        (ox.jd_to_mjd2000, 2451545.0, 0.5),
        (ox.mjd2000_to_mjd, 0.0, 51544.0),
        (ox.jd_to_mjd, 2400001, 0.5),
        (ox.mjd_to_mjd2000, 51544.0, 0.0),
        (ox.mjd2000_to_jd, 0.0, 2451544.5),
        (ox.mjd_to_jd, 1.7976931348623157e308, 1.7976931348623157e308),
    ],
)
def test_published_values(fn, arg, expected):
    assert fn(arg) == expected


@pytest.mark.parametrize("fn, offset, name", OFFSETS)
@settings(max_examples=300, deadline=None)
@given(x=st.floats(min_value=-1e12, max_value=1e12) | st.floats(min_value=-1e300, max_value=1e300))
def test_single_rounded_addition(fn, offset, name, x):
    # The exact rational sum, rounded once: Fraction -> float rounds correctly.
    expected = float(Fraction(x) + Fraction(offset))
    assert fn(x) == expected
    assert fn(value=x) == expected


@pytest.mark.parametrize("fn, offset, name", OFFSETS)
@pytest.mark.parametrize("bad", [math.nan, math.inf, -math.inf])
def test_non_finite_names_the_quantity(fn, offset, name, bad):
    with pytest.raises(ValueError) as info:
        fn(bad)
    assert str(info.value) == f"{name} must be finite"
    assert info.value.args == (f"{name} must be finite",)


def test_round_trips_exact_for_representable_offsets():
    for jd in (2451544.5, 2460000.25, 0.0):
        assert ox.mjd_to_jd(ox.jd_to_mjd(jd)) == jd
        assert ox.mjd2000_to_jd(ox.jd_to_mjd2000(jd)) == jd


@pytest.mark.parametrize("bad", ["x", None, [1.0]])
def test_conversion_errors_name_value(bad):
    with pytest.raises(TypeError) as info:
        ox.jd_to_mjd(bad)
    assert info.value.__notes__ == ["while processing 'value'"]
