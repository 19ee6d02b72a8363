// Reference docstrings of the forms of Kepler's equation (kepler.cpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

inline constexpr const char* elliptic_kepler_residual = R"doc(elliptic_kepler_residual(eccentric_anomaly, mean_anomaly, eccentricity)
--

Evaluate the elliptic Kepler residual in radians.

Parameters
----------
eccentric_anomaly : float
    Eccentric anomaly E, in radians. Must be finite.
mean_anomaly : float
    Mean anomaly M, in radians. Must be finite.
eccentricity : float
    Eccentricity e, with 0 <= e < 1.

Returns
-------
float
    F(E) = E - e sin(E) - M, in radians: zero where E solves Kepler's
    equation for M.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite", checked in
    parameter order), or `eccentricity` is outside [0, 1) ("invalid
    eccentricity: elliptic eccentricity must satisfy 0 <= e < 1").
OverflowError
    If the residual exceeds the double range ("floating-point overflow in
    elliptic_kepler_residual").

See Also
--------
elliptic_kepler_derivative : The derivative dF/dE, for Newton's method.
elliptic_kepler_second_derivative : The second derivative, for Halley's method.
mean_to_eccentric_anomaly : Solves F(E) = 0.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> ox.elliptic_kepler_residual(math.pi, math.pi, 0.3)
0.0
>>> E = ox.mean_to_eccentric_anomaly(1.0, 0.5)
>>> abs(ox.elliptic_kepler_residual(E, 1.0, 0.5)) < 1e-15
True)doc";

// With 0 <= e < 1, the value 1 - e cos(E) stays between 1 - e and 1 + e, so it cannot leave the
// double range, and Raises lists only ValueError. Worked example: at E = 0, cos(E) = 1, so 1 -
// 0.25 * 1 gives the 0.75 shown.
inline constexpr const char* elliptic_kepler_derivative = R"doc(elliptic_kepler_derivative(eccentric_anomaly, eccentricity)
--

Evaluate the first derivative of the elliptic Kepler residual.

Parameters
----------
eccentric_anomaly : float
    Eccentric anomaly E, in radians. Must be finite.
eccentricity : float
    Eccentricity e, with 0 <= e < 1.

Returns
-------
float
    dF/dE = 1 - e cos(E), dimensionless; positive, since e < 1.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"), or
    `eccentricity` is outside [0, 1) ("invalid eccentricity: elliptic
    eccentricity must satisfy 0 <= e < 1").

See Also
--------
elliptic_kepler_residual : F(E) = E - e sin(E) - M.
elliptic_kepler_second_derivative : The next derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.elliptic_kepler_derivative(0.0, 0.25)
0.75)doc";

// e sin(E) is never larger than e in magnitude, and e is below 1, so there is no OverflowError
// entry. Worked example: sin(pi / 2) = 1, so 0.5 * 1 gives the 0.5 shown; a change to the formula
// in Returns must keep this example true.
inline constexpr const char* elliptic_kepler_second_derivative = R"doc(elliptic_kepler_second_derivative(eccentric_anomaly, eccentricity)
--

Evaluate the second derivative of the elliptic Kepler residual.

Parameters
----------
eccentric_anomaly : float
    Eccentric anomaly E, in radians. Must be finite.
eccentricity : float
    Eccentricity e, with 0 <= e < 1.

Returns
-------
float
    d2F/dE2 = e sin(E), in inverse radians.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"), or
    `eccentricity` is outside [0, 1) ("invalid eccentricity: elliptic
    eccentricity must satisfy 0 <= e < 1").

See Also
--------
elliptic_kepler_residual : F(E) = E - e sin(E) - M.
elliptic_kepler_derivative : The first derivative.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> ox.elliptic_kepler_second_derivative(math.pi / 2, 0.5)
0.5)doc";

// The overflow bound follows from e sinh(H) being about e * exp(abs(H)) / 2: the double maximum is
// near exp(709.78), so overflow starts near abs(H) = 709.78 + ln 2 - ln(e), which is about 710.5 -
// ln(e). Worked example: 2 sinh(0) - 0 - 0 gives the 0.0 shown.
inline constexpr const char* hyperbolic_kepler_residual = R"doc(hyperbolic_kepler_residual(hyperbolic_anomaly, mean_anomaly, eccentricity)
--

Evaluate the hyperbolic Kepler residual.

Parameters
----------
hyperbolic_anomaly : float
    Hyperbolic anomaly H, in radians. Must be finite.
mean_anomaly : float
    Hyperbolic mean anomaly M, in radians. Must be finite.
eccentricity : float
    Eccentricity e, with e > 1 (finite).

Returns
-------
float
    F(H) = e sinh(H) - H - M, in radians: zero where H solves the
    hyperbolic Kepler equation for M.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite", checked in
    parameter order), or `eccentricity` is not above 1 ("invalid
    eccentricity: hyperbolic eccentricity must satisfy e > 1").
OverflowError
    If the residual exceeds the double range, for abs(H) beyond about
    710 - ln(e) ("floating-point overflow in hyperbolic_kepler_residual").

See Also
--------
hyperbolic_kepler_derivative : The derivative dF/dH, for Newton's method.
hyperbolic_kepler_second_derivative : The second derivative, for Halley's method.
hyperbolic_mean_to_anomaly : Solves F(H) = 0.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_kepler_residual(0.0, 0.0, 2.0)
0.0
>>> H = ox.hyperbolic_mean_to_anomaly(3.0, 1.5)
>>> abs(ox.hyperbolic_kepler_residual(H, 3.0, 1.5)) < 1e-14
True)doc";

