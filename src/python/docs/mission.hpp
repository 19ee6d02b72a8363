// Reference docstrings of the mission tools (mission.cpp): the Lambert batch,
// Hohmann and bi-elliptic transfers, the leg-time encodings, flybys, MIMA and
// MIMA2.
#pragma once

#include "references.hpp"
#include "batch_text.hpp"

namespace orvex::py::doc {

// --- Lambert batch -------------------------------------------------------------------

// The Returns entry of ``status=True`` of the Lambert batch, whose cases also
// get the Lambert solver's refusals.
inline constexpr auto lambert_batch_status_returns = detail::made<detail::LambertBatchStatusReturns>();

// Docstring of the Lambert batch. Its first line, a call signature followed by "--" and a blank
// line, is the form CPython reads as the function's text signature, so it must stay a valid Python
// parameter list, keyword-only `status` after `*` included. The raw pieces and the shared
// fragments go to join in reading order. Each one-newline piece such as R"doc(\n)doc" puts the
// next fragment on its own line. Unlike the other batches, the Returns block takes
// lambert_batch_status_returns rather than batch_status_returns, because its cases can also carry
// the Lambert solver's refusals.
inline constexpr auto lambert_problem_batch_text = join(R"doc(lambert_problem_batch(initial_positions, final_positions, times, mu, clockwise=False, maximum_revolutions=1, workers=0, *, status=False)
--

Solve `N` independent Lambert problems while releasing the GIL.

Parameters
----------
initial_positions : array_like of float, shape (N, 3)
    Departure positions, one row per problem, in any consistent length unit
    (metres with ``mu`` in m^3/s^2), in any inertial frame centred on the
    attracting body.
final_positions : array_like of float, shape (N, 3)
    Arrival positions, same units and frame.
times : array_like of float, shape (N,)
    Times of flight, in the time unit of ``mu`` (seconds for SI); each finite
    and positive.
mu : float
    Gravitational parameter of the central body, finite and positive, shared
    by every problem.
clockwise : bool, default False
    Shared by every problem; as in `LambertProblem`.
maximum_revolutions : int, default 1
    Largest number of complete revolutions to solve for, shared by every
    problem; as in `LambertProblem`.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of LambertProblem
    ``N`` solved problems, element ``i`` equal, bit for bit, to
    ``LambertProblem(initial_positions[i], final_positions[i], times[i], mu,
    clockwise, maximum_revolutions)``.
)doc", lambert_batch_status_returns, R"doc(

Raises
------
ValueError
    If an array has the wrong width or a row count other than ``N``; if a
    position, a time or ``mu`` is not finite, or a time or ``mu`` is not
    positive; if a problem would need more than 100000 revolutions solved.
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a problem is degenerate: a zero position, equal positions, positions
    on one line through the centre (or within a few roundings of it), or a
    transfer plane that holds the z axis.
ConvergenceError
    If the solver does not converge on some branch.
OverflowError
    If a velocity leaves the range of doubles. Also if ``workers`` is
    negative or too large for 64 bits.

See Also
--------
LambertProblem : One problem, with every refusal explained.
lambert_scan : Arrays out, each problem refused on its own with a status.

Notes
-----
)doc", batch_rule, R"doc(
Every problem is refused or solved exactly as `LambertProblem` refuses or
solves it, by Izzo's method [1]_; to keep the answered cells of a grid
with some degenerate ones, use `lambert_scan`.

)doc", batch_arrays("times: expected an array of shape (5,) to match initial_positions, got shape (4,)"), R"doc(

)doc", izzo_reference, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> r1 = np.array([[1.0, 0.0, 0.0], [1.0, 0.0, 0.0]])
>>> r2 = np.array([[0.0, 1.0, 0.0], [0.0, 1.5, 0.0]])
>>> problems = ox.lambert_problem_batch(r1, r2, np.array([1.6, 2.0]), 1.0)
>>> [len(p.solutions) for p in problems]
[1, 1]
>>> problems[0].solutions[0].path
'zero')doc");
// The _text object is an inline constexpr at namespace scope, so it has static storage duration,
// and the pointer from data() stays valid for the whole run. That lets the joined docstrings be
// exposed as plain const char*, like the literal ones such as hohmann. Edits belong in the _text
// object; this name only points into its buffer.
inline constexpr const char* lambert_problem_batch = lambert_problem_batch_text.data();

// --- Hohmann and bi-elliptic transfers -----------------------------------------------

inline constexpr const char* hohmann = R"doc(hohmann(r1, r2, mu)
--

Return `(total_delta_v, transfer_time, impulses)` for a Hohmann transfer.

Parameters
----------
r1 : float
    Radius of the initial circular orbit, finite and positive, in any
    consistent length unit (metres with ``mu`` in m^3/s^2).
r2 : float
    Radius of the final circular orbit, same unit; finite and positive. It
    may be smaller than ``r1`` (a descent).
mu : float
    Gravitational parameter of the central body, finite and positive.

Returns
-------
total_delta_v : float
    Sum of the two impulse magnitudes, in the speed unit (m/s for SI).
transfer_time : float
    Half the period of the transfer ellipse, in the time unit (s for SI).
impulses : list of float, length 2
    The impulse magnitudes in the order applied: at ``r1``, then at ``r2``.

Raises
------
ValueError
    If ``mu`` or a radius is not finite ("mu must be finite", "radius must be
    finite") or not positive ("invalid radius: must be greater than zero").
OverflowError
    If a result leaves the range of doubles.

See Also
--------
hohmann_batch : The same for arrays of radii.
bielliptic : The three-impulse transfer through an intermediate apsis.

Notes
-----
The two orbits are circular and coplanar. With the transfer ellipse's
apsides at ``r1`` and ``r2``::

    dv1 = | sqrt(mu / r1) - sqrt(mu / r1 * 2 r2 / (r1 + r2)) |
    dv2 = | sqrt(mu / r2) - sqrt(mu / r2 * 2 r1 / (r1 + r2)) |
    transfer_time = pi sqrt((r1 + r2)^3 / (8 mu))

Radii far from the unit of ``mu`` are handled in units of the problem's own,
so only answers beyond the double range overflow.

Examples
--------
>>> import orvex_native as ox
>>> total, time, (dv1, dv2) = ox.hohmann(6678e3, 42164e3, ox.MU_EARTH)
>>> round(total, 1), round(time / 3600, 3)
(3892.6, 5.275)
>>> round(dv1 + dv2 - total, 9)
0.0)doc";

// Docstring of the Hohmann batch, with the same join layout as the Lambert batch but the common
// batch_status_returns. The message passed to batch_arrays names `r2` checked against `r1`, so it
// must follow any rename of those parameters. Traced with mu=1: r1=1 to r2=2 gives dv1≈0.1547 and
// dv2≈0.1298, total≈0.2845. r1=1 to r2=4 gives dv1≈0.2649 and dv2≈0.1838, total≈0.4487. So
// total[0] < total[1] holds, as the doctest prints.
inline constexpr auto hohmann_batch_text = join(R"doc(hohmann_batch(r1, r2, mu, workers=0, *, status=False)
--

Batch-evaluate Hohmann transfers.

Parameters
----------
r1 : array_like of float, shape (N,)
    Radii of the initial circular orbits, each finite and positive.
r2 : array_like of float, shape (N,)
    Radii of the final circular orbits, each finite and positive.
mu : float
    Gravitational parameter of the central body, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
total_delta_v : numpy.ndarray of float64, shape (N,)
    Sum of the impulse magnitudes of each transfer.
transfer_time : numpy.ndarray of float64, shape (N,)
    Transfer time of each case.
impulses : numpy.ndarray of float64, shape (N, 2)
    The two impulse magnitudes of each case, in the order applied.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If ``r2`` has a length other than ``N`` (the length of ``r1``), or a case
    has a radius or ``mu`` that is not finite or not positive.
    Also if ``workers`` is above 1024.
OverflowError
    If a result leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
hohmann : One transfer, with the formulas.

Notes
-----
Row ``i`` of each result is `hohmann` of ``(r1[i], r2[i], mu)``, bit for bit.

)doc", batch_rule, R"doc(

)doc", batch_arrays("r2: expected an array of shape (5,) to match r1, got shape (4,)"), R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> r1, r2 = np.array([1.0, 1.0]), np.array([2.0, 4.0])
>>> total, time, impulses = ox.hohmann_batch(r1, r2, 1.0)
>>> impulses.shape
(2, 2)
>>> bool(total[0] < total[1])
True)doc");
// Pointer into hohmann_batch_text's static buffer; the same storage reasoning as
// lambert_problem_batch applies.
inline constexpr const char* hohmann_batch = hohmann_batch_text.data();

