// The docstrings of the dynamical models' right-hand sides, invariants and
// Pontryagin functions (src/python/dynamics.cpp).
#pragma once

#include "numerical.hpp"

namespace orvex::py::doc {

// Sections the model entries share.
#define ORVEX_DOC_STATES_ARRAY "states : array_like of float, shape (N, 6)\n" \
    "    One state per row, as ``state`` of the scalar form."

#define ORVEX_DOC_RHS_RETURNS "list of float, length 6\n" \
    "    The derivative ``[vx, vy, vz, ax, ay, az]``, in L / T and L / T^2."

#define ORVEX_DOC_RHS_BATCH_RETURNS "numpy.ndarray of float64, shape (N, 6)\n" \
    "    The derivative of each row."

#define ORVEX_DOC_MODEL_RAISES "ValueError\n" \
    "    If ``state`` does not hold 6 values (\"state: expected a sequence of\n" \
    "    length 6, got length 5\"), a value is not finite (\"state must be finite\", \"mu must be\n" \
    "    finite\", ...), or a parameter lies out of its range (\"invalid mu:\n" \
    "    ...\").\n" \
    "SingularGeometryError\n" \
    "    If the position sits on a singular point of the model (the centre, a\n" \
    "    primary, the Sun).\n" \
    "OverflowError\n" \
    "    If a distance's square or the result leaves the doubles."

#define ORVEX_DOC_STATES_RAISES "TypeError\n" \
    "    If ``states`` or another array argument cannot be read as an array of\n" \
    "    floats.\n" \
    "ValueError\n" \
    "    If ``states`` does not have the model's width (\"states: expected an\n" \
    "    array of shape (N, 6), got shape (...)\"), or another array does not\n" \
    "    hold one value (or row) per state (\"times: expected an array of shape\n" \
    "    (N,) to match states, got shape (...)\").\n" \
    ORVEX_DOC_WORKERS_RAISES

#define ORVEX_DOC_MODEL_BATCH_RAISES ORVEX_DOC_STATES_RAISES \
    "\n" \
    ORVEX_DOC_MODEL_RAISES

#define ORVEX_DOC_MODEL_BATCH_NOTES "Row i is the scalar form on ``states[i]``, bit for bit.\n" \
    "\n" \
    ORVEX_DOC_BATCH_RULE

// Kepler, CR3BP, BCP.

inline constexpr const char* kepler_rhs = R"doc(kepler_rhs(state, mu)
--

Evaluate two-body Cartesian dynamics.

Parameters
----------
state : sequence of float, length 6
    )doc" ORVEX_DOC_KEPLER_FRAME R"doc(
)doc" ORVEX_DOC_KEPLER_MU R"doc(

Returns
-------
)doc" ORVEX_DOC_RHS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MODEL_RAISES R"doc(

See Also
--------
kepler_rhs_batch : Many states at once.
propagate_kepler_dynamics : Its numerical integration.

Notes
-----
)doc" ORVEX_DOC_KEPLER_MODEL R"doc(
The model is autonomous and evaluated at time 0.

Examples
--------
>>> import orvex_native as ox
>>> d = ox.kepler_rhs([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)
>>> d == [0.0, 1.0, 0.0, -1.0, 0.0, 0.0]
True)doc";

inline constexpr const char* kepler_rhs_batch = R"doc(kepler_rhs_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate two-body Cartesian dynamics.

Parameters
----------
)doc" ORVEX_DOC_STATES_ARRAY "\n" ORVEX_DOC_KEPLER_MU "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_RHS_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_MODEL_BATCH_RAISES R"doc(

See Also
--------
kepler_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_MODEL_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0], [2.0, 0.0, 0.0, 0.0, 0.5, 0.0]])
>>> ox.kepler_rhs_batch(states, 1.0)[:, 3].tolist()
[-1.0, -0.25])doc";

inline constexpr const char* cr3bp_rhs = R"doc(cr3bp_rhs(state, mu)
--

Evaluate circular restricted three-body dynamics in the synodic frame.

Parameters
----------
state : sequence of float, length 6
    )doc" ORVEX_DOC_SYNODIC_FRAME R"doc(
)doc" ORVEX_DOC_CR3BP_MU R"doc(

Returns
-------
)doc" ORVEX_DOC_RHS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MODEL_RAISES R"doc(

See Also
--------
cr3bp_rhs_batch : Many states at once.
propagate_cr3bp : Its numerical integration.
cr3bp_jacobi_constant : The model's integral of motion.

Notes
-----
)doc" ORVEX_DOC_CR3BP_MODEL R"doc( Both ends of mu's range are accepted.

Examples
--------
With mu = 0 the model is two-body motion seen from the rotating frame,
where a circular orbit of unit radius stands still:

>>> import orvex_native as ox
>>> ox.cr3bp_rhs([0.0, 1.0, 0.0, 0.0, 0.0, 0.0], 0.0) == [0.0] * 6
True)doc";

