// The DOP853 solver from C++: its evaluation count, the end of the interval,
// the dense output against exact solutions, the failure texts with their
// number form, the guards and their precedence, agreement with the Taylor
// integrator on the uncontrolled models, and no heap allocation while
// integrating. Run with a group name; prints "N checks, M failed".
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "check_framework.hpp"
#include "core/integration/dop853.hpp"
#include "core/integration/dop853_run.hpp"
#include "core/integration/guards.hpp"
#include "core/integration/sample_times.hpp"
#include "core/integration/taylor/integrator.hpp"
#include "core/propagation/zoh.hpp"
#include "core/dynamics/zoh_schedule.hpp"
#include "core/propagation/uncontrolled.hpp"

using namespace orvex;

using S1 = std::array<double, 1>;
using S2 = std::array<double, 2>;

namespace {

struct Counter {
    long start_calls = 0;
    long steps = 0;
    double last_previous = 0.0;
    double last_time = 0.0;
    void start(double, const auto&) { ++start_calls; }
    template <class Solver>
    void step(const Solver& solver) {
        ++steps;
        last_previous = solver.previous_time();
        last_time = solver.time();
    }
};

// y'' = -y with y(0) = 1, y'(0) = 0; counts its evaluations.
struct Oscillator {
    long calls = 0;
    void operator()(double, const S2& y, S2& dy) {
        ++calls;
        dy = {y[1], -y[0]};
    }
};

// A guard over a test model callable (double t, const S& y, S& out) -> Status.
template <std::size_t N, class Model>
CallableGuard<N, Model> guard_rhs(const char* system, Model model) {
    return {system, std::move(model)};
}

std::string text(const Dop853Report& report) { return report.failure ? report.failure->text : std::string("ok"); }

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

ModelRequest<Cr3bpDynamics> arenstorf(double final_time) {
    ModelRequest<Cr3bpDynamics> r;
    r.parameters = {0.012277471};
    r.initial_state = {0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0};
    r.final_time = final_time;
    return r;
}

void check_texts() {
    const std::pair<double, const char*> cases[] = {
        {1e-5, "1e-5"},           {0.0001, "0.0001"},   {12345.5, "12345.5"},  {1e16, "1e16"},
        {1.5e16, "1.5e16"},       {12.0, "12.0"},       {-0.0, "-0.0"},        {0.0, "0.0"},
        {NAN, "NaN"},             {INFINITY, "inf"},    {-INFINITY, "-inf"},   {0.1, "0.1"},
        {-2.5e-7, "-2.5e-7"},     {1e300, "1e300"},     {9999999999999998.0, "9999999999999998.0"},
        {5e-324, "5e-324"},       {123.456, "123.456"}, {-1.0, "-1.0"},        {1.7976931348623157e308, "1.7976931348623157e308"},
    };
    for (auto [value, expected] : cases) {
        CHECK(debug_float_text(value) == expected, "%s vs %s", debug_float_text(value).c_str(), expected);
    }
    // The state measures: one term of exactly 1 is not averaged; a NaN
    // magnitude loses to a number; the distance of a state to itself is 0.
    using Ops = Dop853StateOps<std::array<double, 3>>;
    const std::array<double, 3> zero{}, one_e{1e-12, 0.0, 0.0};
    CHECK(Ops::error_norm(zero, zero, one_e, 1e-12, 1e-12) == 1.0, "norm of one unit term");
    CHECK(Ops::error_norm(zero, zero, zero, 1e-12, 1e-12) == 0.0, "zero error");
    const std::array<double, 3> nan_start{NAN, 0.0, 0.0}, end{-3.0, 0.0, 0.0}, e{1.0 + 3.0, 0.0, 0.0};
    CHECK(Ops::error_norm(nan_start, end, e, 1.0, 1.0) == 1.0 && Ops::error_norm(end, nan_start, e, 1.0, 1.0) == 1.0,
          "NaN magnitude loses");
    CHECK(Ops::distance_squared(end, end) == 0.0 && Ops::distance_squared(zero, end) == 9.0, "distance");
    const double state[3] = {1.0, -0.5, 1e-5};
    CHECK(debug_state_text(state, 3) == "[1.0, -0.5, 1e-5]", "%s", debug_state_text(state, 3).c_str());

    // The bad-input texts: a given initial step larger than the interval or the maximum step.
    IntegrationOptions o;
    o.initial_step = 2.0;
    auto solver = build_dop853_solver<S2>(o);
    Oscillator f;
    Counter c;
    auto report = solver.solve(f, 0.0, 1.5, S2{1.0, 0.0}, c);
    CHECK(text(report) ==
              "Bad input: Invalid input: Absolute value of initial step size (2.0) must be less than or equal to the "
              "absolute value of the integration interval (tf - t0 = 1.5). Check your problem definition, "
              "dimensions, and solver options.",
          "%s", text(report).c_str());
    report = solver.solve(f, 0.0, -1.5, S2{1.0, 0.0}, c);  // the sign follows the direction
    CHECK(starts_with(text(report), "Bad input: Invalid input: Absolute value of initial step size (2.0) must be "
                                    "less than or equal to the absolute value of the integration interval (tf - t0 = "
                                    "-1.5)"),
          "%s", text(report).c_str());
    o.maximum_step = 1.0;
    auto capped = build_dop853_solver<S2>(o);
    report = capped.solve(f, 0.0, 5.0, S2{1.0, 0.0}, c);
    CHECK(text(report) ==
              "Bad input: Invalid input: Absolute value of initial step size (2.0) must be less than or equal to "
              "maximum step size (1.0). Check your problem definition, dimensions, and solver options.",
          "%s", text(report).c_str());
    report = capped.solve(f, 3.0, 3.0, S2{1.0, 0.0}, c);  // the times are checked first
    CHECK(starts_with(text(report), "Bad input: Invalid input: tf (3.0) cannot be equal to t0 (3.0). Check"), "%s",
          text(report).c_str());
    // A given step that fits is used: an interval of one step.
    o = {};
    o.initial_step = 0.01;
    auto given = build_dop853_solver<S2>(o);
    Oscillator g;
    report = given.solve(g, 0.0, -0.01, S2{1.0, 0.0}, c);
    CHECK(report.ok() && report.steps == 1 && report.final_time == -0.01 && g.calls == 2 + 15,
          "%s %lu %ld", text(report).c_str(), (unsigned long)report.steps, g.calls);

    // The step-count text with the state in its debug form.
    o = {};
    o.maximum_steps = 1;
    auto one = build_dop853_solver<S2>(o);
    Oscillator h;
    report = one.solve(h, 0.0, 100.0, S2{1.0, 0.0}, c);
    const std::string t = text(report);
    CHECK(starts_with(t, "Maximum step count reached at (t, y) = (") &&
              t.find("Try increasing max_steps, relaxing tolerances, or shortening the integration interval.") !=
                  std::string::npos,
          "%s", t.c_str());
    CHECK(report.steps == 1 && t.find(", [") != std::string::npos, "%s", t.c_str());
    // The reported point is the solver's point after its one step.
    const std::string at = "(t, y) = (" + debug_float_text(c.last_time) + ", " +
                           debug_state_text(one.state().data(), 2) + ").";
    CHECK(t.find(at) != std::string::npos, "%s | %s", t.c_str(), at.c_str());

    // Tolerances too tight for any first step: the weighted sizes of y0 and
    // f0 overflow, so the estimate is not finite (y0 = (1, 0)) or zero (y0
    // tiny, f0 = (1, 0)), with or without a maximum step. The step-size text
    // at the start, and the right-hand side never sees a time that is not finite.
    struct Case {
        S2 y0;
        bool drift;
        double tolerance;
        std::optional<double> maximum_step;
    };
    const Case tight[] = {{{1.0, 0.0}, false, 1e-200, {}},     {{1.0, 0.0}, false, 5e-324, {}},
                          {{1.0, 0.0}, false, 1e-200, 0.5},    {{1e-150, 0.0}, true, 1e-300, {}},
                          {{1e-150, 0.0}, true, 1e-300, 0.5}};
    for (const Case& k : tight) {
        o = {};
        o.relative_tolerance = o.absolute_tolerance = k.tolerance;
        o.maximum_step = k.maximum_step;
        auto strict = build_dop853_solver<S2>(o);
        long calls = 0, non_finite_times = 0;
        auto rhs = [&](double time, const S2& y, S2& dy) {
            ++calls;
            if (!std::isfinite(time)) ++non_finite_times;
            dy = k.drift ? S2{1.0, 0.0} : S2{y[1], -y[0]};
        };
        for (double tf : {2.0, -2.0}) {
            report = strict.solve(rhs, 1.0, tf, k.y0, c);
            const std::string expected = "Step size became too small at (t, y) = (1.0, " +
                                         debug_state_text(k.y0.data(), 2) + "). This often indicates stiffness";
            CHECK(report.failure && report.failure->kind == Dop853FailureKind::StepSizeTooSmall &&
                      starts_with(text(report), expected) && report.steps == 0 && report.final_time == 1.0,
                  "%g: %s", k.tolerance, text(report).c_str());
        }
        CHECK(non_finite_times == 0 && calls <= 4, "%g: %ld calls, %ld at non-finite times", k.tolerance, calls,
              non_finite_times);
    }
}

void check_counts() {
    // 3 + 15 k + 11 r on problems with and without rejections.
    struct Case {
        double rtol, atol, tf;
    };
    for (Case cs : {Case{1e-12, 1e-12, 17.0652165601579625588917206249}, Case{1e-6, 1e-9, 17.0652165601579625588917206249},
                    Case{1e-13, 1e-13, -3.0}}) {
        IntegrationOptions o;
        o.relative_tolerance = cs.rtol;
        o.absolute_tolerance = cs.atol;
        auto run = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(cs.tf), o);
        CHECK(run.ok(), "%s", run.ok() ? "" : run.error().display().c_str());
        if (!run.ok()) continue;
        CHECK(run->evaluations == 3 + 15 * run->steps + 11 * run->rejected_steps, "%lu %lu %lu",
              (unsigned long)run->evaluations, (unsigned long)run->steps, (unsigned long)run->rejected_steps);
        CHECK(std::fabs(run->final_time - cs.tf) <= 2.220446049250313e-15, "%.17g", run->final_time);
        if (cs.tf > 10.0) {  // one Arenstorf period closes the orbit
            const auto& y = run->final_state;
            const double gap = std::hypot(y[0] - 0.994, y[1], y[4] + 2.00158510637908252240537862224);
            CHECK(gap < (cs.rtol < 1e-10 ? 1e-8 : 1e-2), "gap %g", gap);
        }
        if (cs.rtol > 1e-10) CHECK(run->rejected_steps > 0, "expected rejections");
    }
    // maximum_rejections = 1 changes nothing.
    IntegrationOptions o;
    o.relative_tolerance = 1e-6;
    o.absolute_tolerance = 1e-9;
    auto base = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(17.0), o);
    o.maximum_rejections = 1;
    auto same = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(17.0), o);
    CHECK(base.ok() && same.ok() && base->final_state == same->final_state && same->rejected_steps > 1,
          "rejection limit");
    // A present maximum step caps every step, the first included; without it
    // the step grows tenfold per step on an exact problem.
    o = {};
    o.maximum_step = 0.125;
    auto constant = [](double, const S1&, S1& dy) { dy[0] = 1.0; };
    auto capped = build_dop853_solver<S1>(o);
    Counter c;
    auto report = capped.solve(constant, 0.0, 1.0, S1{0.0}, c);
    // The first step is 1e-4 here, then 1e-3, 1e-2, 0.1, then seven capped steps and the cut one.
    CHECK(report.ok() && report.steps == 12 && report.rejected_steps == 0, "%lu", (unsigned long)report.steps);
    auto free = build_dop853_solver<S1>(IntegrationOptions{});
    report = free.solve(constant, 0.0, 1e6, S1{0.0}, c);
    CHECK(report.ok() && report.steps <= 25 && report.final_time == 1e6, "%lu", (unsigned long)report.steps);
    // A very short interval is one step.
    auto brief = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(1e-9), IntegrationOptions{});
    CHECK(brief.ok() && brief->steps == 1 && brief->final_time == 1e-9 && brief->evaluations == 18, "brief");
}

