// The docstrings of the dynamical models' right-hand sides, invariants and
// Pontryagin functions (src/python/dynamics.cpp).
#pragma once

#include "numerical.hpp"

namespace orvex::py::doc {

// Sections the model entries share.
inline constexpr char states_array[] = R"doc(states : array_like of float, shape (N, 6)
    One state per row, as ``state`` of the scalar form.)doc";

// Returns entry shared by kepler_rhs, cr3bp_rhs and bcp_rhs; zoh_solar_sail_rhs writes its own
// six-value entry without the units line.
inline constexpr char rhs_returns[] = R"doc(list of float, length 6
    The derivative ``[vx, vy, vz, ax, ay, az]``, in L / T and L / T^2.)doc";

// Returns entry shared by the six-state batches (Kepler, CR3BP, BCP, sail); each batch follows it
// with batch_status_returns, so the plain result comes first and the ``status=True`` tuple second.
inline constexpr char rhs_batch_returns[] = R"doc(numpy.ndarray of float64, shape (N, 6)
    The derivative of each row.)doc";

// Raises section of the six-state scalar functions, the effective potential and the Jacobi
// constant; the batches reuse it through model_batch_raises, after the errors that only arrays and
// `workers` can cause.
inline constexpr char model_raises[] = R"doc(ValueError
    If ``state`` does not hold 6 values ("state: expected a sequence of
    length 6, got length 5"), a value is not finite ("state must be finite", "mu must be
    finite", ...), or a parameter lies out of its range ("invalid mu:
    ...").
SingularGeometryError
    If the position sits on a singular point of the model (the centre, a
    primary, the Sun).
OverflowError
    If a distance's square or the result leaves the doubles.)doc";

// The errors only a batch can raise, reading and shaping its arrays, followed directly by
// workers_raises from numerical.hpp; the raw string's closing newline starts workers_raises on its
// own line. Each model_batch_raises, zoh_rhs_batch_raises and pontryagin_function_batch_raises
// starts with this text.
inline constexpr auto states_raises = join(R"doc(TypeError
    If ``states`` or another array argument cannot be read as an array of
    floats.
ValueError
    If ``states`` does not have the model's width ("states: expected an
    array of shape (N, 6), got shape (...)"), or another array does not
    hold one value (or row) per state.
)doc", workers_raises);

// The order is whole-call errors first, then the per-case errors of the scalar form; the single
// newline between them starts model_raises on a fresh line with no blank line, as the entries of a
// numpydoc Raises section are written.
inline constexpr auto model_batch_raises = join(states_raises, R"doc(
)doc", model_raises);

// One sentence, a blank line, then batch_rule (batch_fails_whole plus its status sentence). Only
// batches whose one per-row argument is ``states`` use it; bcp, sail and the thrusted models write
// their own first sentence because their rows also read times, angles or thrust.
inline constexpr auto model_batch_notes = join(R"doc(Row i is the scalar form on ``states[i]``, bit for bit.

)doc", batch_rule);

// Kepler, CR3BP, BCP.

inline constexpr auto kepler_rhs_text = join(R"doc(kepler_rhs(state, mu)
--

Evaluate two-body Cartesian dynamics.

Parameters
----------
state : sequence of float, length 6
    )doc", kepler_frame, R"doc(
)doc", kepler_mu, R"doc(

Returns
-------
)doc", rhs_returns, R"doc(

Raises
------
)doc", model_raises, R"doc(

See Also
--------
kepler_rhs_batch : Many states at once.
propagate_kepler_dynamics : Its numerical integration.

Notes
-----
)doc", kepler_model, R"doc(
The model is autonomous and evaluated at time 0.

Examples
--------
>>> import orvex_native as ox
>>> d = ox.kepler_rhs([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)
>>> d == [0.0, 1.0, 0.0, -1.0, 0.0, 0.0]
True)doc");
// The pointer refers to the inline constexpr array above, which has static storage, so it stays
// valid for the whole run and can be handed to the binding as a plain C string.
inline constexpr const char* kepler_rhs = kepler_rhs_text.data();

// The first line and the ``--`` line follow CPython's text-signature form for builtins: the
// interpreter takes the signature from them and keeps the rest as the docstring. The example's
// second row has |r| = 2, so its x acceleration is -1 / 2^2 = -0.25.
inline constexpr auto kepler_rhs_batch_text = join(R"doc(kepler_rhs_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate two-body Cartesian dynamics.

Parameters
----------
)doc", states_array, R"doc(
)doc", kepler_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", model_batch_raises, R"doc(

See Also
--------
kepler_rhs : One state.

Notes
-----
)doc", model_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0], [2.0, 0.0, 0.0, 0.0, 0.5, 0.0]])
>>> ox.kepler_rhs_batch(states, 1.0)[:, 3].tolist()
[-1.0, -0.25])doc");
// Same static-storage pointer pattern as kepler_rhs; every ``*_text`` constant in this file has
// such a ``const char*`` beside it.
inline constexpr const char* kepler_rhs_batch = kepler_rhs_batch_text.data();

// The example: with mu = 0 and the state at (0, 1, 0) at rest in the rotating frame, the
// centrifugal term (0, 1, 0) cancels gravity -r / |r|^3 = (0, -1, 0), so every derivative is 0.
inline constexpr auto cr3bp_rhs_text = join(R"doc(cr3bp_rhs(state, mu)
--

Evaluate circular restricted three-body dynamics in the synodic frame.

Parameters
----------
state : sequence of float, length 6
    )doc", synodic_frame, R"doc(
)doc", cr3bp_mu, R"doc(

Returns
-------
)doc", rhs_returns, R"doc(

Raises
------
)doc", model_raises, R"doc(

See Also
--------
cr3bp_rhs_batch : Many states at once.
propagate_cr3bp : Its numerical integration.
cr3bp_jacobi_constant : The model's integral of motion.

Notes
-----
)doc", cr3bp_model, R"doc( Both ends of mu's range are accepted.

Examples
--------
With mu = 0 the model is two-body motion seen from the rotating frame,
where a circular orbit of unit radius stands still:

>>> import orvex_native as ox
>>> ox.cr3bp_rhs([0.0, 1.0, 0.0, 0.0, 0.0, 0.0], 0.0) == [0.0] * 6
True)doc");
// Pointer into cr3bp_rhs_text, valid for the program's lifetime.
inline constexpr const char* cr3bp_rhs = cr3bp_rhs_text.data();