// A plain literal with no shared fragments, so its Raises and Notes text stands alone and must be
// kept in step with `bielliptic_batch` by hand. The doctest relies on the radius ratio r2/r1 = 20.
// Above about 15.58, a bi-elliptic transfer with any rb beyond r2 costs less than Hohmann, so
// rb=40 makes `total < hohmann(...)[0]` print True. Comparing the rounded sum of the impulses with
// the rounded total avoids a last-bit difference in the summation.
inline constexpr const char* bielliptic = R"doc(bielliptic(r1, r2, rb, mu)
--

Return `(total_delta_v, transfer_time, impulses)` for a bi-elliptic transfer.

Parameters
----------
r1 : float
    Radius of the initial circular orbit, finite and positive, in any
    consistent length unit (metres with ``mu`` in m^3/s^2).
r2 : float
    Radius of the final circular orbit, same unit; finite and positive.
rb : float
    Radius of the intermediate apsis shared by the two transfer ellipses,
    finite and positive (usually beyond both ``r1`` and ``r2``).
mu : float
    Gravitational parameter of the central body, finite and positive.

Returns
-------
total_delta_v : float
    Sum of the three impulse magnitudes, in the speed unit.
transfer_time : float
    Half the period of the first ellipse (apsides ``r1``, ``rb``) plus half
    that of the second (``rb``, ``r2``), in the time unit.
impulses : list of float, length 3
    The impulse magnitudes in the order applied: at ``r1``, at ``rb``, at
    ``r2``.

Raises
------
ValueError
    If ``mu`` or a radius is not finite or not positive.
OverflowError
    If a result leaves the range of doubles.

See Also
--------
bielliptic_batch : The same for arrays of radii.
hohmann : The two-impulse transfer.

Notes
-----
The two orbits are circular and coplanar; each impulse is a magnitude
(tangential burns). Any positive radii are taken in any order. Radii far
from the unit of ``mu`` are handled in units of the problem's own.

Examples
--------
>>> import orvex_native as ox
>>> total, time, impulses = ox.bielliptic(1.0, 20.0, 40.0, 1.0)
>>> len(impulses), round(total, 6) == round(sum(impulses), 6)
(3, True)
>>> bool(total < ox.hohmann(1.0, 20.0, 1.0)[0])
True)doc";

// Docstring of the bi-elliptic batch: three radius arrays of length N, and impulses of shape (N,
// 3) against Hohmann's (N, 2). The text given to batch_arrays names `rb` matched against `r1`.
// That wording and the ValueError entry both name r1 as the array whose length sets N, so they
// must change together. The one-row doctest prints a shape pair, not values, so it does not depend
// on rounding.
inline constexpr auto bielliptic_batch_text = join(R"doc(bielliptic_batch(r1, r2, rb, mu, workers=0, *, status=False)
--

Batch-evaluate bi-elliptic transfers.

Parameters
----------
r1 : array_like of float, shape (N,)
    Radii of the initial circular orbits, each finite and positive.
r2 : array_like of float, shape (N,)
    Radii of the final circular orbits.
rb : array_like of float, shape (N,)
    Radii of the intermediate apsis.
mu : float
    Gravitational parameter of the central body, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
total_delta_v : numpy.ndarray of float64, shape (N,)
    Sum of the impulse magnitudes of each transfer.
transfer_time : numpy.ndarray of float64, shape (N,)
    Transfer time of each case.
impulses : numpy.ndarray of float64, shape (N, 3)
    The three impulse magnitudes of each case, in the order applied.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If ``r2`` or ``rb`` has a length other than ``N`` (the length of
    ``r1``), or a case has a radius or ``mu`` that is not finite or not
    positive.
    Also if ``workers`` is above 1024.
OverflowError
    If a result leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
bielliptic : One transfer.

Notes
-----
Row ``i`` of each result is `bielliptic` of ``(r1[i], r2[i], rb[i], mu)``,
bit for bit.

)doc", batch_rule, R"doc(

)doc", batch_arrays("rb: expected an array of shape (5,) to match r1, got shape (4,)"), R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> r1, r2, rb = np.array([1.0]), np.array([20.0]), np.array([40.0])
>>> total, time, impulses = ox.bielliptic_batch(r1, r2, rb, 1.0)
>>> impulses.shape, total.shape
((1, 3), (1,)))doc");
// Pointer into bielliptic_batch_text's static buffer, valid for the life of the program.
inline constexpr const char* bielliptic_batch = bielliptic_batch_text.data();

// --- Leg-time encodings --------------------------------------------------------------

inline constexpr const char* alpha_to_direct = R"doc(alpha_to_direct(alphas, total_time)
--

Decode alpha time variables.

Parameters
----------
alphas : sequence of float
    The alpha encoding of the leg durations, at least one value, each in
    the open interval (0, 1).
total_time : float
    Total time of all legs, finite and positive, in any time unit.

Returns
-------
list of float
    The leg durations, one per alpha, in the unit of ``total_time``; they
    sum to ``total_time`` up to rounding.

Raises
------
ValueError
    If ``alphas`` is empty ("invalid alphas: must be non-empty"), an alpha
    or ``total_time`` is not finite, an alpha lies outside (0, 1) or
    ``total_time`` is not positive.
SingularGeometryError
    If the logarithms of the alphas sum to zero.
OverflowError
    If a duration leaves the range of doubles.

See Also
--------
direct_to_alpha : The inverse encoding.
alpha_to_direct_batch : The same for many vectors.
eta_to_direct : The eta encoding, bounded by a maximum time.

Notes
-----
Each duration is proportional to the logarithm of its alpha::

    t[i] = total_time * ln(alphas[i]) / sum_j ln(alphas[j])

so an optimiser can move each alpha in the box (0, 1) and fix the total
separately. Sums run left to right in index order.

Examples
--------
>>> import orvex_native as ox
>>> alphas, total = ox.direct_to_alpha([1.0, 2.0, 3.0])
>>> [round(t, 12) for t in ox.alpha_to_direct(alphas, total)]
[1.0, 2.0, 3.0])doc";

