// Reference docstrings of the Stumpff functions (stumpff.cpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

// Docstring of the scalar Stumpff C binding. Its first lines are the call form, a line of "--" and
// a blank line, which is the layout CPython reads as the text signature for inspect.signature, so
// they must stay first. The quoted error texts have to match what the binding raises. The doctest
// traces as follows: at psi = pi**2, sqrt(psi) = pi and 1 - cos(pi) = 2, which gives 2/pi**2. The
// overflow bound near -5.05e5 is where sqrt(-psi) reaches about 710.5, past which cosh exceeds the
// largest double.
inline constexpr const char* stumpff_c = R"doc(stumpff_c(value)
--

Evaluate the dimensionless Stumpff C function.

Parameters
----------
value : float
    The argument psi (dimensionless; in the universal-variable formulation
    psi = alpha chi**2). Must be finite.

Returns
-------
float
    C(psi) = (1 - cos(sqrt(psi))) / psi for psi > 0,
    (cosh(sqrt(-psi)) - 1) / (-psi) for psi < 0, and 1/2 at psi = 0.

Raises
------
ValueError
    If `value` is not finite ("x must be finite": the text names the
    Stumpff argument x, not the parameter).
OverflowError
    If the result exceeds the double range, for psi below about -5.05e5
    ("floating-point overflow in stumpff_c").

See Also
--------
stumpff_s : The companion function S.
stumpff_c_batch : The same over a sequence.
universal_kepler_residual : Kepler's equation in which C and S appear.

Notes
-----
C(psi) is the series sum over k >= 0 of (-psi)**k / (2k + 2)!. It is summed
as that series for abs(psi) < 0.5, where the closed forms lose digits to
cancellation, and taken from the closed form elsewhere, written with
1 - cos x = 2 sin(x/2)**2 so that no cancellation remains.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> ox.stumpff_c(0.0)
0.5
>>> math.isclose(ox.stumpff_c(math.pi ** 2), 2 / math.pi ** 2)
True)doc";

// Companion of stumpff_c, with the same layout and the same 0.5 switch between series and closed
// form. The doctest traces as follows: at psi = pi**2, (pi - sin(pi)) / pi**3 = pi / pi**3 =
// 1/pi**2. At psi = 0 only the series' k = 0 term is left, 1/3! = 1/6, which the doctest compares
// exactly.
inline constexpr const char* stumpff_s = R"doc(stumpff_s(value)
--

Evaluate the dimensionless Stumpff S function.

Parameters
----------
value : float
    The argument psi (dimensionless; in the universal-variable formulation
    psi = alpha chi**2). Must be finite.

Returns
-------
float
    S(psi) = (sqrt(psi) - sin(sqrt(psi))) / sqrt(psi)**3 for psi > 0,
    (sinh(sqrt(-psi)) - sqrt(-psi)) / sqrt(-psi)**3 for psi < 0, and 1/6 at
    psi = 0.

Raises
------
ValueError
    If `value` is not finite ("x must be finite": the text names the
    Stumpff argument x, not the parameter).
OverflowError
    If the result exceeds the double range, for psi below about -5.05e5
    ("floating-point overflow in stumpff_s").

See Also
--------
stumpff_c : The companion function C.
stumpff_s_batch : The same over a sequence.
universal_kepler_residual : Kepler's equation in which C and S appear.

Notes
-----
S(psi) is the series sum over k >= 0 of (-psi)**k / (2k + 3)!. It is summed
as that series for abs(psi) < 0.5, where the closed forms lose digits to
cancellation, and taken from the closed form elsewhere.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> ox.stumpff_s(0.0) == 1 / 6
True
>>> math.isclose(ox.stumpff_s(math.pi ** 2), 1 / math.pi ** 2)
True)doc";

// Built at compile time by join from literal pieces and the shared batch_workers,
// batch_status_parameter, batch_status_returns and batch_rule texts, in the order given. The short
// literals between the shared pieces carry the newlines that separate each piece from the next
// line or heading. Dropping one would run a shared block into the text after it.
inline constexpr auto stumpff_c_batch_text = join(R"doc(stumpff_c_batch(values, workers=0, *, status=False)
--

Evaluate the Stumpff C function for a sequence, preserving input order.

Parameters
----------
values : sequence of float
    The arguments psi (any sequence of real numbers, not a str).
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``stumpff_c(values[i])`` for each value, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("x must be finite", as the scalar form), or
    `workers` exceeds 1024 ("invalid workers: must not exceed 1024").
OverflowError
    If a result exceeds the double range ("floating-point overflow in
    stumpff_c"), or `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
stumpff_c : The scalar form, whose rules each value follows.
stumpff_s_batch : The companion batch.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> ox.stumpff_c_batch([0.0, 0.0])
[0.5, 0.5])doc");
// Points into the namespace-scope constexpr object above, which has static storage and lives for
// the whole program, so the pointer stays valid wherever the binding keeps it.
inline constexpr const char* stumpff_c_batch = stumpff_c_batch_text.data();

// Same composition as stumpff_c_batch_text, with S in place of C. The doctest values trace from
// the closed forms: psi = 1 gives 1 - sin(1) = 0.158529, psi = -1 gives sinh(1) - 1 = 0.175201,
// and psi = 0 gives 1/6 = 0.166667.
inline constexpr auto stumpff_s_batch_text = join(R"doc(stumpff_s_batch(values, workers=0, *, status=False)
--

Evaluate the Stumpff S function for a sequence, preserving input order.

Parameters
----------
values : sequence of float
    The arguments psi (any sequence of real numbers, not a str).
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``stumpff_s(values[i])`` for each value, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("x must be finite", as the scalar form), or
    `workers` exceeds 1024 ("invalid workers: must not exceed 1024").
OverflowError
    If a result exceeds the double range ("floating-point overflow in
    stumpff_s"), or `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
stumpff_s : The scalar form, whose rules each value follows.
stumpff_c_batch : The companion batch.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(s, 6) for s in ox.stumpff_s_batch([0.0, 1.0, -1.0])]
[0.166667, 0.158529, 0.175201])doc");
// A view into stumpff_s_batch_text, with the same static lifetime as stumpff_c_batch.
inline constexpr const char* stumpff_s_batch = stumpff_s_batch_text.data();

}  // namespace orvex::py::doc
