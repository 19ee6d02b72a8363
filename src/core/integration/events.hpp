// Events of a numerical integration: the times where a function g of the
// time and state changes sign, found step by step on the integrator's own
// interpolant and located there to within a few ulps.
//
// Kinds of g (x the model state, t the time):
//   Linear          c . x + c_t t + c_0 (a plane y = 0, a section x = c)
//   RadialVelocity  (r - p) . v about a point p (apsides about the centre or a primary)
//   Distance        |r - p| - R (an altitude, an impact, a sphere of influence)
//   Function        a caller's function g(t, x), reached through EventFunction
// where r and v are the state's first six components.
//
// A crossing is a change of the sign of g between strictly negative and
// strictly positive values. Its direction is that of g as time increases
// (rising: from negative to positive), whichever way the run goes, so that a
// backward run reports the crossings of the forward one with the same
// directions. Its time is the first point, in the run's direction, where g
// has left its former sign (reached zero or the other sign): restarting a run
// from an event's state therefore never finds that event again. In
// particular, a run that starts exactly on g = 0 reports no crossing at its
// start; the first sign it counts from is the one g takes after the start.
//
// Each step is sampled at SAMPLES_PER_STEP - 1 interior points beside its two
// ends, and every change of sign between neighbouring samples is located by
// false position with the Illinois correction and bisection as a safeguard,
// until the bracket's ends are neighbouring doubles. A built-in g whose value
// at the start of a step exceeds what the step's bounds let it change by (its
// rounding included) keeps its sign over the step: that step is not sampled
// for it, which gives the same crossings as sampling it would. A touch of zero without
// a change of sign (a tangent, grazing contact) is no crossing; two crossings
// closer together than the samples of their step may go unseen.
//
// An event is recorded and the run goes on, or it is terminal at its n-th
// crossing (counting only crossings in its direction): the run then stops at
// that crossing, whose state is the run's final state. Crossings within one
// step are taken in the run's order of time (ties: by event index).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "augmented_state.hpp"
#include "core/error.hpp"
#include "step_observer.hpp"

namespace orvex {

enum class EventKind : std::uint8_t { Linear, RadialVelocity, Distance, Function };

// Rising: g goes from negative to positive as time increases.
enum class EventDirection : std::int8_t { Falling = -1, Either = 0, Rising = 1 };

// A caller's event function: `call(context, index, t, x, size, value)` sets
// value = g_index(t, x) and returns true, or returns false when it failed
// (the caller keeps its own error; the run then ends with an error).
struct EventFunction {
    bool (*call)(void* context, std::size_t index, double t, const double* state, std::size_t size,
                 double& value) = nullptr;
    void* context = nullptr;
};

inline constexpr std::size_t MAXIMUM_EVENT_STATE = 16;

struct EventSpec {
    EventKind kind = EventKind::Linear;
    std::array<double, MAXIMUM_EVENT_STATE> coefficients{};  // Linear: c, one per state component
    double time_coefficient = 0.0;                          // Linear: c_t
    double constant = 0.0;                                  // Linear: c_0; Distance: -R
    std::array<double, 3> point{};                          // RadialVelocity, Distance: p
    EventDirection direction = EventDirection::Either;
    std::uint64_t terminal = 0;  // 0: recorded and the run goes on; n: the run stops at the n-th crossing
};

// The event specifications of a run and their caller's function, if any.
struct EventSet {
    std::vector<EventSpec> specs;
    EventFunction function{};
    bool empty() const noexcept { return specs.empty(); }
    bool has_function() const noexcept {
        return std::any_of(specs.begin(), specs.end(), [](const EventSpec& s) { return s.kind == EventKind::Function; });
    }
};

// Checks an event set against a model's state: every linear weight beyond
// the state zero, the point and radius kinds only on Cartesian states (a
// position and a velocity first), every number finite, a function present
// for Function events.
Status validate_events(const EventSet& events, std::size_t state_size, bool cartesian = true);

template <class State>
struct EventRecord {
    std::size_t event = 0;  // index in the set
    double time = 0.0;
    EventDirection direction = EventDirection::Rising;  // Rising or Falling
    State state{};
};

namespace events_detail {

inline constexpr std::size_t SAMPLES_PER_STEP = 8;

// What a step's bounds must leave of |g| at its start, in units of the size
// of g's terms: far more than the rounding of the interpolant (Horner's rule
// to order 24 at most, or DOP853's nested form) and of g itself.
inline constexpr double RULE_OUT_MARGIN = 1024 * 2.220446049250313e-16;

// Whether the bounds of a step (StepView::model_bounds) show that a built-in
// g keeps the sign of its start value g_start over the step from ta to tb;
// x the model state at ta.
bool keeps_sign(const EventSpec& spec, double g_start, double ta, double tb, const double* x, const double* variation,
                const double* magnitude, std::size_t size) noexcept;

// g of the built-in kinds.
double evaluate_builtin(const EventSpec& spec, double t, const double* x, std::size_t size) noexcept;

// The error of a function that failed or gave NaN.
CoreError bad_value(const char* system, std::size_t event, double t, bool failed);

inline int sign_of(double g) noexcept { return g > 0.0 ? 1 : (g < 0.0 ? -1 : 0); }

}  // namespace events_detail

// Follows the events of one run. Use:
//     EventTracker<State> tracker(events, system, direction);
//     tracker.start(t0, y0)                       -> Status
//     tracker.step(view)                          -> Result<bool>, true when a terminal event fired
// after every accepted step, with the step's StepView (its interpolant, its
// model part and its bounds, which spare the work of the steps that cannot
// hold a crossing). After a terminal event, stop_time() and stop_state()
// give the point the run ends at.
template <class State>
class EventTracker {
public:
    static constexpr std::size_t state_size = ModelPart<State>::size;
    using Model = std::array<double, state_size>;

