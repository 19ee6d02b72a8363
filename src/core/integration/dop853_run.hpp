// The one DOP853 run that every driver shares, and how it reports failure:
// build the solver, integrate over a guarded right-hand side keeping only the
// last point, then decide the result in a fixed order: the right-hand side's
// kept error first (the model's own error wins over the solver failure it
// caused), then the solver's failure, then a missing last point, then a
// non-finite final state (and, for augmented states, non-finite
// sensitivities).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "dop853.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

inline constexpr const char* MISSING_FINAL_STATE = "backend returned no final state";
inline constexpr const char* MISSING_SENSITIVITY_STATE = "backend returned no sensitivity state";
inline constexpr const char* NON_FINITE_FINAL_STATE = "propagation produced a non-finite state";

inline CoreError integration_error_from_solver(const char* system, Dop853Failure failure) {
    return CoreError::integration(system, std::move(failure.text));
}
inline CoreError missing_final_state_error(const char* system) {
    return CoreError::integration(system, MISSING_FINAL_STATE);
}
inline CoreError missing_sensitivity_state_error(const char* system) {
    return CoreError::integration(system, MISSING_SENSITIVITY_STATE);
}

// Every component finite, else Integration(system, "propagation produced a non-finite state").
template <std::size_t N>
Status check_final_state_finite(const char* system, const std::array<double, N>& state) {
    for (double v : state) {
        if (!std::isfinite(v)) return CoreError::integration(system, NON_FINITE_FINAL_STATE);
    }
    return ok_status();
}

namespace dop853_detail {

// Keeps the last point and hands every event on to the caller's observer.
template <class State, class Observer>
struct LastPointAnd {
    Dop853LastPoint<State> last;
    Observer& next;
    void start(double t0, const State& y0) {
        last.start(t0, y0);
        next.start(t0, y0);
    }
    // The caller's verdict, if its observer gives one.
    auto step(const Dop853<State>& solver) {
        last.step(solver);
        return next.step(solver);
    }
};

struct NoObserver {
    template <class State>
    void start(double, const State&) {}
    template <class Solver>
    void step(const Solver&) {}
};

}  // namespace dop853_detail

// One DOP853 run of any state over a guarded right-hand side (one that keeps
// its first failure for `take_error()`), from t0 to tf (t0 != tf, the
// request and options already checked), reported under `system`, with the
// result decided in the order above. `End` says what a missing last point is
// (`End::missing(system)`) and checks the last state
// (`End::check(system, state)`). `observer` also sees the start and every
// accepted step (dense output included), for callers that sample the run.
template <class End, class State, class Rhs, class Observer = dop853_detail::NoObserver>
Result<IntegrationOutcome<State>> run_dop853(const char* system, Rhs& rhs, double t0, double tf, const State& y0,
                                            const IntegrationOptions& options, Observer&& observer = {}) {
    auto solver = build_dop853_solver<State>(options);
    dop853_detail::LastPointAnd<State, std::remove_reference_t<Observer>> record{{}, observer};
    Dop853Report report = solver.solve(rhs, t0, tf, y0, record);
    if (auto kept = rhs.take_error()) return std::move(*kept);
    if (report.failure) return integration_error_from_solver(system, std::move(*report.failure));
    if (!record.last.present) return End::missing(system);
    ORVEX_CHECK(End::check(system, record.last.state));
    return IntegrationOutcome<State>{record.last.time, record.last.state, report.evaluations, report.steps,
                                     report.rejected_steps};
}

// The end of a plain-state run: "backend returned no final state", then the
// final state finite.
struct PlainStateEnd {
    static CoreError missing(const char* system) { return missing_final_state_error(system); }
    template <std::size_t N>
    static Status check(const char* system, const std::array<double, N>& state) {
        return check_final_state_finite(system, state);
    }
};

// One guarded integration of a plain state.
template <std::size_t N, class Guard, class... Observer>
Result<IntegrationOutcome<std::array<double, N>>> run_guarded_dop853(const char* system, Guard& guard, double t0,
                                                                    double tf, const std::array<double, N>& y0,
                                                                    const IntegrationOptions& options,
                                                                    Observer&&... observer) {
    return run_dop853<PlainStateEnd>(system, guard, t0, tf, y0, options, std::forward<Observer>(observer)...);
}

// A plain-state driver whole: `check(request, options)`; equal times answer
// the initial state with zero counts; otherwise one run, in either direction,
// over the guard `make_guard(request.parameters)`, reported under the guard's
// system. An optional StepObserver sees the run (its start also for equal
// times).
template <std::size_t N, std::size_t P, class Check, class MakeGuard, class... Observer>
Result<IntegrationOutcome<std::array<double, N>>> integrate_guarded(const PropagationRequest<N, P>& request,
                                                                   const IntegrationOptions& options, Check check,
                                                                   MakeGuard make_guard, Observer&... observer) {
    ORVEX_CHECK(check(request, options));
    if (request.initial_time == request.final_time) {
        (observer.start(request.initial_time, request.initial_state), ...);
        return IntegrationOutcome<std::array<double, N>>{request.initial_time, request.initial_state, 0, 0, 0};
    }
    auto guard = make_guard(request.parameters);
    return run_guarded_dop853(guard.system(), guard, request.initial_time, request.final_time,
                              request.initial_state, options,
                              Dop853ObserverBridge<std::array<double, N>>{observer}...);
}

}  // namespace orvex
