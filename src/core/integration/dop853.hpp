// DOP853: the adaptive explicit Runge–Kutta solver of the Dormand–Prince
// 8(5,3) pair, with the standard automatic first step, step-size control,
// stiffness test and the 7th-order continuous extension (dense output).
//
// One template over the state type. A state type supplies its vector-space
// operations through `Dop853StateOps<State>` (plain `std::array<double, N>`
// states are provided here; sensitivity states specialise it the same way).
// The kernels inside are unchecked fixed-size loops; every check sits at the
// edge: the input checks at the start, the step and attempt limits, and the
// caller's guarded right-hand side. Nothing is allocated per step; only a
// failure allocates (its text).
//
// Use:
//     Dop853<std::array<double, 7>> solver = build_dop853_solver<std::array<double, 7>>(options);
//     Dop853Report report = solver.solve(rhs, t0, tf, y0, observer);
// with
//     rhs(double t, const State& y, State& dy)   fills dy completely; a
//         right-hand side with a `bool failed() const` member stops the run
//         as soon as it reports true (the run then ends with an Interrupted
//         failure, which the caller replaces by its own recorded error);
//     observer.start(double t0, const State& y0)  once, after the first evaluation;
//     observer.step(const Dop853<State>& solver)  after every accepted step;
//         the solver then answers previous_time(), time(), state(),
//         previous_state() and interpolate(t, out) for t in the step. A
//         step() that returns StepVerdict::Stop ends the run after that
//         step (the report says `stopped`); one that returns void never does.
// `Dop853LastPoint<State>` is the observer that keeps only the last point.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "dop853_coefficients.hpp"
#include "options.hpp"
#include "step_observer.hpp"

namespace orvex {

// The larger of two magnitudes, a NaN losing to a number (std::fmax, but
// inline: the library call costs more than the rest of an error norm).
inline double larger_magnitude(double a, double b) noexcept {
    a = std::fabs(a);
    b = std::fabs(b);
    return (b > a || a != a) ? b : a;
}

// ---- texts ------------------------------------------------------------------

// A double as the solver's texts print it: the shortest round-trip digits,
// always with a fractional part (12.0, -0.0), in exponent form without a plus
// sign (1e-5, 1.5e16) when the magnitude is below 1e-4 but not zero or at
// least 1e16; NaN, inf, -inf.
std::string debug_float_text(double value);
// A plain state: its components in that form, "[a, b, c]".
std::string debug_state_text(const double* values, std::size_t count);

// ---- state operations ---------------------------------------------------------

// What the solver needs of a state type. Component order fixes the order of
// every sum.
//   dimension                               number of components
//   set_zero(y)                             y <- 0
//   axpy(y, a, x)                           y_c <- y_c + (a * x_c), product rounded first
//   scale(y, a)                             y_c <- y_c * a
//   blocks(f, out, in...)                   optional: f(size, out_block, in_block...) for
//                                           each contiguous block of components, in order
//   error_norm(y_start, y_end, e, atol, rtol)
//       sum of (e_c / (atol + rtol * max(|y_start_c|, |y_end_c|)))^2, not averaged,
//       a NaN magnitude losing to a number in the max
//   distance_squared(a, b)                  sum of (a_c - b_c)^2
//   debug_text(y)                           the state in failure texts
template <class State>
struct Dop853StateOps;

template <std::size_t N>
struct Dop853StateOps<std::array<double, N>> {
    using State = std::array<double, N>;
    static constexpr std::size_t dimension = N;