void check_end() {
    // A constant right-hand side at loose tolerances: a first step of 10 from
    // t0 near -30, then a tenfold proposal that is cut to tf - t from t near
    // -20. Whether t + (tf - t) lands on tf depends on the last bits of t (the
    // difference is rounded to the coarser spacing above 32); the run must end
    // on tf either way, not take a residual step of one ulp.
    int misses = 0;
    for (int i = 0; i < 400; ++i) {
        const double t0 = -30.0 - i * 0.0123456789;
        const double tf = 20.0;
        IntegrationOptions o;
        o.maximum_step = 1e6;
        o.initial_step = 10.0;
        o.relative_tolerance = 1e-6;
        o.absolute_tolerance = 1e-6;
        auto solver = build_dop853_solver<S1>(o);
        auto f = [](double, const S1&, S1& dy) { dy[0] = 1.0; };
        Counter c;
        auto report = solver.solve(f, t0, tf, S1{0.0}, c);
        CHECK(report.ok() && report.final_time == tf && c.last_time == tf && report.steps == 2, "t0 = %.17g: %s",
              t0, text(report).c_str());
        if (c.last_previous + (tf - c.last_previous) != tf) ++misses;
        CHECK(std::fabs(solver.state()[0] - (tf - t0)) <= 1e-12 * (tf - t0), "value");
    }
    CHECK(misses > 0, "no case where the cut step misses tf");
    // A long run far from zero.
    auto f = [](double, const S1&, S1& dy) { dy[0] = 1.0; };
    auto solver = build_dop853_solver<S1>(IntegrationOptions{});
    Counter c;
    auto report = solver.solve(f, -1e5, 500.0, S1{0.0}, c);
    CHECK(report.ok() && report.final_time == 500.0, "%s", text(report).c_str());
}

