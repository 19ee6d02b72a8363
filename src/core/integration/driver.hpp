// The one entry through which the core integrates an uncontrolled model
// (two-body, CR3BP, bicircular), on the backend the caller selects.
#pragma once

#include "core/error.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

Result<StateOutcome> integrate_kepler_dynamics(IntegrationBackend backend, const KeplerRequest& request,
                                               const IntegrationOptions& options);
Result<StateOutcome> integrate_cr3bp_dynamics(IntegrationBackend backend, const Cr3bpRequest& request,
                                              const IntegrationOptions& options);
Result<StateOutcome> integrate_bcp_dynamics(IntegrationBackend backend, const BcpRequest& request,
                                            const IntegrationOptions& options);

}  // namespace orvex