    static void set_zero(State& y) noexcept { y.fill(0.0); }
    static void axpy(State& y, double a, const State& x) noexcept {
#pragma GCC unroll 16
        for (std::size_t c = 0; c < N; ++c) y[c] = y[c] + a * x[c];
    }
    static void scale(State& y, double a) noexcept {
#pragma GCC unroll 16
        for (std::size_t c = 0; c < N; ++c) y[c] = y[c] * a;
    }
    static double error_norm(const State& y_start, const State& y_end, const State& e, double atol,
                             double rtol) noexcept {
        double sum = 0.0;
        for (std::size_t c = 0; c < N; ++c) {
            const double s = atol + rtol * larger_magnitude(y_start[c], y_end[c]);
            const double q = e[c] / s;
            sum = c == 0 ? q * q : sum + q * q;
        }
        return sum;
    }
    static double distance_squared(const State& a, const State& b) noexcept {
        double sum = 0.0;
        for (std::size_t c = 0; c < N; ++c) {
            const double d = a[c] - b[c];
            sum = c == 0 ? d * d : sum + d * d;
        }
        return sum;
    }
    static std::string debug_text(const State& y) { return debug_state_text(y.data(), N); }
};

// ---- settings and outcome -----------------------------------------------------

struct Dop853Settings {
    double initial_step = 0.0;  // 0: estimated; otherwise its magnitude, signed like tf - t0 by the run
    double maximum_step = std::numeric_limits<double>::infinity();
    double minimum_step = 0.0;
    double relative_tolerance = 1e-12;
    double absolute_tolerance = 1e-12;
    std::uint64_t step_limit = 100000;      // attempts, accepted or rejected
    std::uint64_t rejection_limit = 100;    // carried, never compared
    double safety_factor = 0.9;
    double minimum_factor = 0.2;
    double maximum_factor = 10.0;
};

// The settings made from validated options.
Dop853Settings dop853_settings(const IntegrationOptions& options) noexcept;

enum class Dop853FailureKind : std::uint8_t {
    BadInput,         // the input checks at the start
    MaximumSteps,     // the attempt limit reached before tf
    StepSizeTooSmall, // the step fell below 1e-14 times the last accepted one, or the
                      // tolerances left no usable first step
    Stiffness,        // the stiffness test fired
    Interrupted,      // the right-hand side reported a failure of its own
};

struct Dop853Failure {
    Dop853FailureKind kind;
    std::string text;  // the display text
    const std::string& display() const noexcept { return text; }
};

struct Dop853Report {
    std::optional<Dop853Failure> failure;  // absent: the run reached tf
    double final_time = 0.0;               // the time after the last accepted step
    std::uint64_t evaluations = 0;
    std::uint64_t steps = 0;
    std::uint64_t rejected_steps = 0;
    bool stopped = false;                  // the observer ended the run before tf
    bool ok() const noexcept { return !failure.has_value(); }
};

namespace dop853_detail {

// The end of the run: the distance to tf below which no further step is taken.
inline constexpr double END_TOLERANCE = 2.220446049250313e-15;
inline constexpr std::uint64_t STIFFNESS_TEST_PERIOD = 100;
inline constexpr double STIFF_STEP_LAMBDA = 6.1;
inline constexpr int STIFF_COUNT_LIMIT = 15;
inline constexpr int NONSTIFF_COUNT_LIMIT = 6;

template <class Rhs>
bool rhs_failed(const Rhs& rhs) {
    if constexpr (requires { { rhs.failed() } -> std::convertible_to<bool>; }) {
        return rhs.failed();
    } else {
        return false;
    }
}

Dop853Failure bad_input(std::string detail);
Dop853Failure located_failure(Dop853FailureKind kind, double t, const std::string& state);
std::optional<Dop853Failure> check_step_settings(const Dop853Settings& settings, double t0, double tf,
                                                 double h);

}  // namespace dop853_detail

// ---- the solver ---------------------------------------------------------------

template <class State>
class Dop853 {
public:
    using Ops = Dop853StateOps<State>;
    static constexpr std::size_t dimension = Ops::dimension;

    explicit Dop853(const Dop853Settings& settings) : settings_(settings) {}

    const Dop853Settings& settings() const noexcept { return settings_; }

    // Integrates from (t0, y0) to tf, either direction. See the file comment.
    template <class Rhs, class Observer>
    Dop853Report solve(Rhs& rhs, double t0, double tf, const State& y0, Observer& observer);