// cosh grows like sinh, so the derivative has the same overflow bound as the residual. Worked
// example: 1.5 cosh(0) - 1 = 1.5 - 1 = 0.5.
inline constexpr const char* hyperbolic_kepler_derivative = R"doc(hyperbolic_kepler_derivative(hyperbolic_anomaly, eccentricity)
--

Evaluate the first derivative of the hyperbolic Kepler residual.

Parameters
----------
hyperbolic_anomaly : float
    Hyperbolic anomaly H, in radians. Must be finite.
eccentricity : float
    Eccentricity e, with e > 1 (finite).

Returns
-------
float
    dF/dH = e cosh(H) - 1, dimensionless; positive, since e > 1.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"), or
    `eccentricity` is not above 1 ("invalid eccentricity: hyperbolic
    eccentricity must satisfy e > 1").
OverflowError
    If the result exceeds the double range, for abs(H) beyond about
    710 - ln(e) ("floating-point overflow in hyperbolic_kepler_derivative").

See Also
--------
hyperbolic_kepler_residual : F(H) = e sinh(H) - H - M.
hyperbolic_kepler_second_derivative : The next derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_kepler_derivative(0.0, 1.5)
0.5)doc";

// The quoted overflow message is split over two indented lines only to fit the width; it names the
// function in one piece. Worked example: 3.0 * sinh(0) = 0.0.
inline constexpr const char* hyperbolic_kepler_second_derivative = R"doc(hyperbolic_kepler_second_derivative(hyperbolic_anomaly, eccentricity)
--

Evaluate the second derivative of the hyperbolic Kepler residual.

Parameters
----------
hyperbolic_anomaly : float
    Hyperbolic anomaly H, in radians. Must be finite.
eccentricity : float
    Eccentricity e, with e > 1 (finite).

Returns
-------
float
    d2F/dH2 = e sinh(H), in inverse radians.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"), or
    `eccentricity` is not above 1 ("invalid eccentricity: hyperbolic
    eccentricity must satisfy e > 1").
OverflowError
    If the result exceeds the double range, for abs(H) beyond about
    710 - ln(e) ("floating-point overflow in
    hyperbolic_kepler_second_derivative").

See Also
--------
hyperbolic_kepler_residual : F(H) = e sinh(H) - H - M.
hyperbolic_kepler_derivative : The first derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_kepler_second_derivative(0.0, 3.0)
0.0)doc";

// The sigma0 of the difference forms, as a Parameters entry.
inline constexpr char sigma0_parameter[] = R"doc(sigma0 : float
    The product r0 . v0 / sqrt(mu) at the start, in square roots of a
    length.)doc";

