// Reference docstrings of the anomaly conversions (anomalies.cpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

// Declared inline constexpr so that every translation unit including this header shares one
// definition; constexpr alone would make the pointer const with internal linkage, giving one copy
// per unit. The opening signature line, a lone `--` line and a blank line follow CPython's layout
// for splitting a builtin's text signature from its doc, so the parameter names there must match
// the bound ones. Example check: E = 1.498701 gives 0.5 sin E = 0.498701, and E minus that is 1.0,
// the M passed in.
inline constexpr const char* mean_to_eccentric_anomaly = R"doc(mean_to_eccentric_anomaly(mean_anomaly, eccentricity)
--

Convert elliptic mean anomaly to principal eccentric anomaly, in radians.

Parameters
----------
mean_anomaly : float
    Mean anomaly M, in radians; any finite value (it is reduced to
    [-pi, pi] first).
eccentricity : float
    Eccentricity e of the ellipse, with 0 <= e < 1.

Returns
-------
float
    The eccentric anomaly E in [-pi, pi] that solves Kepler's equation
    E - e sin(E) = M for the reduced M, in radians.

Raises
------
ValueError
    If `mean_anomaly` is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1").
ConvergenceError
    If the iteration does not converge within 100 steps
    ("mean_to_eccentric_anomaly did not converge after 100 iterations").

See Also
--------
eccentric_to_mean_anomaly : The inverse conversion.
mean_to_true_anomaly : Straight on to the true anomaly.
mean_to_eccentric_anomaly_batch : The same over a sequence.
elliptic_kepler_residual : The equation solved.

Notes
-----
The solve starts from a third-order series in e about E = M and takes
Newton steps inside a shrinking bisection bracket, so every iterate stays
finite; it stops when the residual falls below 2**-51 (abs(M) + abs(E) (1 -
e cos E)), a few units in the last place of the terms it balances, or a
Newton step below 2**-51 max(abs(E), 1). Where the cubic term of the
equation is below rounding, E = M / (1 - e) directly, and near e = 1 the
residual is formed from the series of E - sin E, which carries the digits
that E - e sin E cancels: the result lies within a few units in the last
place of the exact root for every M, subnormal ones included, and every e.

Examples
--------
>>> import orvex_native as ox
>>> E = ox.mean_to_eccentric_anomaly(1.0, 0.5)
>>> round(E, 6)
1.498701
>>> round(ox.eccentric_to_mean_anomaly(E, 0.5), 12)
1.0)doc";

// The raw-string delimiter doc lets the text hold parentheses and quotes unescaped; only the
// sequence )doc followed by a double quote ends it, so that sequence must never appear in the
// prose. Example check: E = pi/2 gives sin E = 1, so M = 1.5707963... - 0.5 = 1.070796326795. The
// second example with E = 7 matches the plain formula, showing that E is not reduced by 2 pi
// first.
inline constexpr const char* eccentric_to_mean_anomaly = R"doc(eccentric_to_mean_anomaly(eccentric_anomaly, eccentricity)
--

Convert eccentric anomaly to elliptic mean anomaly, in radians.

Parameters
----------
eccentric_anomaly : float
    Eccentric anomaly E, in radians; any finite value.
eccentricity : float
    Eccentricity e of the ellipse, with 0 <= e < 1.

Returns
-------
float
    The mean anomaly M = E - e sin(E), in radians. E is not reduced, so
    neither is M: E + 2 pi gives M + 2 pi.

Raises
------
ValueError
    If `eccentric_anomaly` is not finite ("eccentric_anomaly must be finite"),
    or if `eccentricity` is not finite ("eccentricity must be finite") or is
    outside [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy
    0 <= e < 1").

See Also
--------
mean_to_eccentric_anomaly : The inverse conversion.
eccentric_to_mean_anomaly_batch : The same over a sequence.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> round(ox.eccentric_to_mean_anomaly(math.pi / 2, 0.5), 12)
1.070796326795
>>> math.isclose(ox.eccentric_to_mean_anomaly(7.0, 0.1), 7.0 - 0.1 * math.sin(7.0))
True)doc";

// The two examples trace the half-angle formula. For E = pi/2 and e = 0.5, tan(nu/2) =
// sqrt(1.5/0.5) * tan(pi/4) = sqrt(3), so nu/2 = pi/3 and nu = 2.094395. For E = 3 pi/2 and e = 0,
// tan(nu/2) = tan(3 pi/4) = -1, so nu = -pi/2. The result is folded into [-pi, pi] rather than
// left at 3 pi/2.
inline constexpr const char* eccentric_to_true_anomaly = R"doc(eccentric_to_true_anomaly(eccentric_anomaly, eccentricity)
--

Convert eccentric anomaly to principal true anomaly, in radians.

Parameters
----------
eccentric_anomaly : float
    Eccentric anomaly E, in radians; any finite value.
eccentricity : float
    Eccentricity e of the ellipse, with 0 <= e < 1.

Returns
-------
float
    The true anomaly nu in [-pi, pi], with
    tan(nu / 2) = sqrt((1 + e) / (1 - e)) tan(E / 2), in radians.

