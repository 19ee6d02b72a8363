// The bicircular problem: the CR3BP of cr3bp.hpp plus the Sun on a circular
// orbit in the same rotating frame, at rho_sun (cos t, sin t, 0) with
// t = time * omega_sun (on the +x axis at time 0). The Sun acts directly,
// -mu_sun (r - r_sun) / |r - r_sun|^3, and through its pull on the origin,
// -mu_sun r_sun / rho_sun^3. Parameters [mu, mu_sun, rho_sun, omega_sun]. The
// only uncontrolled model that reads the time.
//
// A model type as dynamics/model.hpp describes it. A = [[0, I], [((G1 + D) +
// G2) + G3, W]]; B (6 x 4, row-major) the derivatives with respect to
// [mu, mu_sun, rho_sun, omega_sun].
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "model.hpp"

namespace orvex {

struct BcpDynamics {
    static constexpr std::size_t state_size = 6;
    static constexpr std::size_t parameter_count = 4;
    static constexpr const char* name = "BCP dynamics";
    static constexpr const char* primary_one_context = "BCP primary-one distance";
    static constexpr const char* primary_two_context = "BCP primary-two distance";
    static constexpr const char* sun_context = "BCP Sun distance";
    static constexpr bool time_dependent = true;

    // The parameters, and the terms of the Sun's pull on the origin formed
    // from them once: -mu_sun / rho_sun^2, 1 / rho_sun^2 and 1 / rho_sun^3.
    struct Constants {
        double mu;
        double mu_sun;
        double rho_sun;
        double omega_sun;
        double indirect;
        double k2;
        double k3;
    };

    // mu in [0, 1]; mu_sun finite, non-negative; rho_sun finite, positive;
    // omega_sun finite (in that order).
    static ModelCheck check_constants(std::span<const double, 4> parameters) noexcept;
    static Constants constants(std::span<const double, 4> parameters) noexcept;
    // Time, state, the parameters, the two primaries' distances, then the
    // Sun's distance.
    static ModelCheck check(std::span<const double, 6> state, std::span<const double, 4> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 6> state, double time) noexcept;
    static Status rhs(const Constants& c, std::span<const double, 6> state, double time, std::span<double, 6> out);
    static Status jacobians(const Constants& c, std::span<const double, 6> state, double time,
                            std::span<double, 36> a, std::span<double, 24> p);
};

}  // namespace orvex
