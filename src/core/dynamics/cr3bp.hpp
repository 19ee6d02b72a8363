// The circular restricted three-body problem in the rotating frame:
// nondimensional units, unit angular velocity about +z, primary one (mass
// fraction 1 - mu) at (-mu, 0, 0), primary two (mu) at (1 - mu, 0, 0).
// Parameters [mu], mu in [0, 1] (both ends accepted). Autonomous.
//
// A model type as dynamics/model.hpp describes it. A = [[0, I], [(G1 + D) +
// G2, W]] (D centrifugal, W Coriolis); d f / d mu has the two primaries'
// terms, both positions moving with mu.
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "model.hpp"

namespace orvex {

struct Cr3bpDynamics {
    static constexpr std::size_t state_size = 6;
    static constexpr std::size_t parameter_count = 1;
    static constexpr const char* name = "CR3BP dynamics";
    static constexpr const char* primary_one_context = "CR3BP primary-one distance";
    static constexpr const char* primary_two_context = "CR3BP primary-two distance";
    static constexpr bool time_dependent = false;

    struct Constants {
        double mu;
    };

    // mu finite and inside [0, 1].
    static ModelCheck check_constants(std::span<const double, 1> parameters) noexcept;
    static Constants constants(std::span<const double, 1> parameters) noexcept { return {parameters[0]}; }
    // Time, state, mu, then the distances to primary one and primary two.
    static ModelCheck check(std::span<const double, 6> state, std::span<const double, 1> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 6> state, double time) noexcept;
    static Status rhs(const Constants& c, std::span<const double, 6> state, double time, std::span<double, 6> out);
    static Status jacobians(const Constants& c, std::span<const double, 6> state, double time,
                            std::span<double, 36> a, std::span<double, 6> mu_derivative);
};

// The positive effective potential
// Omega = (x^2 + y^2) / 2 + (1 - mu) / r1 + mu / r2 (the velocity must be
// finite although Omega does not use it).
Result<double> effective_potential(std::span<const double, 6> state, double mu);

// The Jacobi constant 2 Omega - |v|^2.
Result<double> jacobi_constant(std::span<const double, 6> state, double mu);

}  // namespace orvex