Raises
------
ValueError
    If `eccentric_anomaly` is not finite ("eccentric_anomaly must be finite"),
    or if `eccentricity` is not finite ("eccentricity must be finite") or is
    outside [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy
    0 <= e < 1").

See Also
--------
true_to_eccentric_anomaly : The inverse conversion.
eccentric_to_true_anomaly_batch : The same over a sequence.

Notes
-----
The half-angle form keeps nu and E in the same half of the orbit; whole
turns of E are dropped (the result is the principal value).

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> round(ox.eccentric_to_true_anomaly(math.pi / 2, 0.5), 6)
2.094395
>>> round(ox.eccentric_to_true_anomaly(3 * math.pi / 2, 0.0), 6)
-1.570796)doc";

// The example inverts the first one of eccentric_to_true_anomaly. nu = 2 pi/3 and e = 0.5 give
// tan(E/2) = sqrt(0.5/1.5) * tan(pi/3) = sqrt(1/3) * sqrt(3) = 1, so E = pi/2 = 1.570796. The
// square-root factor is the reciprocal of the forward one, which is why the two conversions undo
// each other.
inline constexpr const char* true_to_eccentric_anomaly = R"doc(true_to_eccentric_anomaly(true_anomaly, eccentricity)
--

Convert true anomaly to principal eccentric anomaly, in radians.

Parameters
----------
true_anomaly : float
    True anomaly nu, in radians; any finite value.
eccentricity : float
    Eccentricity e of the ellipse, with 0 <= e < 1.

Returns
-------
float
    The eccentric anomaly E in [-pi, pi], with
    tan(E / 2) = sqrt((1 - e) / (1 + e)) tan(nu / 2), in radians.

Raises
------
ValueError
    If `true_anomaly` is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1").

See Also
--------
eccentric_to_true_anomaly : The inverse conversion.
true_to_eccentric_anomaly_batch : The same over a sequence.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> round(ox.true_to_eccentric_anomaly(2 * math.pi / 3, 0.5), 6)
1.570796)doc";

// The Raises section quotes the ConvergenceError message of mean_to_eccentric_anomaly, not one of
// its own, because the Notes describe this conversion as that solve followed by
// eccentric_to_true_anomaly. If that composition changes, the quoted message and the Notes must
// change together. The first example uses e = 0, where E = M and nu = E, so 1.0 comes back
// unchanged.
inline constexpr const char* mean_to_true_anomaly = R"doc(mean_to_true_anomaly(mean_anomaly, eccentricity)
--

Convert elliptic mean anomaly to principal true anomaly, in radians.

Parameters
----------
mean_anomaly : float
    Mean anomaly M, in radians; any finite value (it is reduced to
    [-pi, pi] first).
eccentricity : float
    Eccentricity e of the ellipse, with 0 <= e < 1.

Returns
-------
float
    The true anomaly nu in [-pi, pi], in radians.

Raises
------
ValueError
    If `mean_anomaly` is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1").
ConvergenceError
    If Kepler's equation is not solved within 100 iterations
    ("mean_to_eccentric_anomaly did not converge after 100 iterations").

See Also
--------
true_to_mean_anomaly : The inverse conversion.
mean_to_eccentric_anomaly : The first step.
mean_to_true_anomaly_batch : The same over a sequence.

Notes
-----
Exactly `mean_to_eccentric_anomaly` followed by
`eccentric_to_true_anomaly`, with their errors.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> ox.mean_to_true_anomaly(1.0, 0.0)
1.0
>>> nu = ox.mean_to_true_anomaly(2.0, 0.3)
>>> math.isclose(ox.true_to_mean_anomaly(nu, 0.3), 2.0)
True)doc";

// Worked example: nu = pi/2 and e = 0.5 give tan(E/2) = sqrt(1/3), so E = pi/3 = 1.047198. Then M
// = E - 0.5 sin E = 1.047198 - 0.433013 = 0.614185. Unlike eccentric_to_mean_anomaly, the Returns
// text promises M in [-pi, pi]. The first step yields a principal E, and E - e sin E maps [-pi,
// pi] onto itself.
inline constexpr const char* true_to_mean_anomaly = R"doc(true_to_mean_anomaly(true_anomaly, eccentricity)
--

Convert true anomaly to elliptic mean anomaly, in radians.

Parameters
----------
true_anomaly : float
    True anomaly nu, in radians; any finite value.
eccentricity : float
    Eccentricity e of the ellipse, with 0 <= e < 1.

Returns
-------
float
    The mean anomaly M in [-pi, pi], in radians.

Raises
------
ValueError
    If `true_anomaly` is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1").

See Also
--------
mean_to_true_anomaly : The inverse conversion.
true_to_mean_anomaly_batch : The same over a sequence.

Notes
-----
Exactly `true_to_eccentric_anomaly` followed by
`eccentric_to_mean_anomaly`.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> round(ox.true_to_mean_anomaly(math.pi / 2, 0.5), 6)
0.614185)doc";

inline constexpr const char* gudermannian_to_true_anomaly = R"doc(gudermannian_to_true_anomaly(gudermannian_anomaly, eccentricity)
--

Convert Gudermannian anomaly to hyperbolic true anomaly, in radians.

Parameters
----------
gudermannian_anomaly : float
    Gudermannian anomaly lambda, in radians; any finite value.
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The true anomaly nu in [-pi, pi], with
    tan(nu / 2) = sqrt((e + 1) / (e - 1)) tan(lambda / 2), in radians.

