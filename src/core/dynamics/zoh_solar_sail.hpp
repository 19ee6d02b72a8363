// Zero-order-hold ideal solar-sail dynamics (mu = 1): state x y z vx vy vz,
// parameters alpha beta lightness (zoh_model.hpp).
//
//   a = -r / |r|^3 + (lightness cos^2 alpha / |r|^2) (cos alpha rhat
//       + sin alpha cos beta hhat + sin alpha sin beta (hhat x rhat))
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "zoh_model.hpp"

namespace orvex {

struct ZohSolarSailDynamics : ZohModelBase<6, 2, 1> {
    static constexpr const char* name = "ZOH solar-sail dynamics";
    static constexpr const char* radius_context = "ZOH solar-sail radius";
    static constexpr const char* angular_momentum_context = "ZOH solar-sail angular momentum";
    static constexpr std::array<bool, 6> capped{};

    // The parameters as given (the Jacobians perturb them) and the angle
    // products of the sail's acceleration, formed once per run.
    struct Constants {
        std::array<double, 3> parameters;
        double cos_alpha;
        double cos_alpha_squared;
        double sin_alpha_cos_beta;
        double sin_alpha_sin_beta;
    };

    // Every parameter finite.
    static ModelCheck check_constants(std::span<const double, 3> parameters) noexcept {
        return dynamics_detail::check_zoh_parameters<3>(parameters);
    }
    static Constants constants(std::span<const double, 3> parameters) noexcept;
    // Time, state, parameters, the radius, then the angular momentum.
    static ModelCheck check(std::span<const double, 6> state, std::span<const double, 3> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 6> state, double time) noexcept;
    static Status rhs(const Constants& c, std::span<const double, 6> state, double time, std::span<double, 6> out);
    static Status jacobians(const Constants& c, std::span<const double, 6> state, double time,
                            std::span<double, 36> a, std::span<double, 18> b) {
        NoWorkspace none;
        return dynamics_detail::zoh_run_jacobians<ZohSolarSailDynamics>(c, none, state, time, a, b);
    }
};

}  // namespace orvex