// join builds this docstring at compile time from three parts. The first literal ends with a
// newline after the delta_mean_anomaly entry. sigma0_parameter has no newline at either end. The
// third literal starts with one. So the shared sigma0 entry ends up on its own lines between the
// other entries. The array holds the parts' lengths plus one null. Worked example: k = 0 / 1 = 0
// and q = 1 - 1 / 1 = 0, so F = 0.5 - 0.5 + 0 - 0 = 0.0.
inline constexpr auto elliptic_difference_residual_text = join(R"doc(elliptic_difference_residual(delta_eccentric_anomaly, delta_mean_anomaly, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius)
--

Evaluate Kepler's equation in elliptic anomaly difference.

Parameters
----------
delta_eccentric_anomaly : float
    Change dE of the eccentric anomaly over the interval, in radians.
delta_mean_anomaly : float
    Change dM of the mean anomaly, sqrt(mu / a**3) times the duration, in
    radians.
)doc", sigma0_parameter, R"doc(
sqrt_semi_major_axis : float
    The square root of a, in square roots of a length; must be positive.
semi_major_axis : float
    Semi-major axis a, a length (positive on an ellipse); must be non-zero.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.

Returns
-------
float
    F(dE) = dE - dM + k (1 - cos(dE)) - q sin(dE), in radians, with
    k = sigma0 / sqrt(a) and q = 1 - r0 / a: zero where dE is the change
    of eccentric anomaly that the duration gives.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite";
    `delta_mean_anomaly` is checked first, and the anomaly difference is
    named "delta_anomaly"), if `sqrt_semi_major_axis` is not positive
    ("invalid sqrt_abs_semi_major_axis: must be positive"), if
    `semi_major_axis` is zero, or if `initial_radius` is not positive.
OverflowError
    If the residual exceeds the double range ("floating-point overflow in
    elliptic_difference_residual").

See Also
--------
elliptic_difference_derivative : The derivative dF/d(dE).
elliptic_difference_second_derivative : The second derivative d2F/d(dE)2.
propagate_lagrangian : The propagation that solves this form.

Notes
-----
This is the form the Lagrange-coefficient propagation solves on
ellipses: it needs no anomaly at the start, only r0, sigma0 and a, so it
holds for circular and equatorial orbits alike. Lengths are in any
consistent unit. The function does not check that `sqrt_semi_major_axis`
is the square root of `semi_major_axis`, nor that a is positive.

Examples
--------
>>> import orvex_native as ox
>>> ox.elliptic_difference_residual(0.5, 0.5, 0.0, 1.0, 1.0, 1.0)
0.0)doc");
// The docstring pointer comes from the inline constexpr array, which is one object with static
// storage shared by every file that includes this header. That keeps the pointer constant and
// valid for the whole program, just like the plain literal docstrings. The Raises section names
// each exception once, so merge_raises only scans it and leaves the joined text unchanged.
inline constexpr const char* elliptic_difference_residual = elliptic_difference_residual_text.data();

// Built from the same three-part join as the residual, with the shared sigma0 entry in the middle.
// Worked example: sigma0 = 0 gives k = 0, and r0 = a = 1 gives q = 0, so 1 + 0 * sin(0.3) - 0 *
// cos(0.3) = 1.0. With k = q = 0, the 0.3 has no effect on the result.
inline constexpr auto elliptic_difference_derivative_text = join(R"doc(elliptic_difference_derivative(delta_eccentric_anomaly, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius)
--

Evaluate the first derivative of the elliptic difference residual.

Parameters
----------
delta_eccentric_anomaly : float
    Change dE of the eccentric anomaly, in radians.
)doc", sigma0_parameter, R"doc(
sqrt_semi_major_axis : float
    The square root of a, in square roots of a length; must be positive.
semi_major_axis : float
    Semi-major axis a, a length; must be non-zero.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.

Returns
-------
float
    dF/d(dE) = 1 + k sin(dE) - q cos(dE), with k = sigma0 / sqrt(a) and
    q = 1 - r0 / a: the radius reached, r / a, dimensionless.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"; the anomaly
    difference is named "delta_anomaly"), if `sqrt_semi_major_axis` is not
    positive ("invalid sqrt_abs_semi_major_axis: must be positive"), if
    `semi_major_axis` is zero, or if `initial_radius` is not positive.
