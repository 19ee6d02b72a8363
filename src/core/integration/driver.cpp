#include "driver.hpp"

#include "taylor/integrator.hpp"

namespace orvex {

namespace {

// The DOP853 path up to the solver run: the request check and the
// zero-duration answer. The solver itself is not part of this build yet.
template <UncontrolledModel M>
Result<StateOutcome> integrate_dop853(const ModelRequest<M>& request, const IntegrationOptions& options) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    if (request.initial_time == request.final_time) {
        return StateOutcome{request.initial_time, request.initial_state, 0, 0, 0};
    }
    return CoreError::unsupported("DOP853 integration", "this build");
}

}  // namespace

Result<StateOutcome> integrate_kepler_dynamics(IntegrationBackend backend, const KeplerRequest& request,
                                               const IntegrationOptions& options) {
    if (backend == IntegrationBackend::Taylor) return taylor_propagate_kepler(request, options);
    return integrate_dop853<UncontrolledModel::Kepler>(request, options);
}

Result<StateOutcome> integrate_cr3bp_dynamics(IntegrationBackend backend, const Cr3bpRequest& request,
                                              const IntegrationOptions& options) {
    if (backend == IntegrationBackend::Taylor) return taylor_propagate_cr3bp(request, options);
    return integrate_dop853<UncontrolledModel::Cr3bp>(request, options);
}

Result<StateOutcome> integrate_bcp_dynamics(IntegrationBackend backend, const BcpRequest& request,
                                            const IntegrationOptions& options) {
    if (backend == IntegrationBackend::Taylor) return taylor_propagate_bcp(request, options);
    return integrate_dop853<UncontrolledModel::Bcp>(request, options);
}

}  // namespace orvex
