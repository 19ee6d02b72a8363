// Reference docstrings of the Epoch class (epoch.cpp).
#pragma once

namespace orvex::py::doc {

// The first line and the -- line follow CPython's text-signature convention: the runtime strips
// them from __doc__ and exposes the part after the name as __text_signature__ for
// inspect.signature. They must therefore stay the first two lines, and the defaults must match the
// constructor. The range bound is 2**63 us divided by 8.64e10 us per day, about 1.067e8 days. A
// double near JD 2451545, between 2**21 and 2**22, has a spacing of 2**-31 day, about 40.2 us.
// Epoch(0.5) is 0.5 * 86,400,000,000 = 43,200,000,000 us, which is noon.
inline constexpr const char* epoch_class = R"doc(Epoch(value=0.0, scale="mjd2000")
--

A microsecond-resolution proleptic-Gregorian epoch.

The default numeric scale is MJD2000. Julian day values are arithmetic
counts and do not model leap seconds, TT, or TDB. A binary64 JD value near
J2000 has roughly 40-microsecond spacing; use MJD2000 or calendar
construction when single-microsecond input resolution is required.

Parameters
----------
value : float, default 0.0
    Day count on the scale `scale`. Must be finite and within the epoch's
    range (about +-1.07e8 days, some 292,000 years, around 2000).
scale : {"mjd2000", "mjd", "jd"}, default "mjd2000"
    The day-count scale of `value`: days since 2000-01-01T00:00:00
    ("mjd2000"), modified Julian date ("mjd") or Julian date ("jd").
    Matched exactly and case-sensitively.

Raises
------
ValueError
    If `scale` is not one of the three names ("scale must be 'mjd2000',
    'mjd', or 'jd'"), if `value` is not finite ("<scale> must be finite"),
    or if it lies outside the range ("invalid <scale>: day count is outside
    the representable epoch range").
TypeError
    If `value` is not a real number or `scale` is not a str.

See Also
--------
Epoch.from_iso : An epoch from ISO 8601 calendar text.
Epoch.from_calendar : An epoch from calendar fields.
Epoch.now : The current time.
Epoch.from_datetime : An epoch from a datetime.datetime or datetime.date.
Epoch.from_datetime64 : An epoch from a numpy.datetime64.

Notes
-----
An epoch is a signed 64-bit count of microseconds since
2000-01-01T00:00:00 on the proleptic Gregorian calendar (the
`microseconds_since_mjd2000` property). Every day has exactly 86,400 s:
there are no leap seconds, no time zones and no time scales, so an epoch is
in whatever scale (UTC, TT, TDB) the caller means, and the library converts
none.

A day count is multiplied by 86,400,000,000 on its own scale and truncated
towards zero to a whole microsecond, then shifted to MJD2000.

Epochs are immutable. They compare (``==``, ``<``, ...) and hash by their
microsecond count. Arithmetic takes the epoch on the left:

- ``epoch + days`` and ``epoch - days`` with a real number of days give new
  epochs, as `add_days` and `sub_days` do;
- ``epoch + delta`` and ``epoch - delta`` with a `datetime.timedelta` or a
  `numpy.timedelta64` give new epochs, exactly (both count microseconds; a
  finer timedelta64 rounds to the nearest microsecond, ties to even, and
  one in years or months raises ValueError);
- ``epoch - other`` with another epoch gives a `datetime.timedelta`,
  exactly.

``delta + epoch``, ``days + epoch``, ``epoch + epoch`` and ``epoch -
datetime`` (or any other instant than an Epoch) raise TypeError.
``str(epoch)`` is `to_iso`, and ``repr(epoch)`` an expression that rebuilds
it. Epochs pickle and copy exactly.

Every epoch parameter of the library (`Planet.state` and its siblings, the
Keplerian planets' reference epochs) takes an Epoch as well as a day count
since MJD2000; `from_datetime` and `from_datetime64` convert from the
standard library's and NumPy's instants, `to_datetime` and `to_datetime64`
back.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch(0.5)
Epoch.from_iso('2000-01-01T12:00:00.000000')
>>> ox.Epoch(2451545.0, "jd") == ox.Epoch.from_iso("2000-01-01T12:00")
True
>>> (ox.Epoch() + 1.5).mjd2000
1.5
>>> import datetime
>>> ox.Epoch.from_iso("2026-11-02T06:00") - ox.Epoch.from_iso("2026-11-01")
datetime.timedelta(days=1, seconds=21600)
>>> ox.Epoch.from_iso("2026-11-01") + datetime.timedelta(hours=1)
Epoch.from_iso('2026-11-01T01:00:00.000000'))doc";

// The signature header has no $self, which fits a static or class method. For an offset,
// "12:00+01:00" is 12:00 minus 1 h, giving 11:00, so a positive offset moves the instant earlier.
// The messages quoted under Raises, such as "invalid iso: expected ...", are literal strings that
// callers see, so a change to the parser's messages leaves them stale here.
inline constexpr const char* epoch_from_iso = R"doc(from_iso(text)
--

Parse a cropped ISO calendar string, including extended signed years.

Parameters
----------
text : str
    An ISO 8601 calendar date and time of the form
    ``[-]YYYY[Y]-MM[-DD[Thh[:mm[:ss[.f]]][offset]]]``: a year of four or
    five digits with an optional leading "-", then the month, and optionally
    the day, hour, minute, second and one to six fraction digits. The date
    and the time are separated by "T" or one space. Fields left out are the
    start of their period (day 1, hour, minute and second 0). After a time
    (at least its hour), an optional offset: "Z" (zero) or "+hh:mm" /
    "-hh:mm" (hours 00..23, minutes 00..59), which is subtracted, so that
    "12:00+01:00" gives 11:00.

Returns
-------
Epoch
    The epoch of that calendar instant.

Raises
------
ValueError
    If `text` does not have the form above ("invalid iso: expected
    YYYY-MM[-DD[THH[:MM[:SS[.ffffff]]]]] ...": also an offset after a date
    alone, a lower-case "z", or "+hhmm" without the colon), or if a field is out of
    range: a year outside -32767..32767, a month outside 1..12, a day beyond
    the month's length, an hour above 23, a minute or second above 59
    ("invalid <field>: must be in ...").
TypeError
    If `text` is not a str.

See Also
--------
Epoch.to_iso : The inverse: an epoch's canonical ISO text.
Epoch.from_calendar : The same from numeric fields.

Notes
-----
Years are proleptic Gregorian and astronomical: year 0 exists and is the
year before 1 ("0000-01-01"), and "-0001" is the year before that. The
text is in the caller's time scale; there are no leap seconds, so a
second of 60 is refused.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso("2000-01-02").mjd2000
1.0
>>> ox.Epoch.from_iso("2024-03-01T12:30:00.25")
Epoch.from_iso('2024-03-01T12:30:00.250000')
>>> ox.Epoch.from_iso("-0001-03-01").to_iso()
'-0001-03-01T00:00:00.000000'
>>> ox.Epoch.from_iso("2026-11-01 12:00:00Z")
Epoch.from_iso('2026-11-01T12:00:00.000000')
>>> ox.Epoch.from_iso("2026-11-01T12:00+01:00")
Epoch.from_iso('2026-11-01T11:00:00.000000'))doc";

// In the first example, hour 12 is 12 * 3,600,000,000 = 43,200,000,000 us, so mjd2000 is 0.5. In
// the second, 250 ms and 7 us combine into the fraction .250007. The parameters are listed in the
// same order the Raises text gives for the checks, so the order of the parameter list and the
// order of the validation should change together.
inline constexpr const char* epoch_from_calendar = R"doc(from_calendar(year, month, day, hour=0, minute=0, second=0, millisecond=0, microsecond=0)
--

Construct an epoch from validated calendar components.

Parameters
----------
year : int
    Proleptic Gregorian astronomical year, in -32767..32767 (year 0 is the
    year before 1).
month : int
    Month, in 1..12.
day : int
    Day of the month, in 1..28, 29, 30 or 31 as the month and year allow.
hour : int, default 0
    Hour, in 0..23.
minute : int, default 0
    Minute, in 0..59.
second : int, default 0
    Second, in 0..59 (no leap seconds).
millisecond : int, default 0
    Millisecond, in 0..999.
microsecond : int, default 0
    Microsecond, in 0..999.

Returns
-------
Epoch
    The epoch of that calendar instant.

Raises
------
ValueError
    If a field is out of its range, checked in the order of the parameters
    ("invalid year: must be in -32767..=32767", "invalid day: must be in
    1..=29 for the selected month", "invalid hour: must be in 0..=23", ...).
OverflowError
    If a field does not fit its integer type (a negative month, day or
    time field, or a year beyond 32 bits).
TypeError
    If a field is not an integer.

See Also
--------
Epoch.from_iso : The same from ISO text.
Epoch.to_iso : An epoch's calendar fields as text.

Notes
-----
The fields are in the caller's time scale; every day has 86,400 s. The
conversion is exact integer arithmetic.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_calendar(2000, 1, 1, 12).mjd2000
0.5
>>> ox.Epoch.from_calendar(2024, 2, 29, 6, 30, 15, 250, 7)
Epoch.from_iso('2024-02-29T06:30:15.250007'))doc";

// The header has no $self, so the reported signature is now(). Truncation towards 1970-01-01 moves
// a reading after 1970 down to the earlier microsecond and a reading before 1970 up to the later
// one. The doctest compares with a fixed past date, so its output True does not depend on the
// moment it runs.
inline constexpr const char* epoch_now = R"doc(now()
--

Return an epoch sampled from the current system clock.

Returns
-------
Epoch
    The system's real-time clock, truncated to a microsecond (towards
    1970-01-01).

Raises
------
ValueError
    If the clock reads a time outside the epoch's range (it never does on
    a working system).

