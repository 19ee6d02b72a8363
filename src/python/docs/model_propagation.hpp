// The docstrings of the numerical propagations of the uncontrolled models
// (src/python/model_propagation.cpp).
#pragma once

#include "numerical.hpp"
#include "trajectory.hpp"
#include "events.hpp"

namespace orvex::py::doc {

// Parameters and sections every propagation of the three models shares.
#define ORVEX_DOC_MP_FINAL_TIME "final_time : float\n" \
    "    Time to propagate to, in the time unit of the state; finite. It may\n" \
    "    precede ``initial_time`` (a backward run); equal, the state comes back\n" \
    "    unchanged."

#define ORVEX_DOC_MP_FINAL_TIMES "final_times : array_like of float, shape (N,)\n" \
    "    Time to propagate each row to; finite."

#define ORVEX_DOC_MP_INITIAL_TIME "initial_time : float, default 0.0\n" \
    "    Time of the initial state(s); finite. Only the bicircular model reads it\n" \
    "    (the Sun's phase); the others are autonomous."

#define ORVEX_DOC_MP_BATCH_STATES "states : array_like of float, shape (N, 6)\n" \
    "    One initial state per row, in the frame and units of the scalar form's\n" \
    "    ``state``."

#define ORVEX_DOC_MP_RAISES "ValueError\n" \
    "    If a state does not hold 6 values (\"state: expected a sequence of\n" \
    "    length 6, got length 5\"); if a time, the state or a parameter is not finite\n" \
    "    (\"initial_state must be finite\", ...); if a model parameter lies out of\n" \
    "    its range (\"invalid mu: ...\"); if a tolerance or ``maximum_step`` is not\n" \
    "    finite and positive.\n" \
    "SingularGeometryError\n" \
    "    If the initial state sits on a singular point of the model (the centre,\n" \
    "    a primary, the Sun), or a step meets one exactly.\n" \
    "OverflowError\n" \
    "    If the model's acceleration leaves the doubles.\n" \
    ORVEX_DOC_INTEGRATION_RAISES

#define ORVEX_DOC_MP_BATCH_RAISES "TypeError\n" \
    "    If ``states`` or ``final_times`` cannot be read as an array of floats.\n" \
    "ValueError\n" \
    "    If ``states`` is not of shape (N, 6), or ``final_times`` does not hold\n" \
    "    N values (\"final_times: expected an array of shape (N,) to match\n" \
    "    states, got shape (...)\").\n" \
    ORVEX_DOC_WORKERS_RAISES \
    "\n" \
    ORVEX_DOC_MP_RAISES

#define ORVEX_DOC_MP_STM_NOTES "The matrix is dx(final_time) / dx(initial_time), row i the final component\n" \
    "i, column j the initial component j, integrated with the state as the\n" \
    "model's variational equations (analytic Jacobians of the right-hand side).\n" \
    "The 36 matrix entries enter the step's error norm with the state's 6\n" \
    "components.\n" \
    "\n" \
    ORVEX_DOC_DOP853_TOLERANCES

#define ORVEX_DOC_MP_STM_RETURNS "state : list of float, length 6\n" \
    "    The state at ``final_time``, in the frame and units of ``state``.\n" \
    "stm : list of list of float, shape (6, 6)\n" \
    "    The state-transition matrix, as a list of rows."

#define ORVEX_DOC_MP_STM_BATCH_RETURNS "states : numpy.ndarray of float64, shape (N, 6)\n" \
    "    The state of each row at its final time.\n" \
    "stms : numpy.ndarray of float64, shape (N, 6, 6)\n" \
    "    The state-transition matrix of each row."

#define ORVEX_DOC_MP_PLAIN_RETURNS "list of float, length 6\n" \
    "    The state at ``final_time``, in the frame and units of ``state``."

#define ORVEX_DOC_MP_PLAIN_BATCH_RETURNS "numpy.ndarray of float64, shape (N, 6)\n" \
    "    The state of each row at its final time."

// Two-body.

inline constexpr const char* propagate_kepler_dynamics = R"doc(propagate_kepler_dynamics(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Adaptively propagate evaluated two-body dynamics.

Integrates the two-body right-hand side numerically with the adaptive
Taylor-series integrator. For the exact two-body solution use
``propagate_lagrangian``; this function is the numerical reference and the
template of the other models' propagations.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc" ORVEX_DOC_KEPLER_FRAME R"doc(
)doc" ORVEX_DOC_MP_FINAL_TIME "\n" ORVEX_DOC_KEPLER_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_PLAIN_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MP_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_kepler_dynamics_batch : Many states at once.
propagate_kepler_dynamics_with_stm : With the state-transition matrix.
propagate_lagrangian : The analytic two-body propagation.

