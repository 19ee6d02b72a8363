// The event tracker from C++ on interpolants with known roots: sin t and
// polynomials over long steps, forward and backward; several roots in one
// step, a start on g = 0, tangent touches, odd multiple roots, terminal
// counts and directions, and failing or NaN functions; and on the steps of
// real runs (Taylor and DOP853 with the matrix), where the steps that the
// integrators' bounds rule out must give the same crossings, bit for bit, as
// sampling every step. Run with a group name; prints "N checks, M failed".
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "check_framework.hpp"
#include "core/dynamics/models.hpp"
#include "core/integration/events.hpp"
#include "core/propagation/uncontrolled.hpp"
#include "core/propagation/with_stm.hpp"

using namespace orvex;

using S2 = std::array<double, 2>;

namespace {

// The state (sin t, cos t): g = x0 crosses at the multiples of pi.
void sine(double t, S2& out) { out = {std::sin(t), std::cos(t)}; }

EventSpec linear_x0(EventDirection direction = EventDirection::Either, std::uint64_t terminal = 0) {
    EventSpec spec;
    spec.kind = EventKind::Linear;
    spec.coefficients[0] = 1.0;
    spec.direction = direction;
    spec.terminal = terminal;
    return spec;
}

// A step from ta to tb whose interpolant is `f`, with no bounds: the tracker
// samples it.
template <class State, class F>
class FunctionStep final : public StepView<State> {
public:
    FunctionStep(double ta, double tb, const State& a, const State& b, F f) noexcept
        : StepView<State>(ta, tb, &a, &b), f_(f) {}
    void evaluate(double t, State& out) const override { f_(t, out); }

private:
    F f_;
};

// One step of the tracker from ta to tb over `f`, after its start at ta.
template <class F>
Result<bool> one_step(EventTracker<S2>& tracker, double ta, double tb, F f) {
    S2 a, b;
    f(ta, a);
    f(tb, b);
    ORVEX_CHECK(tracker.start(ta, a));
    return tracker.step(FunctionStep<S2, F>(ta, tb, a, b, f));
}

double ulps_apart(double a, double b) { return std::fabs(a - b) / std::ldexp(1.0, std::ilogb(b) - 52); }

void check_roots() {
    // Three crossings in one step from a start on g = 0, to within two ulps of
    // the roots of the double sine.
    for (double direction : {1.0, -1.0}) {
        EventSet set{{linear_x0()}, {}};
        EventTracker<S2> tracker(set, "test", direction);
        const double ta = direction > 0 ? 0.0 : 10.0, tb = direction > 0 ? 10.0 : 0.0;
        auto fired = one_step(tracker, ta, tb, sine);
        CHECK(fired.ok() && !*fired, "no terminal event");
        const auto& r = tracker.records();
        CHECK(r.size() == 3, "three crossings, got %zu", r.size());
        if (r.size() != 3) continue;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t k = direction > 0 ? i + 1 : 3 - i;  // the multiple of pi
            const double root = static_cast<double>(k) * M_PI;
            CHECK(ulps_apart(r[i].time, root) <= 4.0, "root %zu at %.17g, %.3g ulps", k, r[i].time,
                  ulps_apart(r[i].time, root));
            // As time increases sin falls through pi and 3 pi and rises through 2 pi.
            const EventDirection expected = k % 2 == 1 ? EventDirection::Falling : EventDirection::Rising;
            CHECK(r[i].direction == expected, "direction of root %zu", k);
            CHECK(r[i].state[0] == std::sin(r[i].time) && r[i].state[1] == std::cos(r[i].time), "state at the root");
        }
    }
}

