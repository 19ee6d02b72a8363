#include "core/dynamics/pontryagin_parameters.hpp"

#include <cmath>
#include <stdexcept>

namespace orvex {

namespace {

constexpr const char* GREATER_THAN_ZERO = "must be greater than zero";

// Finite first (NaN is never reported as out of range), then the range.
Status require_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    if (!(value > 0.0)) return CoreError::invalid(name, GREATER_THAN_ZERO);
    return ok_status();
}

}  // namespace

Result<PontryaginParameterList> parameters_to_array(Optimality optimality, const std::vector<double>& values) {
    const std::size_t expected = optimality == Optimality::Time ? 3 : 5;
    if (values.size() != expected) return CoreError::dimension_mismatch(expected, values.size());
    PontryaginParameterList list{optimality, {}};
    for (std::size_t i = 0; i < expected; ++i) list.values[i] = values[i];
    return list;
}

double PontryaginParameters::barrier_weight() const {
    if (!barrier) throw std::logic_error("mass-optimal Pontryagin parameters without a barrier");
    return *barrier;
}

Status validate_barrier(double barrier) { return require_positive(barrier, "barrier"); }

Status validate_pontryagin_parameters(const PontryaginParameters& parameters) {
    ORVEX_CHECK(require_positive(parameters.mu, "mu"));
    if (!std::isfinite(parameters.maximum_thrust)) return CoreError::non_finite("maximum_thrust");
    if (parameters.maximum_thrust < 0.0) {
        return CoreError::invalid("maximum_thrust", "must be greater than or equal to zero");
    }
    ORVEX_CHECK(require_positive(parameters.exhaust_velocity, "exhaust_velocity"));
    ORVEX_CHECK(require_positive(parameters.lambda0, "lambda0"));
    if (parameters.barrier) ORVEX_CHECK(validate_barrier(*parameters.barrier));
    return ok_status();
}

}  // namespace orvex
