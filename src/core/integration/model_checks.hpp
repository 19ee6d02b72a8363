// The dynamical models' own state checks, as the integrators call them: at
// the initial point of a request and after every Taylor step.
#pragma once

#include <array>

#include "core/error.hpp"
#include "requests.hpp"

namespace orvex {

template <UncontrolledModel M>
Status check_model_state(double time, const std::array<double, 6>& state,
                         const std::array<double, MODEL_PARAMETER_COUNT<M>>& parameters);

template <>
Status check_model_state<UncontrolledModel::Kepler>(double, const std::array<double, 6>&,
                                                                    const std::array<double, 1>&);
template <>
Status check_model_state<UncontrolledModel::Cr3bp>(double, const std::array<double, 6>&,
                                                                   const std::array<double, 1>&);
template <>
Status check_model_state<UncontrolledModel::Bcp>(double, const std::array<double, 6>&,
                                                                 const std::array<double, 4>&);

}  // namespace orvex
