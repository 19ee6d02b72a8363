// What a run shows of itself while it integrates. After each accepted step
// an observer sees the step's interval, its two end points and the
// integrator's own interpolant over it (the Taylor step's polynomial,
// DOP853's seventh-order dense output), for the whole integrated state: the
// plain state, or the augmented state with its sensitivities. Dense output
// and event location are observers.
//
// The integrators take their observers as a template parameter; a run
// without one is its own instantiation, the run it always was. The classes
// below are the type-erased form that the propagation drivers accept, so
// that one compiled driver serves every kind of observer: the cost is one
// virtual call per accepted step, nothing per evaluation of the model.
//
// An observer never changes the step sequence: it reads the step, and may
// only ask the run to end after it (StepVerdict::Stop), which a terminal
// event does. A run that was stopped reports the step's end as its last
// point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace orvex {

enum class StepVerdict : std::uint8_t { Continue, Stop };

template <std::size_t N, std::size_t M>
struct AugmentedState;

// The model's own state within an integrated state: a plain state whole, an
// augmented state's `state` without its sensitivities. Events look at this
// part only.
template <class State>
struct ModelPart;
template <std::size_t N>
struct ModelPart<std::array<double, N>> {
    static constexpr std::size_t size = N;
    static const double* values(const std::array<double, N>& s) noexcept { return s.data(); }
};
template <std::size_t N, std::size_t M>
struct ModelPart<AugmentedState<N, M>> {
    static constexpr std::size_t size = N;
    static const double* values(const AugmentedState<N, M>& s) noexcept { return s.state.data(); }
};

// One accepted step, from start_time() to end_time() (end_time() is below
// start_time() in a backward run). end_state() is the state the run goes on
// with, bit for bit; evaluate(t, out) gives the interpolant at a t inside the
// closed step (at either end it may differ from the end points by the
// interpolant's rounding: callers that want the end points exactly take them
// from start_state() and end_state()).
//
// The model part alone (ModelPart) comes from evaluate_model, with the same
// values as evaluate's, where an integrator can form it without the rest;
// model_bounds() bounds it over the step, for a detector that rules a step
// out without sampling it.
template <class State>
class StepView {
public:
    using Model = std::array<double, ModelPart<State>::size>;

    double start_time() const noexcept { return start_time_; }
    double end_time() const noexcept { return end_time_; }
    const State& start_state() const noexcept { return *start_state_; }
    const State& end_state() const noexcept { return *end_state_; }
    virtual void evaluate(double t, State& out) const = 0;
    // evaluate at times[0 .. count), into out[0 .. count): the same values,
    // where an integrator can form several at once.
    virtual void evaluate_many(const double* times, std::size_t count, State* out) const {
        for (std::size_t j = 0; j < count; ++j) evaluate(times[j], out[j]);
    }
    virtual void evaluate_model(double t, Model& out) const {
        State whole;
        evaluate(t, whole);
        std::memcpy(out.data(), ModelPart<State>::values(whole), sizeof(Model));
    }
    virtual void evaluate_model_many(const double* times, std::size_t count, Model* out) const {
        for (std::size_t j = 0; j < count; ++j) evaluate_model(times[j], out[j]);
    }
    // For each model component i over the closed step: variation[i] bounds
    // |x_i(t) - x_i(start_time())|, and magnitude[i] the sum of the
    // magnitudes of the terms that the interpolant adds up for x_i (its
    // rounding is a small multiple of eps magnitude[i]). False where the
    // integrator has no such bounds.
    virtual bool model_bounds(Model& variation, Model& magnitude) const {
        (void)variation;
        (void)magnitude;
        return false;
    }

protected:
    StepView(double start_time, double end_time, const State* start_state, const State* end_state) noexcept
        : start_time_(start_time), end_time_(end_time), start_state_(start_state), end_state_(end_state) {}
    ~StepView() = default;
    StepView(const StepView&) = default;
    StepView& operator=(const StepView&) = default;

    double start_time_;
    double end_time_;
    const State* start_state_;
    const State* end_state_;
};

// The observer a driver accepts: start() once with the initial point
// (before any step; a zero-duration run calls it and nothing else), then
// step() after every accepted step, in the run's order. A run that fails
// stops calling it; what it recorded until then is the caller's to drop.
template <class State>
class StepObserver {
public:
    virtual void start(double t0, const State& y0) = 0;
    virtual StepVerdict step(const StepView<State>& step) = 0;

protected:
    ~StepObserver() = default;
};

// Two observers as one, each seeing every point; the run stops when either
// asks (both still see the step). For dense output and events together.
template <class State>
class ObserverPair final : public StepObserver<State> {
public:
    ObserverPair(StepObserver<State>& first, StepObserver<State>& second) noexcept : first_(first), second_(second) {}
    void start(double t0, const State& y0) override {
        first_.start(t0, y0);
        second_.start(t0, y0);
    }
    StepVerdict step(const StepView<State>& view) override {
        const StepVerdict a = first_.step(view);
        const StepVerdict b = second_.step(view);
        return a == StepVerdict::Stop || b == StepVerdict::Stop ? StepVerdict::Stop : StepVerdict::Continue;
    }

private:
    StepObserver<State>& first_;
    StepObserver<State>& second_;
};

namespace observer_detail {

// Whether a template observer's step() answers a verdict (void: it never stops).
template <class Observer, class Step>
constexpr bool gives_verdict = std::is_same_v<decltype(std::declval<Observer&>().step(std::declval<const Step&>())),
                                              StepVerdict>;

// Calls observer.step(step) and tells whether the run should stop.
template <class Observer, class Step>
bool step_says_stop(Observer& observer, const Step& step) {
    if constexpr (gives_verdict<Observer, Step>) {
        return observer.step(step) == StepVerdict::Stop;
    } else {
        observer.step(step);
        return false;
    }
}

}  // namespace observer_detail

}  // namespace orvex
