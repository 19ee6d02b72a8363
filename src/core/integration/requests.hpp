// What one numerical integration is given (PropagationRequest) and what it
// returns (IntegrationOutcome), whatever the model, and the checks every
// request starts with.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/error.hpp"
#include "options.hpp"

namespace orvex {

// One integration of a model with N state components and P parameters.
template <std::size_t N, std::size_t P>
struct PropagationRequest {
    std::array<double, P> parameters{};
    double initial_time = 0.0;
    std::array<double, N> initial_state{};
    double final_time = 0.0;  // below initial_time: backward; equal: nothing to integrate
};

// The result of one integration; State is the plain state array or, where
// sensitivities are integrated, the augmented state.
template <class State>
struct IntegrationOutcome {
    double final_time = 0.0;
    State final_state{};
    std::uint64_t evaluations = 0;
    std::uint64_t steps = 0;
    std::uint64_t rejected_steps = 0;
};

enum class IntegrationBackend : std::uint8_t { Dop853, Taylor };

using StateOutcome = IntegrationOutcome<std::array<double, 6>>;

// The checks every request starts with, whatever its model: the times, the
// state and the parameters finite (in that order), then the options.
template <std::size_t N, std::size_t P>
Status check_request_values(const PropagationRequest<N, P>& request, const IntegrationOptions& options) {
    if (!std::isfinite(request.initial_time)) return CoreError::non_finite("initial_time");
    if (!std::isfinite(request.final_time)) return CoreError::non_finite("final_time");
    for (double v : request.initial_state) {
        if (!std::isfinite(v)) return CoreError::non_finite("initial_state");
    }
    for (double v : request.parameters) {
        if (!std::isfinite(v)) return CoreError::non_finite("parameters");
    }
    return validate_integration_options(options);
}

}  // namespace orvex