// Docstring of the batched alpha decoding. Rows may be ragged, so the result is a list of lists,
// not an array, and the example prints nested rounded lists. Trace with total 4: the row [0.5,
// 0.5] has equal logarithms, giving 2 and 2. In [0.25, 0.5, 0.5], ln 0.25 = 2 ln 0.5, so the sum
// is 4 ln 0.5 and the durations are 4·2/4 = 2, then 1 and 1.
inline constexpr auto alpha_to_direct_batch_text = join(R"doc(alpha_to_direct_batch(alphas, total_time, workers=0, *, status=False)
--

Batch-decode alpha time vectors.

Parameters
----------
alphas : sequence of sequences of float
    One alpha vector per case; the rows may differ in length, each holds
    at least one value, each value in (0, 1).
total_time : float
    Total time of each case's legs, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of list of float
    The durations of each case, row ``i`` equal to
    ``alpha_to_direct(alphas[i], total_time)`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a row is empty or holds an invalid alpha, or ``total_time`` is not
    finite and positive.
    Also if ``workers`` is above 1024.
SingularGeometryError
    If the logarithms of a row's alphas sum to zero.
OverflowError
    If a duration leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
alpha_to_direct : One vector, with the formula.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> rows = ox.alpha_to_direct_batch([[0.5, 0.5], [0.25, 0.5, 0.5]], 4.0)
>>> [[round(t, 12) for t in row] for row in rows]
[[2.0, 2.0], [2.0, 1.0, 1.0]])doc");
// Pointer into alpha_to_direct_batch_text's static buffer.
inline constexpr const char* alpha_to_direct_batch = alpha_to_direct_batch_text.data();

// A plain literal. The inverse stated in its Notes follows from the formulas: alpha_i =
// exp(-t_i/T) gives ln alpha_i = -t_i/T, and their sum is -1. Then alpha_to_direct returns
// T·(-t_i/T)/(-1) = t_i. With times [1, 1]: T = 2 and both alphas are exp(-0.5) ≈ 0.6065. The
// doctest compares rounded values, not exact ones, so a last-bit difference from exp does not
// break it.
inline constexpr const char* direct_to_alpha = R"doc(direct_to_alpha(times)
--

Encode direct leg times, returning `(alphas, total_time)`.

Parameters
----------
times : sequence of float
    The leg durations, at least one, each finite and positive, in any time
    unit.

Returns
-------
alphas : list of float
    One alpha per duration, each in (0, 1): ``exp(-times[i] / total_time)``.
total_time : float
    The sum of the durations, left to right.

Raises
------
ValueError
    If ``times`` is empty, a duration is not finite, or a duration is not
    positive ("invalid times: all durations must be greater than zero").
OverflowError
    If the sum of the durations leaves the range of doubles.

See Also
--------
alpha_to_direct : The inverse decoding.
direct_to_alpha_batch : The same for many vectors.

Notes
-----
``alpha_to_direct(*direct_to_alpha(times))`` returns ``times`` up to
rounding.

Examples
--------
>>> import math
>>> import orvex_native as ox
>>> alphas, total = ox.direct_to_alpha([1.0, 1.0])
>>> total, [round(a, 12) == round(math.exp(-0.5), 12) for a in alphas]
(2.0, [True, True]))doc";

// Docstring of the batched alpha encoding. It has no total_time argument, because each row's total
// is computed from the row itself. The result is a list of (alphas, total) tuples, one per ragged
// row. The doctest prints only the totals: [1, 2] sums to 3.0 and [3] to 3.0. The alpha values,
// which depend on exp rounding, are left out of the printed output.
inline constexpr auto direct_to_alpha_batch_text = join(R"doc(direct_to_alpha_batch(times, workers=0, *, status=False)
--

Batch-encode direct time vectors as alpha variables.

Parameters
----------
times : sequence of sequences of float
    One vector of leg durations per case; the rows may differ in length,
    each holds at least one duration, each finite and positive.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of tuple
    One ``(alphas, total_time)`` tuple per case (a list of floats and a
    float), equal to ``direct_to_alpha(times[i])`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a row is empty or holds a duration that is not finite and positive.
    Also if ``workers`` is above 1024.
OverflowError
    If a row's sum leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
direct_to_alpha : One vector, with the formula.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> [total for alphas, total in ox.direct_to_alpha_batch([[1.0, 2.0], [3.0]])]
[3.0, 3.0])doc");
// Pointer into direct_to_alpha_batch_text's static buffer.
inline constexpr const char* direct_to_alpha_batch = direct_to_alpha_batch_text.data();

// A plain literal for the eta decoding. Its doctest is the Notes recurrence traced with
// maximum_time 10: 0.1·10 = 1 leaves 9, then (2/9)·9 = 2 leaves 7, then (3/7)·7 = 3. Rounding to
// 12 places absorbs the error of 2/9 and 3/7 in binary. Only ValueError is listed, and the batch's
// Raises follows that, with no per-case overflow entry.
inline constexpr const char* eta_to_direct = R"doc(eta_to_direct(etas, maximum_time)
--

Decode eta time variables.

Parameters
----------
etas : sequence of float
    The eta encoding of the leg durations, at least one value, each in the
    closed interval [0, 1].
maximum_time : float
    The largest total time of all legs, finite and positive, in any time
    unit.

Returns
-------
list of float
    The leg durations, one per eta, in the unit of ``maximum_time``; their
    sum is at most ``maximum_time``.

Raises
------
ValueError
    If ``etas`` is empty, an eta or ``maximum_time`` is not finite, an eta
    lies outside [0, 1] or ``maximum_time`` is not positive.

See Also
--------
direct_to_eta : The inverse encoding.
eta_to_direct_batch : The same for many vectors.
alpha_to_direct : The alpha encoding, for a fixed total time.

Notes
-----
Each eta is the fraction a leg takes of the time still left::

    remaining = maximum_time
    t[i] = remaining * etas[i];  remaining = remaining - t[i]

so any etas in the box [0, 1] give durations that fit within
``maximum_time``.

Examples
--------
>>> import orvex_native as ox
>>> [round(t, 12) for t in ox.eta_to_direct([0.1, 2.0 / 9.0, 3.0 / 7.0], 10.0)]
[1.0, 2.0, 3.0])doc";