Raises
------
ValueError
    If `gudermannian_anomaly` is not finite ("gudermannian_anomaly must be
    finite"), or if `eccentricity` is not finite ("eccentricity must be
    finite") or is not above 1 ("invalid eccentricity: hyperbolic eccentricity
    must satisfy e > 1").

See Also
--------
true_to_gudermannian_anomaly : The inverse conversion.
gudermannian_to_true_anomaly_batch : The same over a sequence.

Notes
-----
The Gudermannian anomaly lambda of a hyperbola is gd(H) = 2 atan(tanh(H / 2)),
in (-pi/2, pi/2) on the hyperbola, H being the hyperbolic anomaly.
A lambda outside that range is converted by the same formula; it gives a
true anomaly beyond the asymptote, which no point of the hyperbola has.

Examples
--------
>>> import orvex_native as ox
>>> lam = ox.true_to_gudermannian_anomaly(0.5, 2.0)
>>> round(ox.gudermannian_to_true_anomaly(lam, 2.0), 12)
0.5)doc";

// The Notes take the opposite stance to true_to_hyperbolic_anomaly: there is no asymptote test, so
// inputs that function refuses are accepted here. Worked example: nu = 0.5 and e = 2 give
// tan(lambda/2) = sqrt(1/3) * tan(0.25), about 0.147422, so lambda = 2 atan(0.147422) = 0.292735.
// At nu = 2 pi/3, the e = 2 asymptote, the product is 1 and lambda = pi/2.
inline constexpr const char* true_to_gudermannian_anomaly = R"doc(true_to_gudermannian_anomaly(true_anomaly, eccentricity)
--

Convert hyperbolic true anomaly to Gudermannian anomaly, in radians.

Parameters
----------
true_anomaly : float
    True anomaly nu, in radians; any finite value.
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The Gudermannian anomaly lambda in [-pi, pi], with
    tan(lambda / 2) = sqrt((e - 1) / (e + 1)) tan(nu / 2), in radians.

Raises
------
ValueError
    If `true_anomaly` is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1").

See Also
--------
gudermannian_to_true_anomaly : The inverse conversion.
true_to_hyperbolic_anomaly : The hyperbolic anomaly, with the asymptote test.
true_to_gudermannian_anomaly_batch : The same over a sequence.

Notes
-----
The Gudermannian anomaly lambda of a hyperbola is gd(H) = 2 atan(tanh(H / 2)),
in (-pi/2, pi/2) on the hyperbola, H being the hyperbolic anomaly.
No asymptote test is made: a true anomaly on or beyond the asymptote,
abs(nu) >= acos(-1/e), gives abs(lambda) >= pi/2 instead of an error.

Examples
--------
>>> import orvex_native as ox
>>> round(ox.true_to_gudermannian_anomaly(0.5, 2.0), 6)
0.292735)doc";

// The equation e sinh H - H = M can be written as e (sinh H - H) + (e - 1) H. Near e = 1 the
// linear part nearly vanishes, which is why the Notes turn to the series of sinh H - H. Where
// H^3/6 is below rounding, only (e - 1) H is left, giving H = M/(e - 1). M is not reduced because
// sinh has no period. Example check: H = 1.899456 and e = 1.5 give 1.5 sinh H of about 4.90, and
// minus H about 3.0.
inline constexpr const char* hyperbolic_mean_to_anomaly = R"doc(hyperbolic_mean_to_anomaly(mean_anomaly, eccentricity)
--

Convert hyperbolic mean anomaly to hyperbolic anomaly, in radians.

Parameters
----------
mean_anomaly : float
    Hyperbolic mean anomaly M, in radians; any finite value (not reduced).
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The hyperbolic anomaly H that solves e sinh(H) - H = M, in radians.

Raises
------
ValueError
    If `mean_anomaly` is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1").
ConvergenceError
    If the iteration does not converge within 100 steps
    ("hyperbolic_mean_to_anomaly did not converge after 100 iterations").

See Also
--------
hyperbolic_anomaly_to_mean : The inverse conversion.
hyperbolic_mean_to_true : Straight on to the true anomaly.
hyperbolic_mean_to_anomaly_batch : The same over a sequence.
hyperbolic_kepler_residual : The equation solved.

Notes
-----
Newton's method from asinh(M / e); where that wanders or leaves the double
range, as it can barely above e = 1, a Newton descent from above inside a
bracket. Where the cubic term of the equation is below rounding,
H = M / (e - 1) directly, and near e = 1 the residual is formed from the
series of sinh H - H: the result lies within a few units in the last place
of the exact root for every M, subnormal ones included, and every e.

Examples
--------
>>> import orvex_native as ox
>>> H = ox.hyperbolic_mean_to_anomaly(3.0, 1.5)
>>> round(H, 6)
1.899456
>>> round(ox.hyperbolic_anomaly_to_mean(H, 1.5), 12)
3.0)doc";

// The overflow bound, worked through: for large H, e sinh H is about e * exp(H)/2. That passes the
// largest double, near exp(709.78), once H exceeds 709.78 + ln 2 - ln e, about 710.5 - ln e, the
// "710 - ln(e)" in the text. The examples show H = 0 giving exactly 0, and H = 1 with e = 2 giving
// 2 * 1.175201 - 1 = 1.350402.
inline constexpr const char* hyperbolic_anomaly_to_mean = R"doc(hyperbolic_anomaly_to_mean(hyperbolic_anomaly, eccentricity)
--

