/*
 * Defines the one guarded DOP853 driver for every model type by handing integrate_guarded two
 * things: the request check validate_propagation_inputs<M>, and a factory that builds the model's
 * right-hand side from the constants of the request's parameters and wraps it in guard_system<M>.
 * The observed form passes the same arguments plus the observer.
 */
#include "dop853_propagate.hpp"

#include "core/dynamics/models.hpp"
#include "core/integration/guards.hpp"
#include "core/integration/dop853_run.hpp"

namespace orvex {

template <DynamicalModel M>
Result<ModelOutcome<M>> dop853_propagate(const ModelRequest<M>& request, const IntegrationOptions& options) {
    return integrate_guarded(request, options, validate_propagation_inputs<M>,
                             [](const auto& parameters) { return guard_system<M>(M::constants(parameters)); });
}

template <DynamicalModel M>
Result<ModelOutcome<M>> dop853_propagate_observed(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                  StepObserver<ModelState<M>>& observer) {
    return integrate_guarded(
        request, options, validate_propagation_inputs<M>,
        [](const auto& parameters) { return guard_system<M>(M::constants(parameters)); }, observer);
}

// The templates are defined only in this file, so a model links from elsewhere only if one of the
// three lists below names it.
#define ORVEX_INSTANTIATE(M)                                                                                     \
    template Result<ModelOutcome<M>> dop853_propagate<M>(const ModelRequest<M>&, const IntegrationOptions&);    \
    template Result<ModelOutcome<M>> dop853_propagate_observed<M>(const ModelRequest<M>&, const IntegrationOptions&, \
                                                                  StepObserver<ModelState<M>>&);
ORVEX_UNCONTROLLED_MODELS(ORVEX_INSTANTIATE)
ORVEX_ZOH_MODELS(ORVEX_INSTANTIATE)
ORVEX_PONTRYAGIN_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