inline constexpr const char* cr3bp_rhs_batch = R"doc(cr3bp_rhs_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate CR3BP dynamics.

Parameters
----------
)doc" ORVEX_DOC_STATES_ARRAY "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_RHS_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_MODEL_BATCH_RAISES R"doc(

See Also
--------
cr3bp_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_MODEL_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.9, 0.0, 0.1, 0.0, 0.1, 0.0]])
>>> out = ox.cr3bp_rhs_batch(states, ox.CR3BP_MU_EARTH_MOON)
>>> out[0].tolist() == ox.cr3bp_rhs(states[0].tolist(), ox.CR3BP_MU_EARTH_MOON)
True)doc";

inline constexpr const char* bcp_rhs = R"doc(bcp_rhs(time, state, mu, mu_sun, rho_sun, omega_sun)
--

Evaluate bicircular dynamics in the Earth–Moon synodic frame.

Parameters
----------
time : float
    Time in the model's nondimensional unit; finite. It sets the Sun's
    phase, omega_sun * time.
state : sequence of float, length 6
    )doc" ORVEX_DOC_SYNODIC_FRAME R"doc(
)doc" ORVEX_DOC_BCP_PARAMETERS R"doc(

Returns
-------
)doc" ORVEX_DOC_RHS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_MODEL_RAISES R"doc(

See Also
--------
bcp_rhs_batch : Many states at once.
propagate_bcp : Its numerical integration.
cr3bp_rhs : Without the Sun.

Notes
-----
)doc" ORVEX_DOC_BCP_MODEL R"doc(

Examples
--------
Without the Sun's mass the model is the CR3BP:

>>> import orvex_native as ox
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> mu = ox.BCP_MU_EARTH_MOON
>>> sun = (0.0, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> ox.bcp_rhs(0.3, state, mu, *sun) == ox.cr3bp_rhs(state, mu)
True)doc";

inline constexpr const char* bcp_rhs_batch = R"doc(bcp_rhs_batch(times, states, mu, mu_sun, rho_sun, omega_sun, workers=0, *, status=False)
--

Batch-evaluate bicircular dynamics.

Parameters
----------
times : array_like of float, shape (N,)
    The time of each row; finite.
)doc" ORVEX_DOC_STATES_ARRAY "\n" ORVEX_DOC_BCP_PARAMETERS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_RHS_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_MODEL_BATCH_RAISES R"doc(

See Also
--------
bcp_rhs : One state.

Notes
-----
Row i is ``bcp_rhs(times[i], states[i], ...)``, bit for bit.

)doc" ORVEX_DOC_BATCH_RULE R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> sun = (ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> out = ox.bcp_rhs_batch(np.array([0.0, 1.0]), states, ox.BCP_MU_EARTH_MOON, *sun)
>>> bool(out[0, 3] != out[1, 3])
True)doc";

#define ORVEX_DOC_POTENTIAL_NOTES "The effective potential is\n" \
    "Omega = (x^2 + y^2) / 2 + (1 - mu) / r1 + mu / r2, taken positive, and\n" \
    "the Jacobi constant C = 2 Omega - |v|^2, r1 and r2 the distances to the\n" \
    "primaries. C is constant along every CR3BP arc. The velocity must be\n" \
    "finite although Omega does not read it."

#define ORVEX_DOC_CR3BP_STATE_PARAMETERS "state : sequence of float, length 6\n" \
    "    " \
    ORVEX_DOC_SYNODIC_FRAME \
    "\n" \
    ORVEX_DOC_CR3BP_MU

inline constexpr const char* cr3bp_effective_potential = R"doc(cr3bp_effective_potential(state, mu)
--

Evaluate the positive CR3BP effective potential.

Parameters
----------
)doc" ORVEX_DOC_CR3BP_STATE_PARAMETERS R"doc(

Returns
-------
float
    Omega, in the model's nondimensional units.

Raises
------
)doc" ORVEX_DOC_MODEL_RAISES R"doc(

See Also
--------
cr3bp_jacobi_constant : 2 Omega - |v|^2.
cr3bp_effective_potential_batch : Many states at once.

Notes
-----
)doc" ORVEX_DOC_POTENTIAL_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> omega = ox.cr3bp_effective_potential(state, mu)
>>> abs(ox.cr3bp_jacobi_constant(state, mu) - (2.0 * omega - 0.2 ** 2)) < 1e-14
True)doc";

inline constexpr const char* cr3bp_effective_potential_batch = R"doc(cr3bp_effective_potential_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate the CR3BP effective potential.

Parameters
----------
)doc" ORVEX_DOC_STATES_ARRAY "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    Omega of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_MODEL_BATCH_RAISES R"doc(

See Also
--------
cr3bp_effective_potential : One state.

