// The docstrings of the low-thrust leg classes (src/python/legs.cpp).
#pragma once

#include "references.hpp"
#include "numerical.hpp"

namespace orvex::py::doc {

// The constructor parameters both Sims-Flanagan classes share, around their
// throttles (and the alpha leg's durations).
inline constexpr char sf_departure[] = R"doc(departure_state : sequence of float, length 6
    Departure position and velocity ``[x, y, z, vx, vy, vz]``, Cartesian in
    an inertial frame centred on the attracting body; any consistent units
    (length L, time T). Finite, with a position whose squared norm is
    neither zero nor beyond the doubles.
departure_mass : float
    Spacecraft mass at departure; finite and positive, in any mass unit M
    consistent with ``maximum_thrust``.
throttles : sequence of sequence of float, shape (n, 3)
    One throttle vector per segment, as a fraction of ``maximum_thrust``
    along each axis of the same frame; n >= 1, every value finite. Their
    norms are not limited here: ``throttle_constraints`` gives
    ``|u_k|^2 - 1`` for an optimiser to keep at or below zero.)doc";

// Ends the shared parameter list of both Sims-Flanagan constructors; in the alpha class it follows
// segment_durations. The cut gives F = trunc(n × cut). For n = 4 and cut = 0.5, F = 2; for n = 3,
// trunc(1.5) = 1; cut = 0 gives F = 0, everything backward, and cut = 1 gives F = n.
inline constexpr char sf_arrival[] = R"doc(arrival_state : sequence of float, length 6
    Arrival position and velocity, in the frame and units of
    ``departure_state``; the same checks.
arrival_mass : float
    Spacecraft mass at arrival; finite and positive.
time_of_flight : float
    Duration of the leg, in T; finite and at least zero.
maximum_thrust : float
    Largest thrust, in M L / T^2; finite and at least zero.
exhaust_velocity : float
    Effective exhaust velocity (specific impulse times g0), in L / T; finite
    and positive.
mu : float
    Gravitational parameter of the attracting body, in L^3 / T^2; finite and
    positive.
cut : float, default 0.5
    Where the two half legs meet, as a fraction of the segments: the first
    ``F = trunc(n * cut)`` segments are flown forward from the departure,
    the other ``n - F`` backward from the arrival. In [0, 1]: 0 flies the
    whole leg backward, 1 the whole leg forward.)doc";

// Raises text shared by both constructors and from_time_weights. It ends without a trailing
// newline because each join supplies the line break after it. The alpha-leg texts append a second
// ValueError entry right after this piece.
inline constexpr char sf_constructor_raises[] = R"doc(TypeError
    If an argument has the wrong type (a str for a sequence, an object
    without ``__float__``).
ValueError
    If a state does not hold 6 values or a throttle row 3
    ("departure_state: expected a sequence of length 6, got length 5",
    "throttles[0]: expected a sequence of length 3, got length 2"); if a value is not finite ("state must
    be finite", "throttles must be finite", ...); if a mass,
    ``exhaust_velocity`` or ``mu`` is not positive, ``time_of_flight`` or
    ``maximum_thrust`` negative, ``cut`` outside [0, 1], or ``throttles``
    empty ("invalid <name>: <reason>").
SingularGeometryError
    If an endpoint's position is zero (or so small that its squared norm
    underflows to zero).
OverflowError
    If an endpoint's squared radius overflows.)doc";

// The walk both classes share, as a Notes section.
inline constexpr char sf_model[] = R"doc(The leg is Sims and Flanagan's transcription [1]_. Each segment k of
duration dt_k is a two-body coast of dt_k / 2, one velocity impulse, and a
coast of dt_k / 2. The impulse adds
``dv = (maximum_thrust * dt_k / m) * u_k`` to the velocity, m the mass met
there, and multiplies the mass by ``exp(-|dv| / exhaust_velocity)``.
The forward half leg walks segments 0 .. F-1 from the departure; the
backward half leg walks segments n-1 down to F from the arrival, with the
coasts run backward in time and the impulses undone (velocity minus dv, mass
times ``exp(+|dv| / exhaust_velocity)``, dv from the mass met walking
backward). Both end at the cut, the boundary between segments F-1 and F;
the mismatch is the forward state and mass minus the backward ones.
Because the backward impulses divide by the mass met walking backward, the
backward walk is not the exact inverse of the forward one: a leg whose
arrival was walked forward from its departure keeps a small mismatch, of
the order of the mass spent per impulse, at every cut below 1.

The coasts and the analytic Jacobian run in the problem's own units where
the caller's are more than 2^64 from them, so a change of units changes an
answer only by rounding. Instances are immutable; they pickle and copy.)doc";

// The mismatch's layout.
inline constexpr char sf_mismatch_layout[] = R"doc(list of float, length 7
    ``[dx, dy, dz, dvx, dvy, dvz, dm]``: the forward half leg's position,
    velocity and mass at the cut minus the backward half leg's, in L, L / T
    and M. A feasible leg has all seven zero.)doc";

// Worked values: u = [0.6, 0, 0.8] gives 0.36 + 0.64 - 1 = 0, exactly on the limit, and u = [0.5,
// 0, 0] gives 0.25 - 1 = -0.75. A value goes above zero only when a throttle norm exceeds 1.
inline constexpr char sf_throttle_layout[] = R"doc(list of float, length n
    ``u_k . u_k - 1`` for each segment k, in segment order; a throttle
    within the thrust limit gives a value at or below zero.)doc";

