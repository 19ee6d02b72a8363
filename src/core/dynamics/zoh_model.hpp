// What the zero-order-hold models share: their extra sizes, the mass-flow
// law, and their Jacobians by central differences.
//
// A zero-order-hold model is a model type (model.hpp) whose parameters are a
// control row held constant over a segment followed by the model's
// constants: parameter_count = control_size + constant_count. A segment is a
// run, so the control belongs to the run's constants. The four models:
//
//   model         state                          control             constants
//   Kepler        x y z vx vy vz m               T dx dy dz          c
//   CR3BP         x y z vx vy vz m (rotating)    T dx dy dz          c mu
//   equinoctial   p f g h k L m                  T dr dt dn (RTN)    c
//   solar sail    x y z vx vy vz                 alpha beta          lightness
//
// The central body's gravitational parameter is 1 (the CR3BP uses the
// restricted problem's units). The thrust direction is used as passed, not
// normalised. All four are autonomous: the time is only checked. A
// right-hand side writes every derivative, then reports a non-finite one as
// Overflow with the model's name (the values stay in `out`); so it succeeds
// only with a finite derivative (`derivative_checked`).
//
// Jacobians: A = d f / d x (n x n) and B = d f / d p (n x k), row-major,
// columns in the index order of the state and of the parameter vector.
// Column i is (f(x + h e_i) - f(x - h e_i)) / (h + h) with
// h = max(|x_i|, 1) * 3e-6; in the model's `capped` columns (the mass, and
// the equinoctial semilatus rectum) h is capped at x_i / 4 so the backward
// point stays physical. Exactly 2 (n + k) evaluations, state columns first,
// forward before backward; the first failing evaluation's error is returned
// (A and B then hold the finished columns and zeros). Every evaluation is
// checked as a single evaluation would be, so the CR3BP Jacobian fails for
// mu below 3e-6 or above 1 - 3e-6, where a perturbed mu leaves [0, 1]. The
// result is not tested for finiteness.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "core/error.hpp"
#include "model.hpp"