    // Inside observer.step: the accepted step from previous_time() to time().
    double previous_time() const noexcept { return t_old_; }
    double time() const noexcept { return t_; }
    double step_size() const noexcept { return h_done_; }
    const State& previous_state() const noexcept { return y_old_; }
    const State& state() const noexcept { return y_; }
    // The dense output of the step at t (7th order), into out. Its
    // coefficients are formed on the first call within a step.
    void interpolate(double t, State& out) const noexcept;

    // The dense output's model part alone (ModelPart: an augmented state's
    // state without its sensitivities), the same values as interpolate's, and
    // its coefficients: y(t_old + x h) = y_old + x (F0 + (1 - x) (F1 + x (F2 +
    // (1 - x) (F3 + x (F4 + (1 - x) (F5 + x F6)))))).
    using Model = std::array<double, ModelPart<State>::size>;
    void interpolate_model(double t, Model& out) const noexcept;
    const std::array<Model, 7>& model_dense() const noexcept;

private:
    using Tableau = std::array<State, dop853_tableau::EXTENDED_STAGES>;

    // Large states with blocks: one pass per component, each sum built in a
    // register in the order of the stages, as the chain of axpy calls does.
    // Small ones: the chain, on a local kept in registers.
    static constexpr bool fused = requires(State& s) { Ops::blocks([](auto, double*) {}, s); };

    // out <- base + h * sum_j A[Row][j] k[j]: the zero coefficients drop out
    // at compile time.
    template <std::size_t Row, std::size_t... J>
    static void combine(State& out, const State& base, double h, const Tableau& k,
                        std::index_sequence<J...>) noexcept {
        if constexpr (fused) {
            const std::array<double, sizeof...(J)> a{(h * dop853_tableau::A[Row][J])...};
            Ops::blocks(
                [&a](auto size, double* o, const double* y, auto... stages) {
                    const std::array<const double*, sizeof...(J)> kj{stages...};
                    for (std::size_t c = 0; c < size; ++c) {
                        double sum = y[c];
                        ((dop853_tableau::A[Row][J] != 0.0 ? void(sum = sum + a[J] * kj[J][c]) : void()), ...);
                        o[c] = sum;
                    }
                },
                out, base, k[J]...);
        } else {
            State sum = base;
            ((dop853_tableau::A[Row][J] != 0.0 ? Ops::axpy(sum, h * dop853_tableau::A[Row][J], k[J]) : void()),
             ...);
            out = sum;
        }
    }
    // out <- sum_j Weights[j] k[j], summed from +0 as set_zero then axpy.
    template <const auto& Weights, std::size_t... J>
    static void weighted_sum(State& out, const Tableau& k, std::index_sequence<J...>) noexcept {
        if constexpr (fused) {
            Ops::blocks(
                [](auto size, double* o, auto... stages) {
                    const std::array<const double*, sizeof...(J)> kj{stages...};
                    for (std::size_t c = 0; c < size; ++c) {
                        double sum = 0.0;
                        ((Weights[J] != 0.0 ? void(sum = sum + Weights[J] * kj[J][c]) : void()), ...);
                        o[c] = sum;
                    }
                },
                out, k[J]...);
        } else {
            State sum;
            Ops::set_zero(sum);
            ((Weights[J] != 0.0 ? Ops::axpy(sum, Weights[J], k[J]) : void()), ...);
            out = sum;
        }
    }

    template <class Rhs>
    std::optional<double> initial_step(Rhs& rhs, double t0, double tf, double direction);
    template <std::size_t First, std::size_t Last, class Rhs>
    bool take_stages(Rhs& rhs, double h);
    void prepare_dense_output() const noexcept;
    void prepare_model_dense() const noexcept;
    Dop853Failure located(Dop853FailureKind kind) const { return dop853_detail::located_failure(kind, t_, Ops::debug_text(y_)); }

