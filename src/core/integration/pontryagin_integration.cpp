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
    return integrate_guarded(
        request, options, [](const PontryaginRequest<P>& r, const IntegrationOptions& o) {
            return check_model_request(r, o, Check);
        },
        [system](const std::array<double, P>& parameters) { return pontryagin_rhs_checked<P, Rhs>(system, parameters); });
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