See Also
--------
Epoch.from_iso : An epoch from ISO text.

Notes
-----
The system clock counts UTC without its leap seconds (POSIX time), so the
result is a UTC reading in this library's 86,400-second days: it is not TT
or TDB, and the library converts no scales.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.now() > ox.Epoch.from_iso("2020-01-01")
True)doc";

// $self in the signature header marks the bound instance, and CPython drops it from the reported
// signature, leaving to_iso(). For the example, Epoch(1.25) is one day past 2000-01-01 plus 0.25 *
// 24 h, which gives 2000-01-02T06:00. Years outside -32767..32767 still format, but from_iso
// refuses them, so the round trip holds only inside that span.
inline constexpr const char* epoch_to_iso = R"doc(to_iso($self)
--

Return the canonical six-fractional-digit ISO representation.

Returns
-------
str
    ``YYYY-MM-DDThh:mm:ss.ffffff``: the proleptic Gregorian date and time
    with exactly six fraction digits, the year zero-padded to at least four
    digits and led by "-" when negative (astronomical years: "0000" is the
    year before 1).

See Also
--------
Epoch.from_iso : The inverse, for years within -32767..32767.

Notes
-----
Defined for every epoch. Within -32767..32767 ``Epoch.from_iso(e.to_iso())``
gives `e` back exactly. ``str(epoch)`` is this text.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch(1.25).to_iso()
'2000-01-02T06:00:00.000000'
>>> str(ox.Epoch.from_calendar(-1, 12, 31))
'-0001-12-31T00:00:00.000000')doc";

