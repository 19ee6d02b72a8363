#include "core/dynamics/pontryagin.hpp"

namespace orvex::pontryagin_detail {

// State rates from one Dual<7> evaluation of f at fixed control; costate
// rates -(d/dx_k) sum_i l_i f_i, the costates entering as constants.
template <PontryaginSystem System>
Status evaluate_system(PontryaginPoint state, const PontryaginParameters& parameters,
                       const PontryaginControl& control, std::span<double, 14> out) {
    // Seeded in place: input k has value state[k] and the k-th unit partials.
    std::array<Dual7, 7> x{};
    for (std::size_t k = 0; k < 7; ++k) {
        x[k].value = state[k];
        x[k].partials[k] = 1.0;
    }
    std::array<Dual7, 7> f;
    if constexpr (System == PontryaginSystem::Cartesian) {
        f = cartesian_state_dynamics(x, parameters, control);
    } else {
        f = equinoctial_state_dynamics(x, parameters, control);
    }
    Dual7 weighted = state[7] * f[0];
    for (std::size_t i = 1; i < 7; ++i) weighted = weighted + state[7 + i] * f[i];
    PontryaginState derivative;
    for (std::size_t k = 0; k < 7; ++k) {
        derivative[k] = f[k].value;
        derivative[7 + k] = -weighted.partials[k];
    }
    return dynamics_detail::store_derivative<14>(derivative, out,
                                                 System == PontryaginSystem::Cartesian
                                                     ? "Cartesian Pontryagin dynamics"
                                                     : "equinoctial Pontryagin dynamics");
}

template Status evaluate_system<PontryaginSystem::Cartesian>(PontryaginPoint, const PontryaginParameters&,
                                                             const PontryaginControl&, std::span<double, 14>);
template Status evaluate_system<PontryaginSystem::Equinoctial>(PontryaginPoint, const PontryaginParameters&,
                                                               const PontryaginControl&, std::span<double, 14>);

}  // namespace orvex::pontryagin_detail
