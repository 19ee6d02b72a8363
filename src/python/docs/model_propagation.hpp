// The docstrings of the numerical propagations of the uncontrolled models
// (src/python/model_propagation.cpp).
#pragma once

#include "references.hpp"
#include "numerical.hpp"
#include "trajectory.hpp"
#include "events.hpp"

namespace orvex::py::doc {

// Parameters and sections every propagation of the three models shares.
inline constexpr char mp_final_time[] = R"doc(final_time : float
    Time to propagate to, in the time unit of the state; finite. It may
    precede ``initial_time`` (a backward run); equal, the state comes back
    unchanged.)doc";

// Batch form of mp_final_time, with one entry per row of states, so its length must equal N;
// mp_batch_raises gives the shape message for a mismatch. Each row runs as its own scalar call, so
// within one batch some rows may run forward and others backward.
inline constexpr char mp_final_times[] = R"doc(final_times : array_like of float, shape (N,)
    Time to propagate each row to; finite.)doc";

// All twelve propagations join this entry, and each signature line shows the same default of 0.0.
// The two-body and CR3BP right-hand sides have no time term, so shifting both times by the same
// amount leaves their result unchanged: 0 to 1 gives the same state as 5 to 6. In the bicircular
// model the Sun starts at phase omega_sun * initial_time, so the same shift changes the run.
inline constexpr char mp_initial_time[] = R"doc(initial_time : float, default 0.0
    Time of the initial state(s); finite. Only the bicircular model reads it
    (the Sun's phase); the others are autonomous.)doc";

// Batch form of the scalar state parameter. The frame text is not repeated here; it refers back to
// the scalar docstring, which joins kepler_frame or synodic_frame. Row i pairs with
// final_times[i], so states of shape (3, 6) need three final times.
inline constexpr char mp_batch_states[] = R"doc(states : array_like of float, shape (N, 6)
    One initial state per row, in the frame and units of the scalar form's
    ``state``.)doc";

// Raises section of the six scalar propagations, and through mp_batch_raises of the six batch ones
// too. The raw text ends in a newline, so integration_raises, joined right after it, starts its
// IntegrationError entry on a line of its own. The entries quote error messages word for word, so
// any change to those messages needs a change here as well.
inline constexpr auto mp_raises = join(R"doc(ValueError
    If a state does not hold 6 values ("state: expected a sequence of
    length 6, got length 5"); if a time, the state or a parameter is not finite
    ("initial_state must be finite", ...); if a model parameter lies out of
    its range ("invalid mu: ..."); if a tolerance or ``maximum_step`` is not
    finite and positive.
SingularGeometryError
    If the initial state sits on a singular point of the model (the centre,
    a primary, the Sun), or a step meets one exactly.
OverflowError
    If the model's acceleration leaves the doubles.
)doc", integration_raises);

// Batch Raises section, in this order: the batch's own TypeError and shape ValueError, then
// workers_raises (negative workers give an OverflowError, more than 1024 a ValueError), then every
// scalar entry of mp_raises. The first raw text ends in a newline, and the separator adds one
// after workers_raises, which has none, so each entry begins a fresh line. For example, states of
// shape (4, 6) with three final times report "got shape (3,)".
inline constexpr auto mp_batch_raises = join(R"doc(TypeError
    If ``states`` or ``final_times`` cannot be read as an array of floats.
ValueError
    If ``states`` is not of shape (N, 6), or ``final_times`` does not hold
    N values ("final_times: expected an array of shape (N,) to match
    states, got shape (...)").
)doc", workers_raises, R"doc(
)doc", mp_raises);

// Notes of the three scalar STM propagations only. The variational equations add 36 components to
// the state's 6, so DOP853 sizes each step on a 42-component error norm, and the matrix alone can
// force a smaller step even when the state would pass. The blank line at the end of the raw text
// separates this paragraph from the joined dop853_tolerances.
inline constexpr auto mp_stm_notes = join(R"doc(The matrix is dx(final_time) / dx(initial_time), row i the final component
i, column j the initial component j, integrated with the state as the
model's variational equations (analytic Jacobians of the right-hand side).
The 36 matrix entries enter the step's error norm with the state's 6
components.

)doc", dop853_tolerances);

// Returns of the scalar STM forms, which return a pair; the examples unpack it as state, stm. Row
// i is the final component and column j the initial one, so stm[0][3] is d x(final_time) / d
// vx(initial_time).
inline constexpr char mp_stm_returns[] = R"doc(state : list of float, length 6
    The state at ``final_time``, in the frame and units of ``state``.
stm : list of list of float, shape (6, 6)
    The state-transition matrix, as a list of rows.)doc";

// Batch form of mp_stm_returns. The Python lists become float64 arrays with the row index as the
// first axis, and stms[i] holds the same 6 × 6 matrix the scalar call returns for row i.
inline constexpr char mp_stm_batch_returns[] = R"doc(states : numpy.ndarray of float64, shape (N, 6)
    The state of each row at its final time.
stms : numpy.ndarray of float64, shape (N, 6, 6)
    The state-transition matrix of each row.)doc";

