/*
 * Propagates a zero-order-hold model across a schedule of segments, each one a DOP853 run whose
 * parameters are that segment's control row followed by the model's constants. fixed_rows turns
 * the caller's variable-length rows into fixed-width ones, zoh_schedule_new checks the boundaries
 * and rows together, and schedule_run walks the segments forward or backward, carrying the state
 * from each segment into the next. In the observed form, ScheduleObserver sits between the segment
 * runs and the caller's observer, so the caller sees a single start and an unbroken sequence of
 * steps. The loop ends after any segment during which the observer returned Stop.
 */
#include "zoh.hpp"

#include <string>
#include <utility>

#include "core/dynamics/zoh_schedule.hpp"

namespace orvex {

namespace {

// Converts each row to width W and fails on the first row of another length. Example: in a W = 3
// model, a 2-wide row at position 3 is reported as controls[3] with widths 3 and 2.
template <std::size_t W>
Result<std::vector<std::array<double, W>>> fixed_rows(const std::vector<std::vector<double>>& controls) {
    std::vector<std::array<double, W>> rows;
    rows.reserve(controls.size());
    for (const auto& row : controls) {
        if (row.size() != W) {
            // rows.size() equals the index of the current row, because every earlier row was
            // appended before reaching it.
            const std::string name = "controls[" + std::to_string(rows.size()) + "]";
            return CoreError::length_mismatch(name, W, row.size());
        }
        std::array<double, W>& fixed = rows.emplace_back();
        for (std::size_t j = 0; j < W; ++j) fixed[j] = row[j];
    }
    return rows;
}

// The segments' runs as one for an observer: the first segment's start,
// then every segment's steps in the order they are taken.
template <class State>
class ScheduleObserver final : public StepObserver<State> {
public:
    explicit ScheduleObserver(StepObserver<State>& target) noexcept : target_(target) {}
    // Only the first segment's start is passed on; later segments start at boundaries the target
    // has already seen as step ends, so their starts are dropped.
    void start(double t0, const State& y0) override {
        if (started_) return;
        started_ = true;
        target_.start(t0, y0);
    }
    StepVerdict step(const StepView<State>& view) override {
        const StepVerdict verdict = target_.step(view);
        // Once any step returns Stop the flag stays set; schedule_run reads it after each segment
        // to leave the loop.
        stopped_ = stopped_ || verdict == StepVerdict::Stop;
        return verdict;
    }
    bool stopped() const noexcept { return stopped_; }

private:
    StepObserver<State>& target_;
    bool started_ = false;
    bool stopped_ = false;
};

template <ZohDynamicalModel M, class... Observer>
Result<ModelState<M>> schedule_run(std::vector<double> boundaries, std::vector<std::vector<double>> controls,
                                   const ModelState<M>& state, bool backward, const IntegrationOptions& options,
                                   const ZohConstants<M>& constants, Observer&... observer) {
    constexpr std::size_t W = M::control_size;
    ORVEX_TRY(auto rows, fixed_rows<W>(controls));
    ORVEX_TRY(const auto schedule, zoh_schedule_new(std::move(boundaries), std::move(rows)));
    ModelRequest<M> request;
    // The constants fill the parameter slots after the W control slots and are written once; only
    // the control part changes from segment to segment.
    for (std::size_t j = 0; j < M::constant_count; ++j) request.parameters[W + j] = constants[j];
    request.initial_state = state;
    const std::size_t n = schedule.segments();
    for (std::size_t step = 0; step < n; ++step) {
        // Backward walks the segments from last to first, each integrated from its end to its
        // start; with n = 3 the order is 2, 1, 0.
        const std::size_t k = backward ? n - 1 - step : step;
        for (std::size_t j = 0; j < W; ++j) request.parameters[j] = schedule.controls[k][j];
        request.initial_time = backward ? schedule.end(k) : schedule.start(k);
        request.final_time = backward ? schedule.start(k) : schedule.end(k);
        if constexpr (sizeof...(Observer) == 0) {
            ORVEX_TRY(const auto outcome, dop853_propagate<M>(request, options));
            request.initial_state = outcome.final_state;
        } else {
            ORVEX_TRY(const auto outcome, dop853_propagate_observed<M>(request, options, observer...));
            request.initial_state = outcome.final_state;
            // Fold over the observers: a Stop during this segment ends the schedule, and the state
            // returned is the one where that run ended.
            if ((observer.stopped() || ...)) break;
        }
    }
    // After the loop this holds the state reached by the last segment that ran.
    return request.initial_state;
}

}  // namespace

template <ZohDynamicalModel M>
Result<ModelState<M>> propagate_zoh_schedule(std::vector<double> boundaries, std::vector<std::vector<double>> controls,
                                             const ModelState<M>& state, bool backward,
                                             const IntegrationOptions& options, const ZohConstants<M>& constants) {
    return schedule_run<M>(std::move(boundaries), std::move(controls), state, backward, options, constants);
}

template <ZohDynamicalModel M>
Result<ModelState<M>> propagate_zoh_schedule_observed(std::vector<double> boundaries,
                                                      std::vector<std::vector<double>> controls,
                                                      const ModelState<M>& state, bool backward,
                                                      const IntegrationOptions& options,
                                                      const ZohConstants<M>& constants,
                                                      StepObserver<ModelState<M>>& observer) {
    // The wrapper lives only for this call and handles the repeated starts and the stop flag
    // across the whole schedule.
    ScheduleObserver<ModelState<M>> whole(observer);
    return schedule_run<M>(std::move(boundaries), std::move(controls), state, backward, options, constants, whole);
}

// Explicit instantiations of both schedule entries for each zero-order-hold model in
// ORVEX_ZOH_MODELS.
#define ORVEX_INSTANTIATE(M)                                                                                       \
    template Result<ModelState<M>> propagate_zoh_schedule<M>(std::vector<double>, std::vector<std::vector<double>>, \
                                                             const ModelState<M>&, bool, const IntegrationOptions&, \
                                                             const ZohConstants<M>&);
ORVEX_ZOH_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE
#define ORVEX_INSTANTIATE(M) template decltype(propagate_zoh_schedule_observed<M>) propagate_zoh_schedule_observed<M>;
ORVEX_ZOH_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
