// The docstrings of the schedule (zero-order-hold) and Pontryagin
// propagations (src/python/integration.cpp).
#pragma once

#include "numerical.hpp"
#include "trajectory.hpp"
#include "events.hpp"

namespace orvex::py::doc {

// Parameters and sections every schedule propagation shares.
inline constexpr char zoh_schedule_parameters[] = R"doc(boundaries : sequence of float, length n + 1
    The segment boundaries in the model's time unit, finite and strictly
    increasing.
controls : sequence of sequence of float, shape (n, c)
    One control row per segment, held from ``boundaries[k]`` to
    ``boundaries[k + 1]``; each value finite; n >= 1.)doc";

// Batch counterpart of the schedule entries above. Each row keeps its own segment count n_i, so
// the rows are not one rectangular array and are read as nested sequences. The control width c is
// the same in every row.
inline constexpr char zoh_batch_schedule_parameters[] = R"doc(boundaries : sequence of sequence of float
    One boundary list per row (n_i + 1 values, finite, strictly
    increasing); the rows may have different segment counts.
controls : sequence of sequence of sequence of float
    One list of control rows per row of ``states`` (n_i rows of c values).)doc";

// Only the direction of travel changes with backward. The rows keep their indices, so segment k
// still uses controls[k] while it runs from boundaries[k + 1] to boundaries[k]. The Kepler example
// below runs forward, then backward from the end state, and returns to the start within 1e-10.
inline constexpr char zoh_backward[] = R"doc(backward : bool, default False
    False: ``state`` is the state at ``boundaries[0]`` and the segments run
    first to last. True: ``state`` is the state at ``boundaries[-1]`` and
    the segments run last to first, each from its end to its start, with
    the same rows.)doc";

