"""Epoch: calendar, ISO text, day-count scales, arithmetic, comparison, hashing."""

import datetime
import doctest
import fractions
import pickle
import random

import numpy as np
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
        "2000", "2000-1-01", "2000-01-01t12", "2000-01-01T12:00:00.1234567", "+2000-01-01", "123-01-01", "",
        "2000-01-01T12:00:00.", "２０００-01-01", "2000-01-01T1", "-2000", "2000-01-01T12:00:00.12a",
        # zones: only after a time of day, only Z or +hh:mm / -hh:mm within a day
        "2000-01-01Z", "2000-01Z", "2000-01-01+01:00", "2000-01-01T12:00:00z", "2000-01-01T12:00:00 Z",
        "2000-01-01T12:00:00+0100", "2000-01-01T12:00:00+01", "2000-01-01T12:00:00+1:00",
        "2000-01-01T12:00:00+24:00", "2000-01-01T12:00:00+01:60", "2000-01-01T12:00:00+01:00Z", "Z", "+01:00",
        "2000-01-01T12:00:00ZZ", "2000-01-01  12:00", "2000-01-01T12:00:00+-1:00", "2000-01-01 ",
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
        e - "1"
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


# ------------------------------------------------ other forms of an instant

UTC = datetime.timezone.utc
BASE = datetime.datetime(2000, 1, 1)
ONE_US = datetime.timedelta(microseconds=1)


def us_of(d):
    """Microseconds since 2000-01-01T00:00 of a datetime, by Python's own
    arithmetic: an aware one in UTC."""
    return (d - BASE.replace(tzinfo=d.tzinfo and UTC)) // ONE_US


@pytest.mark.parametrize(
    "text, expected",
    [
        ("2000-01-01 12:00:00", 43_200_000_000),
        ("2000-01-01 12", 43_200_000_000),
        ("2000-01-01T12:00:00Z", 43_200_000_000),
        ("2000-01-01T12Z", 43_200_000_000),
        ("2000-01-01T12:00:00+01:00", 39_600_000_000),
        ("2000-01-01T12:00-05:30", 63_000_000_000),
        ("2000-01-01 00:00:00.000001+00:00", 1),
        ("2000-01-01T00:30:00.5-00:30", 3_600_500_000),
        ("2000-01-01T00:00:00+23:59", -86_340_000_000),
        ("-0001-03-01T00:00:00Z", us(Epoch.from_iso("-0001-03-01"))),
        ("-32767-01-01T00:00+01:00", -1_097_140_464_000_000_000 - 3_600_000_000),
    ],
)
def test_from_iso_takes_a_space_and_a_zone(text, expected):
    assert us(Epoch.from_iso(text)) == expected


def test_from_iso_agrees_with_pythons_own_parser():
    # datetime.fromisoformat reads the same texts (3.11 on); an aware one is
    # shifted to UTC as the epoch is.
    rng = random.Random(5)
    for _ in range(2000):
        d = BASE + datetime.timedelta(microseconds=rng.randrange(-6 * 10**16, 2 * 10**17))
        zone = rng.choice(["", "Z", f"{rng.choice('+-')}{rng.randrange(24):02d}:{rng.randrange(60):02d}"])
        text = d.isoformat(sep=rng.choice("T "), timespec=rng.choice(["hours", "minutes", "seconds", "microseconds"]))
        text += zone
        assert us(Epoch.from_iso(text)) == us_of(datetime.datetime.fromisoformat(text)), text


def test_datetimes_round_trip_exactly():
    rng = random.Random(8)
    lo, hi = us_of(datetime.datetime.min), us_of(datetime.datetime.max)
    for count in [lo, hi, 0, -1, 1] + [rng.randrange(lo, hi + 1) for _ in range(3000)]:
        d = BASE + count * ONE_US
        e = Epoch.from_datetime(d)
        assert us(e) == count
        back = e.to_datetime()
        assert type(back) is datetime.datetime and back.tzinfo is None and back == d
        assert Epoch.from_datetime(back) == e


