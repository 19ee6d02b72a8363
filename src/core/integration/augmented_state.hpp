// A model state integrated together with its sensitivities: the n state
// components and the n x m matrix of their partial derivatives with respect
// to m fixed quantities (the initial state, and where a driver asks for them
// further ones, such as a leg segment's control values).
//
//   n  m   components  used for
//   6  6   42          state-transition matrices of six-component states
//   6  8   54          six-component states with two control values
//   7  11  84          seven-component states with four control values
//
// The DOP853 solver integrates it with the vector operations below (its
// Dop853StateOps at the end). Every operation walks the components in one
// order: the state first, then the sensitivities row by row (component
// n + i m + j is entry (i, j)); sums run in that order. Fixed sizes, no heap
// storage, nothing here allocates except the debug text and an error.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

#include "core/error.hpp"
#include "dop853.hpp"

namespace orvex {

template <std::size_t N, std::size_t M>
struct AugmentedState {
    static constexpr std::size_t state_size = N;
    static constexpr std::size_t columns = M;
    static constexpr std::size_t components = N + N * M;

    std::array<double, N> state{};
    std::array<double, N * M> sensitivities{};  // row-major: (i, j) at i * M + j

    friend bool operator==(const AugmentedState&, const AugmentedState&) = default;
};

using StmState = AugmentedState<6, 6>;

// The n x m start value: the identity in the first n columns, zero elsewhere.
template <std::size_t N, std::size_t M>
constexpr std::array<double, N * M> identity_sensitivities() {
    static_assert(M >= N);
    std::array<double, N * M> s{};
    for (std::size_t i = 0; i < N; ++i) s[i * M + i] = 1.0;
    return s;
}

namespace augmented_detail {

// Visits every component pair in component order as f(y_c, x_c).
template <std::size_t N, std::size_t M, class F>
inline void zip(AugmentedState<N, M>& y, const AugmentedState<N, M>& x, F&& f) {
    for (std::size_t c = 0; c < N; ++c) f(y.state[c], x.state[c]);
    for (std::size_t c = 0; c < N * M; ++c) f(y.sensitivities[c], x.sensitivities[c]);
}

inline double tolerance_at(double tolerance, std::size_t) { return tolerance; }
inline double tolerance_at(std::span<const double> tolerances, std::size_t c) { return tolerances[c]; }

}  // namespace augmented_detail

// y <- y + a x, the product rounded before the sum.
template <std::size_t N, std::size_t M>
inline void augmented_axpy(AugmentedState<N, M>& y, const AugmentedState<N, M>& x, double a) {
    augmented_detail::zip(y, x, [a](double& yc, double xc) { yc = yc + a * xc; });
}

// y <- y a.
template <std::size_t N, std::size_t M>
inline void augmented_scale(AugmentedState<N, M>& y, double a) {
    for (double& v : y.state) v = v * a;
    for (double& v : y.sensitivities) v = v * a;
}

// The plain sum over the components of (e_c / (atol_c + rtol_c max(|y_start_c|,
// |y_end_c|)))^2: not averaged, no root (the solver does both). Each tolerance
// is one value for all components or a sequence of one per component, in
// component order.
template <std::size_t N, std::size_t M, class Atol, class Rtol>
inline double augmented_error_norm(const AugmentedState<N, M>& y_start, const AugmentedState<N, M>& y_end,
                                   const AugmentedState<N, M>& error, Atol absolute_tolerance,
                                   Rtol relative_tolerance) {
    using augmented_detail::tolerance_at;
    double sum = 0.0;
    auto term = [&](std::size_t c, double start, double end, double e) {
        const double scale =
            tolerance_at(absolute_tolerance, c) + tolerance_at(relative_tolerance, c) * larger_magnitude(start, end);
        const double q = e / scale;
        sum = sum + q * q;
    };
    for (std::size_t c = 0; c < N; ++c) term(c, y_start.state[c], y_end.state[c], error.state[c]);
    for (std::size_t c = 0; c < N * M; ++c) {
        term(N + c, y_start.sensitivities[c], y_end.sensitivities[c], error.sensitivities[c]);
    }
    return sum;
}

// The sum of (a_c - b_c)^2 over the components.
template <std::size_t N, std::size_t M>
inline double augmented_distance_squared(const AugmentedState<N, M>& a, const AugmentedState<N, M>& b) {
    double sum = 0.0;
    for (std::size_t c = 0; c < N; ++c) {
        const double d = a.state[c] - b.state[c];
        sum = sum + d * d;
    }
    for (std::size_t c = 0; c < N * M; ++c) {
        const double d = a.sensitivities[c] - b.sensitivities[c];
        sum = sum + d * d;
    }
    return sum;
}

// "AugmentedState { state: [x0, x1, ...], sensitivities: [[s00, ...], ...] }"
// with every number in its debug form.
template <std::size_t N, std::size_t M>
std::string augmented_debug_text(const AugmentedState<N, M>& y) {
    std::string out = "AugmentedState { state: [";
    for (std::size_t c = 0; c < N; ++c) {
        if (c) out += ", ";
        out += debug_float_text(y.state[c]);
    }
    out += "], sensitivities: [";
    for (std::size_t i = 0; i < N; ++i) {
        out += i ? ", [" : "[";
        for (std::size_t j = 0; j < M; ++j) {
            if (j) out += ", ";
            out += debug_float_text(y.sensitivities[i * M + j]);
        }
        out += ']';
    }
    out += "] }";
    return out;
}

// Every entry finite (no exponent of all ones), or NonFinite(name).
inline Status check_sensitivities_finite(std::span<const double> matrix, const char* name) {
    for (double v : matrix) {
        if (!std::isfinite(v)) return CoreError::non_finite(name);
    }
    return ok_status();
}

inline Status check_parameter_seeds_finite(std::span<const double> seeds) {
    return check_sensitivities_finite(seeds, "parameter_seeds");
}

// What the DOP853 solver needs of an augmented state.
template <std::size_t N, std::size_t M>
struct Dop853StateOps<AugmentedState<N, M>> {
    using State = AugmentedState<N, M>;
    static constexpr std::size_t dimension = State::components;

    static void set_zero(State& y) noexcept { y = State{}; }
    static void axpy(State& y, double a, const State& x) noexcept { augmented_axpy(y, x, a); }
    static void scale(State& y, double a) noexcept { augmented_scale(y, a); }
    template <class F, class... In>
    static void blocks(F&& f, State& out, const In&... in) {
        f(std::integral_constant<std::size_t, N>{}, out.state.data(), in.state.data()...);
        f(std::integral_constant<std::size_t, N * M>{}, out.sensitivities.data(), in.sensitivities.data()...);
    }
    static double error_norm(const State& y_start, const State& y_end, const State& e, double atol,
                             double rtol) noexcept {
        return augmented_error_norm(y_start, y_end, e, atol, rtol);
    }
    static double distance_squared(const State& a, const State& b) noexcept {
        return augmented_distance_squared(a, b);
    }
    static std::string debug_text(const State& y) { return augmented_debug_text(y); }
};

}  // namespace orvex
