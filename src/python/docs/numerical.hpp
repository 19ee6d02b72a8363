// Sections that several docstrings of the dynamics, numerical propagation and
// low-thrust leg entries share word for word: written once here and spliced
// into each text by string-literal concatenation, so every text stays one
// compile-time constant (its text signature is parsed from it).
#pragma once

// A `workers` parameter entry.
#define ORVEX_DOC_WORKERS_PARAMETER "workers : int, default 0\n" \
    "    Threads to run the cases on: 0 the default pool, 1 the calling thread,\n" \
    "    n (2 to 1024) a pool of exactly n threads."

// A batch's `status` parameter entry.
#define ORVEX_DOC_STATUS_PARAMETER "status : bool, default False\n" \
    "    Keyword-only. True: every case answered that can be, and a status per\n" \
    "    case returned beside the results (see Returns); False: the first\n" \
    "    failing case's error raised."

// The batch rule, as a Notes paragraph.
#define ORVEX_DOC_BATCH_RULE "The cases run on the worker pool with the interpreter lock released:\n" \
    "``workers=0`` uses the default pool (sized by ``ORVEX_NUM_THREADS``, else\n" \
    "by the CPUs this process may use), 1 the calling thread, n a pool of n\n" \
    "threads (at most 1024). Results never depend on ``workers``. A batch fails\n" \
    "whole: where any case fails it returns nothing and raises the error of the\n" \
    "first failing case in input order, the one that case alone raises;\n" \
    "with ``status=True`` it answers every case it can instead."

// The Raises entries every batch adds for its `workers`.
#define ORVEX_DOC_WORKERS_RAISES "OverflowError\n" \
    "    If ``workers`` is negative or does not fit in 64 bits.\n" \
    "ValueError\n" \
    "    If ``workers`` is above 1024."

// The tolerance parameters of the numerical propagations and the ZOH legs.
#define ORVEX_DOC_TOLERANCE_PARAMETERS "relative_tolerance : float, default 1e-12\n" \
    "    Relative error tolerance of the integrator; finite and positive.\n" \
    "absolute_tolerance : float, default 1e-12\n" \
    "    Absolute error tolerance of the integrator, in the units of the state;\n" \
    "    finite and positive.\n" \
    "maximum_step : float or None, default None\n" \
    "    Largest step size, in the time unit; None sets no bound. Finite and\n" \
    "    positive when given."

// What the tolerances of a DOP853 run mean, as a Notes paragraph.
#define ORVEX_DOC_DOP853_TOLERANCES "The integrator is an adaptive Dormand-Prince 8(5,3) method (DOP853). A step\n" \
    "is accepted when Hairer's error norm of its estimate, each component scaled\n" \
    "by atol + rtol max(|y_i(start)|, |y_i(end)|), is at most 1: the tolerances\n" \
    "are in the caller's units, so where the state is far below 1 in them the\n" \
    "test is effectively absolute. A run fails after 100,000 step attempts\n" \
    "(accepted or rejected), when the step falls below 1e-14 of the last accepted\n" \
    "one, or when the stiffness test fires."

// What the tolerances of a Taylor run mean, as a Notes paragraph.
#define ORVEX_DOC_TAYLOR_TOLERANCES "The integrator is an adaptive Taylor-series method of order\n" \
    "clamp(ceil(-ln(min(rtol, atol)) / 2) + 1, 8, 24). Each step is sized so that\n" \
    "every component's error estimate (its last two Taylor terms) stays within\n" \
    "atol + rtol max(|x_i|, 1), x_i the component at the start of the step. The\n" \
    "tolerances are therefore in the caller's units: where the state is far below\n" \
    "1 in them the test is absolute, not relative, and this library's 1e-12 is\n" \
    "not heyoka's 1e-12 (choose atol, or the units, to suit). A run fails after\n" \
    "100,000 steps."

// The Raises entries of the tolerance parameters.
#define ORVEX_DOC_TOLERANCE_RAISES "ValueError\n" \
    "    If a tolerance or ``maximum_step`` is not finite (\"<name> must be\n" \
    "    finite\") or not positive (\"invalid <name>: must be greater than zero\")."

// The IntegrationError entry of a numerical run.
#define ORVEX_DOC_INTEGRATION_RAISES "IntegrationError\n" \
    "    If the integration fails: \"integration of <system> failed: <reason>\"\n" \
    "    (the step limit reached, the step size underflowing, stiffness detected,\n" \
    "    a non-finite state). A run that falls into a singular point of the\n" \
    "    model (a collision) usually ends here, its steps shrinking to nothing."

// The uncontrolled models' parameters, as Parameters entries, and their
// states (the right-hand sides, the propagations).
#define ORVEX_DOC_KEPLER_MU "mu : float\n" \
    "    Gravitational parameter of the attracting body, in L^3 / T^2; finite\n" \
    "    and positive."

#define ORVEX_DOC_CR3BP_MU "mu : float\n" \
    "    Mass ratio of the second primary, m2 / (m1 + m2), in [0, 1]\n" \
    "    (``CR3BP_MU_EARTH_MOON`` for the Earth-Moon system)."

#define ORVEX_DOC_BCP_PARAMETERS "mu : float\n" \
    "    Earth-Moon mass ratio of the second primary, in [0, 1]\n" \
    "    (``BCP_MU_EARTH_MOON``).\n" \
    "mu_sun : float\n" \
    "    The Sun's gravitational parameter in the model's units; finite and at\n" \
    "    least zero (``BCP_MU_SUN``).\n" \
    "rho_sun : float\n" \
    "    The Sun's distance from the origin; finite and positive\n" \
    "    (``BCP_SUN_DISTANCE``).\n" \
    "omega_sun : float\n" \
    "    The Sun's angular velocity in the rotating frame; finite, any sign\n" \
    "    (``BCP_SUN_ANGULAR_VELOCITY``)."