// Docstring of the batched eta decoding, shared maximum_time 8. Trace: the row [0.5, 1.0] gives 4,
// leaving 4, then 1.0·4 = 4. The row [0.25] gives 2. These products are exact in binary, so the
// doctest prints the floats unrounded. Its OverflowError names only `workers`, mirroring that
// eta_to_direct lists no overflow.
inline constexpr auto eta_to_direct_batch_text = join(R"doc(eta_to_direct_batch(etas, maximum_time, workers=0, *, status=False)
--

Batch-decode eta time vectors.

Parameters
----------
etas : sequence of sequences of float
    One eta vector per case; the rows may differ in length, each holds at
    least one value, each value in [0, 1].
maximum_time : float
    The largest total time of each case's legs, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of list of float
    The durations of each case, row ``i`` equal to
    ``eta_to_direct(etas[i], maximum_time)`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a row is empty or holds an invalid eta, or ``maximum_time`` is not
    finite and positive.
    Also if ``workers`` is above 1024.
OverflowError
    If ``workers`` is negative or too large for 64 bits.

See Also
--------
eta_to_direct : One vector, with the formula.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> ox.eta_to_direct_batch([[0.5, 1.0], [0.25]], 8.0)
[[4.0, 4.0], [2.0]])doc");
// Pointer into eta_to_direct_batch_text's static buffer.
inline constexpr const char* eta_to_direct_batch = eta_to_direct_batch_text.data();

// A plain literal for the eta encoding. The second doctest shows the zero-remaining rule. With
// maximum_time 10: 4/10 = 0.4 leaves 6, then 6/6 = 1.0 leaves exactly 0, so the trailing zero
// duration encodes as 0 rather than 0/0. The first doctest gives 1/10, 2/9 and 3/7, rounded to 12
// places, which is the inverse of the eta_to_direct example.
inline constexpr const char* direct_to_eta = R"doc(direct_to_eta(times, maximum_time)
--

Encode direct leg times as eta variables.

Parameters
----------
times : sequence of float
    The leg durations, at least one, each finite and non-negative, in any
    time unit; their sum must not exceed ``maximum_time``.
maximum_time : float
    The largest total time of all legs, finite and positive.

Returns
-------
list of float
    One eta per duration, each in [0, 1].

Raises
------
ValueError
    If ``times`` is empty, a duration or ``maximum_time`` is not finite, a
    duration is negative, the durations sum to more than ``maximum_time``,
    or ``maximum_time`` is not positive ("invalid times: durations must be
    non-negative and sum to at most maximum_time").
SingularGeometryError
    If the time left reaches exactly zero by rounding before a later
    non-zero duration.

See Also
--------
eta_to_direct : The inverse decoding.
direct_to_eta_batch : The same for many vectors.

Notes
-----
``etas[i] = times[i] / (maximum_time - sum(times[:i]))``, the time still left
formed by repeated subtraction; once it is exactly zero every later
(zero) duration encodes as 0. Rounding may leave an eta just above 1; it is
clamped to 1 so that `eta_to_direct` accepts it.

Examples
--------
>>> import orvex_native as ox
>>> [round(e, 12) for e in ox.direct_to_eta([1.0, 2.0, 3.0], 10.0)]
[0.1, 0.222222222222, 0.428571428571]
>>> ox.direct_to_eta([4.0, 6.0, 0.0], 10.0)
[0.4, 1.0, 0.0])doc";

// Docstring of the batched eta encoding. Its Raises defers to `direct_to_eta` rather than
// repeating the messages, so changes to those refusals are documented in one place. Trace with
// maximum_time 10: [4, 6] gives 0.4, then 6/6 = 1.0, and [2] gives 0.2. 0.4 and 0.2 are printed as
// the shortest repr of the quotients, which is why no rounding is needed.
inline constexpr auto direct_to_eta_batch_text = join(R"doc(direct_to_eta_batch(times, maximum_time, workers=0, *, status=False)
--

Batch-encode direct time vectors as eta variables.

Parameters
----------
times : sequence of sequences of float
    One vector of leg durations per case; the rows may differ in length,
    each holds at least one duration.
maximum_time : float
    The largest total time of each case's legs, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of list of float
    The etas of each case, row ``i`` equal to
    ``direct_to_eta(times[i], maximum_time)`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If a row is empty or invalid as in `direct_to_eta`, or
    ``maximum_time`` is not finite and positive.
    Also if ``workers`` is above 1024.
SingularGeometryError
    As in `direct_to_eta`.
OverflowError
    If ``workers`` is negative or too large for 64 bits.

See Also
--------
direct_to_eta : One vector, with the formula.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> ox.direct_to_eta_batch([[4.0, 6.0], [2.0]], 10.0)
[[0.4, 1.0], [0.2]])doc");
// Pointer into direct_to_eta_batch_text's static buffer.
inline constexpr const char* direct_to_eta_batch = direct_to_eta_batch_text.data();

// --- Flybys --------------------------------------------------------------------------

// The parameters of the v-infinity tools.
inline constexpr char flyby_vinf_parameters[] = R"doc(incoming : sequence of float, length 3
    Incoming v-infinity: the velocity relative to the planet on arrival
    (not the inertial velocity), in any speed unit consistent with ``mu``.
outgoing : sequence of float, length 3
    Outgoing v-infinity, relative to the planet, same units and frame.
mu : float
    Gravitational parameter of the planet, finite and positive.
safe_radius : float
    Smallest allowed periapsis radius, from the planet's centre; finite and
    positive.)doc";

// The refusals of flyby_constraints and its Jacobian.
inline constexpr char flyby_constraint_raises[] = R"doc(ValueError
    If a vector does not hold 3 values ("incoming: expected a sequence of
    length 3, got length 2"); if ``mu`` or ``safe_radius`` is not finite
    ("mu must be finite", "radius must be finite") or not positive
    ("invalid mu/radius: must be greater than zero"); if a velocity
    component of either vector is not finite ("incoming must be finite",
    "outgoing must be finite").
SingularGeometryError
    If a velocity is zero ("singular geometry in flyby_constraints").
OverflowError
    If a squared speed or the dot product leaves the range of doubles.)doc";

// What the v-infinity tools take, as a Notes paragraph.
inline constexpr char flyby_vinf[] = R"doc(``incoming`` and ``outgoing`` are hyperbolic excess velocities
(v-infinity): the spacecraft's velocity RELATIVE TO THE PLANET, before and
after the encounter (inertial velocity minus the planet's velocity). They
are not inertial velocities, although `flyby_outgoing_velocity` takes
inertial velocities under the same name ``incoming``: heliocentric velocities
passed here give a wrong answer without any error. Any consistent units
(m/s, m and m^3/s^2 in SI).)doc";

// How the constraints are formed, as a Notes paragraph.
inline constexpr char flyby_constraint_formulas[] = R"doc(With ``e = 1 + safe_radius |incoming|^2 / mu``, the eccentricity of the
incoming hyperbola whose periapsis is ``safe_radius``, the largest turn of
an unpowered flyby is ``delta_max = 2 arcsin(1 / e)``, and with ``alpha``
the angle between the two v-infinity vectors::

    eq   = |incoming|^2 - |outgoing|^2
    ineq = cos(delta_max) - cos(alpha)
         = (1 - 2 / e^2) - incoming . outgoing / (|incoming| |outgoing|)

An unpowered flyby joins the two vectors exactly where ``eq == 0`` and
``ineq <= 0``. The first value is a difference of squared speeds (speed
unit squared), the second a difference of cosines (no unit, in [-2, 2]),
not of angles; both are smooth in the velocities.)doc";

// Built from four shared fragments: flyby_vinf_parameters, flyby_constraint_raises, flyby_vinf and
// flyby_constraint_formulas. flyby_constraints_jacobian reuses the first three, so editing them
// changes both docstrings. The one-newline pieces between fragments are needed because the shared
// fragments end without a trailing newline. Doctest with e = 1 + 0.1·1/1 = 1.1: cos(delta_max) = 1
// - 2/1.21 ≈ -0.652893. The vectors are orthogonal, so ineq ≈ -0.652893, and equal speeds give eq
// = 0.0.
inline constexpr auto flyby_constraints_text = join(R"doc(flyby_constraints(incoming, outgoing, mu, safe_radius)
--

Return speed-equality and minimum-turn flyby constraints.

Parameters
----------
)doc", flyby_vinf_parameters, R"doc(

Returns
-------
list of float, length 2
    ``[eq, ineq]``: the speed equality (zero when the two speeds agree, in
    speed units squared) and the turn inequality (at most zero when the
    turn is within reach without thrust, no unit).

Raises
------
)doc", flyby_constraint_raises, R"doc(

See Also
--------
flyby_constraints_jacobian : The derivatives of both values.
flyby_delta_v : The impulse a powered flyby needs instead.
flyby_constraints_batch : The same for arrays.

Notes
-----
)doc", flyby_vinf, R"doc(

)doc", flyby_constraint_formulas, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> eq, ineq = ox.flyby_constraints([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], 1.0, 0.1)
>>> eq, round(ineq, 6)
(0.0, -0.652893))doc");
// Pointer into flyby_constraints_text's static buffer.
inline constexpr const char* flyby_constraints = flyby_constraints_text.data();

// The parameters of the v-infinity batches.
inline constexpr char flyby_vinf_batch_parameters[] = R"doc(incoming : array_like of float, shape (N, 3)
    Incoming v-infinity of each case: velocities relative to the planet, not
    inertial velocities.
outgoing : array_like of float, shape (N, 3)
    Outgoing v-infinity of each case, relative to the planet.
mu : float
    Gravitational parameter of the planet, shared by every case.
safe_radius : float
    Smallest allowed periapsis radius, shared by every case.
)doc";

