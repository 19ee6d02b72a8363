// Small fixed-size linear algebra: three-vectors, 3x3 and 6x6 row-major
// matrices, and the state rows that the rest of the core exchanges.
//
// Sums of products are chains of fused multiply-adds where the operation says
// so; the order of evaluation is part of each result, bit for bit.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "error.hpp"

namespace orvex {

using Vector3 = std::array<double, 3>;
using Vector6 = std::array<double, 6>;
using Matrix3x3 = std::array<double, 9>;   // element (i, j) at 3i + j
using Matrix6x6 = std::array<double, 36>;  // element (i, j) at 6i + j

inline Matrix6x6 identity_6x6() noexcept {
    Matrix6x6 m{};
    for (int i = 0; i < 6; ++i) m[6 * i + i] = 1.0;
    return m;
}

// x, y, z, vx, vy, vz
using CartesianState = std::array<double, 6>;

// r . r and r x v of a state, summed in this order, for values (T = double)
// and for exact derivatives (T = Dual<N>).
template <class T>
T radius_squared(const std::array<T, 6>& s) noexcept {
    return (s[0] * s[0] + s[1] * s[1]) + s[2] * s[2];
}
template <class T>
std::array<T, 3> angular_momentum(const std::array<T, 6>& s) noexcept {
    return {s[1] * s[5] - s[2] * s[4], s[2] * s[3] - s[0] * s[5], s[0] * s[4] - s[1] * s[3]};
}

// a b - c d within about an ulp of itself (Kahan's form): zero only where the
// two products are equal to well beyond the doubles.
inline double difference_of_products(double a, double b, double c, double d) noexcept {
    const double cd = c * d;
    return std::fma(a, b, -cd) + std::fma(-c, d, cd);
}

// r x v with each component good to about an ulp of itself, where R and V
// are so nearly parallel that the plain products cancel it away.
inline std::array<double, 3> exact_angular_momentum(const std::array<double, 6>& s) noexcept {
    return {difference_of_products(s[1], s[5], s[2], s[4]), difference_of_products(s[2], s[3], s[0], s[5]),
            difference_of_products(s[0], s[4], s[1], s[3])};
}

inline bool all_finite(const double* values, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}
template <std::size_t N>
inline bool all_finite(const std::array<double, N>& values) noexcept {
    return all_finite(values.data(), N);
}

// Unchecked kernels for inner loops: no tests, no errors; a non-finite input
// or an overflow shows in the result. The checked operations below run the
// same kernels, so both give the same bits wherever the checks pass.
namespace kernels {

// Fused: fma(x0, y0, fma(x1, y1, x2 y2)).
inline double dot(const Vector3& left, const Vector3& right) noexcept {
    return std::fma(left[0], right[0], std::fma(left[1], right[1], left[2] * right[2]));
}

// hypot(hypot(x, y), z): never overflows in an intermediate square.
inline double norm(const Vector3& vector) noexcept {
    return std::hypot(std::hypot(vector[0], vector[1]), vector[2]);
}

inline Vector3 cross(const Vector3& left, const Vector3& right) noexcept {
    const auto [x1, y1, z1] = left;
    const auto [x2, y2, z2] = right;
    // Each subtracted product is rounded on its own, then negated.
    return Vector3{
        std::fma(y1, z2, -(z1 * y2)),
        std::fma(z1, x2, -(x1 * z2)),
        std::fma(x1, y2, -(y1 * x2)),
    };
}

// The vector over its norm n, by three divisions rather than a multiplication
// by 1/n: subnormal norms stay exact.
inline Vector3 divided(const Vector3& vector, double n) noexcept {
    return Vector3{vector[0] / n, vector[1] / n, vector[2] / n};
}

// The cross-product matrix: skew(a) b = a x b.
inline Matrix3x3 skew(const Vector3& vector) noexcept {
    const auto [x, y, z] = vector;
    return Matrix3x3{
        0.0, -z, y,   //
        z, 0.0, -x,   //
        -y, x, 0.0,   //
    };
}

// Row-major N x N product, each element a chain of fused multiply-adds over k
// from 0 up.
template <std::size_t N>
inline std::array<double, N * N> square_product(const std::array<double, N * N>& left,
                                                const std::array<double, N * N>& right) noexcept {
    std::array<double, N * N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            double acc = 0.0;
            for (std::size_t k = 0; k < N; ++k) acc = std::fma(left[N * i + k], right[N * k + j], acc);
            out[N * i + j] = acc;
        }
    }
    return out;
}

inline Matrix3x3 matrix_multiply(const Matrix3x3& left, const Matrix3x3& right) noexcept {
    return square_product<3>(left, right);
}

inline Matrix6x6 matrix_multiply(const Matrix6x6& left, const Matrix6x6& right) noexcept {
    return square_product<6>(left, right);
}

inline Vector6 matrix_vector_multiply(const Matrix6x6& matrix, const Vector6& vector) noexcept {
    Vector6 out{};
    for (std::size_t i = 0; i < 6; ++i) {
        double acc = 0.0;
        for (std::size_t k = 0; k < 6; ++k) acc = std::fma(matrix[6 * i + k], vector[k], acc);
        out[i] = acc;
    }
    return out;
}

}  // namespace kernels

// Checked operations for the paths that face the caller: a non-finite input
// is NonFinite naming the operand ("left", "right", "vector", "matrix"), a
// non-finite result Overflow naming the operation.
Result<double> dot(const Vector3& left, const Vector3& right);
Result<double> norm(const Vector3& vector);
Result<Vector3> cross(const Vector3& left, const Vector3& right);
Result<Vector3> normalized_vector(const Vector3& vector);
Result<Matrix3x3> skew(const Vector3& vector);
Result<Matrix3x3> matrix_multiply(const Matrix3x3& left, const Matrix3x3& right);
Result<Matrix6x6> matrix_multiply(const Matrix6x6& left, const Matrix6x6& right);
Result<Vector6> matrix_vector_multiply(const Matrix6x6& matrix, const Vector6& vector);

}  // namespace orvex
