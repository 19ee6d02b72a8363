// Reference docstrings of the Lambert classes (lambert.cpp): LambertProblem,
// LambertSolution and their properties.
#pragma once

#include "batch_text.hpp"
#include "references.hpp"

namespace orvex::py::doc {

// --- LambertProblem ----------------------------------------------------------------

inline constexpr auto lambert_problem_class_text = join(R"doc(LambertProblem(initial_position, final_position, time, mu, clockwise=False, maximum_revolutions=1)
--

Solved single- or multi-revolution Lambert boundary-value problem.

Every Keplerian arc about one central body that leaves ``initial_position``
and reaches ``final_position`` after ``time``, up to ``maximum_revolutions``
complete revolutions. The problem is solved on construction and never
changes; its branches are in `solutions`.

Parameters
----------
initial_position : sequence of float, length 3
    Departure position, in any length unit consistent with ``mu`` (metres
    with ``mu`` in m^3/s^2), in an inertial frame centred on the attracting
    body. Finite and not zero.
final_position : sequence of float, length 3
    Arrival position, same units and frame; finite, not zero, and not equal
    to ``initial_position``.
time : float
    Time of flight, finite and positive, in the time unit of ``mu``
    (seconds for SI).
mu : float
    Gravitational parameter of the central body, finite and positive.
clockwise : bool, default False
    The sense of motion about the z axis of the frame. False takes the
    transfer whose angular momentum has a positive z component
    (counter-clockwise seen from +z: prograde for an ecliptic or equatorial
    frame); True the one with a negative z component (retrograde).
maximum_revolutions : int, default 1
    The largest number of complete revolutions to solve for (0 or more).
    Branches are solved up to this count or the largest count the time of
    flight allows, whichever is smaller; asking for more than the time
    allows is not an error.

Raises
------
ValueError
    If a position does not hold 3 values; if a position, ``time`` or ``mu``
    is not finite ("position must be finite", "time must be finite", "mu
    must be finite"); if ``time`` or ``mu`` is not positive ("invalid
    time/mu: must be greater than zero"); if more than 100000 revolutions
    would be solved ("invalid maximum_revolutions: must not exceed 100000");
    if the difference of the positions leaves the range of doubles ("vector
    must be finite").
SingularGeometryError
    If a position is zero or the two positions are equal; if the positions
    lie on one line through the centre (a transfer angle of 0 or 180
    degrees), or within a few roundings of that line: the transfer plane is
    undefined ("the positions lie on one line through the centre; the
    transfer plane is undefined"); if the transfer plane holds the z axis,
    so that no sense of motion about it can be chosen ("singular geometry in
    LambertProblem::automatic_direction").
ConvergenceError
    If the Householder iteration of a branch does not converge in 15 steps.
OverflowError
    If a velocity or the solver's time of flight leaves the range of doubles
    (a nondimensional time of flight beyond about 3e23, or extreme inputs),
    or ``maximum_revolutions`` is negative.
TypeError
    If an argument has the wrong type (a str for a position, say).

See Also
--------
LambertSolution : One branch of the family.
lambert_problem_batch : Many problems at once.
lambert_scan : One branch of many problems into arrays, with a status each.

Notes
-----
The solver follows Izzo's formulation [1]_: each branch is reduced to one
variable ``x`` (-1 < x < 1 for ellipses, 1 for the parabola, above 1 for
hyperbolas) on which the nondimensional time of flight is matched by a
third-order Householder iteration; the velocities follow in closed form.
Any consistent units serve; problems far from unit scale are solved in
units of their own and brought back, so a change of units changes the
answer only by rounding.

The order of `solutions` is fixed: the zero-revolution branch first, then
for each revolution count k = 1, 2, ..., M the ``'left'`` branch and the
``'right'`` branch of k revolutions (the left one has the smaller ``x``).
So ``solutions[2k - 1]`` and ``solutions[2k]`` are the two k-revolution
arcs, and ``len(solutions) == 1 + 2 M`` with M = `maximum_revolutions`.
Any branch that fails fails the whole construction.

Near a transfer angle of 0, 180 or 360 degrees the arc depends sharply on
the positions: one rounding of them can move the velocities by about
eps |v| / d at an angle d from those (where the two radii nearly agree, or
near a half turn). A very long zero-revolution flight is a nearly parabolic
ellipse whose velocities, though as exact as doubles hold them, meet the
final position on propagation only to about eps |dr/dv| |v|.

A problem pickles as its inputs (with the revolution count asked for) and
is solved again on loading, giving the same branches bit for bit.

)doc", izzo_reference, R"doc(

Examples
--------
>>> import math
>>> import orvex_native as ox
>>> p = ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], math.pi / 2, 1.0)
>>> [round(v, 12) + 0.0 for v in p.solutions[0].departure_velocity]
[0.0, 1.0, 0.0]
>>> p = ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], 20.0, 1.0,
...                       maximum_revolutions=2)
>>> [(s.path, s.revolutions) for s in p.solutions]
[('zero', 0), ('left', 1), ('right', 1), ('left', 2), ('right', 2)])doc");
// Exposes the joined class text for the binding. The join splices the shared Izzo citation between
// raw pieces, and because the joined value is an inline constexpr variable with static storage,
// the pointer stays valid for the whole program. The text starts with the signature line and "--",
// the form CPython reads as a text signature, so that first line must keep that shape. The second
// example asks for M = 2, which gives 1 + 2 × 2 = 5 branches in the fixed order zero, left 1,
// right 1, left 2, right 2.
inline constexpr const char* lambert_problem_class = lambert_problem_class_text.data();

// The count uses the revolutions actually solved, not the ones asked for. For example, asking for
// 5 when the time of flight allows only 2 still gives 5 branches. The left/right order is fixed by
// x, so solutions[2k - 1] always has the smaller x of the two k-revolution arcs.
inline constexpr const char* lambert_problem_solutions = R"doc(Ordered zero-revolution then left/right multi-revolution solutions.

A new list of `LambertSolution` on each access: ``[zero, left 1, right 1,
left 2, right 2, ...]``, ``1 + 2 * maximum_revolutions`` branches. The left
branch of k revolutions has the smaller solver variable ``x`` of the two.

See Also
--------
LambertSolution : One branch.)doc";

