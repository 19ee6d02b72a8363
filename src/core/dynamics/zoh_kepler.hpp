// Zero-order-hold two-body dynamics with thrust and mass flow (mu = 1):
// state x y z vx vy vz m, parameters T dx dy dz c (zoh_model.hpp).
//
//   r'' = -r / |r|^3 + T d / m,    m' = -(c T) exp((-1 / m) / 1e16)
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>

#include "core/error.hpp"
#include "zoh_model.hpp"

namespace orvex {

struct ZohKeplerDynamics : ZohModelBase<7, 4, 1> {
    static constexpr const char* name = "ZOH Kepler dynamics";
    static constexpr const char* radius_context = "ZOH Kepler radius";
    static constexpr std::array<bool, 7> capped{false, false, false, false, false, false, true};

    using Constants = dynamics_detail::ThrustConstants<5>;
    // The thrust workspace, and the gravity factor -1 / |r|^3 remembered for
    // the last position it was formed for (the Jacobians' velocity, mass and
    // parameter columns keep the position; an equal position gives the same
    // bits).
    struct Workspace : dynamics_detail::ThrustWorkspace {
        double position[3] = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
        double r2 = 0.0;
        double gravity = 0.0;

        void adopt_state_cache(const Workspace& other) noexcept {
            ThrustWorkspace::adopt_state_cache(other);
            for (int i = 0; i < 3; ++i) position[i] = other.position[i];
            r2 = other.r2;
            gravity = other.gravity;
        }
    };

    // Every parameter finite.
    static ModelCheck check_constants(std::span<const double, 5> parameters) noexcept {
        return dynamics_detail::check_zoh_parameters<5>(parameters);
    }
    static Constants constants(std::span<const double, 5> parameters) noexcept {
        return dynamics_detail::thrust_constants<5>(parameters);
    }
    // Time, state, parameters, mass, then the radius.
    static ModelCheck check(std::span<const double, 7> state, std::span<const double, 5> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 7> state, double time) noexcept;
    static Status rhs(const Constants& c, Workspace& w, std::span<const double, 7> state, double time,
                      std::span<double, 7> out);
    static Status jacobians(const Constants& c, Workspace& w, std::span<const double, 7> state, double time,
                            std::span<double, 49> a, std::span<double, 35> b) {
        return dynamics_detail::zoh_run_jacobians<ZohKeplerDynamics>(c, w, state, time, a, b);
    }
};

}  // namespace orvex
