"""Epoch: calendar, ISO text, day-count scales, arithmetic, comparison, hashing."""

import datetime
import random

import pytest

import _orvex_native as ox

Epoch = ox.Epoch
US_PER_DAY = 86_400_000_000
I64_MIN, I64_MAX = -(2**63), 2**63 - 1
ISO_GRAMMAR = (
    "invalid iso: expected YYYY-MM[-DD[THH[:MM[:SS[.ffffff]]]]] with an optional negative "
    "and four- or five-digit year"
)
RANGE_EPOCH = "invalid epoch: value is outside the signed microsecond representation"


def us(e):
    return e.microseconds_since_mjd2000


@pytest.mark.parametrize(
    "fields, expected",
    [
        ((2000, 1, 1), 0),
        ((1970, 1, 1), -946_684_800_000_000),
        ((2000, 1, 1, 12), 43_200_000_000),
        ((-32767, 1, 1), -1_097_140_464_000_000_000),
        ((32767, 12, 31, 23, 59, 59, 999, 999), 970_944_278_399_999_999),
        ((2024, 2, 29), 8_825 * US_PER_DAY),
        ((2000, 2, 29), 59 * US_PER_DAY),
    ],
)
def test_from_calendar_values(fields, expected):
    assert us(Epoch.from_calendar(*fields)) == expected


@pytest.mark.parametrize(
    "fields, message",
    [
        ((32768, 1, 1), "invalid year: must be in -32767..=32767"),
        ((-32768, 1, 1), "invalid year: must be in -32767..=32767"),
        ((2000, 13, 1), "invalid month: must be in 1..=12"),
        ((2000, 0, 1), "invalid month: must be in 1..=12"),
        ((1900, 2, 29), "invalid day: must be in 1..=28 for the selected month"),
        ((2023, 4, 31), "invalid day: must be in 1..=30 for the selected month"),
        ((2023, 1, 0), "invalid day: must be in 1..=31 for the selected month"),
        ((2000, 1, 1, 24), "invalid hour: must be in 0..=23"),
        ((2000, 1, 1, 0, 60), "invalid minute: must be in 0..=59"),
        ((2000, 1, 1, 0, 0, 60), "invalid second: must be in 0..=59"),
        ((2000, 1, 1, 0, 0, 0, 1000), "invalid millisecond: must be in 0..=999"),
        ((2000, 1, 1, 0, 0, 0, 0, 1000), "invalid microsecond: must be in 0..=999"),
        # validation order: the month before the day, the day before the hour
        ((2000, 13, 40, 25), "invalid month: must be in 1..=12"),
        ((2000, 2, 30, 25), "invalid day: must be in 1..=29 for the selected month"),
    ],
)
def test_from_calendar_validation(fields, message):
    with pytest.raises(ValueError) as info:
        Epoch.from_calendar(*fields)
    assert info.value.args == (message,)