// Shares states_array, model_batch_raises and model_batch_notes with the Kepler batch; only the mu
// entry and the example differ. The example checks row 0 against the scalar form, the bit-for-bit
// rule the Notes state.
inline constexpr auto cr3bp_rhs_batch_text = join(R"doc(cr3bp_rhs_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate CR3BP dynamics.

Parameters
----------
)doc", states_array, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", model_batch_raises, R"doc(

See Also
--------
cr3bp_rhs : One state.

Notes
-----
)doc", model_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.9, 0.0, 0.1, 0.0, 0.1, 0.0]])
>>> out = ox.cr3bp_rhs_batch(states, ox.CR3BP_MU_EARTH_MOON)
>>> out[0].tolist() == ox.cr3bp_rhs(states[0].tolist(), ox.CR3BP_MU_EARTH_MOON)
True)doc");
// Pointer into cr3bp_rhs_batch_text.
inline constexpr const char* cr3bp_rhs_batch = cr3bp_rhs_batch_text.data();

// bcp_parameters from numerical.hpp supplies the mu, mu_sun, rho_sun and omega_sun entries in one
// piece. The example passes mu_sun = 0.0 as the first of ``sun``, so the Sun adds nothing and the
// result equals cr3bp_rhs exactly.
inline constexpr auto bcp_rhs_text = join(R"doc(bcp_rhs(time, state, mu, mu_sun, rho_sun, omega_sun)
--

Evaluate bicircular dynamics in the Earth–Moon synodic frame.

Parameters
----------
time : float
    Time in the model's nondimensional unit; finite. It sets the Sun's
    phase, omega_sun * time.
state : sequence of float, length 6
    )doc", synodic_frame, R"doc(
)doc", bcp_parameters, R"doc(

Returns
-------
)doc", rhs_returns, R"doc(

Raises
------
)doc", model_raises, R"doc(

See Also
--------
bcp_rhs_batch : Many states at once.
propagate_bcp : Its numerical integration.
cr3bp_rhs : Without the Sun.

Notes
-----
)doc", bcp_model, R"doc(

Examples
--------
Without the Sun's mass the model is the CR3BP:

>>> import orvex_native as ox
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> mu = ox.BCP_MU_EARTH_MOON
>>> sun = (0.0, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> ox.bcp_rhs(0.3, state, mu, *sun) == ox.cr3bp_rhs(state, mu)
True)doc");
// Pointer into bcp_rhs_text.
inline constexpr const char* bcp_rhs = bcp_rhs_text.data();

// Writes its own Notes sentence instead of model_batch_notes, because each row also reads
// ``times[i]``. In the example the two rows share a state but differ in time, 0 and 1, so the
// Sun's phase omega_sun * time differs and so does the x acceleration.
inline constexpr auto bcp_rhs_batch_text = join(R"doc(bcp_rhs_batch(times, states, mu, mu_sun, rho_sun, omega_sun, workers=0, *, status=False)
--

Batch-evaluate bicircular dynamics.

Parameters
----------
times : array_like of float, shape (N,)
    The time of each row; finite.
)doc", states_array, R"doc(
)doc", bcp_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", model_batch_raises, R"doc(

See Also
--------
bcp_rhs : One state.

Notes
-----
Row i is ``bcp_rhs(times[i], states[i], ...)``, bit for bit.

)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0]] * 2)
>>> sun = (ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
>>> out = ox.bcp_rhs_batch(np.array([0.0, 1.0]), states, ox.BCP_MU_EARTH_MOON, *sun)
>>> bool(out[0, 3] != out[1, 3])
True)doc");
// Pointer into bcp_rhs_batch_text.
inline constexpr const char* bcp_rhs_batch = bcp_rhs_batch_text.data();

// Notes shared by the scalar potential and Jacobi constant. Worked with mu = 0 and the state [0.8,
// 0, 0, 0, 0.2, 0]: r1 = 0.8, Omega = 0.64 / 2 + 1 / 0.8 = 1.57, C = 2 * 1.57 - 0.04 = 3.1, the
// value the Jacobi example prints.
inline constexpr char potential_notes[] = R"doc(The effective potential is
Omega = (x^2 + y^2) / 2 + (1 - mu) / r1 + mu / r2, taken positive, and
the Jacobi constant C = 2 Omega - |v|^2, r1 and r2 the distances to the
primaries. C is constant along every CR3BP arc. The velocity must be
finite although Omega does not read it.)doc";

// The Parameters section of both scalar CR3BP integrals: the state entry with the synodic frame
// text under it, then the mu entry on the next line.
inline constexpr auto cr3bp_state_parameters = join(R"doc(state : sequence of float, length 6
    )doc", synodic_frame, R"doc(
)doc", cr3bp_mu);

// The example rebuilds C from Omega and the velocity: vy = 0.2 gives |v|^2 = 0.04, and the two
// results are compared to within 1e-14 rather than exactly.
inline constexpr auto cr3bp_effective_potential_text = join(R"doc(cr3bp_effective_potential(state, mu)
--

Evaluate the positive CR3BP effective potential.

Parameters
----------
)doc", cr3bp_state_parameters, R"doc(

Returns
-------
float
    Omega, in the model's nondimensional units.

Raises
------
)doc", model_raises, R"doc(

See Also
--------
cr3bp_jacobi_constant : 2 Omega - |v|^2.
cr3bp_effective_potential_batch : Many states at once.

Notes
-----
)doc", potential_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0]
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> omega = ox.cr3bp_effective_potential(state, mu)
>>> abs(ox.cr3bp_jacobi_constant(state, mu) - (2.0 * omega - 0.2 ** 2)) < 1e-14
True)doc");
// Pointer into cr3bp_effective_potential_text.
inline constexpr const char* cr3bp_effective_potential = cr3bp_effective_potential_text.data();