    Dop853Settings settings_;
    Tableau k_{};
    State y_{};
    State y_old_{};
    State y_stage_{};
    State scratch_{};
    mutable std::array<State, 7> dense_{};
    mutable bool dense_ready_ = false;
    mutable std::array<Model, 7> model_dense_{};
    mutable bool model_dense_ready_ = false;
    double t_ = 0.0;
    double t_old_ = 0.0;
    double h_done_ = 0.0;
};

// The solver that every driver builds: the settings of `dop853_settings`.
template <class State>
Dop853<State> build_dop853_solver(const IntegrationOptions& options) {
    return Dop853<State>(dop853_settings(options));
}

// The observer that keeps only the last point: the start, then every accepted step.
template <class State>
struct Dop853LastPoint {
    bool present = false;
    double time = 0.0;
    State state{};

    void start(double t0, const State& y0) {
        present = true;
        time = t0;
        state = y0;
    }
    void step(const Dop853<State>& solver) {
        time = solver.time();
        state = solver.state();
    }
};

// The accepted step of a solver as a StepView (valid inside observer.step).
template <class State>
class Dop853StepView final : public StepView<State> {
public:
    explicit Dop853StepView(const Dop853<State>& solver) noexcept
        : StepView<State>(solver.previous_time(), solver.time(), &solver.previous_state(), &solver.state()),
          solver_(solver) {}
    void evaluate(double t, State& out) const override { solver_.interpolate(t, out); }
    void evaluate_model(double t, typename StepView<State>::Model& out) const override {
        solver_.interpolate_model(t, out);
    }
    // With x and 1 - x in [0, 1], each term of the nested form is at most its coefficient.
    bool model_bounds(typename StepView<State>::Model& variation,
                      typename StepView<State>::Model& magnitude) const override {
        const auto& d = solver_.model_dense();
        const double* start = ModelPart<State>::values(solver_.previous_state());
        for (std::size_t c = 0; c < variation.size(); ++c) {
            double v = 0.0;
            for (const auto& row : d) v += std::fabs(row[c]);
            variation[c] = v;
            magnitude[c] = std::fabs(start[c]) + v;
        }
        return true;
    }

private:
    const Dop853<State>& solver_;
};

// A StepObserver as the solver's template observer.
template <class State>
struct Dop853ObserverBridge {
    StepObserver<State>& target;
    void start(double t0, const State& y0) { target.start(t0, y0); }
    StepVerdict step(const Dop853<State>& solver) { return target.step(Dop853StepView<State>(solver)); }
};

// ---- implementation -------------------------------------------------------------

template <class State>
template <std::size_t First, std::size_t Last, class Rhs>
bool Dop853<State>::take_stages(Rhs& rhs, double h) {
    // Stages First..Last, each an unrolled combination of the stages before it.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((combine<First + I>(y_stage_, y_, h, k_, std::make_index_sequence<First + I>{}),
          rhs(t_ + dop853_tableau::C[First + I] * h, static_cast<const State&>(y_stage_), k_[First + I])),
         ...);
    }(std::make_index_sequence<Last - First + 1>{});
    return !dop853_detail::rhs_failed(rhs);
}

template <class State>
template <class Rhs>
std::optional<double> Dop853<State>::initial_step(Rhs& rhs, double t0, double tf, double direction) {
    // The standard starting step for order 8 (Hairer, Nørsett, Wanner): a
    // trial from the sizes of y0 and f0, one explicit Euler probe, and a
    // second estimate from the change of the derivative. Tolerances so tight
    // that the weighted sizes overflow leave no usable step: the trial is
    // then not finite (nothing is probed with it) or the estimate zero.
    const double atol = settings_.absolute_tolerance;
    const double rtol = settings_.relative_tolerance;
    const State& f0 = k_[0];
    const double d0 = Ops::error_norm(y_, y_, y_, atol, rtol);
    const double d1 = Ops::error_norm(y_, y_, f0, atol, rtol);
    double h = (d0 <= 1e-10 || d1 <= 1e-10) ? 1e-6 : 0.01 * std::sqrt(d0 / d1);
    h = std::fmin(h, settings_.maximum_step);
    if (!std::isfinite(h)) return std::nullopt;
    const double probe = h * direction;
    y_stage_ = y_;
    Ops::axpy(y_stage_, probe, f0);
    rhs(t0 + probe, static_cast<const State&>(y_stage_), k_[1]);
    scratch_ = k_[1];
    Ops::axpy(scratch_, -1.0, f0);
    const double der2 = std::sqrt(Ops::error_norm(y_, y_, scratch_, atol, rtol)) / h;
    const double der12 = std::fmax(std::fabs(der2), std::sqrt(d1));
    const double h1 = der12 <= 1e-15 ? std::fmax(1e-6, h * 1e-3) : std::pow(0.01 / der12, 1.0 / 8.0);
    h = std::fmin(std::fmin(100.0 * h, h1), settings_.maximum_step);
    h = std::fmax(h, settings_.minimum_step);
    h = std::fmin(h, std::fabs(tf - t0));
    if (h == 0.0) return std::nullopt;
    return h * direction;
}

