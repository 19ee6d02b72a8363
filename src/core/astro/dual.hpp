// Dual6: a forward-mode dual number carrying six partial derivatives beside its
// value, for exact 6 x 6 Jacobians from one evaluation of a formula.
//
// Every operation uses the plain product and quotient rules (constants enter as
// duals with zero partials), so a formula evaluated on Dual6 values gives the
// same value bits as the same formula on doubles.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

struct Dual6 {
    double value = 0.0;
    std::array<double, 6> partials{};

    // A number that does not depend on the inputs.
    static constexpr Dual6 constant(double v) noexcept { return Dual6{v, {}}; }

    // Input component `index` (0..5): its partials are the index-th unit vector.
    static constexpr Dual6 variable(double v, std::size_t index) noexcept {
        Dual6 out{v, {}};
        out.partials[index] = 1.0;
        return out;
    }

    static Dual6 mul(const Dual6& a, const Dual6& b) noexcept {
        Dual6 out{a.value * b.value, {}};
        for (std::size_t j = 0; j < 6; ++j) out.partials[j] = a.partials[j] * b.value + b.partials[j] * a.value;
        return out;
    }

    static Dual6 div(const Dual6& a, const Dual6& b) noexcept {
        const double denominator = b.value * b.value;
        Dual6 out{a.value / b.value, {}};
        for (std::size_t j = 0; j < 6; ++j) {
            out.partials[j] = (a.partials[j] * b.value - b.partials[j] * a.value) / denominator;
        }
        return out;
    }

    // No guard for x = y = 0: the caller's final finiteness test catches it.
    static Dual6 atan2(const Dual6& y, const Dual6& x) noexcept {
        const double denominator = x.value * x.value + y.value * y.value;
        Dual6 out{std::atan2(y.value, x.value), {}};
        for (std::size_t j = 0; j < 6; ++j) {
            out.partials[j] = (x.value * y.partials[j] - y.value * x.partials[j]) / denominator;
        }
        return out;
    }
};

inline Dual6 operator+(const Dual6& a, const Dual6& b) noexcept {
    Dual6 out{a.value + b.value, {}};
    for (std::size_t j = 0; j < 6; ++j) out.partials[j] = a.partials[j] + b.partials[j];
    return out;
}

inline Dual6 operator-(const Dual6& a, const Dual6& b) noexcept {
    Dual6 out{a.value - b.value, {}};
    for (std::size_t j = 0; j < 6; ++j) out.partials[j] = a.partials[j] - b.partials[j];
    return out;
}

inline Dual6 operator-(const Dual6& a) noexcept {
    Dual6 out{-a.value, {}};
    for (std::size_t j = 0; j < 6; ++j) out.partials[j] = -a.partials[j];
    return out;
}

inline Dual6 operator*(const Dual6& a, const Dual6& b) noexcept { return Dual6::mul(a, b); }
inline Dual6 operator/(const Dual6& a, const Dual6& b) noexcept { return Dual6::div(a, b); }

inline Dual6 sqrt(const Dual6& a) noexcept {
    const double root = std::sqrt(a.value);
    const double factor = 0.5 / root;
    Dual6 out{root, {}};
    for (std::size_t j = 0; j < 6; ++j) out.partials[j] = a.partials[j] * factor;
    return out;
}

struct DualSinCos {
    Dual6 sin;
    Dual6 cos;
};

// Sine and cosine of `a` from the plain values s = sin(a.value), c = cos(a.value)
// that the caller has already evaluated once.
inline DualSinCos sin_cos(const Dual6& a, double s, double c) noexcept {
    DualSinCos out{Dual6{s, {}}, Dual6{c, {}}};
    for (std::size_t j = 0; j < 6; ++j) {
        out.sin.partials[j] = a.partials[j] * c;
        out.cos.partials[j] = -a.partials[j] * s;
    }
    return out;
}

// Sine and cosine of `a` from one evaluation of both.
inline DualSinCos sin_cos(const Dual6& a) noexcept { return sin_cos(a, std::sin(a.value), std::cos(a.value)); }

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
