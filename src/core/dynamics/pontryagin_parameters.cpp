/*
 * Validates a Pontryagin parameter record field by field in a fixed order, and reads the barrier
 * weight of a mass-optimal record.
 */
#include "core/dynamics/pontryagin_parameters.hpp"

#include <cmath>
#include <stdexcept>

namespace orvex {

namespace {

// Finite first (NaN is never reported as out of range), then the range.
ModelCheck require_positive(double value, const char* name) noexcept {
    if (!std::isfinite(value)) return dynamics_detail::non_finite(name);
    if (!(value > 0.0)) return dynamics_detail::invalid(name, "must be greater than zero");
    return dynamics_detail::PASSED;
}

}  // namespace

// A missing barrier means the record was not built from a mass-optimal list.
double PontryaginParameters::barrier_weight() const {
    if (!barrier) throw std::logic_error("mass-optimal Pontryagin parameters without a barrier");
    return *barrier;
}

ModelCheck check_pontryagin_parameters(const PontryaginParameters& parameters) noexcept {
    ORVEX_CHECKED(require_positive(parameters.mu, "mu"));
    if (!std::isfinite(parameters.maximum_thrust)) return dynamics_detail::non_finite("maximum_thrust");
    // Zero thrust is accepted; only a negative value is rejected.
    if (parameters.maximum_thrust < 0.0) {
        return dynamics_detail::invalid("maximum_thrust", "must be greater than or equal to zero");
    }
    ORVEX_CHECKED(require_positive(parameters.exhaust_velocity, "exhaust_velocity"));
    // lambda0 is checked before the barrier even though it comes after the barrier in the
    // mass-optimal list. A time-optimal record has no barrier, so the barrier check is skipped for
    // it.
    ORVEX_CHECKED(require_positive(parameters.lambda0, "lambda0"));
    if (parameters.barrier) ORVEX_CHECKED(require_positive(*parameters.barrier, "barrier"));
    return dynamics_detail::PASSED;
}

}  // namespace orvex
