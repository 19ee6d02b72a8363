/*
 * Routes each uncontrolled model's propagation to the backend the caller picks. Taylor requests go
 * straight to that model's Taylor propagator, and any other backend falls to one shared DOP853
 * path. That path validates the request for the model, returns the initial state with zero counts
 * when the times are equal, and otherwise makes one guarded DOP853 run over the model's checked
 * right-hand side.
 */
#include "driver.hpp"

#include "guards.hpp"
#include "integration_errors.hpp"
#include "taylor/integrator.hpp"

namespace orvex {

namespace {

// The DOP853 path: the request check, the zero-duration answer, then one
// guarded run of the model.
template <UncontrolledModel M, class Guard>
Result<StateOutcome> integrate_dop853(const ModelRequest<M>& request, const IntegrationOptions& options,
                                      Guard (*make_guard)(const std::array<double, MODEL_PARAMETER_COUNT<M>>&)) {
    // No observer is passed, so the run is not sampled and only its last point is kept.
    return integrate_guarded(request, options, validate_propagation_inputs<M>, make_guard);
}

}  // namespace

Result<StateOutcome> integrate_kepler_dynamics(IntegrationBackend backend, const KeplerRequest& request,
                                               const IntegrationOptions& options) {
    if (backend == IntegrationBackend::Taylor) return taylor_propagate_kepler(request, options);
    // Every backend value other than Taylor reaches this DOP853 run.
    return integrate_dop853<UncontrolledModel::Kepler>(request, options, kepler_rhs_checked);
}

Result<StateOutcome> integrate_cr3bp_dynamics(IntegrationBackend backend, const Cr3bpRequest& request,
                                              const IntegrationOptions& options) {
    if (backend == IntegrationBackend::Taylor) return taylor_propagate_cr3bp(request, options);
    return integrate_dop853<UncontrolledModel::Cr3bp>(request, options, cr3bp_rhs_checked);
}

Result<StateOutcome> integrate_bcp_dynamics(IntegrationBackend backend, const BcpRequest& request,
                                            const IntegrationOptions& options) {
    if (backend == IntegrationBackend::Taylor) return taylor_propagate_bcp(request, options);
    // The model tag selects both the validation and the parameter count that `bcp_rhs_checked`
    // must accept.
    return integrate_dop853<UncontrolledModel::Bcp>(request, options, bcp_rhs_checked);
}

}  // namespace orvex