OverflowError
    If the result exceeds the double range ("floating-point overflow in
    elliptic_difference_derivative").

See Also
--------
elliptic_difference_residual : The residual F(dE).
elliptic_difference_second_derivative : The next derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.elliptic_difference_derivative(0.3, 0.0, 1.0, 1.0, 1.0)
1.0)doc");
// This pointer depends on the paired _text array by name, so renaming either one means updating
// this initializer too.
inline constexpr const char* elliptic_difference_derivative = elliptic_difference_derivative_text.data();

// Worked example: k = sigma0 / sqrt(a) = 2 / 2 = 1 and q = 1 - r0 / a = 1 - 2 / 4 = 0.5. At dE = 0
// that gives 1 * cos(0) + 0.5 * sin(0) = 1.0. Here sqrt_semi_major_axis = 2 really is the square
// root of a = 4, although Notes on the residual say this pairing is not checked.
inline constexpr auto elliptic_difference_second_derivative_text = join(R"doc(elliptic_difference_second_derivative(delta_eccentric_anomaly, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius)
--

Evaluate the second derivative of the elliptic difference residual.

Parameters
----------
delta_eccentric_anomaly : float
    Change dE of the eccentric anomaly, in radians.
)doc", sigma0_parameter, R"doc(
sqrt_semi_major_axis : float
    The square root of a, in square roots of a length; must be positive.
semi_major_axis : float
    Semi-major axis a, a length; must be non-zero.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.

Returns
-------
float
    d2F/d(dE)2 = k cos(dE) + q sin(dE), with k = sigma0 / sqrt(a) and
    q = 1 - r0 / a, in inverse radians.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"; the anomaly
    difference is named "delta_anomaly"), if `sqrt_semi_major_axis` is not
    positive ("invalid sqrt_abs_semi_major_axis: must be positive"), if
    `semi_major_axis` is zero, or if `initial_radius` is not positive.
OverflowError
    If the result exceeds the double range ("floating-point overflow in
    elliptic_difference_second_derivative").

See Also
--------
elliptic_difference_residual : The residual F(dE).
elliptic_difference_derivative : The first derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.elliptic_difference_second_derivative(0.0, 2.0, 2.0, 4.0, 2.0)
1.0)doc");
// Same pattern as the other difference forms: the joined array's first character, so the text
// stays one constant with the signature header at its start.
inline constexpr const char* elliptic_difference_second_derivative = elliptic_difference_second_derivative_text.data();

// On a hyperbola a is negative, so q = 1 - r0 / a is above 1. Worked example: a = -1 and r0 = 1
// give q = 2 and k = 0; at dH = 0 the result is -0 - 0 + 0 * (cosh(0) - 1) + 2 * sinh(0) = 0.0.
// The overflow bound near abs(dH) = 710 is where cosh and sinh pass the double maximum, around an
// argument of 710.5.
inline constexpr auto hyperbolic_difference_residual_text = join(R"doc(hyperbolic_difference_residual(delta_hyperbolic_anomaly, delta_mean_anomaly, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius)
--

Evaluate Kepler's equation in hyperbolic anomaly difference.

Parameters
----------
delta_hyperbolic_anomaly : float
    Change dH of the hyperbolic anomaly over the interval, in radians.
delta_mean_anomaly : float
    Change dM of the hyperbolic mean anomaly, sqrt(mu / (-a)**3) times the
    duration, in radians.
)doc", sigma0_parameter, R"doc(
sqrt_abs_semi_major_axis : float
    The square root of abs(a), in square roots of a length; must be
    positive.
semi_major_axis : float
    Semi-major axis a, a length (negative on a hyperbola); must be
    non-zero.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.

Returns
-------
float
    F(dH) = -dM - dH + k (cosh(dH) - 1) + q sinh(dH), in radians, with
    k = sigma0 / sqrt(abs(a)) and q = 1 - r0 / a: zero where dH is the
    change of hyperbolic anomaly that the duration gives.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite";
    `delta_mean_anomaly` is checked first, and the anomaly difference is
    named "delta_anomaly"), if `sqrt_abs_semi_major_axis` is not positive
    ("invalid sqrt_abs_semi_major_axis: must be positive"), if
    `semi_major_axis` is zero, or if `initial_radius` is not positive.