namespace orvex {

// The sizes and traits the four models share: the parameters are the control
// row followed by the constants; all four are autonomous and report every
// non-finite derivative themselves.
template <std::size_t StateSize, std::size_t ControlSize, std::size_t ConstantCount>
struct ZohModelBase {
    static constexpr std::size_t state_size = StateSize;
    static constexpr std::size_t control_size = ControlSize;
    static constexpr std::size_t constant_count = ConstantCount;
    static constexpr std::size_t parameter_count = ControlSize + ConstantCount;
    static constexpr bool time_dependent = false;
    static constexpr bool derivative_checked = true;
};

template <class M>
concept ZohDynamicalModel =
    ModelWithJacobians<M> && requires(const typename M::Constants& c) {
        requires std::same_as<decltype(M::control_size), const std::size_t>;
        requires std::same_as<decltype(M::constant_count), const std::size_t>;
        requires M::control_size + M::constant_count == M::parameter_count;
        requires M::derivative_checked;
        { M::capped } -> std::convertible_to<std::array<bool, M::state_size>>;
        { c.parameters } -> std::convertible_to<std::array<double, M::parameter_count>>;
    };

namespace dynamics_detail {

inline constexpr double ZOH_DIFFERENCE_STEP = 3e-6;
inline constexpr double ZOH_STEP_CAP = 0.25;

// Column `column` of the row-major n x width matrix `m`: the differences
// (forward[r] - backward[r]) / two_h. A zero difference divided by a
// positive step is that zero, sign included, so where the perturbed value
// leaves a rate unchanged (most entries of a sparse Jacobian) the division is
// skipped.
template <std::size_t N>
void store_difference_column(const std::array<double, N>& forward, const std::array<double, N>& backward,
                             double two_h, double* m, std::size_t width, std::size_t column) noexcept {
    const bool positive = two_h > 0.0;
    for (std::size_t r = 0; r < N; ++r) {
        const double d = forward[r] - backward[r];
        m[r * width + column] = (d == 0.0 && positive) ? d : d / two_h;
    }
}

// The central differences over any model callable as
// model(state, parameters, time, out) -> Status; `capped` marks the state
// columns whose step is capped.
template <std::size_t N, std::size_t K, class Model>
Status central_difference_jacobians(Model&& model, std::span<const double, N> state,
                                    std::span<const double, K> parameters, double time,
                                    const std::array<bool, N>& capped, std::span<double, N * N> a,
                                    std::span<double, N * K> b) {
    std::fill(a.begin(), a.end(), 0.0);
    std::fill(b.begin(), b.end(), 0.0);
    std::array<double, N> forward_out, backward_out;

    std::array<double, N> forward, backward;
    std::copy(state.begin(), state.end(), forward.begin());
    backward = forward;
    for (std::size_t i = 0; i < N; ++i) {
        const double x = state[i];
        double h = std::max(std::fabs(x), 1.0) * ZOH_DIFFERENCE_STEP;
        if (capped[i]) h = std::min(h, ZOH_STEP_CAP * x);
        forward[i] = h + x;
        backward[i] = x - h;
        ORVEX_CHECK(model(std::span<const double, N>(forward), parameters, time, std::span<double, N>(forward_out)));
        ORVEX_CHECK(model(std::span<const double, N>(backward), parameters, time, std::span<double, N>(backward_out)));
        forward[i] = x;
        backward[i] = x;
        store_difference_column<N>(forward_out, backward_out, h + h, a.data(), N, i);
    }

    std::array<double, K> p_forward, p_backward;
    std::copy(parameters.begin(), parameters.end(), p_forward.begin());
    p_backward = p_forward;
    for (std::size_t j = 0; j < K; ++j) {
        const double p = parameters[j];
        const double h = std::max(std::fabs(p), 1.0) * ZOH_DIFFERENCE_STEP;
        p_forward[j] = h + p;
        p_backward[j] = p - h;
        ORVEX_CHECK(model(state, std::span<const double, K>(p_forward), time, std::span<double, N>(forward_out)));
        ORVEX_CHECK(model(state, std::span<const double, K>(p_backward), time, std::span<double, N>(backward_out)));
        p_forward[j] = p;
        p_backward[j] = p;
        store_difference_column<N>(forward_out, backward_out, h + h, b.data(), K, j);
    }
    return ok_status();
}

// The zero-order-hold mass-flow law, m' = -(c T) exp((-1 / m) / 1e16), with
// -(c T) formed once per run. It differs on purpose from the Pontryagin
// systems' laws (the Cartesian one has no exponential factor, the
// equinoctial one uses 1e10): each reproduces the model it was defined with,
// so do not unify them.
//
// The workspace of a thrusted model's run remembers what depends on the mass
// for the last mass it was formed for: the factor exp((-1 / m) / 1e16) and
// the thrust accelerations T d / m. Within a run most evaluations (every
// stage at zero thrust, every column of the Jacobians but the mass's) see a
// mass equal to the last one, and an equal mass gives the same bits. The
// factor depends on the mass alone, so the workspace of a run with other
// constants may take it over; the accelerations belong to the run's thrust.
struct ThrustWorkspace {
    double factor_mass = std::numeric_limits<double>::quiet_NaN();
    double factor = 0.0;
    double acceleration_mass = std::numeric_limits<double>::quiet_NaN();
    double acceleration[3] = {0.0, 0.0, 0.0};