Notes
-----
)doc" ORVEX_DOC_MODEL_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.8, 0.0, 0.0, 0.0, 0.3, 0.0]])
>>> out = ox.cr3bp_effective_potential_batch(states, ox.CR3BP_MU_EARTH_MOON)
>>> bool(out[0] == out[1])
True)doc";

inline constexpr const char* cr3bp_jacobi_constant = R"doc(cr3bp_jacobi_constant(state, mu)
--

Evaluate the CR3BP Jacobi constant.

Parameters
----------
)doc" ORVEX_DOC_CR3BP_STATE_PARAMETERS R"doc(

Returns
-------
float
    C = 2 Omega - |v|^2, in the model's nondimensional units.

Raises
------
)doc" ORVEX_DOC_MODEL_RAISES R"doc(

See Also
--------
cr3bp_effective_potential : Omega.
cr3bp_jacobi_constant_batch : Many states at once.

Notes
-----
)doc" ORVEX_DOC_POTENTIAL_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> round(ox.cr3bp_jacobi_constant([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 0.0), 12)
3.1)doc";

inline constexpr const char* cr3bp_jacobi_constant_batch = R"doc(cr3bp_jacobi_constant_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate the CR3BP Jacobi constant.

Parameters
----------
)doc" ORVEX_DOC_STATES_ARRAY "\n" ORVEX_DOC_CR3BP_MU "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    C of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_MODEL_BATCH_RAISES R"doc(

See Also
--------
cr3bp_jacobi_constant : One state.

Notes
-----
)doc" ORVEX_DOC_MODEL_BATCH_NOTES R"doc(

Examples
--------
The constant is kept along a propagated arc:

>>> import orvex_native as ox
>>> import numpy as np
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> start = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 3)
>>> arcs = ox.propagate_cr3bp_batch(start, np.array([0.5, 1.0, 2.0]), mu)
>>> c = ox.cr3bp_jacobi_constant_batch(np.vstack([start[:1], arcs]), mu)
>>> bool(np.ptp(c) < 1e-10)
True)doc";

// Zero-order-hold models.

#define ORVEX_DOC_THRUST_PARAMETERS "thrust : float\n" \
    "    Thrust T in the normalized units; finite, not otherwise checked."

#define ORVEX_DOC_THRUST_ARRAYS "thrust : array_like of float, shape (N,)\n" \
    "    The thrust of each row."

#define ORVEX_DOC_ZOH_RHS_RAISES "ValueError\n" \
    "    If ``state`` or a thrusted model's direction (checked first) has the\n" \
    "    wrong length (\"state: expected a sequence of length 7, got length\n" \
    "    6\"), a value\n" \
    "    is not finite (\"state must be finite\", \"parameters must be finite\"), or\n" \
    "    the model refuses the state (a mass or semilatus rectum not positive, a\n" \
    "    CR3BP mu outside [0, 1]).\n" \
    "SingularGeometryError\n" \
    "    If the state sits on a singular point of the model (the centre, a\n" \
    "    primary, a zero radial denominator, a sail state without angular\n" \
    "    momentum).\n" \
    "OverflowError\n" \
    "    If a radius's square or the derivative leaves the doubles."

#define ORVEX_DOC_ZOH_RHS_BATCH_RAISES ORVEX_DOC_STATES_RAISES \
    "\n" \
    ORVEX_DOC_ZOH_RHS_RAISES

#define ORVEX_DOC_MASS_FLOW_NOTES "The thrust acceleration is T d / m with the direction d used as given (its\n" \
    "length scales the thrust); the mass flow is m' = -(c T) exp(-1 / (m 1e16)),\n" \
    "so for m = 1, T = 1, c = 1 it is -0.9999999999999999, and it tapers to zero\n" \
    "only as m nears 1e-16. The model is autonomous and evaluated at time 0."

#define ORVEX_DOC_ZOH_RHS_RETURNS "list of float, length 7\n" \
    "    The derivative of each state component, in state order."

#define ORVEX_DOC_ZOH_RHS_BATCH_RETURNS "numpy.ndarray of float64, shape (N, 7)\n" \
    "    The derivative of each row."

#define ORVEX_DOC_ZOH_BATCH_NOTES "Row i is the scalar form on ``states[i]`` with ``thrust[i]`` and\n" \
    "``direction[i]``, the constants shared, bit for bit.\n" \
    "\n" \
    ORVEX_DOC_BATCH_RULE

inline constexpr const char* zoh_kepler_rhs = R"doc(zoh_kepler_rhs(state, thrust, direction, mass_flow_coefficient)
--

Evaluate normalized seven-state low-thrust Kepler dynamics.