void check_dense_output() {
    // The oscillator over several periods, sampled inside every step.
    struct Sampler {
        double worst = 0.0;
        long samples = 0;
        void start(double, const S2&) {}
        void step(const Dop853<S2>& s) {
            for (int j = 0; j <= 8; ++j) {
                const double t = s.previous_time() + (s.time() - s.previous_time()) * j / 8.0;
                S2 y;
                s.interpolate(t, y);
                worst = std::fmax(worst, std::fmax(std::fabs(y[0] - std::cos(t)), std::fabs(y[1] + std::sin(t))));
                ++samples;
            }
            S2 end;
            s.interpolate(s.time(), end);
            worst = std::fmax(worst, std::fabs(end[0] - s.state()[0]));
        }
    };
    for (double tf : {20.0, -20.0}) {
        IntegrationOptions o;
        o.relative_tolerance = 1e-12;
        o.absolute_tolerance = 1e-12;
        auto solver = build_dop853_solver<S2>(o);
        Oscillator f;
        Sampler sampler;
        auto report = solver.solve(f, 0.0, tf, S2{1.0, 0.0}, sampler);
        CHECK(report.ok() && sampler.samples > 50, "%s", text(report).c_str());
        CHECK(sampler.worst < 1e-10, "dense error %g", sampler.worst);
        // Coarse steps: the interpolant is still of high order.
        o.relative_tolerance = 1e-6;
        o.absolute_tolerance = 1e-6;
        auto coarse = build_dop853_solver<S2>(o);
        Sampler loose;
        report = coarse.solve(f, 0.0, tf, S2{1.0, 0.0}, loose);
        CHECK(report.ok() && loose.worst < 1e-5, "coarse dense error %g", loose.worst);
    }
}

