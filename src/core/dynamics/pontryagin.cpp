// The minimizing control, the minimized Hamiltonian and the state/costate
// evaluation of the Pontryagin systems, in one unit so that a right-hand side
// computes and checks its control inline, once.
#include "core/dynamics/pontryagin.hpp"

#include <cmath>

namespace orvex {

namespace {

// Local builders for the two kinds dynamics_detail has no helper for; a non-null context makes
// ok() false, and reason stays null because only Invalid reads it.
constexpr ModelCheck singular(const char* context) noexcept {
    return {ErrorKind::SingularGeometry, context, nullptr};
}
constexpr ModelCheck overflow(const char* context) noexcept { return {ErrorKind::Overflow, context, nullptr}; }

// Throttle, direction and switching function from the primer vector. The two
// throttle branches are the same root in (0, 1) of S u (1 - u) = eps (1 - 2u),
// each in the form that subtracts no nearly equal numbers on its side of S = 0.
ModelCheck control_from_primer(const Vector3& primer, PontryaginPoint state, const PontryaginParameters& parameters,
                               const char* context, PontryaginControl& control) {
    // Summed in the (x^2 + y^2) + z^2 order of squared_length; a zero norm gives no direction, so
    // it fails before anything is divided by n.
    const double norm_squared = (primer[0] * primer[0] + primer[1] * primer[1]) + primer[2] * primer[2];
    if (norm_squared == 0.0) return singular(context);
    const double n = std::sqrt(norm_squared);
    // Entries 0 to 6 are the state, with the mass at 6, and entries 7 to 13 are its costates, so
    // entry 13 is the mass costate.
    const double mass = state[6];
    const double mass_costate = state[13];
    const double c = parameters.exhaust_velocity;
    const double lambda0 = parameters.lambda0;
    double switching = 0.0;
    double throttle = 1.0;
    // Time-optimal: the throttle stays at 1 and only the switching function is computed.
    if (parameters.time_optimal) {
        switching = ((-(c * n)) / mass) / lambda0 - mass_costate / lambda0;
    } else {
        const double barrier = parameters.barrier_weight();
        switching = (1.0 - ((n * c) / mass) / lambda0) - mass_costate / lambda0;
        const double e2 = barrier + barrier;
        const double hy = std::hypot(switching, e2);
        // Both branches give the same root, strictly inside (0, 1) when the barrier is positive:
        // with barrier 1 (e2 = 2), S = 0 gives 2 / 4 = 0.5, S = 1.5 gives hy = 2.5 and 2 / 6 =
        // 1/3, and S = -1.5 gives 4 / 6 = 2/3.
        throttle = switching >= 0.0 ? e2 / (hy + (switching + e2)) : (hy - switching) / (e2 + (hy - switching));
    }
    // The thrust direction is the unit vector opposite the primer.
    control = PontryaginControl{throttle, {(-primer[0]) / n, (-primer[1]) / n, (-primer[2]) / n}, switching};
    return dynamics_detail::PASSED;
}

ModelCheck cartesian_control(PontryaginPoint state, const PontryaginParameters& parameters,
                             PontryaginControl& control) {
    const double r2 = (state[0] * state[0] + state[1] * state[1]) + state[2] * state[2];
    // Same order as check_squared_distance: a zero squared radius is singular and a non-finite one
    // is an overflow; the velocity costates 10 to 12 form the primer.
    if (r2 == 0.0) return singular("Cartesian Pontryagin radius");
    if (!std::isfinite(r2)) return overflow("Cartesian Pontryagin radius");
    return control_from_primer({state[10], state[11], state[12]}, state, parameters,
                               "Cartesian Pontryagin primer norm", control);
}

// B^T times the element costates, the full 6 x 3 product summed row by row.
ModelCheck equinoctial_control(PontryaginPoint state, const PontryaginParameters& parameters,
                               PontryaginControl& control) {
    const double p = state[0];
    if (!std::isfinite(p)) return dynamics_detail::non_finite("semilatus_rectum");
    // Written as !(p > 0) so that zero and negative values fail; p is already known to be finite
    // here.
    if (!(p > 0.0)) return dynamics_detail::invalid("semilatus_rectum", "must be greater than zero");
    const double sin_l = std::sin(state[5]);
    const double cos_l = std::cos(state[5]);
    // w is 1 + f cos L + g sin L, built from entries 1, 2 and 5; a zero value is rejected before
    // the Gauss matrix is formed.
    const double w = state[2] * sin_l + (state[1] * cos_l + 1.0);
    if (w == 0.0) return singular("equinoctial Pontryagin radial denominator");
    const GaussMatrix<double> b = gauss_matrix<double>(state, parameters.mu, sin_l, cos_l);
    const double lp = state[7], lf = state[8], lg = state[9], lh = state[10], lk = state[11], ll = state[12];
    // The zero entries of B are multiplied in too, so an infinite or NaN costate makes every
    // primer component NaN.
    const Vector3 primer = {
        ((((0.0 * lp + b.f_r * lf) + b.g_r * lg) + 0.0 * lh) + 0.0 * lk) + 0.0 * ll,
        ((((b.p_t * lp + b.f_t * lf) + b.g_t * lg) + 0.0 * lh) + 0.0 * lk) + 0.0 * ll,
        ((((0.0 * lp + b.f_n * lf) + b.g_n * lg) + b.h_n * lh) + b.k_n * lk) + b.l_n * ll,
    };
    return control_from_primer(primer, state, parameters, "equinoctial Pontryagin primer norm", control);
}

}  // namespace

template <PontryaginSystem System>
ModelCheck checked_minimizing_control(PontryaginPoint state, const PontryaginParameters& parameters,
                                      PontryaginControl& control) {
    const double mass = state[6];
    // The mass is tested before either system, since the control divides by it.
    if (!std::isfinite(mass)) return dynamics_detail::non_finite("mass");
    if (!(mass > 0.0)) return dynamics_detail::invalid("mass", "must be greater than zero");
    if constexpr (System == PontryaginSystem::Cartesian) {
        ORVEX_CHECKED(cartesian_control(state, parameters, control));
    } else {
        ORVEX_CHECKED(equinoctial_control(state, parameters, control));
    }
    // Even when every tested input is valid, a non-finite costate or an overflowing quotient can
    // reach the control; such a control is reported as Overflow.
    if (!std::isfinite(control.throttle) || !all_finite(control.direction) ||
        !std::isfinite(control.switching_function)) {
        return overflow("Pontryagin minimizing control");
    }
    return dynamics_detail::PASSED;
}

template <PontryaginSystem System>
Result<double> minimized_hamiltonian(PontryaginPoint state, const PontryaginParameters& parameters,
                                     const PontryaginControl& control) {
    // Only the seven state entries feed the plain-double dynamics; the costates enter through the
    // sum below.
    const std::array<double, 7> x = {state[0], state[1], state[2], state[3], state[4], state[5], state[6]};
    std::array<double, 7> f;
    if constexpr (System == PontryaginSystem::Cartesian) {
        f = cartesian_state_dynamics(x, parameters, control);
    } else {
        f = equinoctial_state_dynamics(x, parameters, control);
    }
    // Time-optimal keeps the constant lambda0 maximum_thrust / exhaust_velocity; otherwise it is
    // scaled by u - barrier log(u (1 - u)), e.g. u = 0.5 gives 0.5 + 1.386 times the barrier.
    double running = (parameters.lambda0 * parameters.maximum_thrust) / parameters.exhaust_velocity;
    if (!parameters.time_optimal) {
        const double u = control.throttle;
        running = running * (u - std::log(u * (1.0 - u)) * parameters.barrier_weight());
    }
    double h = running;
    // H is the running term plus the sum of costate i times f_i, for i from 0 to 6.
    for (std::size_t i = 0; i < 7; ++i) h = h + state[7 + i] * f[i];
    if (!std::isfinite(h)) {
        return CoreError::overflow(System == PontryaginSystem::Cartesian ? "Cartesian Pontryagin Hamiltonian"
                                                                         : "equinoctial Pontryagin Hamiltonian");
    }
    return h;
}

// State rates from one Dual<7> evaluation of f at fixed control; costate
// rates -(d/dx_k) sum_i l_i f_i, the costates entering as constants.
template <PontryaginSystem System>
Status pontryagin_detail::evaluate_system(PontryaginPoint state, const PontryaginParameters& parameters,
                       const PontryaginControl& control, std::span<double, 14> out) {
    // Input k has value state[k] and the k-th unit partials. Both arrays are
    // formed in place (no block fill or copy of 56 doubles).
    const std::array<Dual7, 7> x = {Dual7::variable(state[0], 0), Dual7::variable(state[1], 1),
                                    Dual7::variable(state[2], 2), Dual7::variable(state[3], 3),
                                    Dual7::variable(state[4], 4), Dual7::variable(state[5], 5),
                                    Dual7::variable(state[6], 6)};
    // One Dual7 evaluation gives each f_i together with its partials along all seven state
    // entries.
    const std::array<Dual7, 7> f = [&] {
        if constexpr (System == PontryaginSystem::Cartesian) return cartesian_state_dynamics(x, parameters, control);
        else return equinoctial_state_dynamics(x, parameters, control);
    }();
    // The costates are plain doubles, so they scale the duals as constants; starting from the
    // first term avoids needing a zero Dual7.
    Dual7 weighted = state[7] * f[0];
    for (std::size_t i = 1; i < 7; ++i) weighted = weighted + state[7 + i] * f[i];
    for (std::size_t k = 0; k < 7; ++k) {
        out[k] = f[k].value;
        // The costate rate is minus the partial of the weighted sum along state entry k.
        out[7 + k] = -weighted.partials[k];
    }
    // Every value is written before the test, so on Overflow out still holds them.
    if (!dynamics_detail::all_values_finite(out.data(), 14)) [[unlikely]] {
        return CoreError::overflow(System == PontryaginSystem::Cartesian ? "Cartesian Pontryagin dynamics"
                                                                         : "equinoctial Pontryagin dynamics");
    }
    return ok_status();
}

template <PontryaginSystem System>
Status pontryagin_detail::checked_evaluation(PontryaginPoint state, const PontryaginParameters& parameters,
                                             std::span<double, 14> out) {
    PontryaginControl control;
    // The control is found once and passed on; on failure this returns before out is touched.
    const ModelCheck found = checked_minimizing_control<System>(state, parameters, control);
    if (!found.ok()) [[unlikely]] return found.error();
    return evaluate_system<System>(state, parameters, control, out);
}

// Explicit instantiations of all four templates for both systems, so their definitions can stay in
// this unit.
#define ORVEX_INSTANTIATE(System)                                                                                  \
    template ModelCheck checked_minimizing_control<System>(PontryaginPoint, const PontryaginParameters&,          \
                                                           PontryaginControl&);                                   \
    template Result<double> minimized_hamiltonian<System>(PontryaginPoint, const PontryaginParameters&,           \
                                                          const PontryaginControl&);                              \
    template Status pontryagin_detail::evaluate_system<System>(PontryaginPoint, const PontryaginParameters&,      \
                                                               const PontryaginControl&, std::span<double, 14>);  \
    template Status pontryagin_detail::checked_evaluation<System>(PontryaginPoint, const PontryaginParameters&,   \
                                                                  std::span<double, 14>);
ORVEX_INSTANTIATE(PontryaginSystem::Cartesian)
ORVEX_INSTANTIATE(PontryaginSystem::Equinoctial)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
