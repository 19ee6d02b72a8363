// The docstrings of the schedule (zero-order-hold) and Pontryagin
// propagations (src/python/integration.cpp).
#pragma once

#include "numerical.hpp"
#include "trajectory.hpp"
#include "events.hpp"

namespace orvex::py::doc {

// Parameters and sections every schedule propagation shares.
#define ORVEX_DOC_ZOH_SCHEDULE_PARAMETERS "boundaries : sequence of float, length n + 1\n" \
    "    The segment boundaries in the model's time unit, finite and strictly\n" \
    "    increasing.\n" \
    "controls : sequence of sequence of float, shape (n, c)\n" \
    "    One control row per segment, held from ``boundaries[k]`` to\n" \
    "    ``boundaries[k + 1]``; each value finite; n >= 1."

#define ORVEX_DOC_ZOH_BATCH_SCHEDULE_PARAMETERS "boundaries : sequence of sequence of float\n" \
    "    One boundary list per row (n_i + 1 values, finite, strictly\n" \
    "    increasing); the rows may have different segment counts.\n" \
    "controls : sequence of sequence of sequence of float\n" \
    "    One list of control rows per row of ``states`` (n_i rows of c values)."

#define ORVEX_DOC_ZOH_BACKWARD "backward : bool, default False\n" \
    "    False: ``state`` is the state at ``boundaries[0]`` and the segments run\n" \
    "    first to last. True: ``state`` is the state at ``boundaries[-1]`` and\n" \
    "    the segments run last to first, each from its end to its start, with\n" \
    "    the same rows."

#define ORVEX_DOC_ZOH_SCHEDULE_RAISES "ValueError\n" \
    "    If a state or a control row has the wrong length, or ``boundaries``\n" \
    "    does not hold one value more than ``controls`` rows (\"dimension\n" \
    "    mismatch: expected ..., got ...\"); if ``controls`` is empty, a value is\n" \
    "    not finite, the boundaries are not strictly increasing, or a tolerance\n" \
    "    or ``maximum_step`` is not finite and positive; if the model refuses a\n" \
    "    state met along the way (a mass or semilatus rectum not positive, a\n" \
    "    CR3BP mu outside [0, 1]).\n" \
    "SingularGeometryError\n" \
    "    If the state, or one a step meets, sits exactly on a singular point of\n" \
    "    the model (the centre, a primary, a sail state without angular\n" \
    "    momentum).\n" \
    "OverflowError\n" \
    "    If the model's derivative leaves the doubles.\n" \
    ORVEX_DOC_INTEGRATION_RAISES

#define ORVEX_DOC_ZOH_BATCH_RAISES "TypeError\n" \
    "    If ``states`` cannot be read as an array of floats, or ``boundaries``\n" \
    "    or ``controls`` is not a sequence of sequences of floats.\n" \
    "ValueError\n" \
    "    If ``states`` has the wrong width (\"states: expected an array of shape\n" \
    "    (N, 7), got shape (...)\"), ``boundaries`` or ``controls`` does not hold\n" \
    "    one entry per row (\"boundaries: expected a sequence of length N to\n" \
    "    match states, got length M\"), or a row's schedule is inconsistent (a\n" \
    "    control row of the wrong width, or not one boundary more than controls:\n" \
    "    \"dimension mismatch: expected <n>, got <m>\").\n" \
    ORVEX_DOC_WORKERS_RAISES \
    "\n" \
    ORVEX_DOC_ZOH_SCHEDULE_RAISES

#define ORVEX_DOC_ZOH_SCHEDULE_NOTES "Each segment is one integration of the model with its row held constant,\n" \
    "started from the state the previous segment reached. Errors are raised as\n" \
    "the failing segment raises them, without naming the segment.\n" \
    "\n" \
    ORVEX_DOC_DOP853_TOLERANCES

#define ORVEX_DOC_ZOH_THRUST_NOTES "The direction is used as given (its length scales the thrust). The mass\n" \
    "flow tapers to zero as the mass nears 1e-16, so the mass never runs out: a\n" \
    "schedule that burns more propellant than it carries gives a tiny mass and a\n" \
    "huge thrust acceleration, not an error. Check the final mass.\n" \
    "\n" \
    ORVEX_DOC_ZOH_SCHEDULE_NOTES

#define ORVEX_DOC_ZOH_BATCH_NOTES "Row i is the scalar form on ``states[i]``, ``boundaries[i]`` and\n" \
    "``controls[i]``, bit for bit, with the constants, direction and\n" \
    "tolerances shared.\n" \
    "\n" \
    ORVEX_DOC_BATCH_RULE

#define ORVEX_DOC_ZOH_RETURNS "list of float\n" \
    "    The state at the other end of the schedule (``boundaries[-1]``, or\n" \
    "    ``boundaries[0]`` when ``backward``), in the order of ``state``."

#define ORVEX_DOC_ZOH_BATCH_RETURNS "numpy.ndarray of float64, shape (N, d)\n" \
    "    The state each row reaches at the other end of its schedule."

inline constexpr const char* propagate_zoh_kepler = R"doc(propagate_zoh_kepler(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant low-thrust Kepler schedule.

Parameters
----------
state : sequence of float, length 7
    )doc" ORVEX_DOC_ZOH_CARTESIAN_STATE R"doc(
)doc" ORVEX_DOC_ZOH_SCHEDULE_PARAMETERS R"doc(
    A row is ``[T, dx, dy, dz]``: thrust and the inertial thrust direction.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_SCHEDULE_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_kepler_batch : Many schedules at once.
zoh_kepler_rhs : The model's right-hand side.
ZohLeg : A two-branch leg over such a schedule.

Notes
-----
)doc" ORVEX_DOC_ZOH_THRUST_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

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
True)doc";