Notes
-----
)doc" ORVEX_DOC_KEPLER_MODEL R"doc(

)doc" ORVEX_DOC_TAYLOR_TOLERANCES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
One period of a circular orbit comes back to its start:

>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> final = ox.propagate_kepler_dynamics(state, 2.0 * math.pi, 1.0)
>>> bool(np.allclose(final, state, atol=1e-10))
True)doc";

inline constexpr const char* propagate_kepler_dynamics_batch = R"doc(propagate_kepler_dynamics_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate evaluated two-body dynamics.

Row i is ``propagate_kepler_dynamics(states[i], final_times[i], mu, ...)``,
bit for bit, with the parameters, initial time and tolerances shared.

Parameters
----------
)doc" ORVEX_DOC_MP_BATCH_STATES "\n" ORVEX_DOC_MP_FINAL_TIMES "\n" ORVEX_DOC_KEPLER_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_PLAIN_BATCH_RETURNS R"doc(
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
)doc" ORVEX_DOC_MP_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_kepler_dynamics : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE R"doc(

)doc" ORVEX_DOC_TAYLOR_TOLERANCES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0], [2.0, 0.0, 0.0, 0.0, 0.5, 0.0]])
>>> out = ox.propagate_kepler_dynamics_batch(states, np.array([math.pi, 1.0]), 1.0)
>>> out.shape
(2, 6)
>>> bool(np.allclose(out[0], [-1.0, 0.0, 0.0, 0.0, -1.0, 0.0], atol=1e-10))
True)doc";

inline constexpr const char* propagate_kepler_dynamics_with_stm = R"doc(propagate_kepler_dynamics_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate evaluated two-body dynamics with a 6 × 6 STM.

Integrates the two-body right-hand side and its variational equations with
the adaptive DOP853 integrator (not the Taylor one of
``propagate_kepler_dynamics``, so the final states of the two may differ
within the tolerances).

Parameters
----------
state : sequence of float, length 6
    Initial state )doc" ORVEX_DOC_KEPLER_FRAME R"doc(
)doc" ORVEX_DOC_MP_FINAL_TIME "\n" ORVEX_DOC_KEPLER_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_STM_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MP_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_kepler_dynamics_with_stm_batch : Many states at once.
state_transition_matrix_lagrangian : The analytic two-body matrix.

Notes
-----
)doc" ORVEX_DOC_MP_STM_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state, stm = ox.propagate_kepler_dynamics_with_stm(
...     [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, 1.0)
>>> np.shape(stm)
(6, 6)
>>> round(float(np.linalg.det(stm)), 8)
1.0)doc";

inline constexpr const char* propagate_kepler_dynamics_with_stm_batch = R"doc(propagate_kepler_dynamics_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate evaluated two-body dynamics and STMs.

Row i is ``propagate_kepler_dynamics_with_stm(states[i], final_times[i],
mu, ...)``, bit for bit, with the parameters, initial time and tolerances
shared.

Parameters
----------
)doc" ORVEX_DOC_MP_BATCH_STATES "\n" ORVEX_DOC_MP_FINAL_TIMES "\n" ORVEX_DOC_KEPLER_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_STM_BATCH_RETURNS R"doc(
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
)doc" ORVEX_DOC_MP_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_kepler_dynamics_with_stm : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]] * 3)
>>> finals, stms = ox.propagate_kepler_dynamics_with_stm_batch(
...     states, np.array([0.5, 1.0, 1.5]), 1.0)
>>> finals.shape, stms.shape
((3, 6), (3, 6, 6)))doc";

// CR3BP.

inline constexpr const char* propagate_cr3bp = R"doc(propagate_cr3bp(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Adaptively propagate CR3BP dynamics.

Integrates the circular restricted three-body right-hand side with the
adaptive Taylor-series integrator.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc" ORVEX_DOC_SYNODIC_FRAME R"doc(
)doc" ORVEX_DOC_MP_FINAL_TIME "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_PLAIN_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MP_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_cr3bp_batch : Many states at once.
propagate_cr3bp_with_stm : With the state-transition matrix.
cr3bp_jacobi_constant : The model's integral of motion.