// The three ValueError texts belong to three stages: rejecting a non-finite value, converting the
// offset to a signed 64-bit microsecond count, and adding that count to the epoch. In the
// examples, 1.5 days is 129,600,000,000 us, giving 2000-01-02T12:00. Likewise, -0.5 days is
// -43,200,000,000 us, the same count Epoch(-0.5) truncates to, so the comparison is True.
inline constexpr const char* epoch_add_days = R"doc(add_days($self, days)
--

Return a new epoch offset by a finite number of days.

Parameters
----------
days : float
    Offset in days of 86,400 s, forward when positive. Must be finite.

Returns
-------
Epoch
    This epoch plus `days`, the offset truncated towards zero to a whole
    microsecond.

Raises
------
ValueError
    If `days` is not finite ("days must be finite"), if the offset alone
    exceeds the signed 64-bit microsecond range ("invalid days: duration is
    outside the signed microsecond range"), or if the result leaves the
    epoch's range ("invalid epoch: value is outside the signed microsecond
    representation").

See Also
--------
Epoch.sub_days : The offset backwards.
Epoch.add_seconds : An offset in seconds.

Notes
-----
``epoch + days`` is the same operation.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch().add_days(1.5).to_iso()
'2000-01-02T12:00:00.000000'
>>> ox.Epoch().add_days(-0.5) == ox.Epoch(-0.5)
True)doc";

