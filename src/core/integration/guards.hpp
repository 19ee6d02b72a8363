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

#include "core/error.hpp"
#include "kept_error.hpp"
#include "system.hpp"

namespace orvex {

inline constexpr const char* NON_FINITE_DERIVATIVE = "right-hand side returned a non-finite derivative";

enum class GuardTime : std::uint8_t { Forward, Reversed };

// Callable: (double time, const std::array<double, N>& y,
// std::array<double, N>& out) -> Status, holding whatever parameters it
// needs; called only while no failure is kept.
template <std::size_t N, class Model, GuardTime Time = GuardTime::Forward>
class CallableGuard : public KeptError {
public:
    using State = std::array<double, N>;

    CallableGuard(const char* system, Model model, double reference_time = 0.0)
        : system_(system), model_(std::move(model)), reference_time_(reference_time) {}

    void operator()(double s, const State& y, State& out) {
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
        // A model that reports every non-finite derivative itself needs no
        // second test.
        if constexpr (requires { requires Model::derivative_checked; }) return;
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

// A system's right-hand side over one run (its constants and workspace), as
// a callable.
template <OdeSystem System>
struct SystemCall {
    // Whether the system's rhs fails on every non-finite derivative it forms.
    static constexpr bool derivative_checked = requires { requires System::derivative_checked; };
    SystemRun<System> run;
    Status operator()(double t, const std::array<double, System::state_size>& y,
                      std::array<double, System::state_size>& out) {
        return run.rhs(y, t, out);
    }
};

// The guard of a system (a model type) over the constants of one run,
// reported under the system's name.
template <OdeSystem System, GuardTime Time = GuardTime::Forward>
using GuardedRhs = CallableGuard<System::state_size, SystemCall<System>, Time>;

// A driver's guard over a model type M (dop853_run.hpp runs it):
//     auto guard = guard_system<M>(M::constants(parameters));
//     auto run = run_guarded_dop853(guard.system(), guard, t0, tf, y0, options);
template <OdeSystem System, GuardTime Time = GuardTime::Forward>
GuardedRhs<System, Time> guard_system(const typename System::Constants& constants, double reference_time = 0.0) {
    return {System::name, {{constants}}, reference_time};
}

}  // namespace orvex