// The example's two rows differ only in vy (0.2 and 0.3); Omega does not read the velocity, so
// both results are equal.
inline constexpr auto cr3bp_effective_potential_batch_text = join(R"doc(cr3bp_effective_potential_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate the CR3BP effective potential.

Parameters
----------
)doc", states_array, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    Omega of each row.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", model_batch_raises, R"doc(

See Also
--------
cr3bp_effective_potential : One state.

Notes
-----
)doc", model_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0], [0.8, 0.0, 0.0, 0.0, 0.3, 0.0]])
>>> out = ox.cr3bp_effective_potential_batch(states, ox.CR3BP_MU_EARTH_MOON)
>>> bool(out[0] == out[1])
True)doc");
// Pointer into cr3bp_effective_potential_batch_text.
inline constexpr const char* cr3bp_effective_potential_batch = cr3bp_effective_potential_batch_text.data();

// round(..., 12) hides the last-bit error of 2 * 1.57 - 0.04 so the doctest prints exactly 3.1.
inline constexpr auto cr3bp_jacobi_constant_text = join(R"doc(cr3bp_jacobi_constant(state, mu)
--

Evaluate the CR3BP Jacobi constant.

Parameters
----------
)doc", cr3bp_state_parameters, R"doc(

Returns
-------
float
    C = 2 Omega - |v|^2, in the model's nondimensional units.

Raises
------
)doc", model_raises, R"doc(

See Also
--------
cr3bp_effective_potential : Omega.
cr3bp_jacobi_constant_batch : Many states at once.

Notes
-----
)doc", potential_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> round(ox.cr3bp_jacobi_constant([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], 0.0), 12)
3.1)doc");
// Pointer into cr3bp_jacobi_constant_text.
inline constexpr const char* cr3bp_jacobi_constant = cr3bp_jacobi_constant_text.data();

// The example stacks the start row on the three propagated states, four rows in all, and asserts
// their spread of C (np.ptp) stays below 1e-10, since the integration is numerical and C is kept
// only within its tolerance.
inline constexpr auto cr3bp_jacobi_constant_batch_text = join(R"doc(cr3bp_jacobi_constant_batch(states, mu, workers=0, *, status=False)
--

Batch-evaluate the CR3BP Jacobi constant.

Parameters
----------
)doc", states_array, R"doc(
)doc", cr3bp_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    C of each row.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", model_batch_raises, R"doc(

See Also
--------
cr3bp_jacobi_constant : One state.

Notes
-----
)doc", model_batch_notes, R"doc(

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
True)doc");
// Pointer into cr3bp_jacobi_constant_batch_text.
inline constexpr const char* cr3bp_jacobi_constant_batch = cr3bp_jacobi_constant_batch_text.data();

// Zero-order-hold models.

inline constexpr char thrust_parameters[] = R"doc(thrust : float
    Thrust T in the normalized units; finite, not otherwise checked.)doc";

// Per-row thrust of the thrusted batches; as states_raises says, it must hold one value per row of
// ``states``.
inline constexpr char thrust_arrays[] = R"doc(thrust : array_like of float, shape (N,)
    The thrust of each row.)doc";

// Raises section of the four zero-order-hold scalar functions, sail included. The direction's
// length is checked before the state's, so a call wrong in both reports the direction.
inline constexpr char zoh_rhs_raises[] = R"doc(ValueError
    If ``state`` or a thrusted model's direction (checked first) has the
    wrong length ("state: expected a sequence of length 7, got length
    6"), a value
    is not finite ("state must be finite", "parameters must be finite"), or
    the model refuses the state (a mass or semilatus rectum not positive, a
    CR3BP mu outside [0, 1]).
SingularGeometryError
    If the state sits on a singular point of the model (the centre, a
    primary, a zero radial denominator, a sail state without angular
    momentum).
OverflowError
    If a radius's square or the derivative leaves the doubles.)doc";

// Whole-call array and worker errors first, then the per-case errors of zoh_rhs_raises; used by
// the three thrusted batches and the sail batch.
inline constexpr auto zoh_rhs_batch_raises = join(states_raises, R"doc(
)doc", zoh_rhs_raises);

// Shared by the Kepler and CR3BP thrusted models. The exp factor is below 1e-16 short of 1 for
// masses of order 1; with m = 1 it becomes exp(-1e-16), which rounds to the double just under 1,
// hence the printed -0.9999999999999999.
inline constexpr char mass_flow_notes[] = R"doc(The thrust acceleration is T d / m with the direction d used as given (its
length scales the thrust); the mass flow is m' = -(c T) exp(-1 / (m 1e16)),
so for m = 1, T = 1, c = 1 it is -0.9999999999999999, and it tapers to zero
only as m nears 1e-16. The model is autonomous and evaluated at time 0.)doc";

// Seven values for the thrusted models; the sail model has six and writes its own entry.
inline constexpr char zoh_rhs_returns[] = R"doc(list of float, length 7
    The derivative of each state component, in state order.)doc";

// Shape (N, 7) entry of the three thrusted batches; the sail batch uses rhs_batch_returns, shape
// (N, 6).
inline constexpr char zoh_rhs_batch_returns[] = R"doc(numpy.ndarray of float64, shape (N, 7)
    The derivative of each row.)doc";

// Used by the three thrusted batches, whose rows read thrust and direction as well as the state;
// the sail batch writes its own because its per-row arguments are alpha and beta.
inline constexpr auto zoh_rhs_batch_notes = join(R"doc(Row i is the scalar form on ``states[i]`` with ``thrust[i]`` and
``direction[i]``, the constants shared, bit for bit.

)doc", batch_rule);

