// One DOP853 integration of an augmented state over a guarded variational
// right-hand side (variational_rhs.hpp), with the result decided in the fixed
// order: the right-hand side's kept error first (a model failure wins over
// the solver failure it caused), then the solver's failure, then a missing
// last point, then a non-finite final state, then non-finite final
// sensitivities. Shared by the state-transition-matrix propagation and the
// legs' segment sensitivities.
#pragma once

#include <utility>

#include "augmented_state.hpp"
#include "core/error.hpp"
#include "dop853.hpp"
#include "dop853_run.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

// The end of an augmented-state run: "backend returned no sensitivity
// state", then the final state finite, then the final sensitivities.
struct SensitivityStateEnd {
    static CoreError missing(const char* system) { return missing_sensitivity_state_error(system); }
    template <class State>
    static Status check(const char* system, const State& state) {
        ORVEX_CHECK(check_final_state_finite(system, state.state));
        return check_sensitivities_finite(state.sensitivities, "sensitivities");
    }
};

// From (t0, y0) to tf (t0 != tf, the request and options already checked),
// reported under the system's name; an optional observer as for
// `run_dop853`.
template <class Rhs, class... Observer>
Result<IntegrationOutcome<typename Rhs::State>> run_variational_dop853(Rhs& rhs, double t0, double tf,
                                                                      const typename Rhs::State& y0,
                                                                      const IntegrationOptions& options,
                                                                      Observer&&... observer) {
    return run_dop853<SensitivityStateEnd>(Rhs::system, rhs, t0, tf, y0, options,
                                           std::forward<Observer>(observer)...);
}

}  // namespace orvex
