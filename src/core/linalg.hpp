// Small fixed-size linear algebra: three-vectors, 3x3 and 6x6 row-major
// matrices, and the state rows that the rest of the core exchanges.
//
// Sums of products are chains of fused multiply-adds where the operation says
// so; the order of evaluation is part of each result, bit for bit.
#pragma once

#include <array>
#include <cmath>

#include "error.hpp"

namespace orvex {

using Vector3 = std::array<double, 3>;
using Vector6 = std::array<double, 6>;
using Matrix3x3 = std::array<double, 9>;   // element (i, j) at 3i + j
using Matrix6x6 = std::array<double, 36>;  // element (i, j) at 6i + j

// x, y, z, vx, vy, vz
using CartesianState = std::array<double, 6>;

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

Result<double> dot(const Vector3& left, const Vector3& right);
Result<double> norm(const Vector3& vector);
Result<Vector3> cross(const Vector3& left, const Vector3& right);
Result<Vector3> normalized_vector(const Vector3& vector);
Result<Matrix3x3> skew(const Vector3& vector);
Result<Matrix3x3> matrix_multiply(const Matrix3x3& left, const Matrix3x3& right);
Result<Matrix6x6> matrix_multiply(const Matrix6x6& left, const Matrix6x6& right);
Result<Vector6> matrix_vector_multiply(const Matrix6x6& matrix, const Vector6& vector);

}  // namespace orvex
