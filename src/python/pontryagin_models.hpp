// The Pontryagin entries' one visit table: the Optimality a caller passes
// picks the model type of a system, and a body templated on the model runs
// with it. The parameter list must then have the model's length.
#pragma once

#include <cstddef>
#include <vector>

#include "bind/numpy_bridge.hpp"
#include "classes.hpp"

#include "core/dynamics/models.hpp"
#include "core/error.hpp"

namespace orvex::py {

template <PontryaginSystem System, class Visit>
decltype(auto) visit_optimality(const OptimalityArg& optimality, Visit&& visit) {
    if (optimality.variant == 1) return visit.template operator()<PontryaginDynamics<System, Optimality::Time>>();
    return visit.template operator()<PontryaginDynamics<System, Optimality::Mass>>();
}

// The list as the model's parameters: a length error naming `parameters` for
// another length; no value is inspected.
template <DynamicalModel M>
Result<ModelParameters<M>> pontryagin_parameters(const std::vector<double>& values) {
    if (values.size() != M::parameter_count) return length_error("parameters", M::parameter_count, values.size());
    ModelParameters<M> parameters{};
    for (std::size_t i = 0; i < M::parameter_count; ++i) parameters[i] = values[i];
    return parameters;
}

}  // namespace orvex::py
