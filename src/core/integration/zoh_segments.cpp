/*
 * Request checks and integrations for the four zero-order-hold models (Kepler, CR3BP, equinoctial
 * and solar sail). Each is a thin instantiation of two templates over the model's state size N,
 * its parameter count P and its validator. The checks hand the validator to check_model_request.
 * The integrations hand that same check, together with a guard factory from zoh_guards.hpp, to
 * integrate_guarded.
 */
#include "zoh_segments.hpp"

#include "core/dynamics/zoh.hpp"
#include "zoh_guards.hpp"
#include "integration_errors.hpp"

namespace orvex {

namespace {

// The validator's shape: it takes state, parameters and time and returns a Status.
template <std::size_t N, std::size_t P>
using Validator = Status (*)(std::span<const double, N>, std::span<const double, P>, double);

// Fixing the validator as a template argument makes each instantiation a plain function, which
// integrate_zoh can pass on as the check.
template <std::size_t N, std::size_t P, Validator<N, P> Validate>
Status check_zoh_request(const PropagationRequest<N, P>& request, const IntegrationOptions& options) {
    return check_model_request(request, options, Validate);
}

// make_guard builds a forward guard that keeps a pointer to the parameter array it is given, so
// that array must outlive the guard.
template <std::size_t N, std::size_t P, Validator<N, P> Validate, class Guard>
Result<IntegrationOutcome<std::array<double, N>>> integrate_zoh(const PropagationRequest<N, P>& request,
                                                               const IntegrationOptions& options,
                                                               Guard (*make_guard)(const std::array<double, P>&)) {
    return integrate_guarded(request, options, check_zoh_request<N, P, Validate>, make_guard);
}

}  // namespace

// The template sizes repeat those of the request types: 7 and 5 for Kepler and equinoctial, 7 and
// 6 for CR3BP, 6 and 3 for solar sail.
Status check_zoh_request_kepler(const ZohKeplerRequest& request, const IntegrationOptions& options) {
    return check_zoh_request<7, 5, validate_zoh_kepler>(request, options);
}
Status check_zoh_request_cr3bp(const ZohCr3bpRequest& request, const IntegrationOptions& options) {
    return check_zoh_request<7, 6, validate_zoh_cr3bp>(request, options);
}
Status check_zoh_request_equinoctial(const ZohEquinoctialRequest& request, const IntegrationOptions& options) {
    return check_zoh_request<7, 5, validate_zoh_equinoctial>(request, options);
}
Status check_zoh_request_solar_sail(const ZohSolarSailRequest& request, const IntegrationOptions& options) {
    return check_zoh_request<6, 3, validate_zoh_solar_sail>(request, options);
}

// Each integration pairs its model's validator with the forward guard of the same model.
Result<ZohOutcome> integrate_zoh_kepler(const ZohKeplerRequest& request, const IntegrationOptions& options) {
    return integrate_zoh<7, 5, validate_zoh_kepler>(request, options, zoh_kepler_rhs_checked);
}
Result<ZohOutcome> integrate_zoh_cr3bp(const ZohCr3bpRequest& request, const IntegrationOptions& options) {
    return integrate_zoh<7, 6, validate_zoh_cr3bp>(request, options, zoh_cr3bp_rhs_checked);
}
Result<ZohOutcome> integrate_zoh_equinoctial(const ZohEquinoctialRequest& request,
                                             const IntegrationOptions& options) {
    return integrate_zoh<7, 5, validate_zoh_equinoctial>(request, options, zoh_equinoctial_rhs_checked);
}
Result<ZohSolarSailOutcome> integrate_zoh_solar_sail(const ZohSolarSailRequest& request,
                                                     const IntegrationOptions& options) {
    return integrate_zoh<6, 3, validate_zoh_solar_sail>(request, options, zoh_solar_sail_rhs_checked);
}

}  // namespace orvex