Parameters
----------
state : sequence of float, length 7
    )doc" ORVEX_DOC_ZOH_CARTESIAN_STATE R"doc(
)doc" ORVEX_DOC_THRUST_PARAMETERS R"doc(
direction : sequence of float, length 3
    Thrust direction in the inertial frame, used as given (not normalized).
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RHS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_RAISES R"doc(

See Also
--------
zoh_kepler_rhs_batch : Many states at once.
propagate_zoh_kepler : A schedule of such segments.

Notes
-----
r'' = -r / |r|^3 + T d / m (mu = 1).
)doc" ORVEX_DOC_MASS_FLOW_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
>>> d = ox.zoh_kepler_rhs(state, 0.0, [1.0, 0.0, 0.0], 0.1)
>>> d == [0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0]
True
>>> ox.zoh_kepler_rhs(state, 1.0, [1.0, 0.0, 0.0], 1.0)[3::3]
[0.0, -0.9999999999999999])doc";

inline constexpr const char* zoh_kepler_rhs_batch = R"doc(zoh_kepler_rhs_batch(states, thrust, direction, mass_flow_coefficient, workers=0, *, status=False)
--

Batch-evaluate normalized low-thrust Kepler dynamics.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``zoh_kepler_rhs``.
)doc" ORVEX_DOC_THRUST_ARRAYS R"doc(
direction : array_like of float, shape (N, 3)
    The thrust direction of each row.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RAISES R"doc(

See Also
--------
zoh_kepler_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]] * 2)
>>> out = ox.zoh_kepler_rhs_batch(states, np.array([0.0, 0.5]),
...                               np.array([[1.0, 0.0, 0.0]] * 2), 0.1)
>>> out[:, 3].tolist()
[-1.0, -0.5])doc";

inline constexpr const char* zoh_cr3bp_rhs = R"doc(zoh_cr3bp_rhs(state, thrust, direction, mass_flow_coefficient, mu)
--

Evaluate seven-state low-thrust CR3BP dynamics.

Parameters
----------
state : sequence of float, length 7
    )doc" ORVEX_DOC_ZOH_CR3BP_STATE R"doc(
)doc" ORVEX_DOC_THRUST_PARAMETERS R"doc(
direction : sequence of float, length 3
    Thrust direction in the rotating frame, used as given.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_CR3BP_MU R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RHS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_RAISES R"doc(

See Also
--------
zoh_cr3bp_rhs_batch : Many states at once.
cr3bp_rhs : Without thrust or mass.
propagate_zoh_cr3bp : A schedule of such segments.

Notes
-----
The CR3BP acceleration (see ``cr3bp_rhs``) plus T d / m.
)doc" ORVEX_DOC_MASS_FLOW_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]
>>> out = ox.zoh_cr3bp_rhs(state, 0.0, [1.0, 0.0, 0.0], 0.1, mu)
>>> out[:6] == ox.cr3bp_rhs([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], mu)
True)doc";

inline constexpr const char* zoh_cr3bp_rhs_batch = R"doc(zoh_cr3bp_rhs_batch(states, thrust, direction, mass_flow_coefficient, mu, workers=0, *, status=False)
--

Batch-evaluate low-thrust CR3BP dynamics.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``zoh_cr3bp_rhs``.
)doc" ORVEX_DOC_THRUST_ARRAYS R"doc(
direction : array_like of float, shape (N, 3)
    The thrust direction of each row.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_ZOH_CR3BP_MU "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RAISES R"doc(

See Also
--------
zoh_cr3bp_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]] * 2)
>>> out = ox.zoh_cr3bp_rhs_batch(states, np.array([0.0, 0.01]),
...                              np.array([[0.0, 1.0, 0.0]] * 2), 0.1,
...                              ox.CR3BP_MU_EARTH_MOON)
>>> round(float(out[1, 4] - out[0, 4]), 12)
0.01)doc";

inline constexpr const char* zoh_equinoctial_rhs = R"doc(zoh_equinoctial_rhs(state, thrust, rtn_direction, mass_flow_coefficient)
--

Evaluate normalized modified-equinoctial low-thrust dynamics.

Parameters
----------
state : sequence of float, length 7
    )doc" ORVEX_DOC_ZOH_EQUINOCTIAL_STATE R"doc(
)doc" ORVEX_DOC_THRUST_PARAMETERS R"doc(
rtn_direction : sequence of float, length 3
    Thrust direction in the radial, transverse and normal frame, used as
    given.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RHS_RETURNS R"doc(

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_RAISES R"doc(

See Also
--------
zoh_equinoctial_rhs_batch : Many states at once.
propagate_zoh_equinoctial : A schedule of such segments.

Notes
-----
Gauss's variational equations with mu = 1: with w = 1 + f cos L + g sin L,
the elements move by the thrust acceleration T d / m and the true longitude
also drifts at w^2 / p^(3/2). A negative w (a hyperbolic state past its
asymptote) is evaluated; w = 0 is refused.
)doc" ORVEX_DOC_MASS_FLOW_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> circular = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]
>>> ox.zoh_equinoctial_rhs(circular, 0.0, [0.0, 1.0, 0.0], 0.1)
[0.0, 0.0, 0.0, 0.0, 0.0, 1.0, -0.0])doc";