Convert hyperbolic anomaly to hyperbolic mean anomaly, in radians.

Parameters
----------
hyperbolic_anomaly : float
    Hyperbolic anomaly H, in radians; any finite value.
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The hyperbolic mean anomaly M = e sinh(H) - H, in radians.

Raises
------
ValueError
    If `hyperbolic_anomaly` is not finite ("hyperbolic_anomaly must be
    finite"), or if `eccentricity` is not finite ("eccentricity must be
    finite") or is not above 1 ("invalid eccentricity: hyperbolic eccentricity
    must satisfy e > 1").
OverflowError
    If M exceeds the double range, for abs(H) beyond about 710 - ln(e)
    ("floating-point overflow in hyperbolic_anomaly_to_mean").

See Also
--------
hyperbolic_mean_to_anomaly : The inverse conversion.
hyperbolic_anomaly_to_mean_batch : The same over a sequence.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_anomaly_to_mean(0.0, 2.0)
0.0
>>> round(ox.hyperbolic_anomaly_to_mean(1.0, 2.0), 6)
1.350402)doc";

// Worked example: H = 1 and e = 2 give sqrt(3) * tanh(0.5), about 0.800410, and 2 atan of that is
// 1.349982. This lies inside the e = 2 asymptote acos(-0.5) = 2.094395. The Notes warn that once
// tanh rounds to 1 the result equals the asymptote angle, so feeding the output of a large H back
// into true_to_hyperbolic_anomaly can be refused.
inline constexpr const char* hyperbolic_anomaly_to_true = R"doc(hyperbolic_anomaly_to_true(hyperbolic_anomaly, eccentricity)
--

Convert hyperbolic anomaly to principal true anomaly, in radians.

Parameters
----------
hyperbolic_anomaly : float
    Hyperbolic anomaly H, in radians; any finite value.
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The true anomaly nu = 2 atan(sqrt((e + 1) / (e - 1)) tanh(H / 2)), in
    radians, within the asymptotes: abs(nu) <= acos(-1/e).

Raises
------
ValueError
    If `hyperbolic_anomaly` is not finite ("hyperbolic_anomaly must be
    finite"), or if `eccentricity` is not finite ("eccentricity must be
    finite") or is not above 1 ("invalid eccentricity: hyperbolic eccentricity
    must satisfy e > 1").

See Also
--------
true_to_hyperbolic_anomaly : The inverse conversion.
hyperbolic_anomaly_to_true_batch : The same over a sequence.

Notes
-----
For large abs(H), tanh(H / 2) rounds to 1 and nu to the asymptote's
angle itself, which `true_to_hyperbolic_anomaly` refuses.

Examples
--------
>>> import orvex_native as ox
>>> round(ox.hyperbolic_anomaly_to_true(1.0, 2.0), 6)
1.349982)doc";

// The asymptote rule follows from the formula. At abs(nu) = acos(-1/e), sqrt((e - 1)/(e + 1))
// tan(nu/2) reaches 1 in size and atanh becomes infinite; beyond it, the argument exceeds 1 and
// atanh has no real value. Worked example: nu = 1 and e = 2 give 0.57735 * tan(0.5) = 0.315408,
// whose atanh is 0.326540, so H = 0.653079.
inline constexpr const char* true_to_hyperbolic_anomaly = R"doc(true_to_hyperbolic_anomaly(true_anomaly, eccentricity)
--

Convert true anomaly to hyperbolic anomaly, in radians.

Parameters
----------
true_anomaly : float
    True anomaly nu, in radians; finite and, after whole turns are
    dropped, strictly inside the asymptotes: abs(nu) < acos(-1/e).
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The hyperbolic anomaly H = 2 atanh(sqrt((e - 1) / (e + 1)) tan(nu / 2)),
    in radians.

Raises
------
ValueError
    If `true_anomaly` is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `true_anomaly` lies on or beyond an asymptote ("invalid
    true_anomaly: lies outside the physical hyperbolic asymptote").

See Also
--------
hyperbolic_anomaly_to_true : The inverse conversion.
true_to_gudermannian_anomaly : A conversion without the asymptote test.
true_to_hyperbolic_anomaly_batch : The same over a sequence.

Notes
-----
nu enters only through tan(nu / 2), so nu and nu + 2 pi give the same H.

Examples
--------
>>> import orvex_native as ox
>>> round(ox.true_to_hyperbolic_anomaly(1.0, 2.0), 6)
0.653079)doc";

// The text states this is hyperbolic_mean_to_anomaly followed by hyperbolic_anomaly_to_true. A
// failed solve therefore carries the first step's name in its ConvergenceError message. For large
// M, the result can sit exactly on the asymptote, as the Notes of hyperbolic_anomaly_to_true
// describe, which is why Returns allows equality there. The example checks the round trip with
// math.isclose rather than exact equality.
inline constexpr const char* hyperbolic_mean_to_true = R"doc(hyperbolic_mean_to_true(mean_anomaly, eccentricity)
--

Convert hyperbolic mean anomaly to principal true anomaly, in radians.

Parameters
----------
mean_anomaly : float
    Hyperbolic mean anomaly M, in radians; any finite value.
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The true anomaly nu, within the asymptotes (abs(nu) <= acos(-1/e)), in
    radians.

