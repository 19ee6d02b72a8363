// One DOP853 integration of an augmented state over a guarded variational
// right-hand side (variational_rhs.hpp), with the result decided in the fixed
// order: the right-hand side's kept error first (a model failure wins over
// the solver failure it caused), then the solver's failure, then a missing
// last point, then a non-finite final state, then non-finite final
// sensitivities. Shared by the state-transition-matrix propagation and the
// zero-order-hold legs' segment sensitivities.
#pragma once

#include <utility>

#include "augmented_state.hpp"
#include "core/error.hpp"
#include "dop853.hpp"
#include "integration_errors.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

// From (t0, y0) to tf (t0 != tf, the request and options already checked),
// reported under the system's name. `observer` also sees the start and every
// accepted step (dense output included), for callers that sample the branch.
template <class Rhs, class Observer>
Result<IntegrationOutcome<typename Rhs::State>> run_variational_dop853(Rhs& rhs, double t0, double tf,
                                                                      const typename Rhs::State& y0,
                                                                      const IntegrationOptions& options,
                                                                      Observer& observer) {
    using State = typename Rhs::State;
    const char* system = Rhs::system;
    auto solver = build_dop853_solver<State>(options);
    dop853_detail::LastPointAnd<State, Observer> record{{}, observer};
    Dop853Report report = solver.solve(rhs, t0, tf, y0, record);
    if (auto kept = rhs.take_error()) return std::move(*kept);
    if (report.failure) return integration_error_from_solver(system, std::move(*report.failure));
    if (!record.last.present) return missing_sensitivity_state_error(system);
    ORVEX_CHECK(check_final_state_finite(system, record.last.state.state));
    ORVEX_CHECK(check_sensitivities_finite(record.last.state.sensitivities, "sensitivities"));
    return IntegrationOutcome<State>{record.last.time, record.last.state, report.evaluations, report.steps,
                                     report.rejected_steps};
}

template <class Rhs>
Result<IntegrationOutcome<typename Rhs::State>> run_variational_dop853(Rhs& rhs, double t0, double tf,
                                                                      const typename Rhs::State& y0,
                                                                      const IntegrationOptions& options) {
    dop853_detail::NoObserver none;
    return run_variational_dop853(rhs, t0, tf, y0, options, none);
}

}  // namespace orvex