// Holds the count reached, not the count requested. With maximum_revolutions=3 and a time of
// flight that allows only 1 revolution, this reads 1 and solutions holds 1 + 2 × 1 = 3 entries.
inline constexpr const char* lambert_problem_maximum_revolutions = R"doc(Maximum revolution count with returned solutions.

An int: the revolutions of the last branch in `solutions`, which is the
smaller of the count asked for and the largest count the time of flight
allows (0 where only the zero-revolution arc exists).

See Also
--------
LambertProblem.solutions : The branches.)doc";

// Property texts have no signature line and start directly with a summary. This one promises the
// position back as given, even though the class notes say that problems far from unit scale are
// solved internally in units of their own.
inline constexpr const char* lambert_problem_initial_position = R"doc(Initial position.

A new list of 3 floats: the departure position as given, in the caller's
length unit and frame.

See Also
--------
LambertProblem.final_position : The arrival position.)doc";

// Mirrors the initial-position text. The two See Also entries point at each other, so either page
// leads to the other.
inline constexpr const char* lambert_problem_final_position = R"doc(Final position.

A new list of 3 floats: the arrival position as given, in the caller's
length unit and frame.

See Also
--------
LambertProblem.initial_position : The departure position.)doc";

// The time comes back as given, in the caller's unit, whatever internal rescaling the solver
// applied.
inline constexpr const char* lambert_problem_time = R"doc(Time of flight.

A float, as given, in the caller's time unit.

See Also
--------
LambertProblem.mu : The gravitational parameter.)doc";

// Like time, mu comes back as passed. The two cross-reference each other because mu fixes the time
// unit that time is read in.
inline constexpr const char* lambert_problem_mu = R"doc(Gravitational parameter.

A float, the central body's, as given.

See Also
--------
LambertProblem.time : The time of flight.)doc";