// Each constraint depends only on its own segment's throttle, which gives one three-wide block per
// row. For n = 2 with u_0 = [0.6, 0, 0.8] and u_1 = [0.5, 0, 0], the rows are [1.2, 0, 1.6, 0, 0,
// 0] and [0, 0, 0, 1.0, 0, 0].
inline constexpr char sf_throttle_jacobian_layout[] = R"doc(list of list of float, shape (n, 3n)
    Row k holds ``2 u_k`` in columns 3k, 3k+1, 3k+2 and zeros elsewhere:
    the derivative of constraint k by the throttle components in segment
    order (column 3k+j is component j of segment k).)doc";

// Mass is the seventh variable in both 7 × 7 blocks. The controls block has 3n + 1 columns with
// time_of_flight last: n = 3 gives 10, and n = 1 gives the 4 seen in the batch example.
inline constexpr char sf_jacobian_layout[] = R"doc(departure : list of list of float, shape (7, 7)
    Derivatives of the 7 mismatch components (rows) by the departure's
    ``[x, y, z, vx, vy, vz, m]`` (columns).
arrival : list of list of float, shape (7, 7)
    Derivatives of the mismatch by the arrival's ``[x, y, z, vx, vy, vz, m]``.
controls : list of list of float, shape (7, 3n + 1)
    Derivatives of the mismatch by the throttles, column 3k+j for
    component j of segment k, then by ``time_of_flight`` in the last
    column.)doc";

// Builds the fixed-duration class text from the shared departure, arrival, Raises and model pieces
// plus the Sims-Flanagan citation. The alpha class reuses the same pieces, so editing any of them
// changes both docstrings. In the example, 4 segments with cut 0.5 give F = trunc(2.0) = 2 each
// way. Zero throttles make every dv 0, so the mass is unchanged and both walks are pure coasts of
// one two-body arc that meet within rounding.
inline constexpr auto sims_flanagan_leg_class_text = join(R"doc(SimsFlanaganLeg(departure_state, departure_mass, throttles, arrival_state, arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut=0.5)
--

Fixed-duration Sims–Flanagan low-thrust leg.

A transcription of a low-thrust arc into n segments of equal duration
``time_of_flight / n``, each a two-body coast with one velocity impulse at
its midpoint, shot forward from the departure and backward from the arrival
to meet at the cut. An optimiser varies the throttles (and the endpoints or
the time of flight) to drive ``mismatch_constraints`` to zero subject to
``throttle_constraints`` at or below zero; ``mismatch_jacobian`` gives the
analytic derivatives.

Parameters
----------
)doc", sf_departure, R"doc(
)doc", sf_arrival, R"doc(

Raises
------
)doc", sf_constructor_raises, R"doc(

See Also
--------
SimsFlanaganAlphaLeg : The same leg with one duration per segment.
ZohLeg : A leg integrated numerically under a zero-order-hold control.

Notes
-----
)doc", sf_model, R"doc(

)doc", sims_flanagan_reference, R"doc(

Examples
--------
A coast (zero throttles) between a departure and the state two-body
propagation reaches from it matches at the cut:

>>> import orvex_native as ox
>>> import numpy as np
>>> departure = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> arrival = ox.propagate_lagrangian(departure, 2.0, 1.0)
>>> leg = ox.SimsFlanaganLeg(departure, 1.0, [[0.0, 0.0, 0.0]] * 4, arrival, 1.0,
...                          2.0, 0.05, 1.5, 1.0)
>>> leg.segment_count, leg.forward_segment_count, leg.backward_segment_count
(4, 2, 2)
>>> bool(np.allclose(leg.mismatch_constraints(), 0.0, atol=1e-12))
True)doc");
// Exposes the joined fixed-leg class text; the signature line lists cut=0.5 as the only default,
// matching the Parameters section.
inline constexpr const char* sims_flanagan_leg_class = sims_flanagan_leg_class_text.data();

// The result always has 7 entries whatever the segment count, unlike throttle_constraints with its
// n entries. In the example, 3 segments with the default cut give F = trunc(1.5) = 1 forward
// segment and 2 backward. The overflow case follows from the backward walk multiplying the mass by
// exp(+|dv| / exhaust_velocity) with dv divided by that mass.
inline constexpr auto sims_flanagan_leg_mismatch_constraints_text = join(R"doc(mismatch_constraints($self)
--

Evaluate mismatch `[delta_r, delta_v, delta_m]`.

Walks both half legs (coasts and impulses) and returns their difference at
the cut. Available on both Sims-Flanagan classes: the fixed leg's segments
last ``time_of_flight / n`` each, the alpha leg's ``segment_durations``.

Returns
-------
)doc", sf_mismatch_layout, R"doc(

Raises
------
OverflowError
    If an impulse, a half leg or the mismatch leaves the doubles (a mass
    walked to zero or beyond, a huge thrust).
SingularGeometryError
    If a coast meets a position at the centre.
ConvergenceError
    If a coast's two-body solve does not converge.

See Also
--------
mismatch_jacobian : Its derivatives (fixed-duration legs).
mismatch_constraints_batch : The same over many legs.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0,
...                          [[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0, 0.0, 0.0]],
...                          [-0.2, 1.3, 0.05, -0.85, -0.1, 0.02], 0.9,
...                          3.0, 0.05, 1.5, 1.0)
>>> len(leg.mismatch_constraints())
7)doc");
// Exposes the mismatch text; its body covers both the fixed leg's equal segments and the alpha
// leg's segment_durations.
inline constexpr const char* sims_flanagan_leg_mismatch_constraints = sims_flanagan_leg_mismatch_constraints_text.data();

