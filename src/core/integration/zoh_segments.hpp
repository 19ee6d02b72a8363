// One segment of a zero-order-hold model: the request check and the DOP853
// integration over one constant control. The request's parameters are the
// segment's control row followed by the model constants:
//   Kepler, equinoctial   thrust, direction (3), mass_flow_coefficient
//   CR3BP                 thrust, direction (3), mass_flow_coefficient, mu
//   solar sail            alpha, beta, lightness
#pragma once

#include <array>

#include "core/error.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

using ZohKeplerRequest = PropagationRequest<7, 5>;
using ZohCr3bpRequest = PropagationRequest<7, 6>;
using ZohEquinoctialRequest = PropagationRequest<7, 5>;
using ZohSolarSailRequest = PropagationRequest<6, 3>;
using ZohOutcome = IntegrationOutcome<std::array<double, 7>>;
using ZohSolarSailOutcome = IntegrationOutcome<std::array<double, 6>>;

// The times, the state and the parameters finite (in that order), the
// options, then the model's own check at the initial state and time.
Status check_zoh_request_kepler(const ZohKeplerRequest& request, const IntegrationOptions& options);
Status check_zoh_request_cr3bp(const ZohCr3bpRequest& request, const IntegrationOptions& options);
Status check_zoh_request_equinoctial(const ZohEquinoctialRequest& request, const IntegrationOptions& options);
Status check_zoh_request_solar_sail(const ZohSolarSailRequest& request, const IntegrationOptions& options);

// The request check; equal times return the initial state with zero counts;
// otherwise one guarded DOP853 run in either direction, reported under the
// model's dynamics name (the model's own error first).
Result<ZohOutcome> integrate_zoh_kepler(const ZohKeplerRequest& request, const IntegrationOptions& options);
Result<ZohOutcome> integrate_zoh_cr3bp(const ZohCr3bpRequest& request, const IntegrationOptions& options);
Result<ZohOutcome> integrate_zoh_equinoctial(const ZohEquinoctialRequest& request, const IntegrationOptions& options);
Result<ZohSolarSailOutcome> integrate_zoh_solar_sail(const ZohSolarSailRequest& request,
                                                     const IntegrationOptions& options);

}  // namespace orvex
