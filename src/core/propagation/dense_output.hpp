// Dense output: the states of one run at given times, from the run's own
// steps, with the run unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>

#include "core/error.hpp"
#include "core/integration/options.hpp"

#include "core/integration/step_observer.hpp"

namespace orvex {

// Records the run's state at each of `times` into out[k]: the initial state
// for a time equal to the initial time, a step's end point for a time equal
// to its end (so that a time equal to the final time gets the run's final
// state bit for bit), the step's interpolant for a time inside it. The times
// are those validate_evaluation_times accepts for the run, in their order;
// `out` holds room for each. Nothing is allocated.
template <class State>
class DenseSampler final : public StepObserver<State> {
public:
    DenseSampler(std::span<const double> times, double initial_time, double final_time, State* out) noexcept
        : times_(times), forward_(!(final_time < initial_time)), out_(out) {}

    void start(double t0, const State& y0) override {
        while (next_ < times_.size() && times_[next_] == t0) out_[next_++] = y0;
    }
    StepVerdict step(const StepView<State>& view) override {
        const double end = view.end_time();
        const std::size_t last = forward_ ? reached(end, std::less_equal<>{}) : reached(end, std::greater_equal<>{});
        if (last == next_) return StepVerdict::Continue;
        // Only the last of the strictly monotone times can equal the end.
        const bool at_end = times_[last - 1] == end;
        const std::size_t inside = last - next_ - (at_end ? 1 : 0);
        if (inside > 0) view.evaluate_many(times_.data() + next_, inside, out_ + next_);
        if (at_end) out_[last - 1] = view.end_state();
        next_ = last;
        return StepVerdict::Continue;
    }
    // After a successful run to the final time: the times the last step
    // ended short of (by less than the solver's end tolerance) take the
    // final state.
    void finish(const State& final_state) noexcept {
        while (next_ < times_.size()) out_[next_++] = final_state;
    }

private:
    // The index of the first time from next_ on that lies beyond `end`
    // (times_.size() if none), `before(t, end)` being t <= end forward and
    // t >= end backward.
    template <class Before>
    std::size_t reached(double end, Before before) const noexcept {
        std::size_t last = next_;
        while (last < times_.size() && before(times_[last], end)) ++last;
        return last;
    }

    std::span<const double> times_;
    bool forward_;
    State* out_;
    std::size_t next_ = 0;
};

// One run sampled at `times` into out[0 .. times.size()): the times checked
// against the interval [initial_time, final_time] (validate_evaluation_times;
// the caller has checked that both are finite), then `run(sampler)`, a
// driver's observed form returning Result<final state>, whose final state is
// also the answer for the times the last step ended short of.
template <class State, class Run>
Result<State> run_sampled(std::span<const double> times, double initial_time, double final_time, State* out,
                          Run&& run) {
    ORVEX_CHECK(validate_evaluation_times(times.data(), times.size(), initial_time, final_time));
    DenseSampler<State> sampler(times, initial_time, final_time, out);
    ORVEX_TRY(State final_state, std::forward<Run>(run)(sampler));
    sampler.finish(final_state);
    return final_state;
}

}  // namespace orvex