void check_guards() {
    // A model that fails at its very first evaluation: the model's error, the model called once.
    long calls = 0;
    auto failing = guard_rhs<2>("test dynamics", [&](double, const S2&, S2&) -> Status {
        ++calls;
        return CoreError::singular_geometry("test radius");
    });
    auto run = run_guarded_dop853<2>("test dynamics", failing, 0.0, 1.0, S2{1.0, 0.0}, IntegrationOptions{});
    CHECK(!run.ok() && run.error().display() == "singular geometry in test radius" && calls == 1, "%ld %s", calls,
          run.ok() ? "" : run.error().display().c_str());
    // Success with an infinite component: the guard's own error.
    auto infinite = guard_rhs<2>("test dynamics", [&](double t, const S2& y, S2& out) -> Status {
        out = {y[1], t > 0.5 ? INFINITY : -y[0]};
        return ok_status();
    });
    run = run_guarded_dop853<2>("test dynamics", infinite, 0.0, 1.0, S2{1.0, 0.0}, IntegrationOptions{});
    CHECK(!run.ok() && run.error().display() ==
                           "integration of test dynamics failed: right-hand side returned a non-finite derivative",
          "%s", run.ok() ? "" : run.error().display().c_str());
    // A late model failure: the model error, and no evaluation after it.
    long late_calls = 0;
    long calls_after = 0;
    bool seen = false;
    auto late = guard_rhs<2>("test dynamics", [&](double t, const S2& y, S2& out) -> Status {
        ++late_calls;
        if (seen) ++calls_after;
        if (t > 5.0) {
            seen = true;
            return CoreError::invalid("mass", "must be greater than zero");
        }
        out = {y[1], -y[0]};
        return ok_status();
    });
    run = run_guarded_dop853<2>("test dynamics", late, 0.0, 10.0, S2{1.0, 0.0}, IntegrationOptions{});
    CHECK(!run.ok() && run.error().display() == "invalid mass: must be greater than zero" && calls_after == 0 &&
              late_calls > 20,
          "%ld", calls_after);
    CHECK(!late.failed(), "the slot is taken out");
    // The guard answers NaN once it holds an error.
    S2 out{};
    failing(0.0, S2{1.0, 0.0}, out);
    CHECK(std::isnan(out[0]) && std::isnan(out[1]) && !std::signbit(out[0]), "NaN answer");
    // The solver's own failure when the model is fine.
    IntegrationOptions o;
    o.maximum_steps = 1;
    auto fine = guard_rhs<2>("test dynamics", [](double, const S2& y, S2& out) -> Status {
        out = {y[1], -y[0]};
        return ok_status();
    });
    run = run_guarded_dop853<2>("test dynamics", fine, 0.0, 100.0, S2{1.0, 0.0}, o);
    CHECK(!run.ok() && starts_with(run.error().display(),
                                   "integration of test dynamics failed: Maximum step count reached at (t, y) = ("),
          "%s", run.ok() ? "" : run.error().display().c_str());
    // The time-reversed guard: the model at t_ref - s, the derivative negated.
    const std::array<double, 5> p = {0.0, 1.0, 0.0, 0.0, 0.1};
    auto forward = guard_system<ZohKeplerDynamics>(ZohKeplerDynamics::constants(p));
    auto backward = guard_system<ZohKeplerDynamics, GuardTime::Reversed>(ZohKeplerDynamics::constants(p), 3.0);
    const std::array<double, 7> x = {1.0, 0.1, 0.0, 0.0, 1.0, 0.1, 1.0};
    std::array<double, 7> a{}, b{};
    forward(3.0, x, a);
    backward(0.0, x, b);
    bool negated = true;
    for (int i = 0; i < 7; ++i) negated = negated && b[i] == -a[i];
    CHECK(negated, "reversed at s = 0");
    // Integrating backward either way gives the same state.
    const std::array<double, 5> thrust = {0.05, 0.0, 1.0, 0.0, 0.2};
    auto fwd_guard = guard_system<ZohKeplerDynamics>(ZohKeplerDynamics::constants(thrust));
    auto direct = run_guarded_dop853<7>(ZohKeplerDynamics::name, fwd_guard, 3.0, 1.0, x, IntegrationOptions{});
    auto rev_guard = guard_system<ZohKeplerDynamics, GuardTime::Reversed>(ZohKeplerDynamics::constants(thrust), 3.0);
    auto reversed = run_guarded_dop853<7>(ZohKeplerDynamics::name, rev_guard, 0.0, 2.0, x, IntegrationOptions{});
    double gap = 0.0;
    for (int i = 0; i < 7; ++i) gap = std::fmax(gap, std::fabs(direct->final_state[i] - reversed->final_state[i]));
    CHECK(direct.ok() && reversed.ok() && gap < 1e-12 && direct->final_time == 1.0, "reversed gap %g", gap);
    // A final state that is not finite.
    std::array<double, 7> bad = x;
    CHECK(check_final_state_finite(ZohKeplerDynamics::name, x).ok(), "finite passes");
    bad[3] = NAN;
    auto st = check_final_state_finite(ZohKeplerDynamics::name, bad);
    CHECK(!st.ok() && st.error().display() ==
                          "integration of ZOH Kepler dynamics failed: propagation produced a non-finite state",
          "non-finite final state");
}

