// The adaptive Taylor-series integrator: one fixed order per run chosen from
// the tolerances, each step sized a priori from the two highest-order
// coefficients, no rejected steps. Generic over the source of the
// coefficients; the drivers pair it with a model.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "axes.hpp"
#include "core/integration/step_observer.hpp"
#include "tape.hpp"

namespace orvex {

// clamp(ceil(-0.5 ln(min(rtol, atol))) + 1, 8, 24).
std::size_t taylor_order(double relative_tolerance, double absolute_tolerance);

// Length of the next step without its sign: positive, +inf or 0.
//
// Of the two radii m^(-1/k) of the orders k = order - 1 and order, only the
// smaller counts; where bounded estimates of their logarithms tell which one
// that is, only its pow() is called. The result is the same: pow is accurate
// to far better than the margin, so it keeps the order of the two radii.
double taylor_step_size(const TaylorCoefficientTable& table, const std::array<double, 6>& state, std::size_t order,
                        double relative_tolerance, double absolute_tolerance);

// An estimate of log2(m) for a normal m: the exponent plus a polynomial in
// the significand, off by at most LOG2_ESTIMATE_ERROR.
inline constexpr double LOG2_ESTIMATE_ERROR = 4e-5;
// Least-squares fit of log2(1 + t) on [0, 1) (error 3.2e-5, sampled), for t
// a double or a vector of them (the same operations in each lane).
template <class T>
__attribute__((always_inline)) inline T log2_significand(const T& t) {
    return ((((0.04342830583904111 * t + -0.18772026653467713) * t + 0.40871864827283066) * t +
             -0.7057024586752669) * t + 1.441267038008224) * t + 3.1933257338412346e-05;
}
inline double log2_estimate(double m) {
    const auto bits = std::bit_cast<std::uint64_t>(m);
    const double e = static_cast<double>(static_cast<int>((bits >> 52) & 0x7ff) - 1023);
    const double t = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL) - 1.0;
    return e + log2_significand(t);
}

// The margin of smaller_radius for the orders k1 and k2: the estimates'
// error, and far more than the rounding of their sums and of pow and its
// exponent -1/k.
inline double smaller_radius_margin(std::size_t k1, std::size_t k2) {
    return LOG2_ESTIMATE_ERROR / static_cast<double>(k1) + LOG2_ESTIMATE_ERROR / static_cast<double>(k2) + 1e-11;
}

// Which of the radii m1^(-1/k1) and m2^(-1/k2) is the smaller: 1 or 2, or 0
// when the estimates cannot tell (a ratio 0, infinite or subnormal, or radii
// too close).
inline int smaller_radius(double m1, std::size_t k1, double m2, std::size_t k2) {
    constexpr double lowest = std::numeric_limits<double>::min(), highest = std::numeric_limits<double>::max();
    if (!(m1 >= lowest && m1 <= highest && m2 >= lowest && m2 <= highest)) return 0;
    const double d1 = static_cast<double>(k1), d2 = static_cast<double>(k2);
    const double l1 = log2_estimate(m1) / d1, l2 = log2_estimate(m2) / d2;
    const double margin = smaller_radius_margin(k1, k2);
    if (l1 - l2 > margin) return 1;
    if (l2 - l1 > margin) return 2;
    return 0;
}

// The radius m^(-1/k) of one order (+inf when m is 0).
inline double taylor_radius(double m, std::size_t k) {
    return m > 0.0 ? std::pow(m, -1.0 / static_cast<double>(k)) : std::numeric_limits<double>::infinity();
}

// The step size from the largest ratios |coefficient| / tolerance of the
// orders order - 1 (m_low) and order (m_high), given what smaller_radius
// tells of them (`smaller`): 0.75 times the smaller radius.
inline double taylor_step_from_choice(int smaller, double m_low, double m_high, std::size_t order) {
    double rho;
    switch (smaller) {
        case 1: rho = taylor_radius(m_low, order - 1); break;
        case 2: rho = taylor_radius(m_high, order); break;
        default: rho = std::min(std::min(std::numeric_limits<double>::infinity(), taylor_radius(m_low, order - 1)),
                                taylor_radius(m_high, order));
    }
    return 0.75 * rho;
}
inline double taylor_step_from_ratios(double m_low, double m_high, std::size_t order) {
    return taylor_step_from_choice(smaller_radius(m_low, order - 1, m_high, order), m_low, m_high, order);
}