inline constexpr const char* propagate_zoh_kepler_batch = R"doc(propagate_zoh_kepler_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant low-thrust Kepler schedules.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``propagate_zoh_kepler``.
)doc" ORVEX_DOC_ZOH_BATCH_SCHEDULE_PARAMETERS "\n" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_kepler : One schedule.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]] * 2)
>>> out = ox.propagate_zoh_kepler_batch(
...     states, [[0.0, 1.0], [0.0, 0.5, 1.0]],
...     [[[0.0, 0.0, 1.0, 0.0]], [[0.01, 0.0, 1.0, 0.0], [0.0, 1.0, 0.0, 0.0]]], 0.1)
>>> out.shape
(2, 7))doc";

inline constexpr const char* propagate_zoh_cr3bp = R"doc(propagate_zoh_cr3bp(state, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant low-thrust CR3BP schedule.

Parameters
----------
state : sequence of float, length 7
    )doc" ORVEX_DOC_ZOH_CR3BP_STATE R"doc(
)doc" ORVEX_DOC_ZOH_SCHEDULE_PARAMETERS R"doc(
    A row is ``[T, dx, dy, dz]``: thrust and the thrust direction in the
    rotating frame.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_CR3BP_MU "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_SCHEDULE_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_cr3bp_batch : Many schedules at once.
zoh_cr3bp_rhs : The model's right-hand side.
propagate_cr3bp : Without thrust or mass.

Notes
-----
)doc" ORVEX_DOC_ZOH_THRUST_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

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
(True, 1.0))doc";

inline constexpr const char* propagate_zoh_cr3bp_batch = R"doc(propagate_zoh_cr3bp_batch(states, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant low-thrust CR3BP schedules.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``propagate_zoh_cr3bp``.
)doc" ORVEX_DOC_ZOH_BATCH_SCHEDULE_PARAMETERS "\n" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_CR3BP_MU "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_cr3bp : One schedule.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]] * 2)
>>> out = ox.propagate_zoh_cr3bp_batch(
...     states, [[0.0, 1.0]] * 2, [[[0.0, 1.0, 0.0, 0.0]], [[0.01, 0.0, 1.0, 0.0]]],
...     0.1, ox.CR3BP_MU_EARTH_MOON)
>>> out.shape
(2, 7))doc";

inline constexpr const char* propagate_zoh_equinoctial = R"doc(propagate_zoh_equinoctial(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant modified-equinoctial low-thrust schedule.

Parameters
----------
state : sequence of float, length 7
    )doc" ORVEX_DOC_ZOH_EQUINOCTIAL_STATE R"doc(
)doc" ORVEX_DOC_ZOH_SCHEDULE_PARAMETERS R"doc(
    A row is ``[T, dr, dt, dn]``: thrust and the thrust direction in the
    radial, transverse and normal (RTN) frame.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_SCHEDULE_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_equinoctial_batch : Many schedules at once.
zoh_equinoctial_rhs : The model's right-hand side (Gauss's equations).

Notes
-----
)doc" ORVEX_DOC_ZOH_THRUST_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
Without thrust only the true longitude moves, at w^2 / p^(3/2):

