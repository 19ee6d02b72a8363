// One run with its events and, optionally, its states at given times: the
// observers composed, the run's result decided in a fixed order (the run's
// own failure, then an event function's), and a terminal event's point made
// the run's last one.
#pragma once

#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/integration/events.hpp"
#include "core/integration/options.hpp"
#include "dense_output.hpp"

namespace orvex {

namespace traced_detail {

template <std::size_t N>
void fill_nan(std::array<double, N>& s) noexcept { s.fill(std::numeric_limits<double>::quiet_NaN()); }
template <std::size_t N, std::size_t M>
void fill_nan(AugmentedState<N, M>& s) noexcept {
    s.state.fill(std::numeric_limits<double>::quiet_NaN());
    s.sensitivities.fill(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace traced_detail

// `run(observer)` is a driver's observed form returning Result<final state>.
// The events of the run go into `records` (the caller's, cleared first); with
// `times` non-empty (validated against [initial_time, final_time]) the states
// at those times go into out[0 .. times.size()). After a terminal event the
// final state is the event's, and the times beyond it hold NaN.
template <class State, class Run>
Result<State> run_with_events(const EventSet& events, const char* system, std::vector<EventRecord<State>>& records,
                              std::span<const double> times, State* out, double initial_time, double final_time,
                              Run&& run) {
    records.clear();
    if (!times.empty()) {
        ORVEX_CHECK(validate_evaluation_times(times.data(), times.size(), initial_time, final_time));
    }
    DenseSampler<State> sampler(times, initial_time, final_time, out);
    EventObserver<State> observer(events, system, initial_time, final_time, times.empty() ? nullptr : &sampler);
    ORVEX_TRY(State final_state, std::forward<Run>(run)(static_cast<StepObserver<State>&>(observer)));
    if (observer.error()) return std::move(*observer.error());
    if (observer.stopped()) {
        final_state = observer.stop_state();
        const double direction = final_time < initial_time ? -1.0 : 1.0;
        for (std::size_t k = 0; k < times.size(); ++k) {
            if (direction * (times[k] - observer.stop_time()) > 0.0) traced_detail::fill_nan(out[k]);
        }
    } else {
        sampler.finish(final_state);
    }
    records = std::move(observer.records());
    return final_state;
}

}  // namespace orvex