OverflowError
    If the residual exceeds the double range, as it does for abs(dH)
    beyond about 710 ("floating-point overflow in
    hyperbolic_difference_residual").

See Also
--------
hyperbolic_difference_derivative : The derivative dF/d(dH).
hyperbolic_difference_second_derivative : The second derivative d2F/d(dH)2.
propagate_lagrangian : The propagation that solves this form.

Notes
-----
This is the form the Lagrange-coefficient propagation solves on
hyperbolas; lengths are in any consistent unit. The function does not
check that `sqrt_abs_semi_major_axis` is the square root of abs(a), nor
that a is negative.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_difference_residual(0.0, 0.0, 0.0, 1.0, -1.0, 1.0)
0.0)doc");
// Exposes the joined hyperbolic residual text through the same pointer form the binding layer uses
// for the plain literal docstrings.
inline constexpr const char* hyperbolic_difference_residual = hyperbolic_difference_residual_text.data();

// Worked example: k = 0 and q = 1 - 1 / (-1) = 2, so 0 * sinh(0) - 1 + 2 * cosh(0) = 1.0. That
// matches the described meaning r / abs(a): at dH = 0 the radius is still r0 = 1, and abs(a) = 1.
inline constexpr auto hyperbolic_difference_derivative_text = join(R"doc(hyperbolic_difference_derivative(delta_hyperbolic_anomaly, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius)
--

Evaluate the first derivative of the hyperbolic difference residual.

Parameters
----------
delta_hyperbolic_anomaly : float
    Change dH of the hyperbolic anomaly, in radians.
)doc", sigma0_parameter, R"doc(
sqrt_abs_semi_major_axis : float
    The square root of abs(a), in square roots of a length; must be
    positive.
semi_major_axis : float
    Semi-major axis a, a length (negative on a hyperbola); must be
    non-zero.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.

Returns
-------
float
    dF/d(dH) = k sinh(dH) - 1 + q cosh(dH), with k = sigma0 / sqrt(abs(a))
    and q = 1 - r0 / a: the radius reached, r / abs(a), dimensionless.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"; the anomaly
    difference is named "delta_anomaly"), if `sqrt_abs_semi_major_axis` is
    not positive ("invalid sqrt_abs_semi_major_axis: must be positive"), if
    `semi_major_axis` is zero, or if `initial_radius` is not positive.
OverflowError
    If the result exceeds the double range ("floating-point overflow in
    hyperbolic_difference_derivative").

See Also
--------
hyperbolic_difference_residual : The residual F(dH).
hyperbolic_difference_second_derivative : The next derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_difference_derivative(0.0, 0.0, 1.0, -1.0, 1.0)
1.0)doc");
// Exposes the joined derivative text; it must stay next to, and named after, its _text array.
inline constexpr const char* hyperbolic_difference_derivative = hyperbolic_difference_derivative_text.data();