template <class State>
void Dop853<State>::prepare_dense_output() const noexcept {
    const double h = h_done_;
    // y(t_old + x h) = y_old + x (F0 + (1-x)(F1 + x (F2 + (1-x)(F3 + x (F4 + (1-x)(F5 + x F6))))))
    State& delta = dense_[0];
    delta = y_;
    Ops::axpy(delta, -1.0, y_old_);
    State& f1 = dense_[1];  // h f_old - delta
    Ops::set_zero(f1);
    Ops::axpy(f1, h, k_[0]);
    Ops::axpy(f1, -1.0, delta);
    State& f2 = dense_[2];  // 2 delta - h (f_new + f_old)
    Ops::set_zero(f2);
    Ops::axpy(f2, 2.0, delta);
    Ops::axpy(f2, -h, k_[12]);
    Ops::axpy(f2, -h, k_[0]);
    constexpr auto all = std::make_index_sequence<dop853_tableau::EXTENDED_STAGES>{};
    weighted_sum<dop853_tableau::D[0]>(dense_[3], k_, all);
    weighted_sum<dop853_tableau::D[1]>(dense_[4], k_, all);
    weighted_sum<dop853_tableau::D[2]>(dense_[5], k_, all);
    weighted_sum<dop853_tableau::D[3]>(dense_[6], k_, all);
    for (std::size_t r = 3; r < 7; ++r) Ops::scale(dense_[r], h);
}

template <class State>
void Dop853<State>::interpolate(double t, State& out) const noexcept {
    if (!dense_ready_) {
        prepare_dense_output();
        dense_ready_ = true;
    }
    const double x = (t - t_old_) / h_done_;
    const double x1 = 1.0 - x;
    out = dense_[6];
    Ops::scale(out, x);
    for (std::size_t i = 6; i-- > 0;) {
        Ops::axpy(out, 1.0, dense_[i]);
        Ops::scale(out, (i % 2 == 0) ? x : x1);
    }
    Ops::axpy(out, 1.0, y_old_);
}

template <class State>
void Dop853<State>::prepare_model_dense() const noexcept {
    // prepare_dense_output's operations on the model's components alone.
    using Part = ModelPart<State>;
    constexpr std::size_t n = Part::size;
    const double h = h_done_;
    const double* y = Part::values(y_);
    const double* y_old = Part::values(y_old_);
    const double* f_old = Part::values(k_[0]);
    const double* f_new = Part::values(k_[12]);
    auto& d = model_dense_;
    for (std::size_t c = 0; c < n; ++c) {
        const double delta = y[c] + -1.0 * y_old[c];
        d[0][c] = delta;
        d[1][c] = (0.0 + h * f_old[c]) + -1.0 * delta;
        d[2][c] = ((0.0 + 2.0 * delta) + (-h) * f_new[c]) + (-h) * f_old[c];
    }
    // Each component summed over the stages in their order, the zero weights
    // dropped at compile time, as weighted_sum does.
    [&]<std::size_t... J>(std::index_sequence<J...>) {
        const std::array<const double*, sizeof...(J)> k{Part::values(k_[J])...};
        [&]<std::size_t... R>(std::index_sequence<R...>) {
            (
                [&] {
                    constexpr const auto& weights = dop853_tableau::D[R];
                    for (std::size_t c = 0; c < n; ++c) {
                        double sum = 0.0;
                        ((weights[J] != 0.0 ? void(sum = sum + weights[J] * k[J][c]) : void()), ...);
                        d[3 + R][c] = sum * h;
                    }
                }(),
                ...);
        }(std::make_index_sequence<4>{});
    }(std::make_index_sequence<dop853_tableau::EXTENDED_STAGES>{});
}