#define ORVEX_DOC_KEPLER_FRAME "``[x, y, z, vx, vy, vz]``, Cartesian in an inertial frame centred\n" \
    "    on the attracting body; any consistent units (length L, time T)."

#define ORVEX_DOC_SYNODIC_FRAME "``[x, y, z, vx, vy, vz]`` in the nondimensional rotating (synodic)\n" \
    "    frame: unit distance between the primaries, unit angular velocity about\n" \
    "    +z, the first primary at (-mu, 0, 0), the second at (1 - mu, 0, 0)."

// How the models are written, as Notes paragraphs.
#define ORVEX_DOC_KEPLER_MODEL "The two-body model: r'' = -mu r / |r|^3."

#define ORVEX_DOC_CR3BP_MODEL "The circular restricted three-body model in the rotating frame:\n" \
    "x'' = x + 2 y' - (1 - mu)(x + mu) / r1^3 - mu (x + mu - 1) / r2^3,\n" \
    "y'' = y - 2 x' - (1 - mu) y / r1^3 - mu y / r2^3,\n" \
    "z'' = -(1 - mu) z / r1^3 - mu z / r2^3, r1 and r2 the distances to the\n" \
    "primaries."

#define ORVEX_DOC_BCP_MODEL "The bicircular model: the CR3BP of the Earth-Moon system plus the Sun at\n" \
    "r_sun = rho_sun (cos(omega_sun t), sin(omega_sun t), 0) (on the +x axis at\n" \
    "t = 0), adding -mu_sun (r - r_sun) / |r - r_sun|^3 - mu_sun r_sun / rho_sun^3\n" \
    "(the Sun's direct pull and its pull on the origin)."

// The zero-order-hold models' states and constants, as Parameters entries
// (their right-hand sides, schedule propagations and legs).
#define ORVEX_DOC_ZOH_CARTESIAN_STATE "``[x, y, z, vx, vy, vz, m]``: position and velocity in the model's\n" \
    "    normalized units (the central body's mu is 1) and the mass, positive."

#define ORVEX_DOC_ZOH_CR3BP_STATE "``[x, y, z, vx, vy, vz, m]``: position and velocity in the rotating\n" \
    "    nondimensional frame of the primaries (first at (-mu, 0, 0), second at\n" \
    "    (1 - mu, 0, 0)) and the mass, positive."

#define ORVEX_DOC_ZOH_EQUINOCTIAL_STATE "``[p, f, g, h, k, L, m]``: modified equinoctial elements in\n" \
    "    normalized units (mu = 1; p positive, L the true longitude in radians)\n" \
    "    and the mass, positive."

#define ORVEX_DOC_ZOH_SAIL_STATE "``[x, y, z, vx, vy, vz]``: position and velocity in normalized\n" \
    "    units (the Sun's mu is 1), with non-zero angular momentum."

#define ORVEX_DOC_MASS_FLOW_COEFFICIENT "mass_flow_coefficient : float\n" \
    "    c in the mass-flow law m' = -(c T) exp(-1 / (m 1e16)); finite, not\n" \
    "    otherwise checked (1 / exhaust velocity in the normalized units)."

#define ORVEX_DOC_ZOH_CR3BP_MU "mu : float\n" \
    "    Mass ratio of the second primary, in [0, 1]."

#define ORVEX_DOC_LIGHTNESS "lightness : float\n" \
    "    The sail's lightness number (its peak light-pressure acceleration over\n" \
    "    the Sun's gravity); finite, not otherwise checked."

// The Pontryagin systems' states and parameters.
#define ORVEX_DOC_PONTRYAGIN_CARTESIAN_ORDER "``[x, y, z, vx, vy, vz, m, lx, ly, lz, lvx, lvy, lvz, lm]``: inertial\n" \
    "    position and velocity about the central body, the mass (positive), then\n" \
    "    the costate of each, in any consistent units."

#define ORVEX_DOC_PONTRYAGIN_EQUINOCTIAL_ORDER "``[p, f, g, h, k, L, m, lp, lf, lg, lh, lk, lL, lm]``: modified\n" \
    "    equinoctial elements (p positive, L in radians), the mass (positive),\n" \
    "    then the costate of each, in any consistent units."

#define ORVEX_DOC_OPTIMALITY_PARAMETERS "optimality : Optimality\n" \
    "    ``Optimality.Mass`` (minimum propellant, with a logarithmic barrier\n" \
    "    smoothing the throttle) or ``Optimality.Time`` (full throttle).\n" \
    "parameters : sequence of float\n" \
    "    ``[mu, maximum_thrust, exhaust_velocity, barrier, lambda0]`` for\n" \
    "    ``Optimality.Mass``, ``[mu, maximum_thrust, exhaust_velocity]`` for\n" \
    "    ``Optimality.Time`` (lambda0 is then 1). mu, exhaust_velocity,\n" \
    "    barrier and lambda0 finite and positive, maximum_thrust finite and at\n" \
    "    least zero."

#define ORVEX_DOC_OPTIMALITY_RAISES "TypeError\n" \
    "    If ``optimality`` is not an ``Optimality``.\n" \
    "ValueError\n" \
    "    If ``parameters`` has the wrong length for the mode (\"dimension\n" \
    "    mismatch: expected 5, got 3\"; extra values are never ignored), or a\n" \
    "    parameter is not finite or out of range (\"invalid exhaust_velocity:\n" \
    "    must be greater than zero\")."