// In the second example T d / m = (1, 0, 0) cancels gravity -r / |r|^3 = (-1, 0, 0), so ax (index
// 3) is 0.0, and index 6 is the mass rate from mass_flow_notes; the slice [3::3] picks those two.
inline constexpr auto zoh_kepler_rhs_text = join(R"doc(zoh_kepler_rhs(state, thrust, direction, mass_flow_coefficient)
--

Evaluate normalized seven-state low-thrust Kepler dynamics.

Parameters
----------
state : sequence of float, length 7
    )doc", zoh_cartesian_state, R"doc(
)doc", thrust_parameters, R"doc(
direction : sequence of float, length 3
    Thrust direction in the inertial frame, used as given (not normalized).
)doc", mass_flow_coefficient, R"doc(

Returns
-------
)doc", zoh_rhs_returns, R"doc(

Raises
------
)doc", zoh_rhs_raises, R"doc(

See Also
--------
zoh_kepler_rhs_batch : Many states at once.
propagate_zoh_kepler : A schedule of such segments.

Notes
-----
r'' = -r / |r|^3 + T d / m (mu = 1).
)doc", mass_flow_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
>>> d = ox.zoh_kepler_rhs(state, 0.0, [1.0, 0.0, 0.0], 0.1)
>>> d == [0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0]
True
>>> ox.zoh_kepler_rhs(state, 1.0, [1.0, 0.0, 0.0], 1.0)[3::3]
[0.0, -0.9999999999999999])doc");
// Pointer into zoh_kepler_rhs_text.
inline constexpr const char* zoh_kepler_rhs = zoh_kepler_rhs_text.data();

// Example: both rows at r = (1, 0, 0) with direction (1, 0, 0) and m = 1, so ax = -1 + T gives
// -1.0 for T = 0 and -0.5 for T = 0.5.
inline constexpr auto zoh_kepler_rhs_batch_text = join(R"doc(zoh_kepler_rhs_batch(states, thrust, direction, mass_flow_coefficient, workers=0, *, status=False)
--

Batch-evaluate normalized low-thrust Kepler dynamics.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``zoh_kepler_rhs``.
)doc", thrust_arrays, R"doc(
direction : array_like of float, shape (N, 3)
    The thrust direction of each row.
)doc", mass_flow_coefficient, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", zoh_rhs_batch_raises, R"doc(

See Also
--------
zoh_kepler_rhs : One state.

Notes
-----
)doc", zoh_rhs_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]] * 2)
>>> out = ox.zoh_kepler_rhs_batch(states, np.array([0.0, 0.5]),
...                               np.array([[1.0, 0.0, 0.0]] * 2), 0.1)
>>> out[:, 3].tolist()
[-1.0, -0.5])doc");
// Pointer into zoh_kepler_rhs_batch_text.
inline constexpr const char* zoh_kepler_rhs_batch = zoh_kepler_rhs_batch_text.data();

// With thrust 0 the first six derivatives equal cr3bp_rhs on the same six values, which the
// example checks exactly; the seventh, the mass rate, is left out of the comparison.
inline constexpr auto zoh_cr3bp_rhs_text = join(R"doc(zoh_cr3bp_rhs(state, thrust, direction, mass_flow_coefficient, mu)
--

Evaluate seven-state low-thrust CR3BP dynamics.

Parameters
----------
state : sequence of float, length 7
    )doc", zoh_cr3bp_state, R"doc(
)doc", thrust_parameters, R"doc(
direction : sequence of float, length 3
    Thrust direction in the rotating frame, used as given.
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_cr3bp_mu, R"doc(

Returns
-------
)doc", zoh_rhs_returns, R"doc(

Raises
------
)doc", zoh_rhs_raises, R"doc(

See Also
--------
zoh_cr3bp_rhs_batch : Many states at once.
cr3bp_rhs : Without thrust or mass.
propagate_zoh_cr3bp : A schedule of such segments.

Notes
-----
The CR3BP acceleration (see ``cr3bp_rhs``) plus T d / m.
)doc", mass_flow_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> mu = ox.CR3BP_MU_EARTH_MOON
>>> state = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]
>>> out = ox.zoh_cr3bp_rhs(state, 0.0, [1.0, 0.0, 0.0], 0.1, mu)
>>> out[:6] == ox.cr3bp_rhs([0.8, 0.0, 0.0, 0.0, 0.2, 0.0], mu)
True)doc");
// Pointer into zoh_cr3bp_rhs_text.
inline constexpr const char* zoh_cr3bp_rhs = zoh_cr3bp_rhs_text.data();

// The rows differ only in thrust, 0 and 0.01, along (0, 1, 0) with m = 1, so ay differs by 0.01;
// rounding to 12 places removes the error of subtracting two larger accelerations.
inline constexpr auto zoh_cr3bp_rhs_batch_text = join(R"doc(zoh_cr3bp_rhs_batch(states, thrust, direction, mass_flow_coefficient, mu, workers=0, *, status=False)
--

Batch-evaluate low-thrust CR3BP dynamics.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``zoh_cr3bp_rhs``.
)doc", thrust_arrays, R"doc(
direction : array_like of float, shape (N, 3)
    The thrust direction of each row.
)doc", mass_flow_coefficient, R"doc(
)doc", zoh_cr3bp_mu, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", zoh_rhs_batch_raises, R"doc(

See Also
--------
zoh_cr3bp_rhs : One state.

Notes
-----
)doc", zoh_rhs_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]] * 2)
>>> out = ox.zoh_cr3bp_rhs_batch(states, np.array([0.0, 0.01]),
...                              np.array([[0.0, 1.0, 0.0]] * 2), 0.1,
...                              ox.CR3BP_MU_EARTH_MOON)
>>> round(float(out[1, 4] - out[0, 4]), 12)
0.01)doc");
// Pointer into zoh_cr3bp_rhs_batch_text.
inline constexpr const char* zoh_cr3bp_rhs_batch = zoh_cr3bp_rhs_batch_text.data();

// Example: a circular orbit with p = 1 and f = g = L = 0 has w = 1, so L drifts at 1 / 1^(3/2) =
// 1.0; with zero thrust the other elements stay still and the mass rate -(c * 0) is printed as
// -0.0.
inline constexpr auto zoh_equinoctial_rhs_text = join(R"doc(zoh_equinoctial_rhs(state, thrust, rtn_direction, mass_flow_coefficient)
--

Evaluate normalized modified-equinoctial low-thrust dynamics.

Parameters
----------
state : sequence of float, length 7
    )doc", zoh_equinoctial_state, R"doc(
)doc", thrust_parameters, R"doc(
rtn_direction : sequence of float, length 3
    Thrust direction in the radial, transverse and normal frame, used as
    given.
)doc", mass_flow_coefficient, R"doc(

Returns
-------
)doc", zoh_rhs_returns, R"doc(

Raises
------
)doc", zoh_rhs_raises, R"doc(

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
)doc", mass_flow_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> circular = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]
>>> ox.zoh_equinoctial_rhs(circular, 0.0, [0.0, 1.0, 0.0], 0.1)
[0.0, 0.0, 0.0, 0.0, 0.0, 1.0, -0.0])doc");
// Pointer into zoh_equinoctial_rhs_text.
inline constexpr const char* zoh_equinoctial_rhs = zoh_equinoctial_rhs_text.data();