// Documents the flag as stored, not the resulting geometry. The class text explains that when the
// transfer plane holds the z axis, no sense can be chosen and construction raises
// SingularGeometryError.
inline constexpr const char* lambert_problem_clockwise = R"doc(Whether clockwise/retrograde motion was requested.

A bool: False for motion counter-clockwise about the frame's +z axis
(angular momentum with a positive z component), True for clockwise.

See Also
--------
LambertProblem : The sense of motion, in full.)doc";

// --- LambertSolution ---------------------------------------------------------------

inline constexpr const char* lambert_solution_class = R"doc(One deterministic branch of a Lambert solution family.

Instances come from `LambertProblem.solutions` (or unpickling); the class
cannot be instantiated directly. A solution is immutable and outlives its
problem; it pickles as its fields, each checked on loading.

See Also
--------
LambertProblem : The problem whose branches these are.

Notes
-----
The two velocities are the inertial velocities of the transfer arc at the
two ends, in the caller's units and frame: subtract the departure body's
velocity from `departure_velocity` for the departure v-infinity, and the
arrival body's velocity from `arrival_velocity` for the arrival v-infinity.

Examples
--------
>>> import orvex_native as ox
>>> p = ox.LambertProblem([1.0, 0.0, 0.0], [0.0, 1.5, 0.0], 2.0, 1.0)
>>> s = p.solutions[0]
>>> s.path, s.revolutions, len(s.departure_velocity)
('zero', 0, 3))doc";

// The velocity is inertial and in the caller's units. The class notes explain subtracting the
// departure body's velocity to get the departure v-infinity.
inline constexpr const char* lambert_solution_departure_velocity = R"doc(Departure velocity at the initial position.

A new list of 3 floats: the inertial velocity on the arc at the initial
position, in the caller's speed unit and frame.

See Also
--------
LambertSolution.arrival_velocity : The velocity at the other end.)doc";

// Counterpart of departure_velocity at the final position. For an arrival v-infinity the arrival
// body's velocity is subtracted.
inline constexpr const char* lambert_solution_arrival_velocity = R"doc(Arrival velocity at the final position.

A new list of 3 floats: the inertial velocity on the arc at the final
position, in the caller's speed unit and frame.

See Also
--------
LambertSolution.departure_velocity : The velocity at the other end.)doc";

// x is dimensionless, so unlike the velocities it is unchanged by a change of units. Below 1 is an
// ellipse, 1 the parabola, above 1 a hyperbola, and 0 the minimum-energy ellipse. Comparing x is
// what orders each left/right pair.
inline constexpr const char* lambert_solution_x = R"doc(Solver variable of this branch.

A float above -1 (Izzo's x): below 1 for an ellipse, 1 for the parabola,
above 1 for a hyperbola; 0 is the minimum-energy ellipse. It does not
depend on the units.

See Also
--------
LambertSolution.path : The branch.)doc";

// The upper bound of 15 matches the class's ConvergenceError rule: a branch that needs more than
// 15 Householder steps raises instead of returning.
inline constexpr const char* lambert_solution_iterations = R"doc(Householder iterations used for this branch.

An int from 1 to 15.

See Also
--------
LambertSolution.x : The converged variable.)doc";

// Each k ≥ 1 has two branches, so revolutions alone does not identify a solution and must be
// paired with path. For example, solutions[3] and solutions[4] both read 2.
inline constexpr const char* lambert_solution_revolutions = R"doc(Number of complete revolutions.

An int: 0 for the zero-revolution branch, k for the two branches of k
revolutions.

See Also
--------
LambertSolution.path : The branch.)doc";

// 'zero' appears only at index 0. For an index i ≥ 1, k = (i + 1) // 2, and odd i is 'left' while
// even i is 'right'. For example, i = 3 gives k = 2 and 'left'.
inline constexpr const char* lambert_solution_path = R"doc(Deterministic branch name: `zero`, `left`, or `right`.

A str: ``'zero'`` exactly when `revolutions` is 0; otherwise ``'left'``
for the branch of k revolutions with the smaller `x`, ``'right'`` for the
other.

See Also
--------
LambertProblem.solutions : The order of the branches.)doc";

}  // namespace orvex::py::doc