    // What `other`, the workspace of a run with other constants, remembers
    // of the state alone.
    void adopt_state_cache(const ThrustWorkspace& other) noexcept {
        factor_mass = other.factor_mass;
        factor = other.factor;
    }
    double flow_factor(double m) {
        if (!(m == factor_mass)) {
            factor = std::exp((-1.0 / m) / 1e16);
            factor_mass = m;
        }
        return factor;
    }
    // T d / m for the thrust components `thrust` of the run's constants.
    const double* thrust_acceleration(const double (&thrust)[3], double m) noexcept {
        if (!(m == acceleration_mass)) {
            for (int i = 0; i < 3; ++i) acceleration[i] = thrust[i] / m;
            acceleration_mass = m;
        }
        return acceleration;
    }
};

// The right-hand side's outcome in one test where everything is regular:
// `regular` (the point's scalar conditions) and every state value, every
// rate and every listed intermediate finite. When it holds, the point passes
// its check and the derivative is finite; otherwise the caller runs the
// ordered check for the error.
template <std::size_t N, std::size_t R, std::size_t E>
bool regular_evaluation(bool regular, std::span<const double, N> state, const std::array<double, R>& rates,
                        const std::array<double, E>& intermediates) noexcept {
    double zero = 0.0;
    for (double v : state) zero += v - v;
    for (double v : intermediates) zero += v - v;
    for (double v : rates) zero += v - v;
    return regular && zero == 0.0;
}

// What a right-hand side returns once its rates are formed: on a regular
// evaluation the rates; otherwise the point's first failed check (out
// untouched) or, the point passing, the rates and Overflow(name).
template <class M, std::size_t N>
Status finish_zoh_rhs(bool regular, const typename M::Constants& c, std::span<const double, N> state, double time,
                      const std::array<double, N>& rates, std::span<double, N> out) {
    if (regular) [[likely]] {
        for (std::size_t i = 0; i < N; ++i) out[i] = rates[i];
        return ok_status();
    }
    if (const ModelCheck check = M::check_point(c, state, time); !check.ok()) return check.error();
    return store_derivative(rates, out, M::name);
}

inline ModelCheck check_zoh_mass(double m) noexcept {
    if (!(m > 0.0)) return invalid("mass", "must be greater than zero");
    return PASSED;
}

// Every parameter finite: what the constants of the models without a
// range to test check.
template <std::size_t K>
ModelCheck check_zoh_parameters(std::span<const double, K> parameters) noexcept {
    if (!finite_values<K>(parameters)) return non_finite("parameters");
    return PASSED;
}

// Time, the whole state, then every parameter, as all four checks begin.
template <std::size_t N, std::size_t K>
ModelCheck check_zoh_inputs(std::span<const double, N> state, std::span<const double, K> parameters,
                            double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(state, time));
    return check_zoh_parameters<K>(parameters);
}

// The run's constants of a thrusted model: the parameters as given (the
// Jacobians perturb them), the thrust components T d and the mass-flow
// factor -(c T), each formed as the right-hand side forms it.
template <std::size_t K>
struct ThrustConstants {
    std::array<double, K> parameters;
    double thrust[3];
    double negative_flow;
};

template <std::size_t K>
ThrustConstants<K> thrust_constants(std::span<const double, K> p) noexcept {
    ThrustConstants<K> c;
    std::copy(p.begin(), p.end(), c.parameters.begin());
    for (std::size_t i = 0; i < 3; ++i) c.thrust[i] = p[0] * p[1 + i];
    c.negative_flow = -(p[4] * p[0]);
    return c;
}

}  // namespace dynamics_detail

// The Jacobians of a single evaluation outside any run: every evaluation
// checked whole (the constants first, the whole check reporting when they
// fail), as `evaluate_rhs` does.
template <ZohDynamicalModel M>
Status zoh_jacobians(std::span<const double, M::state_size> x, std::span<const double, M::parameter_count> p,
                     double t, std::span<double, M::state_size * M::state_size> a,
                     std::span<double, M::state_size * M::parameter_count> b) {
    return dynamics_detail::central_difference_jacobians<M::state_size, M::parameter_count>(evaluate_rhs<M>, x, p, t,
                                                                                            M::capped, a, b);
}

namespace dynamics_detail {

// The Jacobians within a run, at a point where `rhs` has just succeeded
// with the run's constants `c` and workspace `w`: a perturbed state is
// evaluated against `c` (its constants passed their check); a perturbed
// parameter vector is new constants, checked as a single evaluation checks
// them, evaluated with a fresh workspace that takes over what `w` remembers
// of the state alone (and hands back what it formed). Either way the outcome
// is that of the whole check, so bit for bit `zoh_jacobians`. The evaluation
// is inlined into the difference loop: called 2 (n + k) times per Jacobian,
// the call would cost more than the memo saves.
template <class M>
Status zoh_run_jacobians(const typename M::Constants& c, SystemWorkspace<M>& w,
                         std::span<const double, M::state_size> x, double t,
                         std::span<double, M::state_size * M::state_size> a,
                         std::span<double, M::state_size * M::parameter_count> b) {
    constexpr std::size_t N = M::state_size;
    constexpr std::size_t K = M::parameter_count;
    auto model = [&c, &w](std::span<const double, N> y, std::span<const double, K> p, double time,
                          std::span<double, N> out) __attribute__((always_inline)) -> Status {
        if (p.data() == c.parameters.data()) return system_rhs<M>(c, w, y, time, out);
        if (!M::check_constants(p).ok()) return evaluate_rhs<M>(y, p, time, out);
        const typename M::Constants moved = M::constants(p);
        SystemWorkspace<M> scratch{};
        if constexpr (requires { scratch.adopt_state_cache(w); }) scratch.adopt_state_cache(w);
        Status status = system_rhs<M>(moved, scratch, y, time, out);
        if constexpr (requires { w.adopt_state_cache(scratch); }) w.adopt_state_cache(scratch);
        return status;
    };
    return central_difference_jacobians<N, K>(model, x, std::span<const double, K>(c.parameters), t, M::capped, a, b);
}

}  // namespace dynamics_detail

}  // namespace orvex