template <class State>
const std::array<typename Dop853<State>::Model, 7>& Dop853<State>::model_dense() const noexcept {
    if constexpr (std::is_same_v<Model, State>) {
        if (!dense_ready_) {
            prepare_dense_output();
            dense_ready_ = true;
        }
        return dense_;
    } else {
        if (!model_dense_ready_) {
            prepare_model_dense();
            model_dense_ready_ = true;
        }
        return model_dense_;
    }
}

template <class State>
void Dop853<State>::interpolate_model(double t, Model& out) const noexcept {
    if constexpr (std::is_same_v<Model, State>) {
        interpolate(t, out);
    } else {
        const auto& d = model_dense();
        const double* y_old = ModelPart<State>::values(y_old_);
        const double x = (t - t_old_) / h_done_;
        const double x1 = 1.0 - x;
        for (std::size_t c = 0; c < out.size(); ++c) {
            double v = d[6][c] * x;
            for (std::size_t i = 6; i-- > 0;) {
                v = v + 1.0 * d[i][c];
                v = v * ((i % 2 == 0) ? x : x1);
            }
            out[c] = v + 1.0 * y_old[c];
        }
    }
}

template <class State>
template <class Rhs, class Observer>
Dop853Report Dop853<State>::solve(Rhs& rhs, double t0, double tf, const State& y0, Observer& observer) {
    using namespace dop853_detail;
    namespace tab = dop853_tableau;
    Dop853Report report;
    const double direction = tf - t0 > 0.0 ? 1.0 : -1.0;
    const double atol = settings_.absolute_tolerance;
    const double rtol = settings_.relative_tolerance;
    t_ = t0;
    t_old_ = t0;
    h_done_ = 0.0;
    y_ = y0;
    y_old_ = y0;
    auto fail = [&](Dop853Failure failure) {
        report.failure = std::move(failure);
        report.final_time = t_;
        return report;
    };

    rhs(t_, static_cast<const State&>(y_), k_[0]);
    report.evaluations = 1;
    observer.start(t0, static_cast<const State&>(y_));
    if (rhs_failed(rhs)) return fail(located(Dop853FailureKind::Interrupted));

    double h = std::copysign(settings_.initial_step, direction);
    if (h == 0.0) {
        const std::optional<double> estimate = initial_step(rhs, t0, tf, direction);
        if (!estimate) return fail(located(Dop853FailureKind::StepSizeTooSmall));
        h = *estimate;
        report.evaluations += 1;
        if (rhs_failed(rhs)) return fail(located(Dop853FailureKind::Interrupted));
    }
    if (auto bad = check_step_settings(settings_, t0, tf, h)) return fail(std::move(*bad));
    rhs(t_, static_cast<const State&>(y_), k_[0]);
    report.evaluations += 1;
    if (rhs_failed(rhs)) return fail(located(Dop853FailureKind::Interrupted));

    std::uint64_t attempts = 0;
    int stiff_count = 0;
    int nonstiff_count = 0;
    double last_accepted = 0.0;
    bool previous_rejected = false;
    const double n = static_cast<double>(dimension);

    for (;;) {
        // End of the interval: cut the step that would pass tf.
        bool cut = false;
        if ((t_ + h - tf) * direction > 0.0) {
            const double remaining = tf - t_;
            if (std::fabs(remaining) < END_TOLERANCE) break;
            h = remaining;
            cut = true;
        }
        if (std::fabs(h) < 1e-14 * std::fabs(last_accepted)) {
            return fail(located(Dop853FailureKind::StepSizeTooSmall));
        }
        if (attempts >= settings_.step_limit) return fail(located(Dop853FailureKind::MaximumSteps));
        ++attempts;

        const bool stages_ok = take_stages<1, tab::STAGES - 1>(rhs, h);
        report.evaluations += tab::STAGES - 1;
        if (!stages_ok) return fail(located(Dop853FailureKind::Interrupted));

        // The candidate and the two embedded error estimates.
        State& y_new = y_old_;  // y_old_ is free until the step is accepted
        combine<12>(y_new, y_, h, k_, std::make_index_sequence<tab::STAGES>{});
        weighted_sum<tab::E5>(scratch_, k_, std::make_index_sequence<tab::STAGES>{});
        const double err5 = Ops::error_norm(y_, y_new, scratch_, atol, rtol);
        weighted_sum<tab::E3>(scratch_, k_, std::make_index_sequence<tab::STAGES>{});
        const double err3 = Ops::error_norm(y_, y_new, scratch_, atol, rtol);
        double denominator = err5 + 0.01 * err3;
        if (denominator <= 0.0) denominator = 1.0;
        const double err = std::fabs(h) * err5 * std::sqrt(1.0 / (n * denominator));
        double factor = std::fmin(settings_.maximum_factor,
                                  std::fmax(settings_.minimum_factor, settings_.safety_factor * std::pow(err, -0.125)));
        if (std::isnan(factor)) factor = settings_.minimum_factor;

        if (err <= 1.0) {
            // A step cut to reach tf lands on tf exactly, whatever t + (tf - t) rounds to.
            const double t_new = cut ? tf : t_ + h;
            rhs(t_new, static_cast<const State&>(y_new), k_[12]);
            report.evaluations += 1;
            if (rhs_failed(rhs)) return fail(located(Dop853FailureKind::Interrupted));
            if (attempts % STIFFNESS_TEST_PERIOD == 0) {
                // h lambda from the last stage and the derivative at the new
                // point, with the signed step.
                const double numerator = Ops::distance_squared(k_[12], k_[11]);
                const double denominator_s = Ops::distance_squared(y_new, y_stage_);
                if (denominator_s == 0.0 || std::isnan(denominator_s)) {
                    if (++nonstiff_count == NONSTIFF_COUNT_LIMIT) stiff_count = 0;
                } else if (h * std::sqrt(numerator / denominator_s) > STIFF_STEP_LAMBDA) {
                    nonstiff_count = 0;
                    if (++stiff_count == STIFF_COUNT_LIMIT) return fail(located(Dop853FailureKind::Stiffness));
                }
            }
            const bool dense_ok = take_stages<tab::STAGES + 1, tab::EXTENDED_STAGES - 1>(rhs, h);
            report.evaluations += 3;
            if (!dense_ok) return fail(located(Dop853FailureKind::Interrupted));

            std::swap(y_, y_old_);  // y_ the new state, y_old_ the start of the step
            t_old_ = t_;
            t_ = t_new;
            h_done_ = h;
            dense_ready_ = false;
            model_dense_ready_ = false;
            ++report.steps;
            if (observer_detail::step_says_stop(observer, static_cast<const Dop853&>(*this))) {
                report.stopped = true;
                break;
            }
            k_[0] = k_[12];

            last_accepted = h;
            if (previous_rejected) factor = std::fmin(factor, 1.0);
            previous_rejected = false;
            h *= factor;
            if (std::fabs(tf - t_) <= END_TOLERANCE) break;
        } else {
            ++report.rejected_steps;
            previous_rejected = true;
            h *= factor;
        }
        const double magnitude = std::fmin(std::fmax(std::fabs(h), settings_.minimum_step), settings_.maximum_step);
        h = std::copysign(magnitude, h);
    }
    report.final_time = t_;
    return report;
}

}  // namespace orvex