// Uses the same stages and messages as add_days, with the sign reversed. In the example, 0.25 days
// is 21,600,000,000 us. Subtracting it from 2000-01-01T00:00 lands at 18:00 on the previous day.
inline constexpr const char* epoch_sub_days = R"doc(sub_days($self, days)
--

Return a new epoch offset backwards by a finite number of days.

Parameters
----------
days : float
    Offset in days of 86,400 s, backwards when positive. Must be finite.

Returns
-------
Epoch
    This epoch minus `days`, the offset truncated towards zero to a whole
    microsecond.

Raises
------
ValueError
    If `days` is not finite ("days must be finite"), if the offset alone
    exceeds the signed 64-bit microsecond range ("invalid days: duration is
    outside the signed microsecond range"), or if the result leaves the
    epoch's range ("invalid epoch: value is outside the signed microsecond
    representation").

See Also
--------
Epoch.add_days : The offset forwards.
Epoch.seconds_since : The difference of two epochs.

Notes
-----
``epoch - days`` is the same operation.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch().sub_days(0.25).to_iso()
'1999-12-31T18:00:00.000000')doc";

// The second example shows truncation towards zero. 1e-7 s is 0.1 us, which truncates to 0, so the
// epoch is unchanged and the comparison is True. In the first example, 90.5 s is 90,500,000 us,
// which formats as 00:01:30.500000.
inline constexpr const char* epoch_add_seconds = R"doc(add_seconds($self, seconds)
--

Return a new epoch offset by a finite number of seconds.

Parameters
----------
seconds : float
    Offset in seconds, forward when positive. Must be finite.

Returns
-------
Epoch
    This epoch plus `seconds`, the offset truncated towards zero to a whole
    microsecond.

Raises
------
ValueError
    If `seconds` is not finite ("seconds must be finite"), if the offset
    alone exceeds the signed 64-bit microsecond range ("invalid seconds:
    duration is outside the signed microsecond range"), or if the result
    leaves the epoch's range ("invalid epoch: value is outside the signed
    microsecond representation").

See Also
--------
Epoch.add_days : An offset in days.
Epoch.seconds_since : The inverse: the seconds between two epochs.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch().add_seconds(90.5).to_iso()
'2000-01-01T00:01:30.500000'
>>> ox.Epoch().add_seconds(1e-7) == ox.Epoch()
True)doc";

// 2**53 us is about 9.007e15 us, and at 3.156e13 us per Julian year that is some 285 years. Below
// that bound the integer difference converts to a double exactly, so the single division by 1e6 is
// the only rounding. In the second example, -1,000,000 us / 1e6 = -1.0, because the sign follows
// self minus other.
inline constexpr const char* epoch_seconds_since = R"doc(seconds_since($self, other)
--

Return `self - other` in seconds.

Parameters
----------
other : Epoch
    The epoch to measure from.

Returns
-------
float
    The signed time from `other` to this epoch, in seconds: the exact
    microsecond difference divided by 1e6, correctly rounded where the
    difference is below 2**53 microseconds (some 285 years).

Raises
------
TypeError
    If `other` is not an `Epoch`.
ValueError
    If the difference exceeds the signed 64-bit microsecond range ("invalid
    epoch: value is outside the signed microsecond representation").

See Also
--------
Epoch.add_seconds : The inverse: an epoch from an offset in seconds.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch(1.0).seconds_since(ox.Epoch(0.0))
86400.0
>>> start = ox.Epoch.from_iso("2000-01-01T00:00:01")
>>> ox.Epoch.from_iso("2000-01-01").seconds_since(start)
-1.0)doc";