// The model-level errors come first, then integration_raises from numerical.hpp. The literal ends
// with a newline so that text starts on its own line. Every scalar schedule docstring shows this
// list, and so does every batch one through zoh_batch_raises.
inline constexpr auto zoh_schedule_raises = join(R"doc(ValueError
    If a state or a control row has the wrong length, or ``boundaries``
    does not hold one value more than ``controls`` rows ("dimension
    mismatch: expected ..., got ..."); if ``controls`` is empty, a value is
    not finite, the boundaries are not strictly increasing, or a tolerance
    or ``maximum_step`` is not finite and positive; if the model refuses a
    state met along the way (a mass or semilatus rectum not positive, a
    CR3BP mu outside [0, 1]).
SingularGeometryError
    If the state, or one a step meets, sits exactly on a singular point of
    the model (the centre, a primary, a sail state without angular
    momentum).
OverflowError
    If the model's derivative leaves the doubles.
)doc", integration_raises);

// Pieces in order: the batch's own conversion and shape errors, workers_raises, a separating
// newline, then the whole scalar schedule list, since each row can fail as a scalar call would.
inline constexpr auto zoh_batch_raises = join(R"doc(TypeError
    If ``states`` cannot be read as an array of floats, or ``boundaries``
    or ``controls`` is not a sequence of sequences of floats.
ValueError
    If ``states`` has the wrong width ("states: expected an array of shape
    (N, 7), got shape (...)"), ``boundaries`` or ``controls`` does not hold
    one entry per row ("boundaries: expected a sequence of length N to
    match states, got length M"), or a row's schedule is inconsistent (a
    control row of the wrong width, "controls[i]: expected a sequence of
    length 4, got length M", or not one boundary more than controls).
)doc", workers_raises, R"doc(
)doc", zoh_schedule_raises);

// The trailing empty line keeps dop853_tolerances a separate paragraph after the segment
// description. The three thrust models take these notes through zoh_thrust_notes; the sail form,
// whose state has no mass, takes them directly.
inline constexpr auto zoh_schedule_notes = join(R"doc(Each segment is one integration of the model with its row held constant,
started from the state the previous segment reached. Errors are raised as
the failing segment raises them, without naming the segment.

)doc", dop853_tolerances);

// A thrust-only paragraph placed before the schedule notes. Because of the 1e-16 taper, a spent
// tank shows up only in the final mass and never as a raised error.
inline constexpr auto zoh_thrust_notes = join(R"doc(The direction is used as given (its length scales the thrust). The mass
flow tapers to zero as the mass nears 1e-16, so the mass never runs out: a
schedule that burns more propellant than it carries gives a tiny mass and a
huge thrust acceleration, not an error. Check the final mass.

)doc", zoh_schedule_notes);

// The Pontryagin batches state their row rule in the summary and use batch_rule alone. The
// schedule batches instead put the row rule here, ahead of batch_rule.
inline constexpr auto zoh_schedule_batch_notes = join(R"doc(Row i is the scalar form on ``states[i]``, ``boundaries[i]`` and
``controls[i]``, bit for bit, with the constants, direction and
tolerances shared.

)doc", batch_rule);

// Shared by all four scalar schedule docstrings. The state keeps its width: 7 values with mass, or
// 6 for the sail.
inline constexpr char zoh_returns[] = R"doc(list of float
    The state at the other end of the schedule (``boundaries[-1]``, or
    ``boundaries[0]`` when ``backward``), in the order of ``state``.)doc";

// Width d follows the model: 7 for the Kepler, CR3BP and equinoctial forms, 6 for the sail.
inline constexpr char zoh_batch_returns[] = R"doc(numpy.ndarray of float64, shape (N, d)
    The state each row reaches at the other end of its schedule.)doc";

// The first line is a signature followed by "--" and an empty line, the form CPython reads as
// __text_signature__, so it must match the bound arguments exactly. The four spaces before
// zoh_cartesian_state indent that piece under the state entry. The row layout after
// zoh_schedule_parameters continues the controls entry. In the example, the end mass 0.9985 equals
// 1 - 0.1 × (0.01 × 0.5 + 0.02 × 0.5).
inline constexpr auto propagate_zoh_kepler_text = join(R"doc(propagate_zoh_kepler(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant low-thrust Kepler schedule.

Parameters
----------
state : sequence of float, length 7
    )doc", zoh_cartesian_state, R"doc(
)doc", zoh_schedule_parameters, R"doc(
    A row is ``[T, dx, dy, dz]``: thrust and the inertial thrust direction.
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", zoh_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_schedule_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_kepler_batch : Many schedules at once.
zoh_kepler_rhs : The model's right-hand side.
ZohLeg : A two-branch leg over such a schedule.

Notes
-----
)doc", zoh_thrust_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
Forward, then backward over the same schedule, comes back to the start:

>>> import orvex_native as ox
>>> import numpy as np
>>> start = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
>>> grid = [0.0, 0.5, 1.0]
>>> rows = [[0.01, 0.0, 1.0, 0.0], [0.02, 0.0, 1.0, 0.0]]
>>> end = ox.propagate_zoh_kepler(start, grid, rows, 0.1)
>>> round(end[6], 6)
0.9985
>>> back = ox.propagate_zoh_kepler(end, grid, rows, 0.1, backward=True)
>>> bool(np.allclose(back, start, atol=1e-10))
True)doc");
// The joined object lives in the _text constant, and its data() pointer is published under the
// plain name, so it is a const char* like the hand-written constants.
inline constexpr const char* propagate_zoh_kepler = propagate_zoh_kepler_text.data();

// The batch signature adds workers and keyword-only status. The state entry refers back to the
// scalar docstring instead of repeating zoh_cartesian_state. The example mixes a one-segment row
// with a two-segment row to show per-row segment counts, and the result is (2, 7).
inline constexpr auto propagate_zoh_kepler_batch_text = join(R"doc(propagate_zoh_kepler_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant low-thrust Kepler schedules.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``propagate_zoh_kepler``.
)doc", zoh_batch_schedule_parameters, R"doc(
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_kepler : One schedule.

Notes
-----
)doc", zoh_schedule_batch_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]] * 2)
>>> out = ox.propagate_zoh_kepler_batch(
...     states, [[0.0, 1.0], [0.0, 0.5, 1.0]],
...     [[[0.0, 0.0, 1.0, 0.0]], [[0.01, 0.0, 1.0, 0.0], [0.0, 1.0, 0.0, 0.0]]], 0.1)
>>> out.shape
(2, 7))doc");
// Pointer into the batch text, published the same way as the scalar one.
inline constexpr const char* propagate_zoh_kepler_batch = propagate_zoh_kepler_batch_text.data();

