/*
 * Defines check_model_state for the Kepler, CR3BP and BCP models, each forwarding to that model's
 * own validate_*_dynamics function, which takes the state, the parameters and then the time. The
 * parameter count follows the model: one for Kepler and CR3BP, four for BCP.
 */
#include "model_checks.hpp"

#include "core/dynamics/bcp.hpp"
#include "core/dynamics/cr3bp.hpp"
#include "core/dynamics/kepler.hpp"

namespace orvex {

template <>
Status check_model_state<UncontrolledModel::Kepler>(double time, const std::array<double, 6>& state,
                                                    const std::array<double, 1>& parameters) {
    return validate_kepler_dynamics(state, parameters, time);
}

template <>
Status check_model_state<UncontrolledModel::Cr3bp>(double time, const std::array<double, 6>& state,
                                                   const std::array<double, 1>& parameters) {
    return validate_cr3bp_dynamics(state, parameters, time);
}

template <>
Status check_model_state<UncontrolledModel::Bcp>(double time, const std::array<double, 6>& state,
                                                 const std::array<double, 4>& parameters) {
    return validate_bcp_dynamics(state, parameters, time);
}

}  // namespace orvex
