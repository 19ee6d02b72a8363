// State history of the zero-order-hold legs: every propagated segment
// integrated once more with dense output recorded at S equally spaced times.
// Both branches run in increasing solver time: a backward segment is
// integrated in the reversed time s = t[k+1] - t from 0 to t[k+1] - t[k].
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/integration/dop853.hpp"
#include "core/integration/dop853_run.hpp"
#include "core/integration/requests.hpp"
#include "core/integration/sample_times.hpp"
#include "core/leg/zoh.hpp"
#include "core/leg/zoh_branch.hpp"
#include "core/integration/guards.hpp"
#include "core/propagation/model_request.hpp"
#include "core/memory.hpp"

namespace orvex {

namespace {

constexpr const char* NO_SAMPLES = "dense propagation returned no samples";

// Records the solver's states at ascending sample times, flat: the start
// state for a time equal to the start, the end state of a step for a time
// equal to its end, the step's interpolant in between.
template <class State>
struct SampleRecorder {
    const std::vector<double>& times;
    std::vector<double>& out;  // reserved for every sample
    std::size_t next = 0;

    void record(const State& y) {
        out.insert(out.end(), y.begin(), y.end());
        ++next;
    }
    void start(double t0, const State& y0) {
        if (next < times.size() && times[next] == t0) record(y0);
    }
    void step(const Dop853<State>& solver) {
        const double t = solver.time();
        State y;
        while (next < times.size() && times[next] <= t) {
            if (times[next] == t) {
                record(solver.state());
            } else {
                solver.interpolate(times[next], y);
                record(y);
            }
        }
    }
};

// A buffer of `count` doubles; a count no allocation can hold is a
// bad_alloc (MemoryError), never a length error.
std::vector<double> reserved(std::uint64_t count, std::size_t width) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(double) / width) throw std::bad_alloc();
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(count) * width);
    return v;
}

// One segment from x, sampled at S times from t_s to t_e; the flat states.
template <ZohDynamicalModel M>
Result<std::vector<double>> sample_segment(const ZohLegRecord<M>& leg, std::size_t k,
                                           const typename ZohLegRecord<M>::State& x, bool forward,
                                           std::uint64_t samples, double t_s, double t_e) {
    using State = typename ZohLegRecord<M>::State;
    const auto parameters = leg.parameters(k);

    // The largest buffer first: a count too large fails before any work.
    std::vector<double> states = reserved(samples, x.size());

    // Sample times in physical time; the last one is the segment end itself,
    // which the formula may miss by a rounding.
    std::vector<double> times = reserved(samples, 1);
    const double span = t_e - t_s;
    const double last = static_cast<double>(samples - 1);
    for (std::uint64_t j = 0; j + 1 < samples; ++j) times.push_back(t_s + (span * static_cast<double>(j)) / last);
    times.push_back(t_e);

    // The solver's interval: [t_s, t_e] forward, [0, t_ref - t_e] in reversed time.
    double start = t_s;
    double end = t_e;
    if (!forward) {
        start = 0.0;
        end = t_s - t_e;
        for (double& t : times) t = t_s - t;
    }
    const ModelRequest<M> request{parameters, start, x, end};
    ORVEX_CHECK(check_request_values(request, leg.options));
    ORVEX_CHECK(validate_model<M>(x, parameters, t_s));
    ORVEX_CHECK(validate_evaluation_times(times.data(), times.size(), start, end));
    const SampleCursor cursor = sorted_sample_times(times, start, end);

    SampleRecorder<State> recorder{cursor.times, states};
    auto solver = build_dop853_solver<State>(leg.options);
    auto finish = [&](auto& rhs) -> Status {
        auto report = solver.solve(rhs, start, end, x, recorder);
        if (auto kept = rhs.take_error()) return std::move(*kept);
        if (!report.ok()) return integration_error_from_solver(M::name, std::move(*report.failure));
        return ok_status();
    };
    if (forward) {
        auto rhs = guard_system<M>(M::constants(parameters));
        ORVEX_CHECK(finish(rhs));
    } else {
        auto rhs = guard_system<M, GuardTime::Reversed>(M::constants(parameters), t_s);
        ORVEX_CHECK(finish(rhs));
    }
    if (states.empty()) return CoreError::integration(M::name, NO_SAMPLES);
    for (double v : states) {
        if (!std::isfinite(v)) return CoreError::integration(M::name, NON_FINITE_FINAL_STATE);
    }
    return states;
}

// One branch: forward segments 0..F-1 from the initial state, or backward
// segments n-1..F from the final state, each starting from the last state
// recorded for the one before.
template <ZohDynamicalModel M>
Result<std::vector<std::vector<double>>> sample_branch(const ZohLegRecord<M>& leg, bool forward,
                                                       std::uint64_t samples) {
    using State = typename ZohLegRecord<M>::State;
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    std::vector<std::vector<double>> history;
    history.reserve(forward ? f : n - f);
    State x = forward ? leg.initial_state : leg.final_state;
    ORVEX_CHECK(zoh_leg_detail::walk_branch(leg, forward, [&](std::size_t k, double t_s, double t_e) -> Status {
        ORVEX_TRY(auto states, sample_segment(leg, k, x, forward, samples, t_s, t_e));
        std::copy(states.end() - static_cast<std::ptrdiff_t>(x.size()), states.end(), x.begin());
        history.push_back(std::move(states));
        return ok_status();
    }));
    return history;
}

template <ZohDynamicalModel M>
Result<ZohStateHistory> history(const ZohLegRecord<M>& leg, std::uint64_t samples) {
    ZohStateHistory out;
    out.dimension = M::state_size;
    ORVEX_TRY(out.forward, sample_branch(leg, true, samples));
    ORVEX_TRY(out.backward, sample_branch(leg, false, samples));
    return out;
}

}  // namespace

Result<ZohStateHistory> zoh_leg_state_history(const ZohLeg& leg, std::uint64_t samples_per_segment) {
    if (samples_per_segment < 2) return CoreError::invalid("samples_per_segment", "must be at least two");
    return leg.visit([&](const auto& record) { return history(record, samples_per_segment); });
}

ZohStateHistorySize zoh_leg_state_history_size(const ZohLeg& leg, std::uint64_t samples_per_segment) noexcept {
    ZohStateHistorySize size;
    size.dimension = leg.state_dimension();
    size.states = saturating_mul(leg.segment_count(), samples_per_segment);
    size.buffer_bytes = saturating_mul(size.states, size.dimension * sizeof(double));
    return size;
}

}  // namespace orvex