// Same layout as the Kepler form, plus the zoh_cr3bp_mu entry after the mass-flow coefficient,
// matching mu's place in the signature. The example holds zero thrust, so the mass stays 1.0 and
// the first six values must match propagate_cr3bp over the same unit of time.
inline constexpr auto propagate_zoh_cr3bp_text = join(R"doc(propagate_zoh_cr3bp(state, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant low-thrust CR3BP schedule.

Parameters
----------
state : sequence of float, length 7
    )doc", zoh_cr3bp_state, R"doc(
)doc", zoh_schedule_parameters, R"doc(
    A row is ``[T, dx, dy, dz]``: thrust and the thrust direction in the
    rotating frame.
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_cr3bp_mu, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", zoh_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_schedule_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_cr3bp_batch : Many schedules at once.
zoh_cr3bp_rhs : The model's right-hand side.
propagate_cr3bp : Without thrust or mass.

Notes
-----
)doc", zoh_thrust_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
With zero thrust the position and velocity follow the CR3BP:

>>> import orvex_native as ox
>>> import numpy as np
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> end = ox.propagate_zoh_cr3bp([0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0], [0.0, 1.0],
...                              [[0.0, 1.0, 0.0, 0.0]], 0.1, mu)
>>> free = ox.propagate_cr3bp([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 1.0, mu)
>>> bool(np.allclose(end[:6], free, atol=1e-10)), end[6]
(True, 1.0))doc");
// As with the other scalar forms, the name holds only the pointer; the text itself is the _text
// constant above.
inline constexpr const char* propagate_zoh_cr3bp = propagate_zoh_cr3bp_text.data();

// Both rows share the one-segment grid [0.0, 1.0], built with * 2. One row has zero thrust and one
// thrusts, and the result keeps all seven columns.
inline constexpr auto propagate_zoh_cr3bp_batch_text = join(R"doc(propagate_zoh_cr3bp_batch(states, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant low-thrust CR3BP schedules.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``propagate_zoh_cr3bp``.
)doc", zoh_batch_schedule_parameters, R"doc(
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_cr3bp_mu, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_cr3bp : One schedule.

Notes
-----
)doc", zoh_schedule_batch_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]] * 2)
>>> out = ox.propagate_zoh_cr3bp_batch(
...     states, [[0.0, 1.0]] * 2, [[[0.0, 1.0, 0.0, 0.0]], [[0.01, 0.0, 1.0, 0.0]]],
...     0.1, ox.CR3BP_MU_EARTH_MOON)
>>> out.shape
(2, 7))doc");
inline constexpr const char* propagate_zoh_cr3bp_batch = propagate_zoh_cr3bp_batch_text.data();

// The rows are read in the radial, transverse and normal frame, unlike the inertial Kepler rows
// and the rotating-frame CR3BP rows. In the example, p = 1 and f = g = 0 make the rate w^2 /
// p^(3/2) equal 1, so over one time unit the sixth value goes from 0 to 1 and the rest stay put.
inline constexpr auto propagate_zoh_equinoctial_text = join(R"doc(propagate_zoh_equinoctial(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant modified-equinoctial low-thrust schedule.

Parameters
----------
state : sequence of float, length 7
    )doc", zoh_equinoctial_state, R"doc(
)doc", zoh_schedule_parameters, R"doc(
    A row is ``[T, dr, dt, dn]``: thrust and the thrust direction in the
    radial, transverse and normal (RTN) frame.
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", zoh_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_schedule_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_equinoctial_batch : Many schedules at once.
zoh_equinoctial_rhs : The model's right-hand side (Gauss's equations).

Notes
-----
)doc", zoh_thrust_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
Without thrust only the true longitude moves, at w^2 / p^(3/2):

>>> import orvex_native as ox
>>> end = ox.propagate_zoh_equinoctial([1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0],
...                                    [0.0, 1.0], [[0.0, 0.0, 1.0, 0.0]], 0.1)
>>> [round(v, 9) for v in end]
[1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0])doc");
// Published the same way as the other scalar schedule texts.
inline constexpr const char* propagate_zoh_equinoctial = propagate_zoh_equinoctial_text.data();

