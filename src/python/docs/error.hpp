// Reference docstrings of the exception classes (error.cpp).
#pragma once

namespace orvex::py::doc {

// The class text has no signature header. The hierarchy it states, RuntimeError and then the four
// subclasses, must agree with how the exception types are created, because except OrvexError
// depends on it. OverflowError and the internal fault deriving from BaseException lie outside the
// hierarchy, so that clause does not catch them. The doctest output relies on the exact message
// "singular geometry in normalize".
inline constexpr const char* orvex_error_class = R"doc(Base exception for orvex-native numerical failures.

Derives from `RuntimeError`. `ConvergenceError`, `SingularGeometryError`,
`UnsupportedCapabilityError` and `IntegrationError` derive from it, so
``except OrvexError`` catches every numerical failure of the library.

See Also
--------
ConvergenceError : An iteration that did not converge.
SingularGeometryError : A geometry the operation is undefined for.
UnsupportedCapabilityError : A capability the object does not have.
IntegrationError : A numerical integration that failed.

Notes
-----
The library raises `OrvexError` itself only when a dataset it needs is
missing ("required dataset is unavailable: <dataset>", such as the embedded
VSOP2013 coefficients of a damaged build). Other failures raise the
built-in exceptions: `ValueError` for a bad argument ("invalid <name>:
<reason>", "<name> must be finite", "<name>: expected a sequence of length 3, got
length 2", "<name>: expected an array of shape (N, 6), got shape (4, 5)",
and for a few inner checks "dimension mismatch: expected <n>, got <m>"),
`TypeError` for an argument of the wrong type, and `OverflowError`
(not an `OrvexError`) for a result beyond the double range ("floating-point
overflow in <operation>"). A broken internal invariant raises
``_orvex_native.InternalFault``, which derives from `BaseException`, not
from this class.

Examples
--------
>>> import orvex_native as ox
>>> issubclass(ox.SingularGeometryError, ox.OrvexError)
True
>>> try:
...     ox.normalize([0.0, 0.0, 0.0])
... except ox.OrvexError as error:
...     print(type(error).__name__, error)
SingularGeometryError singular geometry in normalize)doc";

// The second example constructs the exception from a hand-written string and prints it back, so it
// shows the message template without running a failing solve. The MRO check places OrvexError and
// RuntimeError at positions 1 and 2, directly after the class itself.
inline constexpr const char* convergence_error_class = R"doc(An iterative numerical algorithm did not converge.

Raised when an iteration (a Kepler-equation solve, a Lambert solve, a
propagation's root search) stops at its iteration limit without meeting its
tolerance. Derives from `OrvexError`.

The message reads "<algorithm> did not converge after <n> iterations".

See Also
--------
OrvexError : The base class.

Notes
-----
The algorithm named is the one that failed, which may lie below the
function called (a propagation names its own solve). Inputs near a
method's limits (eccentricities within about 1e-12 of 1, for one) are the
usual cause; another method of the library may take them.

Examples
--------
>>> import orvex_native as ox
>>> ox.ConvergenceError.__mro__[1:3] == (ox.OrvexError, RuntimeError)
True
>>> str(ox.ConvergenceError("propagate_universal did not converge after 60 iterations"))
'propagate_universal did not converge after 60 iterations')doc";

// The example's position lies along x at 7000 km, and its velocity is 7.5 km/s along y, with no z
// components. That is an equatorial orbit with zero inclination and no node, so the conversion
// raises. The 1e-162 bound is where squaring underflows: (1e-162)**2 is 1e-324, below the smallest
// subnormal double of about 4.9e-324.
inline constexpr const char* singular_geometry_error_class = R"doc(The supplied geometry is singular for the requested operation.

Raised where the geometry leaves the operation undefined: a zero position,
a zero vector to normalize, an equatorial or exactly circular orbit where
classical elements need a node or a periapsis, the singular inclination of
an equinoctial set, a Lambert problem whose positions coincide or lie on one
line through the centre. Derives from `OrvexError`.

The message reads "singular geometry in <operation>".

See Also
--------
OrvexError : The base class.

Notes
-----
The operation named is where the singularity was met, which may lie below
the function called (`propagate_keplerian` of a circular orbit names
`cartesian_to_classical`). Positions whose squares underflow to zero (below
about 1e-162 in the caller's units) count as zero for the analytic
propagations.

Examples
--------
>>> import orvex_native as ox
>>> try:
...     ox.cartesian_to_classical([7000e3, 0, 0, 0, 7.5e3, 0], ox.MU_EARTH)
... except ox.SingularGeometryError as error:
...     print(error)
singular geometry in cartesian_to_classical)doc";

// The example's message fills the provider slot with the planet's name followed by its source in
// parentheses, so any change to how providers name themselves changes this output.
// has_acceleration appears under See Also as the way to test for the capability before calling,
// instead of catching the error.
inline constexpr const char* unsupported_capability_error_class = R"doc(A provider or backend does not implement a requested capability.

Raised when an object is asked for something its kind does not provide,
such as the acceleration of a planet whose ephemeris gives none, or the
central body's mu of a planet that was built without one. Derives from
`OrvexError`.

The message reads "<provider> does not support <capability>".

See Also
--------
OrvexError : The base class.
Planet.has_acceleration : Whether a planet gives its acceleration.

Examples
--------
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> try:
...     earth.acceleration(0.0)
... except ox.UnsupportedCapabilityError as error:
...     print(error)
earth(jpl_lp) does not support acceleration)doc";

// The example forces a failure with maximum_step=1e-300. Reaching time 1e9 in steps no longer than
// 1e-300 needs about 1e309 steps, far beyond any step-count limit, so the step-count reason is
// reported. Errors raised by the model itself, such as a spent mass, surface as that model's own
// exception, so except IntegrationError alone does not catch them.
inline constexpr const char* integration_error_class = R"doc(A numerical integration could not be completed.

Raised by the numerical propagations (the Taylor and DOP853 integrators and
the legs built on them) when the integration fails: the step count limit
is reached, the step size underflows, or the state or its derivative
becomes non-finite. Derives from `OrvexError`.

The message reads "integration of <system> failed: <reason>".

See Also
--------
OrvexError : The base class.

Notes
-----
A failure of the dynamics themselves (a model refusing its state, such as
a spent mass) raises that model's own error, usually a `ValueError`,
instead.

Examples
--------
>>> import orvex_native as ox
>>> try:
...     ox.propagate_kepler_dynamics([1, 0, 0, 0, 1, 0], 1e9, 1.0, maximum_step=1e-300)
... except ox.IntegrationError as error:
...     print(error)
integration of Kepler dynamics failed: maximum step count exceeded)doc";

}  // namespace orvex::py::doc