inline constexpr const char* zoh_equinoctial_rhs_batch = R"doc(zoh_equinoctial_rhs_batch(states, thrust, rtn_direction, mass_flow_coefficient, workers=0, *, status=False)
--

Batch-evaluate modified-equinoctial low-thrust dynamics.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``zoh_equinoctial_rhs``.
)doc" ORVEX_DOC_THRUST_ARRAYS R"doc(
rtn_direction : array_like of float, shape (N, 3)
    The RTN thrust direction of each row.
)doc" ORVEX_DOC_MASS_FLOW_COEFFICIENT "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RETURNS R"doc(
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RAISES R"doc(

See Also
--------
zoh_equinoctial_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_ZOH_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]] * 2)
>>> out = ox.zoh_equinoctial_rhs_batch(states, np.array([0.0, 0.01]),
...                                    np.array([[0.0, 1.0, 0.0]] * 2), 0.1)
>>> [round(float(v), 12) for v in out[:, 0]]
[0.0, 0.02])doc";

#define ORVEX_DOC_SAIL_NOTES "The acceleration is -r / |r|^3 + (lightness cos^2(alpha) / |r|^2)\n" \
    "(cos(alpha) r_hat + sin(alpha) cos(beta) h_hat + sin(alpha) sin(beta)\n" \
    "(h_hat x r_hat)), h the angular momentum: alpha = 0 faces the Sun (pure\n" \
    "radial push), alpha = pi/2 is edge-on (gravity alone), and beta turns the\n" \
    "transverse part from the orbit normal (beta = 0) towards h_hat x r_hat\n" \
    "(beta = pi/2). The model is autonomous and evaluated at time 0."

inline constexpr const char* zoh_solar_sail_rhs = R"doc(zoh_solar_sail_rhs(state, alpha, beta, lightness)
--

Evaluate normalized ideal solar-sail dynamics.

Parameters
----------
state : sequence of float, length 6
    )doc" ORVEX_DOC_ZOH_SAIL_STATE R"doc(
alpha : float
    Cone angle of the sail normal from the Sun line, in radians; finite.
beta : float
    Clock angle about the Sun line, in radians; finite.
)doc" ORVEX_DOC_LIGHTNESS R"doc(

Returns
-------
list of float, length 6
    The derivative ``[vx, vy, vz, ax, ay, az]``.

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_RAISES R"doc(

See Also
--------
zoh_solar_sail_rhs_batch : Many states at once.
propagate_zoh_solar_sail : A schedule of attitudes.

Notes
-----
)doc" ORVEX_DOC_SAIL_NOTES R"doc(

Examples
--------
Facing the Sun with lightness 1, light pressure cancels gravity:

>>> import orvex_native as ox
>>> ox.zoh_solar_sail_rhs([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 0.0, 0.0, 1.0)[3:]
[0.0, 0.0, 0.0])doc";

inline constexpr const char* zoh_solar_sail_rhs_batch = R"doc(zoh_solar_sail_rhs_batch(states, alpha, beta, lightness, workers=0, *, status=False)
--

Batch-evaluate ideal solar-sail dynamics.

Parameters
----------
states : array_like of float, shape (N, 6)
    One state per row, as ``state`` of ``zoh_solar_sail_rhs``.
alpha : array_like of float, shape (N,)
    The cone angle of each row, in radians.
beta : array_like of float, shape (N,)
    The clock angle of each row, in radians.
)doc" ORVEX_DOC_LIGHTNESS "\n" ORVEX_DOC_WORKERS_PARAMETER "\n" ORVEX_DOC_STATUS_PARAMETER R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    The derivative of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_ZOH_RHS_BATCH_RAISES R"doc(

See Also
--------
zoh_solar_sail_rhs : One state.

Notes
-----
Row i is the scalar form on ``states[i]``, ``alpha[i]`` and ``beta[i]``,
the lightness shared, bit for bit.

)doc" ORVEX_DOC_BATCH_RULE R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]] * 2)
>>> out = ox.zoh_solar_sail_rhs_batch(states, np.array([0.0, math.pi / 2]),
...                                   np.zeros(2), 1.0)
>>> [round(float(v), 12) for v in out[:, 3]]
[0.0, -1.0])doc";

// Pontryagin functions.

#define ORVEX_DOC_PONTRYAGIN_CARTESIAN_STATE "state : sequence of float, length 14\n" \
    "    " \
    ORVEX_DOC_PONTRYAGIN_CARTESIAN_ORDER \
    "\n" \
    ORVEX_DOC_OPTIMALITY_PARAMETERS

#define ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_STATE "state : sequence of float, length 14\n" \
    "    " \
    ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_ORDER \
    "\n" \
    ORVEX_DOC_OPTIMALITY_PARAMETERS