void check_against_taylor() {
    IntegrationOptions o;
    o.relative_tolerance = 1e-13;
    o.absolute_tolerance = 1e-13;
    auto gap = [](const StateOutcome& a, const StateOutcome& b) {
        double g = 0.0;
        for (int i = 0; i < 6; ++i) g = std::fmax(g, std::fabs(a.final_state[i] - b.final_state[i]));
        return g;
    };
    for (double tf : {17.0652165601579625588917206249, -4.0}) {
        auto d = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(tf), o);
        auto t = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Taylor, arenstorf(tf), o);
        CHECK(d.ok() && t.ok() && gap(*d, *t) < 1e-8, "cr3bp %g", d.ok() && t.ok() ? gap(*d, *t) : -1.0);
    }
    ModelRequest<KeplerDynamics> k;
    k.parameters = {1.0};
    k.initial_state = {1.0, 0.0, 0.1, 0.0, 1.2, 0.1};
    k.final_time = 20.0;
    auto kd = integrate_dynamics<KeplerDynamics>(IntegrationBackend::Dop853, k, o);
    auto kt = integrate_dynamics<KeplerDynamics>(IntegrationBackend::Taylor, k, o);
    CHECK(kd.ok() && kt.ok() && gap(*kd, *kt) < 1e-9, "kepler %g", kd.ok() && kt.ok() ? gap(*kd, *kt) : -1.0);
    ModelRequest<BcpDynamics> b;
    b.parameters = {0.0121505856, 328900.5614, 388.8111, -0.9251959};
    b.initial_state = {0.8, 0.0, 0.0, 0.0, 0.4, 0.0};
    b.initial_time = 0.3;
    b.final_time = 3.3;
    auto bd = integrate_dynamics<BcpDynamics>(IntegrationBackend::Dop853, b, o);
    auto bt = integrate_dynamics<BcpDynamics>(IntegrationBackend::Taylor, b, o);
    CHECK(bd.ok() && bt.ok() && gap(*bd, *bt) < 1e-8, "bcp %g %s", bd.ok() && bt.ok() ? gap(*bd, *bt) : -1.0,
          bd.ok() ? "" : bd.error().display().c_str());
    // The DOP853 path's step-limit failure carries the driver's name.
    o.maximum_steps = 1;
    auto limited = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(17.0), o);
    CHECK(!limited.ok() && starts_with(limited.error().display(),
                                       "integration of CR3BP dynamics failed: Maximum step count reached at (t, y) = ("),
          "%s", limited.ok() ? "" : limited.error().display().c_str());
    // A model error mid-run (a collision with the primary) wins over the solver.
    ModelRequest<KeplerDynamics> fall;
    fall.parameters = {1.0};
    fall.initial_state = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    fall.final_time = 2.0;
    auto fell = integrate_dynamics<KeplerDynamics>(IntegrationBackend::Dop853, fall, IntegrationOptions{});
    CHECK(!fell.ok() && fell.error().kind() != ErrorKind::Integration, "%s",
          fell.ok() ? "ok" : fell.error().display().c_str());
}

