// The shared front of every Pontryagin function: the optimality mode, the
// flat parameter list that callers pass, and the validated record that the
// controls, Hamiltonians and state/costate dynamics read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/error.hpp"
#include "model_checks.hpp"

namespace orvex {

enum class Optimality : std::uint8_t { Mass = 0, Time = 1 };

// [mu, maximum thrust, exhaust velocity, barrier, lambda0] (mass-optimal);
// [mu, maximum thrust, exhaust velocity] (time-optimal).
using MassOptimalList = std::array<double, 5>;
using TimeOptimalList = std::array<double, 3>;

struct PontryaginParameters {
    std::optional<double> barrier;  // present exactly in mass-optimal mode
    double mu = 0.0;
    double maximum_thrust = 0.0;
    double exhaust_velocity = 0.0;
    double lambda0 = 1.0;
    bool time_optimal = false;

    // The record of a mass-optimal list: barrier present, lambda0 from the list.
    static PontryaginParameters from_list(std::span<const double, 5> list) noexcept {
        return {list[3], list[0], list[1], list[2], list[4], false};
    }
    // The record of a time-optimal list: no barrier, lambda0 exactly 1.
    static PontryaginParameters from_list(std::span<const double, 3> list) noexcept {
        return {std::nullopt, list[0], list[1], list[2], 1.0, true};
    }

    // The barrier weight of a mass-optimal record; its absence is a broken
    // invariant (std::logic_error), never an input error.
    double barrier_weight() const;
};

// mu > 0, maximum_thrust >= 0, exhaust_velocity > 0, lambda0 > 0, then the
// barrier when present; the first failure is reported.
ModelCheck check_pontryagin_parameters(const PontryaginParameters& parameters) noexcept;

}  // namespace orvex