// Worked example: k = 1 / 1 = 1 and q = 1 - 1 / (-1) = 2. At dH = 0 that gives 1 * cosh(0) + 2 *
// sinh(0) = 1.0.
inline constexpr auto hyperbolic_difference_second_derivative_text = join(R"doc(hyperbolic_difference_second_derivative(delta_hyperbolic_anomaly, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius)
--

Evaluate the second derivative of the hyperbolic difference residual.

Parameters
----------
delta_hyperbolic_anomaly : float
    Change dH of the hyperbolic anomaly, in radians.
)doc", sigma0_parameter, R"doc(
sqrt_abs_semi_major_axis : float
    The square root of abs(a), in square roots of a length; must be
    positive.
semi_major_axis : float
    Semi-major axis a, a length (negative on a hyperbola); must be
    non-zero.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.

Returns
-------
float
    d2F/d(dH)2 = k cosh(dH) + q sinh(dH), with k = sigma0 / sqrt(abs(a))
    and q = 1 - r0 / a, in inverse radians.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"; the anomaly
    difference is named "delta_anomaly"), if `sqrt_abs_semi_major_axis` is
    not positive ("invalid sqrt_abs_semi_major_axis: must be positive"), if
    `semi_major_axis` is zero, or if `initial_radius` is not positive.
OverflowError
    If the result exceeds the double range ("floating-point overflow in
    hyperbolic_difference_second_derivative").

See Also
--------
hyperbolic_difference_residual : The residual F(dH).
hyperbolic_difference_derivative : The first derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.hyperbolic_difference_second_derivative(0.0, 1.0, 1.0, -1.0, 1.0)
1.0)doc");
// The last joined docstring in this header; the universal forms below have no shared sigma0 part,
// so they are plain literals.
inline constexpr const char* hyperbolic_difference_second_derivative = hyperbolic_difference_second_derivative_text.data();

// Second example: r0 = alpha = 1 makes 1 - alpha r0 = 0, and vr0 = 0 makes sigma = 0. That leaves
// F = 1 * 0.5 - sqrt(1) * 0.5 = 0; rounding to 12 places absorbs any last-bit error from the S and
// C terms. The Notes describe a rescaling when the units are more than 2**64 away from r0 and mu.
// Raises states that delta_time is checked before the other arguments.
inline constexpr const char* universal_kepler_residual = R"doc(universal_kepler_residual(delta_s, delta_time, initial_radius, initial_radial_velocity, alpha, mu)
--

Evaluate universal-variable Kepler's equation.

Parameters
----------
delta_s : float
    Universal anomaly chi swept over the interval, in square roots of a
    length. Must be finite.
delta_time : float
    Duration of the interval, in time units. Must be finite.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.
initial_radial_velocity : float
    Radial velocity vr0 = r0 . v0 / r0 at the start, a length per time.
alpha : float
    Reciprocal semi-major axis 1 / a = 2 / r0 - v0**2 / mu, in inverse
    length: positive on ellipses, zero on parabolas, negative on
    hyperbolas.
mu : float
    Gravitational parameter, length**3 / time**2; must be positive.

Returns
-------
float
    F(chi) = r0 chi + (1 - alpha r0) chi**3 S(psi) + sigma chi**2 C(psi) -
    sqrt(mu) dt, with psi = alpha chi**2 and sigma = r0 vr0 / sqrt(mu), in
    lengths to the power 3/2: zero where chi is the universal anomaly that
    the duration gives.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite"; `delta_time`
    is checked first, then the others in parameter order), or if
    `initial_radius` or `mu` is not positive ("invalid <name>: must be
    positive").
OverflowError
    If the residual, or S(psi) or C(psi), exceeds the double range
    ("floating-point overflow in universal_kepler_residual", "... in
    stumpff_s").

See Also
--------
universal_kepler_derivative : The derivative dF/dchi, the radius reached.
universal_kepler_second_derivative : The second derivative d2F/dchi2.
stumpff_c, stumpff_s : The Stumpff functions C and S.
propagate_universal : The propagation that solves this form.

Notes
-----
Units are any consistent set. Where the caller's units lie far (beyond
2**64) from the problem's own, the form is evaluated in units where r0 and
mu are near 1 and its value scaled back, so that intermediate terms do not
leave the double range.

Examples
--------
>>> import orvex_native as ox
>>> ox.universal_kepler_residual(0.0, 0.0, 1.0, 0.0, 1.0, 1.0)
0.0
>>> round(ox.universal_kepler_residual(0.5, 0.5, 1.0, 0.0, 1.0, 1.0), 12)
0.0)doc";