// The flyby batches' arrays: incoming first, then outgoing.
inline constexpr auto flyby_batch_arrays =
    batch_arrays("outgoing: expected an array of shape (5, 3) to match incoming, got shape (4, 3)");

// flyby_vinf_batch_parameters, unlike flyby_vinf_parameters, ends with a newline, so batch_workers
// follows it directly with no separating piece. flyby_batch_arrays is shared with the Jacobian and
// delta-v batches. In the doctest, row 0 repeats the single-case value -0.652893. Row 1 is
// antiparallel, so cos(alpha) = -1 and ineq ≈ 0.347 > 0, giving [True, False].
inline constexpr auto flyby_constraints_batch_text = join(R"doc(flyby_constraints_batch(incoming, outgoing, mu, safe_radius, workers=0, *, status=False)
--

Batch-evaluate flyby constraints.

Parameters
----------
)doc", flyby_vinf_batch_parameters, batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 2)
    Row ``i`` is ``[eq, ineq]`` of case ``i``, equal to
    ``flyby_constraints(incoming[i], outgoing[i], mu, safe_radius)`` bit for
    bit: column 0 the speed equality, column 1 the turn inequality
    ``cos(delta_max) - cos(alpha)``.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array is not N x 3 ("incoming: expected an array of shape (N, 3),
    got shape (...)") or their row counts differ ("outgoing: expected an
    array of shape (N, 3) to match incoming, got shape (...)"); if ``mu`` or
    ``safe_radius`` is not finite or not positive; if a velocity component
    of either array is not finite ("incoming must be finite", "outgoing must
    be finite").
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a case's velocity is zero.
OverflowError
    If a squared speed or a dot product leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
flyby_constraints : One case, with the formulas.

Notes
-----
)doc", flyby_vinf, R"doc(

)doc", batch_rule, R"doc(

)doc", flyby_batch_arrays, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> vin = np.array([[1.0, 0.0, 0.0], [1.0, 0.0, 0.0]])
>>> vout = np.array([[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0]])
>>> c = ox.flyby_constraints_batch(vin, vout, 1.0, 0.1)
>>> c.shape, (c[:, 1] <= 0.0).tolist()
((2, 2), [True, False]))doc");
// Pointer into flyby_constraints_batch_text's static buffer.
inline constexpr const char* flyby_constraints_batch = flyby_constraints_batch_text.data();

// Reuses the parameter, raise and v-infinity fragments of flyby_constraints and adds its own Notes
// on the analytic rows. The doctest prints J[0] unrounded: [2·incoming, -2·outgoing] with incoming
// (1,0,0) and outgoing (0,1,0). That gives 2.0, 0.0, 0.0 and then -0.0, -2.0, -0.0. The negative
// zeros come from -2 times 0, and doctest compares the printed repr, so the signs are part of the
// expected output.
inline constexpr auto flyby_constraints_jacobian_text = join(R"doc(flyby_constraints_jacobian(incoming, outgoing, mu, safe_radius)
--

Return the row-major two-by-six flyby constraint Jacobian.

Parameters
----------
)doc", flyby_vinf_parameters, R"doc(

Returns
-------
list of list of float, shape 2 x 6
    Row 0 holds the derivatives of ``eq``, row 1 those of ``ineq``; columns
    0 to 2 are with respect to ``incoming`` x, y, z and columns 3 to 5 with
    respect to ``outgoing`` x, y, z.

Raises
------
)doc", flyby_constraint_raises, R"doc(

See Also
--------
flyby_constraints : The two values, with their formulas.
flyby_constraints_jacobian_batch : The same for arrays.

Notes
-----
)doc", flyby_vinf, R"doc(

The derivatives are analytic: row 0 is ``[2 incoming, -2 outgoing]``; row 1
is the gradient of ``ineq`` taken with the cosine of the turn before it is
clamped to [-1, 1] (the values clamp it), so both rows stay finite at turns
of exactly 0 or pi.

Examples
--------
>>> import orvex_native as ox
>>> J = ox.flyby_constraints_jacobian([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], 1.0, 0.1)
>>> len(J), len(J[0]), J[0]
(2, 6, [2.0, 0.0, 0.0, -0.0, -2.0, -0.0]))doc");
// Pointer into flyby_constraints_jacobian_text's static buffer.
inline constexpr const char* flyby_constraints_jacobian = flyby_constraints_jacobian_text.data();

