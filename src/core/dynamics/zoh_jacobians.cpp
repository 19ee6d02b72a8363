/*
 * Finite-difference Jacobians of the four free-function zero-order-hold models. Each wraps its
 * right-hand side in Direct and passes it to central_difference_jacobians with the state and
 * parameter counts and a per-model capped set. a receives the N by N state Jacobian and b the N by
 * K parameter Jacobian, as the span sizes show: 7 x 7 = 49 and 7 x 5 = 35 for Kepler.
 */
#include "zoh_jacobians.hpp"

#include "zoh.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

// Each model as its own callable type, so that the differences call it
// directly (and may inline it) rather than through a function pointer.
template <auto Model>
struct Direct {
    // The arguments are spans and doubles, so passing them by value is cheap.
    template <class... A>
    Status operator()(A... args) const {
        return Model(args...);
    }
};

}  // namespace

Status zoh_kepler_jacobians(std::span<const double, 7> state, std::span<const double, 5> parameters,
                            double time, std::span<double, 49> a, std::span<double, 35> b) {
    // Kepler and CR3BP share ZOH_MASS_CAPPED, and both have the mass at index 6.
    return central_difference_jacobians<7, 5>(Direct<zoh_kepler_dynamics>{}, state, parameters, time, ZOH_MASS_CAPPED,
                                              a, b);
}

Status zoh_cr3bp_jacobians(std::span<const double, 7> state, std::span<const double, 6> parameters,
                           double time, std::span<double, 49> a, std::span<double, 42> b) {
    // b has 42 entries, 7 states times 6 parameters, because mu is the extra parameter.
    return central_difference_jacobians<7, 6>(Direct<zoh_cr3bp_dynamics>{}, state, parameters, time, ZOH_MASS_CAPPED, a,
                                              b);
}

Status zoh_equinoctial_jacobians(std::span<const double, 7> state, std::span<const double, 5> parameters,
                                 double time, std::span<double, 49> a, std::span<double, 35> b) {
    return central_difference_jacobians<7, 5>(Direct<zoh_equinoctial_dynamics>{}, state, parameters, time,
                                              ZOH_EQUINOCTIAL_CAPPED, a, b);
}

Status zoh_solar_sail_jacobians(std::span<const double, 6> state, std::span<const double, 3> parameters,
                                double time, std::span<double, 36> a, std::span<double, 18> b) {
    // The sail state has no mass entry, so it takes its own capped set and 6 x 6 and 6 x 3
    // outputs.
    return central_difference_jacobians<6, 3>(Direct<zoh_solar_sail_dynamics>{}, state, parameters, time,
                                              ZOH_SAIL_CAPPED, a, b);
}

}  // namespace orvex