// Example: on the circular orbit a transverse thrust of 0.01 with m = 1 moves p at 2 p sqrt(p) / w
// times that acceleration by Gauss's equations, 2 * 0.01 = 0.02; zero thrust leaves p still.
inline constexpr auto zoh_equinoctial_rhs_batch_text = join(R"doc(zoh_equinoctial_rhs_batch(states, thrust, rtn_direction, mass_flow_coefficient, workers=0, *, status=False)
--

Batch-evaluate modified-equinoctial low-thrust dynamics.

Parameters
----------
states : array_like of float, shape (N, 7)
    One state per row, as ``state`` of ``zoh_equinoctial_rhs``.
)doc", thrust_arrays, R"doc(
rtn_direction : array_like of float, shape (N, 3)
    The RTN thrust direction of each row.
)doc", mass_flow_coefficient, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", zoh_rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", zoh_rhs_batch_raises, R"doc(

See Also
--------
zoh_equinoctial_rhs : One state.

Notes
-----
)doc", zoh_rhs_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]] * 2)
>>> out = ox.zoh_equinoctial_rhs_batch(states, np.array([0.0, 0.01]),
...                                    np.array([[0.0, 1.0, 0.0]] * 2), 0.1)
>>> [round(float(v), 12) for v in out[:, 0]]
[0.0, 0.02])doc");
// Pointer into zoh_equinoctial_rhs_batch_text.
inline constexpr const char* zoh_equinoctial_rhs_batch = zoh_equinoctial_rhs_batch_text.data();

// Worked at |r| = 1 and lightness 1: alpha = 0 gives cos^2 = 1 and a push of +1 along r_hat
// against gravity -1, a net 0; alpha = pi/2 makes cos^2(alpha) about 4e-33, leaving gravity alone,
// -1.
inline constexpr char sail_notes[] = R"doc(The acceleration is -r / |r|^3 + (lightness cos^2(alpha) / |r|^2)
(cos(alpha) r_hat + sin(alpha) cos(beta) h_hat + sin(alpha) sin(beta)
(h_hat x r_hat)), h the angular momentum: alpha = 0 faces the Sun (pure
radial push), alpha = pi/2 is edge-on (gravity alone), and beta turns the
transverse part from the orbit normal (beta = 0) towards h_hat x r_hat
(beta = pi/2). The model is autonomous and evaluated at time 0.)doc";

// The sail state has six components, so it takes the six-value Returns written here, not
// zoh_rhs_returns, while it shares zoh_rhs_raises with the thrusted models.
inline constexpr auto zoh_solar_sail_rhs_text = join(R"doc(zoh_solar_sail_rhs(state, alpha, beta, lightness)
--

Evaluate normalized ideal solar-sail dynamics.

Parameters
----------
state : sequence of float, length 6
    )doc", zoh_sail_state, R"doc(
alpha : float
    Cone angle of the sail normal from the Sun line, in radians; finite.
beta : float
    Clock angle about the Sun line, in radians; finite.
)doc", lightness, R"doc(

Returns
-------
list of float, length 6
    The derivative ``[vx, vy, vz, ax, ay, az]``.

Raises
------
)doc", zoh_rhs_raises, R"doc(

See Also
--------
zoh_solar_sail_rhs_batch : Many states at once.
propagate_zoh_solar_sail : A schedule of attitudes.

Notes
-----
)doc", sail_notes, R"doc(

Examples
--------
Facing the Sun with lightness 1, light pressure cancels gravity:

>>> import orvex_native as ox
>>> ox.zoh_solar_sail_rhs([1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 0.0, 0.0, 1.0)[3:]
[0.0, 0.0, 0.0])doc");
// Pointer into zoh_solar_sail_rhs_text.
inline constexpr const char* zoh_solar_sail_rhs = zoh_solar_sail_rhs_text.data();

// The example's rows face the Sun (alpha = 0) and sit edge-on (alpha = pi/2); rounding to 12
// places turns the edge-on row's -1 plus about 4e-33 into exactly -1.0.
inline constexpr auto zoh_solar_sail_rhs_batch_text = join(R"doc(zoh_solar_sail_rhs_batch(states, alpha, beta, lightness, workers=0, *, status=False)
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
)doc", lightness, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
)doc", rhs_batch_returns, R"doc(
)doc", batch_status_returns, R"doc(

Raises
------
)doc", zoh_rhs_batch_raises, R"doc(

See Also
--------
zoh_solar_sail_rhs : One state.

Notes
-----
Row i is the scalar form on ``states[i]``, ``alpha[i]`` and ``beta[i]``,
the lightness shared, bit for bit.

)doc", batch_rule, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import math
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0]] * 2)
>>> out = ox.zoh_solar_sail_rhs_batch(states, np.array([0.0, math.pi / 2]),
...                                   np.zeros(2), 1.0)
>>> [round(float(v), 12) for v in out[:, 3]]
[0.0, -1.0])doc");
// Pointer into zoh_solar_sail_rhs_batch_text.
inline constexpr const char* zoh_solar_sail_rhs_batch = zoh_solar_sail_rhs_batch_text.data();

// Pontryagin functions.

inline constexpr auto pontryagin_cartesian_state = join(R"doc(state : sequence of float, length 14
    )doc", pontryagin_cartesian_order, R"doc(
)doc", optimality_parameters);

// Same shape as pontryagin_cartesian_state with the equinoctial order text; both put
// optimality_parameters on the line after the state entry, so the scalar Parameters sections list
// state, then the mode and parameters.
inline constexpr auto pontryagin_equinoctial_state = join(R"doc(state : sequence of float, length 14
    )doc", pontryagin_equinoctial_order, R"doc(
)doc", optimality_parameters);