// Has no Raises section; the constraints use only the throttles. The example rounds to 12 digits
// so the value on the limit prints as 0.0: 0.36 + 0.64 - 1 may not be exactly zero in doubles.
inline constexpr auto sims_flanagan_leg_throttle_constraints_text = join(R"doc(throttle_constraints($self)
--

Evaluate one `dot(u,u) - 1` constraint per segment.

Returns
-------
)doc", sf_throttle_layout, R"doc(

See Also
--------
throttle_jacobian : Its derivatives.
throttle_constraints_batch : The same over many legs.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0,
...                          [[0.6, 0.0, 0.8], [0.5, 0.0, 0.0]],
...                          [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0,
...                          1.5, 0.05, 1.5, 1.0)
>>> [round(c, 12) for c in leg.throttle_constraints()]
[0.0, -0.75])doc");
// Exposes the throttle-constraint text that throttle_constraints_batch refers to for one leg.
inline constexpr const char* sims_flanagan_leg_throttle_constraints = sims_flanagan_leg_throttle_constraints_text.data();

// States that only the fixed-duration leg has analytic derivatives; the alpha leg's class text
// says the same. The example's 3 segments give a controls row of 3 × 3 + 1 = 10 entries, the last
// being the time of flight.
inline constexpr auto sims_flanagan_leg_mismatch_jacobian_text = join(R"doc(mismatch_jacobian($self)
--

Return departure, arrival, and control/time mismatch Jacobian rows.

The derivatives of ``mismatch_constraints`` are analytic: each coast's
two-body state-transition matrix and its end-point rate, and the exact
partials of each impulse's velocity jump and mass update, chained along
both half legs. Only the fixed-duration leg has them.

Returns
-------
)doc", sf_jacobian_layout, R"doc(

Raises
------
OverflowError
    If a derivative or the walk leaves the doubles.
SingularGeometryError
    If a coast meets a position at the centre.
ConvergenceError
    If a coast's two-body solve does not converge.

See Also
--------
mismatch_constraints : The constraints themselves.
mismatch_jacobian_batch : The same over many legs.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0,
...                          [[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0, 0.0, 0.0]],
...                          [-0.2, 1.3, 0.05, -0.85, -0.1, 0.02], 0.9,
...                          3.0, 0.05, 1.5, 1.0)
>>> departure, arrival, controls = leg.mismatch_jacobian()
>>> len(departure), len(arrival[0]), len(controls[0])
(7, 7, 10))doc");
// Exposes the analytic mismatch-Jacobian text.
inline constexpr const char* sims_flanagan_leg_mismatch_jacobian = sims_flanagan_leg_mismatch_jacobian_text.data();

// Each row holds 3 nonzero entries out of 3n, so zeros dominate as n grows. The example output is
// 2u per segment: [1.2, 0, 1.6] in columns 0 to 2 and [1.0, 0, 0] in columns 3 to 5.
inline constexpr auto sims_flanagan_leg_throttle_jacobian_text = join(R"doc(throttle_jacobian($self)
--

Return the throttle-constraint Jacobian.

Returns
-------
)doc", sf_throttle_jacobian_layout, R"doc(

See Also
--------
throttle_constraints : The constraints themselves.
throttle_jacobian_batch : The same over many legs.

Notes
-----
The matrix is dense in form but nine tenths zeros; every +0.0 in it is one
shared float object, so the zeros take no memory of their own.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0,
...                          [[0.6, 0.0, 0.8], [0.5, 0.0, 0.0]],
...                          [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0,
...                          1.5, 0.05, 1.5, 1.0)
>>> leg.throttle_jacobian()
[[1.2, 0.0, 1.6, 0.0, 0.0, 0.0], [0.0, 0.0, 0.0, 1.0, 0.0, 0.0]])doc");
// Exposes the throttle-Jacobian text.
inline constexpr const char* sims_flanagan_leg_throttle_jacobian = sims_flanagan_leg_throttle_jacobian_text.data();

// The batch forms of both Sims-Flanagan classes share their texts: `legs`
// holds instances of the class the method is called on.
inline constexpr auto sf_legs_parameter = join(R"doc(legs : sequence of SimsFlanaganLeg or SimsFlanaganAlphaLeg
    The legs, all instances of the class the method belongs to (a list, a
    tuple or any other sequence but a str).
)doc", batch_workers, R"doc(
)doc", batch_status_parameter);

// Prepends the TypeError entry for a wrong legs argument to the shared workers_raises text. The
// mismatch batches add their own OverflowError, SingularGeometryError and ConvergenceError line
// after it, since those can come from a single leg.
inline constexpr auto legs_raises = join(R"doc(TypeError
    If ``legs`` is not a sequence or holds an object of another class.
)doc", workers_raises);

// Combines sf_legs_parameter (legs, workers and status), batch_status_returns and batch_rule.
// Errors are reported for the first failing leg in input order. The example's two one-segment legs
// differ only in a z throttle of 0 or 0.5, yet each result has 7 entries.
inline constexpr auto sims_flanagan_leg_mismatch_constraints_batch_text = join(R"doc(mismatch_constraints_batch(legs, workers=0, *, status=False)
--

Batch-evaluate mismatch constraints in input order.

Parameters
----------
)doc", sf_legs_parameter, R"doc(

Returns
-------
list of list of float, shape (N, 7)
    ``legs[i].mismatch_constraints()`` for each leg, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(
OverflowError, SingularGeometryError, ConvergenceError
    As ``mismatch_constraints`` raises them, for the first failing leg.

See Also
--------
mismatch_constraints : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [[0.0, 0.0, u]],
...                            [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0, 1.5, 0.05,
...                            1.5, 1.0) for u in (0.0, 0.5)]
>>> [len(m) for m in ox.SimsFlanaganLeg.mismatch_constraints_batch(legs)]
[7, 7])doc");
// Exposes the mismatch batch text.
inline constexpr const char* sims_flanagan_leg_mismatch_constraints_batch = sims_flanagan_leg_mismatch_constraints_batch_text.data();