Notes
-----
)doc" ORVEX_DOC_CR3BP_MODEL R"doc(

)doc" ORVEX_DOC_TAYLOR_TOLERANCES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
The Jacobi constant is kept along the arc:

>>> import orvex_native as ox
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> final = ox.propagate_cr3bp(state, 2.0, mu)
>>> c0 = ox.cr3bp_jacobi_constant(state, mu)
>>> abs(ox.cr3bp_jacobi_constant(final, mu) - c0) < 1e-10
True)doc";

inline constexpr const char* propagate_cr3bp_batch = R"doc(propagate_cr3bp_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate CR3BP dynamics.

Row i is ``propagate_cr3bp(states[i], final_times[i], mu, ...)``, bit for
bit, with the parameters, initial time and tolerances shared.

Parameters
----------
)doc" ORVEX_DOC_MP_BATCH_STATES "\n" ORVEX_DOC_MP_FINAL_TIMES "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_PLAIN_BATCH_RETURNS R"doc(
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
)doc" ORVEX_DOC_MP_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_cr3bp : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE R"doc(

)doc" ORVEX_DOC_TAYLOR_TOLERANCES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.82, 0.0, 0.0, 0.0, 0.2, 0.0]])
>>> ox.propagate_cr3bp_batch(states, np.array([1.0, 2.0]), ox.CR3BP_MU_EARTH_MOON).shape
(2, 6))doc";

inline constexpr const char* propagate_cr3bp_with_stm = R"doc(propagate_cr3bp_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate CR3BP dynamics with a 6 × 6 STM.

Integrates the CR3BP right-hand side and its variational equations with
the adaptive DOP853 integrator (not the Taylor one of ``propagate_cr3bp``,
so the final states of the two may differ within the tolerances). The
matrix is what a differential correction of periodic orbits needs.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc" ORVEX_DOC_SYNODIC_FRAME R"doc(
)doc" ORVEX_DOC_MP_FINAL_TIME "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_STM_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MP_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_cr3bp_with_stm_batch : Many states at once.
propagate_cr3bp : The state alone, on the Taylor integrator.

Notes
-----
)doc" ORVEX_DOC_MP_STM_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
The matrix of a Hamiltonian flow has determinant 1:

>>> import orvex_native as ox
>>> import numpy as np
>>> state, stm = ox.propagate_cr3bp_with_stm([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 1.0,
...                                          ox.CR3BP_MU_EARTH_MOON)
>>> round(float(np.linalg.det(stm)), 8)
1.0)doc";

inline constexpr const char* propagate_cr3bp_with_stm_batch = R"doc(propagate_cr3bp_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate CR3BP dynamics and STMs.

Row i is ``propagate_cr3bp_with_stm(states[i], final_times[i], mu, ...)``,
bit for bit, with the parameters, initial time and tolerances shared.

Parameters
----------
)doc" ORVEX_DOC_MP_BATCH_STATES "\n" ORVEX_DOC_MP_FINAL_TIMES "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_STM_BATCH_RETURNS R"doc(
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
)doc" ORVEX_DOC_MP_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_cr3bp_with_stm : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> finals, stms = ox.propagate_cr3bp_with_stm_batch(
...     states, np.array([1.0, 2.0]), ox.CR3BP_MU_EARTH_MOON)
>>> stms.shape
(2, 6, 6))doc";

// Bicircular problem.

inline constexpr const char* propagate_bcp = R"doc(propagate_bcp(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Adaptively propagate time-dependent bicircular dynamics.

Integrates the bicircular right-hand side with the adaptive Taylor-series
integrator. The model depends on time through the Sun's phase, so
``initial_time`` matters.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc" ORVEX_DOC_SYNODIC_FRAME R"doc(
)doc" ORVEX_DOC_MP_FINAL_TIME "\n" ORVEX_DOC_BCP_PARAMETERS "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_PLAIN_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MP_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_bcp_batch : Many states at once.
propagate_bcp_with_stm : With the state-transition matrix.
propagate_cr3bp : Without the Sun.

Notes
-----
)doc" ORVEX_DOC_BCP_MODEL R"doc(

)doc" ORVEX_DOC_TAYLOR_TOLERANCES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
Without the Sun the model is the CR3BP:

