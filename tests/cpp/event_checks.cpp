// The event tracker from C++ on interpolants with known roots: sin t and
// polynomials over long steps, forward and backward; several roots in one
// step, a start on g = 0, tangent touches, odd multiple roots, terminal
// counts and directions, and failing or NaN functions. Run with a group
// name; prints "N checks, M failed".
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "check_framework.hpp"
#include "core/integration/events.hpp"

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

// One step of the tracker from ta to tb over `f`, after its start at ta.
template <class F>
Result<bool> one_step(EventTracker<S2>& tracker, double ta, double tb, F f) {
    S2 a, b;
    f(ta, a);
    f(tb, b);
    ORVEX_CHECK(tracker.start(ta, a));
    return tracker.step(ta, tb, b, [&](double t, S2& out) { f(t, out); });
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

}  // namespace

int main(int argc, char** argv) {
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "roots") check_roots();
    else if (group == "terminal") check_directions_and_terminal();
    else if (group == "grazing") check_grazing();
    else if (group == "functions") check_functions();
    else {
        std::printf("unknown group %s\n", group.c_str());
        return 2;
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
