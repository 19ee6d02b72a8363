/*
 * Computes the thrust that minimizes the Hamiltonian for both systems, and the minimized
 * Hamiltonian. The primer vector comes from the velocity costates (Cartesian) or from B^T times
 * the element costates (equinoctial). control_from_primer turns it into the throttle, the unit
 * direction and the switching function. checked_minimizing_control first guards the mass and each
 * system's geometry, then rejects a non-finite control. control_entry and minimized_hamiltonian
 * put the parameter and state checks in front of it, so the list entries report parameters first,
 * then state, then control.
 */
#include "core/dynamics/pontryagin_control.hpp"

#include <cmath>

namespace orvex {

namespace {

// Throttle, direction and switching function from the primer vector. The two
// throttle branches are the same root in (0, 1) of S u (1 - u) = eps (1 - 2u),
// each in the form that subtracts no nearly equal numbers on its side of S = 0.
Result<PontryaginControl> control_from_primer(const Vector3& primer, const PontryaginState& state,
                                              const PontryaginParameters& parameters, const char* context) {
    // The squared norm is summed in the fixed order (x + y) + z. A zero primer gives no direction
    // to thrust against, so it is reported as singular geometry instead of being divided by.
    const double norm_squared = (primer[0] * primer[0] + primer[1] * primer[1]) + primer[2] * primer[2];
    if (norm_squared == 0.0) return CoreError::singular_geometry(context);
    const double n = std::sqrt(norm_squared);
    const double mass = state[6];
    const double mass_costate = state[13];
    const double c = parameters.exhaust_velocity;
    const double lambda0 = parameters.lambda0;
    double switching = 0.0;
    double throttle = 1.0;
    if (parameters.time_optimal) {
        // In time-optimal mode the throttle stays 1 and the switching function is only reported.
        // It is S = -(c n / m) / lambda0 - lm / lambda0, where a time-optimal list gives lambda0
        // exactly 1.
        switching = ((-(c * n)) / mass) / lambda0 - mass_costate / lambda0;
    } else {
        // barrier_weight throws std::logic_error if the record has no barrier. Only a mass-optimal
        // record, which has one, reaches this branch.
        const double barrier = parameters.barrier_weight();
        switching = (1.0 - ((n * c) / mass) / lambda0) - mass_costate / lambda0;
        const double e2 = barrier + barrier;
        // With e2 = 2 eps, hy = sqrt(S^2 + 4 eps^2) is the discriminant of the quadratic S u^2 -
        // (S + e2) u + eps = 0. Both branches are that root rationalized, so neither subtracts
        // nearly equal numbers on its side of S = 0.
        const double hy = std::hypot(switching, e2);
        // Worked example: with e2 = 1, S = 0 gives u = 0.5. S = 0.75 gives hy = 1.25 and u = 1 /
        // 3. S = -0.75 gives u = 2 / 3. Large positive S drives u towards 0, and large negative S
        // drives it towards 1.
        throttle = switching >= 0.0 ? e2 / (hy + (switching + e2)) : (hy - switching) / (e2 + (hy - switching));
    }
    // Dividing by n makes the direction a unit vector pointing against the primer.
    return PontryaginControl{throttle, {(-primer[0]) / n, (-primer[1]) / n, (-primer[2]) / n}, switching};
}

// B^T times the element costates, the full 6 x 3 product summed row by row.
Result<PontryaginControl> equinoctial_control_at(const PontryaginState& state, const PontryaginParameters& parameters,
                                                 double sin_l, double cos_l) {
    // Each primer component is one column of B dotted with the six element costates, so the primer
    // is expressed in radial, transverse and normal components.
    const GaussMatrix<double> b = gauss_matrix<double>(state, parameters.mu, sin_l, cos_l);
    const double lp = state[7], lf = state[8], lg = state[9], lh = state[10], lk = state[11], ll = state[12];
    const Vector3 primer = {
        ((((0.0 * lp + b.f_r * lf) + b.g_r * lg) + 0.0 * lh) + 0.0 * lk) + 0.0 * ll,
        ((((b.p_t * lp + b.f_t * lf) + b.g_t * lg) + 0.0 * lh) + 0.0 * lk) + 0.0 * ll,
        ((((0.0 * lp + b.f_n * lf) + b.g_n * lg) + b.h_n * lh) + b.k_n * lk) + b.l_n * ll,
    };
    return control_from_primer(primer, state, parameters, "equinoctial Pontryagin primer norm");
}

// r2 == 0 would put a zero r^3 under the gravity quotient. A non-finite r2 from finite components
// means the squares overflowed, so it is reported as Overflow, not NonFinite.
Result<PontryaginControl> checked_cartesian_control(const PontryaginState& state,
                                                    const PontryaginParameters& parameters) {
    const double r2 = (state[0] * state[0] + state[1] * state[1]) + state[2] * state[2];
    if (r2 == 0.0) return CoreError::singular_geometry("Cartesian Pontryagin radius");
    if (!std::isfinite(r2)) return CoreError::overflow("Cartesian Pontryagin radius");
    return cartesian_minimizing_control(state, parameters);
}

// p must be finite and positive because the Gauss matrix takes sqrt(p / mu). w must be nonzero
// because it divides most Gauss entries. sin L and cos L are computed once here and passed on, so
// the w tested here is the w the matrix is built from.
Result<PontryaginControl> checked_equinoctial_control(const PontryaginState& state,
                                                      const PontryaginParameters& parameters) {
    const double p = state[0];
    if (!std::isfinite(p)) return CoreError::non_finite("semilatus_rectum");
    if (!(p > 0.0)) return CoreError::invalid("semilatus_rectum", "must be greater than zero");
    const double sin_l = std::sin(state[5]);
    const double cos_l = std::cos(state[5]);
    const double w = state[2] * sin_l + (state[1] * cos_l + 1.0);
    if (w == 0.0) return CoreError::singular_geometry("equinoctial Pontryagin radial denominator");
    return equinoctial_control_at(state, parameters, sin_l, cos_l);
}

// The list type picks the from_list overload and with it the mode. The checks run in order:
// parameters, state, then checked_minimizing_control.
template <class List>
Result<PontryaginControl> control_entry(const PontryaginState& state, const List& list, PontryaginSystem system) {
    const PontryaginParameters parameters = PontryaginParameters::from_list(list);
    ORVEX_CHECK(validate_pontryagin_parameters(parameters));
    if (!all_finite(state)) return CoreError::non_finite("state");
    return checked_minimizing_control(state, parameters, system);
}

// The running cost is lambda0 T / c, which is just T / c in time-optimal mode. In mass-optimal
// mode it is scaled by u - eps log(u (1 - u)). The result adds lambda . f, with f evaluated on
// doubles under the same control.
template <PontryaginSystem System>
Result<double> minimized_hamiltonian(const PontryaginState& state, const PontryaginParameters& parameters,
                                     const char* context) {
    if (!all_finite(state)) return CoreError::non_finite("state");
    ORVEX_TRY(const PontryaginControl control, checked_minimizing_control(state, parameters, System));
    const std::array<double, 7> x = {state[0], state[1], state[2], state[3], state[4], state[5], state[6]};
    std::array<double, 7> f;
    if constexpr (System == PontryaginSystem::Cartesian) {
        f = cartesian_state_dynamics(x, parameters, control);
    } else {
        f = equinoctial_state_dynamics(x, parameters, control);
    }
    double running = (parameters.lambda0 * parameters.maximum_thrust) / parameters.exhaust_velocity;
    if (!parameters.time_optimal) {
        const double u = control.throttle;
        // If the throttle rounds to exactly 0 or 1, the log becomes infinite and the final
        // finiteness test reports Overflow.
        running = running * (u - std::log(u * (1.0 - u)) * parameters.barrier_weight());
    }
    double h = running;
    for (std::size_t i = 0; i < 7; ++i) h = h + state[7 + i] * f[i];
    // context names the system in the Overflow error.
    if (!std::isfinite(h)) return CoreError::overflow(context);
    return h;
}

}  // namespace

// This function has no radius or mass check; it guards only the primer norm. Its primer is the
// velocity costates state[10..12].
Result<PontryaginControl> cartesian_minimizing_control(const PontryaginState& state,
                                                       const PontryaginParameters& parameters) {
    return control_from_primer({state[10], state[11], state[12]}, state, parameters,
                               "Cartesian Pontryagin primer norm");
}

// This function has no check on the semilatus rectum or on w; it forms the matrix directly from
// the state.
Result<PontryaginControl> equinoctial_minimizing_control(const PontryaginState& state,
                                                         const PontryaginParameters& parameters) {
    return equinoctial_control_at(state, parameters, std::sin(state[5]), std::cos(state[5]));
}

// The mass is checked first because the thrust acceleration divides by m. The geometry check for
// the chosen system follows. Finally, all three parts of the control must be finite.
Result<PontryaginControl> checked_minimizing_control(const PontryaginState& state,
                                                     const PontryaginParameters& parameters,
                                                     PontryaginSystem system) {
    const double mass = state[6];
    if (!std::isfinite(mass)) return CoreError::non_finite("mass");
    if (!(mass > 0.0)) return CoreError::invalid("mass", "must be greater than zero");
    ORVEX_TRY(const PontryaginControl control, system == PontryaginSystem::Cartesian
                                                   ? checked_cartesian_control(state, parameters)
                                                   : checked_equinoctial_control(state, parameters));
    if (!std::isfinite(control.throttle) || !all_finite(control.direction) ||
        !std::isfinite(control.switching_function)) {
        return CoreError::overflow("Pontryagin minimizing control");
    }
    return control;
}

// The four entries differ only in the system and the list type, and the list type fixes the mode.
Result<PontryaginControl> cartesian_control_mass_optimal(const PontryaginState& state, const MassOptimalList& list) {
    return control_entry(state, list, PontryaginSystem::Cartesian);
}
Result<PontryaginControl> cartesian_control_time_optimal(const PontryaginState& state, const TimeOptimalList& list) {
    return control_entry(state, list, PontryaginSystem::Cartesian);
}
Result<PontryaginControl> equinoctial_control_mass_optimal(const PontryaginState& state,
                                                           const MassOptimalList& list) {
    return control_entry(state, list, PontryaginSystem::Equinoctial);
}
Result<PontryaginControl> equinoctial_control_time_optimal(const PontryaginState& state,
                                                           const TimeOptimalList& list) {
    return control_entry(state, list, PontryaginSystem::Equinoctial);
}

// This takes an already built record and does not validate its parameters. It checks the state and
// the control only.
Result<double> cartesian_hamiltonian(const PontryaginState& state, const PontryaginParameters& parameters) {
    return minimized_hamiltonian<PontryaginSystem::Cartesian>(state, parameters, "Cartesian Pontryagin Hamiltonian");
}

Result<double> equinoctial_hamiltonian(const PontryaginState& state, const PontryaginParameters& parameters) {
    return minimized_hamiltonian<PontryaginSystem::Equinoctial>(state, parameters,
                                                                "equinoctial Pontryagin Hamiltonian");
}

}  // namespace orvex