@pytest.mark.parametrize("offset", [
    datetime.timedelta(0), datetime.timedelta(hours=5, minutes=30), -datetime.timedelta(hours=11, minutes=45),
    datetime.timedelta(hours=23, minutes=59, seconds=59, microseconds=999999),
    -datetime.timedelta(seconds=7, microseconds=3),
])
def test_aware_datetimes_are_shifted_by_their_offset(offset):
    zone = datetime.timezone(offset)
    for local in [datetime.datetime(2026, 11, 1, 0, 0, 0, 1), datetime.datetime(1, 1, 1, 23, 59),
                  datetime.datetime(9999, 12, 31, 0, 0)]:
        aware = local.replace(tzinfo=zone)
        assert us(Epoch.from_datetime(aware)) == us_of(local) - offset // ONE_US
        assert Epoch.from_datetime(aware) == Epoch.from_datetime(local) - offset


def test_zone_aware_datetimes_follow_their_zones_rules():
    zoneinfo = pytest.importorskip("zoneinfo")
    try:
        paris = zoneinfo.ZoneInfo("Europe/Paris")
    except zoneinfo.ZoneInfoNotFoundError:
        pytest.skip("no time zone data")
    # summer, winter, and the repeated hour of the autumn change, both folds
    for d in [datetime.datetime(2026, 7, 1, 12), datetime.datetime(2026, 1, 1, 12),
              datetime.datetime(2026, 10, 25, 2, 30), datetime.datetime(2026, 10, 25, 2, 30, fold=1)]:
        aware = d.replace(tzinfo=paris)
        assert us(Epoch.from_datetime(aware)) == us_of(aware.astimezone(UTC))


def test_datetime_forms_and_refusals():
    assert Epoch.from_datetime(datetime.date(2026, 11, 1)) == Epoch.from_iso("2026-11-01")

    class NoOffset(datetime.tzinfo):
        def utcoffset(self, dt):
            return None

    naive_zone = datetime.datetime(2026, 11, 1, 6, tzinfo=NoOffset())
    assert Epoch.from_datetime(naive_zone) == Epoch.from_iso("2026-11-01T06")
    for bad in [1.0, "2026-11-01", Epoch(), np.datetime64("2026-11-01"), None]:
        with pytest.raises(TypeError) as info:
            Epoch.from_datetime(bad)
        assert info.value.__notes__ == ["while processing 'value'"]
    for outside in [Epoch.from_calendar(10000, 1, 1), Epoch.from_calendar(0, 12, 31, 23, 59, 59, 999, 999)]:
        with pytest.raises(ValueError) as info:
            outside.to_datetime()
        assert info.value.args == ("invalid epoch: outside the years 1 to 9999 that datetime.datetime holds",)


UNIX_US = -946_684_800_000_000  # 1970-01-01 in microseconds since 2000
F = fractions.Fraction


@pytest.mark.parametrize("unit, per_us", [
    ("W", F(7 * US_PER_DAY)), ("D", F(US_PER_DAY)), ("h", F(3_600_000_000)), ("m", F(60_000_000)),
    ("s", F(1_000_000)), ("ms", F(1000)), ("us", F(1)), ("10ms", F(10_000)), ("250ns", F(1, 4)),
    ("ns", F(1, 1000)), ("ps", F(1, 10**6)), ("fs", F(1, 10**9)), ("as", F(1, 10**12)),
])
def test_datetime64_of_every_fixed_unit(unit, per_us):
    # Against exact rational arithmetic: Python's round() of a Fraction
    # rounds ties to even.
    rng = random.Random(unit)
    limit = min(2**62, int(2**62 / per_us))
    for count in [0, 1, -1, 499, 500, 501, 1500, 2500, -500, -1500] + [rng.randrange(-limit, limit) for _ in range(500)]:
        value = np.datetime64(count, unit)
        assert us(Epoch.from_datetime64(value)) == round(count * per_us) + UNIX_US, (value, count)


