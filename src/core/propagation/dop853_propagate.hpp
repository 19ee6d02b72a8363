// One guarded DOP853 run of any model type, plain state: the driver that
// every model family shares (the uncontrolled models' DOP853 backend, a
// zero-order-hold segment, a Pontryagin state/costate propagation).
#pragma once

#include "core/dynamics/model.hpp"
#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "core/integration/step_observer.hpp"
#include "model_request.hpp"

namespace orvex {

template <DynamicalModel M>
using ModelOutcome = IntegrationOutcome<ModelState<M>>;

// The request check (validate_propagation_inputs); equal times return the
// initial state with zero counts; otherwise one run in either direction over
// the model's guarded right-hand side with the constants of the request's
// parameters, reported under the model's name (the model's own error first,
// then the solver's failure, then the final state's).
template <DynamicalModel M>
Result<ModelOutcome<M>> dop853_propagate(const ModelRequest<M>& request, const IntegrationOptions& options);

// The same run seen by an observer (dense output, events): the same steps and
// final state; its start also for equal times.
template <DynamicalModel M>
Result<ModelOutcome<M>> dop853_propagate_observed(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                  StepObserver<ModelState<M>>& observer);

}  // namespace orvex