// Docstring of the batched Jacobian. The result is one (N, 2, 6) array, whose element [i] has the
// list-of-lists layout of the single-case function. The doctest checks only the shape for one
// case, speed 3 turned by 90 degrees, so it does not depend on rounding of the row-1 derivatives.
inline constexpr auto flyby_constraints_jacobian_batch_text = join(R"doc(flyby_constraints_jacobian_batch(incoming, outgoing, mu, safe_radius, workers=0, *, status=False)
--

Batch-evaluate flyby constraint Jacobians.

Parameters
----------
)doc", flyby_vinf_batch_parameters, batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 2, 6)
    Element ``[i]`` is the 2 x 6 Jacobian of case ``i``, equal to
    ``flyby_constraints_jacobian(incoming[i], outgoing[i], mu,
    safe_radius)`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array is not N x 3 ("incoming: expected an array of shape (N, 3),
    got shape (...)") or their row counts differ ("outgoing: expected an
    array of shape (N, 3) to match incoming, got shape (...)"); if ``mu`` or
    ``safe_radius`` is not finite or not positive; if a velocity component
    of either array is not finite ("incoming must be finite", "outgoing must
    be finite").
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a case's velocity is zero.
OverflowError
    If a squared speed or a dot product leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
flyby_constraints_jacobian : One case.
flyby_constraints_batch : The values.

Notes
-----
)doc", flyby_vinf, R"doc(

)doc", batch_rule, R"doc(

)doc", flyby_batch_arrays, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> vin = np.array([[3.0, 0.0, 0.0]])
>>> vout = np.array([[0.0, 3.0, 0.0]])
>>> ox.flyby_constraints_jacobian_batch(vin, vout, 1.0, 0.1).shape
(1, 2, 6))doc");
// Pointer into flyby_constraints_jacobian_batch_text's static buffer.
inline constexpr const char* flyby_constraints_jacobian_batch = flyby_constraints_jacobian_batch_text.data();

// The refusals of flyby_delta_v.
inline constexpr char flyby_delta_v_raises[] = R"doc(ValueError
    If a vector does not hold 3 values ("incoming: expected a sequence of
    length 3, got length 2"); if ``mu`` or ``safe_radius`` is not finite or
    not positive; if a velocity component is not finite ("incoming must be
    finite", "outgoing must be finite").
SingularGeometryError
    If a velocity is zero ("singular geometry in flyby_delta_v").
OverflowError
    If a speed, the dot product or the result leaves the range of doubles.)doc";

// Uses flyby_delta_v_raises, whose messages name flyby_delta_v, instead of the constraint raises.
// The doctests trace the two branches with e = 1.1 and delta_max = 2·arcsin(1/1.1) ≈ 2.28206. At a
// 90 degree turn, alpha ≤ delta_max, so dv = |1 - 1| = 0.0. At a 0 turn, dv = |2 - 1| = 1.0. At
// alpha = pi, cos(pi - delta_max) ≈ 0.652893, so dv = sqrt(2 - 1.305786) ≈ 0.833196. The Earth
// figures follow too: |6 - 5| km/s = 1000 m/s, and with 2mu/r_p ≈ 1.194e8 m²/s², sqrt(36e6 + ...)
// - sqrt(25e6 + ...) ≈ 12465 - 12016 ≈ 449 m/s.
inline constexpr auto flyby_delta_v_text = join(R"doc(flyby_delta_v(incoming, outgoing, mu, safe_radius)
--

Return the minimum powered-flyby delta-v.

Parameters
----------
)doc", flyby_vinf_parameters, R"doc(

Returns
-------
float
    The magnitude of the impulse, in the speed unit of the velocities
    (zero where an unpowered flyby joins them).

Raises
------
)doc", flyby_delta_v_raises, R"doc(

See Also
--------
flyby_constraints : The unpowered flyby's constraints.
flyby_delta_v_batch : The same for arrays.

Notes
-----
)doc", flyby_vinf, R"doc(

The rule: the flyby turns the INCOMING v-infinity as far as it can without
thrust, by the largest turn its own speed allows at ``safe_radius``, and the
impulse is the vector difference between that turned vector and the
required outgoing v-infinity. With ``v_in = |incoming|``,
``v_out = |outgoing|``::

    e         = 1 + safe_radius v_in^2 / mu
    delta_max = 2 arcsin(1 / e)
    alpha     = arccos(incoming . outgoing / (v_in v_out))
    dv = | v_out - v_in |                                         if alpha <= delta_max
    dv = sqrt(v_in^2 + v_out^2 - 2 v_in v_out cos(alpha - delta_max))  otherwise

This is the model of trajectory optimisers (the cost of a powered flyby
measured at infinity). It is not the textbook powered flyby, whose impulse
is applied at the periapsis shared by an incoming and an outgoing
hyperbola (turn ``arcsin(1 / e_in) + arcsin(1 / e_out)``, cost
``|sqrt(v_out^2 + 2 mu / r_p) - sqrt(v_in^2 + 2 mu / r_p)|``, which gains
from the deep potential well): the two rules can differ widely. For an
Earth flyby from 5 to 6 km/s at a periapsis of 6678 km, with a turn within
reach, this rule gives 1000 m/s and the impulse at periapsis 449 m/s.

Examples
--------
>>> import orvex_native as ox
>>> ox.flyby_delta_v([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], 1.0, 0.1)
0.0
>>> ox.flyby_delta_v([1.0, 0.0, 0.0], [2.0, 0.0, 0.0], 1.0, 0.1)
1.0
>>> round(ox.flyby_delta_v([1.0, 0.0, 0.0], [-1.0, 0.0, 0.0], 1.0, 0.1), 6)
0.833196)doc");
// Pointer into flyby_delta_v_text's static buffer.
inline constexpr const char* flyby_delta_v = flyby_delta_v_text.data();

// Docstring of the batched delta-v, returning a flat (N,) array. The doctest repeats the first two
// single-case examples, one per row, giving [0.0, 1.0]. Both are exact, so `.tolist()` prints them
// without rounding. The third, irrational case is left out.
inline constexpr auto flyby_delta_v_batch_text = join(R"doc(flyby_delta_v_batch(incoming, outgoing, mu, safe_radius, workers=0, *, status=False)
--

Batch-evaluate powered-flyby delta-v.

Parameters
----------
)doc", flyby_vinf_batch_parameters, batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    The impulse magnitude of each case, equal to
    ``flyby_delta_v(incoming[i], outgoing[i], mu, safe_radius)`` bit for
    bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array is not N x 3 ("incoming: expected an array of shape (N, 3),
    got shape (...)") or their row counts differ ("outgoing: expected an
    array of shape (N, 3) to match incoming, got shape (...)"); if ``mu`` or
    ``safe_radius`` is not finite or not positive; if a velocity component
    of either array is not finite ("incoming must be finite", "outgoing must
    be finite").
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a case's velocity is zero.
OverflowError
    If a speed, a dot product or a result leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
flyby_delta_v : One case, with the rule and its formula.

Notes
-----
)doc", flyby_vinf, R"doc(

)doc", batch_rule, R"doc(

)doc", flyby_batch_arrays, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> vin = np.array([[1.0, 0.0, 0.0], [1.0, 0.0, 0.0]])
>>> vout = np.array([[0.0, 1.0, 0.0], [2.0, 0.0, 0.0]])
>>> ox.flyby_delta_v_batch(vin, vout, 1.0, 0.1).tolist()
[0.0, 1.0])doc");
// Pointer into flyby_delta_v_batch_text's static buffer.
inline constexpr const char* flyby_delta_v_batch = flyby_delta_v_batch_text.data();

// How flyby_outgoing_velocity turns the velocity, as a Notes paragraph.
inline constexpr char flyby_outgoing_notes[] = R"doc(Unlike the other flyby tools, ``incoming`` here is an INERTIAL velocity
(for example heliocentric), and so is the result; the v-infinity is formed
inside as ``v_rel = incoming - planet_velocity``. Any consistent units.

The relative velocity keeps its magnitude ``r = |v_rel|`` and is turned by
the unpowered turn of a hyperbola with the given periapsis::

    delta = 2 arcsin(1 / (1 + periapsis_radius r^2 / mu))

The turn's direction is set by ``beta`` in the frame::

    e1 = v_rel / r
    e2 = unit(e1 x planet_velocity)
    e3 = e1 x e2
    out = planet_velocity + r (cos(delta) e1
                               + sin(delta) (cos(beta) e2 + sin(beta) e3))

So ``beta = 0`` turns ``v_rel`` towards ``e2``, normal to both ``v_rel`` and
the planet's velocity (out of the plane they span), and ``beta = pi / 2``
towards ``e3``, which is minus the part of the planet's velocity normal to
``v_rel``: within that plane, away from the planet's motion. ``beta =
-pi / 2`` turns towards the planet's motion. The frame needs a planet velocity
that is neither zero nor parallel to ``v_rel``.)doc";

// Does not use flyby_vinf_parameters, because `incoming` here is inertial. flyby_outgoing_notes is
// shared with its batch. Doctest trace: v_rel = (3,0,0) and r = 3, so e1 = (1,0,0). e1 × (0,30,0)
// = (0,0,30) gives e2 = (0,0,1), and e3 = (0,-1,0). delta = 2·arcsin(1/1.9) ≈ 1.1079. Whatever the
// turn, the printed check is that |out - vp| stays 3.0, the preserved v-infinity magnitude.
inline constexpr auto flyby_outgoing_velocity_text = join(R"doc(flyby_outgoing_velocity(incoming, planet_velocity, periapsis_radius, beta, mu)
--

Map an incoming inertial velocity through an unpowered flyby.

Parameters
----------
incoming : sequence of float, length 3
    The spacecraft's INERTIAL velocity on arrival (not relative to the
    planet), in any speed unit consistent with ``mu``.
planet_velocity : sequence of float, length 3
    The planet's inertial velocity, same units and frame; neither zero nor
    parallel to ``incoming - planet_velocity``.
periapsis_radius : float
    Periapsis radius of the flyby hyperbola, from the planet's centre;
    finite and positive.
beta : float
    Angle of the plane of the flyby about the incoming v-infinity, in
    radians, measured from ``e2`` towards ``e3`` (see Notes); finite.
mu : float
    Gravitational parameter of the planet, finite and positive.

Returns
-------
list of float, length 3
    The spacecraft's inertial velocity after the flyby, in the frame and
    units of ``incoming``.

Raises
------
ValueError
    If a vector does not hold 3 values; if ``mu`` or ``periapsis_radius`` is
    not finite or not positive; if ``beta`` is not finite ("beta must be
    finite"); if a component of ``incoming - planet_velocity`` is not
    finite.
SingularGeometryError
    If ``incoming`` equals ``planet_velocity`` ("singular geometry in
    flyby_outgoing_velocity"), or ``planet_velocity`` is zero or parallel to
    the relative velocity ("singular geometry in normalize").
OverflowError
    If a norm, a cross product or the result leaves the range of doubles.

See Also
--------
flyby_outgoing_velocity_batch : The same for arrays.
flyby_constraints : The constraints of an unpowered flyby, in v-infinity.

Notes
-----
)doc", flyby_outgoing_notes, R"doc(

Examples
--------
>>> import math
>>> import orvex_native as ox
>>> vp = [0.0, 30.0, 0.0]
>>> out = ox.flyby_outgoing_velocity([3.0, 30.0, 0.0], vp, 0.1, 0.0, 1.0)
>>> vinf_out = [a - b for a, b in zip(out, vp)]
>>> round(math.hypot(*vinf_out), 12)
3.0)doc");
// Pointer into flyby_outgoing_velocity_text's static buffer.
inline constexpr const char* flyby_outgoing_velocity = flyby_outgoing_velocity_text.data();

// Docstring of the batched flyby mapping. periapsis_radius and beta are per-case arrays here,
// while mu is shared. The batch_arrays message names `periapsis_radius` checked against
// `incoming`. In the doctest, the second case has v_rel = (0,33,0) - (0,30,1) = (0,3,-1), whose
// magnitude is sqrt(10) ≈ 3.162277660168. That is the second norm printed, which again shows that
// the turn keeps |v_rel|.
inline constexpr auto flyby_outgoing_velocity_batch_text = join(R"doc(flyby_outgoing_velocity_batch(incoming, planet_velocity, periapsis_radius, beta, mu, workers=0, *, status=False)
--

Batch-map incoming velocities through unpowered flybys.

Parameters
----------
incoming : array_like of float, shape (N, 3)
    The spacecraft's INERTIAL velocity on arrival of each case.
planet_velocity : array_like of float, shape (N, 3)
    The planet's inertial velocity of each case.
periapsis_radius : array_like of float, shape (N,)
    Periapsis radius of each flyby, finite and positive.
beta : array_like of float, shape (N,)
    Plane angle of each flyby, in radians.
mu : float
    Gravitational parameter of the planet, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 3)
    Row ``i`` is the inertial outgoing velocity of case ``i``, equal to
    ``flyby_outgoing_velocity(incoming[i], planet_velocity[i],
    periapsis_radius[i], beta[i], mu)`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array has the wrong width or a row count other than ``N``; if a
    case has an invalid radius, ``beta`` or ``mu``, or a non-finite
    relative velocity.
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a case's relative velocity is zero, or its planet velocity is zero or
    parallel to it.