// The new state by Horner's rule with fused multiply-adds; false when a
// component is not finite.
bool taylor_sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x);

// The coefficient table of a run and what the integrator does with it: the
// series of a checked point from `source(t, x, order, table)` (the columns
// above the order stay as the run leaves them: zero), the step rule and
// Horner's sums. A model with its own layout of the series (the two-body
// model's axes in vector lanes) brings its own stepper with these members.
template <class Source>
struct TaylorTableStepper {
    const Source& source;
    TaylorCoefficientTable table{};

    void series(double t, const std::array<double, 6>& x, std::size_t order) { source(t, x, order, table); }
    double step_size(const std::array<double, 6>& x, std::size_t order, double relative_tolerance,
                     double absolute_tolerance) const {
        return taylor_step_size(table, x, order, relative_tolerance, absolute_tolerance);
    }
    bool sum_series(std::size_t order, double h, std::array<double, 6>& x) const {
        return taylor_sum_series(table, order, h, x);
    }
    double coefficient(std::size_t i, std::size_t k) const { return table[i][k]; }
};

// The coefficients of one step's series where they lie: that of order k of
// component i (x, y, z, vx, vy, vz) at positions[k * stride + i] for i < 3,
// velocities[k * stride + i - 3] for i >= 3. The lanes read four doubles from
// each of these addresses for every order up to the step's: the memory behind
// them must hold that much.
struct TaylorSeriesRows {
    const double* positions;
    const double* velocities;
    std::size_t stride;

    const double* address(std::size_t i, std::size_t k) const noexcept {
        return i < 3 ? positions + k * stride + i : velocities + k * stride + (i - 3);
    }
    double at(std::size_t i, std::size_t k) const noexcept { return *address(i, k); }
};

// The series of one step from `start` at times[0 .. count), into out: for
// each, Horner's rule with fused multiply-adds on each component at
// h = time - start, as taylor_sum_series. The times are summed side by side.
void taylor_sum_series_at(const TaylorSeriesRows& c, std::size_t order, double start, const double* times,
                          std::size_t count, std::array<double, 6>* out);

// For the step of length |h|: variation[i] = sum over k >= 1 of |c_ik| |h|^k,
// a bound of how far component i moves from its start (up to the rounding of
// that sum), and magnitude[i] = |c_i0| + variation[i].
void taylor_series_bounds(const TaylorSeriesRows& c, std::size_t order, double h, std::array<double, 6>& variation,
                          std::array<double, 6>& magnitude);

// The step just taken by a stepper as a StepView: its series (kept by the
// stepper until the next step's series; a stepper with the rows of
// AxesSeries is read in place, any other's coefficient(i, k) gathered once on
// the view's first use) summed at t - start by Horner's rule with fused
// multiply-adds, as the step's own sum.
template <class Stepper>
class TaylorStepView final : public StepView<std::array<double, 6>> {
public:
    TaylorStepView(const Stepper& stepper, std::size_t order, double start_time, double end_time,
                   const std::array<double, 6>& start_state, const std::array<double, 6>& end_state) noexcept
        : StepView(start_time, end_time, &start_state, &end_state), stepper_(stepper), order_(order) {}
    void evaluate(double t, std::array<double, 6>& out) const override {
        taylor_sum_series_at(rows(), order_, start_time_, &t, 1, &out);
    }
    void evaluate_many(const double* times, std::size_t count, std::array<double, 6>* out) const override {
        taylor_sum_series_at(rows(), order_, start_time_, times, count, out);
    }
    void evaluate_model(double t, Model& out) const override { evaluate(t, out); }
    void evaluate_model_many(const double* times, std::size_t count, Model* out) const override {
        evaluate_many(times, count, out);
    }
    bool model_bounds(Model& variation, Model& magnitude) const override {
        taylor_series_bounds(rows(), order_, std::fabs(end_time_ - start_time_), variation, magnitude);
        return true;
    }

private:
    TaylorSeriesRows rows() const {
        if constexpr (requires { stepper_.axes(); }) {
            const AxesSeries& axes = stepper_.axes();
            return {axes.rows[0][0], axes.rows[1][0], 4};
        } else {
            if (!gathered_) {
                for (std::size_t k = 0; k <= order_; ++k) {
                    for (std::size_t i = 0; i < 6; ++i) c_[k][i] = stepper_.coefficient(i, k);
                }
                c_[order_ + 1] = {};
                gathered_ = true;
            }
            return {c_[0].data(), c_[0].data() + 3, 6};
        }
    }