// Returns of the three plain scalar propagations: the state alone, as a list, with no matrix. The
// state keeps the input's frame, so a synodic state comes back synodic.
inline constexpr char mp_plain_returns[] = R"doc(list of float, length 6
    The state at ``final_time``, in the frame and units of ``state``.)doc";

// Batch form of mp_plain_returns: N rows give shape (N, 6), as the (2, 6) of the two-body batch
// example shows.
inline constexpr char mp_plain_batch_returns[] = R"doc(numpy.ndarray of float64, shape (N, 6)
    The state of each row at its final time.)doc";

// Two-body.

inline constexpr auto propagate_kepler_dynamics_text = join(R"doc(propagate_kepler_dynamics(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Adaptively propagate evaluated two-body dynamics.

Integrates the two-body right-hand side numerically with the adaptive
Taylor-series integrator. For the exact two-body solution use
``propagate_lagrangian``; this function is the numerical reference and the
template of the other models' propagations.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc", kepler_frame, R"doc(
)doc", mp_final_time, R"doc(
)doc", kepler_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", mp_plain_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_kepler_dynamics_batch : Many states at once.
propagate_kepler_dynamics_with_stm : With the state-transition matrix.
propagate_lagrangian : The analytic two-body propagation.

Notes
-----
)doc", kepler_model, R"doc(

)doc", taylor_tolerances, R"doc(

)doc", jorba_zou_reference, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
One period of a circular orbit comes back to its start:

>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
>>> final = ox.propagate_kepler_dynamics(state, 2.0 * math.pi, 1.0)
>>> bool(np.allclose(final, state, atol=1e-10))
True)doc");
// Pointer view of the joined two-body text. The inline constexpr object has static storage and one
// address in every translation unit, so this pointer stays valid for the whole program. All twelve
// docstrings here use the same text-and-pointer pair. Each text's first line repeats the Python
// signature with its defaults, so renaming or reordering a binding's arguments means editing that
// line too. The example works because a circular orbit with mu = 1, radius 1 and speed 1 has
// period 2π.
inline constexpr const char* propagate_kepler_dynamics = propagate_kepler_dynamics_text.data();

// Batch two-body docstring. Its signature adds workers before the star and status after it, and
// mu, initial_time and the tolerances are shared by all rows. The example traces row 0: with a
// period of 2π, the circular orbit after π is half a turn on, at (-1, 0, 0) moving at (0, -1, 0).
inline constexpr auto propagate_kepler_dynamics_batch_text = join(R"doc(propagate_kepler_dynamics_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate evaluated two-body dynamics.

Row i is ``propagate_kepler_dynamics(states[i], final_times[i], mu, ...)``,
bit for bit, with the parameters, initial time and tolerances shared.

Parameters
----------
)doc", mp_batch_states, R"doc(
)doc", mp_final_times, R"doc(
)doc", kepler_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", mp_plain_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_kepler_dynamics : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", taylor_tolerances, R"doc(

)doc", jorba_zou_reference, R"doc(

)doc", trajectory_option_notes, R"doc(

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
True)doc");
inline constexpr const char* propagate_kepler_dynamics_batch = propagate_kepler_dynamics_batch_text.data();