#define ORVEX_DOC_PONTRYAGIN_STATES "states : array_like of float, shape (N, 14)\n" \
    "    One state and costate per row, as ``state`` of the scalar form.\n" \
    ORVEX_DOC_OPTIMALITY_PARAMETERS \
    "\n" \
    ORVEX_DOC_WORKERS_PARAMETER \
    "\n" \
    ORVEX_DOC_STATUS_PARAMETER

#define ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES ORVEX_DOC_OPTIMALITY_RAISES \
    "\n" \
    "ValueError\n" \
    "    Also if the state does not hold 14 values, a value is not finite\n" \
    "    (\"state must be finite\"), the mass is not positive, or (equinoctial) p\n" \
    "    is not positive. Parameters are checked before the state.\n" \
    "SingularGeometryError\n" \
    "    If the position is at the centre (Cartesian), the radial denominator\n" \
    "    1 + f cos L + g sin L is zero (equinoctial), or the primer vector is\n" \
    "    zero (all velocity costates zero, or all element costates).\n" \
    "OverflowError\n" \
    "    If the radius's square, the control or the result leaves the doubles."

#define ORVEX_DOC_PONTRYAGIN_BATCH_RAISES ORVEX_DOC_STATES_RAISES \
    "\n" \
    ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES

#define ORVEX_DOC_PONTRYAGIN_BATCH_NOTES "Row i is the scalar form on ``states[i]``, the mode and parameters\n" \
    "shared, bit for bit.\n" \
    "\n" \
    ORVEX_DOC_BATCH_RULE

#define ORVEX_DOC_PONTRYAGIN_CONTROL_NOTES "The thrust direction is minus the unit primer vector p; the switching\n" \
    "function is S = 1 - (c |p| / m) / lambda0 - lm / lambda0 in mass-optimal\n" \
    "mode, S = -(c |p| / m) / lambda0 - lm / lambda0 in time-optimal mode (c the\n" \
    "exhaust velocity). Time-optimal: the throttle is exactly 1. Mass-optimal:\n" \
    "the throttle is the root in (0, 1) of S u (1 - u) = barrier (1 - 2 u),\n" \
    "which tends to the bang-bang rule (0 for S > 0, 1 for S < 0) as the barrier\n" \
    "shrinks, and is 0.5 at S = 0."

#define ORVEX_DOC_PONTRYAGIN_HAMILTONIAN_NOTES "H = L + sum_i l_i f_i over the seven state components, f the state\n" \
    "dynamics under the minimizing control (throttle u) and L the running cost\n" \
    "lambda0 T / c, times (u - barrier log(u (1 - u))) in mass-optimal mode\n" \
    "(time-optimal: T / c). The systems are autonomous, so H is constant along\n" \
    "an extremal. In mass-optimal mode a throttle that rounds to exactly 0 or 1\n" \
    "(a large |S| against a small barrier) makes log(0): OverflowError, not a\n" \
    "value."

#define ORVEX_DOC_PONTRYAGIN_RHS_NOTES "The state derivatives are the equations of motion under the minimizing\n" \
    "control; the costate derivatives are -(df/dx)^T l, the 7 x 7 Jacobian exact\n" \
    "by forward-mode differentiation at fixed control. The system is autonomous\n" \
    "and evaluated at time 0."

inline constexpr const char* pontryagin_cartesian_rhs = R"doc(pontryagin_cartesian_rhs(state, optimality, parameters)
--

Evaluate Cartesian Pontryagin state/costate dynamics.

State order is `[x,y,z,vx,vy,vz,m,lx,ly,lz,lvx,lvy,lvz,lm]`.
Mass-optimal parameters are `[mu, thrust, exhaust_velocity, barrier,
lambda0]`; time-optimal parameters are `[mu, thrust, exhaust_velocity]`.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_CARTESIAN_STATE R"doc(

Returns
-------
list of float, length 14
    The derivatives of the state and costates, in the order of ``state``.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES R"doc(

See Also
--------
pontryagin_cartesian_rhs_batch : Many states at once.
pontryagin_cartesian_control : The control used.
propagate_pontryagin_cartesian : Its numerical integration.

Notes
-----
r'' = -mu r / |r|^3 + (T u / m) d and m' = -T u / c (no taper near zero
mass, unlike the equinoctial system).
)doc" ORVEX_DOC_PONTRYAGIN_RHS_NOTES R"doc(

Examples
--------
The position derivatives are the velocities, and the velocity costates
move by minus the position costates:

>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...          0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]
>>> d = ox.pontryagin_cartesian_rhs(state, ox.Optimality.Time, [1.0, 0.01, 1.0])
>>> d[:3] == state[3:6], d[10:13] == [-0.1, -0.2, -0.0]
(True, True))doc";