Raises
------
ValueError
    If `mean_anomaly` is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1").
ConvergenceError
    If the solve does not converge within 100 iterations
    ("hyperbolic_mean_to_anomaly did not converge after 100 iterations").

See Also
--------
true_to_hyperbolic_mean : The inverse conversion.
hyperbolic_mean_to_anomaly : The first step.
hyperbolic_mean_to_true_batch : The same over a sequence.

Notes
-----
Exactly `hyperbolic_mean_to_anomaly` followed by
`hyperbolic_anomaly_to_true`, with their errors.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> nu = ox.hyperbolic_mean_to_true(3.0, 1.5)
>>> math.isclose(ox.true_to_hyperbolic_mean(nu, 1.5), 3.0)
True)doc";

// The OverflowError message names hyperbolic_anomaly_to_mean because the second step of the stated
// composition raises it. As nu approaches the asymptote, H grows without bound and e sinh H passes
// the double range. Worked example: nu = 1 and e = 2 give H = 0.653079 and sinh H of about
// 0.700504, so M = 2 sinh H - H, about 0.747928.
inline constexpr const char* true_to_hyperbolic_mean = R"doc(true_to_hyperbolic_mean(true_anomaly, eccentricity)
--

Convert true anomaly to hyperbolic mean anomaly, in radians.

Parameters
----------
true_anomaly : float
    True anomaly nu, in radians; finite and strictly inside the
    asymptotes, abs(nu) < acos(-1/e) (after whole turns are dropped).
eccentricity : float
    Eccentricity e of the hyperbola, with e > 1 (finite).

Returns
-------
float
    The hyperbolic mean anomaly M = e sinh(H) - H, in radians, H being the
    hyperbolic anomaly of nu.

Raises
------
ValueError
    If `true_anomaly` is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `true_anomaly` lies on or beyond an asymptote ("invalid
    true_anomaly: lies outside the physical hyperbolic asymptote").
OverflowError
    If M exceeds the double range, close to an asymptote
    ("floating-point overflow in hyperbolic_anomaly_to_mean").

See Also
--------
hyperbolic_mean_to_true : The inverse conversion.
true_to_hyperbolic_mean_batch : The same over a sequence.

Notes
-----
Exactly `true_to_hyperbolic_anomaly` followed by
`hyperbolic_anomaly_to_mean`, with their errors.

Examples
--------
>>> import orvex_native as ox
>>> round(ox.true_to_hyperbolic_mean(1.0, 2.0), 6)
0.747928)doc";