    const Stepper& stepper_;
    std::size_t order_;
    // Rows of six, one to spare beyond the order.
    mutable std::array<std::array<double, 6>, TAYLOR_MAX_ORDER + 2> c_;
    mutable bool gathered_ = false;
};

namespace taylor_detail {
// The observer of a run that has none: nothing kept, nothing called.
struct NoObserver {};
}  // namespace taylor_detail

// One run from (t0, x0) to tf (t0, x0 and the options already checked),
// reported under `name`, stepping with `stepper`; `checks.check(t, x)` tests
// each new point, -> Status. `observer` (a StepObserver, or none) sees the
// start and each accepted step, after its point is checked; the last step
// ends at final_time, the time the run reports for its state. A Stop verdict
// ends the run there: its outcome is that step's end.
template <class Stepper, class Checks, class Observer = taylor_detail::NoObserver>
Result<StateOutcome> taylor_integrate_with(const char* name, Stepper& stepper, const Checks& checks, double t0,
                                           const std::array<double, 6>& x0, double final_time,
                                           const IntegrationOptions& options, Observer&& observer = {}) {
    constexpr bool observed = !std::is_same_v<std::remove_cvref_t<Observer>, taylor_detail::NoObserver>;
    const double d = std::copysign(1.0, final_time - t0);
    double t = t0;
    std::array<double, 6> x = x0;
    const std::size_t p = taylor_order(options.relative_tolerance, options.absolute_tolerance);
    std::uint64_t steps = 0, evaluations = 0;
    if constexpr (observed) observer.start(t0, x0);
    if (!((final_time - t) * d > 0.0)) return StateOutcome{final_time, x, 0, 0, 0};
    [[maybe_unused]] std::array<double, 6> x_start;
    do {
        if (steps == options.maximum_steps) return CoreError::integration(name, "maximum step count exceeded");
        stepper.series(t, x, p);
        double h = stepper.step_size(x, p, options.relative_tolerance, options.absolute_tolerance);
        if (steps == 0 && options.initial_step) h = std::min(h, *options.initial_step);
        if (options.maximum_step) h = std::min(h, *options.maximum_step);
        h = d * std::min(h, std::fabs(final_time - t));
        if (!std::isfinite(h) || h == 0.0 || t + h == t) {
            return CoreError::integration(name, "Taylor step size underflow");
        }
        evaluations += p;
        if constexpr (observed) x_start = x;
        [[maybe_unused]] const double t_start = t;
        const bool finite = stepper.sum_series(p, h, x);
        t = t + h;
        if (!finite) return CoreError::integration(name, "propagation produced a non-finite state");
        ORVEX_CHECK(checks.check(t, x));
        steps += 1;
        if constexpr (observed) {
            const bool last = !((final_time - t) * d > 0.0);
            const TaylorStepView<Stepper> view(stepper, p, t_start, last ? final_time : t, x_start, x);
            if (observer.step(view) == StepVerdict::Stop) {
                return StateOutcome{last ? final_time : t, x, evaluations, steps, 0};
            }
        }
    } while ((final_time - t) * d > 0.0);
    return StateOutcome{final_time, x, evaluations, steps, 0};
}

// The run with a coefficient table filled by `source(t, x, order, table)`;
// `source.check(t, x)` tests each new point.
template <class Source>
Result<StateOutcome> taylor_integrate(const char* name, const Source& source, double t0,
                                      const std::array<double, 6>& x0, double final_time,
                                      const IntegrationOptions& options) {
    TaylorTableStepper<Source> stepper{source};
    return taylor_integrate_with(name, stepper, source, t0, x0, final_time, options);
}

}  // namespace orvex