// The example compares a zero-thrust row with a transverse-thrust row from the same state. It
// checks only that the thrusting row ends with a larger first value.
inline constexpr auto propagate_zoh_equinoctial_batch_text = join(R"doc(propagate_zoh_equinoctial_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant equinoctial schedules.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``propagate_zoh_equinoctial``.
)doc", zoh_batch_schedule_parameters, R"doc(
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_equinoctial : One schedule.

Notes
-----
)doc", zoh_schedule_batch_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0]] * 2)
>>> rows = [[[0.0, 0.0, 1.0, 0.0]], [[0.01, 0.0, 1.0, 0.0]]]
>>> out = ox.propagate_zoh_equinoctial_batch(states, [[0.0, 1.0]] * 2, rows, 0.1)
>>> bool(out[1, 0] > out[0, 0])
True)doc");
inline constexpr const char* propagate_zoh_equinoctial_batch = propagate_zoh_equinoctial_batch_text.data();

// The sail form has six state values and two angle controls. It takes lightness where the thrust
// forms take mass_flow_coefficient, and it uses zoh_schedule_notes without the mass paragraph. The
// example sets alpha = pi/2, so the sail adds nothing, and compares the result with
// propagate_lagrangian from the same state.
inline constexpr auto propagate_zoh_solar_sail_text = join(R"doc(propagate_zoh_solar_sail(state, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant ideal solar-sail attitude schedule.

Parameters
----------
state : sequence of float, length 6
    )doc", zoh_sail_state, R"doc(
)doc", zoh_schedule_parameters, R"doc(
    A row is ``[alpha, beta]``: the sail's cone and clock angles in
    radians (see ``zoh_solar_sail_rhs``).
)doc", lightness, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", zoh_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_schedule_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_solar_sail_batch : Many schedules at once.
zoh_solar_sail_rhs : The model's right-hand side.

Notes
-----
)doc", zoh_schedule_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
A sail edge-on to the Sun (alpha = pi/2) feels gravity alone:

>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> end = ox.propagate_zoh_solar_sail([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], [0.0, 1.0],
...                                   [[math.pi / 2, 0.0]], 0.02)
>>> two_body = ox.propagate_lagrangian([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, 1.0)
>>> bool(np.allclose(end, two_body))
True)doc");
inline constexpr const char* propagate_zoh_solar_sail = propagate_zoh_solar_sail_text.data();

// Apart from the six-wide states and the lightness entry, the piece order matches the thrust
// batches, so changing a shared piece changes all four batch docstrings.
inline constexpr auto propagate_zoh_solar_sail_batch_text = join(R"doc(propagate_zoh_solar_sail_batch(states, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant ideal solar-sail schedules.

Parameters
----------
states : array_like of float, shape (N, 6)
    One state per row, as ``state`` of ``propagate_zoh_solar_sail``.
)doc", zoh_batch_schedule_parameters, R"doc(
)doc", lightness, R"doc(
)doc", zoh_backward, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", zoh_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_zoh_solar_sail : One schedule.

Notes
-----
)doc", zoh_schedule_batch_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]] * 2)
>>> out = ox.propagate_zoh_solar_sail_batch(states, [[0.0, 1.0]] * 2,
...                                         [[[0.0, 0.0]], [[0.5, 0.0]]], 0.02)
>>> out.shape
(2, 6))doc");
inline constexpr const char* propagate_zoh_solar_sail_batch = propagate_zoh_solar_sail_batch_text.data();

// Pontryagin state/costate propagation.

inline constexpr auto pontryagin_propagation_parameters = join(R"doc(final_time : float
    Time to propagate to; finite, before or after ``initial_time``.
)doc", optimality_parameters);

// Batch form of the time entry: one final time per row, while the optimality_parameters pieces
// stay shared by every row.
inline constexpr auto pontryagin_batch_parameters = join(R"doc(final_times : array_like of float, shape (N,)
    Time to propagate each row to; finite.
)doc", optimality_parameters);

