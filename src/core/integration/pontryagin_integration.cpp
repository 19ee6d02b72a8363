/*
 * Defines the single Pontryagin integration routine and instantiates it for both systems and both
 * modes. The shared guarded driver receives two lambdas: one checks a request, and the other
 * builds the guarded right-hand side from the parameter list.
 */
#include "pontryagin_integration.hpp"

#include "integration_errors.hpp"
#include "pontryagin_guards.hpp"

namespace orvex {

// The instances differ in the check, the right-hand side and the name their
// integration errors carry.
template <PontryaginSystem System, class List>
Result<PontryaginOutcome> integrate_pontryagin(const PontryaginRequest<std::tuple_size_v<List>>& request,
                                               const IntegrationOptions& options) {
    // The parameter count follows from the mode's list: 5 for the mass-optimal mode, 3 for the
    // time-optimal mode.
    constexpr std::size_t P = std::tuple_size_v<List>;
    return integrate_guarded(
        request, options,
        [](const PontryaginRequest<P>& r, const IntegrationOptions& o) {
            return check_model_request(r, o, pontryagin_entry_check<System, List>);
        },
        [](const List& parameters) {
            // The guard keeps a pointer to `parameters`, so the list passed in must outlive every
            // call the solver makes to it.
            return pontryagin_rhs_checked<P, pontryagin_entry_rhs<System, List>>(PONTRYAGIN_DYNAMICS<System, List>,
                                                                                 parameters);
        });
}

// The template is defined only in this file, so these four explicit instantiations are what the
// header's inline aliases link against.
template decltype(integrate_pontryagin<PontryaginSystem::Cartesian, MassOptimalList>)
    integrate_pontryagin<PontryaginSystem::Cartesian, MassOptimalList>;
template decltype(integrate_pontryagin<PontryaginSystem::Cartesian, TimeOptimalList>)
    integrate_pontryagin<PontryaginSystem::Cartesian, TimeOptimalList>;
template decltype(integrate_pontryagin<PontryaginSystem::Equinoctial, MassOptimalList>)
    integrate_pontryagin<PontryaginSystem::Equinoctial, MassOptimalList>;
template decltype(integrate_pontryagin<PontryaginSystem::Equinoctial, TimeOptimalList>)
    integrate_pontryagin<PontryaginSystem::Equinoctial, TimeOptimalList>;

}  // namespace orvex