inline constexpr const char* pontryagin_cartesian_rhs_batch = R"doc(pontryagin_cartesian_rhs_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate Cartesian Pontryagin dynamics.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_STATES R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    The derivatives of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES R"doc(

See Also
--------
pontryagin_cartesian_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]] * 2)
>>> ox.pontryagin_cartesian_rhs_batch(states, ox.Optimality.Mass,
...                                   [1.0, 0.01, 1.0, 0.1, 1.0]).shape
(2, 14))doc";

inline constexpr const char* pontryagin_equinoctial_rhs = R"doc(pontryagin_equinoctial_rhs(state, optimality, parameters)
--

Evaluate modified-equinoctial Pontryagin state/costate dynamics.

State order is `[p,f,g,h,k,L,m,lp,lf,lg,lh,lk,lL,lm]`. Parameter
order follows [`pontryagin_cartesian_rhs`].

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_STATE R"doc(

Returns
-------
list of float, length 14
    The derivatives of the state and costates, in the order of ``state``.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES R"doc(

See Also
--------
pontryagin_equinoctial_rhs_batch : Many states at once.
pontryagin_equinoctial_control : The control used.
propagate_pontryagin_equinoctial : Its numerical integration.

Notes
-----
Gauss's variational equations (with mu) under the thrust acceleration
(T u / m) d, d in RTN; m' = exp(-1 / (m 1e10)) (-T u / c), a factor that
equals 1 within 1e-10 for masses of order 1 and drives the flow to zero as
m nears zero.
)doc" ORVEX_DOC_PONTRYAGIN_RHS_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...          0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]
>>> d = ox.pontryagin_equinoctial_rhs(state, ox.Optimality.Time, [1.0, 0.0, 1.0])
>>> d[:5] == [0.0] * 5, d[6]
(True, -0.0))doc";

inline constexpr const char* pontryagin_equinoctial_rhs_batch = R"doc(pontryagin_equinoctial_rhs_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate modified-equinoctial Pontryagin dynamics.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_STATES R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    The derivatives of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES R"doc(

See Also
--------
pontryagin_equinoctial_rhs : One state.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...                     0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]] * 2)
>>> ox.pontryagin_equinoctial_rhs_batch(states, ox.Optimality.Time,
...                                     [1.0, 0.01, 1.0]).shape
(2, 14))doc";

inline constexpr const char* pontryagin_cartesian_control = R"doc(pontryagin_cartesian_control(state, optimality, parameters)
--

Return `(throttle, direction, switching_function)` for Cartesian
Pontryagin dynamics.

The control that minimizes the Hamiltonian at the state; the primer
vector is the velocity costates ``[lvx, lvy, lvz]``.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_CARTESIAN_STATE R"doc(

Returns
-------
throttle : float
    u in [0, 1] (exactly 1 in time-optimal mode).
direction : list of float, length 3
    The unit thrust direction in the inertial frame.
switching_function : float
    S; see Notes.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES R"doc(

See Also
--------
pontryagin_cartesian_control_batch : Many states at once.
pontryagin_cartesian_hamiltonian : The Hamiltonian it minimizes.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_CONTROL_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...          0.0, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0]
>>> throttle, direction, s = ox.pontryagin_cartesian_control(
...     state, ox.Optimality.Mass, [1.0, 0.01, 1.0, 0.1, 1.0])
>>> [d + 0.0 for d in direction], round(s, 12), round(throttle, 12)
([0.0, 1.0, 0.0], 0.5, 0.161483519287))doc";

inline constexpr const char* pontryagin_cartesian_control_batch = R"doc(pontryagin_cartesian_control_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate Cartesian Pontryagin controls.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_STATES R"doc(

Returns
-------
list of tuple
    One ``(throttle, direction, switching_function)`` per row, as the
    scalar form returns it.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES R"doc(

See Also
--------
pontryagin_cartesian_control : One state.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.0, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0]] * 2)
>>> [u for u, _, _ in ox.pontryagin_cartesian_control_batch(
...     states, ox.Optimality.Time, [1.0, 0.01, 1.0])]
[1.0, 1.0])doc";

inline constexpr const char* pontryagin_equinoctial_control = R"doc(pontryagin_equinoctial_control(state, optimality, parameters)
--

Return `(throttle, RTN direction, switching_function)` for
modified-equinoctial Pontryagin dynamics.

The control that minimizes the Hamiltonian at the state; the primer
vector is B^T ``[lp, lf, lg, lh, lk, lL]``, B the 6 x 3 Gauss matrix of
the elements' response to a radial, transverse and normal acceleration.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_STATE R"doc(

Returns
-------
throttle : float
    u in [0, 1] (exactly 1 in time-optimal mode).
direction : list of float, length 3
    The unit thrust direction in the radial, transverse and normal frame.
switching_function : float
    S; see Notes.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES R"doc(

See Also
--------
pontryagin_equinoctial_control_batch : Many states at once.
pontryagin_equinoctial_hamiltonian : The Hamiltonian it minimizes.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_CONTROL_NOTES R"doc(

