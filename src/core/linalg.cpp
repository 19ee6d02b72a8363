#include "linalg.hpp"

#include <cstddef>

namespace orvex {

namespace {

// Fails on the first non-finite component, in storage order.
Status check_finite(const double* values, std::size_t n, const char* name) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) return CoreError::non_finite(name);
    }
    return ok_status();
}

// The error of a product out = left right whose operands are not all finite:
// the first non-finite operand met in the order the accumulation reads them,
// unless an element finished before it has already overflowed. Element (i, j)
// is looked at only once its whole row and column were found finite, so its
// value is the one the product would report.
template <std::size_t ROWS, std::size_t INNER, std::size_t COLUMNS>
CoreError product_error(const double* left, const double* right, const double* out, const char* left_name,
                        const char* right_name, const char* operation) {
    for (std::size_t i = 0; i < ROWS; ++i) {
        for (std::size_t j = 0; j < COLUMNS; ++j) {
            for (std::size_t k = 0; k < INNER; ++k) {
                if (!std::isfinite(left[INNER * i + k])) return CoreError::non_finite(left_name);
                if (!std::isfinite(right[COLUMNS * k + j])) return CoreError::non_finite(right_name);
            }
            if (!std::isfinite(out[COLUMNS * i + j])) return CoreError::overflow(operation);
        }
    }
    return CoreError::overflow(operation);
}

template <std::size_t N>
Result<std::array<double, N * N>> checked_square_product(const std::array<double, N * N>& left,
                                                         const std::array<double, N * N>& right) {
    const std::array<double, N * N> out = kernels::square_product<N>(left, right);
    if (all_finite(out)) return out;
    return product_error<N, N, N>(left.data(), right.data(), out.data(), "left", "right", "matrix_multiply");
}

}  // namespace

Result<double> dot(const Vector3& left, const Vector3& right) {
    ORVEX_CHECK(check_finite(left.data(), 3, "left"));
    ORVEX_CHECK(check_finite(right.data(), 3, "right"));
    const double d = kernels::dot(left, right);
    if (!std::isfinite(d)) return CoreError::overflow("dot");
    return d;
}

Result<double> norm(const Vector3& vector) {
    ORVEX_CHECK(check_finite(vector.data(), 3, "vector"));
    const double n = kernels::norm(vector);
    if (!std::isfinite(n)) return CoreError::overflow("norm");
    return n;
}

Result<Vector3> cross(const Vector3& left, const Vector3& right) {
    ORVEX_CHECK(check_finite(left.data(), 3, "left"));
    ORVEX_CHECK(check_finite(right.data(), 3, "right"));
    const Vector3 c = kernels::cross(left, right);
    if (!all_finite(c)) return CoreError::overflow("cross");
    return c;
}

Result<Vector3> normalized_vector(const Vector3& vector) {
    ORVEX_CHECK(check_finite(vector.data(), 3, "vector"));
    const double n = kernels::norm(vector);
    if (!std::isfinite(n)) return CoreError::overflow("norm");
    if (n == 0.0) return CoreError::singular_geometry("normalize");
    return kernels::divided(vector, n);
}

Result<Matrix3x3> skew(const Vector3& vector) {
    ORVEX_CHECK(check_finite(vector.data(), 3, "vector"));
    return kernels::skew(vector);
}

Result<Matrix3x3> matrix_multiply(const Matrix3x3& left, const Matrix3x3& right) {
    return checked_square_product<3>(left, right);
}

Result<Matrix6x6> matrix_multiply(const Matrix6x6& left, const Matrix6x6& right) {
    return checked_square_product<6>(left, right);
}

Result<Vector6> matrix_vector_multiply(const Matrix6x6& matrix, const Vector6& vector) {
    const Vector6 out = kernels::matrix_vector_multiply(matrix, vector);
    if (all_finite(out)) return out;
    return product_error<6, 6, 1>(matrix.data(), vector.data(), out.data(), "matrix", "vector",
                                  "matrix_vector_multiply");
}

}  // namespace orvex
