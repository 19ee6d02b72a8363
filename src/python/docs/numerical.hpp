// Sections that several docstrings of the dynamics, numerical propagation and
// low-thrust leg entries share word for word: written once here and composed
// into each text with join() (join.hpp).
#pragma once

#include "batch_text.hpp"

namespace orvex::py::doc {

// The Raises entries every batch adds for its `workers`.
inline constexpr char workers_raises[] = R"doc(OverflowError
    If ``workers`` is negative or does not fit in 64 bits.
ValueError
    If ``workers`` is above 1024.)doc";

// The tolerance parameters of the numerical propagations and the ZOH legs.
inline constexpr char tolerance_parameters[] = R"doc(relative_tolerance : float, default 1e-12
    Relative error tolerance of the integrator; finite and positive.
absolute_tolerance : float, default 1e-12
    Absolute error tolerance of the integrator, in the units of the state;
    finite and positive.
maximum_step : float or None, default None
    Largest step size, in the time unit; None sets no bound. Finite and
    positive when given.)doc";

// What the tolerances of a DOP853 run mean, as a Notes paragraph.
inline constexpr char dop853_tolerances[] = R"doc(The integrator is an adaptive Dormand-Prince 8(5,3) method (DOP853). A step
is accepted when Hairer's error norm of its estimate, each component scaled
by atol + rtol max(|y_i(start)|, |y_i(end)|), is at most 1: the tolerances
are in the caller's units, so where the state is far below 1 in them the
test is effectively absolute. A run fails after 100,000 step attempts
(accepted or rejected), when the step falls below 1e-14 of the last accepted
one, or when the stiffness test fires.)doc";

// What the tolerances of a Taylor run mean, as a Notes paragraph.
inline constexpr char taylor_tolerances[] = R"doc(The integrator is an adaptive Taylor-series method of order
clamp(ceil(-ln(min(rtol, atol)) / 2) + 1, 8, 24). Each step is sized so that
every component's error estimate (its last two Taylor terms) stays within
atol + rtol max(|x_i|, 1), x_i the component at the start of the step. The
tolerances are therefore in the caller's units: where the state is far below
1 in them the test is absolute, not relative, and this library's 1e-12 is
not heyoka's 1e-12 (choose atol, or the units, to suit). A run fails after
100,000 steps. The choice of order and the step-size rule follow Jorba and
Zou [1]_.)doc";

// The Raises entries of the tolerance parameters.
inline constexpr char tolerance_raises[] = R"doc(ValueError
    If a tolerance or ``maximum_step`` is not finite ("<name> must be
    finite") or not positive ("invalid <name>: must be greater than zero").)doc";

// The IntegrationError entry of a numerical run.
inline constexpr char integration_raises[] = R"doc(IntegrationError
    If the integration fails: "integration of <system> failed: <reason>"
    (the step limit reached, the step size underflowing, stiffness detected,
    a non-finite state). A run that falls into a singular point of the
    model (a collision) usually ends here, its steps shrinking to nothing.)doc";

// The uncontrolled models' parameters, as Parameters entries, and their
// states (the right-hand sides, the propagations).
inline constexpr char kepler_mu[] = R"doc(mu : float
    Gravitational parameter of the attracting body, in L^3 / T^2; finite
    and positive.)doc";

// Used by the CR3BP propagations. Unlike kepler_mu, it allows 0, which by synodic_frame puts the
// first primary at the origin and a massless second one at (1, 0, 0). It also allows 1, which
// leaves the first primary massless at (-1, 0, 0) and the second at the origin.
inline constexpr char cr3bp_mu[] = R"doc(mu : float
    Mass ratio of the second primary, m2 / (m1 + m2), in [0, 1]
    (``CR3BP_MU_EARTH_MOON`` for the Earth-Moon system).)doc";