// Two-body STM docstring. It runs on DOP853 where propagate_kepler_dynamics runs on the Taylor
// method, so it joins mp_stm_notes, which embeds dop853_tolerances, in place of taylor_tolerances
// and jorba_zou_reference. Every text here that joins taylor_tolerances, whose last line cites
// [1]_, also joins jorba_zou_reference right after it. The example's determinant is 1 because the
// two-body flow is Hamiltonian; rounding to 8 places hides the integration error.
inline constexpr auto propagate_kepler_dynamics_with_stm_text = join(R"doc(propagate_kepler_dynamics_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate evaluated two-body dynamics with a 6 × 6 STM.

Integrates the two-body right-hand side and its variational equations with
the adaptive DOP853 integrator (not the Taylor one of
``propagate_kepler_dynamics``, so the final states of the two may differ
within the tolerances).

Parameters
----------
state : sequence of float, length 6
    Initial state )doc", kepler_frame, R"doc(
)doc", mp_final_time, R"doc(
)doc", kepler_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", mp_stm_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_kepler_dynamics_with_stm_batch : Many states at once.
state_transition_matrix_lagrangian : The analytic two-body matrix.

Notes
-----
)doc", mp_stm_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state, stm = ox.propagate_kepler_dynamics_with_stm(
...     [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0, 1.0)
>>> np.shape(stm)
(6, 6)
>>> round(float(np.linalg.det(stm)), 8)
1.0)doc");
inline constexpr const char* propagate_kepler_dynamics_with_stm = propagate_kepler_dynamics_with_stm_text.data();

// Batch two-body STM docstring; its Notes join batch_rule and trajectory_option_notes but not
// mp_stm_notes. The example repeats one circular state three times, with final times 0.5, 1.0 and
// 1.5, giving finals of shape (3, 6) and stms of shape (3, 6, 6).
inline constexpr auto propagate_kepler_dynamics_with_stm_batch_text = join(R"doc(propagate_kepler_dynamics_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate evaluated two-body dynamics and STMs.

Row i is ``propagate_kepler_dynamics_with_stm(states[i], final_times[i],
mu, ...)``, bit for bit, with the parameters, initial time and tolerances
shared.

Parameters
----------
)doc", mp_batch_states, R"doc(
)doc", mp_final_times, R"doc(
)doc", kepler_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", mp_stm_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_kepler_dynamics_with_stm : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]] * 3)
>>> finals, stms = ox.propagate_kepler_dynamics_with_stm_batch(
...     states, np.array([0.5, 1.0, 1.5]), 1.0)
>>> finals.shape, stms.shape
((3, 6), (3, 6, 6)))doc");
inline constexpr const char* propagate_kepler_dynamics_with_stm_batch = propagate_kepler_dynamics_with_stm_batch_text.data();

// CR3BP.

inline constexpr auto propagate_cr3bp_text = join(R"doc(propagate_cr3bp(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Adaptively propagate CR3BP dynamics.

Integrates the circular restricted three-body right-hand side with the
adaptive Taylor-series integrator.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc", synodic_frame, R"doc(
)doc", mp_final_time, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", mp_plain_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_cr3bp_batch : Many states at once.
propagate_cr3bp_with_stm : With the state-transition matrix.
cr3bp_jacobi_constant : The model's integral of motion.

Notes
-----
)doc", cr3bp_model, R"doc(

)doc", taylor_tolerances, R"doc(

)doc", jorba_zou_reference, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
The Jacobi constant is kept along the arc:

>>> import orvex_native as ox
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> final = ox.propagate_cr3bp(state, 2.0, mu)
>>> c0 = ox.cr3bp_jacobi_constant(state, mu)
>>> abs(ox.cr3bp_jacobi_constant(final, mu) - c0) < 1e-10
True)doc");
// Pointer to the scalar CR3BP docstring. Its text differs from the two-body one in synodic_frame,
// cr3bp_mu and cr3bp_model. The example starts at [0.8, 0, 0, 0, 0.2, 0], on the x axis between
// the primaries, and checks that the Jacobi constant drifts by less than 1e-10 over two time
// units.
inline constexpr const char* propagate_cr3bp = propagate_cr3bp_text.data();