def test_datetime64_rounds_to_the_nearest_microsecond_ties_to_even():
    cases = {"2000-01-01T00:00:00.000000500": 0, "2000-01-01T00:00:00.000001500": 2,
             "2000-01-01T00:00:00.000002500": 2, "2000-01-01T00:00:00.000002501": 3,
             "2000-01-01T00:00:00.000000499": 0, "1999-12-31T23:59:59.999999500": 0,
             "1999-12-31T23:59:59.999998500": -2, "1999-12-31T23:59:59.999998499": -2}
    for text, expected in cases.items():
        assert us(Epoch.from_datetime64(np.datetime64(text))) == expected, text
    assert us(Epoch.from_datetime64(np.datetime64(2_500_000, "as"))) == UNIX_US  # 2.5 ps after 1970
    assert us(Epoch.from_datetime64(np.datetime64(1_500_000, "ps"))) == 2 + UNIX_US


def test_datetime64_in_years_and_months_step_through_the_calendar():
    for year in [1970, 2000, 1, -4713, 30000, -30000, 2400, 1900]:
        for month in [1, 2, 12]:
            value = np.datetime64(f"{year:+06d}-{month:02d}" if year < 0 or year > 9999 else f"{year:04d}-{month:02d}")
            expected = Epoch.from_calendar(year, month, 1)
            assert Epoch.from_datetime64(value) == expected
            assert Epoch.from_datetime64(value.astype("M8[Y]")) == Epoch.from_calendar(year, 1, 1)
    assert Epoch.from_datetime64(np.datetime64(-13, "M")) == Epoch.from_calendar(1968, 12, 1)
    assert Epoch.from_datetime64(np.datetime64(7, "3M")) == Epoch.from_calendar(1971, 10, 1)


def test_datetime64_round_trips_and_refusals():
    rng = random.Random(64)
    top = I64_MAX + UNIX_US  # the last epoch whose microseconds since 1970 fit
    for count in [I64_MIN, top, 0, -1] + [rng.randrange(I64_MIN, top) for _ in range(3000)]:
        e = Epoch._from_microseconds(count)
        value = e.to_datetime64()
        assert value.dtype == np.dtype("M8[us]") and value.astype(np.int64) == count - UNIX_US
        assert Epoch.from_datetime64(value) == e
        if -(6 * 10**16) < count < 2 * 10**17:
            assert e.to_datetime64() == np.datetime64(e.to_datetime())
    with pytest.raises(ValueError) as info:
        Epoch._from_microseconds(top + 1).to_datetime64()
    assert info.value.args == (RANGE_EPOCH,)
    # beyond the range, never wrapped
    for value in [np.datetime64(2**62, "ms"), np.datetime64(-(2**62), "ms"), np.datetime64(300_000, "Y"),
                  np.datetime64(-(2**63) + 1, "us"), np.datetime64(2**63 - 1, "W")]:
        with pytest.raises(ValueError) as info:
            Epoch.from_datetime64(value)
        assert info.value.args == (RANGE_EPOCH,)
    with pytest.raises(ValueError) as info:
        Epoch.from_datetime64(np.datetime64("NaT", "s"))
    assert info.value.args == ("invalid datetime64: NaT is not an epoch",)
    for bad in [0.0, datetime.datetime(2000, 1, 1), np.array(["2000-01-01"], "M8[D]"), np.timedelta64(1, "D")]:
        with pytest.raises(TypeError) as info:
            Epoch.from_datetime64(bad)
        assert info.value.__notes__ == ["while processing 'value'"]


def test_epoch_differences_are_exact_timedeltas():
    rng = random.Random(11)
    counts = [I64_MIN, I64_MAX, 0, -1, 1] + [rng.randrange(I64_MIN, I64_MAX) for _ in range(2000)]
    for a, b in zip(counts, reversed(counts)):
        difference = Epoch._from_microseconds(a) - Epoch._from_microseconds(b)
        assert type(difference) is datetime.timedelta
        assert difference // ONE_US == a - b