// Shared by the scalar and batch Pontryagin forms, and its pieces follow the signatures:
// initial_time, then the tolerances. Since only the difference matters, starting at 0 and ending
// at 1 gives the same end state as starting at 5 and ending at 6.
inline constexpr auto pontryagin_tail_parameters = join(R"doc(initial_time : float, default 0.0
    Time of the initial state(s); finite. The systems are autonomous: only
    ``final_time - initial_time`` matters.
)doc", tolerance_parameters);

// Its entries extend the list begun by optimality_raises. The literal opens with a newline so they
// start on their own line after it, and integration_raises closes the list.
inline constexpr auto pontryagin_raises = join(optimality_raises, R"doc(
ValueError
    Also if the state does not hold 14 values, a time or a state value is
    not finite, a tolerance or ``maximum_step`` is not finite and positive,
    or the system refuses a state met along the way (a mass not positive:
    thrusting until the mass runs out; a semilatus rectum not positive).
SingularGeometryError
    If the state, or one a step meets, sits on a singular point: the
    centre, a zero primer vector
    (all velocity costates zero, or all element costates), an equinoctial
    radial denominator of zero.
OverflowError
    If the control or the derivative leaves the doubles.
)doc", integration_raises);

// Same three-part order as zoh_batch_raises: conversion and shape errors, workers_raises, then the
// full scalar Pontryagin list.
inline constexpr auto pontryagin_propagation_batch_raises = join(R"doc(TypeError
    If ``states`` or ``final_times`` cannot be read as an array of floats.
ValueError
    If ``states`` is not of shape (N, 14) or ``final_times`` does not hold
    one value per row.
)doc", workers_raises, R"doc(
)doc", pontryagin_raises);

// Shared by both Pontryagin systems, and it ends with an empty line before dop853_tolerances. The
// mass ValueError it mentions is also listed in pontryagin_raises.
inline constexpr auto pontryagin_propagation_notes = join(R"doc(At every stage the control is the one that minimizes the Hamiltonian
(see ``pontryagin_cartesian_control``), and the costates follow
-dH/dx, the state Jacobian exact by forward-mode differentiation. A
propagation whose mass runs out fails, either with the mass's ValueError
or, at tight tolerances, with an IntegrationError just before it (the
thrust acceleration T u / m grows without bound): stop the arc before the
mass is spent.

)doc", dop853_tolerances);

// The state order comes from pontryagin_cartesian_order; the example lays its 14 values out as two
// lines of seven. The return text ends without a newline, and a separate one-newline piece follows
// before the trajectory returns. The example uses the time mode with three parameters and checks
// that the Hamiltonian drifts by less than 1e-10.
inline constexpr auto propagate_pontryagin_cartesian_text = join(R"doc(propagate_pontryagin_cartesian(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate Cartesian Pontryagin state/costate dynamics.

Parameters
----------
state : sequence of float, length 14
    )doc", pontryagin_cartesian_order, R"doc(
)doc", pontryagin_propagation_parameters, R"doc(
)doc", pontryagin_tail_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
list of float, length 14
    The state and costates at ``final_time``, in the order of ``state``.)doc", R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", pontryagin_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_pontryagin_cartesian_batch : Many states at once.
pontryagin_cartesian_rhs : The right-hand side integrated.
pontryagin_cartesian_hamiltonian : Constant along an arc.

Notes
-----
)doc", pontryagin_propagation_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
The Hamiltonian of the autonomous system is kept along the arc:

>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...          0.1, 0.0, 0.0, 0.0, -0.5, 0.0, 0.1]
>>> time = ox.Optimality.Time
>>> parameters = [1.0, 0.01, 1.0]
>>> end = ox.propagate_pontryagin_cartesian(state, 1.0, time, parameters)
>>> h0 = ox.pontryagin_cartesian_hamiltonian(state, time, parameters)
>>> abs(ox.pontryagin_cartesian_hamiltonian(end, time, parameters) - h0) < 1e-10
True)doc");
// Pointer published for the binding, as for the schedule forms.
inline constexpr const char* propagate_pontryagin_cartesian = propagate_pontryagin_cartesian_text.data();