// Has no signature header, as it documents an attribute that is read rather than called. In the
// example, 2000-01-02T06:00 is 108,000,000,000 us, and dividing by 8.64e10 gives exactly 1.25.
inline constexpr const char* epoch_mjd2000 = R"doc(Modified Julian Date 2000, in days.

Days since 2000-01-01T00:00:00 (MJD2000), as a float: the microsecond
count divided by 8.64e10 in double arithmetic. The epochs of the
library's other functions (planets' states, reference epochs) are in this
scale.

See Also
--------
Epoch.mjd, Epoch.jd, Epoch.microseconds_since_mjd2000

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso("2000-01-02T06:00").mjd2000
1.25)doc";

// 51544 is the modified Julian date of 2000-01-01T00:00. The 0.6 us figure comes from the fact
// that an MJD near the present lies between 2**15 and 2**16, where a double's spacing is 2**-37
// day, about 0.63 us. In the example, 0.5 + 51544 = 51544.5.
inline constexpr const char* epoch_mjd = R"doc(Modified Julian Date, in days.

The MJD2000 day count plus 51544, as a float (rounded once more: near the
present a double holds it to about 0.6 microseconds).

See Also
--------
Epoch.mjd2000, Epoch.jd, mjd2000_to_mjd

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso("2000-01-01T12:00").mjd
51544.5)doc";

inline constexpr const char* epoch_jd = R"doc(Julian Date, in days.

The MJD2000 day count plus 2451544.5, as a float (rounded once more: near
the present a double holds it only to some 40 microseconds).

See Also
--------
Epoch.mjd2000, Epoch.mjd, mjd2000_to_jd

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso("2000-01-01T12:00").jd
2451545.0)doc";

// This is the integer that equality and hashing use, according to the class text. In the examples,
// one second is 1,000,000, and one microsecond before 2000-01-01 is -1. The count is therefore
// signed around the reference instant rather than offset to stay positive.
inline constexpr const char* epoch_microseconds_since_mjd2000 = R"doc(Signed internal microseconds from 2000-01-01T00:00:00.

The epoch's exact value, an int: the signed 64-bit count of microseconds
since 2000-01-01T00:00:00, negative before it. Two epochs are equal when
their counts are.

See Also
--------
Epoch.mjd2000 : The same instant as a float day count.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso("2000-01-01T00:00:01").microseconds_since_mjd2000
1000000
>>> ox.Epoch.from_iso("1999-12-31T23:59:59.999999").microseconds_since_mjd2000
-1)doc";

// The second example shows the offset rule: 12:30 at UTC+02:00 becomes 10:30, with the offset
// subtracted as in from_iso. The rounding note applies only to subclasses that carry nanoseconds;
// a plain datetime already has microsecond resolution, so its conversion needs no rounding.
inline constexpr const char* epoch_from_datetime = R"doc(from_datetime(value)
--

Return the epoch of a datetime.datetime or datetime.date, exactly.

A naive datetime is read in the caller's own scale, as every epoch is; an
aware one is shifted back by its UTC offset (12:00+01:00 gives 11:00). A
date is its midnight.

Parameters
----------
value : datetime.datetime or datetime.date
    The instant, to the microsecond; a subclass with nanoseconds (pandas'
    ``Timestamp``) is rounded to the nearest microsecond, ties to even.

Returns
-------
Epoch
    The same instant, microsecond for microsecond.

Raises
------
TypeError
    If `value` is not a date or datetime.
ValueError
    If `value` is a missing value (pandas' ``NaT``).

See Also
--------
Epoch.to_datetime : The inverse: the epoch as a naive datetime.
Epoch.from_datetime64 : The same from a numpy.datetime64.

Examples
--------
>>> import orvex_native as ox
>>> import datetime
>>> ox.Epoch.from_datetime(datetime.datetime(2026, 11, 1, 12, 30))
Epoch.from_iso('2026-11-01T12:30:00.000000')
>>> plus_two = datetime.timezone(datetime.timedelta(hours=2))
>>> ox.Epoch.from_datetime(datetime.datetime(2026, 11, 1, 12, 30, tzinfo=plus_two))
Epoch.from_iso('2026-11-01T10:30:00.000000'))doc";

