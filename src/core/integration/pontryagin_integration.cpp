#include "pontryagin_integration.hpp"

namespace orvex {

namespace {

template <std::size_t P>
using SystemCheck = Status (*)(const PontryaginState&, const std::array<double, P>&, double);
template <std::size_t P>
using SystemRhs = Status (*)(const PontryaginState&, const std::array<double, P>&, PontryaginState&, double);

// One generic routine; the instances differ in the check, the right-hand
// side and the name their integration errors carry.
template <std::size_t P, SystemCheck<P> Check, SystemRhs<P> Rhs>
Result<PontryaginOutcome> integrate_system(const PontryaginRequest<P>& request, const IntegrationOptions& options,
                                           const char* system) {
    ORVEX_CHECK(check_request_values(request, options));
    ORVEX_CHECK(Check(request.initial_state, request.parameters, request.initial_time));
    if (request.initial_time == request.final_time) {
        return PontryaginOutcome{request.initial_time, request.initial_state, 0, 0, 0};
    }
    (void)system;
    return CoreError::unsupported("DOP853 integration", "this build");
}

}  // namespace

Result<PontryaginOutcome> integrate_pontryagin_cartesian_mass(const PontryaginMassRequest& request,
                                                              const IntegrationOptions& options) {
    return integrate_system<5, check_cartesian_rhs_mass_optimal, cartesian_rhs_mass_optimal>(
        request, options, CARTESIAN_MASS_OPTIMAL_DYNAMICS);
}

Result<PontryaginOutcome> integrate_pontryagin_cartesian_time(const PontryaginTimeRequest& request,
                                                              const IntegrationOptions& options) {
    return integrate_system<3, check_cartesian_rhs_time_optimal, cartesian_rhs_time_optimal>(
        request, options, CARTESIAN_TIME_OPTIMAL_DYNAMICS);
}

Result<PontryaginOutcome> integrate_pontryagin_equinoctial_mass(const PontryaginMassRequest& request,
                                                                const IntegrationOptions& options) {
    return integrate_system<5, check_equinoctial_rhs_mass_optimal, equinoctial_rhs_mass_optimal>(
        request, options, EQUINOCTIAL_MASS_OPTIMAL_DYNAMICS);
}

Result<PontryaginOutcome> integrate_pontryagin_equinoctial_time(const PontryaginTimeRequest& request,
                                                                const IntegrationOptions& options) {
    return integrate_system<3, check_equinoctial_rhs_time_optimal, equinoctial_rhs_time_optimal>(
        request, options, EQUINOCTIAL_TIME_OPTIMAL_DYNAMICS);
}

}  // namespace orvex