// The batch text is built from literal fragments and the shared pieces batch_workers,
// batch_status_parameter, batch_status_returns and batch_rule, passed to join in reading order.
// The fragments between the pieces start with newlines, so each shared piece lands on its own
// lines under the right heading (Parameters, Returns, Notes). Moving a shared piece means moving
// those fragment boundaries with it. The value 7.0 in the example is reduced to 7 - 2 pi =
// 0.716815 before the solve, giving 1.17891.
inline constexpr auto mean_to_eccentric_anomaly_batch_text = join(R"doc(mean_to_eccentric_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert elliptic mean anomalies.

Parameters
----------
values : sequence of float
    Mean anomalies M, in radians (any sequence of real numbers, not a str);
    each follows the rules of `mean_to_eccentric_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with 0 <= e < 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``mean_to_eccentric_anomaly(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
ConvergenceError
    If the iteration does not converge within 100 steps
    ("mean_to_eccentric_anomaly did not converge after 100 iterations").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
mean_to_eccentric_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.mean_to_eccentric_anomaly_batch([0.0, 1.0, 7.0], 0.5)]
[0.0, 1.498701, 1.17891])doc");
// The joined text is first bound to a named inline constexpr variable, which gives it static
// storage duration. The pointer taken with data() therefore refers to an object that lives as long
// as the program. Calling data() directly on a join result in this initializer could leave the
// pointer naming a temporary.
inline constexpr const char* mean_to_eccentric_anomaly_batch = mean_to_eccentric_anomaly_batch_text.data();

// The signature line gives workers a default of 0 and makes status keyword-only through the bare
// *, so callers must write status=True. No ConvergenceError is listed, matching the closed-form
// scalar conversion this batch wraps. Example check: 1 - 0.5 sin 1 = 1 - 0.420735 = 0.579265, and
// 2 - 0.5 sin 2 = 2 - 0.454649 = 1.545351.
inline constexpr auto eccentric_to_mean_anomaly_batch_text = join(R"doc(eccentric_to_mean_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert elliptic eccentric anomalies to mean anomalies.

Parameters
----------
values : sequence of float
    Eccentric anomalies E, in radians (any sequence of real numbers, not a
    str); each follows the rules of `eccentric_to_mean_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with 0 <= e < 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``eccentric_to_mean_anomaly(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("eccentric_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
eccentric_to_mean_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.eccentric_to_mean_anomaly_batch([0.0, 1.0, 2.0], 0.5)]
[0.0, 0.579265, 1.545351])doc");
// Each batch pointer must be initialized from the _text variable bearing its own name. The
// compiler cannot catch a mispairing that points one function at another's documentation.
inline constexpr const char* eccentric_to_mean_anomaly_batch = eccentric_to_mean_anomaly_batch_text.data();

// Each batch Raises section repeats the scalar's ValueError messages and adds the workers checks.
// A count above 1024 gives ValueError, while a negative count gives OverflowError, so the two
// bounds fail with different exception types. Example check: E = 1 and e = 0.5 give tan(nu/2) =
// sqrt(3) * tan(0.5), about 0.9462, and twice its arctangent is 1.515548.
inline constexpr auto eccentric_to_true_anomaly_batch_text = join(R"doc(eccentric_to_true_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert elliptic eccentric anomalies to true anomalies.

Parameters
----------
values : sequence of float
    Eccentric anomalies E, in radians (any sequence of real numbers, not a
    str); each follows the rules of `eccentric_to_true_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with 0 <= e < 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``eccentric_to_true_anomaly(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("eccentric_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
eccentric_to_true_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.eccentric_to_true_anomaly_batch([0.0, 1.0, 2.0], 0.5)]
[0.0, 1.515548, 2.43158])doc");
// Both scalar and batch entries end up as plain const char* names, so code reading them need not
// know which docstrings were assembled from shared pieces.
inline constexpr const char* eccentric_to_true_anomaly_batch = eccentric_to_true_anomaly_batch_text.data();

// Example check: nu = 1 and e = 0.5 give tan(E/2) = sqrt(1/3) * tan(0.5) = 0.315408, so E = 2
// atan(0.315408), about 0.611064. The same 0.315408 reappears as the atanh argument in the
// hyperbolic example at e = 2. This is because sqrt((1 - 0.5)/(1 + 0.5)) and sqrt((2 - 1)/(2 + 1))
// are both sqrt(1/3).
inline constexpr auto true_to_eccentric_anomaly_batch_text = join(R"doc(true_to_eccentric_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert elliptic true anomalies to eccentric anomalies.

Parameters
----------
values : sequence of float
    True anomalies nu, in radians (any sequence of real numbers, not a str);
    each follows the rules of `true_to_eccentric_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with 0 <= e < 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``true_to_eccentric_anomaly(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
true_to_eccentric_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.true_to_eccentric_anomaly_batch([0.0, 1.0, 2.0], 0.5)]
[0.0, 0.611064, 1.464712])doc");
// The Notes section of this text, like that of every batch text in this header, is filled by
// batch_rule. An edit to that shared piece therefore changes all fourteen batch docstrings at
// once.
inline constexpr const char* true_to_eccentric_anomaly_batch = true_to_eccentric_anomaly_batch_text.data();

// The Raises section carries over the mean_to_eccentric_anomaly convergence message together with
// the shared workers errors. The values text excludes str even though a str is itself a sequence,
// and a TypeError is listed for anything that is not a sequence of real numbers. Example: M = 1
// and e = 0.5 first solve to E = 1.498701, which then maps to nu = 2.030806.
inline constexpr auto mean_to_true_anomaly_batch_text = join(R"doc(mean_to_true_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert elliptic mean anomalies to true anomalies.

Parameters
----------
values : sequence of float
    Mean anomalies M, in radians (any sequence of real numbers, not a str);
    each follows the rules of `mean_to_true_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with 0 <= e < 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``mean_to_true_anomaly(values[i], eccentricity)`` for each value, in input
    order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
ConvergenceError
    If Kepler's equation is not solved within 100 iterations
    ("mean_to_eccentric_anomaly did not converge after 100 iterations").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
mean_to_true_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.mean_to_true_anomaly_batch([0.0, 1.0, 2.0], 0.5)]
[0.0, 2.030806, 2.670868])doc");
// The workers description comes from batch_workers, but the 1024 limit is written out separately
// in each Raises section. Changing the limit means editing the shared piece and all fourteen
// Raises texts together.
inline constexpr const char* mean_to_true_anomaly_batch = mean_to_true_anomaly_batch_text.data();

// Results come back in [-pi, pi] like the scalar's. By the stated half-angle formula, nu and nu +
// 2 pi give the same tan(nu/2) and so the same M. Example: nu = 1 gives E = 0.611064, as in the
// true_to_eccentric batch example. Then M = 0.611064 - 0.5 sin(0.611064) = 0.611064 - 0.286870 =
// 0.324194.
inline constexpr auto true_to_mean_anomaly_batch_text = join(R"doc(true_to_mean_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert elliptic true anomalies to mean anomalies.

Parameters
----------
values : sequence of float
    True anomalies nu, in radians (any sequence of real numbers, not a str);
    each follows the rules of `true_to_mean_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with 0 <= e < 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``true_to_mean_anomaly(values[i], eccentricity)`` for each value, in input
    order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is outside
    [0, 1) ("invalid eccentricity: elliptic eccentricity must satisfy 0 <= e <
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
true_to_mean_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.true_to_mean_anomaly_batch([0.0, 1.0, 2.0], 0.5)]
[0.0, 0.324194, 0.967523])doc");
// The status keyword is spelled literally in every signature line, while its parameter and return
// descriptions come from batch_status_parameter and batch_status_returns. Renaming it means
// changing both the literals and the shared pieces.
inline constexpr const char* true_to_mean_anomaly_batch = true_to_mean_anomaly_batch_text.data();

// The examples show the conversion is odd in lambda: 0.5 and -0.5 give 0.832806 and -0.832806,
// since tan and atan are both odd. Worked example: sqrt(3) * tan(0.25) is about 0.4423, and 2 atan
// of that is 0.832806. This stays below the e = 2 asymptote of 2.094395, because lambda = 0.5 is
// below pi/2.
inline constexpr auto gudermannian_to_true_anomaly_batch_text = join(R"doc(gudermannian_to_true_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic Gudermannian anomalies.

Parameters
----------
values : sequence of float
    Gudermannian anomalies lambda, in radians (any sequence of real numbers,
    not a str); each follows the rules of `gudermannian_to_true_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``gudermannian_to_true_anomaly(values[i], eccentricity)`` for each value,
    in input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("gudermannian_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
gudermannian_to_true_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.gudermannian_to_true_anomaly_batch([0.0, 0.5, -0.5], 2.0)]
[0.0, 0.832806, -0.832806])doc");
// From the Gudermannian batches onward, the docstrings cover the hyperbolic family, whose
// eccentricity text reads e > 1. The shared pieces are the same ones used by the elliptic batches,
// so their wording must hold for both families.
inline constexpr const char* gudermannian_to_true_anomaly_batch = gudermannian_to_true_anomaly_batch_text.data();

// The values 0.5 and -0.5 reproduce the scalar example 0.292735 with both signs. No asymptote
// message appears among the ValueError cases, in line with the scalar Notes. An input such as nu =
// 2.5 at e = 2, beyond 2 pi/3, is therefore documented as converted to an abs(lambda) above pi/2
// rather than refused.
inline constexpr auto true_to_gudermannian_anomaly_batch_text = join(R"doc(true_to_gudermannian_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic true anomalies to Gudermannian anomalies.

Parameters
----------
values : sequence of float
    True anomalies nu, in radians (any sequence of real numbers, not a str);
    each follows the rules of `true_to_gudermannian_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``true_to_gudermannian_anomaly(values[i], eccentricity)`` for each value,
    in input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
true_to_gudermannian_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.true_to_gudermannian_anomaly_batch([0.0, 0.5, -0.5], 2.0)]
[0.0, 0.292735, -0.292735])doc");
// Because the variable is inline, every translation unit that includes this header sees the same
// pointer object and the same _text object behind it.
inline constexpr const char* true_to_gudermannian_anomaly_batch = true_to_gudermannian_anomaly_batch_text.data();

