#include "pontryagin_integration.hpp"

#include "integration_errors.hpp"
#include "pontryagin_guards.hpp"

namespace orvex {

namespace {

template <std::size_t P>
using SystemCheck = Status (*)(const PontryaginState&, const std::array<double, P>&, double);

// One generic routine; the instances differ in the check, the right-hand
// side and the name their integration errors carry.
template <std::size_t P, SystemCheck<P> Check, PontryaginRhs<P> Rhs>
Result<PontryaginOutcome> integrate_system(const PontryaginRequest<P>& request, const IntegrationOptions& options,
                                           const char* system) {
    ORVEX_CHECK(check_request_values(request, options));
    ORVEX_CHECK(Check(request.initial_state, request.parameters, request.initial_time));
    if (request.initial_time == request.final_time) {
        return PontryaginOutcome{request.initial_time, request.initial_state, 0, 0, 0};
    }
    auto guard = pontryagin_rhs_checked<P, Rhs>(system, request.parameters);
    return run_guarded_dop853(system, guard, request.initial_time, request.final_time, request.initial_state,
                              options);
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