// Rows can differ in length because each leg has its own n_i. The example's one-segment legs give
// [[0 - 1], [0.25 - 1]], that is, [[-1.0], [-0.75]].
inline constexpr auto sims_flanagan_leg_throttle_constraints_batch_text = join(R"doc(throttle_constraints_batch(legs, workers=0, *, status=False)
--

Batch-evaluate throttle constraints in input order.

Parameters
----------
)doc", sf_legs_parameter, R"doc(

Returns
-------
list of list of float
    ``legs[i].throttle_constraints()`` for each leg, in input order (n_i
    values for a leg of n_i segments).
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(

See Also
--------
throttle_constraints : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [[0.0, 0.0, u]],
...                            [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0, 1.5, 0.05,
...                            1.5, 1.0) for u in (0.0, 0.5)]
>>> ox.SimsFlanaganLeg.throttle_constraints_batch(legs)
[[-1.0], [-0.75]])doc");
// Exposes the throttle-constraint batch text.
inline constexpr const char* sims_flanagan_leg_throttle_constraints_batch = sims_flanagan_leg_throttle_constraints_batch_text.data();

// Writes its own legs parameter instead of using sf_legs_parameter, because only SimsFlanaganLeg
// has mismatch_jacobian; workers and status are joined in separately. In the example, one segment
// gives a controls row of 3 × 1 + 1 = 4 entries.
inline constexpr auto sims_flanagan_leg_mismatch_jacobian_batch_text = join(R"doc(mismatch_jacobian_batch(legs, workers=0, *, status=False)
--

Batch-evaluate mismatch Jacobians in input order.

Parameters
----------
legs : sequence of SimsFlanaganLeg
    The legs (a list, a tuple or any other sequence but a str).
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of tuple
    ``legs[i].mismatch_jacobian()`` for each leg, in input order: the
    ``(departure, arrival, controls)`` matrices, 7 x 7, 7 x 7 and
    7 x (3 n_i + 1).
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(
OverflowError, SingularGeometryError, ConvergenceError
    As ``mismatch_jacobian`` raises them, for the first failing leg.

See Also
--------
mismatch_jacobian : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [[0.0, 0.0, u]],
...                            [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0, 1.5, 0.05,
...                            1.5, 1.0) for u in (0.0, 0.5)]
>>> jacobians = ox.SimsFlanaganLeg.mismatch_jacobian_batch(legs, workers=1)
>>> [len(controls[0]) for _, _, controls in jacobians]
[4, 4])doc");
// Exposes the mismatch-Jacobian batch text.
inline constexpr const char* sims_flanagan_leg_mismatch_jacobian_batch = sims_flanagan_leg_mismatch_jacobian_batch_text.data();

// Each leg's matrix is n_i × 3n_i. In the example, throttles [0, 0, 0] and [0, 0, 0.5] give 2u =
// [0, 0, 0] and [0, 0, 1].
inline constexpr auto sims_flanagan_leg_throttle_jacobian_batch_text = join(R"doc(throttle_jacobian_batch(legs, workers=0, *, status=False)
--

Batch-evaluate throttle Jacobians in input order.

Parameters
----------
)doc", sf_legs_parameter, R"doc(

Returns
-------
list of list of list of float
    ``legs[i].throttle_jacobian()`` for each leg, in input order: an
    n_i x 3 n_i matrix as a list of rows.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(

See Also
--------
throttle_jacobian : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.SimsFlanaganLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [[0.0, 0.0, u]],
...                            [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0, 1.5, 0.05,
...                            1.5, 1.0) for u in (0.0, 0.5)]
>>> ox.SimsFlanaganLeg.throttle_jacobian_batch(legs)
[[[0.0, 0.0, 0.0]], [[0.0, 0.0, 1.0]]])doc");
// Exposes the throttle-Jacobian batch text.
inline constexpr const char* sims_flanagan_leg_throttle_jacobian_batch = sims_flanagan_leg_throttle_jacobian_batch_text.data();

// n counts the throttle rows; for the alpha leg it also equals the length of segment_durations,
// which the constructor requires.
inline constexpr const char* sims_flanagan_leg_segment_count = R"doc(Total segment count.

int: n, the number of throttle rows.)doc";

// trunc rounds toward zero, so on odd n the forward half gets the smaller share. For example, n =
// 3 with cut 0.5 gives F = 1, and n = 4 gives 2.
inline constexpr const char* sims_flanagan_leg_forward_segment_count = R"doc(Segments propagated from departure.

int: F = trunc(n * cut), the segments 0 .. F-1 of the forward half leg.)doc";

// Forward plus backward always equals n. For n = 3 with cut 0.5 this reads 2.
inline constexpr const char* sims_flanagan_leg_backward_segment_count = R"doc(Segments propagated backward from arrival.

int: n - F, the segments n-1 down to F of the backward half leg.)doc";

// Returns cut as given, not F / n. For n = 3 with cut 0.5 it reads 0.5 although the forward share
// is 1/3.
inline constexpr const char* sims_flanagan_leg_cut = R"doc(Cut fraction.

float in [0, 1]: where the half legs meet, as given to the constructor.)doc";

// For the fixed leg each segment lasts time_of_flight / n, so 2.0 / 4 = 0.5 in the class example.
// For the alpha leg the value is only carried along.
inline constexpr const char* sims_flanagan_leg_time_of_flight = R"doc(Complete time of flight.

