// Dual<N>: a forward-mode dual number carrying N partial derivatives beside its
// value, for exact Jacobians from one evaluation of a formula. Dual6 serves the
// 6 x 6 element Jacobians, Dual<7> the Pontryagin state dynamics.
//
// Every operation uses the plain product and quotient rules (constants enter as
// duals with zero partials), so a formula evaluated on Dual<N> values gives the
// same value bits as the same formula on doubles. The loops over the partials
// are unrolled: N is small, and the loop control would otherwise cost as much
// as the arithmetic. Unrolling changes no result, lane by lane.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

template <std::size_t N>
struct Dual {
    double value = 0.0;
    std::array<double, N> partials{};

    // A number that does not depend on the inputs.
    static constexpr Dual constant(double v) noexcept { return Dual{v, {}}; }

    // Input component `index` (0..N-1): its partials are the index-th unit vector.
    static constexpr Dual variable(double v, std::size_t index) noexcept {
        Dual out{v, {}};
        out.partials[index] = 1.0;
        return out;
    }

    static Dual mul(const Dual& a, const Dual& b) noexcept {
        Dual out{a.value * b.value, {}};
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] * b.value + b.partials[j] * a.value;
        return out;
    }

    static Dual div(const Dual& a, const Dual& b) noexcept {
        const double denominator = b.value * b.value;
        Dual out{a.value / b.value, {}};
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) {
            out.partials[j] = (a.partials[j] * b.value - b.partials[j] * a.value) / denominator;
        }
        return out;
    }

    // No guard for x = y = 0: the caller's final finiteness test catches it.
    static Dual atan2(const Dual& y, const Dual& x) noexcept {
        const double denominator = x.value * x.value + y.value * y.value;
        Dual out{std::atan2(y.value, x.value), {}};
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) {
            out.partials[j] = (x.value * y.partials[j] - y.value * x.partials[j]) / denominator;
        }
        return out;
    }
};

using Dual6 = Dual<6>;

template <std::size_t N>
inline Dual<N> operator+(const Dual<N>& a, const Dual<N>& b) noexcept {
    Dual<N> out{a.value + b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] + b.partials[j];
    return out;
}

template <std::size_t N>
inline Dual<N> operator-(const Dual<N>& a, const Dual<N>& b) noexcept {
    Dual<N> out{a.value - b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] - b.partials[j];
    return out;
}