// The whole Parameters section of every Pontryagin batch in one piece, ending with the workers and
// status entries, so each batch text inserts only this constant.
inline constexpr auto pontryagin_states = join(R"doc(states : array_like of float, shape (N, 14)
    One state and costate per row, as ``state`` of the scalar form.
)doc", optimality_parameters, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter);

// optimality_raises comes first and this text opens with a newline, so its "Also" entry reads as a
// continuation of the mode and parameter errors. Parameters are checked before the state, so a
// call with both wrong reports the parameters.
inline constexpr auto pontryagin_function_raises = join(optimality_raises, R"doc(
ValueError
    Also if the state does not hold 14 values, a value is not finite
    ("state must be finite"), the mass is not positive, or (equinoctial) p
    is not positive. Parameters are checked before the state.
SingularGeometryError
    If the position is at the centre (Cartesian), the radial denominator
    1 + f cos L + g sin L is zero (equinoctial), or the primer vector is
    zero (all velocity costates zero, or all element costates).
OverflowError
    If the radius's square, the control or the result leaves the doubles.)doc");

// Whole-call array and worker errors, then the per-case Pontryagin errors; used by all six
// Pontryagin batches.
inline constexpr auto pontryagin_function_batch_raises = join(states_raises, R"doc(
)doc", pontryagin_function_raises);

// Unlike model_batch_notes, it names the mode and parameters as shared by every row; the rows
// differ only in ``states``.
inline constexpr auto pontryagin_batch_notes = join(R"doc(Row i is the scalar form on ``states[i]``, the mode and parameters
shared, bit for bit.

)doc", batch_rule);

// At S = 0 the equation reduces to barrier (1 - 2 u) = 0, so u = 0.5 whatever the barrier. Worked
// with c = 1, |p| = 0.5, m = 1, lambda0 = 1, lm = 0: S = 1 - 0.5 = 0.5, and 0.5 u (1 - u) = 0.1 (1
// - 2 u) gives u = 0.7 - sqrt(0.29) = 0.161483519287, the control example's value.
inline constexpr char pontryagin_control_notes[] = R"doc(The thrust direction is minus the unit primer vector p; the switching
function is S = 1 - (c |p| / m) / lambda0 - lm / lambda0 in mass-optimal
mode, S = -(c |p| / m) / lambda0 - lm / lambda0 in time-optimal mode (c the
exhaust velocity). Time-optimal: the throttle is exactly 1. Mass-optimal:
the throttle is the root in (0, 1) of S u (1 - u) = barrier (1 - 2 u),
which tends to the bang-bang rule (0 for S > 0, 1 for S < 0) as the barrier
shrinks, and is 0.5 at S = 0.)doc";

// log(u (1 - u)) is finite only for u strictly inside (0, 1); a throttle of exactly 0 or 1 sends
// it to log 0, which surfaces as the OverflowError the text names.
inline constexpr char pontryagin_hamiltonian_notes[] = R"doc(H = L + sum_i l_i f_i over the seven state components, f the state
dynamics under the minimizing control (throttle u) and L the running cost
lambda0 T / c, times (u - barrier log(u (1 - u))) in mass-optimal mode
(time-optimal: T / c). The systems are autonomous, so H is constant along
an extremal. In mass-optimal mode a throttle that rounds to exactly 0 or 1
(a large |S| against a small barrier) makes log(0): OverflowError, not a
value.)doc";

// Shared by both Pontryagin right-hand sides; each precedes it with its own equations of motion
// and mass-flow line.
inline constexpr char pontryagin_rhs_notes[] = R"doc(The state derivatives are the equations of motion under the minimizing
control; the costate derivatives are -(df/dx)^T l, the 7 x 7 Jacobian exact
by forward-mode differentiation at fixed control. The system is autonomous
and evaluated at time 0.)doc";

// Example: with lvx = lvz = 0 and position costates (0.1, 0.2, 0), the velocity costates move by
// -(0.1, 0.2, 0); Python's -0.0 == 0.0 makes the comparison hold whatever sign the last zero has.
inline constexpr auto pontryagin_cartesian_rhs_text = join(R"doc(pontryagin_cartesian_rhs(state, optimality, parameters)
--

Evaluate Cartesian Pontryagin state/costate dynamics.

State order is `[x,y,z,vx,vy,vz,m,lx,ly,lz,lvx,lvy,lvz,lm]`.
Mass-optimal parameters are `[mu, thrust, exhaust_velocity, barrier,
lambda0]`; time-optimal parameters are `[mu, thrust, exhaust_velocity]`.

Parameters
----------
)doc", pontryagin_cartesian_state, R"doc(

Returns
-------
list of float, length 14
    The derivatives of the state and costates, in the order of ``state``.

Raises
------
)doc", pontryagin_function_raises, R"doc(

See Also
--------
pontryagin_cartesian_rhs_batch : Many states at once.
pontryagin_cartesian_control : The control used.
propagate_pontryagin_cartesian : Its numerical integration.

Notes
-----
r'' = -mu r / |r|^3 + (T u / m) d and m' = -T u / c (no taper near zero
mass, unlike the equinoctial system).
)doc", pontryagin_rhs_notes, R"doc(

Examples
--------
The position derivatives are the velocities, and the velocity costates
move by minus the position costates:

>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...          0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]
>>> d = ox.pontryagin_cartesian_rhs(state, ox.Optimality.Time, [1.0, 0.01, 1.0])
>>> d[:3] == state[3:6], d[10:13] == [-0.1, -0.2, -0.0]
(True, True))doc");
// Pointer into pontryagin_cartesian_rhs_text.
inline constexpr const char* pontryagin_cartesian_rhs = pontryagin_cartesian_rhs_text.data();

// Mass-optimal needs five parameters, [mu, thrust, exhaust_velocity, barrier, lambda0], as the
// example passes; time-optimal takes three.
inline constexpr auto pontryagin_cartesian_rhs_batch_text = join(R"doc(pontryagin_cartesian_rhs_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate Cartesian Pontryagin dynamics.

Parameters
----------
)doc", pontryagin_states, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    The derivatives of each row.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", pontryagin_function_batch_raises, R"doc(

See Also
--------
pontryagin_cartesian_rhs : One state.

