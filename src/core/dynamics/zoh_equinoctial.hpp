// Zero-order-hold dynamics in modified equinoctial elements with thrust and
// mass flow (Gauss's variational equations, mu = 1): state p f g h k L m,
// parameters T dr dt dn c (zoh_model.hpp), the direction in the RTN frame.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "zoh_model.hpp"

namespace orvex {

struct ZohEquinoctialDynamics : ZohModelBase<7, 4, 1> {
    static constexpr const char* name = "ZOH equinoctial dynamics";
    static constexpr const char* denominator_context = "ZOH equinoctial radial denominator";
    static constexpr std::array<bool, 7> capped{true, false, false, false, false, false, true};

    using Constants = dynamics_detail::ThrustConstants<5>;
    using Workspace = dynamics_detail::ThrustWorkspace;

    // Every parameter finite.
    static ModelCheck check_constants(std::span<const double, 5> parameters) noexcept {
        return dynamics_detail::check_zoh_parameters<5>(parameters);
    }
    static Constants constants(std::span<const double, 5> parameters) noexcept {
        return dynamics_detail::thrust_constants<5>(parameters);
    }
    // Time, state, parameters, the semilatus rectum, mass, then the radial
    // denominator w = 1 + f cos L + g sin L.
    static ModelCheck check(std::span<const double, 7> state, std::span<const double, 5> parameters,
                            double time) noexcept;
    static ModelCheck check_point(const Constants& c, std::span<const double, 7> state, double time) noexcept;
    static Status rhs(const Constants& c, Workspace& w, std::span<const double, 7> state, double time,
                      std::span<double, 7> out);
    static Status jacobians(const Constants& c, Workspace& w, std::span<const double, 7> state, double time,
                            std::span<double, 49> a, std::span<double, 35> b) {
        return dynamics_detail::zoh_run_jacobians<ZohEquinoctialDynamics>(c, w, state, time, a, b);
    }
};

}  // namespace orvex
