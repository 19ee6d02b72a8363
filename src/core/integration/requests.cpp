/*
 * Checks a request for an uncontrolled model before it is propagated. It runs the
 * model-independent value and option checks first, then the model's own check of the initial
 * state, and is instantiated for the three models.
 */
#include "requests.hpp"

#include "model_checks.hpp"

namespace orvex {

template <UncontrolledModel M>
Status validate_propagation_inputs(const ModelRequest<M>& request, const IntegrationOptions& options) {
    // A failure here ends the check, so the model check only ever sees finite values and valid
    // options.
    ORVEX_CHECK(check_request_values(request, options));
    return check_model_state<M>(request.initial_time, request.initial_state, request.parameters);
}

template Status validate_propagation_inputs<UncontrolledModel::Kepler>(const KeplerRequest&,
                                                                       const IntegrationOptions&);
template Status validate_propagation_inputs<UncontrolledModel::Cr3bp>(const Cr3bpRequest&,
                                                                      const IntegrationOptions&);
template Status validate_propagation_inputs<UncontrolledModel::Bcp>(const BcpRequest&,
                                                                    const IntegrationOptions&);

}  // namespace orvex