>>> import orvex_native as ox
>>> import numpy as np
>>> mu = ox.BCP_MU_EARTH_MOON
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> bcp = ox.propagate_bcp(state, 1.0, mu, 0.0, ox.BCP_SUN_DISTANCE,
...                        ox.BCP_SUN_ANGULAR_VELOCITY)
>>> bool(np.allclose(bcp, ox.propagate_cr3bp(state, 1.0, mu), atol=1e-12))
True)doc";

inline constexpr const char* propagate_bcp_batch = R"doc(propagate_bcp_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate bicircular dynamics.

Row i is ``propagate_bcp(states[i], final_times[i], mu, mu_sun, rho_sun,
omega_sun, ...)``, bit for bit, with the parameters, initial time and
tolerances shared.

Parameters
----------
)doc" ORVEX_DOC_MP_BATCH_STATES "\n" ORVEX_DOC_MP_FINAL_TIMES "\n" ORVEX_DOC_BCP_PARAMETERS "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_PLAIN_BATCH_RETURNS R"doc(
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
)doc" ORVEX_DOC_MP_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_bcp : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE R"doc(

)doc" ORVEX_DOC_TAYLOR_TOLERANCES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> out = ox.propagate_bcp_batch(states, np.array([1.0, 2.0]), ox.BCP_MU_EARTH_MOON,
...                              ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE,
...                              ox.BCP_SUN_ANGULAR_VELOCITY)
>>> out.shape
(2, 6))doc";

inline constexpr const char* propagate_bcp_with_stm = R"doc(propagate_bcp_with_stm(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate bicircular dynamics with a 6 × 6 STM.

Integrates the bicircular right-hand side and its variational equations
with the adaptive DOP853 integrator (not the Taylor one of
``propagate_bcp``, so the final states of the two may differ within the
tolerances).

Parameters
----------
state : sequence of float, length 6
    Initial state )doc" ORVEX_DOC_SYNODIC_FRAME R"doc(
)doc" ORVEX_DOC_MP_FINAL_TIME "\n" ORVEX_DOC_BCP_PARAMETERS "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_T_EVAL_PARAMETER "\n" ORVEX_DOC_EVENTS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_STM_RETURNS "\n" ORVEX_DOC_T_EVAL_RETURNS "\n" ORVEX_DOC_EVENTS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MP_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_bcp_with_stm_batch : Many states at once.
propagate_bcp : The state alone, on the Taylor integrator.

Notes
-----
)doc" ORVEX_DOC_MP_STM_NOTES "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state, stm = ox.propagate_bcp_with_stm(
...     [0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 1.0, ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN,
...     ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> round(float(np.linalg.det(stm)), 8)
1.0)doc";

inline constexpr const char* propagate_bcp_with_stm_batch = R"doc(propagate_bcp_with_stm_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate bicircular dynamics and STMs.

Row i is ``propagate_bcp_with_stm(states[i], final_times[i], mu, mu_sun,
rho_sun, omega_sun, ...)``, bit for bit, with the parameters, initial time
and tolerances shared.

Parameters
----------
)doc" ORVEX_DOC_MP_BATCH_STATES "\n" ORVEX_DOC_MP_FINAL_TIMES "\n" ORVEX_DOC_BCP_PARAMETERS "\n" ORVEX_DOC_MP_INITIAL_TIME "\n" ORVEX_DOC_TOLERANCE_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_BATCH_T_EVAL_PARAMETER "\n" ORVEX_DOC_BATCH_EVENTS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_MP_STM_BATCH_RETURNS R"doc(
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
)doc" ORVEX_DOC_MP_BATCH_RAISES "\n" ORVEX_DOC_T_EVAL_RAISES "\n" ORVEX_DOC_EVENTS_RAISES R"doc(

See Also
--------
propagate_bcp_with_stm : One state.

Notes
-----
)doc" ORVEX_DOC_BATCH_RULE "\n\n" ORVEX_DOC_T_EVAL_NOTES "\n\n" ORVEX_DOC_EVENTS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> finals, stms = ox.propagate_bcp_with_stm_batch(
...     states, np.array([1.0, 2.0]), ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN,
...     ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> finals.shape, stms.shape
((2, 6), (2, 6, 6)))doc";

}  // namespace orvex::py::doc
