// Integration options: the tolerances and step limits that steer every
// numerical integration, and the check of a list of sampling times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/error.hpp"

namespace orvex {

struct IntegrationOptions {
    std::optional<double> initial_step;  // absent: the integrator picks its first step
    std::optional<double> maximum_step;  // absent: unbounded
    double relative_tolerance = 1e-12;
    double absolute_tolerance = 1e-12;
    std::uint64_t maximum_steps = 100000;
    std::uint64_t maximum_rejections = 100;
};

// The step limits every `propagate_` entry of the module uses.
inline constexpr std::uint64_t STANDARD_MAXIMUM_STEPS = 100000;
inline constexpr std::uint64_t STANDARD_MAXIMUM_REJECTIONS = 100;

// The options of a `propagate_` entry: its tolerances and optional maximum step.
inline IntegrationOptions standard_integration_options(double relative_tolerance, double absolute_tolerance,
                                                       std::optional<double> maximum_step) {
    return IntegrationOptions{std::nullopt,       maximum_step,           relative_tolerance,
                              absolute_tolerance, STANDARD_MAXIMUM_STEPS, STANDARD_MAXIMUM_REJECTIONS};
}

// Tolerances and present step bounds finite and positive, both counts at least 1;
// the first failure in field order.
Status validate_integration_options(const IntegrationOptions& options);

// Sampling times of a propagation from initial_time to final_time (both
// finite): non-empty, inside the closed interval, strictly monotone in the
// propagation direction; a zero-duration propagation accepts only its
// initial time.
Status validate_evaluation_times(const double* times, std::size_t count, double initial_time,
                                 double final_time);

}  // namespace orvex