// Here OverflowError comes only from a negative workers count. In the anomaly-to-mean batches, it
// also covers a result beyond the double range. Example check: H = 0.814097 at e = 2 gives 2 sinh
// H - H of about 1.0, and H = 2.534815 gives 2 * 6.2674 - 2.5348, about 10.0, matching the inputs.
inline constexpr auto hyperbolic_mean_to_anomaly_batch_text = join(R"doc(hyperbolic_mean_to_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic mean anomalies.

Parameters
----------
values : sequence of float
    Hyperbolic mean anomalies M, in radians (any sequence of real numbers, not
    a str); each follows the rules of `hyperbolic_mean_to_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``hyperbolic_mean_to_anomaly(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
ConvergenceError
    If the iteration does not converge within 100 steps
    ("hyperbolic_mean_to_anomaly did not converge after 100 iterations").
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
hyperbolic_mean_to_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.hyperbolic_mean_to_anomaly_batch([0.0, 1.0, 10.0], 2.0)]
[0.0, 0.814097, 2.534815])doc");
inline constexpr const char* hyperbolic_mean_to_anomaly_batch = hyperbolic_mean_to_anomaly_batch_text.data();

// This OverflowError entry merges the per-value overflow with the negative-workers case, so both
// surface as the same exception type and differ only in message. Example check: H = -2 at e = 2
// gives 2 sinh(-2) + 2 = -7.253721 + 2 = -5.253721. This mirrors the positive case, since e sinh H
// - H is odd in H.
inline constexpr auto hyperbolic_anomaly_to_mean_batch_text = join(R"doc(hyperbolic_anomaly_to_mean_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic anomalies to mean anomalies.

Parameters
----------
values : sequence of float
    Hyperbolic anomalies H, in radians (any sequence of real numbers, not a
    str); each follows the rules of `hyperbolic_anomaly_to_mean`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``hyperbolic_anomaly_to_mean(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("hyperbolic_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If M exceeds the double range, for abs(H) beyond about 710 - ln(e)
    ("floating-point overflow in hyperbolic_anomaly_to_mean"), or if `workers`
    is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
hyperbolic_anomaly_to_mean : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.hyperbolic_anomaly_to_mean_batch([0.0, 1.0, -2.0], 2.0)]
[0.0, 1.350402, -5.253721])doc");
inline constexpr const char* hyperbolic_anomaly_to_mean_batch = hyperbolic_anomaly_to_mean_batch_text.data();

// Every example output stays within the e = 2 asymptotes, abs(nu) <= 2.094395. H = -2 gives 2
// atan(sqrt(3) tanh(-1)) = 2 atan(-1.319119), about -1.844286, and a larger abs(H) only brings nu
// closer to that bound. Unlike the inverse batch, no asymptote error is listed, since every finite
// H maps within the asymptotes.
inline constexpr auto hyperbolic_anomaly_to_true_batch_text = join(R"doc(hyperbolic_anomaly_to_true_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic anomalies to true anomalies.

Parameters
----------
values : sequence of float
    Hyperbolic anomalies H, in radians (any sequence of real numbers, not a
    str); each follows the rules of `hyperbolic_anomaly_to_true`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``hyperbolic_anomaly_to_true(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("hyperbolic_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
hyperbolic_anomaly_to_true : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.hyperbolic_anomaly_to_true_batch([0.0, 1.0, -2.0], 2.0)]
[0.0, 1.349982, -1.844286])doc");
inline constexpr const char* hyperbolic_anomaly_to_true_batch = hyperbolic_anomaly_to_true_batch_text.data();

// This is one of the two batches whose ValueError list includes the per-value asymptote message.
// Example check: nu = -1.5 at e = 2 lies inside 2 pi/3, and sqrt(1/3) * tan(-0.75) is about
// -0.537852. Its atanh is about -0.601136, so H = -1.202272.
inline constexpr auto true_to_hyperbolic_anomaly_batch_text = join(R"doc(true_to_hyperbolic_anomaly_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic true anomalies.

Parameters
----------
values : sequence of float
    True anomalies nu, in radians (any sequence of real numbers, not a str);
    each follows the rules of `true_to_hyperbolic_anomaly`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``true_to_hyperbolic_anomaly(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if a value lies on or beyond an asymptote ("invalid true_anomaly:
    lies outside the physical hyperbolic asymptote"), or if `workers` exceeds
    1024 ("invalid workers: must not exceed 1024").
OverflowError
    If `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
true_to_hyperbolic_anomaly : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.true_to_hyperbolic_anomaly_batch([0.0, 1.0, -1.5], 2.0)]
[0.0, 0.653079, -1.202272])doc");
inline constexpr const char* true_to_hyperbolic_anomaly_batch = true_to_hyperbolic_anomaly_batch_text.data();