    EventTracker(const EventSet& events, const char* system, double run_direction)
        : events_(events), system_(system), forward_(run_direction > 0.0),
          signs_(events.specs.size(), 0), counts_(events.specs.size(), 0), last_(events.specs.size(), 0.0),
          start_values_(events.specs.size(), 0.0), ruled_out_(events.specs.size(), 0) {}

    Status start(double t0, const State& y0) {
        for (std::size_t e = 0; e < events_.specs.size(); ++e) {
            ORVEX_TRY(const double g, value(e, t0, ModelPart<State>::values(y0)));
            signs_[e] = events_detail::sign_of(g);
            start_values_[e] = g;
        }
        return ok_status();
    }

    Result<bool> step(const StepView<State>& view) {
        using events_detail::SAMPLES_PER_STEP;
        const double ta = view.start_time(), tb = view.end_time();
        const State& yb = view.end_state();
        pending_.clear();
        const std::size_t count = events_.specs.size();
        // The events that the step's bounds rule out are evaluated at its end only.
        Model variation, magnitude;
        const bool bounded = view.model_bounds(variation, magnitude);
        const double* start = ModelPart<State>::values(view.start_state());
        bool sample = false;
        for (std::size_t e = 0; e < count; ++e) {
            const EventSpec& spec = events_.specs[e];
            ruled_out_[e] = bounded && spec.kind != EventKind::Function && signs_[e] != 0 &&
                            events_detail::sign_of(start_values_[e]) == signs_[e] &&
                            events_detail::keeps_sign(spec, start_values_[e], ta, tb, start, variation.data(),
                                                      magnitude.data(), state_size);
            sample = sample || !ruled_out_[e];
        }
        // The samples: the interior points, then the exact end of the step.
        std::array<double, SAMPLES_PER_STEP - 1> times;
        std::array<Model, SAMPLES_PER_STEP - 1> samples;
        if (sample) {
            for (std::size_t k = 1; k < SAMPLES_PER_STEP; ++k) {
                times[k - 1] = ta + (tb - ta) * (static_cast<double>(k) / SAMPLES_PER_STEP);
            }
            view.evaluate_model_many(times.data(), SAMPLES_PER_STEP - 1, samples.data());
        }
        for (std::size_t e = 0; e < count; ++e) last_[e] = ta;
        for (std::size_t k = 1; k <= SAMPLES_PER_STEP; ++k) {
            const bool end = k == SAMPLES_PER_STEP;
            if (!end && !sample) continue;
            const double t = end ? tb : times[k - 1];
            const double* at = end ? ModelPart<State>::values(yb) : samples[k - 1].data();
            for (std::size_t e = 0; e < count; ++e) {
                if (!end && ruled_out_[e]) continue;
                ORVEX_TRY(const double g, value(e, t, at));
                if (end) start_values_[e] = g;
                const int s = events_detail::sign_of(g);
                if (s == 0) continue;
                if (signs_[e] != 0 && s != signs_[e]) {
                    ORVEX_TRY(const double root, locate(e, last_[e], t, signs_[e], view));
                    pending_.push_back({e, root, signs_[e]});
                }
                signs_[e] = s;
                last_[e] = t;
            }
        }
        if (pending_.empty()) return false;
        std::stable_sort(pending_.begin(), pending_.end(), [this](const Pending& a, const Pending& b) {
            return forward_ ? a.time < b.time : a.time > b.time;
        });
        for (const Pending& p : pending_) {
            const EventSpec& spec = events_.specs[p.event];
            // The sign before the crossing, in the run's order; as time increases
            // a forward run's -1 rises, a backward run's falls.
            const bool rising = (p.before < 0) == forward_;
            const EventDirection direction = rising ? EventDirection::Rising : EventDirection::Falling;
            if (spec.direction != EventDirection::Either && spec.direction != direction) continue;
            EventRecord<State> record{p.event, p.time, direction, {}};
            if (p.time == tb) {
                record.state = yb;
            } else {
                view.evaluate(p.time, record.state);
            }
            records_.push_back(record);
            if (spec.terminal != 0 && ++counts_[p.event] == spec.terminal) {
                stopped_ = true;
                stop_time_ = record.time;
                stop_state_ = record.state;
                return true;
            }
        }
        return false;
    }