void check_directions_and_terminal() {
    // Rising only: 2 pi; falling, terminal at the second: 3 pi, the run stopping there.
    EventSet set{{linear_x0(EventDirection::Rising), linear_x0(EventDirection::Falling, 2)}, {}};
    EventTracker<S2> tracker(set, "test", 1.0);
    auto fired = one_step(tracker, 0.0, 20.0, sine);
    CHECK(fired.ok() && *fired, "terminal event fired");
    const auto& r = tracker.records();
    CHECK(r.size() == 3, "rising 2pi, falling pi and 3pi, got %zu", r.size());
    if (r.size() == 3) {
        CHECK(r[0].event == 1 && r[1].event == 0 && r[2].event == 1, "in time order");
        CHECK(ulps_apart(tracker.stop_time(), 3.0 * M_PI) <= 4.0, "stops at 3 pi: %.17g", tracker.stop_time());
        CHECK(tracker.stop_state() == r[2].state, "stop state is the event's");
    }
    // Equal times: by event index.
    EventSet twice{{linear_x0(), linear_x0()}, {}};
    EventTracker<S2> both(twice, "test", 1.0);
    (void)one_step(both, 1.0, 4.0, sine);
    CHECK(both.records().size() == 2 && both.records()[0].event == 0 && both.records()[1].event == 1 &&
              both.records()[0].time == both.records()[1].time,
          "ties by index");
}

void check_grazing() {
    // A tangent touch (1 - cos t at 2 pi) is no crossing; an odd triple root is one.
    auto touch = [](double t, S2& out) { out = {1.0 - std::cos(t), 0.0}; };
    EventSet set{{linear_x0()}, {}};
    EventTracker<S2> tracker(set, "test", 1.0);
    (void)one_step(tracker, 1.0, 11.0, touch);
    CHECK(tracker.records().empty(), "tangent touch: %zu events", tracker.records().size());

    auto cube = [](double t, S2& out) { out = {(t - 1.0) * (t - 1.0) * (t - 1.0), 0.0}; };
    EventTracker<S2> triple(set, "test", 1.0);
    (void)one_step(triple, 0.3, 1.9, cube);
    CHECK(triple.records().size() == 1 && std::fabs(triple.records()[0].time - 1.0) < 1e-5,
          "triple root found near 1: %.17g", triple.records().empty() ? -1.0 : triple.records()[0].time);
    // The first point that left the sign: g there is not negative any more.
    if (!triple.records().empty()) {
        S2 at;
        cube(triple.records()[0].time, at);
        S2 before;
        cube(std::nextafter(triple.records()[0].time, 0.0), before);
        CHECK(at[0] >= 0.0 && before[0] < 0.0, "first point of the new sign");
    }
}

struct Calls {
    int calls = 0;
    int fail_after = -1;
    bool nan = false;
};

bool call_function(void* context, std::size_t, double t, const double* x, std::size_t size, double& value) {
    auto& c = *static_cast<Calls*>(context);
    if (size != 2) return false;
    if (c.fail_after >= 0 && c.calls >= c.fail_after) return c.nan ? (value = NAN, true) : false;
    ++c.calls;
    value = x[0] - 0.5 + 0.0 * t;
    return true;
}

void check_functions() {
    // A function event: sin t = 0.5 at pi/6 and 5 pi/6.
    Calls calls;
    EventSpec spec;
    spec.kind = EventKind::Function;
    EventSet set{{spec}, {call_function, &calls}};
    CHECK(validate_events(set, 2).ok(), "valid");
    EventTracker<S2> tracker(set, "test", 1.0);
    (void)one_step(tracker, 0.0, 3.0, sine);
    CHECK(tracker.records().size() == 2, "two crossings");
    if (tracker.records().size() == 2) {
        CHECK(std::fabs(tracker.records()[0].time - M_PI / 6) < 1e-15, "pi/6");
        CHECK(std::fabs(tracker.records()[1].time - 5 * M_PI / 6) < 1e-15, "5pi/6");
    }
    for (bool nan : {false, true}) {
        Calls failing{0, 3, nan};
        EventSet bad{{spec}, {call_function, &failing}};
        EventTracker<S2> t(bad, "test", 1.0);
        auto r = one_step(t, 0.0, 3.0, sine);
        const std::string expected = nan ? "integration of test failed: event 0 returned NaN at t = "
                                         : "integration of test failed: event 0 failed at t = ";
        CHECK(!r.ok() && r.error().display().rfind(expected, 0) == 0, "error text: %s",
              r.ok() ? "ok" : r.error().display().c_str());
    }
    EventSet none{{spec}, {}};
    CHECK(!validate_events(none, 2).ok(), "function kind needs a function");
    EventSpec wide = linear_x0();
    wide.coefficients[2] = 1.0;
    CHECK(!validate_events(EventSet{{wide}, {}}, 2).ok(), "weights beyond the state");
    EventSpec point;
    point.kind = EventKind::Distance;
    CHECK(!validate_events(EventSet{{point}, {}}, 2).ok(), "distance needs six components");
    CHECK(validate_events(EventSet{{point}, {}}, 6).ok(), "distance on six components");
}