inline constexpr auto propagate_cr3bp_batch_text = join(R"doc(propagate_cr3bp_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate CR3BP dynamics.

Row i is ``propagate_cr3bp(states[i], final_times[i], mu, ...)``, bit for
bit, with the parameters, initial time and tolerances shared.

Parameters
----------
)doc", mp_batch_states, R"doc(
)doc", mp_final_times, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", mp_plain_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_cr3bp : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", taylor_tolerances, R"doc(

)doc", jorba_zou_reference, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.82, 0.0, 0.0, 0.0, 0.2, 0.0]])
>>> ox.propagate_cr3bp_batch(states, np.array([1.0, 2.0]), ox.CR3BP_MU_EARTH_MOON).shape
(2, 6))doc");
inline constexpr const char* propagate_cr3bp_batch = propagate_cr3bp_batch_text.data();

inline constexpr auto propagate_cr3bp_with_stm_text = join(R"doc(propagate_cr3bp_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate CR3BP dynamics with a 6 × 6 STM.

Integrates the CR3BP right-hand side and its variational equations with
the adaptive DOP853 integrator (not the Taylor one of ``propagate_cr3bp``,
so the final states of the two may differ within the tolerances). The
matrix is what a differential correction of periodic orbits needs.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc", synodic_frame, R"doc(
)doc", mp_final_time, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", mp_stm_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_cr3bp_with_stm_batch : Many states at once.
propagate_cr3bp : The state alone, on the Taylor integrator.

Notes
-----
)doc", mp_stm_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
The matrix of a Hamiltonian flow has determinant 1:

>>> import orvex_native as ox
>>> import numpy as np
>>> state, stm = ox.propagate_cr3bp_with_stm([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 1.0,
...                                          ox.CR3BP_MU_EARTH_MOON)
>>> round(float(np.linalg.det(stm)), 8)
1.0)doc");
inline constexpr const char* propagate_cr3bp_with_stm = propagate_cr3bp_with_stm_text.data();

// Batch CR3BP STM docstring. As in the other STM batches, its Notes carry only batch_rule and
// trajectory_option_notes; the example's two identical rows give stms of shape (2, 6, 6).
inline constexpr auto propagate_cr3bp_with_stm_batch_text = join(R"doc(propagate_cr3bp_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate CR3BP dynamics and STMs.

Row i is ``propagate_cr3bp_with_stm(states[i], final_times[i], mu, ...)``,
bit for bit, with the parameters, initial time and tolerances shared.

Parameters
----------
)doc", mp_batch_states, R"doc(
)doc", mp_final_times, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", mp_stm_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_cr3bp_with_stm : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> finals, stms = ox.propagate_cr3bp_with_stm_batch(
...     states, np.array([1.0, 2.0]), ox.CR3BP_MU_EARTH_MOON)
>>> stms.shape
(2, 6, 6))doc");
inline constexpr const char* propagate_cr3bp_with_stm_batch = propagate_cr3bp_with_stm_batch_text.data();

// Bicircular problem.

inline constexpr auto propagate_bcp_text = join(R"doc(propagate_bcp(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Adaptively propagate time-dependent bicircular dynamics.

Integrates the bicircular right-hand side with the adaptive Taylor-series
integrator. The model depends on time through the Sun's phase, so
``initial_time`` matters.

Parameters
----------
state : sequence of float, length 6
    Initial state )doc", synodic_frame, R"doc(
)doc", mp_final_time, R"doc(
)doc", bcp_parameters, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", mp_plain_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_bcp_batch : Many states at once.
propagate_bcp_with_stm : With the state-transition matrix.
propagate_cr3bp : Without the Sun.

Notes
-----
)doc", bcp_model, R"doc(

)doc", taylor_tolerances, R"doc(

)doc", jorba_zou_reference, R"doc(

)doc", trajectory_option_notes, R"doc(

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
True)doc");
// Pointer to the scalar bicircular docstring. Its example sets mu_sun = 0, which removes both Sun
// terms of bcp_model. The Sun's distance and angular velocity are still passed, yet the result
// matches propagate_cr3bp with the same mu to 1e-12.
inline constexpr const char* propagate_bcp = propagate_bcp_text.data();