// The four entries follow the order the bicircular signatures take them in. mu_sun = 0 removes the
// Sun's terms in bcp_model and leaves the CR3BP. rho_sun must be positive because rho_sun^3
// divides the second Sun term. The sign of omega_sun sets the Sun's direction of motion: a
// positive value carries it from +x toward +y.
inline constexpr char bcp_parameters[] = R"doc(mu : float
    Earth-Moon mass ratio of the second primary, in [0, 1]
    (``BCP_MU_EARTH_MOON``).
mu_sun : float
    The Sun's gravitational parameter in the model's units; finite and at
    least zero (``BCP_MU_SUN``).
rho_sun : float
    The Sun's distance from the origin; finite and positive
    (``BCP_SUN_DISTANCE``).
omega_sun : float
    The Sun's angular velocity in the rotating frame; finite, any sign
    (``BCP_SUN_ANGULAR_VELOCITY``).)doc";

// Finishes the sentence that the state entries begin with "Initial state ", so it opens mid-line,
// and its second line carries the four-space indent of a Parameters description.
inline constexpr char kepler_frame[] = R"doc(``[x, y, z, vx, vy, vz]``, Cartesian in an inertial frame centred
    on the attracting body; any consistent units (length L, time T).)doc";

// Same mid-sentence form as kepler_frame, used for the CR3BP and bicircular states. The primaries
// sit one unit apart: with mu = 0.25 the first is at (-0.25, 0, 0) and the second at (0.75, 0, 0).
inline constexpr char synodic_frame[] = R"doc(``[x, y, z, vx, vy, vz]`` in the nondimensional rotating (synodic)
    frame: unit distance between the primaries, unit angular velocity about
    +z, the first primary at (-mu, 0, 0), the second at (1 - mu, 0, 0).)doc";

// How the models are written, as Notes paragraphs.
inline constexpr char kepler_model[] = R"doc(The two-body model: r'' = -mu r / |r|^3.)doc";

// r1 is measured from (-mu, 0, 0) and r2 from (1 - mu, 0, 0), as in synodic_frame. The x, y and ±2
// velocity terms come from the unit-rate rotation about +z, so the z equation has none of them.
inline constexpr char cr3bp_model[] = R"doc(The circular restricted three-body model in the rotating frame:
x'' = x + 2 y' - (1 - mu)(x + mu) / r1^3 - mu (x + mu - 1) / r2^3,
y'' = y - 2 x' - (1 - mu) y / r1^3 - mu y / r2^3,
z'' = -(1 - mu) z / r1^3 - mu z / r2^3, r1 and r2 the distances to the
primaries.)doc";

// The second Sun term cancels the first at the origin: at r = 0 the direct pull is +mu_sun r_sun /
// rho_sun^3, so the sum there is zero. With omega_sun = 1 and t = π/2 the Sun sits at (0, rho_sun,
// 0).
inline constexpr char bcp_model[] = R"doc(The bicircular model: the CR3BP of the Earth-Moon system plus the Sun at
r_sun = rho_sun (cos(omega_sun t), sin(omega_sun t), 0) (on the +x axis at
t = 0), adding -mu_sun (r - r_sun) / |r - r_sun|^3 - mu_sun r_sun / rho_sun^3
(the Sun's direct pull and its pull on the origin).)doc";

// The zero-order-hold models' states and constants, as Parameters entries
// (their right-hand sides, schedule propagations and legs).
inline constexpr char zoh_cartesian_state[] = R"doc(``[x, y, z, vx, vy, vz, m]``: position and velocity in the model's
    normalized units (the central body's mu is 1) and the mass, positive.)doc";

// Mass is the seventh component, so these states hold one more value than the six-value
// synodic_frame states of the uncontrolled CR3BP.
inline constexpr char zoh_cr3bp_state[] = R"doc(``[x, y, z, vx, vy, vz, m]``: position and velocity in the rotating
    nondimensional frame of the primaries (first at (-mu, 0, 0), second at
    (1 - mu, 0, 0)) and the mass, positive.)doc";

// Mass comes seventh, after the six elements, just as it follows the Cartesian values in
// zoh_cartesian_state.
inline constexpr char zoh_equinoctial_state[] = R"doc(``[p, f, g, h, k, L, m]``: modified equinoctial elements in
    normalized units (mu = 1; p positive, L the true longitude in radians)
    and the mass, positive.)doc";

