// Reference docstrings of the element conversions and their Jacobians (elements.cpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

// The central body's mu, as a Parameters entry.
inline constexpr char elements_mu[] = R"doc(mu : float
    Gravitational parameter of the central body, length**3 / time**2 in the
    units of the state (m**3/s**2 with metres and seconds). Finite and
    positive.)doc";

// The docstring is joined from three pieces in argument order: the literal up to the state entry,
// elements_mu, then the rest. The mu entry's wording is therefore shared and edited in one place.
// The first line, the "--" line and the blank line after it follow CPython's text-signature form,
// so that line has to match the bound argument names. Tracing the example: r = 1 and v = 1.1 give
// a = 1 / (2/r - v**2/mu) = 1 / 0.79 = 1.265823, and e = h**2 / (mu r) - 1 = 1.21 - 1 = 0.21.
inline constexpr auto cartesian_to_classical_text = join(R"doc(cartesian_to_classical(state, mu)
--

Convert a Cartesian `[x,y,z,vx,vy,vz]` state to `[a,e,i,Omega,omega,nu]`.

Parameters
----------
state : sequence of float, length 6
    Cartesian state [x, y, z, vx, vy, vz]: position (a length) and velocity
    (a length per time unit of `mu`), in any inertial frame centred on the
    attracting body. Every component must be finite.
)doc", elements_mu, R"doc(

Returns
-------
list of float, length 6
    Classical elements [a, e, i, Omega, omega, nu]: a in the length unit,
    angles in radians. i lies in [0, pi]; Omega, omega and nu in [0, 2 pi]. a
    > 0 on ellipses and a < 0 on hyperbolas.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), the state is not finite ("state must be
    finite"), `mu` is not finite or not positive ("invalid mu: must be greater
    than zero"), or the state is exactly parabolic ("invalid state: exactly
    parabolic states have no finite semi-major axis").
SingularGeometryError
    If the elements are undefined: the radius is zero, the angular momentum is
    zero (rectilinear motion), the orbit is equatorial (no node: i = 0 or pi)
    or exactly circular (no periapsis) ("singular geometry in
    cartesian_to_classical").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    cartesian_to_classical").

See Also
--------
classical_to_cartesian : The inverse conversion.
cartesian_to_modified_equinoctial : Elements without these singularities.
cartesian_to_classical_batch : The same for the rows of an array.

Notes
-----
Angles refer to the frame of the state: the reference plane is its x-y
plane and the reference direction its x axis (an equatorial or ecliptic
frame gives equatorial or ecliptic elements). Units are any consistent set:
where the caller's are far from the problem's own, the conversion runs in
units where the orbit's size and mu are near 1, with the same bits
wherever both are in range.

Near e = 1, 1 - e**2 is mostly rounding: there a comes from the orbital
energy, and e is kept on its side of 1, so nearly radial and nearly
parabolic orbits convert only to about 1e-16 / abs(1 - e**2) relative.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.1 * math.cos(0.5), 1.1 * math.sin(0.5)]
>>> np.round(ox.cartesian_to_classical(state, 1.0), 6)
array([1.265823, 0.21    , 0.5     , 0.      , 0.      , 0.      ]))doc");
// cartesian_to_classical_text is an inline constexpr variable at namespace scope, so it has static
// storage duration. This pointer into it stays valid for the whole program and is itself a
// constant expression. Readers take it as a C string, so it relies on join's result ending in a
// terminating zero.
inline constexpr const char* cartesian_to_classical = cartesian_to_classical_text.data();