void check_stiffness() {
    // y' = -L (y - cos t): stiff for large L. Forward, the test fires; the
    // same problem backward never reports stiffness.
    auto stiff = [](double t, const S1& y, S1& dy) { dy[0] = -1e5 * (y[0] - std::cos(t)); };
    IntegrationOptions o;
    o.relative_tolerance = 1e-6;
    o.absolute_tolerance = 1e-6;
    auto solver = build_dop853_solver<S1>(o);
    Counter c;
    auto report = solver.solve(stiff, 0.0, 100.0, S1{1.0}, c);
    CHECK(starts_with(text(report), "Stiffness detected at (t, y) = (") &&
              text(report).find("Switch to a stiff method (e.g., DIRK or IRK) or relax tolerances to improve "
                                "stability.") != std::string::npos,
          "%s", text(report).substr(0, 80).c_str());
    auto backward = [](double t, const S1& y, S1& dy) { dy[0] = 1e5 * (y[0] - std::cos(t)); };
    report = solver.solve(backward, 0.0, -100.0, S1{1.0}, c);
    CHECK(report.failure.has_value() && report.failure->kind != Dop853FailureKind::Stiffness, "%s",
          text(report).substr(0, 80).c_str());
}

void check_allocations() {
    const std::array<double, 6> p = {0.02, 1.0, 0.0, 0.0, 0.1, 0.012};
    const std::array<double, 7> x = {0.8, 0.0, 0.0, 0.0, 0.4, 0.0, 1.0};
    auto guard = guard_system<ZohCr3bpDynamics>(ZohCr3bpDynamics::constants(p));
    auto warm = run_guarded_dop853<7>(ZohCr3bpDynamics::name, guard, 0.0, 1.0, x, IntegrationOptions{});
    CHECK(warm.ok(), "warm");
    const long before = allocations.load();
    auto again = guard_system<ZohCr3bpDynamics>(ZohCr3bpDynamics::constants(p));
    auto run = run_guarded_dop853<7>(ZohCr3bpDynamics::name, again, 0.0, 5.0, x, IntegrationOptions{});
    CHECK(run.ok() && run->steps > 10, "run");
    CHECK(allocations.load() == before, "%ld allocations", allocations.load() - before);
}

