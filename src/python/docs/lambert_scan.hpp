// Reference docstring of the Lambert scan (lambert_scan.cpp).
#pragma once

#include "references.hpp"
#include "batch_text.hpp"

namespace orvex::py::doc {

// The codes of a Lambert scan's cells, one per line.
inline constexpr auto lambert_scan_codes = detail::made<detail::LambertScanCodes>();

// Joins the scan docstring from raw pieces and shared texts: batch_workers for the workers
// parameter, lambert_scan_codes as the status table, batch_arrays with a sample shape-mismatch
// message, and the Izzo citation. The bit-for-bit promise rests on solving with
// maximum_revolutions = (solution + 1) // 2. So solution 0 asks for 0 revolutions, 3 asks for 2
// and keeps the left two-revolution arc, and 4 keeps the right one. In the example, row two goes
// from [1,0,0] to [-1,0,0], a 180-degree transfer, hence CollinearPositions; row three has time
// -1, hence NonPositiveTime.
inline constexpr auto lambert_scan_text = join(R"doc(lambert_scan(initial_positions, final_positions, times, mu, clockwise=False, solution=0, workers=0)
--

Solve one branch of `N` Lambert problems into arrays, each problem refused on its own.

Parameters
----------
initial_positions : array_like of float, shape (N, 3)
    Departure positions, one row per problem, in any length unit consistent
    with ``mu`` (metres with ``mu`` in m^3/s^2), in an inertial frame
    centred on the attracting body.
final_positions : array_like of float, shape (N, 3)
    Arrival positions, same units and frame.
times : array_like of float, shape (N,)
    Times of flight, in the time unit of ``mu`` (seconds for SI).
mu : float
    Gravitational parameter of the central body, finite and positive,
    shared by every problem.
clockwise : bool, default False
    The sense of motion about the frame's z axis, as in `LambertProblem`:
    False counter-clockwise seen from +z (prograde), True clockwise.
solution : int, default 0
    The branch to keep, an index into `LambertProblem.solutions`: 0 the
    zero-revolution arc, ``2k - 1`` the left and ``2k`` the right arc of k
    revolutions.
)doc", batch_workers, R"doc(

Returns
-------
departure_velocities : numpy.ndarray of float64, shape (N, 3)
    Velocity at the initial position of each problem's branch, in the
    caller's speed unit and frame; NaN where the status is not 0.
arrival_velocities : numpy.ndarray of float64, shape (N, 3)
    Velocity at the final position, likewise.
status : numpy.ndarray of int8, shape (N,)
    0 where the row holds the branch, else the `CaseStatus` code of the
    refusal (see Notes).

Raises
------
ValueError
    If an array has the wrong width, or a row count other than ``N``; if
    ``mu`` is not finite or not positive; if ``workers`` is above 1024.
    Nothing about a single problem raises: it gets its status.
OverflowError
    If ``solution`` or ``workers`` is negative or too large for 64 bits.
TypeError
    If an argument has the wrong type.

See Also
--------
LambertProblem : One problem, with every branch and the conventions.
lambert_problem_batch : Whole problems, the batch failing on the first refusal.

Notes
-----
Returns (departure_velocities, arrival_velocities, status): two (N, 3)
float64 arrays and an (N,) int8 array. Where status[i] is 0, row i holds
LambertProblem(initial_positions[i], final_positions[i], times[i], mu,
clockwise, (solution + 1) // 2).solutions[solution] bit for bit; elsewhere
both rows are NaN and status[i] says why, with the `CaseStatus` code that
a batch's case gets for the same refusal (NoSuchSolution aside, the scan's
own)::

)doc", lambert_scan_codes, R"doc(

Bad arguments (shapes, dtypes, a mu that is not finite and positive, a
negative solution, workers above 1024) raise as the batch functions do.

Every branch up to the one asked for is solved, as
`LambertProblem` solves them, since any of them may refuse the problem;
only the one asked for is kept. The solver is Izzo's [1]_, as in
`LambertProblem`. This is the solver for porkchop grids: one
degenerate cell does not sink the grid.

The cells run on the worker pool with the interpreter lock released:
``workers=0`` uses the default pool (sized by ``ORVEX_NUM_THREADS``, else
by the CPUs this process may use), 1 the calling thread, n a pool of n
threads (at most 1024). Results never depend on ``workers``.

)doc", batch_arrays("times: expected an array of shape (5,) to match initial_positions, got shape (4,)"), R"doc(

)doc", izzo_reference, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> r1 = np.array([[1.0, 0.0, 0.0], [1.0, 0.0, 0.0], [1.0, 0.0, 0.0]])
>>> r2 = np.array([[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 1.0, 0.0]])
>>> v1, v2, status = ox.lambert_scan(r1, r2, np.array([2.0, 2.0, -1.0]), 1.0)
>>> [ox.CaseStatus(code).name for code in status]
['Answered', 'CollinearPositions', 'NonPositiveTime']
>>> bool(np.isnan(v1[1:]).all())
True
>>> p = ox.LambertProblem(r1[0], r2[0], 2.0, 1.0, maximum_revolutions=0)
>>> v1[0].tolist() == p.solutions[0].departure_velocity
True)doc");
// Exposes the joined scan text. A refused cell gets a NaN row and a status instead of an
// exception, so the Raises section lists only argument-level errors, unlike LambertProblem's.
inline constexpr const char* lambert_scan = lambert_scan_text.data();

}  // namespace orvex::py::doc