Notes
-----
)doc", pontryagin_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]] * 2)
>>> ox.pontryagin_cartesian_rhs_batch(states, ox.Optimality.Mass,
...                                   [1.0, 0.01, 1.0, 0.1, 1.0]).shape
(2, 14))doc");
// Pointer into pontryagin_cartesian_rhs_batch_text.
inline constexpr const char* pontryagin_cartesian_rhs_batch = pontryagin_cartesian_rhs_batch_text.data();

// Example: zero thrust leaves the five elements p, f, g, h, k still, and the mass rate -(0 * u) /
// c times the taper prints as -0.0.
inline constexpr auto pontryagin_equinoctial_rhs_text = join(R"doc(pontryagin_equinoctial_rhs(state, optimality, parameters)
--

Evaluate modified-equinoctial Pontryagin state/costate dynamics.

State order is `[p,f,g,h,k,L,m,lp,lf,lg,lh,lk,lL,lm]`. Parameter
order follows [`pontryagin_cartesian_rhs`].

Parameters
----------
)doc", pontryagin_equinoctial_state, R"doc(

Returns
-------
list of float, length 14
    The derivatives of the state and costates, in the order of ``state``.

Raises
------
)doc", pontryagin_function_raises, R"doc(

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
)doc", pontryagin_rhs_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...          0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]
>>> d = ox.pontryagin_equinoctial_rhs(state, ox.Optimality.Time, [1.0, 0.0, 1.0])
>>> d[:5] == [0.0] * 5, d[6]
(True, -0.0))doc");
// Pointer into pontryagin_equinoctial_rhs_text.
inline constexpr const char* pontryagin_equinoctial_rhs = pontryagin_equinoctial_rhs_text.data();

// Same Parameters, Raises and Notes pieces as the Cartesian batch; only the scalar form it refers
// to and the example differ.
inline constexpr auto pontryagin_equinoctial_rhs_batch_text = join(R"doc(pontryagin_equinoctial_rhs_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate modified-equinoctial Pontryagin dynamics.

Parameters
----------
)doc", pontryagin_states, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 14)
    The derivatives of each row.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", pontryagin_function_batch_raises, R"doc(

See Also
--------
pontryagin_equinoctial_rhs : One state.

Notes
-----
)doc", pontryagin_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...                     0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]] * 2)
>>> ox.pontryagin_equinoctial_rhs_batch(states, ox.Optimality.Time,
...                                     [1.0, 0.01, 1.0]).shape
(2, 14))doc");
// Pointer into pontryagin_equinoctial_rhs_batch_text.
inline constexpr const char* pontryagin_equinoctial_rhs_batch = pontryagin_equinoctial_rhs_batch_text.data();

// Example: primer (0, -0.5, 0) gives direction -p / |p| = (0, 1, 0), with ``+ 0.0`` turning any
// -0.0 into 0.0; S and u follow the worked case in pontryagin_control_notes, 0.5 and
// 0.161483519287.
inline constexpr auto pontryagin_cartesian_control_text = join(R"doc(pontryagin_cartesian_control(state, optimality, parameters)
--

Return `(throttle, direction, switching_function)` for Cartesian
Pontryagin dynamics.

The control that minimizes the Hamiltonian at the state; the primer
vector is the velocity costates ``[lvx, lvy, lvz]``.

Parameters
----------
)doc", pontryagin_cartesian_state, R"doc(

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
)doc", pontryagin_function_raises, R"doc(

See Also
--------
pontryagin_cartesian_control_batch : Many states at once.
pontryagin_cartesian_hamiltonian : The Hamiltonian it minimizes.

Notes
-----
)doc", pontryagin_control_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...          0.0, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0]
>>> throttle, direction, s = ox.pontryagin_cartesian_control(
...     state, ox.Optimality.Mass, [1.0, 0.01, 1.0, 0.1, 1.0])
>>> [d + 0.0 for d in direction], round(s, 12), round(throttle, 12)
([0.0, 1.0, 0.0], 0.5, 0.161483519287))doc");
// Pointer into pontryagin_cartesian_control_text.
inline constexpr const char* pontryagin_cartesian_control = pontryagin_cartesian_control_text.data();

// Returns a list of tuples, not an array, because each row's result mixes a throttle, a
// three-vector and S; the time-optimal example therefore reads throttle 1.0 from each tuple.
inline constexpr auto pontryagin_cartesian_control_batch_text = join(R"doc(pontryagin_cartesian_control_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate Cartesian Pontryagin controls.

Parameters
----------
)doc", pontryagin_states, R"doc(

Returns
-------
list of tuple
    One ``(throttle, direction, switching_function)`` per row, as the
    scalar form returns it.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", pontryagin_function_batch_raises, R"doc(

See Also
--------
pontryagin_cartesian_control : One state.

Notes
-----
)doc", pontryagin_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.0, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0]] * 2)
>>> [u for u, _, _ in ox.pontryagin_cartesian_control_batch(
...     states, ox.Optimality.Time, [1.0, 0.01, 1.0])]
[1.0, 1.0])doc");
// Pointer into pontryagin_cartesian_control_batch_text.
inline constexpr const char* pontryagin_cartesian_control_batch = pontryagin_cartesian_control_batch_text.data();

// Example: on the circular orbit p responds only to transverse thrust, with gain 2 p sqrt(p) / w =
// 2, so B^T (1, 0, ...) = (0, 2, 0) and the direction, minus the unit primer, is (0, -1, 0).
inline constexpr auto pontryagin_equinoctial_control_text = join(R"doc(pontryagin_equinoctial_control(state, optimality, parameters)
--

Return `(throttle, RTN direction, switching_function)` for
modified-equinoctial Pontryagin dynamics.

The control that minimizes the Hamiltonian at the state; the primer
vector is B^T ``[lp, lf, lg, lh, lk, lL]``, B the 6 x 3 Gauss matrix of
the elements' response to a radial, transverse and normal acceleration.

Parameters
----------
)doc", pontryagin_equinoctial_state, R"doc(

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
)doc", pontryagin_function_raises, R"doc(

See Also
--------
pontryagin_equinoctial_control_batch : Many states at once.
pontryagin_equinoctial_hamiltonian : The Hamiltonian it minimizes.

Notes
-----
)doc", pontryagin_control_notes, R"doc(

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
[0.0, -1.0, 0.0])doc");
// Pointer into pontryagin_equinoctial_control_text.
inline constexpr const char* pontryagin_equinoctial_control = pontryagin_equinoctial_control_text.data();