>>> import orvex_native as ox
>>> end = ox.propagate_zoh_equinoctial([1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0],
...                                    [0.0, 1.0], [[0.0, 0.0, 1.0, 0.0]], 0.1)
>>> [round(v, 9) for v in end]
[1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0])doc";

inline constexpr const char* propagate_zoh_equinoctial_batch = R"doc(propagate_zoh_equinoctial_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant equinoctial schedules.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``propagate_zoh_equinoctial``.
)doc" ORVEX_DOC_ZOH_BATCH_SCHEDULE_PARAMETERS "\n" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_equinoctial : One schedule.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0]] * 2)
>>> rows = [[[0.0, 0.0, 1.0, 0.0]], [[0.01, 0.0, 1.0, 0.0]]]
>>> out = ox.propagate_zoh_equinoctial_batch(states, [[0.0, 1.0]] * 2, rows, 0.1)
>>> bool(out[1, 0] > out[0, 0])
True)doc";

inline constexpr const char* propagate_zoh_solar_sail = R"doc(propagate_zoh_solar_sail(state, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate a piecewise-constant ideal solar-sail attitude schedule.

Parameters
----------
state : sequence of float, length 6
    )doc" ORVEX_DOC_ZOH_SAIL_STATE R"doc(
)doc" ORVEX_DOC_ZOH_SCHEDULE_PARAMETERS R"doc(
    A row is ``[alpha, beta]``: the sail's cone and clock angles in
    radians (see ``zoh_solar_sail_rhs``).
)doc" ORVEX_DOC_LIGHTNESS "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_SCHEDULE_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_solar_sail_batch : Many schedules at once.
zoh_solar_sail_rhs : The model's right-hand side.

Notes
-----
)doc" ORVEX_DOC_ZOH_SCHEDULE_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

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
True)doc";

inline constexpr const char* propagate_zoh_solar_sail_batch = R"doc(propagate_zoh_solar_sail_batch(states, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate piecewise-constant ideal solar-sail schedules.

Parameters
----------
states : array_like of float, shape (N, 6)
    One state per row, as ``state`` of ``propagate_zoh_solar_sail``.
)doc" ORVEX_DOC_ZOH_BATCH_SCHEDULE_PARAMETERS "\n" ORVEX_DOC_LIGHTNESS "\n" ORVEX_DOC_ZOH_BACKWARD "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_zoh_solar_sail : One schedule.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]] * 2)
>>> out = ox.propagate_zoh_solar_sail_batch(states, [[0.0, 1.0]] * 2,
...                                         [[[0.0, 0.0]], [[0.5, 0.0]]], 0.02)
>>> out.shape
(2, 6))doc";

// Pontryagin state/costate propagation.

#define ORVEX_DOC_PONTRYAGIN_PROPAGATION_PARAMETERS "final_time : float\n" \
    "    Time to propagate to; finite, before or after ``initial_time``.\n" \
    ORVEX_DOC_OPTIMALITY_PARAMETERS

#define ORVEX_DOC_PONTRYAGIN_BATCH_PARAMETERS "final_times : array_like of float, shape (N,)\n" \
    "    Time to propagate each row to; finite.\n" \
    ORVEX_DOC_OPTIMALITY_PARAMETERS

#define ORVEX_DOC_PONTRYAGIN_TAIL_PARAMETERS "initial_time : float, default 0.0\n" \
    "    Time of the initial state(s); finite. The systems are autonomous: only\n" \
    "    ``final_time - initial_time`` matters.\n" \
    ORVEX_DOC_TOLERANCE_PARAMETERS

#define ORVEX_DOC_PONTRYAGIN_RAISES ORVEX_DOC_OPTIMALITY_RAISES \
    "\n" \
    "ValueError\n" \
    "    Also if the state does not hold 14 values, a time or a state value is\n" \
    "    not finite, a tolerance or ``maximum_step`` is not finite and positive,\n" \
    "    or the system refuses a state met along the way (a mass not positive:\n" \
    "    thrusting until the mass runs out; a semilatus rectum not positive).\n" \
    "SingularGeometryError\n" \
    "    If the state, or one a step meets, sits on a singular point: the\n" \
    "    centre, a zero primer vector\n" \
    "    (all velocity costates zero, or all element costates), an equinoctial\n" \
    "    radial denominator of zero.\n" \
    "OverflowError\n" \
    "    If the control or the derivative leaves the doubles.\n" \
    ORVEX_DOC_INTEGRATION_RAISES