// Example check: M = 10 at e = 2 first solves to H = 2.534815, the same as in the
// hyperbolic_mean_to_anomaly batch example. That H then maps to nu = 1.95166, short of the
// asymptote at 2.094395. A larger M pushes nu toward that bound, yet no asymptote case appears
// among the errors, since this direction never produces a true anomaly beyond it.
inline constexpr auto hyperbolic_mean_to_true_batch_text = join(R"doc(hyperbolic_mean_to_true_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic mean anomalies to true anomalies.

Parameters
----------
values : sequence of float
    Hyperbolic mean anomalies M, in radians (any sequence of real numbers, not
    a str); each follows the rules of `hyperbolic_mean_to_true`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``hyperbolic_mean_to_true(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("mean_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if `workers` exceeds 1024 ("invalid workers: must not exceed
    1024").
OverflowError
    If `workers` is negative.
ConvergenceError
    If the solve does not converge within 100 iterations
    ("hyperbolic_mean_to_anomaly did not converge after 100 iterations").
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
hyperbolic_mean_to_true : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.hyperbolic_mean_to_true_batch([0.0, 1.0, 10.0], 2.0)]
[0.0, 1.178553, 1.95166])doc");
inline constexpr const char* hyperbolic_mean_to_true_batch = hyperbolic_mean_to_true_batch_text.data();

// Of the batches here, this one lists the most failure cases: per-value finiteness and asymptote
// ValueErrors, per-value overflow near an asymptote, and both workers bounds. Example check: nu =
// -1.5 at e = 2 gives H = -1.202272, as in the hyperbolic-anomaly batch, and M = 2 sinh H - H,
// about -1.824886.
inline constexpr auto true_to_hyperbolic_mean_batch_text = join(R"doc(true_to_hyperbolic_mean_batch(values, eccentricity, workers=0, *, status=False)
--

Batch-convert hyperbolic true anomalies to mean anomalies.

Parameters
----------
values : sequence of float
    True anomalies nu, in radians (any sequence of real numbers, not a str);
    each follows the rules of `true_to_hyperbolic_mean`.
eccentricity : float
    Eccentricity e shared by every value, with e > 1.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float
    ``true_to_hyperbolic_mean(values[i], eccentricity)`` for each value, in
    input order, in radians.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a value is not finite ("true_anomaly must be finite"), or if
    `eccentricity` is not finite ("eccentricity must be finite") or is not
    above 1 ("invalid eccentricity: hyperbolic eccentricity must satisfy e >
    1"), or if a value lies on or beyond an asymptote ("invalid true_anomaly:
    lies outside the physical hyperbolic asymptote"), or if `workers` exceeds
    1024 ("invalid workers: must not exceed 1024").
OverflowError
    If M exceeds the double range, close to an asymptote ("floating-point
    overflow in hyperbolic_anomaly_to_mean"), or if `workers` is negative.
TypeError
    If `values` is not a sequence of real numbers.

See Also
--------
true_to_hyperbolic_mean : The scalar form, whose rules each value follows.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [round(x, 6) for x in ox.true_to_hyperbolic_mean_batch([0.0, 1.0, -1.5], 2.0)]
[0.0, 0.747928, -1.824886])doc");
// This is the last of fourteen batch pointers, one per scalar conversion above. Adding a
// conversion with a batch form means adding a scalar docstring, a _text variable and a pointer in
// this same pattern.
inline constexpr const char* true_to_hyperbolic_mean_batch = true_to_hyperbolic_mean_batch_text.data();

}  // namespace orvex::py::doc