// Batch bicircular docstring. The four-entry bcp_parameters block stands where the other models
// join a single mu entry, and those four values, like initial_time, are shared by every row.
inline constexpr auto propagate_bcp_batch_text = join(R"doc(propagate_bcp_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate bicircular dynamics.

Row i is ``propagate_bcp(states[i], final_times[i], mu, mu_sun, rho_sun,
omega_sun, ...)``, bit for bit, with the parameters, initial time and
tolerances shared.

Parameters
----------
)doc", mp_batch_states, R"doc(
)doc", mp_final_times, R"doc(
)doc", bcp_parameters, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", mp_plain_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_bcp : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", taylor_tolerances, R"doc(

)doc", jorba_zou_reference, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> out = ox.propagate_bcp_batch(states, np.array([1.0, 2.0]), ox.BCP_MU_EARTH_MOON,
...                              ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE,
...                              ox.BCP_SUN_ANGULAR_VELOCITY)
>>> out.shape
(2, 6))doc");
inline constexpr const char* propagate_bcp_batch = propagate_bcp_batch_text.data();

// Bicircular STM docstring. It joins mp_stm_notes, so DOP853 rather than the Taylor method drives
// it, and initial_time still sets the Sun's phase for the state and the matrix alike.
inline constexpr auto propagate_bcp_with_stm_text = join(R"doc(propagate_bcp_with_stm(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, *, t_eval=None, events=None)
--

Propagate bicircular dynamics with a 6 × 6 STM.

Integrates the bicircular right-hand side and its variational equations
with the adaptive DOP853 integrator (not the Taylor one of
``propagate_bcp``, so the final states of the two may differ within the
tolerances).

Parameters
----------
state : sequence of float, length 6
    Initial state )doc", synodic_frame, R"doc(
)doc", mp_final_time, R"doc(
)doc", bcp_parameters, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", trajectory_option_parameters, R"doc(

Returns
-------
)doc", mp_stm_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_bcp_with_stm_batch : Many states at once.
propagate_bcp : The state alone, on the Taylor integrator.

Notes
-----
)doc", mp_stm_notes, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> state, stm = ox.propagate_bcp_with_stm(
...     [0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 1.0, ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN,
...     ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> round(float(np.linalg.det(stm)), 8)
1.0)doc");
inline constexpr const char* propagate_bcp_with_stm = propagate_bcp_with_stm_text.data();

// Batch bicircular STM docstring, the last composed text here. Its example passes the four model
// parameters positionally, in the order bcp_parameters lists them.
inline constexpr auto propagate_bcp_with_stm_batch_text = join(R"doc(propagate_bcp_with_stm_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0, *, t_eval=None, events=None, status=False)
--

Batch-propagate bicircular dynamics and STMs.

Row i is ``propagate_bcp_with_stm(states[i], final_times[i], mu, mu_sun,
rho_sun, omega_sun, ...)``, bit for bit, with the parameters, initial time
and tolerances shared.

Parameters
----------
)doc", mp_batch_states, R"doc(
)doc", mp_final_times, R"doc(
)doc", bcp_parameters, R"doc(
)doc", mp_initial_time, R"doc(
)doc", tolerance_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_trajectory_option_parameters, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", mp_stm_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(
)doc", trajectory_option_returns, R"doc(

Raises
------
)doc", mp_batch_raises, R"doc(
)doc", trajectory_option_raises, R"doc(

See Also
--------
propagate_bcp_with_stm : One state.

Notes
-----
)doc", batch_rule, R"doc(

)doc", trajectory_option_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> finals, stms = ox.propagate_bcp_with_stm_batch(
...     states, np.array([1.0, 2.0]), ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN,
...     ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> finals.shape, stms.shape
((2, 6), (2, 6, 6)))doc");
// Last of the twelve pointer constants. Each constant's name here matches the Python function
// name, and only the joined object carries the _text suffix.
inline constexpr const char* propagate_bcp_with_stm_batch = propagate_bcp_with_stm_batch_text.data();

}  // namespace orvex::py::doc