// In the first example, 500 ns is exactly half a microsecond, and the tie goes to the even count
// 0, so the result stays at .000000. In the second, 1,500 ns lies halfway between 1 and 2 us and
// goes to the even count 2, giving .000002. Coarser units such as years and months map to the
// first day of their period.
inline constexpr const char* epoch_from_datetime64 = R"doc(from_datetime64(value)
--

Return the epoch of a numpy.datetime64 of any unit.

Units of a microsecond or coarser are exact (years and months start on
the first day of theirs); finer ones are rounded to the nearest
microsecond, ties to even.

Parameters
----------
value : numpy.datetime64
    The instant, read in the caller's own scale.

Returns
-------
Epoch
    The instant to the microsecond.

Raises
------
TypeError
    If `value` is not a numpy.datetime64.
ValueError
    For NaT, a datetime64 without a unit, or an instant outside the
    epoch's range of about 292,000 years either side of 2000.

See Also
--------
Epoch.to_datetime64 : The inverse: the epoch as a datetime64 in microseconds.
Epoch.from_datetime : The same from a datetime.datetime or datetime.date.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> ox.Epoch.from_datetime64(np.datetime64('2026-11-01T00:00:00.000000500'))
Epoch.from_iso('2026-11-01T00:00:00.000000')
>>> ox.Epoch.from_datetime64(np.datetime64('2026-11-01T00:00:00.000001500'))
Epoch.from_iso('2026-11-01T00:00:00.000002'))doc";

// The leading underscore marks the method as internal by Python convention, and the text lacks the
// numpydoc sections of its siblings. It names the microsecond count as the pickled form, so the
// pickling of Epoch and this method's single argument must stay consistent.
inline constexpr const char* epoch_from_microseconds = R"doc(_from_microseconds(microseconds)
--

Rebuild an epoch from its signed microseconds since 2000-01-01T00:00:00
(the form an epoch pickles as).)doc";

// The years 1 to 9999 are datetime.MINYEAR and datetime.MAXYEAR. An Epoch can hold years before 1,
// and converting such an epoch raises instead. In the example, 0.25 s becomes 250,000 in the
// datetime's microsecond field.
inline constexpr const char* epoch_to_datetime = R"doc(to_datetime($self)
--

Return the epoch as a naive datetime.datetime, exactly.

The datetime is in the epoch's own scale and carries no zone.

Returns
-------
datetime.datetime
    The same instant, microsecond for microsecond.

Raises
------
ValueError
    If the epoch lies outside the years 1 to 9999 that a datetime holds.

See Also
--------
Epoch.from_datetime : The inverse: an epoch from a datetime.
Epoch.to_datetime64 : The same as a numpy.datetime64.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso('2026-11-01T12:30:00.25').to_datetime()
datetime.datetime(2026, 11, 1, 12, 30, 0, 250000))doc";

// The unit 'us' matches the epoch's own resolution, so neither direction rounds. The result counts
// from 1970-01-01 rather than 2000-01-01, which makes it larger than the internal count for the
// same instant. Overflow is therefore possible only at the upper end of the range.
inline constexpr const char* epoch_to_datetime64 = R"doc(to_datetime64($self)
--

Return the epoch as a numpy.datetime64 in microseconds, exactly.

Returns
-------
numpy.datetime64
    The same instant, of unit 'us'.

Raises
------
ValueError
    If the microseconds since 1970 leave the signed 64-bit range (epochs
    within eleven days of the top of the range).

See Also
--------
Epoch.from_datetime64 : The inverse: an epoch from a datetime64.
Epoch.to_datetime : The same as a datetime.datetime.

Examples
--------
>>> import orvex_native as ox
>>> ox.Epoch.from_iso('2026-11-01T12:30').to_datetime64()
np.datetime64('2026-11-01T12:30:00.000000'))doc";

}  // namespace orvex::py::doc
