// Reference docstrings of the analytic two-body propagations (propagation.cpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

// The central body's mu, as a Parameters entry.
inline constexpr char propagation_mu[] = R"doc(mu : float
    Gravitational parameter of the central body, length**3 / time**2 (for
    example m**3/s**2 with metres and seconds). Finite and positive.)doc";

// The state a propagation starts from, as a Parameters entry.
inline constexpr char propagation_state[] = R"doc(state : sequence of float, length 6
    Initial Cartesian state [x, y, z, vx, vy, vz] relative to the attracting
    body, in any inertial frame: position in a length unit, velocity in that
    unit per time unit of `mu`. Every component must be finite, and the
    position must not be zero.)doc";

// The duration of a propagation, as a Parameters entry.
inline constexpr char propagation_time[] = R"doc(time : float
    Duration of the flight, in the time unit of `mu`; negative propagates
    backwards, zero returns the state unchanged (after the checks).)doc";

// Pieces are passed to join in reading order: the signature header, then the shared state, time
// and mu entries, with one-newline raw strings between them because those entries end without a
// newline. The header opens with the call signature, a "--" line and a blank line. That is the
// layout CPython reads as a builtin's text signature, so it must stay first and name the same
// parameters as the function. In the first doctest, r = 1 and mu = 1 give circular speed 1 and
// period 2*pi, so pi/2 is a quarter turn: position (0, 1), velocity (-1, 0).
inline constexpr auto propagate_lagrangian_text = join(R"doc(propagate_lagrangian(state, time, mu)
--

Propagate a Cartesian state with elliptic/hyperbolic Lagrange coefficients.

Parameters
----------
)doc", propagation_state, R"doc(
)doc", propagation_time, R"doc(
)doc", propagation_mu, R"doc(

Returns
-------
list of float, length 6
    The Cartesian state after `time`, in the frame and units of `state`.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), a component is not finite ("state must be
    finite"), `time` is not finite ("time must be finite"), or `mu` is not
    finite ("mu must be finite") or not positive ("invalid mu: must be greater
    than zero").
SingularGeometryError
    If the initial position is zero, or so small that its squares underflow to
    zero (below about 1e-162 in the caller's units) ("singular geometry in
    two_body_propagation").
ConvergenceError
    If Kepler's equation is not solved within the iteration limit
    ("propagate_lagrangian did not converge after <n> iterations").
OverflowError
    If the final state leaves the double range ("floating-point overflow in
    propagate_lagrangian").

See Also
--------
propagate_universal : The universal-variable propagation.
propagate_keplerian : Propagation through classical elements.
propagate_lagrangian_with_stm : The same with its state-transition matrix.
propagate_lagrangian_batch : Many states at once.
propagate_lagrangian_grid : One state at many times.

Notes
-----
Pure two-body motion. Kepler's equation is solved in anomaly-difference
form (elliptic or hyperbolic), so no element set is formed: circular and
equatorial orbits need no special care. The final state is
R = f R0 + g V0, V = fdot R0 + gdot V0 with the Lagrange coefficients
f, g, fdot, gdot. Exactly parabolic and nearly parabolic states, ellipses
flown from within a/32 of the centre and some hyperbolic arcs are handed
to the universal-variable solution.

A flight that gravity bends by less than 2**-60 of its speed over the
whole arc (from about 1.5e9 times the circular speed) is flown as its
straight line, R0 + V0 t and V0, without solving Kepler's equation; a
flight aimed exactly at the centre passes through it and comes back out
along its line, as the regularized two-body solution does.

Units are any consistent set: where the caller's are more than 2**64 from
the problem's own, the propagation runs in units, exact powers of two
away, where the problem's length scale and mu are near 1; a change of
units then changes the answer only by rounding.

The result is as good as the inputs allow on ellipses of any
eccentricity, near the parabola, on hyperbolas up to 1e150 times the
circular speed and through close approaches: within a small multiple of
how far one rounding of the state, duration and mu moves it.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]  # a circular orbit, mu = 1
>>> quarter = ox.propagate_lagrangian(state, math.pi / 2, 1.0)
>>> np.allclose(quarter, [0, 1, 0, -1, 0, 0])
True
>>> leo = [7000e3, 0.0, 0.0, 0.0, 7.5e3, 1.0e3]
>>> there = ox.propagate_lagrangian(leo, 3600.0, ox.MU_EARTH)
>>> back = ox.propagate_lagrangian(there, -3600.0, ox.MU_EARTH)
>>> np.allclose(back, leo, rtol=1e-12, atol=1e-6)
True)doc");
// Exposes the joined text under the Python function's own name. The pointer refers into the inline
// constexpr object above, which has static storage duration, so it stays valid for the whole
// program. Turning that object into a local or a temporary would leave the pointer dangling.
inline constexpr const char* propagate_lagrangian = propagate_lagrangian_text.data();

// Built like the Lagrangian text, with the same three shared Parameters entries in signature
// order; its Raises and Notes are its own, since its failure messages name propagate_universal.
// The doctest state has r = 1 and speed sqrt(2) with mu = 1, the escape speed sqrt(2 mu / r), so
// its energy v**2/2 - mu/r is zero up to rounding. The comparison against propagate_lagrangian
// uses allclose, not equality, so the two solvers may differ in the last bits.
inline constexpr auto propagate_universal_text = join(R"doc(propagate_universal(state, time, mu)
--

Propagate a Cartesian state with the universal-variable formulation.

Parameters
----------
)doc", propagation_state, R"doc(
)doc", propagation_time, R"doc(
)doc", propagation_mu, R"doc(

Returns
-------
list of float, length 6
    The Cartesian state after `time`, in the frame and units of `state`.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), a component is not finite ("state must be
    finite"), `time` is not finite ("time must be finite"), or `mu` is not
    finite ("mu must be finite") or not positive ("invalid mu: must be greater
    than zero").
SingularGeometryError
    If the initial position is zero, or so small that its squares underflow to
    zero (below about 1e-162 in the caller's units) ("singular geometry in
    two_body_propagation").
ConvergenceError
    If the universal Kepler equation is not solved within the iteration limit
    ("propagate_universal did not converge after <n> iterations").
OverflowError
    If the final state leaves the double range ("floating-point overflow in
    propagate_universal").

See Also
--------
propagate_lagrangian : The anomaly-difference propagation.
universal_kepler_residual : The equation solved.
propagate_universal_batch : Many states at once.

Notes
-----
Pure two-body motion. One bracketed Newton iteration on the universal form
of Kepler's equation serves every conic, the exact parabola included. On
an ellipse whole revolutions are dropped from the duration first, so any
span ends on the orbit.

A flight that gravity bends by less than 2**-60 of its speed over the
whole arc (from about 1.5e9 times the circular speed) is flown as its
straight line, R0 + V0 t and V0, without solving Kepler's equation; a
flight aimed exactly at the centre passes through it and comes back out
along its line, as the regularized two-body solution does.

Units are any consistent set: where the caller's are more than 2**64 from
the problem's own, the propagation runs in units, exact powers of two
away, where the problem's length scale and mu are near 1; a change of
units then changes the answer only by rounding.
Its solve starts, brackets and stops at fixed values of a variable
measured in square roots of a length, so a change of the length unit can
change the last bits.

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, math.sqrt(2.0), 0.0]  # parabolic, mu = 1
>>> final = ox.propagate_universal(state, 2.0, 1.0)
>>> np.allclose(final, ox.propagate_lagrangian(state, 2.0, 1.0))
True)doc");
// Same pattern for propagate_universal: a pointer into the static joined object. Both are constant
// expressions, so the docstring is fixed at compile time and nothing is assembled when the module
// loads.
inline constexpr const char* propagate_universal = propagate_universal_text.data();

inline constexpr auto propagate_keplerian_text = join(R"doc(propagate_keplerian(state, time, mu)
--

Propagate by advancing the mean anomaly of classical elements.

Parameters
----------
)doc", propagation_state, R"doc(
)doc", propagation_time, R"doc(
)doc", propagation_mu, R"doc(

Returns
-------
list of float, length 6
    The Cartesian state after `time`, in the frame and units of `state`.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), a component is not finite ("state must be
    finite"), `time` is not finite ("time must be finite"), or `mu` is not
    finite ("mu must be finite") or not positive ("invalid mu: must be greater
    than zero"), the state is exactly parabolic ("invalid state: exactly
    parabolic states have no finite semi-major axis"), or a hyperbolic true
    anomaly rounds onto the asymptote ("invalid true_anomaly: ...").
SingularGeometryError
    If the initial position is zero ("singular geometry in
    two_body_propagation"), or the state has no classical elements: exactly
    circular, equatorial or rectilinear ("singular geometry in
    cartesian_to_classical").
ConvergenceError
    If the anomaly solve does not converge ("mean_to_eccentric_anomaly did not
    converge after 100 iterations", or the hyperbolic one).
OverflowError
    If an intermediate or the final state leaves the double range
    ("floating-point overflow in classical_to_cartesian", "... in
    hyperbolic_mean_to_anomaly").

See Also
--------
propagate_lagrangian : Takes circular and equatorial orbits too.
propagate_universal : The universal-variable propagation.
cartesian_to_classical : The elements it goes through.
propagate_keplerian_batch : Many states at once.

Notes
-----
The state is converted to classical elements, the mean anomaly (or the
hyperbolic mean anomaly) advanced at the mean motion, and the elements
converted back. It therefore refuses what has no classical elements, and
near e = 1 it is only as accurate as p = a (1 - e**2) can be held, about
1e-16 / abs(1 - e**2) relative: prefer `propagate_lagrangian` or
`propagate_universal` there. It computes in units where the initial radius
and mu are near 1.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state = [7000e3, 0.0, 0.0, 0.0, 7.6e3, 1.0e3]
>>> a = ox.propagate_keplerian(state, 5000.0, ox.MU_EARTH)
>>> b = ox.propagate_lagrangian(state, 5000.0, ox.MU_EARTH)
>>> np.allclose(a, b, rtol=1e-10)
True)doc");
// Compile-time pointer to the Keplerian text. Like its neighbours, it must be declared after its
// _text object, whose storage it points into.
inline constexpr const char* propagate_keplerian = propagate_keplerian_text.data();

// The Returns section names two entries, final_state and stm, so the text promises a pair, and the
// OverflowError entry adds the matrix's own message to the propagation's. The doctest checks the
// matrix against state_transition_matrix_reynolds built from the same start and end on a two-unit
// arc. That arc is long enough for the Reynolds form to keep its digits, which the Reynolds text's
// Notes say it loses on short arcs.
inline constexpr auto propagate_lagrangian_with_stm_text = join(R"doc(propagate_lagrangian_with_stm(state, time, mu)
--

Propagate and return the row-major Lagrangian state-transition matrix.

Parameters
----------
)doc", propagation_state, R"doc(
)doc", propagation_time, R"doc(
)doc", propagation_mu, R"doc(

Returns
-------
final_state : list of float, length 6
    The Cartesian state after `time`, as `propagate_lagrangian` gives it.
stm : list of list of float, shape (6, 6)
    The state-transition matrix d(final state) / d(state), row-major.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), a component is not finite ("state must be
    finite"), `time` is not finite ("time must be finite"), or `mu` is not
    finite ("mu must be finite") or not positive ("invalid mu: must be greater
    than zero").
SingularGeometryError
    If the initial position is zero, or so small that its squares underflow to
    zero (below about 1e-162 in the caller's units) ("singular geometry in
    two_body_propagation").
ConvergenceError
    If Kepler's equation is not solved within the iteration limit
    ("propagate_lagrangian did not converge after <n> iterations").
OverflowError
    If the final state leaves the double range ("floating-point overflow in
    propagate_lagrangian"), or an entry of the matrix does ("floating-point
    overflow in state_transition_matrix_lagrangian").

See Also
--------
state_transition_matrix_lagrangian : The matrix alone.
propagate_lagrangian : The state alone.
propagate_lagrangian_with_stm_batch : Many states at once.

Notes
-----
The matrix is d(final state) / d(initial state) at a fixed duration and mu:
row i is final component i, column j initial component j, in the order
x, y, z, vx, vy, vz. Its blocks carry the units of their ratios (the
position-by-velocity block a time, the velocity-by-position block an
inverse time). It is the analytic derivative of the Lagrange-coefficient
solution, with the implicit derivative of Kepler's equation; each 3 x 3
block is within a few ulps of its largest entry or a small multiple of its
conditioning. A flight flown as its straight line has the matrix
[[I, t I], [0, I]] plus gravity's small correction. The exact parabola
(energy exactly zero) has its matrix like any other conic.

At `time` = 0 the matrix is the identity.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.1, 0.2]
>>> final, stm = ox.propagate_lagrangian_with_stm(state, 2.0, 1.0)
>>> np.allclose(final, ox.propagate_lagrangian(state, 2.0, 1.0))
True
>>> reynolds = ox.state_transition_matrix_reynolds(state, final, 2.0, 1.0)
>>> np.allclose(stm, reynolds)
True)doc");
// Pointer for the propagate-with-matrix docstring, named after the Python function it documents,
// as each pointer in this namespace is.
inline constexpr const char* propagate_lagrangian_with_stm = propagate_lagrangian_with_stm_text.data();

// Shares its Raises and most of its Notes with the propagate-with-matrix text and the batch text,
// but each copy is written out in full, so a change to one must be mirrored by hand. The second
// doctest checks column 0, the derivative with respect to initial x, by a forward difference.
// Nudging x by h = 1e-6 and dividing the change in the final state by h carries an error of order
// h times the second derivative, which atol=1e-5 absorbs.
inline constexpr auto state_transition_matrix_lagrangian_text = join(R"doc(state_transition_matrix_lagrangian(state, time, mu)
--

Return the row-major Lagrangian state-transition matrix.

Parameters
----------
)doc", propagation_state, R"doc(
)doc", propagation_time, R"doc(
)doc", propagation_mu, R"doc(

Returns
-------
list of list of float, shape (6, 6)
    The state-transition matrix d(final state) / d(state), row-major.

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence of
    length 6, got length <n>"), a component is not finite ("state must be
    finite"), `time` is not finite ("time must be finite"), or `mu` is not
    finite ("mu must be finite") or not positive ("invalid mu: must be greater
    than zero").
SingularGeometryError
    If the initial position is zero, or so small that its squares underflow to
    zero (below about 1e-162 in the caller's units) ("singular geometry in
    two_body_propagation").
ConvergenceError
    If Kepler's equation is not solved within the iteration limit
    ("propagate_lagrangian did not converge after <n> iterations").
OverflowError
    If the final state leaves the double range ("floating-point overflow in
    propagate_lagrangian"), or an entry of the matrix does ("floating-point
    overflow in state_transition_matrix_lagrangian").

See Also
--------
propagate_lagrangian_with_stm : The matrix with the final state.
state_transition_matrix_reynolds : The same matrix from both end states.

Notes
-----
The matrix is d(final state) / d(initial state) at a fixed duration and mu:
row i is final component i, column j initial component j, in the order
x, y, z, vx, vy, vz. Its blocks carry the units of their ratios (the
position-by-velocity block a time, the velocity-by-position block an
inverse time). It is the analytic derivative of the Lagrange-coefficient
solution, with the implicit derivative of Kepler's equation; each 3 x 3
block is within a few ulps of its largest entry or a small multiple of its
conditioning. A flight flown as its straight line has the matrix
[[I, t I], [0, I]] plus gravity's small correction. The exact parabola
(energy exactly zero) has its matrix like any other conic.

At `time` = 0 the matrix is the identity. Of the two matrices, this is the
one to use on short arcs, where the Reynolds matrix loses digits.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> identity = ox.state_transition_matrix_lagrangian(state, 0.0, 1.0)
>>> np.allclose(identity, np.eye(6))
True
>>> h = 1e-6
>>> nudged = [1.0 + h, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> column = (np.array(ox.propagate_lagrangian(nudged, 1.0, 1.0))
...           - ox.propagate_lagrangian(state, 1.0, 1.0)) / h
>>> stm = np.array(ox.state_transition_matrix_lagrangian(state, 1.0, 1.0))
>>> np.allclose(stm[:, 0], column, atol=1e-5)
True)doc");
// Pointer to the Lagrangian-matrix docstring, fixed at compile time like the rest of the
// namespace.
inline constexpr const char* state_transition_matrix_lagrangian = state_transition_matrix_lagrangian_text.data();

// Only mu comes from the shared entries. This function takes two states and an arc duration, so
// its own Parameters text replaces the shared state and time entries and notes that the final
// state is not checked against the start. The doctest uses a three-unit arc and takes the end
// state from propagate_lagrangian. The Notes warn that short arcs, with small mean-anomaly sweeps,
// cost this matrix digits, and that an end state off the arc gives a meaningless result.
inline constexpr auto state_transition_matrix_reynolds_text = join(R"doc(state_transition_matrix_reynolds(initial_state, final_state, time, mu)
--

Return the row-major Reynolds state-transition matrix.

Parameters
----------
initial_state : sequence of float, length 6
    Cartesian state [x, y, z, vx, vy, vz] at the start of the arc, as for
    `propagate_lagrangian`. Finite, with a non-zero position.
final_state : sequence of float, length 6
    The state the arc reaches after `time`, in the same frame and units
    (from `propagate_lagrangian`, say). Finite, with a non-zero position.
    Not checked against `initial_state`: a state off the arc gives a
    matrix of no meaning.
time : float
    Duration of the arc, in the time unit of `mu`; finite.
)doc", propagation_mu, R"doc(

Returns
-------
list of list of float, shape (6, 6)
    The state-transition matrix d(final state) / d(initial state),
    row-major.

Raises
------
ValueError
    If a state does not have six components ("initial_state: expected a
    sequence of length 6, got length <n>", the same for `final_state`), a
    component of either state is not finite ("state must be
    finite", for the final state too), `time` is not finite, or `mu` is not
    finite or not positive.
SingularGeometryError
    If either position is zero ("singular geometry in two_body_propagation"),
    or the fundamental matrix at the start cannot be inverted: a pivot of at
    most one machine epsilon ("singular geometry in
    state_transition_matrix_reynolds").
OverflowError
    If an entry leaves the double range ("floating-point overflow in
    state_transition_matrix_reynolds").

See Also
--------
state_transition_matrix_lagrangian : The same matrix from the start alone.
propagate_lagrangian : The final state to pass.

Notes
-----
The matrix is Y(t) Y(0)**-1, with Y a fundamental matrix of the two-body
variational equations (Reynolds' universal form), computed in the arc's own
units. Rows and columns are ordered x, y, z, vx, vy, vz.

On short arcs it loses digits: a final state rounded to doubles fixes
r - r0 only to about eps / abs(dN) of its size (dN the mean anomaly
swept), so its blocks are off by up to about 1.5e-9 of their largest entry
for abs(dN) between 1e-5 and 1e-4 on ellipses, and far more on hyperbolas;
nearly straight flights lose every digit. Use
`state_transition_matrix_lagrangian` for short arcs.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> start = [1.0, 0.0, 0.0, 0.0, 1.2, 0.1]
>>> end = ox.propagate_lagrangian(start, 3.0, 1.0)
>>> stm = ox.state_transition_matrix_reynolds(start, end, 3.0, 1.0)
>>> np.allclose(stm, ox.state_transition_matrix_lagrangian(start, 3.0, 1.0))
True)doc");
// Compile-time pointer to the Reynolds docstring, read straight from the joined object's storage.
inline constexpr const char* state_transition_matrix_reynolds = state_transition_matrix_reynolds_text.data();

// Adds the batch entries from batch_text.hpp in signature order: workers and status after mu in
// Parameters. The status return goes right after the array return so it stays inside the Returns
// section, and batch_rule sits as its own Notes paragraph with a blank line on each side. The
// signature line puts status after a bare star, so it is keyword-only. The doctest uses
// array_equal rather than allclose because the Returns promise each row bit for bit equal to the
// scalar call.
inline constexpr auto propagate_lagrangian_batch_text = join(R"doc(propagate_lagrangian_batch(states, times, mu, workers=0, *, status=False)
--

Propagate `N x 6` states for `N` durations, releasing the Python GIL.

Parameters
----------
states : array_like of float, shape (N, 6)
    Initial Cartesian states, one a row [x, y, z, vx, vy, vz]; each row
    follows the rules of the scalar form.
times : array_like of float, shape (N,)
    One duration per row of `states`, in the time unit of `mu` (negative:
    backwards).
)doc", propagation_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``propagate_lagrangian(states[i], times[i], mu)`` for each row, in input
    order, bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of
    shape (N, 6), got shape (...)"), or `times` is not one value per row
    ("times: expected an array of shape (N,) to match states, got shape
    (...)"), if a row, a
    duration or `mu` is not valid as for the scalar form, or if `workers`
    exceeds 1024 ("invalid workers: must not exceed 1024").
SingularGeometryError, ConvergenceError, OverflowError
    As `propagate_lagrangian` raises them for the first failing row.
OverflowError
    If `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
propagate_lagrangian : The scalar form, whose rules each row follows.

Notes
-----
Each row is propagated with Lagrange coefficients, as by
`propagate_lagrangian`.

)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.1, 0.2],
...                    [2.0, 0.0, 0.0, 0.0, 0.8, 0.1]])
>>> times = np.array([1.5, 5.0])
>>> out = ox.propagate_lagrangian_batch(states, times, 1.0)
>>> out.shape
(2, 6)
>>> np.array_equal(out[1], ox.propagate_lagrangian(states[1], times[1], 1.0))
True)doc");
// Pointer for the Lagrangian batch docstring; its name matches the Python function it documents.
inline constexpr const char* propagate_lagrangian_batch = propagate_lagrangian_batch_text.data();

// Laid out as the Lagrangian batch text, with the scalar name swapped and one Notes sentence
// added. That sentence says rows run a few at a time side by side yet still match the scalar form
// bit for bit. This is why the doctest's array_equal on row 1 is an exact test.
inline constexpr auto propagate_universal_batch_text = join(R"doc(propagate_universal_batch(states, times, mu, workers=0, *, status=False)
--

Universally propagate `N x 6` states for `N` durations, releasing the GIL.

Parameters
----------
states : array_like of float, shape (N, 6)
    Initial Cartesian states, one a row [x, y, z, vx, vy, vz]; each row
    follows the rules of the scalar form.
times : array_like of float, shape (N,)
    One duration per row of `states`, in the time unit of `mu` (negative:
    backwards).
)doc", propagation_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``propagate_universal(states[i], times[i], mu)`` for each row, in input
    order, bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of
    shape (N, 6), got shape (...)"), or `times` is not one value per row
    ("times: expected an array of shape (N,) to match states, got shape
    (...)"), if a row, a
    duration or `mu` is not valid as for the scalar form, or if `workers`
    exceeds 1024 ("invalid workers: must not exceed 1024").
SingularGeometryError, ConvergenceError, OverflowError
    As `propagate_universal` raises them for the first failing row.
OverflowError
    If `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
propagate_universal : The scalar form, whose rules each row follows.

Notes
-----
Each row is propagated with the universal variable, as by
`propagate_universal`; rows run a few at a time side by side, each bit for
bit what the scalar form gives.

)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.1, 0.2],
...                    [2.0, 0.0, 0.0, 0.0, 0.8, 0.1]])
>>> times = np.array([1.5, 5.0])
>>> out = ox.propagate_universal_batch(states, times, 1.0)
>>> out.shape
(2, 6)
>>> np.array_equal(out[1], ox.propagate_universal(states[1], times[1], 1.0))
True)doc");
// Compile-time pointer to the universal batch docstring.
inline constexpr const char* propagate_universal_batch = propagate_universal_batch_text.data();

// Same batch layout again; its Notes add that circular and equatorial rows are refused, since each
// row goes through classical elements as the scalar Keplerian form does. Both doctest rows keep vz
// non-zero (0.2 and 0.1), tilting them off the equator. Their speeds are 1.1 at r = 1 and about
// 0.806 at r = 2, against circular speeds 1 and about 0.707, so neither row is circular and the
// call does not raise.
inline constexpr auto propagate_keplerian_batch_text = join(R"doc(propagate_keplerian_batch(states, times, mu, workers=0, *, status=False)
--

Keplerian-propagate `N x 6` states for `N` durations, releasing the GIL.

Parameters
----------
states : array_like of float, shape (N, 6)
    Initial Cartesian states, one a row [x, y, z, vx, vy, vz]; each row
    follows the rules of the scalar form.
times : array_like of float, shape (N,)
    One duration per row of `states`, in the time unit of `mu` (negative:
    backwards).
)doc", propagation_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    ``propagate_keplerian(states[i], times[i], mu)`` for each row, in input
    order, bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of
    shape (N, 6), got shape (...)"), or `times` is not one value per row
    ("times: expected an array of shape (N,) to match states, got shape
    (...)"), if a row, a
    duration or `mu` is not valid as for the scalar form, or if `workers`
    exceeds 1024 ("invalid workers: must not exceed 1024").
SingularGeometryError, ConvergenceError, OverflowError
    As `propagate_keplerian` raises them for the first failing row.
OverflowError
    If `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
propagate_keplerian : The scalar form, whose rules each row follows.

Notes
-----
Each row is propagated through classical elements, as by
`propagate_keplerian`: circular and equatorial rows are refused.

)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.1, 0.2],
...                    [2.0, 0.0, 0.0, 0.0, 0.8, 0.1]])
>>> times = np.array([1.5, 5.0])
>>> out = ox.propagate_keplerian_batch(states, times, 1.0)
>>> out.shape
(2, 6)
>>> np.array_equal(out[1], ox.propagate_keplerian(states[1], times[1], 1.0))
True)doc");
// Pointer for the Keplerian batch docstring, valid for the program's lifetime because the joined
// object is static.
inline constexpr const char* propagate_keplerian_batch = propagate_keplerian_batch_text.data();

// Returns carries two arrays, the final states as (N, 6) and the matrices as (N, 6, 6), before the
// shared status entry. Its Notes repeat the scalar text's matrix paragraph but drop the parabola
// and zero-duration sentences. The doctest covers the zero-duration case instead: row 0 gets a
// duration of 0.0, and array_equal checks that its matrix is exactly the 6 x 6 identity.
inline constexpr auto propagate_lagrangian_with_stm_batch_text = join(R"doc(propagate_lagrangian_with_stm_batch(states, times, mu, workers=0, *, status=False)
--

Propagate `N` states and analytic STMs, releasing the GIL.

Parameters
----------
states : array_like of float, shape (N, 6)
    Initial Cartesian states, one a row [x, y, z, vx, vy, vz]; each row
    follows the rules of the scalar form.
times : array_like of float, shape (N,)
    One duration per row of `states`, in the time unit of `mu` (negative:
    backwards).
)doc", propagation_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
final_states : numpy.ndarray of float64, shape (N, 6)
    The final state of each row, as `propagate_lagrangian_with_stm` gives
    it.
stms : numpy.ndarray of float64, shape (N, 6, 6)
    The state-transition matrix of each row, d(final state) / d(state).
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If `states` does not have six columns ("states: expected an array of
    shape (N, 6), got shape (...)"), or `times` is not one value per row
    ("times: expected an array of shape (N,) to match states, got shape
    (...)"), if a row, a
    duration or `mu` is not valid as for the scalar form, or if `workers`
    exceeds 1024 ("invalid workers: must not exceed 1024").
SingularGeometryError, ConvergenceError, OverflowError
    As `propagate_lagrangian_with_stm` raises them for the first failing row.
OverflowError
    If `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
propagate_lagrangian_with_stm : The scalar form, for one row.

Notes
-----
The matrix is d(final state) / d(initial state) at a fixed duration and mu:
row i is final component i, column j initial component j, in the order
x, y, z, vx, vy, vz. Its blocks carry the units of their ratios (the
position-by-velocity block a time, the velocity-by-position block an
inverse time). It is the analytic derivative of the Lagrange-coefficient
solution, with the implicit derivative of Kepler's equation; each 3 x 3
block is within a few ulps of its largest entry or a small multiple of its
conditioning. A flight flown as its straight line has the matrix
[[I, t I], [0, I]] plus gravity's small correction.

)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0],
...                    [2.0, 0.0, 0.0, 0.0, 0.8, 0.1]])
>>> times = np.array([0.0, 5.0])
>>> finals, stms = ox.propagate_lagrangian_with_stm_batch(states, times, 1.0)
>>> finals.shape, stms.shape
((2, 6), (2, 6, 6))
>>> np.array_equal(stms[0], np.eye(6))
True)doc");
// Compile-time pointer to the batched state-and-matrix docstring.
inline constexpr const char* propagate_lagrangian_with_stm_batch = propagate_lagrangian_with_stm_batch_text.data();

// Takes one state and a grid, so it uses batch_workers but no status entry. Its Notes end with
// batch_fails_whole followed by a raw string holding only a period, which supplies the full stop
// after that shared text. In the doctest the grid starts at 10, so the offsets are 0, pi/2 and pi.
// On the unit circular orbit (r = 1, speed 1, mu = 1) those give positions (1, 0), (0, 1) and (-1,
// 0), the values checked in the first two columns.
inline constexpr auto propagate_lagrangian_grid_text = join(R"doc(propagate_lagrangian_grid(state, time_grid, mu, workers=0)
--

Propagate one state over a time grid relative to its first entry.

Parameters
----------
state : sequence of float, length 6
    Cartesian state [x, y, z, vx, vy, vz] at the time ``time_grid[0]``, as
    for `propagate_lagrangian`.
time_grid : array_like of float, shape (M,)
    Times, in the time unit of `mu`, in any order; the state is given at
    the first. Each must be finite.
)doc", propagation_mu, R"doc(
)doc", batch_workers, R"doc(

Returns
-------
numpy.ndarray of float64, shape (M, 6)
    Row i is ``propagate_lagrangian(state, time_grid[i] - time_grid[0], mu)``;
    the first row is `state` itself. An empty grid gives shape (0, 6).

Raises
------
ValueError
    If the state does not have six components ("state: expected a sequence
    of length 6, got length <n>"), `time_grid` is not one-dimensional
    ("time_grid: expected an array of shape (N,), got shape (...)"), a
    component or a time is not finite ("state must be finite",
    "time must be finite"), `mu` is not finite or not positive, or `workers`
    exceeds 1024.
SingularGeometryError, ConvergenceError, OverflowError
    As `propagate_lagrangian` raises them for the first failing time.
OverflowError
    If `workers` is negative.
TypeError
    If an argument is of the wrong type.

See Also
--------
propagate_lagrangian : The propagation each row is.
propagate_lagrangian_batch : Many states, one duration each.

Notes
-----
Each row is propagated from the given state directly (not from the row
before), over the difference ``time_grid[i] - time_grid[0]`` as a double,
so errors do not accumulate along the grid. An empty grid returns at once,
without checking the other arguments.

)doc", batch_fails_whole, R"doc(.

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> grid = np.array([10.0, 10.0 + np.pi / 2, 10.0 + np.pi])
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> track = ox.propagate_lagrangian_grid(state, grid, 1.0)
>>> np.allclose(track[:, :2], [[1, 0], [0, 1], [-1, 0]])
True)doc");
// Last pointer in the namespace, for the grid docstring; like the others it is constant text fixed
// at compile time.
inline constexpr const char* propagate_lagrangian_grid = propagate_lagrangian_grid_text.data();

}  // namespace orvex::py::doc