    const std::vector<EventRecord<State>>& records() const noexcept { return records_; }
    std::vector<EventRecord<State>>& records() noexcept { return records_; }
    bool stopped() const noexcept { return stopped_; }
    double stop_time() const noexcept { return stop_time_; }
    const State& stop_state() const noexcept { return stop_state_; }

private:
    struct Pending {
        std::size_t event;
        double time;
        int before;
    };

    Result<double> value(std::size_t e, double t, const double* x) const {
        const EventSpec& spec = events_.specs[e];
        double g;
        if (spec.kind == EventKind::Function) {
            if (!events_.function.call(events_.function.context, e, t, x, state_size, g)) {
                return events_detail::bad_value(system_, e, t, true);
            }
        } else {
            g = events_detail::evaluate_builtin(spec, t, x, state_size);
        }
        if (std::isnan(g)) return events_detail::bad_value(system_, e, t, false);
        return g;
    }

    // The first point of (a, b] in the run's order where g_e has left the sign
    // `before` it has at a, to neighbouring doubles: false position with the
    // Illinois correction, each guess at least four ulps inside the bracket,
    // bisecting whenever two tries leave more than a quarter of it.
    Result<double> locate(std::size_t e, double a, double b, int before, const StepView<State>& view) const {
        Model y;
        ORVEX_TRY(double ga, sample(e, a, y, view));
        ORVEX_TRY(double gb, sample(e, b, y, view));
        int kept = 0;            // +1: a moved last time, -1: b moved last time
        int tries = 0;           // false-position tries since the last check
        bool bisect = false;
        double checked = std::fabs(b - a);
        for (;;) {
            const double middle = a + 0.5 * (b - a);
            if (middle == a || middle == b) break;
            double t = middle;
            if (!bisect && ga != gb) {
                double guess = a + (b - a) * (ga / (ga - gb));
                // As Brent's method does: a guess within a few ulps of an end
                // moves that far inside, so that the far end moves too and
                // the bracket closes instead of creeping.
                const double m = std::fmax(std::fabs(a), std::fabs(b));
                const double near = std::copysign(4.0 * (std::nextafter(m, INFINITY) - m), b - a);
                if (std::fabs(guess - a) < std::fabs(near)) guess = a + near;
                if (std::fabs(b - guess) < std::fabs(near)) guess = b - near;
                if ((guess - a) * (b - guess) > 0.0) t = guess;
            }
            ORVEX_TRY(const double g, sample(e, t, y, view));
            if (events_detail::sign_of(g) == before) {
                a = t;
                ga = g;
                if (kept == 1) gb = 0.5 * gb;
                kept = 1;
            } else {
                b = t;
                gb = g;
                if (kept == -1) ga = 0.5 * ga;
                kept = -1;
            }
            // Two tries that leave more than a quarter of the bracket: one bisection.
            if (bisect) {
                bisect = false;
                checked = std::fabs(b - a);
            } else if (++tries == 2) {
                tries = 0;
                bisect = std::fabs(b - a) > 0.25 * checked;
                checked = std::fabs(b - a);
            }
        }
        return b;
    }