float: the leg's duration as given, in the caller's time unit. An alpha
leg's segments last ``segment_durations`` whatever this holds.)doc";

// Places segment_durations between the shared departure and arrival pieces, matching the
// constructor's argument order, and appends an extra ValueError entry after the shared Raises. In
// the example, n = 3 with cut 0.5 gives F = trunc(1.5) = 1. The durations [0.5, 1.0, 0.5] sum to
// the time of flight 2.0 here, but nothing requires that.
inline constexpr auto sims_flanagan_alpha_leg_class_text = join(R"doc(SimsFlanaganAlphaLeg(departure_state, departure_mass, throttles, segment_durations, arrival_state, arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut=0.5)
--

Variable-duration Sims–Flanagan low-thrust leg.

The Sims-Flanagan transcription with one duration per segment, so that an
optimiser can move the impulses in time. ``time_of_flight`` is only carried
along: the segments last ``segment_durations`` (use ``from_time_weights``
for durations that sum to it). This leg has no analytic mismatch Jacobian.

Parameters
----------
)doc", sf_departure, R"doc(
segment_durations : sequence of float, length n
    Duration of each segment, in T; each finite and at least zero. Their
    sum need not equal ``time_of_flight``.
)doc", sf_arrival, R"doc(

Raises
------
)doc", sf_constructor_raises, R"doc(
ValueError
    Also if ``segment_durations`` does not hold one value per throttle row
    ("dimension mismatch: expected n, got m") or holds a negative or
    non-finite value.

See Also
--------
SimsFlanaganAlphaLeg.from_time_weights : Durations from positive weights.
SimsFlanaganLeg : The same leg with equal segments.

Notes
-----
)doc", sf_model, R"doc(

)doc", sims_flanagan_reference, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.SimsFlanaganAlphaLeg([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0,
...                               [[0.0, 0.0, 0.0]] * 3, [0.5, 1.0, 0.5],
...                               [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0,
...                               2.0, 0.05, 1.5, 1.0)
>>> leg.segment_durations, leg.forward_segment_count
([0.5, 1.0, 0.5], 1))doc");
// Exposes the alpha-leg class text, which shares its Notes with the fixed leg through sf_model.
inline constexpr const char* sims_flanagan_alpha_leg_class = sims_flanagan_alpha_leg_class_text.data();

// Each duration is time_of_flight × w_k / sum(w). Weights [1, 2, 1] sum to 4, so a time of flight
// of 2 gives 0.5, 1.0 and 0.5, the same durations as the class example. Weights must be positive,
// unlike durations which may be zero, so the sum they divide by is positive.
inline constexpr auto sims_flanagan_alpha_leg_from_time_weights_text = join(R"doc(from_time_weights(departure_state, departure_mass, throttles, time_weights, arrival_state, arrival_mass, time_of_flight, maximum_thrust, exhaust_velocity, mu, cut=0.5)
--

Construct a leg after normalizing positive weights to the time of
flight.

Segment k lasts ``time_of_flight * (w_k / sum(w))``, so the durations sum
to ``time_of_flight`` within rounding.

Parameters
----------
)doc", sf_departure, R"doc(
time_weights : sequence of float, length n
    Relative duration of each segment; each finite and positive.
)doc", sf_arrival, R"doc(

Returns
-------
SimsFlanaganAlphaLeg
    The leg with the normalized durations.

Raises
------
)doc", sf_constructor_raises, R"doc(
ValueError
    Also if a weight is not finite or not positive (checked after the
    endpoints, the throttle widths and the parameters, before the throttle
    count), or if their count differs from the throttle rows'.

See Also
--------
SimsFlanaganAlphaLeg : Construction from the durations themselves.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.SimsFlanaganAlphaLeg.from_time_weights(
...     [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, [[0.0, 0.0, 0.0]] * 3, [1.0, 2.0, 1.0],
...     [0.0, 1.0, 0.0, -1.0, 0.0, 0.0], 1.0, 2.0, 0.05, 1.5, 1.0)
>>> leg.segment_durations
[0.5, 1.0, 0.5])doc");
// Exposes the from_time_weights text; its signature mirrors the constructor's with time_weights in
// place of segment_durations.
inline constexpr const char* sims_flanagan_alpha_leg_from_time_weights = sims_flanagan_alpha_leg_from_time_weights_text.data();

// Durations built by from_time_weights come from rounded divisions, so their sum may differ from
// time_of_flight in the last bits.
inline constexpr const char* sims_flanagan_alpha_leg_segment_durations = R"doc(Direct segment durations.

list of float, length n: the duration of each segment, in the caller's
time unit, as given or as normalized by ``from_time_weights``.)doc";

// Zero-order-hold legs.

inline constexpr auto zoh_leg_class_text = join(R"doc(ZohLeg(model, initial_state, controls, final_state, time_grid, constants, cut=0.5, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, maximum_steps=100000)
--

Generic zero-order-hold low-thrust leg using a built-in native model.

A low-thrust arc in n segments on a time grid, the control of segment k
held constant (zero-order hold) at row k, integrated numerically under one
of the normalized models of ``ZohModel``. The first F = trunc(n * cut)
segments are integrated forward from ``initial_state`` at ``time_grid[0]``,
the others backward from ``final_state`` at ``time_grid[n]``; both branches
end at ``time_grid[F]``, where ``mismatch_constraints`` (forward minus
backward state) is what an optimiser drives to zero.

Parameters
----------
model : ZohModel
    The dynamics, which fix the state, the control row and the constants:

    ===========  =====================  =================  =====================
    model        state                  control row        constants
    ===========  =====================  =================  =====================
    Kepler       x y z vx vy vz m       T dx dy dz         mass_flow_coefficient
    Cr3bp        x y z vx vy vz m       T dx dy dz         mass_flow_coefficient,
                                                           mu
    Equinoctial  p f g h k L m          T dr dt dn         mass_flow_coefficient
    SolarSail    x y z vx vy vz         alpha beta         lightness
    ===========  =====================  =================  =====================

    All are normalized: the central body's mu is 1 (the CR3BP works in the
    rotating frame of the primaries, mass ratio mu). See ``zoh_kepler_rhs``
    and its siblings for each model's equations.