// Worked example: r0 = 1 and alpha = 1 make the chi**2 C(psi) coefficient 1 - 1 * 1 = 0, and vr0 =
// 0 makes sigma = 0. So the radius reached is r0 = 1.0 for chi = 0.7; the round call keeps the
// printed result stable against rounding in the cancelled terms.
inline constexpr const char* universal_kepler_derivative = R"doc(universal_kepler_derivative(delta_s, initial_radius, initial_radial_velocity, alpha, mu)
--

Evaluate the first derivative of universal-variable Kepler's equation.

Parameters
----------
delta_s : float
    Universal anomaly chi swept over the interval, in square roots of a
    length. Must be finite.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.
initial_radial_velocity : float
    Radial velocity vr0 at the start, a length per time.
alpha : float
    Reciprocal semi-major axis 1 / a, in inverse length (zero on a
    parabola, negative on a hyperbola).
mu : float
    Gravitational parameter, length**3 / time**2; must be positive.

Returns
-------
float
    dF/dchi = r0 + (1 - alpha r0) chi**2 C(psi) + sigma chi (1 - psi S(psi)),
    with psi = alpha chi**2 and sigma = r0 vr0 / sqrt(mu): the radius
    reached after chi, a length.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite", in parameter
    order), or if `initial_radius` or `mu` is not positive ("invalid
    <name>: must be positive").
OverflowError
    If the result, or S(psi) or C(psi), exceeds the double range
    ("floating-point overflow in universal_kepler_derivative").

See Also
--------
universal_kepler_residual : The residual F(chi).
universal_kepler_second_derivative : The next derivative.

Examples
--------
>>> import orvex_native as ox
>>> round(ox.universal_kepler_derivative(0.7, 1.0, 0.0, 1.0, 1.0), 12)
1.0)doc";

// Worked example: chi = 0 removes the first term, and vr0 = 0 makes sigma = r0 * 0 / sqrt(mu) = 0,
// which removes the second. So the result is 0.0 whatever alpha is.
inline constexpr const char* universal_kepler_second_derivative = R"doc(universal_kepler_second_derivative(delta_s, initial_radius, initial_radial_velocity, alpha, mu)
--

Evaluate the second derivative of universal-variable Kepler's equation.

Parameters
----------
delta_s : float
    Universal anomaly chi swept over the interval, in square roots of a
    length. Must be finite.
initial_radius : float
    Distance r0 from the centre at the start, a length; must be positive.
initial_radial_velocity : float
    Radial velocity vr0 at the start, a length per time.
alpha : float
    Reciprocal semi-major axis 1 / a, in inverse length (zero on a
    parabola, negative on a hyperbola).
mu : float
    Gravitational parameter, length**3 / time**2; must be positive.

Returns
-------
float
    d2F/dchi2 = (1 - alpha r0) chi (1 - psi S(psi)) + sigma (1 - psi C(psi)),
    with psi = alpha chi**2 and sigma = r0 vr0 / sqrt(mu), in square roots
    of a length.

Raises
------
ValueError
    If an argument is not finite ("<name> must be finite", in parameter
    order), or if `initial_radius` or `mu` is not positive ("invalid
    <name>: must be positive").
OverflowError
    If the result, or S(psi) or C(psi), exceeds the double range
    ("floating-point overflow in universal_kepler_second_derivative").

See Also
--------
universal_kepler_residual : The residual F(chi).
universal_kepler_derivative : The first derivative.

Examples
--------
>>> import orvex_native as ox
>>> ox.universal_kepler_second_derivative(0.0, 1.0, 0.0, 1.0, 1.0)
0.0)doc";

}  // namespace orvex::py::doc