    Result<double> sample(std::size_t e, double t, Model& y, const StepView<State>& view) const {
        view.evaluate_model(t, y);
        return value(e, t, y.data());
    }

    const EventSet& events_;
    const char* system_;
    bool forward_;
    std::vector<int> signs_;
    std::vector<std::uint64_t> counts_;
    std::vector<double> last_;
    std::vector<double> start_values_;  // g at the start of the next step
    std::vector<char> ruled_out_;
    std::vector<Pending> pending_;
    std::vector<EventRecord<State>> records_;
    bool stopped_ = false;
    double stop_time_ = 0.0;
    State stop_state_{};
};

// The events of a run as its step observer, optionally passing every step on
// to a second observer (dense output): after a terminal event that one sees
// the step cut at the event, so that it samples nothing beyond it. An event
// function's failure stops the run; error() then holds it, and the caller
// reports it in place of the run's result. After a terminal event the run's
// last point is the event's: stopped(), stop_time(), stop_state().
template <class State>
class EventObserver final : public StepObserver<State> {
public:
    EventObserver(const EventSet& events, const char* system, double initial_time, double final_time,
                  StepObserver<State>* next = nullptr)
        : tracker_(events, system, final_time < initial_time ? -1.0 : 1.0), next_(next) {}

    void start(double t0, const State& y0) override {
        if (auto status = tracker_.start(t0, y0); !status.ok()) error_ = status.take_error();
        if (next_) next_->start(t0, y0);
    }
    StepVerdict step(const StepView<State>& view) override {
        if (error_) return StepVerdict::Stop;
        auto fired = tracker_.step(view);
        if (!fired.ok()) {
            error_ = fired.take_error();
            return StepVerdict::Stop;
        }
        if (*fired) {
            if (next_) next_->step(CutView(view, tracker_.stop_time(), tracker_.stop_state()));
            return StepVerdict::Stop;
        }
        if (next_) return next_->step(view);
        return StepVerdict::Continue;
    }

    std::optional<CoreError>& error() noexcept { return error_; }
    bool stopped() const noexcept { return tracker_.stopped(); }
    double stop_time() const noexcept { return tracker_.stop_time(); }
    const State& stop_state() const noexcept { return tracker_.stop_state(); }
    std::vector<EventRecord<State>>& records() noexcept { return tracker_.records(); }

private:
    // A step ended early, at a terminal event.
    class CutView final : public StepView<State> {
    public:
        CutView(const StepView<State>& whole, double end_time, const State& end_state) noexcept
            : StepView<State>(whole.start_time(), end_time, &whole.start_state(), &end_state), whole_(whole) {}
        void evaluate(double t, State& out) const override { whole_.evaluate(t, out); }
        void evaluate_many(const double* times, std::size_t count, State* out) const override {
            whole_.evaluate_many(times, count, out);
        }
        void evaluate_model(double t, typename StepView<State>::Model& out) const override {
            whole_.evaluate_model(t, out);
        }
        void evaluate_model_many(const double* times, std::size_t count,
                                 typename StepView<State>::Model* out) const override {
            whole_.evaluate_model_many(times, count, out);
        }

    private:
        const StepView<State>& whole_;
    };

    EventTracker<State> tracker_;
    StepObserver<State>* next_;
    std::optional<CoreError> error_;
};

}  // namespace orvex