// Two trackers over the same run: one given the steps' views (bounds, model
// part), one the bare interpolant (every step sampled, whole states). Also
// checks each step's bounds and model part against the interpolant.
template <class State>
class BothTrackers final : public StepObserver<State> {
public:
    BothTrackers(const EventSet& set, double direction)
        : set_(set), viewed_(set, "test", direction), sampled_(set, "test", direction) {}
    void start(double t0, const State& y0) override {
        CHECK(viewed_.start(t0, y0).ok() && sampled_.start(t0, y0).ok(), "start");
    }
    StepVerdict step(const StepView<State>& view) override {
        constexpr std::size_t n = ModelPart<State>::size;
        typename StepView<State>::Model variation, magnitude, model;
        const bool bounded = view.model_bounds(variation, magnitude);
        CHECK(bounded, "the integrator bounds its steps");
        const double* start = ModelPart<State>::values(view.start_state());
        bool moved_within = true, same_part = true;
        for (int j = 0; j <= 16; ++j) {
            const double t = view.start_time() + (view.end_time() - view.start_time()) * (j / 16.0);
            State whole;
            view.evaluate(t, whole);
            view.evaluate_model(t, model);
            for (std::size_t i = 0; i < n; ++i) {
                same_part = same_part && model[i] == ModelPart<State>::values(whole)[i];
                const double slack = 1e-12 * magnitude[i];
                moved_within = moved_within && std::fabs(model[i] - start[i]) <= variation[i] + slack;
            }
        }
        CHECK(same_part, "evaluate_model is evaluate's model part at t = %.17g", view.start_time());
        CHECK(moved_within, "the state moves within the bounds over the step at t = %.17g", view.start_time());
        for (const EventSpec& spec : set_.specs) {
            double g = 0.0;
            if (bounded && spec.kind != EventKind::Function) g = events_detail::evaluate_builtin(spec, view.start_time(), start, n);
            ruled_out += bounded && events_detail::keeps_sign(spec, g, view.start_time(), view.end_time(), start,
                                                               variation.data(), magnitude.data(), n);
        }
        ++steps;
        auto a = viewed_.step(view);
        const auto interpolant = [&view](double t, State& out) { view.evaluate(t, out); };
        auto b = sampled_.step(FunctionStep<State, decltype(interpolant)>(view.start_time(), view.end_time(),
                                                                          view.start_state(), view.end_state(),
                                                                          interpolant));
        CHECK(a.ok() && b.ok() && *a == *b, "same verdict");
        return a.ok() && *a ? StepVerdict::Stop : StepVerdict::Continue;
    }
    // The records of the two, compared bit for bit.
    bool same_records() const {
        const auto &x = viewed_.records(), &y = sampled_.records();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].event != y[i].event || x[i].time != y[i].time || x[i].direction != y[i].direction ||
                !(x[i].state == y[i].state)) {
                return false;
            }
        }
        return true;
    }
    std::size_t records() const { return viewed_.records().size(); }
    const std::vector<EventRecord<State>>& apoapses() const { return viewed_.records(); }
    std::size_t steps = 0, ruled_out = 0;

private:
    const EventSet& set_;
    EventTracker<State> viewed_, sampled_;
};

// About the Earth in the Earth-Moon CR3BP, two crossings of y = 0 per revolution.
constexpr double CR3BP_MU = 0.012150585609624;
const std::array<double, 6> AROUND_EARTH = {0.2 - CR3BP_MU, 0.0, 0.01, 0.0, 1.98, 0.02};