initial_state : sequence of float
    The state at ``time_grid[0]`` (7 values, 6 for SolarSail); the model
    must accept it with the first control row (finite, mass positive, away
    from its singular points).
controls : sequence of sequence of float, shape (n, c)
    One control row per segment (c = 4, or 2 for SolarSail), each finite:
    thrust T and the thrust direction (used as given, not normalized: its
    length scales the thrust), or the sail's cone and clock angles in
    radians. n >= 1.
final_state : sequence of float
    The state at ``time_grid[n]``; the model must accept it with the last
    control row.
time_grid : sequence of float, length n + 1
    The segment boundaries, finite and strictly increasing, in the model's
    time unit; row k holds from ``time_grid[k]`` to ``time_grid[k + 1]``.
constants : sequence of float
    The model's constants (table above): 1 value, or 2 for Cr3bp.
cut : float, default 0.5
    Fraction of the segments in the forward branch, in [0, 1].
)doc", tolerance_parameters, R"doc(
maximum_steps : int, default 100000
    Step attempts allowed per segment's integration; at least 1.

Raises
------
TypeError
    If an argument has the wrong type (``model`` not a ``ZohModel``, a str
    for a sequence).
ValueError
    If a state, a control row or ``constants`` has the wrong length
    ("initial_state: expected a sequence of length 7, got length 6",
    "controls[0]: expected a sequence of length 4, got length 3"), or
    ``time_grid`` not n + 1 values ("dimension mismatch: expected <n + 1>,
    got <m>"); if ``cut`` lies outside [0, 1]; if a tolerance, ``maximum_step``
    or ``maximum_steps`` is not finite or not positive; if ``controls`` is
    empty, a value not finite or ``time_grid`` not strictly increasing; if
    the model refuses an endpoint (a mass or semilatus rectum not positive,
    a CR3BP mu outside [0, 1]).
SingularGeometryError
    If an endpoint sits on a singular point of its model (the centre, a
    primary, a sail state without angular momentum).
OverflowError
    If an endpoint's squared radius overflows.

See Also
--------
propagate_zoh_kepler : One branch of such a schedule, forward or backward.
SimsFlanaganLeg : The impulsive two-body transcription.

Notes
-----
)doc", dop853_tolerances, R"doc( Here the step
limit is ``maximum_steps``, per segment.

Each segment is integrated on its own, from the state the one before it
ended with.

Instances are immutable; they pickle and copy.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [[0.0, 1.0, 0.0, 0.0]] * 4,
...                 [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [0.0, 0.25, 0.5, 0.75, 1.0], [0.1])
>>> leg.state_dimension, leg.control_dimension, leg.forward_segment_count
(7, 4, 2))doc");
// Exposes the ZohLeg class text. The model table fixes d and c: 7 and 4, or 6 and 2 for SolarSail.
// The piece after dop853_tolerances starts with a space so it continues the shared sentence on the
// same line. In the example, Kepler gives (7, 4), and 4 control rows with cut 0.5 give F = 2, with
// time_grid holding n + 1 = 5 boundaries. Thrust 0 with direction [1, 0, 0] makes every segment a
// coast.
inline constexpr const char* zoh_leg_class = zoh_leg_class_text.data();

// Failures inside a segment, common to the methods that integrate.
inline constexpr char zoh_segment_raises[] = R"doc(IntegrationError
    If a segment's integration fails, whatever the cause (the integrator's
    limits, or the model refusing a state met on the way: a mass run out, a
    pass through a singular point): "integration of <dynamics> failed:
    forward segment k [t_start, t_end]: <cause>", the segment named in
    propagation order.)doc";

// A plain array, not a join, ending without a newline. The ZoH batch texts add batch_workers and
// batch_status_parameter after it as separate pieces, where sf_legs_parameter already contains
// them.
inline constexpr char zoh_legs_parameter[] = R"doc(legs : sequence of ZohLeg
    The legs (a list, a tuple or any other sequence but a str).)doc";

// For a Kepler leg with n = 3: initial and final are 7 × 7, controls is 7 × (4 × 3) = 7 × 12, and
// time_grid is 7 × 4, matching the mismatch_jacobian example. Column c × k + j maps row k,
// component j.
inline constexpr char zoh_jacobian_layout[] = R"doc(initial : list of list of float, shape (d, d)
    Derivatives of the mismatch (rows) by ``initial_state`` (columns).
final : list of list of float, shape (d, d)
    Derivatives of the mismatch by ``final_state``.
controls : list of list of float, shape (d, c n)
    Derivatives by the controls: column c k + j is component j of row k.
time_grid : list of list of float, shape (d, n + 1)
    Derivatives by the boundaries: column j is ``time_grid[j]``.)doc";

// Forward has F entries and backward n - F, each in propagation order, so backward[0] is segment n
// - 1 and its states run back in time. With n = 3 and cut 0.7, F = trunc(2.1) = 2 and backward has
// 1 entry.
inline constexpr char zoh_history_layout[] = R"doc(forward : list of list of list of float
    One entry per forward segment 0 .. F-1, in order; each a list of S
    states (lists of d floats) at equally spaced times from the segment's
    start ``time_grid[k]`` to its end ``time_grid[k + 1]``, both included.