Examples
--------
On a circular orbit a costate on p alone asks for thrust against the
flight direction:

>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0,
...          1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]
>>> _, direction, _ = ox.pontryagin_equinoctial_control(
...     state, ox.Optimality.Time, [1.0, 0.01, 1.0])
>>> [round(v, 12) + 0.0 for v in direction]
[0.0, -1.0, 0.0])doc";

inline constexpr const char* pontryagin_equinoctial_control_batch = R"doc(pontryagin_equinoctial_control_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate modified-equinoctial Pontryagin controls.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_STATES R"doc(

Returns
-------
list of tuple
    One ``(throttle, direction, switching_function)`` per row, as the
    scalar form returns it.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES R"doc(

See Also
--------
pontryagin_equinoctial_control : One state.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0,
...                     1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]] * 3)
>>> len(ox.pontryagin_equinoctial_control_batch(states, ox.Optimality.Time,
...                                             [1.0, 0.01, 1.0]))
3)doc";

inline constexpr const char* pontryagin_cartesian_hamiltonian = R"doc(pontryagin_cartesian_hamiltonian(state, optimality, parameters)
--

Evaluate the minimized Cartesian Pontryagin Hamiltonian.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_CARTESIAN_STATE R"doc(

Returns
-------
float
    H at the state, under the minimizing control.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES R"doc(

See Also
--------
pontryagin_cartesian_hamiltonian_batch : Many states at once.
pontryagin_cartesian_control : The minimizing control.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_HAMILTONIAN_NOTES R"doc(

Examples
--------
In time-optimal mode H = T / c + l . f:

>>> import orvex_native as ox
>>> import numpy as np
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...          0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]
>>> parameters = [1.0, 0.01, 2.0]
>>> h = ox.pontryagin_cartesian_hamiltonian(state, ox.Optimality.Time, parameters)
>>> f = ox.pontryagin_cartesian_rhs(state, ox.Optimality.Time, parameters)[:7]
>>> abs(h - (0.01 / 2.0 + float(np.dot(state[7:], f)))) < 1e-15
True)doc";

inline constexpr const char* pontryagin_cartesian_hamiltonian_batch = R"doc(pontryagin_cartesian_hamiltonian_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate minimized Cartesian Pontryagin Hamiltonians.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_STATES R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    H of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES R"doc(

See Also
--------
pontryagin_cartesian_hamiltonian : One state.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]] * 2)
>>> ox.pontryagin_cartesian_hamiltonian_batch(states, ox.Optimality.Mass,
...                                           [1.0, 0.01, 1.0, 0.1, 1.0]).shape
(2,))doc";

inline constexpr const char* pontryagin_equinoctial_hamiltonian = R"doc(pontryagin_equinoctial_hamiltonian(state, optimality, parameters)
--

Evaluate the minimized modified-equinoctial Pontryagin Hamiltonian.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_STATE R"doc(

Returns
-------
float
    H at the state, under the minimizing control.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_FUNCTION_RAISES R"doc(

See Also
--------
pontryagin_equinoctial_hamiltonian_batch : Many states at once.
pontryagin_equinoctial_control : The minimizing control.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_HAMILTONIAN_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...          0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]
>>> h = ox.pontryagin_equinoctial_hamiltonian(state, ox.Optimality.Mass,
...                                           [1.0, 0.01, 1.0, 0.1, 1.0])
>>> isinstance(h, float)
True)doc";

inline constexpr const char* pontryagin_equinoctial_hamiltonian_batch = R"doc(pontryagin_equinoctial_hamiltonian_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate minimized equinoctial Pontryagin Hamiltonians.

Parameters
----------
)doc" ORVEX_DOC_PONTRYAGIN_STATES R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    H of each row.
(results, status) : tuple, with ``status=True``
    The results above, each refused case's values NaN (None where a case's
    result is an object or a list), and `status`, a numpy.ndarray of int8
    of shape (N,): 0 for a case answered (its values bit for bit the scalar
    form's), else the code of the error the scalar form raises for it (1
    invalid value, 2 not finite, 3 singular geometry, 4 not converged, 5
    dimension mismatch, 7 overflow, 8 integration). Errors of the whole
    call still raise: shapes, `workers`, a shared value such as `mu` that
    no case can use, a capability the provider lacks.

Raises
------
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_RAISES R"doc(

See Also
--------
pontryagin_equinoctial_hamiltonian : One state.

Notes
-----
)doc" ORVEX_DOC_PONTRYAGIN_BATCH_NOTES R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...                     0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]] * 2)
>>> h = ox.pontryagin_equinoctial_hamiltonian_batch(states, ox.Optimality.Time,
...                                                 [1.0, 0.01, 1.0])
>>> bool(h[0] == h[1])
True)doc";

}  // namespace orvex::py::doc
