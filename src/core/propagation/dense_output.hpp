// Dense output: the states of one run at given times, from the run's own
// steps, with the run unchanged.
#pragma once

#include <cstddef>
#include <span>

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
        : times_(times), direction_(final_time < initial_time ? -1.0 : 1.0), out_(out) {}

    void start(double t0, const State& y0) override {
        while (next_ < times_.size() && times_[next_] == t0) out_[next_++] = y0;
    }
    StepVerdict step(const StepView<State>& view) override {
        const double end = view.end_time();
        while (next_ < times_.size() && direction_ * (times_[next_] - end) <= 0.0) {
            const double t = times_[next_];
            if (t == end) {
                out_[next_] = view.end_state();
            } else {
                view.evaluate(t, out_[next_]);
            }
            ++next_;
        }
        return StepVerdict::Continue;
    }
    // After a successful run to the final time: the times the last step
    // ended short of (by less than the solver's end tolerance) take the
    // final state.
    void finish(const State& final_state) noexcept {
        while (next_ < times_.size()) out_[next_++] = final_state;
    }

private:
    std::span<const double> times_;
    double direction_;
    State* out_;
    std::size_t next_ = 0;
};

}  // namespace orvex