backward : list of list of list of float
    One entry per backward segment n-1 down to F, in that order; each a list
    of S states from ``time_grid[k + 1]`` back to ``time_grid[k]``.)doc";

// The example uses a circular orbit of radius 1 with mu 1, so a quarter turn takes π/2. Two
// segments with cut 0.5 give F = 1, so both branches meet at time_grid[1] = π/4. "end + [1.0]"
// appends mass 1 to the 6 propagated values to make the 7-value final state. Zero thrust keeps the
// mass fixed, so the mismatch is near zero.
inline constexpr auto zoh_leg_mismatch_constraints_text = join(R"doc(mismatch_constraints($self)
--

Evaluate `forward_state - backward_state` while releasing the GIL.

Integrates the forward branch from ``initial_state`` and the backward
branch from ``final_state`` to ``time_grid[F]``, segment by segment.

Returns
-------
list of float, length d
    The forward branch's state at the cut minus the backward branch's, in
    the model's state order (d = ``state_dimension``).

Raises
------
)doc", zoh_segment_raises, R"doc(

See Also
--------
mismatch_jacobian : Its derivatives.
mismatch_constraints_batch : The same over many legs.

Examples
--------
A coast (zero thrust) from a circular orbit to the state a quarter turn
later:

>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> end = ox.propagate_lagrangian([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], math.pi / 2, 1.0)
>>> leg = ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [[0.0, 1.0, 0.0, 0.0]] * 2, end + [1.0],
...                 [0.0, math.pi / 4, math.pi / 2], [0.1])
>>> bool(np.allclose(leg.mismatch_constraints(), 0.0, atol=1e-10))
True)doc");
// Exposes the ZoH mismatch text.
inline constexpr const char* zoh_leg_mismatch_constraints = zoh_leg_mismatch_constraints_text.data();

// The difference step is max(|x_i|, 1) × 3e-6: x = 1000 gives 3e-3, x = 0.2 gives 3e-6. The
// quarter-mass cap shrinks the step for tiny masses: m = 1e-6 gives 2.5e-7 instead of 3e-6, so m
// minus the step stays positive. A Cr3bp mu of 1e-6 minus 3e-6 goes negative, which is the failure
// described. In the example (n = 3, c = 4) the widths are 12 and 4.
inline constexpr auto zoh_leg_mismatch_jacobian_text = join(R"doc(mismatch_jacobian($self)
--

Return initial, final, control, and time-grid Jacobian rows.

Built-in model Jacobians use centered differences with a relative
step of `3e-6`; integrator tolerances are not derivative-accuracy
guarantees, and pinned validation uses scaled bounds up to `3e-5`.

Returns
-------
)doc", zoh_jacobian_layout, R"doc(

Raises
------
)doc", zoh_segment_raises, R"doc(

See Also
--------
mismatch_constraints : The constraints themselves.
mismatch_jacobian_batch : The same over many legs.

Notes
-----
Each segment is integrated again with its variational equations (DOP853,
the leg's tolerances, the sensitivities in the error norm), giving its
state-transition matrix and its sensitivity to its control row; the
matrices are then chained towards the cut. The model's own Jacobians inside
the variational equations are central differences with the step
``max(|x_i|, 1) * 3e-6`` (the mass's step capped at a quarter of the
mass), so a Cr3bp leg with mu below 3e-6 or above 1 - 3e-6 fails there
(the perturbed mu leaves [0, 1]). The time-grid columns use the models
being autonomous: moving a boundary moves the end state with the rate.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [[0.01, 1.0, 0.0, 0.0]] * 3,
...                 [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [0.0, 0.25, 0.5, 0.75], [0.1])
>>> initial, final, controls, grid = leg.mismatch_jacobian()
>>> len(initial), len(controls[0]), len(grid[0])
(7, 12, 4))doc");
// Exposes the ZoH Jacobian text.
inline constexpr const char* zoh_leg_mismatch_jacobian = zoh_leg_mismatch_jacobian_text.data();

// Both ends are sampled, so S must be at least 2. With S = 5 on [0, 0.25], the samples fall at 0,
// 0.0625, 0.125, 0.1875 and 0.25. The first forward sample is the segment start, which is why
// forward[0][0] equals initial_state exactly. The memory check covers n × S × d floats before any
// integration.
inline constexpr auto zoh_leg_state_history_text = join(R"doc(state_history($self, samples_per_segment=2)
--

Sample every propagated segment, releasing the GIL.

Each segment is integrated again with dense output, in the direction of
its branch, and sampled at ``samples_per_segment`` (S) equally spaced times
including both ends.

Parameters
----------
samples_per_segment : int, default 2
    States recorded per segment, S >= 2.

Returns
-------
)doc", zoh_history_layout, R"doc(

Raises
------
ValueError
    If ``samples_per_segment`` is below 2.
MemoryError
    If the sampled states could not fit in the machine's physical memory
    (checked before any integration).
)doc", zoh_segment_raises, R"doc(

See Also
--------
state_history_batch : The same over many legs.

Examples
--------
>>> import orvex_native as ox
>>> leg = ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [[0.0, 1.0, 0.0, 0.0]] * 3,
...                 [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                 [0.0, 0.25, 0.5, 0.75], [0.1], cut=0.7)
>>> forward, backward = leg.state_history(samples_per_segment=5)
>>> len(forward), len(backward), len(forward[0]), len(forward[0][0])
(2, 1, 5, 7)
>>> forward[0][0] == [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
True)doc");
// Exposes the state-history text.
inline constexpr const char* zoh_leg_state_history = zoh_leg_state_history_text.data();

// Joins zoh_legs_parameter, batch_workers and batch_status_parameter as separate pieces, then
// legs_raises followed by zoh_segment_raises. In the example, the two 2-segment legs differ only
// in a thrust of 0 or 0.01, and each gives d = 7 values.
inline constexpr auto zoh_leg_mismatch_constraints_batch_text = join(R"doc(mismatch_constraints_batch(legs, workers=0, *, status=False)
--

Evaluate multiple legs in input order while releasing the GIL.

Parameters
----------
)doc", zoh_legs_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of list of float
    ``legs[i].mismatch_constraints()`` for each leg, in input order.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(
)doc", zoh_segment_raises, R"doc(

See Also
--------
mismatch_constraints : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                   [[t, 0.0, 1.0, 0.0]] * 2, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                   [0.0, 0.5, 1.0], [0.1]) for t in (0.0, 0.01)]
>>> [len(m) for m in ox.ZohLeg.mismatch_constraints_batch(legs)]
[7, 7])doc");
// Exposes the ZoH mismatch batch text.
inline constexpr const char* zoh_leg_mismatch_constraints_batch = zoh_leg_mismatch_constraints_batch_text.data();