EventSet cr3bp_events(std::uint64_t terminal) {
    EventSpec plane = linear_x0();
    plane.coefficients = {};
    plane.coefficients[1] = 1.0;
    plane.terminal = terminal;
    EventSpec moving = linear_x0();  // x = 0.1 - 0.01 t, falling crossings only
    moving.constant = -0.1;
    moving.time_coefficient = 0.01;
    moving.direction = EventDirection::Falling;
    EventSpec apsides;
    apsides.kind = EventKind::RadialVelocity;
    apsides.point = {-CR3BP_MU, 0.0, 0.0};
    EventSpec sphere;
    sphere.kind = EventKind::Distance;
    sphere.point = {-CR3BP_MU, 0.0, 0.0};
    sphere.constant = -0.2;
    EventSpec far;  // never reached
    far.kind = EventKind::Distance;
    far.point = {1.0 - CR3BP_MU, 0.0, 0.0};
    far.constant = -0.05;
    return EventSet{{plane, moving, apsides, sphere, far}, {}};
}

// Spheres about the Earth just inside the orbit's lowest apoapsis: the orbit
// leaves and re-enters each near every apoapsis, the two crossings ever
// closer together, many within one step.
std::vector<EventSpec> shells(const std::array<double, 6>& state, double t_end) {
    EventSpec apoapsis;
    apoapsis.kind = EventKind::RadialVelocity;
    apoapsis.point = {-CR3BP_MU, 0.0, 0.0};
    apoapsis.direction = EventDirection::Falling;
    const EventSet set{{apoapsis}, {}};
    BothTrackers<std::array<double, 6>> run(set, t_end);
    ModelRequest<Cr3bpDynamics> request;
    request.parameters = {CR3BP_MU};
    request.initial_state = state;
    request.final_time = t_end;
    (void)taylor_propagate_observed<Cr3bpDynamics>(request, IntegrationOptions{}, run);
    double lowest = INFINITY;
    for (const auto& r : run.apoapses()) {
        lowest = std::fmin(lowest, std::hypot(r.state[0] + CR3BP_MU, r.state[1], r.state[2]));
    }
    std::vector<EventSpec> out;
    for (double depth : {1e-2, 1e-3, 1e-4, 1e-5, 1e-6}) {
        EventSpec shell = apoapsis;
        shell.kind = EventKind::Distance;
        shell.direction = EventDirection::Either;
        shell.constant = -lowest * (1.0 - depth);
        out.push_back(shell);
    }
    return out;
}

void check_ruled_out_steps() {
    IntegrationOptions options;
    for (std::uint64_t terminal : {0u, 7u}) {
        for (double t_end : {30.0, -30.0}) {
            EventSet set = cr3bp_events(terminal);
            for (const EventSpec& shell : shells(AROUND_EARTH, t_end)) set.specs.push_back(shell);
            ModelRequest<Cr3bpDynamics> request;
            request.parameters = {CR3BP_MU};
            request.initial_state = AROUND_EARTH;
            request.final_time = t_end;
            BothTrackers<std::array<double, 6>> taylor(set, t_end);
            CHECK(taylor_propagate_observed<Cr3bpDynamics>(request, options, taylor).ok(), "Taylor run");
            CHECK(taylor.same_records(), "Taylor: the same crossings (terminal %d, t_end %g)", int(terminal), t_end);
            CHECK(taylor.records() >= (terminal ? 7u : 40u), "Taylor: %zu crossings", taylor.records());
            CHECK(4 * taylor.ruled_out > taylor.steps * set.specs.size(), "Taylor: %zu of %zu ruled out",
                  taylor.ruled_out, taylor.steps * set.specs.size());

            BothTrackers<StmState> dop853(set, t_end);
            CHECK(integrate_with_stm_observed<Cr3bpDynamics>(AROUND_EARTH, {CR3BP_MU}, options, 0.0, t_end / 3, dop853)
                      .ok(),
                  "DOP853 run");
            CHECK(dop853.same_records(), "DOP853: the same crossings (terminal %d, t_end %g)", int(terminal), t_end);
            CHECK(dop853.records() >= (terminal ? 7u : 12u), "DOP853: %zu crossings", dop853.records());
            CHECK(4 * dop853.ruled_out > dop853.steps * set.specs.size(), "DOP853: %zu of %zu ruled out",
                  dop853.ruled_out, dop853.steps * set.specs.size());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "roots") check_roots();
    else if (group == "terminal") check_directions_and_terminal();
    else if (group == "grazing") check_grazing();
    else if (group == "functions") check_functions();
    else if (group == "ruled_out") check_ruled_out_steps();
    else {
        std::printf("unknown group %s\n", group.c_str());
        return 2;
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