void check_zoh() {
    // The step-limit text of a segment, with the solver's point after its one step.
    ModelRequest<ZohCr3bpDynamics> r;
    r.parameters = {0.01, 1.0, 0.0, 0.0, 0.1, 0.012150585609624};
    r.initial_state = {0.8, 0.0, 0.05, 0.0, 0.45, 0.0, 1.0};
    r.final_time = 10.0;
    IntegrationOptions o;
    o.maximum_steps = 1;
    auto limited = dop853_propagate<ZohCr3bpDynamics>(r, o);
    auto guard = guard_system<ZohCr3bpDynamics>(ZohCr3bpDynamics::constants(r.parameters));
    auto solver = build_dop853_solver<std::array<double, 7>>(o);
    Dop853LastPoint<std::array<double, 7>> last;
    auto report = solver.solve(guard, 0.0, 10.0, r.initial_state, last);
    const std::string expected = "integration of ZOH CR3BP dynamics failed: Maximum step count reached at (t, y) = (" +
                                 debug_float_text(last.time) + ", " + debug_state_text(last.state.data(), 7) +
                                 "). Try increasing max_steps, relaxing tolerances, or shortening the integration "
                                 "interval.";
    CHECK(!limited.ok() && limited.error().display() == expected && report.steps == 1, "%s\n%s",
          limited.ok() ? "ok" : limited.error().display().c_str(), expected.c_str());
    // Zero length: the state and zero counts, after the checks.
    r.final_time = 0.0;
    auto still = dop853_propagate<ZohCr3bpDynamics>(r, IntegrationOptions{});
    CHECK(still.ok() && still->final_state == r.initial_state && still->evaluations == 0 && still->steps == 0 &&
              still->final_time == 0.0,
          "zero length");
    r.initial_state[6] = 0.0;
    still = dop853_propagate<ZohCr3bpDynamics>(r, IntegrationOptions{});
    CHECK(!still.ok() && still.error().display() == "invalid mass: must be greater than zero", "zero length, mass 0");
    // Backward segment: counts and the end within the rule.
    ModelRequest<ZohSolarSailDynamics> sail;
    sail.parameters = {0.2, 0.1, 0.05};
    sail.initial_state = {1.0, 0.0, 0.0, 0.0, 1.0, 0.1};
    sail.initial_time = 3.0;
    sail.final_time = -1.0;
    auto back = dop853_propagate<ZohSolarSailDynamics>(sail, IntegrationOptions{});
    CHECK(back.ok() && std::fabs(back->final_time + 1.0) <= 2.220446049250313e-15 &&
              back->evaluations == 3 + 15 * back->steps + 11 * back->rejected_steps,
          "backward sail");

    // Schedules: the check order.
    auto display_of = [](const auto& result) { return result.ok() ? std::string("ok") : result.error().display(); };
    using R4 = std::vector<std::array<double, 4>>;
    CHECK(display_of(zoh_schedule_new_4({}, {})) == "invalid controls: must contain at least one segment", "empty");
    CHECK(display_of(zoh_schedule_new_4({0.0, 1.0}, R4(2))) == "boundaries: expected a sequence of length 3 to match controls, got length 2", "count");
    CHECK(display_of(zoh_schedule_new_4({0.0, NAN, -1.0}, R4(2))) == "boundaries must be finite", "nan boundary");
    CHECK(display_of(zoh_schedule_new_4({0.0, 1.0, 1.0}, R4{{NAN, 0, 0, 0}, {}})) ==
              "invalid boundaries: must be strictly increasing",
          "order before controls");
    CHECK(display_of(zoh_schedule_new_2({0.0, 1.0}, {{0.0, INFINITY}})) == "controls must be finite", "controls");
    auto one = zoh_schedule_new_2({0.0, 1.0}, {{0.1, 0.2}});
    CHECK(one.ok() && one->segments() == 1 && one->start(0) == 0.0 && one->end(0) == 1.0, "one segment");

    // Sample times in the propagation direction, stable for equal values.
    const double times[] = {3.0, -0.0, 1.0, 0.0, 2.0};
    auto up = sorted_sample_times(times, 0.0, 1.0);
    CHECK(up.direction == 1.0 && up.next_index == 0 && up.times.size() == 5 && up.times[0] == 0.0 &&
              std::signbit(up.times[0]) && !std::signbit(up.times[1]) && up.times[4] == 3.0,
          "ascending");
    auto down = sorted_sample_times(times, 1.0, 0.0);
    CHECK(down.direction == -1.0 && down.times[0] == 3.0 && down.times[2] == 1.0 && std::signbit(down.times[3]),
          "descending");
    auto equal = sorted_sample_times(times, 2.0, 2.0);
    CHECK(equal.direction == 1.0 && equal.times[4] == 3.0, "equal times ascend");
    auto negzero = sorted_sample_times(times, 0.0, -0.0);
    CHECK(negzero.direction == -1.0, "-0.0 difference");
    CHECK(std::isnan(sorted_sample_times(times, 0.0, NAN).direction), "NaN direction");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "texts") check_texts();
    else if (group == "counts") check_counts();
    else if (group == "end") check_end();
    else if (group == "dense") check_dense_output();
    else if (group == "guards") check_guards();
    else if (group == "taylor") check_against_taylor();
    else if (group == "stiffness") check_stiffness();
    else if (group == "allocations") check_allocations();
    else if (group == "zoh") check_zoh();
    else {
        std::printf("unknown group %s\n", group.c_str());
        return 2;
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