// Each entry is the four-matrix tuple (initial, final, controls, time_grid), which is why len(j)
// is 4 for each leg in the example.
inline constexpr auto zoh_leg_mismatch_jacobian_batch_text = join(R"doc(mismatch_jacobian_batch(legs, workers=0, *, status=False)
--

Evaluate multiple leg Jacobians in input order while releasing the GIL.

Parameters
----------
)doc", zoh_legs_parameter, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of tuple
    ``legs[i].mismatch_jacobian()`` for each leg, in input order: the
    ``(initial, final, controls, time_grid)`` matrices.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(
)doc", zoh_segment_raises, R"doc(

See Also
--------
mismatch_jacobian : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                   [[t, 0.0, 1.0, 0.0]] * 2, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                   [0.0, 0.5, 1.0], [0.1]) for t in (0.0, 0.01)]
>>> [len(j) for j in ox.ZohLeg.mismatch_jacobian_batch(legs)]
[4, 4])doc");
// Exposes the ZoH Jacobian batch text.
inline constexpr const char* zoh_leg_mismatch_jacobian_batch = zoh_leg_mismatch_jacobian_batch_text.data();

// S is shared by every leg, and the memory check sums the states of all legs. In the example, n =
// 2 with cut 0.5 gives F = 1, so each history is 1 forward and 1 backward segment of 3 states.
inline constexpr auto zoh_leg_state_history_batch_text = join(R"doc(state_history_batch(legs, samples_per_segment=2, workers=0, *, status=False)
--

Sample multiple leg histories in input order while releasing the GIL.

Parameters
----------
)doc", zoh_legs_parameter, R"doc(
samples_per_segment : int, default 2
    States recorded per segment, S >= 2, the same for every leg.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of tuple
    ``legs[i].state_history(samples_per_segment)`` for each leg, in input
    order: the ``(forward, backward)`` lists of sampled segments.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", legs_raises, R"doc(
ValueError
    If ``samples_per_segment`` is below 2.
MemoryError
    If all the sampled states together could not fit in the machine's
    physical memory (checked before any integration).
)doc", zoh_segment_raises, R"doc(

See Also
--------
state_history : One leg.

Notes
-----
)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> legs = [ox.ZohLeg(ox.ZohModel.Kepler, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                   [[t, 0.0, 1.0, 0.0]] * 2, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
...                   [0.0, 0.5, 1.0], [0.1]) for t in (0.0, 0.01)]
>>> histories = ox.ZohLeg.state_history_batch(legs, samples_per_segment=3)
>>> [(len(f), len(b), len(f[0])) for f, b in histories]
[(1, 1, 3), (1, 1, 3)])doc");
// Exposes the history batch text.
inline constexpr const char* zoh_leg_state_history_batch = zoh_leg_state_history_batch_text.data();

// The model value fixes the state, control and constants layouts listed in the class table.
inline constexpr const char* zoh_leg_model = R"doc(Selected built-in dynamics.

ZohModel: the model the leg was built with.)doc";

// Kepler, Cr3bp and Equinoctial carry mass as the seventh value, so d is 7; SolarSail has no mass,
// so d is 6.
inline constexpr const char* zoh_leg_state_dimension = R"doc(State dimension.

int: d, 7 (6 for ``ZohModel.SolarSail``).)doc";

// c is 4 for the thrust plus three unnormalized direction values, or 2 for the sail's cone and
// clock angles.
inline constexpr const char* zoh_leg_control_dimension = R"doc(Control dimension.

int: c, the width of a control row: 4 (2 for ``ZohModel.SolarSail``).)doc";

// n is also one less than the length of time_grid.
inline constexpr const char* zoh_leg_segment_count = R"doc(Total number of segments.

int: n, the number of control rows.)doc";

// For example, n = 3 with cut 0.7 gives trunc(2.1) = 2, as in the state_history example.
inline constexpr const char* zoh_leg_forward_segment_count = R"doc(Number of forward segments.

int: F = trunc(n * cut), the segments 0 .. F-1 integrated forward from
``initial_state``.)doc";

// In the same example, 3 - 2 = 1 backward segment.
inline constexpr const char* zoh_leg_backward_segment_count = R"doc(Number of backward segments.

int: n - F, the segments n-1 down to F integrated backward from
``final_state``.)doc";

}  // namespace orvex::py::doc