// Here the row rule sits in the summary, so Notes hold batch_rule alone. The example gives the
// rows different final times, 0.5 and 1.0, and uses the mass mode with five parameters, where the
// scalar example used three for the time mode.
inline constexpr auto propagate_pontryagin_cartesian_batch_text = join(R"doc(propagate_pontryagin_cartesian_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate Cartesian Pontryagin states.

Row i is ``propagate_pontryagin_cartesian(states[i], final_times[i], ...)``,
bit for bit, with the mode, parameters, initial time and tolerances shared.

Parameters
----------
states : array_like of float, shape (N, 14)
    One state and costate per row, as ``state`` of
    ``propagate_pontryagin_cartesian``.
)doc", pontryagin_batch_parameters, R"doc(
)doc", pontryagin_tail_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    Each row's state and costates at its final time.
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", pontryagin_propagation_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_pontryagin_cartesian : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.1, 0.0, 0.0, 0.0, -0.5, 0.0, 0.1]] * 2)
>>> out = ox.propagate_pontryagin_cartesian_batch(
...     states, np.array([0.5, 1.0]), ox.Optimality.Mass, [1.0, 0.01, 1.0, 0.1, 1.0])
>>> out.shape
(2, 14))doc");
inline constexpr const char* propagate_pontryagin_cartesian_batch = propagate_pontryagin_cartesian_batch_text.data();

// Same pieces as the Cartesian form, with pontryagin_equinoctial_order for the state. Its example
// checks the Hamiltonian in the mass mode instead of the time mode.
inline constexpr auto propagate_pontryagin_equinoctial_text = join(R"doc(propagate_pontryagin_equinoctial(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate modified-equinoctial Pontryagin state/costate dynamics.

Parameters
----------
state : sequence of float, length 14
    )doc", pontryagin_equinoctial_order, R"doc(
)doc", pontryagin_propagation_parameters, R"doc(
)doc", pontryagin_tail_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
list of float, length 14
    The state and costates at ``final_time``, in the order of ``state``.)doc", R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", pontryagin_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_pontryagin_equinoctial_batch : Many states at once.
pontryagin_equinoctial_rhs : The right-hand side integrated.
pontryagin_equinoctial_hamiltonian : Constant along an arc.

Notes
-----
)doc", pontryagin_propagation_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...          0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]
>>> mass = ox.Optimality.Mass
>>> parameters = [1.0, 0.01, 1.0, 0.1, 1.0]
>>> end = ox.propagate_pontryagin_equinoctial(state, 1.0, mass, parameters)
>>> h0 = ox.pontryagin_equinoctial_hamiltonian(state, mass, parameters)
>>> abs(ox.pontryagin_equinoctial_hamiltonian(end, mass, parameters) - h0) < 1e-10
True)doc");
inline constexpr const char* propagate_pontryagin_equinoctial = propagate_pontryagin_equinoctial_text.data();

// Mirrors the Cartesian batch, with the modes swapped relative to the scalar examples: the time
// mode here, the mass mode in the scalar equinoctial example.
inline constexpr auto propagate_pontryagin_equinoctial_batch_text = join(R"doc(propagate_pontryagin_equinoctial_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate modified-equinoctial Pontryagin states.

Row i is ``propagate_pontryagin_equinoctial(states[i], final_times[i],
...)``, bit for bit, with the mode, parameters, initial time and tolerances
shared.

Parameters
----------
states : array_like of float, shape (N, 14)
    One state and costate per row, as ``state`` of
    ``propagate_pontryagin_equinoctial``.
)doc", pontryagin_batch_parameters, R"doc(
)doc", pontryagin_tail_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    Each row's state and costates at its final time.
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", pontryagin_propagation_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_pontryagin_equinoctial : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...                     0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]] * 2)
>>> out = ox.propagate_pontryagin_equinoctial_batch(
...     states, np.array([0.5, 1.0]), ox.Optimality.Time, [1.0, 0.01, 1.0])
>>> out.shape
(2, 14))doc");
inline constexpr const char* propagate_pontryagin_equinoctial_batch = propagate_pontryagin_equinoctial_batch_text.data();

}  // namespace orvex::py::doc
