// Reference docstrings of the day-count conversions (time_scales.cpp).
#pragma once

namespace orvex::py::doc {

// Docstring of the Julian-to-modified-Julian conversion, in the same signature-first layout. The
// "julian_date" named in the error text is the binding's message, not the parameter name, and the
// two must be kept in step. The 40-microsecond figure follows from double spacing: 2.45e6 lies
// between 2**21 and 2**22, so one unit in the last place is 2**-31 day, about 4.66e-10 day or 40
// microseconds. Example: 2451545.0 - 2400000.5 = 51544.5.
inline constexpr const char* jd_to_mjd = R"doc(jd_to_mjd(value)
--

Convert Julian date to modified Julian date, in days.

Parameters
----------
value : float
    Julian date, in days. Must be finite.

Returns
-------
float
    The modified Julian date ``value - 2400000.5``, in days.

Raises
------
ValueError
    If `value` is not finite ("julian_date must be finite").

See Also
--------
mjd_to_jd : The inverse conversion.
jd_to_mjd2000 : Julian date to days since MJD2000.

Notes
-----
The conversion is one subtraction of a fixed offset: it converts no time
scale (UTC, TT and TDB stay what the caller meant) and knows no leap
seconds. A Julian date near the present is about 2.45e6 days, so a double
holds it only to about 40 microseconds; the result carries that rounding.

Examples
--------
>>> import orvex_native as ox
>>> ox.jd_to_mjd(2451545.0)
51544.5)doc";

// The offset 2451544.5 is 2400000.5 plus 51544, so this result is jd_to_mjd's result minus 51544.
// For 2451545.0 it is 0.5, the half day from midnight to the J2000.0 noon.
inline constexpr const char* jd_to_mjd2000 = R"doc(jd_to_mjd2000(value)
--

Convert Julian date to MJD2000, in days.

Parameters
----------
value : float
    Julian date, in days. Must be finite.

Returns
-------
float
    Days since MJD2000 (2000-01-01T00:00:00), ``value - 2451544.5``.

Raises
------
ValueError
    If `value` is not finite ("julian_date must be finite").

See Also
--------
mjd2000_to_jd : The inverse conversion.
Epoch : An exact, microsecond-resolution epoch.

Notes
-----
MJD2000 day 0 is 2000-01-01T00:00:00, half a day before J2000.0
(JD 2451545.0, noon). The conversion is one subtraction of a fixed
offset: it converts no time scale and knows no leap seconds.

Examples
--------
>>> import orvex_native as ox
>>> ox.jd_to_mjd2000(2451545.0)
0.5)doc";

// Inverse of jd_to_mjd with the same offset, so 51544.5 maps back to 2451545.0. Both values and
// their sum are exact in a double, which keeps the doctest exact.
inline constexpr const char* mjd_to_jd = R"doc(mjd_to_jd(value)
--

Convert modified Julian date to Julian date, in days.

Parameters
----------
value : float
    Modified Julian date, in days. Must be finite.

Returns
-------
float
    The Julian date ``value + 2400000.5``, in days.

Raises
------
ValueError
    If `value` is not finite ("modified_julian_date must be finite").

See Also
--------
jd_to_mjd : The inverse conversion.

Notes
-----
The conversion is one addition of a fixed offset: it converts no time
scale and knows no leap seconds. The Julian date, about 2.45e6 days near
the present, is held by a double only to about 40 microseconds.

Examples
--------
>>> import orvex_native as ox
>>> ox.mjd_to_jd(51544.5)
2451545.0)doc";

// The offset 51544 is the difference of the two Julian offsets, 2451544.5 - 2400000.5. Example:
// 51544.5 - 51544 = 0.5.
inline constexpr const char* mjd_to_mjd2000 = R"doc(mjd_to_mjd2000(value)
--

Convert modified Julian date to MJD2000, in days.

Parameters
----------
value : float
    Modified Julian date, in days. Must be finite.

Returns
-------
float
    Days since MJD2000 (2000-01-01T00:00:00), ``value - 51544``.

Raises
------
ValueError
    If `value` is not finite ("modified_julian_date must be finite").

See Also
--------
mjd2000_to_mjd : The inverse conversion.

Notes
-----
The conversion is one subtraction of a fixed offset: it converts no time
scale and knows no leap seconds.

Examples
--------
>>> import orvex_native as ox
>>> ox.mjd_to_mjd2000(51544.5)
0.5)doc";

// Inverse of jd_to_mjd2000. Its error text names "mjd2000", as mjd2000_to_mjd's does, and its See
// Also points to Epoch.jd, so renaming that method means changing this text.
inline constexpr const char* mjd2000_to_jd = R"doc(mjd2000_to_jd(value)
--

Convert MJD2000 to Julian date, in days.

Parameters
----------
value : float
    Days since MJD2000 (2000-01-01T00:00:00). Must be finite.

Returns
-------
float
    The Julian date ``value + 2451544.5``, in days.

Raises
------
ValueError
    If `value` is not finite ("mjd2000 must be finite").

See Also
--------
jd_to_mjd2000 : The inverse conversion.
Epoch.jd : The Julian date of an epoch.

Notes
-----
The conversion is one addition of a fixed offset: it converts no time
scale and knows no leap seconds. The Julian date, about 2.45e6 days near
the present, is held by a double only to about 40 microseconds.

Examples
--------
>>> import orvex_native as ox
>>> ox.mjd2000_to_jd(0.5)
2451545.0)doc";

// Inverse of mjd_to_mjd2000: 0.5 + 51544 = 51544.5, the doctest value.
inline constexpr const char* mjd2000_to_mjd = R"doc(mjd2000_to_mjd(value)
--

Convert MJD2000 to modified Julian date, in days.

Parameters
----------
value : float
    Days since MJD2000 (2000-01-01T00:00:00). Must be finite.

Returns
-------
float
    The modified Julian date ``value + 51544``, in days.

Raises
------
ValueError
    If `value` is not finite ("mjd2000 must be finite").

See Also
--------
mjd_to_mjd2000 : The inverse conversion.
Epoch.mjd : The modified Julian date of an epoch.

Notes
-----
The conversion is one addition of a fixed offset: it converts no time
scale and knows no leap seconds.

Examples
--------
>>> import orvex_native as ox
>>> ox.mjd2000_to_mjd(0.5)
51544.5)doc";

}  // namespace orvex::py::doc