template <std::size_t N>
inline Dual<N> operator-(const Dual<N>& a) noexcept {
    Dual<N> out{-a.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = -a.partials[j];
    return out;
}

template <std::size_t N>
inline Dual<N> operator*(const Dual<N>& a, const Dual<N>& b) noexcept {
    return Dual<N>::mul(a, b);
}
template <std::size_t N>
inline Dual<N> operator/(const Dual<N>& a, const Dual<N>& b) noexcept {
    return Dual<N>::div(a, b);
}

// Mixed operations with a plain double standing for a constant (a dual with
// zero partials). Each gives exactly the bits of the dual-dual rule with that
// constant: the product 0 * value of the zero partials is formed once and
// kept in every sum, so signed zeros and NaNs come out as in the general rule.
template <std::size_t N>
inline Dual<N> operator+(const Dual<N>& a, double c) noexcept {
    Dual<N> out{a.value + c, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] + 0.0;
    return out;
}

template <std::size_t N>
inline Dual<N> operator+(double c, const Dual<N>& b) noexcept {
    Dual<N> out{c + b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = 0.0 + b.partials[j];
    return out;
}

template <std::size_t N>
inline Dual<N> operator-(const Dual<N>& a, double c) noexcept {
    Dual<N> out{a.value - c, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] - 0.0;
    return out;
}

template <std::size_t N>
inline Dual<N> operator-(double c, const Dual<N>& b) noexcept {
    Dual<N> out{c - b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = 0.0 - b.partials[j];
    return out;
}

template <std::size_t N>
inline Dual<N> operator*(const Dual<N>& a, double c) noexcept {
    const double zero = 0.0 * a.value;
    Dual<N> out{a.value * c, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] * c + zero;
    return out;
}

template <std::size_t N>
inline Dual<N> operator*(double c, const Dual<N>& b) noexcept {
    const double zero = 0.0 * b.value;
    Dual<N> out{c * b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = zero + b.partials[j] * c;
    return out;
}

template <std::size_t N>
inline Dual<N> operator/(const Dual<N>& a, double c) noexcept {
    const double zero = 0.0 * a.value;
    const double denominator = c * c;
    Dual<N> out{a.value / c, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = (a.partials[j] * c - zero) / denominator;
    return out;
}

template <std::size_t N>
inline Dual<N> operator/(double c, const Dual<N>& b) noexcept {
    const double zero = 0.0 * b.value;
    const double denominator = b.value * b.value;
    Dual<N> out{c / b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = (zero - b.partials[j] * c) / denominator;
    return out;
}

// Square root with the partials a' * (0.5 / sqrt(a)).
template <std::size_t N>
inline Dual<N> sqrt(const Dual<N>& a) noexcept {
    const double root = std::sqrt(a.value);
    const double factor = 0.5 / root;
    Dual<N> out{root, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] * factor;
    return out;
}

// a^n for a constant exponent: value pow(a, n), partials (n pow(a, n - 1)) a'.
// For n = 1.5 the factor pow(a, 0.5) is |sqrt(a)|, the cheaper equal value
// wherever a >= 0.
template <std::size_t N>
inline Dual<N> pow(const Dual<N>& a, double n) noexcept {
    const double factor = n == 1.5 ? n * std::fabs(std::sqrt(a.value)) : n * std::pow(a.value, n - 1.0);
    Dual<N> out{std::pow(a.value, n), {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = factor * a.partials[j];
    return out;
}

// Square root taken as the power 0.5: value sqrt(a), partials
// (0.5 pow(a, -0.5)) a'. Differs from sqrt() above only in the last bits of
// the partials; formulas specified on the power rule use this one.
template <std::size_t N>
inline Dual<N> sqrt_as_power(const Dual<N>& a) noexcept {
    const double factor = 0.5 * std::pow(a.value, -0.5);
    Dual<N> out{std::sqrt(a.value), {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = factor * a.partials[j];
    return out;
}

template <std::size_t N>
inline Dual<N> exp(const Dual<N>& a) noexcept {
    const double e = std::exp(a.value);
    Dual<N> out{e, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = e * a.partials[j];
    return out;
}

template <std::size_t N>
struct DualSinCos {
    Dual<N> sin;
    Dual<N> cos;
};

// Sine and cosine of `a` from the plain values s = sin(a.value), c = cos(a.value)
// that the caller has already evaluated once.
template <std::size_t N>
inline DualSinCos<N> sin_cos(const Dual<N>& a, double s, double c) noexcept {
    DualSinCos<N> out{Dual<N>{s, {}}, Dual<N>{c, {}}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) {
        out.sin.partials[j] = a.partials[j] * c;
        out.cos.partials[j] = -a.partials[j] * s;
    }
    return out;
}

// Sine and cosine of `a` from one evaluation of both.
template <std::size_t N>
inline DualSinCos<N> sin_cos(const Dual<N>& a) noexcept {
    return sin_cos(a, std::sin(a.value), std::cos(a.value));
}

// Row i of the matrix is the partials of output i; Overflow(context) when any
// of the six values or 36 partials is not finite. The values are dropped.
inline Result<Matrix6x6> dual_jacobian_6x6(const std::array<Dual6, 6>& outputs, const char* context) {
    Matrix6x6 jacobian{};
    for (std::size_t i = 0; i < 6; ++i) {
        if (!std::isfinite(outputs[i].value) || !all_finite(outputs[i].partials)) {
            return CoreError::overflow(context);
        }
        for (std::size_t j = 0; j < 6; ++j) jacobian[6 * i + j] = outputs[i].partials[j];
    }
    return jacobian;
}

}  // namespace orvex