def test_epoch_plus_or_minus_a_timedelta_is_exact():
    rng = random.Random(12)
    for _ in range(2000):
        a = rng.randrange(-(2**62), 2**62)
        delta = rng.randrange(-(2**62), 2**62) * ONE_US if rng.random() < 0.5 else rng.randrange(-10**12, 10**12) * ONE_US
        e = Epoch._from_microseconds(a)
        assert us(e + delta) == a + delta // ONE_US
        assert us(e - delta) == a - delta // ONE_US
        assert (e + delta) - e == delta
    top = Epoch._from_microseconds(I64_MAX)
    for call in [lambda: top + ONE_US, lambda: Epoch._from_microseconds(I64_MIN) - ONE_US,
                 lambda: Epoch() + datetime.timedelta.max, lambda: Epoch() - datetime.timedelta.min]:
        with pytest.raises(ValueError) as info:
            call()
        assert info.value.args == (RANGE_EPOCH,)


@pytest.mark.parametrize("delta, expected", [
    (np.timedelta64(1, "D"), US_PER_DAY), (np.timedelta64(-3, "h"), -10_800_000_000), (np.timedelta64(7, "us"), 7),
    (np.timedelta64(1500, "ns"), 2), (np.timedelta64(2500, "ns"), 2), (np.timedelta64(-500, "ns"), 0),
    (np.timedelta64(2, "W"), 14 * US_PER_DAY), (np.timedelta64(3, "10ms"), 30_000),
])
def test_epoch_plus_or_minus_a_timedelta64(delta, expected):
    e = Epoch(1.0)
    assert us(e + delta) == US_PER_DAY + expected
    assert us(e - delta) == US_PER_DAY - expected


def test_arithmetic_refuses_other_instants_and_undefined_durations():
    e = Epoch()
    for other in [datetime.datetime(2000, 1, 1), datetime.date(2000, 1, 1), np.datetime64("2000-01-01"),
                  np.datetime64("2000-01-01T00:00:00.000000001")]:
        for call in [lambda: e + other, lambda: e - other]:
            with pytest.raises(TypeError):
                call()
    with pytest.raises(TypeError):
        datetime.timedelta(1) + e
    with pytest.raises(TypeError):
        datetime.timedelta(1) - e
    for delta, message in [(np.timedelta64(1, "M"), "invalid timedelta64: years and months have no fixed length"),
                           (np.timedelta64(1, "Y"), "invalid timedelta64: years and months have no fixed length"),
                           (np.timedelta64("NaT", "ns"), "invalid timedelta64: NaT is not a duration"),
                           (np.timedelta64(2**62, "D"), "invalid timedelta64: duration is outside the signed "
                                                         "microsecond range")]:
        with pytest.raises(ValueError) as info:
            e + delta
        assert info.value.args == (message,)


def test_pickles_of_epochs_are_unchanged():
    for e in [Epoch(), Epoch.from_datetime(datetime.datetime(2026, 11, 1, 1, 2, 3, 4)),
              Epoch.from_datetime64(np.datetime64("1969-07-20T20:17:40.123456789"))]:
        assert e.__reduce__() == (Epoch._from_microseconds, (us(e),))
        for protocol in range(2, pickle.HIGHEST_PROTOCOL + 1):
            assert pickle.loads(pickle.dumps(e, protocol)) == e


@pytest.mark.parametrize("name", ["from_datetime", "from_datetime64", "to_datetime", "to_datetime64"])
def test_the_new_docstrings_examples_run(name):
    doc = getattr(Epoch, name).__doc__
    for heading in ["Returns", "Raises", "Examples"]:
        assert f"\n{heading}\n" in doc
    test = doctest.DocTestParser().get_doctest(doc, {"Epoch": Epoch, "ox": ox}, name, None, 0)
    assert test.examples
    runner = doctest.DocTestRunner()
    runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