OverflowError
    If a case's result leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
flyby_outgoing_velocity : One case, with the geometry.

Notes
-----
)doc", flyby_outgoing_notes, R"doc(

)doc", batch_rule, R"doc(

)doc", batch_arrays("periapsis_radius: expected an array of shape (5,) to match incoming, got shape (4,)"), R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> vin = np.array([[3.0, 30.0, 0.0], [0.0, 33.0, 0.0]])
>>> vp = np.array([[0.0, 30.0, 0.0], [0.0, 30.0, 1.0]])
>>> rp, beta = np.array([0.1, 0.2]), np.array([0.0, 1.0])
>>> out = ox.flyby_outgoing_velocity_batch(vin, vp, rp, beta, 1.0)
>>> np.round(np.linalg.norm(out - vp, axis=1), 12).tolist()
[3.0, 3.162277660168])doc");
// Pointer into flyby_outgoing_velocity_batch_text's static buffer.
inline constexpr const char* flyby_outgoing_velocity_batch = flyby_outgoing_velocity_batch_text.data();

// --- MIMA and MIMA2 ------------------------------------------------------------------

// The engine parameters of MIMA and MIMA2.
inline constexpr char mima_engine[] = R"doc(maximum_thrust : float
    The engine's maximum thrust, finite and positive (N in SI).
effective_exhaust_velocity : float
    The engine's effective exhaust velocity (specific impulse times g0),
    finite and positive, in the speed unit.)doc";

// The mass formula, as a Notes paragraph.
inline constexpr char mima_mass[] = R"doc(The mass is the largest that the engine's thrust accelerates at ``a`` on
average over the flight, with the propellant it spends::

    maximum_mass = 2 maximum_thrust / (a (1 + exp(-a time / exhaust_velocity)))

with ``exhaust_velocity`` the effective exhaust velocity.

Units are consistent: with SI inputs (m/s, s, N) the mass is in kg and the
acceleration in m/s^2.)doc";

// Shares mima_engine and mima_mass with mima2 and the batches. Doctest trace: S = (1000,1000,0), D
// = (-1000,1000,0), |S|² = |D|² = 2e6 and S·D = 0. So a = sqrt(2e6 + 4e6 + 2·2e6)/1e7 =
// sqrt(1e7)/1e7 ≈ 0.000316228. Then a·time/c ≈ 0.105409, and exp of its negative ≈ 0.89996. The
// mass is 2·0.5/(0.000316228·1.89996) ≈ 1664.395.
inline constexpr auto mima_text = join(R"doc(mima(departure_delta_v, arrival_delta_v, time, maximum_thrust, effective_exhaust_velocity)
--

Return `(maximum_mass, characteristic_acceleration)` from MIMA.

Parameters
----------
departure_delta_v : sequence of float, length 3
    The impulse at departure of the impulsive transfer, in the speed unit
    (m/s in SI).
arrival_delta_v : sequence of float, length 3
    The impulse at arrival, same units and frame.
time : float
    The time of flight, finite and positive (s in SI).
)doc", mima_engine, R"doc(

Returns
-------
maximum_mass : float
    The largest spacecraft mass the engine can fly the transfer with (kg in
    SI).
characteristic_acceleration : float
    The constant acceleration equivalent to the two impulses (m/s^2 in SI).

Raises
------
ValueError
    If a vector does not hold 3 values; if ``time``, ``maximum_thrust`` or
    ``effective_exhaust_velocity`` is not finite or not positive (tested
    first, in that order); if an impulse component is not finite
    ("delta_v must be finite").
SingularGeometryError
    If both impulses are zero ("singular geometry in mima").
OverflowError
    If the mass or the acceleration leaves the range of doubles.

See Also
--------
mima2 : The estimate from the orbit's transition matrices.
mima_batch : The same for arrays.

Notes
-----
MIMA (maximum initial mass and acceleration) replaces the two impulses by a
constant acceleration over the whole flight, in closed form. With
``S = departure_delta_v + arrival_delta_v`` and
``D = arrival_delta_v - departure_delta_v``::

    a = sqrt(|S|^2 + 2 |D|^2 + 2 sqrt(|D|^4 + (S . D)^2)) / time

)doc", mima_mass, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> mass, a = ox.mima([1000.0, 0.0, 0.0], [0.0, 1000.0, 0.0], 1e7, 0.5, 30000.0)
>>> round(a, 9), round(mass, 3)
(0.000316228, 1664.395))doc");
// Pointer into mima_text's static buffer.
inline constexpr const char* mima = mima_text.data();