inline constexpr auto classical_to_cartesian_text = join(R"doc(classical_to_cartesian(elements, mu)
--

Convert classical `[a,e,i,Omega,omega,nu]` elements to a Cartesian state.

Parameters
----------
elements : sequence of float, length 6
    Classical elements [a, e, i, Omega, omega, nu]: semi-major axis a (a
    length; a > 0 for e < 1, a < 0 for e > 1), eccentricity e >= 0 (not 1),
    inclination i in [0, pi], right ascension of the ascending node Omega,
    argument of periapsis omega and true anomaly nu, in radians.
)doc", elements_mu, R"doc(

Returns
-------
list of float, length 6
    Cartesian state [x, y, z, vx, vy, vz] in the elements' frame, in the
    length unit of a and the time unit of `mu`.

Raises
------
ValueError
    If `elements` does not have six components ("elements: expected a sequence
    of length 6, got length <n>"), if an element is not finite ("elements must
    be finite"), e < 0 ("invalid eccentricity: must be non-negative"), the
    orbit is parabolic (a = 0 or e = 1), a and e break the sign convention, i
    lies outside [0, pi] ("invalid inclination: must lie in 0..=pi"), if `mu`
    is not finite or not positive, or if nu lies at or beyond a hyperbola's
    asymptote ("invalid true_anomaly: lies at or beyond a hyperbolic
    asymptote").
OverflowError
    If a component exceeds the double range ("floating-point overflow in
    classical_to_cartesian").

See Also
--------
cartesian_to_classical : The inverse conversion.
classical_to_cartesian_batch : The same for the rows of an array.

Notes
-----
Angles refer to the frame of the state: the reference plane is its x-y
plane and the reference direction its x axis (an equatorial or ecliptic
frame gives equatorial or ecliptic elements). Units are any consistent set:
where the caller's are far from the problem's own, the conversion runs in
units where the orbit's size and mu are near 1, with the same bits
wherever both are in range.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> el = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0]
>>> np.round(ox.classical_to_cartesian(el, 1.0), 6)
array([1., 0., 0., 0., 1., 0.])
>>> el = [7000e3, 0.01, 0.9, 0.3, 1.2, 2.0]
>>> state = ox.classical_to_cartesian(el, ox.MU_EARTH)
>>> back = ox.cartesian_to_classical(state, ox.MU_EARTH)
>>> np.allclose(back, el, rtol=1e-12)
True)doc");
// The pointer carries the function's own name so that binding code can refer to
// doc::classical_to_cartesian. It stays valid only while the _text object above keeps static
// storage.
inline constexpr const char* classical_to_cartesian = classical_to_cartesian_text.data();

// Which equinoctial set, as a Parameters entry.
inline constexpr char retrograde_parameter[] = R"doc(retrograde : bool, default False
    Which equinoctial set: False the prograde set (I = +1, singular at
    i = pi), True the retrograde set (I = -1, singular at i = 0).)doc";

// The shared retrograde_parameter is spliced in where the mu entry goes elsewhere, because this
// conversion takes no mu. Example: a = 1, e = 0.1, i = 3 in the retrograde set give p = 1 × (1 -
// 0.01) = 0.99, f = 0.1 cos(0 - 0) = 0.1 and h = cot(1.5) = 0.070915. The prograde set would give
// t = tan(1.5) ≈ 14.1, which grows without bound as i nears pi. The example picks the retrograde
// set for that reason.
inline constexpr auto classical_to_modified_equinoctial_text = join(R"doc(classical_to_modified_equinoctial(elements, retrograde=False)
--

Convert classical elements to modified equinoctial `[p,f,g,h,k,L]`.

Parameters
----------
elements : sequence of float, length 6
    Classical elements [a, e, i, Omega, omega, nu]: semi-major axis a (a
    length; a > 0 for e < 1, a < 0 for e > 1), eccentricity e >= 0 (not 1),
    inclination i in [0, pi], right ascension of the ascending node Omega,
    argument of periapsis omega and true anomaly nu, in radians.
)doc", retrograde_parameter, R"doc(

Returns
-------
list of float, length 6
    Modified equinoctial elements [p, f, g, h, k, L]: p in the length
    unit of a, L in radians (not reduced).

Raises
------
ValueError
    If `elements` does not have six components ("elements: expected a sequence
    of length 6, got length <n>"), if an element is not finite ("elements must
    be finite"), e < 0 ("invalid eccentricity: must be non-negative"), the
    orbit is parabolic (a = 0 or e = 1), a and e break the sign convention, i
    lies outside [0, pi] ("invalid inclination: must lie in 0..=pi"), or if p
    = a (1 - e**2) is not positive ("invalid elements: must define a positive
    semilatus rectum").
SingularGeometryError
    If the set is singular for the orbit: i within about 2e-15 of pi for the
    prograde set, of 0 for the retrograde set ("singular geometry in
    classical_to_modified_equinoctial").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    classical_to_modified_equinoctial").

See Also
--------
modified_equinoctial_to_classical : The inverse conversion.
cartesian_to_modified_equinoctial : The same from a Cartesian state.
classical_to_modified_equinoctial_batch : The same for the rows of an array.

Notes
-----
The modified equinoctial elements with retrograde factor I (+1, or -1 for the
retrograde set) are p = a (1 - e**2), f = e cos(omega + I Omega),
g = e sin(omega + I Omega), h = t cos(Omega), k = t sin(Omega) and
L = I Omega + omega + nu, where t = tan(i / 2) for the prograde set and
cot(i / 2) for the retrograde one.
No mu is needed: the conversion is purely geometric.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> el = [1.0, 0.1, 3.0, 0.0, 0.0, 0.0]
>>> np.round(ox.classical_to_modified_equinoctial(el, retrograde=True), 6)
array([0.99    , 0.1     , 0.      , 0.070915, 0.      , 0.      ]))doc");
// Keep this name paired with classical_to_modified_equinoctial_text. The binding reads only this
// pointer, never the joined object.
inline constexpr const char* classical_to_modified_equinoctial = classical_to_modified_equinoctial_text.data();

// Inverting the Notes formulas gives e = sqrt(f**2 + g**2), a = p / (1 - e**2) and i = 2
// atan(sqrt(h**2 + k**2)) in the prograde set. The parabolic case e = 1 makes 1 - e**2 zero and is
// rejected. nu is not reduced: with Omega = omega = 0 and I = +1, an input L of 2 pi + 2.0 comes
// back as nu = 2 pi + 2.0, not 2.0. The round-trip example keeps e and i away from zero, so f = g
// = 0 and h = k = 0 are never hit.
inline constexpr auto modified_equinoctial_to_classical_text = join(R"doc(modified_equinoctial_to_classical(elements, retrograde=False)
--

Convert modified equinoctial elements to classical elements.

Parameters
----------
elements : sequence of float, length 6
    Modified equinoctial elements [p, f, g, h, k, L]: semilatus rectum p > 0
    (a length), f and g (the eccentricity vector's components), h and k (the
    node vector's), and true longitude L in radians. Every value must be
    finite.
)doc", retrograde_parameter, R"doc(

Returns
-------
list of float, length 6
    Classical elements [a, e, i, Omega, omega, nu]: a in the length unit,
    angles in radians. Omega and omega lie in [0, 2 pi]; nu = L - I Omega -
    omega keeps whatever whole turns L carried.

Raises
------
ValueError
    If `elements` does not have six components ("elements: expected a sequence
    of length 6, got length <n>"), if an element is not finite ("elements must
    be finite"), p is not positive ("invalid semilatus_rectum: must be greater
    than zero"), or if the orbit is exactly parabolic ("invalid elements:
    exactly parabolic elements have no finite semi-major axis").
SingularGeometryError
    If f = g = 0 (circular: no periapsis) or h = k = 0 (equatorial: no node)
    ("singular geometry in modified_equinoctial_to_classical").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    modified_equinoctial_to_classical").

See Also
--------
classical_to_modified_equinoctial : The inverse conversion.
modified_equinoctial_to_classical_batch : The same for the rows of an array.

Notes
-----
The modified equinoctial elements with retrograde factor I (+1, or -1 for the
retrograde set) are p = a (1 - e**2), f = e cos(omega + I Omega),
g = e sin(omega + I Omega), h = t cos(Omega), k = t sin(Omega) and
L = I Omega + omega + nu, where t = tan(i / 2) for the prograde set and
cot(i / 2) for the retrograde one.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> el = [7000e3, 0.01, 0.9, 0.3, 1.2, 2.0]
>>> eq = ox.classical_to_modified_equinoctial(el)
>>> np.allclose(ox.modified_equinoctial_to_classical(eq), el, rtol=1e-12)
True)doc");
// Static storage of the joined text keeps this pointer valid after module import. It must point at
// a zero-terminated buffer.
inline constexpr const char* modified_equinoctial_to_classical = modified_equinoctial_to_classical_text.data();

// The pieces are the literal, elements_mu, a literal holding only a newline, retrograde_parameter,
// and the rest. elements_mu ends without a newline, so without that middle piece the retrograde
// entry would run onto the mu entry's last line. Example: |h| = 1.1 gives p = h**2 / mu = 1.21, e
// = 0.21 along x gives f = 0.21, and i = 0.5 gives the h element tan(0.25) = 0.255342. Circular
// and equatorial states convert here. Unlike the classical-to-equinoctial path, L comes back
// reduced to [-pi, pi].
inline constexpr auto cartesian_to_modified_equinoctial_text = join(R"doc(cartesian_to_modified_equinoctial(state, mu, retrograde=False)
--

Convert a Cartesian state directly to modified equinoctial elements.

Parameters
----------
state : sequence of float, length 6
    Cartesian state [x, y, z, vx, vy, vz]: position (a length) and velocity
    (a length per time unit of `mu`), in any inertial frame centred on the
    attracting body. Every component must be finite.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(

Returns
-------
list of float, length 6
    Modified equinoctial elements [p, f, g, h, k, L]: p in the state's
    length unit, L in [-pi, pi].

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), or the state is not finite ("state must be
    finite"), `mu` is not finite or not positive ("invalid mu: must be greater
    than zero").
SingularGeometryError
    If the radius or the angular momentum is zero, or the orbit lies within
    about 2e-15 of the set's singular inclination (i = pi prograde, i = 0
    retrograde) ("singular geometry in cartesian_to_modified_equinoctial").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    cartesian_to_modified_equinoctial").

See Also
--------
modified_equinoctial_to_cartesian : The inverse conversion.
cartesian_to_modified_equinoctial_jacobian : Its Jacobian.
cartesian_to_modified_equinoctial_batch : The same for the rows of an array.

Notes
-----
The modified equinoctial elements with retrograde factor I (+1, or -1 for the
retrograde set) are p = a (1 - e**2), f = e cos(omega + I Omega),
g = e sin(omega + I Omega), h = t cos(Omega), k = t sin(Omega) and
L = I Omega + omega + nu, where t = tan(i / 2) for the prograde set and
cot(i / 2) for the retrograde one.
Circular, equatorial and parabolic orbits convert: the set is singular
only at its one inclination.

Angles refer to the frame of the state: the reference plane is its x-y
plane and the reference direction its x axis (an equatorial or ecliptic
frame gives equatorial or ecliptic elements). Units are any consistent set:
where the caller's are far from the problem's own, the conversion runs in
units where the orbit's size and mu are near 1, with the same bits
wherever both are in range.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.1 * math.cos(0.5), 1.1 * math.sin(0.5)]
>>> np.round(ox.cartesian_to_modified_equinoctial(state, 1.0), 6)
array([1.21    , 0.21    , 0.      , 0.255342, 0.      , 0.      ]))doc");
// Read as the docstring of cartesian_to_modified_equinoctial. Like the others, it depends on the
// joined buffer being zero-terminated.
inline constexpr const char* cartesian_to_modified_equinoctial = cartesian_to_modified_equinoctial_text.data();

// The asymptote test is on the denominator of r = p / (1 + f cos L + g sin L). Example: all-zero
// f, g, h, k, L with p = 1 give denominator 1, so r = 1 and speed sqrt(mu/p) = 1, producing [1, 0,
// 0, 0, 1, 0]. With f = 2, g = 0 and L = pi the denominator is 1 + 2 cos(pi) = -1 <= 0, so that
// point lies beyond the asymptote and raises ValueError.
inline constexpr auto modified_equinoctial_to_cartesian_text = join(R"doc(modified_equinoctial_to_cartesian(elements, mu, retrograde=False)
--

Convert modified equinoctial elements directly to a Cartesian state.

Parameters
----------
elements : sequence of float, length 6
    Modified equinoctial elements [p, f, g, h, k, L]: semilatus rectum p > 0
    (a length), f and g (the eccentricity vector's components), h and k (the
    node vector's), and true longitude L in radians. Every value must be
    finite.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(

Returns
-------
list of float, length 6
    Cartesian state [x, y, z, vx, vy, vz], in the length unit of p and the
    time unit of `mu`.

Raises
------
ValueError
    If `elements` does not have six components ("elements: expected a sequence
    of length 6, got length <n>"), if an element is not finite ("elements must
    be finite"), p is not positive ("invalid semilatus_rectum: must be greater
    than zero"), if `mu` is not finite or not positive, or if L lies at or
    beyond an asymptote of a hyperbola, 1 + f cos(L) + g sin(L) <= 0 ("invalid
    true_longitude: lies at or beyond an orbital asymptote").
OverflowError
    If a component exceeds the double range ("floating-point overflow in
    modified_equinoctial_to_cartesian").

See Also
--------
cartesian_to_modified_equinoctial : The inverse conversion.
modified_equinoctial_to_cartesian_jacobian : Its Jacobian.
modified_equinoctial_to_cartesian_batch : The same for the rows of an array.

Notes
-----
The modified equinoctial elements with retrograde factor I (+1, or -1 for the
retrograde set) are p = a (1 - e**2), f = e cos(omega + I Omega),
g = e sin(omega + I Omega), h = t cos(Omega), k = t sin(Omega) and
L = I Omega + omega + nu, where t = tan(i / 2) for the prograde set and
cot(i / 2) for the retrograde one.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> eq = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0]
>>> np.round(ox.modified_equinoctial_to_cartesian(eq, 1.0), 6)
array([1., 0., 0., 0., 1., 0.]))doc");
// Static storage of modified_equinoctial_to_cartesian_text makes this pointer usable for the
// program's lifetime.
inline constexpr const char* modified_equinoctial_to_cartesian = modified_equinoctial_to_cartesian_text.data();

// The Raises messages name the Jacobian function rather than the conversion. Error-text changes
// must therefore be copied into both docstrings separately. In the example J is taken at the state
// and K at that state's own elements. By the chain rule the derivative of a map times that of its
// inverse at matching points is the identity, which is why J @ K = eye(6). Evaluating K at some
// other element set would break the check.
inline constexpr auto cartesian_to_modified_equinoctial_jacobian_text = join(R"doc(cartesian_to_modified_equinoctial_jacobian(state, mu, retrograde=False)
--

Return the row-major Cartesian-to-equinoctial analytic Jacobian.

Parameters
----------
state : sequence of float, length 6
    Cartesian state [x, y, z, vx, vy, vz]: position (a length) and velocity
    (a length per time unit of `mu`), in any inertial frame centred on the
    attracting body. Every component must be finite.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(

Returns
-------
list of list of float, shape (6, 6)
    J[i][j] = d(element i) / d(state j): rows p, f, g, h, k, L, columns
    x, y, z, vx, vy, vz, in the units those quantities carry.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), or the state is not finite ("state must be
    finite"), `mu` is not finite or not positive ("invalid mu: must be greater
    than zero").
SingularGeometryError
    If the radius or the angular momentum is zero, or the orbit lies within
    about 2e-15 of the set's singular inclination ("singular geometry in
    cartesian_to_modified_equinoctial_jacobian").
OverflowError
    If an entry exceeds the double range ("floating-point overflow in
    cartesian_to_modified_equinoctial_jacobian").

See Also
--------
cartesian_to_modified_equinoctial : The conversion differentiated.
modified_equinoctial_to_cartesian_jacobian : The inverse matrix.
cartesian_to_modified_equinoctial_jacobian_batch : The same for the rows of an array.

Notes
-----
Exact derivatives of the conversion's formulas, by forward-mode automatic
differentiation (not finite differences).

The modified equinoctial elements with retrograde factor I (+1, or -1 for the
retrograde set) are p = a (1 - e**2), f = e cos(omega + I Omega),
g = e sin(omega + I Omega), h = t cos(Omega), k = t sin(Omega) and
L = I Omega + omega + nu, where t = tan(i / 2) for the prograde set and
cot(i / 2) for the retrograde one.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.1 * math.cos(0.5), 1.1 * math.sin(0.5)]
>>> J = np.array(ox.cartesian_to_modified_equinoctial_jacobian(state, 1.0))
>>> eq = ox.cartesian_to_modified_equinoctial(state, 1.0)
>>> K = np.array(ox.modified_equinoctial_to_cartesian_jacobian(eq, 1.0))
>>> np.allclose(J @ K, np.eye(6))
True)doc");
// The matrix comes back to Python as nested lists, but the binding sees only this plain pointer to
// the text.
inline constexpr const char* cartesian_to_modified_equinoctial_jacobian = cartesian_to_modified_equinoctial_jacobian_text.data();

// Column 0 of the example, traced: with p = 1 and f = g = h = k = L = 0, r = p / 1 gives dx/dp =
// 1. Speed sqrt(mu/p) gives dvy/dp = -0.5 p**-1.5 = -0.5, and every other entry is zero. The
// asymptote message quoted here is worded differently from modified_equinoctial_to_cartesian's.
// Each docstring quotes its own function's text, so neither should be copied from the other.
inline constexpr auto modified_equinoctial_to_cartesian_jacobian_text = join(R"doc(modified_equinoctial_to_cartesian_jacobian(elements, mu, retrograde=False)
--

Return the row-major equinoctial-to-Cartesian analytic Jacobian.

Parameters
----------
elements : sequence of float, length 6
    Modified equinoctial elements [p, f, g, h, k, L]: semilatus rectum p > 0
    (a length), f and g (the eccentricity vector's components), h and k (the
    node vector's), and true longitude L in radians. Every value must be
    finite.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(

Returns
-------
list of list of float, shape (6, 6)
    J[i][j] = d(state i) / d(element j): rows x, y, z, vx, vy, vz, columns
    p, f, g, h, k, L, in the units those quantities carry.

Raises
------
ValueError
    If `elements` does not have six components ("elements: expected a sequence
    of length 6, got length <n>"), if an element is not finite ("elements must
    be finite"), if `mu` is not finite or not positive, if p is not positive
    ("invalid semilatus_rectum: must be greater than zero"), or if L lies at
    or beyond an asymptote ("invalid elements: true longitude is at or beyond
    an orbital asymptote").
OverflowError
    If an entry exceeds the double range ("floating-point overflow in
    modified_equinoctial_to_cartesian_jacobian").

See Also
--------
modified_equinoctial_to_cartesian : The conversion differentiated.
cartesian_to_modified_equinoctial_jacobian : The inverse matrix.
modified_equinoctial_to_cartesian_jacobian_batch : The same for the rows of an array.

Notes
-----
Exact derivatives of the conversion's formulas, by forward-mode automatic
differentiation (not finite differences).

The modified equinoctial elements with retrograde factor I (+1, or -1 for the
retrograde set) are p = a (1 - e**2), f = e cos(omega + I Omega),
g = e sin(omega + I Omega), h = t cos(Omega), k = t sin(Omega) and
L = I Omega + omega + nu, where t = tan(i / 2) for the prograde set and
cot(i / 2) for the retrograde one.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> eq = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0]
>>> J = np.array(ox.modified_equinoctial_to_cartesian_jacobian(eq, 1.0))
>>> J.shape
(6, 6)
>>> np.round(J[:, 0], 6)
array([ 1. ,  0. ,  0. ,  0. , -0.5,  0. ]))doc");
// Same pattern as the scalar pointers: the constant joined text above must outlive every reader.
inline constexpr const char* modified_equinoctial_to_cartesian_jacobian = modified_equinoctial_to_cartesian_jacobian_text.data();

// Batch docstrings also splice in batch_workers, batch_status_parameter, batch_status_returns and
// batch_rule from batch_text.hpp. Newline-only literals separate adjacent parameter entries.
// batch_status_returns follows the Returns entry, and batch_rule fills a Notes section that is
// otherwise empty. Raises repeats the scalar messages and adds the 1024 workers limit and
// OverflowError for negative workers. Both example rows have angular momentum with nonzero x or y
// parts, (0, -0.1, 1.1) and (0.6, 0, 1.2), so neither is equatorial and the round trip completes.
inline constexpr auto cartesian_to_classical_batch_text = join(R"doc(cartesian_to_classical_batch(states, mu, workers=0, *, status=False)
--

Batch-convert an `N x 6` NumPy array of Cartesian states to classical elements.

Parameters
----------
states : array_like of float, shape (N, 6)
    Cartesian states, one a row [x, y, z, vx, vy, vz], in any inertial frame
    centred on the attracting body. Each row follows the rules of
    `cartesian_to_classical`.
)doc", elements_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``cartesian_to_classical(states[i], mu)`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of shape
    (N, 6), got shape (...)"), a row is not finite ("state must be finite"),
    `mu` is not finite or not positive ("invalid mu: must be greater than
    zero"), or the state is exactly parabolic ("invalid state: exactly
    parabolic states have no finite semi-major axis"), or if `workers` exceeds
    1024 ("invalid workers: must not exceed 1024"). Each row is checked as the
    scalar form checks it.
SingularGeometryError
    If the elements are undefined: the radius is zero, the angular momentum is
    zero (rectilinear motion), the orbit is equatorial (no node: i = 0 or pi)
    or exactly circular (no periapsis) ("singular geometry in
    cartesian_to_classical").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    cartesian_to_classical"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
cartesian_to_classical : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.1, 0.1],
...                    [0.0, 2.0, 0.0, -0.6, 0.0, 0.3]])
>>> el = ox.cartesian_to_classical_batch(states, 1.0)
>>> el.shape
(2, 6)
>>> np.allclose(ox.classical_to_cartesian_batch(el, 1.0), states)
True)doc");
// The binding takes the docstring of cartesian_to_classical_batch from this pointer.
inline constexpr const char* cartesian_to_classical_batch = cartesian_to_classical_batch_text.data();

// The round trip compares with allclose. cartesian_to_classical returns Omega, omega and nu in [0,
// 2 pi], so input angles outside that range would come back shifted by whole turns and fail the
// check. The example rows keep nu = 0 and 3.0 inside it. They also keep e > 0 and i > 0 so the
// inverse conversion does not raise SingularGeometryError.
inline constexpr auto classical_to_cartesian_batch_text = join(R"doc(classical_to_cartesian_batch(elements, mu, workers=0, *, status=False)
--

Batch-convert an `N x 6` NumPy array of classical elements to Cartesian states.

Parameters
----------
elements : array_like of float, shape (N, 6)
    Classical elements, one a row [a, e, i, Omega, omega, nu]. Each row
    follows the rules of `classical_to_cartesian`.
)doc", elements_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``classical_to_cartesian(elements[i], mu)`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `elements` does not have six columns ("elements: expected an array of
    shape (N, 6), got shape (...)"), if a row is not finite ("elements must be
    finite"), e < 0 ("invalid eccentricity: must be non-negative"), the orbit
    is parabolic (a = 0 or e = 1), a and e break the sign convention, i lies
    outside [0, pi] ("invalid inclination: must lie in 0..=pi"), if `mu` is
    not finite or not positive, or if nu lies at or beyond a hyperbola's
    asymptote ("invalid true_anomaly: lies at or beyond a hyperbolic
    asymptote"), or if `workers` exceeds 1024 ("invalid workers: must not
    exceed 1024"). Each row is checked as the scalar form checks it.
OverflowError
    If a component exceeds the double range ("floating-point overflow in
    classical_to_cartesian"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
classical_to_cartesian : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> el = np.array([[1.0, 0.1, 0.5, 0.0, 0.0, 0.0],
...                [2.0, 0.3, 1.0, 0.5, 0.2, 3.0]])
>>> states = ox.classical_to_cartesian_batch(el, 1.0)
>>> np.allclose(ox.cartesian_to_classical_batch(states, 1.0), el)
True)doc");
// This pointer's object is a namespace-scope constant, so the pointer needs no lifetime handling
// by callers.
inline constexpr const char* classical_to_cartesian_batch = classical_to_cartesian_batch_text.data();

// The signature has no mu, and retrograde comes before workers, matching the scalar form plus the
// batch arguments. In the example's second row L = 0.5 + 0.2 + 3.0 = 3.7 is left unreduced. The
// inverse gets Omega = 0.5 and omega = 0.2 in [0, 2 pi], and nu = 3.7 - 0.5 - 0.2 recovers 3.0. In
// the first row Omega = 0 still gives h = tan(0.25), which is nonzero, so neither row is
// equatorial.
inline constexpr auto classical_to_modified_equinoctial_batch_text = join(R"doc(classical_to_modified_equinoctial_batch(elements, retrograde=False, workers=0, *, status=False)
--

Batch-convert an `N x 6` NumPy array of classical elements to equinoctial elements.

Parameters
----------
elements : array_like of float, shape (N, 6)
    Classical elements, one a row [a, e, i, Omega, omega, nu]. Each row
    follows the rules of `classical_to_modified_equinoctial`.
)doc", retrograde_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``classical_to_modified_equinoctial(elements[i], retrograde)`` for each
    row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `elements` does not have six columns ("elements: expected an array of
    shape (N, 6), got shape (...)"), if a row is not finite ("elements must be
    finite"), e < 0 ("invalid eccentricity: must be non-negative"), the orbit
    is parabolic (a = 0 or e = 1), a and e break the sign convention, i lies
    outside [0, pi] ("invalid inclination: must lie in 0..=pi"), or if p = a
    (1 - e**2) is not positive ("invalid elements: must define a positive
    semilatus rectum"), or if `workers` exceeds 1024 ("invalid workers: must
    not exceed 1024"). Each row is checked as the scalar form checks it.
SingularGeometryError
    If the set is singular for the orbit: i within about 2e-15 of pi for the
    prograde set, of 0 for the retrograde set ("singular geometry in
    classical_to_modified_equinoctial").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    classical_to_modified_equinoctial"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
classical_to_modified_equinoctial : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> el = np.array([[1.0, 0.1, 0.5, 0.0, 0.0, 0.0],
...                [2.0, 0.3, 1.0, 0.5, 0.2, 3.0]])
>>> eq = ox.classical_to_modified_equinoctial_batch(el)
>>> np.allclose(ox.modified_equinoctial_to_classical_batch(eq), el)
True)doc");
// Keep this pointer's name in step with the Python function name given on the text's signature
// line.
inline constexpr const char* classical_to_modified_equinoctial_batch = classical_to_modified_equinoctial_batch_text.data();

// The printed columns trace as follows. Row 1: e = sqrt(0.1**2 + 0**2) = 0.1, a = 0.99 / (1 -
// 0.01) = 1 and i = 2 atan(0.25) = 0.489957. Row 2: e = 0.2, a = 1.5 / 0.96 = 1.5625 and i = 2
// atan(0.1) = 0.199337. Only the first three columns are shown, so the unreduced nu does not enter
// the printed output.
inline constexpr auto modified_equinoctial_to_classical_batch_text = join(R"doc(modified_equinoctial_to_classical_batch(elements, retrograde=False, workers=0, *, status=False)
--

Batch-convert an `N x 6` NumPy array of equinoctial elements to classical elements.

Parameters
----------
elements : array_like of float, shape (N, 6)
    Modified equinoctial elements, one a row [p, f, g, h, k, L]. Each row
    follows the rules of `modified_equinoctial_to_classical`.
)doc", retrograde_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``modified_equinoctial_to_classical(elements[i], retrograde)`` for each
    row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `elements` does not have six columns ("elements: expected an array of
    shape (N, 6), got shape (...)"), if a row is not finite ("elements must be
    finite"), p is not positive ("invalid semilatus_rectum: must be greater
    than zero"), or if the orbit is exactly parabolic ("invalid elements:
    exactly parabolic elements have no finite semi-major axis"), or if
    `workers` exceeds 1024 ("invalid workers: must not exceed 1024"). Each row
    is checked as the scalar form checks it.
SingularGeometryError
    If f = g = 0 (circular: no periapsis) or h = k = 0 (equatorial: no node)
    ("singular geometry in modified_equinoctial_to_classical").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    modified_equinoctial_to_classical"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
modified_equinoctial_to_classical : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> eq = np.array([[0.99, 0.1, 0.0, 0.25, 0.0, 0.0],
...                [1.5, 0.0, 0.2, 0.0, 0.1, 1.0]])
>>> np.round(ox.modified_equinoctial_to_classical_batch(eq)[:, :3], 6)
array([[1.      , 0.1     , 0.489957],
       [1.5625  , 0.2     , 0.199337]]))doc");
// The batch binding reads its docstring through this pointer. The _text object above owns the
// characters.
inline constexpr const char* modified_equinoctial_to_classical_batch = modified_equinoctial_to_classical_batch_text.data();

// Four shared pieces follow the states entry in this order: elements_mu, retrograde_parameter,
// batch_workers, batch_status_parameter. They must stay in that order to match the signature line.
// The example's first row, r = 1 with speed 1 along y, is circular and equatorial. It would raise
// under cartesian_to_classical_batch but converts here to p = 1 with f, g, h and k zero.
inline constexpr auto cartesian_to_modified_equinoctial_batch_text = join(R"doc(cartesian_to_modified_equinoctial_batch(states, mu, retrograde=False, workers=0, *, status=False)
--

Batch-convert an `N x 6` NumPy array of Cartesian states to equinoctial elements.

Parameters
----------
states : array_like of float, shape (N, 6)
    Cartesian states, one a row [x, y, z, vx, vy, vz], in any inertial frame
    centred on the attracting body. Each row follows the rules of
    `cartesian_to_modified_equinoctial`.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``cartesian_to_modified_equinoctial(states[i], mu, retrograde)`` for each
    row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of shape
    (N, 6), got shape (...)"), or a row is not finite ("state must be
    finite"), `mu` is not finite or not positive ("invalid mu: must be greater
    than zero"), or if `workers` exceeds 1024 ("invalid workers: must not
    exceed 1024"). Each row is checked as the scalar form checks it.
SingularGeometryError
    If the radius or the angular momentum is zero, or the orbit lies within
    about 2e-15 of the set's singular inclination (i = pi prograde, i = 0
    retrograde) ("singular geometry in cartesian_to_modified_equinoctial").
OverflowError
    If an element exceeds the double range ("floating-point overflow in
    cartesian_to_modified_equinoctial"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
cartesian_to_modified_equinoctial : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0],
...                    [0.0, 2.0, 0.0, -0.6, 0.0, 0.3]])
>>> eq = ox.cartesian_to_modified_equinoctial_batch(states, 1.0)
>>> np.allclose(ox.modified_equinoctial_to_cartesian_batch(eq, 1.0), states)
True)doc");
// The pointer is a constant expression because the text it points into has static storage.
inline constexpr const char* cartesian_to_modified_equinoctial_batch = cartesian_to_modified_equinoctial_batch_text.data();

inline constexpr auto modified_equinoctial_to_cartesian_batch_text = join(R"doc(modified_equinoctial_to_cartesian_batch(elements, mu, retrograde=False, workers=0, *, status=False)
--

Batch-convert an `N x 6` NumPy array of equinoctial elements to Cartesian states.

Parameters
----------
elements : array_like of float, shape (N, 6)
    Modified equinoctial elements, one a row [p, f, g, h, k, L]. Each row
    follows the rules of `modified_equinoctial_to_cartesian`.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``modified_equinoctial_to_cartesian(elements[i], mu, retrograde)`` for
    each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `elements` does not have six columns ("elements: expected an array of
    shape (N, 6), got shape (...)"), if a row is not finite ("elements must be
    finite"), p is not positive ("invalid semilatus_rectum: must be greater
    than zero"), if `mu` is not finite or not positive, or if L lies at or
    beyond an asymptote of a hyperbola, 1 + f cos(L) + g sin(L) <= 0 ("invalid
    true_longitude: lies at or beyond an orbital asymptote"), or if `workers`
    exceeds 1024 ("invalid workers: must not exceed 1024"). Each row is
    checked as the scalar form checks it.
OverflowError
    If a component exceeds the double range ("floating-point overflow in
    modified_equinoctial_to_cartesian"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
modified_equinoctial_to_cartesian : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> eq = np.array([[1.0, 0.0, 0.0, 0.0, 0.0, 0.0],
...                [1.0, 0.0, 0.0, 0.0, 0.0, np.pi / 2]])
>>> np.round(ox.modified_equinoctial_to_cartesian_batch(eq, 1.0), 6) + 0.0
array([[ 1.,  0.,  0.,  0.,  1.,  0.],
       [ 0.,  1.,  0., -1.,  0.,  0.]]))doc");
// Binding code hands this pointer over as the docstring of
// modified_equinoctial_to_cartesian_batch.
inline constexpr const char* modified_equinoctial_to_cartesian_batch = modified_equinoctial_to_cartesian_batch_text.data();

// The result is a 3-D array whose entry n is the 6 x 6 matrix the scalar form returns for row n.
// The example checks that with J[1]. Error messages name the scalar Jacobian,
// cartesian_to_modified_equinoctial_jacobian, rather than the batch function. Both example rows
// have nonzero angular momentum, and neither has i = pi, which is the singular inclination of the
// default prograde set.
inline constexpr auto cartesian_to_modified_equinoctial_jacobian_batch_text = join(R"doc(cartesian_to_modified_equinoctial_jacobian_batch(states, mu, retrograde=False, workers=0, *, status=False)
--

Batch-evaluate Cartesian-to-equinoctial analytic Jacobians.

Parameters
----------
states : array_like of float, shape (N, 6)
    Cartesian states, one a row [x, y, z, vx, vy, vz], in any inertial frame
    centred on the attracting body. Each row follows the rules of
    `cartesian_to_modified_equinoctial_jacobian`.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6, 6)
    ``cartesian_to_modified_equinoctial_jacobian(states[i], mu, retrograde)``
    for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of shape
    (N, 6), got shape (...)"), or a row is not finite ("state must be
    finite"), `mu` is not finite or not positive ("invalid mu: must be greater
    than zero"), or if `workers` exceeds 1024 ("invalid workers: must not
    exceed 1024"). Each row is checked as the scalar form checks it.
SingularGeometryError
    If the radius or the angular momentum is zero, or the orbit lies within
    about 2e-15 of the set's singular inclination ("singular geometry in
    cartesian_to_modified_equinoctial_jacobian").
OverflowError
    If an entry exceeds the double range ("floating-point overflow in
    cartesian_to_modified_equinoctial_jacobian"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
cartesian_to_modified_equinoctial_jacobian : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.1],
...                    [0.0, 2.0, 0.0, -0.6, 0.0, 0.3]])
>>> J = ox.cartesian_to_modified_equinoctial_jacobian_batch(states, 1.0)
>>> J.shape
(2, 6, 6)
>>> np.allclose(J[1], ox.cartesian_to_modified_equinoctial_jacobian(states[1], 1.0))
True)doc");
// This pointer serves as the docstring of cartesian_to_modified_equinoctial_jacobian_batch for as
// long as the program runs.
inline constexpr const char* cartesian_to_modified_equinoctial_jacobian_batch = cartesian_to_modified_equinoctial_jacobian_batch_text.data();

// Rows are checked as the scalar Jacobian checks them, including the asymptote test. In the second
// example row f = 0.1, g = 0 and L = 1 give 1 + 0.1 cos(1) ≈ 1.054 > 0, so it passes. J[1] is
// compared with the scalar call on eq[1], and J.shape is (2, 6, 6), one matrix per row.
inline constexpr auto modified_equinoctial_to_cartesian_jacobian_batch_text = join(R"doc(modified_equinoctial_to_cartesian_jacobian_batch(elements, mu, retrograde=False, workers=0, *, status=False)
--

Batch-evaluate equinoctial-to-Cartesian analytic Jacobians.

Parameters
----------
elements : array_like of float, shape (N, 6)
    Modified equinoctial elements, one a row [p, f, g, h, k, L]. Each row
    follows the rules of `modified_equinoctial_to_cartesian_jacobian`.
)doc", elements_mu, R"doc(
)doc", retrograde_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6, 6)
    ``modified_equinoctial_to_cartesian_jacobian(elements[i], mu,
    retrograde)`` for each row, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `elements` does not have six columns ("elements: expected an array of
    shape (N, 6), got shape (...)"), if a row is not finite ("elements must be
    finite"), if `mu` is not finite or not positive, if p is not positive
    ("invalid semilatus_rectum: must be greater than zero"), or if L lies at
    or beyond an asymptote ("invalid elements: true longitude is at or beyond
    an orbital asymptote"), or if `workers` exceeds 1024 ("invalid workers:
    must not exceed 1024"). Each row is checked as the scalar form checks it.
OverflowError
    If an entry exceeds the double range ("floating-point overflow in
    modified_equinoctial_to_cartesian_jacobian"), or if `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
modified_equinoctial_to_cartesian_jacobian : The scalar form, for one row.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> eq = np.array([[1.0, 0.0, 0.0, 0.0, 0.0, 0.0],
...                [1.5, 0.1, 0.0, 0.2, 0.0, 1.0]])
>>> J = ox.modified_equinoctial_to_cartesian_jacobian_batch(eq, 1.0)
>>> J.shape
(2, 6, 6)
>>> np.allclose(J[1], ox.modified_equinoctial_to_cartesian_jacobian(eq[1], 1.0))
True)doc");
// This is the last docstring pointer. Like the others, it is read as a zero-terminated string
// owned by the static _text object above it.
inline constexpr const char* modified_equinoctial_to_cartesian_jacobian_batch = modified_equinoctial_to_cartesian_jacobian_batch_text.data();

}  // namespace orvex::py::doc
