// Zero-order-hold circular restricted three-body dynamics with thrust and
// mass flow, in the rotating frame (cr3bp.hpp): state x y z vx vy vz m,
// parameters T dx dy dz c mu (zoh_model.hpp), mu in [0, 1].
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "zoh_model.hpp"

namespace orvex {

struct ZohCr3bpDynamics : ZohModelBase<7, 4, 2> {
    static constexpr const char* name = "ZOH CR3BP dynamics";
    static constexpr const char* primary_one_context = "ZOH CR3BP primary-one distance";
    static constexpr const char* primary_two_context = "ZOH CR3BP primary-two distance";
    static constexpr std::array<bool, 7> capped{false, false, false, false, false, false, true};

    struct Constants : dynamics_detail::ThrustConstants<6> {
        double mu;
        double one_minus_mu;
    };
    using Workspace = dynamics_detail::ThrustWorkspace;

    // Every parameter finite, then mu inside [0, 1].
    static ModelCheck check_constants(std::span<const double, 6> parameters) noexcept;
    static Constants constants(std::span<const double, 6> parameters) noexcept {
        return {dynamics_detail::thrust_constants<6>(parameters), parameters[5], 1.0 - parameters[5]};
    }
    // Time, state, parameters, mass, mu's range, then the distances to
    // primary one and primary two.
    static ModelCheck check(std::span<const double, 7> state, std::span<const double, 6> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 7> state, double time) noexcept;
    static Status rhs(const Constants& c, Workspace& w, std::span<const double, 7> state, double time,
                      std::span<double, 7> out);
    static Status jacobians(const Constants& c, Workspace& w, std::span<const double, 7> state, double time,
                            std::span<double, 49> a, std::span<double, 42> b) {
        return dynamics_detail::zoh_run_jacobians<ZohCr3bpDynamics>(c, w, state, time, a, b);
    }
};

}  // namespace orvex
