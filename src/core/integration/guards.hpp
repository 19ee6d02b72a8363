// Right-hand-side guards: the callable a driver hands to the DOP853 solver
// in place of a model. The solver's right-hand side cannot fail; a model can
// (a CoreError, or a non-finite derivative it let through). The guard keeps
// the first such failure in its error slot, answers NaN from then on without
// calling the model again, and reports `failed()`, which stops the solver at
// once. The driver then takes the error out and reports it in preference to
// whatever the solver said.
//
// The forward guard evaluates the model at the solver's time s. The
// time-reversed guard integrates a segment from its later boundary t_ref
// towards earlier times with a solver whose own time runs forward: it
// evaluates the model at t_ref - s and negates the derivative, so the
// solver's state at s is the physical state at t_ref - s.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "core/dynamics/bcp.hpp"
#include "core/dynamics/cr3bp.hpp"
#include "core/dynamics/kepler.hpp"
#include "core/dynamics/zoh.hpp"
#include "core/error.hpp"
#include "kept_error.hpp"

namespace orvex {

inline constexpr const char* NON_FINITE_DERIVATIVE = "right-hand side returned a non-finite derivative";

enum class GuardTime : std::uint8_t { Forward, Reversed };

// Model: callable (double time, const std::array<double, N>& y,
// std::array<double, N>& out) -> Status, holding whatever parameters it
// needs; called only while no failure is kept.
template <std::size_t N, class Model, GuardTime Time = GuardTime::Forward>
class GuardedRhs : public KeptError {
public:
    using State = std::array<double, N>;

    GuardedRhs(const char* system, Model model, double reference_time = 0.0)
        : system_(system), model_(std::move(model)), reference_time_(reference_time) {}

    void operator()(double s, const State& y, State& out) const {
        if (failed()) return fill_nan(out);
        const double t = Time == GuardTime::Forward ? s : reference_time_ - s;
        Status status = model_(t, y, out);
        if (!status.ok()) {
            keep(status.take_error());
            return fill_nan(out);
        }
        if constexpr (Time == GuardTime::Reversed) {
            for (double& v : out) v = -v;
        }
        // x - x is 0 for a finite x and NaN otherwise; one test for the lot.
        double zero = 0.0;
        for (double v : out) zero += v - v;
        if (zero != 0.0) [[unlikely]] {
            keep(CoreError::integration(system_, NON_FINITE_DERIVATIVE));
            return fill_nan(out);
        }
    }

    const char* system() const noexcept { return system_; }
    double reference_time() const noexcept { return reference_time_; }

private:
    static void fill_nan(State& out) noexcept { out.fill(std::numeric_limits<double>::quiet_NaN()); }

    const char* system_;
    Model model_;
    double reference_time_;
};

// A guard over any model callable, e.g. a lambda over the Pontryagin systems:
//     auto guard = guard_rhs<14>(CARTESIAN_MASS_OPTIMAL_DYNAMICS, [&](double t, const auto& y, auto& out) {...});
template <std::size_t N, GuardTime Time = GuardTime::Forward, class Model>
GuardedRhs<N, Model, Time> guard_rhs(const char* system, Model model, double reference_time = 0.0) {
    return {system, std::move(model), reference_time};
}

// A model right-hand side of the usual shape (state, parameters, time, out)
// over a parameter array that outlives the guard.
template <std::size_t N, std::size_t P,
          Status (*Rhs)(std::span<const double, N>, std::span<const double, P>, double, std::span<double, N>)>
struct ModelWithParameters {
    const std::array<double, P>* parameters;
    Status operator()(double t, const std::array<double, N>& y, std::array<double, N>& out) const {
        return Rhs(y, *parameters, t, out);
    }
};

template <std::size_t N, std::size_t P,
          Status (*Rhs)(std::span<const double, N>, std::span<const double, P>, double, std::span<double, N>),
          GuardTime Time = GuardTime::Forward>
using ModelGuard = GuardedRhs<N, ModelWithParameters<N, P, Rhs>, Time>;

using ZohCr3bpGuard = ModelGuard<7, 6, zoh_cr3bp_dynamics>;
using ZohKeplerGuard = ModelGuard<7, 5, zoh_kepler_dynamics>;
using ZohEquinoctialGuard = ModelGuard<7, 5, zoh_equinoctial_dynamics>;
using ZohSolarSailGuard = ModelGuard<6, 3, zoh_solar_sail_dynamics>;
using ZohCr3bpBackwardGuard = ModelGuard<7, 6, zoh_cr3bp_dynamics, GuardTime::Reversed>;
using ZohKeplerBackwardGuard = ModelGuard<7, 5, zoh_kepler_dynamics, GuardTime::Reversed>;
using ZohEquinoctialBackwardGuard = ModelGuard<7, 5, zoh_equinoctial_dynamics, GuardTime::Reversed>;
using ZohSolarSailBackwardGuard = ModelGuard<6, 3, zoh_solar_sail_dynamics, GuardTime::Reversed>;
using KeplerGuard = ModelGuard<6, 1, kepler_dynamics_rhs>;
using Cr3bpGuard = ModelGuard<6, 1, cr3bp_dynamics_rhs>;
using BcpGuard = ModelGuard<6, 4, bcp_dynamics_rhs>;

// The guards by model; each keeps a pointer to `parameters`, which must
// outlive it.
inline ZohCr3bpGuard zoh_cr3bp_rhs_checked(const std::array<double, 6>& parameters) {
    return {ZOH_CR3BP_DYNAMICS, {&parameters}};
}
inline ZohKeplerGuard zoh_kepler_rhs_checked(const std::array<double, 5>& parameters) {
    return {ZOH_KEPLER_DYNAMICS, {&parameters}};
}
inline ZohEquinoctialGuard zoh_equinoctial_rhs_checked(const std::array<double, 5>& parameters) {
    return {ZOH_EQUINOCTIAL_DYNAMICS, {&parameters}};
}
inline ZohSolarSailGuard zoh_solar_sail_rhs_checked(const std::array<double, 3>& parameters) {
    return {ZOH_SOLAR_SAIL_DYNAMICS, {&parameters}};
}
inline ZohCr3bpBackwardGuard zoh_cr3bp_rhs_backward(const std::array<double, 6>& parameters, double t_ref) {
    return {ZOH_CR3BP_DYNAMICS, {&parameters}, t_ref};
}
inline ZohKeplerBackwardGuard zoh_kepler_rhs_backward(const std::array<double, 5>& parameters, double t_ref) {
    return {ZOH_KEPLER_DYNAMICS, {&parameters}, t_ref};
}
inline ZohEquinoctialBackwardGuard zoh_equinoctial_rhs_backward(const std::array<double, 5>& parameters,
                                                                double t_ref) {
    return {ZOH_EQUINOCTIAL_DYNAMICS, {&parameters}, t_ref};
}
inline ZohSolarSailBackwardGuard zoh_solar_sail_rhs_backward(const std::array<double, 3>& parameters,
                                                             double t_ref) {
    return {ZOH_SOLAR_SAIL_DYNAMICS, {&parameters}, t_ref};
}
inline KeplerGuard kepler_rhs_checked(const std::array<double, 1>& parameters) {
    return {"Kepler dynamics", {&parameters}};
}
inline Cr3bpGuard cr3bp_rhs_checked(const std::array<double, 1>& parameters) {
    return {"CR3BP dynamics", {&parameters}};
}
inline BcpGuard bcp_rhs_checked(const std::array<double, 4>& parameters) { return {"BCP dynamics", {&parameters}}; }

}  // namespace orvex
