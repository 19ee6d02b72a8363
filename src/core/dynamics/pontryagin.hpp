// The four Pontryagin systems as model types: the 14-component state/costate
// dynamics, Cartesian or modified-equinoctial, mass- or time-optimal. The
// state moves under the minimizing control; the costates by
// lambda' = -J^T lambda with J the exact 7 x 7 state Jacobian at fixed
// control (one Dual<7> evaluation of the state dynamics).
//
// A model type as dynamics/model.hpp describes it. The systems are
// autonomous: the time must only be finite. The checks, first failure
// reported: time, state, the parameters of the mode, then the mass, the
// geometry and a defined minimizing control. Within a run the parameters are
// checked once; an evaluation checks the point and computes the control once,
// then evaluates with it. Outside a run the entries `control` and
// `hamiltonian` check the parameters, the state, then the control.
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "model.hpp"
#include "pontryagin_control.hpp"

namespace orvex {

namespace pontryagin_detail {

// Time, then state, each NonFinite.
inline ModelCheck check_time_and_state(PontryaginPoint state, double time) noexcept {
    return dynamics_detail::check_time_and_state<14>(state, time);
}

// The derivative of a checked state under its control: writes `out`, then
// Overflow("<system> Pontryagin dynamics") when a value is not finite.
template <PontryaginSystem System>
Status evaluate_system(PontryaginPoint state, const PontryaginParameters& parameters,
                       const PontryaginControl& control, std::span<double, 14> out);
// The minimizing control checked (checked_minimizing_control), then the system
// under it.
template <PontryaginSystem System>
Status checked_evaluation(PontryaginPoint state, const PontryaginParameters& parameters, std::span<double, 14> out);

constexpr const char* model_name(PontryaginSystem system, Optimality mode) noexcept {
    if (system == PontryaginSystem::Cartesian) {
        return mode == Optimality::Mass ? "Cartesian mass-optimal Pontryagin dynamics"
                                        : "Cartesian time-optimal Pontryagin dynamics";
    }
    return mode == Optimality::Mass ? "equinoctial mass-optimal Pontryagin dynamics"
                                    : "equinoctial time-optimal Pontryagin dynamics";
}

}  // namespace pontryagin_detail

template <PontryaginSystem System, Optimality Mode>
struct PontryaginDynamics {
    static constexpr std::size_t state_size = 14;
    // [mu, maximum thrust, exhaust velocity, barrier, lambda0] or [mu, maximum thrust, exhaust velocity]
    static constexpr std::size_t parameter_count = Mode == Optimality::Mass ? 5 : 3;
    static constexpr const char* name = pontryagin_detail::model_name(System, Mode);
    static constexpr bool time_dependent = false;
    static constexpr PontryaginSystem system = System;
    static constexpr Optimality optimality = Mode;
    // rhs fails on every non-finite derivative (Overflow, see evaluate_system).
    static constexpr bool derivative_checked = true;

    using Parameters = std::span<const double, parameter_count>;

    struct Constants {
        PontryaginParameters parameters;
    };

    static ModelCheck check_constants(Parameters p) noexcept {
        return check_pontryagin_parameters(PontryaginParameters::from_list(p));
    }
    static Constants constants(Parameters p) noexcept { return {PontryaginParameters::from_list(p)}; }

    static ModelCheck check(PontryaginPoint x, Parameters p, double t) {
        ORVEX_CHECKED(pontryagin_detail::check_time_and_state(x, t));
        ORVEX_CHECKED(check_constants(p));
        PontryaginControl found;
        return checked_minimizing_control<System>(x, PontryaginParameters::from_list(p), found);
    }
    static ModelCheck check_point(const Constants& c, PontryaginPoint x, double t) {
        ORVEX_CHECKED(pontryagin_detail::check_time_and_state(x, t));
        PontryaginControl found;
        return checked_minimizing_control<System>(x, c.parameters, found);
    }
    // The point checked, the control computed once, then the system under it.
    static Status rhs(const Constants& c, PontryaginPoint x, double t, std::span<double, 14> out) {
        if (const ModelCheck point = pontryagin_detail::check_time_and_state(x, t); !point.ok()) [[unlikely]] {
            return point.error();
        }
        return pontryagin_detail::checked_evaluation<System>(x, c.parameters, out);
    }

    // The minimizing control: parameters, state, then the control's checks.
    static Result<PontryaginControl> control(PontryaginPoint x, Parameters p) {
        ORVEX_CHECK(check_constants(p).status());
        if (!dynamics_detail::finite_values<14>(x)) return CoreError::non_finite("state");
        PontryaginControl found;
        ORVEX_CHECK(checked_minimizing_control<System>(x, PontryaginParameters::from_list(p), found).status());
        return found;
    }
    // The minimized Hamiltonian, after the checks of `control`.
    static Result<double> hamiltonian(PontryaginPoint x, Parameters p) {
        ORVEX_TRY(const PontryaginControl found, control(x, p));
        return minimized_hamiltonian<System>(x, PontryaginParameters::from_list(p), found);
    }
};

using PontryaginCartesianMass = PontryaginDynamics<PontryaginSystem::Cartesian, Optimality::Mass>;
using PontryaginCartesianTime = PontryaginDynamics<PontryaginSystem::Cartesian, Optimality::Time>;
using PontryaginEquinoctialMass = PontryaginDynamics<PontryaginSystem::Equinoctial, Optimality::Mass>;
using PontryaginEquinoctialTime = PontryaginDynamics<PontryaginSystem::Equinoctial, Optimality::Time>;

}  // namespace orvex
