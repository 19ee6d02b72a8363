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

// A dual number that also carries, beside each partial, the sum of the
// magnitudes of the terms of the chain rule that formed it. A partial is good
// to a few roundings of that sum: where the sum is far larger than the
// partial, the partial is a difference that lost the digits in between.
// Constants enter as plain doubles.
template <std::size_t N>
struct TrackedDual {
    using Value = double;
    double value = 0.0;
    std::array<double, N> partials{};
    std::array<double, N> terms{};

    static constexpr TrackedDual variable(double v, std::size_t index) noexcept {
        TrackedDual out{v, {}, {}};
        out.partials[index] = 1.0;
        out.terms[index] = 1.0;
        return out;
    }
    // f(a) for a function of value `f_value` and slope `slope` at a.value.
    static TrackedDual chained(const TrackedDual& a, double f_value, double slope) noexcept {
        TrackedDual out{f_value, {}, {}};
        const double magnitude = std::fabs(slope);
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) {
            out.partials[j] = slope * a.partials[j];
            out.terms[j] = magnitude * a.terms[j];
        }
        return out;
    }
    // a ca + b cb for constant factors ca and cb, with value `sum`.
    static TrackedDual combined(double sum, const TrackedDual& a, double ca, const TrackedDual& b, double cb) noexcept {
        TrackedDual out{sum, {}, {}};
        const double ma = std::fabs(ca), mb = std::fabs(cb);
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) {
            out.partials[j] = a.partials[j] * ca + b.partials[j] * cb;
            out.terms[j] = a.terms[j] * ma + b.terms[j] * mb;
        }
        return out;
    }
};

// A dual number whose value and partials are double-doubles, for a formula
// that cancels more than its doubles can hold: evaluated on it, each partial
// ends within a few units of 2^-100 of the largest term that formed it.
// Constants enter as doubles or double-doubles.
template <std::size_t N>
struct ExtendedDual {
    using Value = DoubleDouble;
    DoubleDouble value;
    std::array<DoubleDouble, N> partials{};

    static ExtendedDual variable(double v, std::size_t index) noexcept {
        ExtendedDual out{v, {}};
        out.partials[index] = 1.0;
        return out;
    }
    // f(a) for a function of value `f_value` and slope `slope` at a.value.
    static ExtendedDual chained(const ExtendedDual& a, const DoubleDouble& f_value,
                                const DoubleDouble& slope) noexcept {
        ExtendedDual out{f_value, {}};
        for (std::size_t j = 0; j < N; ++j) out.partials[j] = slope * a.partials[j];
        return out;
    }
    // a ca + b cb for constant factors ca and cb, with value `sum`.
    static ExtendedDual combined(const DoubleDouble& sum, const ExtendedDual& a, const DoubleDouble& ca,
                                 const ExtendedDual& b, const DoubleDouble& cb) noexcept {
        ExtendedDual out{sum, {}};
        for (std::size_t j = 0; j < N; ++j) out.partials[j] = a.partials[j] * ca + b.partials[j] * cb;
        return out;
    }
};

// The arithmetic of both: a dual number D with a Value type and the chain
// rule's two steps, chained (one operand) and combined (two).
template <class D>
concept ChainRuleDual = requires(const D& a) {
    typename D::Value;
    D::chained(a, a.value, a.value);
};

template <ChainRuleDual D>
inline D operator+(const D& a, const D& b) noexcept {
    return D::combined(a.value + b.value, a, 1.0, b, 1.0);
}
template <ChainRuleDual D>
inline D operator-(const D& a, const D& b) noexcept {
    return D::combined(a.value - b.value, a, 1.0, b, -1.0);
}
template <ChainRuleDual D>
inline D operator-(const D& a) noexcept {
    return D::chained(a, -a.value, -1.0);
}
template <ChainRuleDual D>
inline D operator*(const D& a, const D& b) noexcept {
    return D::combined(a.value * b.value, a, b.value, b, a.value);
}
template <ChainRuleDual D>
inline D operator/(const D& a, const D& b) noexcept {
    const typename D::Value quotient = a.value / b.value;
    return D::combined(quotient, a, 1.0 / b.value, b, -quotient / b.value);
}
template <ChainRuleDual D>
inline D operator+(const D& a, const typename D::Value& c) noexcept {
    return D::chained(a, a.value + c, 1.0);
}
template <ChainRuleDual D>
inline D operator+(const typename D::Value& c, const D& a) noexcept {
    return D::chained(a, c + a.value, 1.0);
}
template <ChainRuleDual D>
inline D operator-(const D& a, const typename D::Value& c) noexcept {
    return D::chained(a, a.value - c, 1.0);
}
template <ChainRuleDual D>
inline D operator-(const typename D::Value& c, const D& a) noexcept {
    return D::chained(a, c - a.value, -1.0);
}
template <ChainRuleDual D>
inline D operator*(const D& a, const typename D::Value& c) noexcept {
    return D::chained(a, a.value * c, c);
}
template <ChainRuleDual D>
inline D operator*(const typename D::Value& c, const D& a) noexcept {
    return D::chained(a, c * a.value, c);
}
template <ChainRuleDual D>
inline D operator/(const D& a, const typename D::Value& c) noexcept {
    return D::chained(a, a.value / c, 1.0 / c);
}
template <ChainRuleDual D>
inline D operator/(const typename D::Value& c, const D& a) noexcept {
    const typename D::Value quotient = c / a.value;
    return D::chained(a, quotient, -quotient / a.value);
}
template <ChainRuleDual D>
inline D sqrt(const D& a) noexcept {
    using std::sqrt;
    const typename D::Value root = sqrt(a.value);
    return D::chained(a, root, 0.5 / root);
}
template <ChainRuleDual D>
inline D exp(const D& a) noexcept {
    using std::exp;
    const typename D::Value e = exp(a.value);
    return D::chained(a, e, e);
}
template <ChainRuleDual D>
inline D sinh(const D& a) noexcept {
    using std::cosh;
    using std::sinh;
    return D::chained(a, sinh(a.value), cosh(a.value));
}
template <ChainRuleDual D>
inline D cosh(const D& a) noexcept {
    using std::cosh;
    using std::sinh;
    return D::chained(a, cosh(a.value), sinh(a.value));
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