@pytest.mark.parametrize(
    "kwargs, param, exc",
    [
        ({"month": -1}, "month", OverflowError),
        ({"hour": 1.0}, "hour", TypeError),
        ({"year": "2000"}, "year", TypeError),
        ({"year": 2**40}, "year", OverflowError),
    ],
)
def test_from_calendar_conversion_errors(kwargs, param, exc):
    args = {"year": 2000, "month": 1, "day": 1, **kwargs}
    with pytest.raises(exc) as info:
        Epoch.from_calendar(**args)
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_calendar_agrees_with_datetime():
    rng = random.Random(2000)
    base = datetime.datetime(2000, 1, 1)
    for _ in range(3000):
        dt = datetime.datetime(
            rng.randint(1, 9999), rng.randint(1, 12), rng.randint(1, 28),
            rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59), rng.randint(0, 999_999),
        )
        e = Epoch.from_calendar(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second,
                                dt.microsecond // 1000, dt.microsecond % 1000)
        delta = dt - base
        expected = (delta.days * 86400 + delta.seconds) * 1_000_000 + delta.microseconds
        assert us(e) == expected
        assert e.to_iso() == dt.strftime("%Y-%m-%dT%H:%M:%S.%f").rjust(26, "0")
        assert Epoch.from_iso(dt.isoformat(timespec="microseconds")) == e
        # the day count agrees with the time-scale functions
        assert e.jd == ox.mjd2000_to_jd(e.mjd2000)
        assert e.mjd == ox.mjd2000_to_mjd(e.mjd2000)


@pytest.mark.parametrize(
    "text, expected",
    [
        ("2000-01", 0),
        ("2000-01-01T12", 43_200_000_000),
        ("2000-01-01T12:30", 45_000_000_000),
        ("02000-01-01", 0),
        ("2000-01-01T00:00:00.5", 500_000),
        ("2000-01-01T00:00:00.000001", 1),
        ("1999-12-31T23:59:59.999999", -1),
    ],
)
def test_from_iso_accepts(text, expected):
    assert us(Epoch.from_iso(text)) == expected


def test_from_iso_negative_year():
    e = Epoch.from_iso("-0001-03-01T00:00:00.5")
    assert e.to_iso() == "-0001-03-01T00:00:00.500000"
    assert e == Epoch.from_calendar(-1, 3, 1, 0, 0, 0, 500)


@pytest.mark.parametrize(
    "text",
    [
        "2000", "2000-1-01", "2000-01-01T12:00:00Z", "2000-01-01 12:00:00", "2000-01-01t12",
        "2000-01-01T12:00:00.1234567", "+2000-01-01", "123-01-01", "", "2000-01-01T12:00:00+01:00",
        "2000-01-01T12:00:00.", "２０００-01-01", "2000-01-01T1", "-2000", "2000-01-01T12:00:00.12a",
    ],
)
def test_from_iso_refuses(text):
    with pytest.raises(ValueError) as info:
        Epoch.from_iso(text)
    assert info.value.args == (ISO_GRAMMAR,)


@pytest.mark.parametrize(
    "text, message",
    [
        ("2000-13-01", "invalid month: must be in 1..=12"),
        ("2023-02-29", "invalid day: must be in 1..=28 for the selected month"),
        ("40000-01-01", "invalid year: must be in -32767..=32767"),
    ],
)
def test_from_iso_range_errors_pass_through(text, message):
    with pytest.raises(ValueError, match=message.replace(".", r"\.")):
        Epoch.from_iso(text)


def test_to_iso_year_forms():
    assert Epoch.from_calendar(-1, 1, 1).to_iso() == "-0001-01-01T00:00:00.000000"
    assert Epoch.from_calendar(0, 1, 1).to_iso() == "0000-01-01T00:00:00.000000"
    assert Epoch.from_calendar(12345, 1, 1).to_iso().startswith("12345-01")
    assert Epoch.from_calendar(-12345, 6, 1).to_iso().startswith("-12345-06")


def test_iso_round_trip_over_whole_year_range():
    rng = random.Random(99)
    for _ in range(3000):
        fields = (
            rng.randint(-32767, 32767), rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
            rng.randint(0, 59), rng.randint(0, 59), rng.randint(0, 999), rng.randint(0, 999),
        )
        e = Epoch.from_calendar(*fields)
        text = e.to_iso()
        assert Epoch.from_iso(text) == e
        year = int(text[: text.index("-", 1)])
        assert year == fields[0]


def test_extreme_counts_print_but_do_not_parse():
    top = Epoch().add_days(1e8)
    text = top.to_iso()
    assert text.startswith("275")
    with pytest.raises(ValueError):
        Epoch.from_iso(text)


@pytest.mark.parametrize(
    "value, scale, expected",
    [
        (0.0, "mjd2000", 0),
        (51544.0, "mjd", 0),
        (2451545.0, "jd", 43_200_000_000),
        (-4e-12, "mjd2000", 0),
        (1.5, "mjd2000", 129_600_000_000),
        (-1.5e-11, "mjd2000", -1),
    ],
)
def test_constructor_scales(value, scale, expected):
    assert us(Epoch(value, scale)) == expected
    assert us(Epoch(value=value, scale=scale)) == expected


@pytest.mark.parametrize(
    "args, message",
    [
        ((0.0, "MJD"), "scale must be 'mjd2000', 'mjd', or 'jd'"),
        ((float("nan"), "days"), "scale must be 'mjd2000', 'mjd', or 'jd'"),
        ((float("nan"),), "mjd2000 must be finite"),
        ((float("inf"), "jd"), "jd must be finite"),
        ((1.1e8,), "invalid mjd2000: day count is outside the representable epoch range"),
        ((-1.1e8, "mjd"), "invalid mjd: day count is outside the representable epoch range"),
    ],
)
def test_constructor_errors(args, message):
    with pytest.raises(ValueError) as info:
        Epoch(*args)
    assert info.value.args == (message,)


def test_jd_input_lies_on_a_coarse_grid():
    # JD * 8.64e10 near J2000 is quantised to 32 microseconds
    e = Epoch(2451545.0 + 1e-9, "jd")
    assert us(e) % 32 == 0


def test_getters():
    e = Epoch.from_calendar(2000, 1, 2, 12)
    assert e.mjd2000 == 1.5
    assert e.mjd == 51545.5
    assert e.jd == 2451546.0
    assert type(e.microseconds_since_mjd2000) is int


def test_arithmetic():
    e = Epoch()
    assert us(e + 1) == US_PER_DAY
    assert us(e - 1) == -US_PER_DAY
    assert us(e.add_days(0.5)) == US_PER_DAY // 2
    assert us(e.sub_days(0.5)) == -US_PER_DAY // 2
    assert us(e.add_seconds(1.5)) == 1_500_000
    assert Epoch(1.0).seconds_since(Epoch(0.0)) == 86400.0
    # below one microsecond: truncated towards zero
    assert us(e.add_days(1e-11)) == 0 and us(e.sub_days(1e-11)) == 0
    with pytest.raises(TypeError):
        e - e
    with pytest.raises(TypeError):
        e + e
    with pytest.raises(TypeError):
        1 + e
    with pytest.raises(TypeError):
        1.0 - e
    with pytest.raises(TypeError):
        e + "1"
    with pytest.raises(TypeError):
        e + None
    with pytest.raises(ValueError, match="^days must be finite$"):
        e + float("inf")
    with pytest.raises(ValueError, match="^days must be finite$"):
        e - float("nan")


def test_arithmetic_overflow():
    e = Epoch()
    with pytest.raises(ValueError) as info:
        e.add_days(1e300)
    assert info.value.args == ("invalid days: duration is outside the signed microsecond range",)
    with pytest.raises(ValueError) as info:
        e.add_seconds(1e300)
    assert info.value.args == ("invalid seconds: duration is outside the signed microsecond range",)
    with pytest.raises(ValueError, match="^seconds must be finite$"):
        e.add_seconds(float("nan"))
    near_top = Epoch(1.067e8)  # within 1e5 days of the top of the range
    assert us(near_top) < I64_MAX
    with pytest.raises(ValueError) as info:
        near_top.add_days(1e5)
    assert info.value.args == (RANGE_EPOCH,)
    with pytest.raises(ValueError) as info:
        near_top + 1e5
    assert info.value.args == (RANGE_EPOCH,)
    bottom = Epoch(-1.067e8)
    with pytest.raises(ValueError) as info:
        bottom.seconds_since(near_top)
    assert info.value.args == (RANGE_EPOCH,)


def test_sub_days_of_minimum_duration():
    # -2**63 microseconds as a duration cannot be negated
    with pytest.raises(ValueError) as info:
        Epoch().sub_days(-(2.0**63) / 8.64e10)
    assert info.value.args == (RANGE_EPOCH,)


def test_comparison_and_hash():
    a, b = Epoch(0.0), Epoch.from_iso("2000-01-01")
    assert a == b and hash(a) == hash(b) == 0
    assert Epoch().add_seconds(-1e-6).__hash__() == -2
    assert hash(Epoch().add_seconds(-2e-6)) == -2
    assert Epoch(1.0) > a and a < Epoch(1.0) and a <= b and a >= b and a != Epoch(1.0)
    assert (a == 0) is False and (a != 0) is True
    with pytest.raises(TypeError):
        a < 0  # noqa: B015
    assert len({a, b, Epoch(1.0)}) == 2


def test_text_forms():
    e = Epoch()
    assert str(e) == "2000-01-01T00:00:00.000000"
    assert repr(e) == "Epoch.from_iso('2000-01-01T00:00:00.000000')"
    assert eval(repr(e), {"Epoch": Epoch}) == e


def test_conversions():
    assert us(Epoch(True)) == US_PER_DAY
    with pytest.raises(TypeError) as info:
        Epoch("1")
    assert info.value.__notes__ == ["while processing 'value'"]
    with pytest.raises(TypeError) as info:
        Epoch(0.0, 1)
    assert info.value.__notes__ == ["while processing 'scale'"]
    with pytest.raises(TypeError) as info:
        Epoch().seconds_since(0.0)
    assert info.value.__notes__ == ["while processing 'other'"]
    with pytest.raises(TypeError) as info:
        Epoch.from_iso(20000101)
    assert info.value.__notes__ == ["while processing 'text'"]


def test_now_is_near_the_system_clock():
    before = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    e = Epoch.now()
    after = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    base = datetime.datetime(2000, 1, 1)
    lo = (before - base) // datetime.timedelta(microseconds=1)
    hi = (after - base) // datetime.timedelta(microseconds=1)
    assert lo - 1 <= us(e) <= hi + 1