# --- Missing values and finer units from other libraries ----------------------------


def test_binary_operators_leave_types_they_do_not_take_to_the_other_operand():
    e = Epoch()
    assert e.__add__(Epoch()) is NotImplemented
    assert e.__sub__(datetime.datetime(2000, 1, 1)) is NotImplemented
    assert e.__add__(datetime.date(2000, 1, 1)) is NotImplemented
    assert e.__add__("1.0") is NotImplemented

    class Stamp(datetime.datetime):  # a datetime subclass that knows epochs
        def __radd__(self, other):
            return "radd", other

        def __rsub__(self, other):
            return "rsub", other

    stamp = Stamp(2000, 1, 1)
    assert e + stamp == ("radd", e) and e - stamp == ("rsub", e)
    # What the epoch does take keeps its meaning; a datetime64 is still refused
    # here, where NumPy would answer with a count of days.
    assert e - Epoch() == datetime.timedelta(0) and e + 1.0 == Epoch(1.0)
    with pytest.raises(TypeError):
        e - np.datetime64("2000-01-01", "D")


NANOSECONDS = [0, 1, 499, 500, 501, 1_500, 2_500, 999_999_500, 999_999_999]


@pytest.mark.parametrize("ns", NANOSECONDS)
def test_pandas_timestamps_round_to_the_nearest_microsecond_ties_to_even(ns):
    pd = pytest.importorskip("pandas")
    stamp = pd.Timestamp("2026-03-04T05:06:07") + pd.Timedelta(nanoseconds=ns)
    # NumPy's nanoseconds are read by the other path: the same instant.
    expected = Epoch.from_datetime64(np.datetime64(stamp.value, "ns"))
    assert Epoch.from_datetime(stamp) == expected
    planet = ox.Planet.keplerian_from_state(0.0, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)
    assert planet.state(stamp) == planet.state(expected)
    assert np.array_equal(planet.states([stamp]), planet.states(np.array([stamp.value], "M8[ns]")))


def missing_values():
    pd = pytest.importorskip("pandas")
    from astropy.time import Time

    masked = Time([51544.0, 51545.0, 51546.0], format="mjd")
    masked[1] = np.ma.masked
    return pd, masked


def test_missing_values_are_refused_as_nat_is():
    pd, masked = missing_values()
    with pytest.raises(ValueError) as info:
        Epoch.from_datetime(pd.NaT)
    assert info.value.args == ("invalid datetime: NaT is not an epoch",)
    planet = ox.Planet.jpl_low_precision("earth")
    for missing in [pd.NaT, np.datetime64("NaT", "us"), masked[1], float("nan")]:
        with pytest.raises(ValueError) as info:
            planet.state(missing)
        assert info.value.args == ("epoch_mjd2000 must be finite",)
    for missing in [masked, [0.0, pd.NaT], pd.DatetimeIndex(["2000-01-01", None])]:
        with pytest.raises(ValueError) as info:
            planet.states(missing)
        assert info.value.args == ("epoch_mjd2000 must be finite",)
    # The entries not masked are read as ever.
    assert np.array_equal(planet.states(masked[[0, 2]]), planet.states([0.0, 2.0]))


@pytest.mark.parametrize("jd1, jd2", [(1e-30, 0.0), (0.0, 1e-30), (5e-324, 0.0), (0.0, -5e-324), (0.0, 0.0),
                                      (-1e-300, 1e-300)])
def test_julian_dates_of_tiny_parts_are_julian_day_zero(jd1, jd2):
    class JulianDate:
        def __init__(self):
            self.jd1, self.jd2 = jd1, jd2

    # Julian day 0 is -2451544.5 days from MJD2000, a whole count of microseconds.
    planet = ox.Planet.keplerian_from_state(0.0, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)
    assert planet.state(JulianDate()) == planet.state(-2451544.5)
