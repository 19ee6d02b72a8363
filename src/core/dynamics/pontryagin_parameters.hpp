// The shared front of every Pontryagin function: the optimality mode, the
// flat parameter list that callers pass, and the validated record that the
// controls, Hamiltonians and state/costate dynamics read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.hpp"

namespace orvex {

enum class Optimality : std::uint8_t { Mass = 0, Time = 1 };

// [mu, maximum thrust, exhaust velocity, barrier, lambda0] (mass-optimal);
// [mu, maximum thrust, exhaust velocity] (time-optimal).
using MassOptimalList = std::array<double, 5>;
using TimeOptimalList = std::array<double, 3>;

// A parameter list of the right length for its mode. In time-optimal mode
// only the first three values are used; the last two are zero.
struct PontryaginParameterList {
    Optimality optimality = Optimality::Mass;
    std::array<double, 5> values{};

    MassOptimalList mass_optimal() const noexcept { return values; }
    TimeOptimalList time_optimal() const noexcept { return {values[0], values[1], values[2]}; }
};

// Checks the list length of the mode (5 for Mass, 3 for Time); no value is
// inspected.
Result<PontryaginParameterList> parameters_to_array(Optimality optimality, const std::vector<double>& values);

struct PontryaginParameters {
    std::optional<double> barrier;  // present exactly in mass-optimal mode
    double mu = 0.0;
    double maximum_thrust = 0.0;
    double exhaust_velocity = 0.0;
    double lambda0 = 1.0;
    bool time_optimal = false;

    // The record of a mass-optimal list: barrier present, lambda0 from the list.
    static PontryaginParameters from_list(const MassOptimalList& list) noexcept {
        return {list[3], list[0], list[1], list[2], list[4], false};
    }
    // The record of a time-optimal list: no barrier, lambda0 exactly 1.
    static PontryaginParameters from_list(const TimeOptimalList& list) noexcept {
        return {std::nullopt, list[0], list[1], list[2], 1.0, true};
    }
    static PontryaginParameters from_list(const PontryaginParameterList& list) noexcept {
        return list.optimality == Optimality::Time ? from_list(list.time_optimal()) : from_list(list.mass_optimal());
    }

    // The barrier weight of a mass-optimal record; its absence is a broken
    // invariant (std::logic_error), never an input error.
    double barrier_weight() const;
};

Status validate_barrier(double barrier);

// mu > 0, maximum_thrust >= 0, exhaust_velocity > 0, lambda0 > 0, then the
// barrier when present; the first failure is reported.
Status validate_pontryagin_parameters(const PontryaginParameters& parameters);

}  // namespace orvex
