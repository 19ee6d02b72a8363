/*
 * Evaluates the 14-component state/costate right-hand sides. evaluate_system runs the state
 * dynamics once on Dual7 inputs seeded with unit partials, so each output carries its row of the
 * state Jacobian. The costate rates are minus the partials of lambda . f. The entry routines check
 * time and state, then parameters, then the control through checked_entry, and evaluate with that
 * same control. pontryagin_cartesian_dynamics and pontryagin_equinoctial_dynamics skip those
 * checks and fail only on the control's own errors or a non-finite derivative.
 */
#include "core/dynamics/pontryagin_dynamics.hpp"

#include <cmath>

namespace orvex {

namespace {

// These names are reported in the Overflow error of a non-finite derivative.
constexpr const char* CARTESIAN_DYNAMICS = "Cartesian Pontryagin dynamics";
constexpr const char* EQUINOCTIAL_DYNAMICS = "equinoctial Pontryagin dynamics";

// State rates from one Dual<7> evaluation of f at fixed control; costate
// rates -(d/dx_k) sum_i l_i f_i, the costates entering as constants.
template <PontryaginSystem System>
Status evaluate_system(const PontryaginState& state, const PontryaginParameters& parameters,
                       const PontryaginControl& control, PontryaginState& out) {
    // Seeded in place: input k has value state[k] and the k-th unit partials.
    std::array<Dual7, 7> x{};
    for (std::size_t k = 0; k < 7; ++k) {
        x[k].value = state[k];
        x[k].partials[k] = 1.0;
    }
    std::array<Dual7, 7> f;
    if constexpr (System == PontryaginSystem::Cartesian) {
        f = cartesian_state_dynamics(x, parameters, control);
    } else {
        f = equinoctial_state_dynamics(x, parameters, control);
    }
    // The costates enter as plain doubles, so weighted.partials[k] is sum_i l_i df_i/dx_k, that is
    // (J^T lambda)_k. For example, in Cartesian form f[0] = vx, so lx appears in the vx partial
    // and lvx' gets -lx from it.
    Dual7 weighted = state[7] * f[0];
    for (std::size_t i = 1; i < 7; ++i) weighted = weighted + state[7 + i] * f[i];
    for (std::size_t k = 0; k < 7; ++k) {
        // out is filled completely before the finiteness test, so on Overflow it still holds the
        // non-finite values.
        out[k] = f[k].value;
        out[7 + k] = -weighted.partials[k];
    }
    return check_pontryagin_derivative_finite(
        out, System == PontryaginSystem::Cartesian ? CARTESIAN_DYNAMICS : EQUINOCTIAL_DYNAMICS);
}

// The checks of an entry right-hand side; the control they compute is the
// one the system is evaluated with.
template <class List>
Result<PontryaginControl> checked_entry(const PontryaginState& state, const List& list, double time,
                                        PontryaginSystem system) {
    // checked_entry runs time and state first, then the parameters, then the control, and reports
    // the first failure.
    ORVEX_CHECK(validate_pontryagin_time_state(time, state));
    const PontryaginParameters parameters = PontryaginParameters::from_list(list);
    ORVEX_CHECK(validate_pontryagin_parameters(parameters));
    return checked_minimizing_control(state, parameters, system);
}

}  // namespace

// This performs no time, state or parameter validation; the caller must pass a checked state and
// validated parameters.
Status pontryagin_cartesian_dynamics(const PontryaginState& state, const PontryaginParameters& parameters,
                                     PontryaginState& out) {
    ORVEX_TRY(const PontryaginControl control, cartesian_minimizing_control(state, parameters));
    return evaluate_system<PontryaginSystem::Cartesian>(state, parameters, control, out);
}

Status pontryagin_equinoctial_dynamics(const PontryaginState& state, const PontryaginParameters& parameters,
                                       PontryaginState& out) {
    ORVEX_TRY(const PontryaginControl control, equinoctial_minimizing_control(state, parameters));
    return evaluate_system<PontryaginSystem::Equinoctial>(state, parameters, control, out);
}

Status validate_pontryagin_time_state(double time, const PontryaginState& state) {
    if (!std::isfinite(time)) return CoreError::non_finite("time");
    if (!all_finite(state)) return CoreError::non_finite("state");
    return ok_status();
}

Status check_pontryagin_derivative_finite(const PontryaginState& out, const char* system) {
    if (!all_finite(out)) return CoreError::overflow(system);
    return ok_status();
}

// The control computed by the checks is discarded; only its status is kept.
template <PontryaginSystem System, class List>
Status pontryagin_entry_check(const PontryaginState& state, const List& list, double time) {
    ORVEX_CHECK(checked_entry(state, list, time, System));
    return ok_status();
}

template <PontryaginSystem System, class List>
Status pontryagin_entry_rhs(const PontryaginState& state, const List& list, PontryaginState& out, double time) {
    // The parameters are rebuilt from the list with the same from_list that checked_entry used, so
    // the evaluation sees the validated values.
    ORVEX_TRY(const PontryaginControl control, checked_entry(state, list, time, System));
    return evaluate_system<System>(state, PontryaginParameters::from_list(list), control, out);
}

// Explicitly instantiates the check and right-hand side templates for each system and list pair,
// so the header's constexpr aliases link against these four combinations.
#define ORVEX_PONTRYAGIN_ENTRY(System, List)                                                           \
    template decltype(pontryagin_entry_check<System, List>) pontryagin_entry_check<System, List>; \
    template decltype(pontryagin_entry_rhs<System, List>) pontryagin_entry_rhs<System, List>;
ORVEX_PONTRYAGIN_ENTRY(PontryaginSystem::Cartesian, MassOptimalList)
ORVEX_PONTRYAGIN_ENTRY(PontryaginSystem::Cartesian, TimeOptimalList)
ORVEX_PONTRYAGIN_ENTRY(PontryaginSystem::Equinoctial, MassOptimalList)
ORVEX_PONTRYAGIN_ENTRY(PontryaginSystem::Equinoctial, TimeOptimalList)
#undef ORVEX_PONTRYAGIN_ENTRY

}  // namespace orvex
