// The two-body model: r'' = -mu r / |r|^3 over a Cartesian state
// (x, y, z, vx, vy, vz), with parameters [mu] in any consistent units. The
// model is autonomous: the time is only checked for finiteness.
//
// A model type as dynamics/model.hpp describes it. A = [[0, I], [G, 0]] with
// G the point-mass gradient; d f / d mu = (0, 0, 0, -r / |r|^3).
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "model.hpp"

namespace orvex {

struct KeplerDynamics {
    static constexpr std::size_t state_size = 6;
    static constexpr std::size_t parameter_count = 1;
    static constexpr const char* name = "Kepler dynamics";
    static constexpr const char* radius_context = "Kepler dynamics radius";
    static constexpr bool time_dependent = false;

    struct Constants {
        double mu;
    };

    // mu finite and positive.
    static ModelCheck check_constants(std::span<const double, 1> parameters) noexcept;
    static Constants constants(std::span<const double, 1> parameters) noexcept { return {parameters[0]}; }
    // Time, state, mu, then the radius.
    static ModelCheck check(std::span<const double, 6> state, std::span<const double, 1> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 6> state, double time) noexcept;
    // A non-finite derivative (the values are left in `out`) is Overflow("Kepler dynamics").
    static Status rhs(const Constants& c, std::span<const double, 6> state, double time, std::span<double, 6> out);
    static Status jacobians(const Constants& c, std::span<const double, 6> state, double time,
                            std::span<double, 36> a, std::span<double, 6> mu_derivative);
};

}  // namespace orvex
