// One integration of a model type: its request, and the check every driver
// starts with.
#pragma once

#include "core/dynamics/model.hpp"
#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"

namespace orvex {

template <DynamicalModel M>
using ModelRequest = PropagationRequest<M::state_size, M::parameter_count>;

// The common checks (times, state and parameters finite, then the options),
// then the model's whole check at the initial point: the one check of the
// parameters in a run, where the first evaluation's checks sit. Every later
// evaluation of the run checks only what depends on the state and the time.
template <DynamicalModel M>
Status validate_propagation_inputs(const ModelRequest<M>& request, const IntegrationOptions& options) {
    ORVEX_CHECK(check_request_values(request, options));
    return validate_model<M>(request.initial_state, request.parameters, request.initial_time);
}

}  // namespace orvex