// Three identical rows give a list of three tuples; the example only counts them.
inline constexpr auto pontryagin_equinoctial_control_batch_text = join(R"doc(pontryagin_equinoctial_control_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate modified-equinoctial Pontryagin controls.

Parameters
----------
)doc", pontryagin_states, R"doc(

Returns
-------
list of tuple
    One ``(throttle, direction, switching_function)`` per row, as the
    scalar form returns it.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", pontryagin_function_batch_raises, R"doc(

See Also
--------
pontryagin_equinoctial_control : One state.

Notes
-----
)doc", pontryagin_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0,
...                     1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]] * 3)
>>> len(ox.pontryagin_equinoctial_control_batch(states, ox.Optimality.Time,
...                                             [1.0, 0.01, 1.0]))
3)doc");
// Pointer into pontryagin_equinoctial_control_batch_text.
inline constexpr const char* pontryagin_equinoctial_control_batch = pontryagin_equinoctial_control_batch_text.data();

// Example: time-optimal with T = 0.01 and c = 2, so H = 0.01 / 2 plus the costates dotted with the
// first seven derivatives of pontryagin_cartesian_rhs, matched within 1e-15.
inline constexpr auto pontryagin_cartesian_hamiltonian_text = join(R"doc(pontryagin_cartesian_hamiltonian(state, optimality, parameters)
--

Evaluate the minimized Cartesian Pontryagin Hamiltonian.

Parameters
----------
)doc", pontryagin_cartesian_state, R"doc(

Returns
-------
float
    H at the state, under the minimizing control.

Raises
------
)doc", pontryagin_function_raises, R"doc(

See Also
--------
pontryagin_cartesian_hamiltonian_batch : Many states at once.
pontryagin_cartesian_control : The minimizing control.

Notes
-----
)doc", pontryagin_hamiltonian_notes, R"doc(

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
True)doc");
// Pointer into pontryagin_cartesian_hamiltonian_text.
inline constexpr const char* pontryagin_cartesian_hamiltonian = pontryagin_cartesian_hamiltonian_text.data();

// The example's mass-optimal parameters are the five of the control example, so each row's
// throttle is strictly inside (0, 1) and the log in the running cost stays finite.
inline constexpr auto pontryagin_cartesian_hamiltonian_batch_text = join(R"doc(pontryagin_cartesian_hamiltonian_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate minimized Cartesian Pontryagin Hamiltonians.

Parameters
----------
)doc", pontryagin_states, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    H of each row.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", pontryagin_function_batch_raises, R"doc(

See Also
--------
pontryagin_cartesian_hamiltonian : One state.

Notes
-----
)doc", pontryagin_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0,
...                     0.1, 0.2, 0.0, 0.0, -0.5, 0.0, 0.1]] * 2)
>>> ox.pontryagin_cartesian_hamiltonian_batch(states, ox.Optimality.Mass,
...                                           [1.0, 0.01, 1.0, 0.1, 1.0]).shape
(2,))doc");
// Pointer into pontryagin_cartesian_hamiltonian_batch_text.
inline constexpr const char* pontryagin_cartesian_hamiltonian_batch = pontryagin_cartesian_hamiltonian_batch_text.data();

// The example only checks that a float comes back; mass-optimal mode with barrier 0.1 keeps the
// throttle off 0 and 1.
inline constexpr auto pontryagin_equinoctial_hamiltonian_text = join(R"doc(pontryagin_equinoctial_hamiltonian(state, optimality, parameters)
--

Evaluate the minimized modified-equinoctial Pontryagin Hamiltonian.

Parameters
----------
)doc", pontryagin_equinoctial_state, R"doc(

Returns
-------
float
    H at the state, under the minimizing control.

Raises
------
)doc", pontryagin_function_raises, R"doc(

See Also
--------
pontryagin_equinoctial_hamiltonian_batch : Many states at once.
pontryagin_equinoctial_control : The minimizing control.

Notes
-----
)doc", pontryagin_hamiltonian_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> state = [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...          0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]
>>> h = ox.pontryagin_equinoctial_hamiltonian(state, ox.Optimality.Mass,
...                                           [1.0, 0.01, 1.0, 0.1, 1.0])
>>> isinstance(h, float)
True)doc");
// Pointer into pontryagin_equinoctial_hamiltonian_text.
inline constexpr const char* pontryagin_equinoctial_hamiltonian = pontryagin_equinoctial_hamiltonian_text.data();

// Two identical rows give equal H under the bit-for-bit rule of pontryagin_batch_notes, which the
// example checks with ==.
inline constexpr auto pontryagin_equinoctial_hamiltonian_batch_text = join(R"doc(pontryagin_equinoctial_hamiltonian_batch(states, optimality, parameters, workers=0, *, status=False)
--

Batch-evaluate minimized equinoctial Pontryagin Hamiltonians.

Parameters
----------
)doc", pontryagin_states, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N,)
    H of each row.
)doc", batch_status_returns, R"doc(

Raises
------
)doc", pontryagin_function_batch_raises, R"doc(

See Also
--------
pontryagin_equinoctial_hamiltonian : One state.

Notes
-----
)doc", pontryagin_batch_notes, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> import numpy as np
>>> states = np.array([[1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0,
...                     0.1, 0.0, 0.0, 0.0, 0.0, 0.01, 0.1]] * 2)
>>> h = ox.pontryagin_equinoctial_hamiltonian_batch(states, ox.Optimality.Time,
...                                                 [1.0, 0.01, 1.0])
>>> bool(h[0] == h[1])
True)doc");
// Pointer into pontryagin_equinoctial_hamiltonian_batch_text, the last docstring this header gives
// the binding.
inline constexpr const char* pontryagin_equinoctial_hamiltonian_batch = pontryagin_equinoctial_hamiltonian_batch_text.data();

}  // namespace orvex::py::doc
