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
#include <concepts>
#include <cstddef>

#include "core/double_double.hpp"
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

// A dual number whose value and partials are double-doubles, for a formula
// that cancels more than its doubles can hold: evaluated on it, each partial
// ends within a few units of 2^-100 of the largest term that formed it.
// Constants enter as doubles or double-doubles.
template <std::size_t N>
struct ExtendedDual {
    DoubleDouble value;
    std::array<DoubleDouble, N> partials{};

    static ExtendedDual constant(const DoubleDouble& v) noexcept { return ExtendedDual{v, {}}; }
    static ExtendedDual variable(double v, std::size_t index) noexcept {
        ExtendedDual out{DoubleDouble(v), {}};
        out.partials[index] = DoubleDouble(1.0);
        return out;
    }
    // f(a) for a function of value `f_value` and slope `slope` at a.value.
    template <class Slope>
    static ExtendedDual chained(const ExtendedDual& a, const DoubleDouble& f_value, const Slope& slope) noexcept {
        ExtendedDual out{f_value, {}};
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] * slope;
        return out;
    }
    // a ca + b cb for factors ca and cb, with value `sum`.
    static ExtendedDual combined(const DoubleDouble& sum, const ExtendedDual& a, const DoubleDouble& ca,
                                 const ExtendedDual& b, const DoubleDouble& cb) noexcept {
        ExtendedDual out{sum, {}};
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] * ca + b.partials[j] * cb;
        return out;
    }
};

template <std::size_t N>
inline ExtendedDual<N> operator+(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    ExtendedDual<N> out{a.value + b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] + b.partials[j];
    return out;
}
template <std::size_t N>
inline ExtendedDual<N> operator-(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    ExtendedDual<N> out{a.value - b.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] - b.partials[j];
    return out;
}
template <std::size_t N>
inline ExtendedDual<N> operator-(const ExtendedDual<N>& a) noexcept {
    ExtendedDual<N> out{-a.value, {}};
    #pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) out.partials[j] = -a.partials[j];
    return out;
}
template <std::size_t N>
inline ExtendedDual<N> operator*(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    return ExtendedDual<N>::combined(a.value * b.value, a, b.value, b, a.value);
}
template <std::size_t N>
inline ExtendedDual<N> operator/(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    const DoubleDouble quotient = a.value / b.value;
    return ExtendedDual<N>::combined(quotient, a, DoubleDouble(1.0) / b.value, b, -(quotient / b.value));
}
// With a constant C, a double or a double-double.
template <class C>
concept ExtendedConstant = std::same_as<C, double> || std::same_as<C, DoubleDouble>;

template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator+(const ExtendedDual<N>& a, const C& c) noexcept {
    ExtendedDual<N> out = a;
    out.value = a.value + c;
    return out;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator+(const C& c, const ExtendedDual<N>& a) noexcept {
    return a + c;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator-(const ExtendedDual<N>& a, const C& c) noexcept {
    ExtendedDual<N> out = a;
    out.value = a.value - c;
    return out;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator-(const C& c, const ExtendedDual<N>& a) noexcept {
    ExtendedDual<N> out = -a;
    out.value = c - a.value;
    return out;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator*(const ExtendedDual<N>& a, const C& c) noexcept {
    return ExtendedDual<N>::chained(a, a.value * c, c);
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator*(const C& c, const ExtendedDual<N>& a) noexcept {
    return a * c;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator/(const ExtendedDual<N>& a, const C& c) noexcept {
    const DoubleDouble inverse = DoubleDouble(1.0) / c;
    return ExtendedDual<N>::chained(a, a.value / c, inverse);
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator/(const C& c, const ExtendedDual<N>& a) noexcept {
    const DoubleDouble quotient = c / a.value;
    return ExtendedDual<N>::chained(a, quotient, -(quotient / a.value));
}
template <std::size_t N>
inline ExtendedDual<N> sqrt(const ExtendedDual<N>& a) noexcept {
    const DoubleDouble root = sqrt(a.value);
    return ExtendedDual<N>::chained(a, root, 0.5 / root);
}
template <std::size_t N>
inline ExtendedDual<N> exp(const ExtendedDual<N>& a) noexcept {
    const DoubleDouble e = exp(a.value);
    return ExtendedDual<N>::chained(a, e, e);
}
template <std::size_t N>
inline ExtendedDual<N> sinh(const ExtendedDual<N>& a) noexcept {
    const HyperbolicPair p = sinh_cosh(a.value);
    return ExtendedDual<N>::chained(a, p.sinh, p.cosh);
}
template <std::size_t N>
inline ExtendedDual<N> cosh(const ExtendedDual<N>& a) noexcept {
    const HyperbolicPair p = sinh_cosh(a.value);
    return ExtendedDual<N>::chained(a, p.cosh, p.sinh);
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
