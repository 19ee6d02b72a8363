// Plain propagation of a model type on the backend the caller selects: the
// request check, then a Taylor run or a guarded DOP853 run.
#pragma once

#include "core/dynamics/models.hpp"
#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "core/integration/step_observer.hpp"
#include "model_request.hpp"

namespace orvex {

template <DynamicalModel M>
Result<StateOutcome> taylor_propagate(const ModelRequest<M>& request, const IntegrationOptions& options);

// The Taylor run seen by an observer (dense output, events): the same steps
// and the same final state as taylor_propagate.
template <DynamicalModel M>
Result<StateOutcome> taylor_propagate_observed(const ModelRequest<M>& request, const IntegrationOptions& options,
                                               StepObserver<std::array<double, 6>>& observer);

template <DynamicalModel M>
Result<StateOutcome> integrate_dynamics(IntegrationBackend backend, const ModelRequest<M>& request,
                                        const IntegrationOptions& options);

}  // namespace orvex