// Six values with no mass, unlike the other zero-order-hold states. The angular momentum r × v
// must be non-zero, so a state such as [1, 0, 0, 1, 0, 0], with velocity parallel to position, is
// out of range.
inline constexpr char zoh_sail_state[] = R"doc(``[x, y, z, vx, vy, vz]``: position and velocity in normalized
    units (the Sun's mu is 1), with non-zero angular momentum.)doc";

// Worked through: at m = 1 the factor exp(-1e-16) equals 1 in double precision, so m' = -c T. At m
// = 1e-17 the factor is exp(-10), about 4.5e-5, so the flow dies away as the mass nears zero.
inline constexpr char mass_flow_coefficient[] = R"doc(mass_flow_coefficient : float
    c in the mass-flow law m' = -(c T) exp(-1 / (m 1e16)); finite, not
    otherwise checked (1 / exhaust velocity in the normalized units).)doc";

// The zero-order-hold CR3BP form of cr3bp_mu: the same [0, 1] range, but with no named constant.
inline constexpr char zoh_cr3bp_mu[] = R"doc(mu : float
    Mass ratio of the second primary, in [0, 1].)doc";

inline constexpr char lightness[] = R"doc(lightness : float
    The sail's lightness number (its peak light-pressure acceleration over
    the Sun's gravity); finite, not otherwise checked.)doc";

// The Pontryagin systems' states and parameters.
inline constexpr char pontryagin_cartesian_order[] = R"doc(``[x, y, z, vx, vy, vz, m, lx, ly, lz, lvx, lvy, lvz, lm]``: inertial
    position and velocity about the central body, the mass (positive), then
    the costate of each, in any consistent units.)doc";

// Fourteen entries: the seven state values, then their costates in the same order, so entry i + 7
// is the costate of entry i. For example, index 12 is lL, the costate of L at index 5.
inline constexpr char pontryagin_equinoctial_order[] = R"doc(``[p, f, g, h, k, L, m, lp, lf, lg, lh, lk, lL, lm]``: modified
    equinoctial elements (p positive, L in radians), the mass (positive),
    then the costate of each, in any consistent units.)doc";

// The list's length depends on the mode: five values for Mass, three for Time, where lambda0 is
// fixed at 1. maximum_thrust may be 0, while the other four values must be positive.
inline constexpr char optimality_parameters[] = R"doc(optimality : Optimality
    ``Optimality.Mass`` (minimum propellant, with a logarithmic barrier
    smoothing the throttle) or ``Optimality.Time`` (full throttle).
parameters : sequence of float
    ``[mu, maximum_thrust, exhaust_velocity, barrier, lambda0]`` for
    ``Optimality.Mass``, ``[mu, maximum_thrust, exhaust_velocity]`` for
    ``Optimality.Time`` (lambda0 is then 1). mu, exhaust_velocity,
    barrier and lambda0 finite and positive, maximum_thrust finite and at
    least zero.)doc";

// Goes with optimality_parameters. Three values with Optimality.Mass give the quoted "expected 5,
// got 3", and six values with Optimality.Time are rejected too, because extra values are never
// dropped.
inline constexpr char optimality_raises[] = R"doc(TypeError
    If ``optimality`` is not an ``Optimality``.
ValueError
    If ``parameters`` has the wrong length for the mode ("dimension
    mismatch: expected 5, got 3"; extra values are never ignored), or a
    parameter is not finite or out of range ("invalid exhaust_velocity:
    must be greater than zero").)doc";

}  // namespace orvex::py::doc
