/*
 * integrate_pontryagin runs the same guarded DOP853 path as dop853_propagate, with the same
 * request check and guarded right-hand side, but returns a PontryaginOutcome.
 */
#include "pontryagin.hpp"

#include "core/integration/guards.hpp"
#include "core/integration/dop853_run.hpp"

namespace orvex {

template <DynamicalModel M>
Result<PontryaginOutcome> integrate_pontryagin(const ModelRequest<M>& request, const IntegrationOptions& options) {
    return integrate_guarded(request, options, validate_propagation_inputs<M>,
                             [](const auto& parameters) { return guard_system<M>(M::constants(parameters)); });
}

// Instantiated only for the models of the Pontryagin list.
#define ORVEX_INSTANTIATE(M) \
    template Result<PontryaginOutcome> integrate_pontryagin<M>(const ModelRequest<M>&, const IntegrationOptions&);
ORVEX_PONTRYAGIN_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