#define ORVEX_DOC_PONTRYAGIN_BATCH_RAISES "TypeError\n" \
    "    If ``states`` or ``final_times`` cannot be read as an array of floats.\n" \
    "ValueError\n" \
    "    If ``states`` is not of shape (N, 14) or ``final_times`` does not hold\n" \
    "    one value per row.\n" \
    ORVEX_DOC_WORKERS_RAISES \
    "\n" \
    ORVEX_DOC_PONTRYAGIN_RAISES

#define ORVEX_DOC_PONTRYAGIN_PROPAGATION_NOTES "At every stage the control is the one that minimizes the Hamiltonian\n" \
    "(see ``pontryagin_cartesian_control``), and the costates follow\n" \
    "-dH/dx, the state Jacobian exact by forward-mode differentiation. A\n" \
    "propagation whose mass runs out fails, either with the mass's ValueError\n" \
    "or, at tight tolerances, with an IntegrationError just before it (the\n" \
    "thrust acceleration T u / m grows without bound): stop the arc before the\n" \
    "mass is spent.\n" \
    "\n" \
    ORVEX_DOC_DOP853_TOLERANCES

inline constexpr const char* propagate_pontryagin_cartesian = R"doc(propagate_pontryagin_cartesian(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate Cartesian Pontryagin state/costate dynamics.

Parameters
----------
state : sequence of float, length 14
    )doc" ORVEX_DOC_PONTRYAGIN_CARTESIAN_ORDER R"doc(
)doc" ORVEX_DOC_PONTRYAGIN_PROPAGATION_PARAMETERS "\n" ORVEX_DOC_PONTRYAGIN_TAIL_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
list of float, length 14
    The state and costates at ``final_time``, in the order of ``state``.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_pontryagin_cartesian_batch : Many states at once.
pontryagin_cartesian_rhs : The right-hand side integrated.
pontryagin_cartesian_hamiltonian : Constant along an arc.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_PROPAGATION_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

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
True)doc";

inline constexpr const char* propagate_pontryagin_cartesian_batch = R"doc(propagate_pontryagin_cartesian_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate Cartesian Pontryagin states.

Row i is ``propagate_pontryagin_cartesian(states[i], final_times[i], ...)``,
bit for bit, with the mode, parameters, initial time and tolerances shared.

Parameters
----------
states : array_like of float, shape (N, 14)
    One state and costate per row, as ``state`` of
    ``propagate_pontryagin_cartesian``.
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_PARAMETERS "\n" ORVEX_DOC_PONTRYAGIN_TAIL_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    Each row's state and costates at its final time.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_pontryagin_cartesian : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.1, 0.0, 0.0, 0.0, -0.5, 0.0, 0.1]] * 2)
>>> out = ox.propagate_pontryagin_cartesian_batch(
...     states, np.array([0.5, 1.0]), ox.Optimality.Mass, [1.0, 0.01, 1.0, 0.1, 1.0])
>>> out.shape
(2, 14))doc";

inline constexpr const char* propagate_pontryagin_equinoctial = R"doc(propagate_pontryagin_equinoctial(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate modified-equinoctial Pontryagin state/costate dynamics.

Parameters
----------
state : sequence of float, length 14
    )doc" ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_ORDER R"doc(
)doc" ORVEX_DOC_PONTRYAGIN_PROPAGATION_PARAMETERS "\n" ORVEX_DOC_PONTRYAGIN_TAIL_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
list of float, length 14
    The state and costates at ``final_time``, in the order of ``state``.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_pontryagin_equinoctial_batch : Many states at once.
pontryagin_equinoctial_rhs : The right-hand side integrated.
pontryagin_equinoctial_hamiltonian : Constant along an arc.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_PROPAGATION_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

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
True)doc";

inline constexpr const char* propagate_pontryagin_equinoctial_batch = R"doc(propagate_pontryagin_equinoctial_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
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
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_PARAMETERS "\n" ORVEX_DOC_PONTRYAGIN_TAIL_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    Each row's state and costates at its final time.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.
)doc" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_pontryagin_equinoctial : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...                     0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]] * 2)
>>> out = ox.propagate_pontryagin_equinoctial_batch(
...     states, np.array([0.5, 1.0]), ox.Optimality.Time, [1.0, 0.01, 1.0])
>>> out.shape
(2, 14))doc";

}  // namespace orvex::py::doc