// mima_engine ends without a newline, so the literal after it begins with a newline and then a
// line indented four spaces. Under numpydoc, that line continues the description of the last
// engine parameter, effective_exhaust_velocity, to say both engine values are shared. The
// batch_arrays message names `times` against `departure_delta_v`. The doctest repeats the mima
// case and prints only the rounded acceleration, 0.000316228.
inline constexpr auto mima_batch_text = join(R"doc(mima_batch(departure_delta_v, arrival_delta_v, times, maximum_thrust, effective_exhaust_velocity, workers=0, *, status=False)
--

Batch-evaluate MIMA approximations.

Parameters
----------
departure_delta_v : array_like of float, shape (N, 3)
    The departure impulse of each case.
arrival_delta_v : array_like of float, shape (N, 3)
    The arrival impulse of each case.
times : array_like of float, shape (N,)
    The time of flight of each case, finite and positive.
)doc", mima_engine, R"doc(
    The engine values are shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
maximum_mass : numpy.ndarray of float64, shape (N,)
    The maximum mass of each case.
acceleration : numpy.ndarray of float64, shape (N,)
    The acceleration of each case; element ``i`` of both arrays equals
    `mima` of case ``i`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array has the wrong width or a row count other than ``N``, or a
    case is refused as `mima` refuses it.
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a case's impulses are both zero.
OverflowError
    If a case's result leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
mima : One case, with the formulas.

Notes
-----
)doc", batch_rule, R"doc(

)doc", batch_arrays("times: expected an array of shape (5,) to match departure_delta_v, got shape (4,)"), R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> dv1 = np.array([[1000.0, 0.0, 0.0]])
>>> dv2 = np.array([[0.0, 1000.0, 0.0]])
>>> mass, a = ox.mima_batch(dv1, dv2, np.array([1e7]), 0.5, 30000.0)
>>> np.round(a, 9).tolist()
[0.000316228])doc");
// Pointer into mima_batch_text's static buffer.
inline constexpr const char* mima_batch = mima_batch_text.data();

// How MIMA2 searches, as a Notes paragraph.
inline constexpr char mima2_method[] = R"doc(MIMA2 replaces the two impulses by two constant-acceleration arcs, over
``[0, tau time]`` and ``[tau time, time]``, whose combined effect on the
state at ``time`` equals that of the impulses. The effect is computed with
the Lagrangian state-transition matrices of the unperturbed orbit from
``initial_state`` (Simpson's rule over each arc, each matrix inverted by its
symplectic transpose), and ``tau`` is found by a bracketing walk and
bisection so that both arcs need the same acceleration magnitude; that
magnitude is the result. The search runs in units of the
flight's own (the time of flight or the orbit's time unit, and the
impulses' speeds), so a change of units changes the answer only by
rounding. Two impulses that are exactly zero need no acceleration: the
result is ``(inf, 0.0)``.)doc";

// `mu` comes after the engine parameters, both in the signature and in the Parameters list, so the
// shared mima_engine fragment sits between `time` and `mu`. The zero-impulse case in mima2_method
// agrees with mima_mass: a = 0 makes the denominator 0, so the mass is inf. Doctest check of
// mima_mass with time 1 and c = 2.5: exp(-0.329174/2.5) ≈ 0.87663, so the mass is
// 0.2/(0.329174·1.87663) ≈ 0.323762.
inline constexpr auto mima2_text = join(R"doc(mima2(initial_state, departure_delta_v, arrival_delta_v, time, maximum_thrust, effective_exhaust_velocity, mu)
--

Return the STM-based `(maximum_mass, acceleration)` MIMA2 estimate.

Parameters
----------
initial_state : sequence of float, length 6
    The Cartesian state ``[x, y, z, vx, vy, vz]`` at departure, before the
    departure impulse, relative to the central body (m and m/s in SI).
departure_delta_v : sequence of float, length 3
    The impulse at departure, in the speed unit, same frame.
arrival_delta_v : sequence of float, length 3
    The impulse at arrival, same units and frame.
time : float
    The time of flight, finite and positive.
)doc", mima_engine, R"doc(
mu : float
    Gravitational parameter of the central body, finite and positive.

Returns
-------
maximum_mass : float
    The largest spacecraft mass the engine can fly the transfer with.
acceleration : float
    The acceleration magnitude of the two equivalent arcs.

Raises
------
ValueError
    If a vector does not hold 3 values or the state 6; if ``time``,
    ``maximum_thrust``, ``effective_exhaust_velocity`` or ``mu`` is not
    finite or not positive (tested first, in that order); if a component of
    the state ("state must be finite") or of an impulse ("vector must be
    finite") is not finite.
SingularGeometryError
    If the state's position is zero, or the arcs' linear system is singular
    among the doubles or so ill-conditioned that a rounding of the inputs
    decides the answer: over whole periods of an orbit (the system is then
    singular at every ``tau`` within that rounding, equal arcs among them),
    where the acceleration exceeds 1000 times the impulses' total magnitude
    over ``time`` and the same search over a ``time`` one ulp longer moves
    it by more than a part in 2^17, or where it changes by more than a part
    in 2^16 across the search's last bracket.
ConvergenceError
    If no bracket of the search is found ("mima2_bracket did not converge
    after 32 iterations") or the bisection does not converge.
OverflowError
    If a transition matrix or the result leaves the range of doubles.

See Also
--------
mima : The closed form, without the orbit.
mima2_batch : The same for arrays.

Notes
-----
)doc", mima2_method, R"doc(

)doc", mima_mass, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> mass, a = ox.mima2(state, [0.1, 0.0, 0.0], [0.0, 0.1, 0.0], 1.0, 0.1, 2.5, 1.0)
>>> round(mass, 6), round(a, 6)
(0.323762, 0.329174))doc");
// Pointer into mima2_text's static buffer.
inline constexpr const char* mima2 = mima2_text.data();

// Docstring of the batched MIMA2, with states of shape (N, 6) and impulses of shape (N, 3). The
// same indented continuation line as in mima_batch follows mima_engine, and mu comes after it,
// shared by every case. Its Raises summarises `mima2`'s refusals rather than quoting them, so
// detailed message changes need editing only in mima2_text. The doctest checks only the shapes of
// the two result arrays.
inline constexpr auto mima2_batch_text = join(R"doc(mima2_batch(initial_states, departure_delta_v, arrival_delta_v, times, maximum_thrust, effective_exhaust_velocity, mu, workers=0, *, status=False)
--

Batch-evaluate STM-based MIMA2 approximations.

Parameters
----------
initial_states : array_like of float, shape (N, 6)
    The Cartesian state at departure of each case, before the departure
    impulse.
departure_delta_v : array_like of float, shape (N, 3)
    The departure impulse of each case.
arrival_delta_v : array_like of float, shape (N, 3)
    The arrival impulse of each case.
times : array_like of float, shape (N,)
    The time of flight of each case, finite and positive.
)doc", mima_engine, R"doc(
    The engine values are shared by every case.
mu : float
    Gravitational parameter of the central body, shared by every case.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
maximum_mass : numpy.ndarray of float64, shape (N,)
    The maximum mass of each case.
acceleration : numpy.ndarray of float64, shape (N,)
    The acceleration of each case; element ``i`` of both arrays equals
    `mima2` of case ``i`` bit for bit.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an array has the wrong width or a row count other than ``N``, or a
    case is refused as `mima2` refuses it.
    Also if ``workers`` is above 1024.
SingularGeometryError
    If a case's position is zero or its system singular.
ConvergenceError
    If a case's search does not converge.
OverflowError
    If a case's result leaves the range of doubles.
    Also if ``workers`` is negative or too large for 64 bits.

See Also
--------
mima2 : One case, with the method.

Notes
-----
)doc", batch_rule, R"doc(

)doc", batch_arrays("times: expected an array of shape (5,) to match initial_states, got shape (4,)"), R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]])
>>> dv1 = np.array([[0.1, 0.0, 0.0]])
>>> dv2 = np.array([[0.0, 0.1, 0.0]])
>>> mass, a = ox.mima2_batch(states, dv1, dv2, np.array([1.0]), 0.1, 2.5, 1.0)
>>> mass.shape, a.shape
((1,), (1,)))doc");
// Pointer into mima2_batch_text's static buffer, valid for the life of the program like every
// other _text-backed name here.
inline constexpr const char* mima2_batch = mima2_batch_text.data();

}  // namespace orvex::py::doc
