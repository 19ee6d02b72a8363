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

// hypot(hypot(x, y), z): never overflows in an intermediate square.
double euclidean_norm(const Vector3& v) { return std::hypot(std::hypot(v[0], v[1]), v[2]); }

// Row-major N x N product. The finiteness of each operand is tested lazily, in
// the order the accumulation reads it, so the first bad input met (or the first
// overflowing element) decides the error.
template <std::size_t N>
Result<std::array<double, N * N>> square_product(const std::array<double, N * N>& left,
                                                 const std::array<double, N * N>& right) {
    std::array<double, N * N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            double acc = 0.0;
            for (std::size_t k = 0; k < N; ++k) {
                const double a = left[N * i + k];
                const double b = right[N * k + j];
                if (!std::isfinite(a)) return CoreError::non_finite("left");
                if (!std::isfinite(b)) return CoreError::non_finite("right");
                acc = std::fma(a, b, acc);
            }
            if (!std::isfinite(acc)) return CoreError::overflow("matrix_multiply");
            out[N * i + j] = acc;
        }
    }
    return out;
}

}  // namespace

Result<double> dot(const Vector3& left, const Vector3& right) {
    ORVEX_CHECK(check_finite(left.data(), 3, "left"));
    ORVEX_CHECK(check_finite(right.data(), 3, "right"));
    const double p = left[2] * right[2];
    const double s = std::fma(left[1], right[1], p);
    const double d = std::fma(left[0], right[0], s);
    if (!std::isfinite(d)) return CoreError::overflow("dot");
    return d;
}

Result<double> norm(const Vector3& vector) {
    ORVEX_CHECK(check_finite(vector.data(), 3, "vector"));
    const double n = euclidean_norm(vector);
    if (!std::isfinite(n)) return CoreError::overflow("norm");
    return n;
}

Result<Vector3> cross(const Vector3& left, const Vector3& right) {
    ORVEX_CHECK(check_finite(left.data(), 3, "left"));
    ORVEX_CHECK(check_finite(right.data(), 3, "right"));
    const auto [x1, y1, z1] = left;
    const auto [x2, y2, z2] = right;
    // Each subtracted product is rounded on its own, then negated.
    const Vector3 c{
        std::fma(y1, z2, -(z1 * y2)),
        std::fma(z1, x2, -(x1 * z2)),
        std::fma(x1, y2, -(y1 * x2)),
    };
    if (!all_finite(c)) return CoreError::overflow("cross");
    return c;
}

Result<Vector3> normalized_vector(const Vector3& vector) {
    ORVEX_CHECK(check_finite(vector.data(), 3, "vector"));
    const double n = euclidean_norm(vector);
    if (!std::isfinite(n)) return CoreError::overflow("norm");
    if (n == 0.0) return CoreError::singular_geometry("normalize");
    // Three divisions, not a multiplication by 1/n: subnormal norms stay exact.
    return Vector3{vector[0] / n, vector[1] / n, vector[2] / n};
}

Result<Matrix3x3> skew(const Vector3& vector) {
    ORVEX_CHECK(check_finite(vector.data(), 3, "vector"));
    const auto [x, y, z] = vector;
    return Matrix3x3{
        0.0, -z, y,   //
        z, 0.0, -x,   //
        -y, x, 0.0,   //
    };
}

Result<Matrix3x3> matrix_multiply(const Matrix3x3& left, const Matrix3x3& right) {
    return square_product<3>(left, right);
}

Result<Matrix6x6> matrix_multiply(const Matrix6x6& left, const Matrix6x6& right) {
    return square_product<6>(left, right);
}

Result<Vector6> matrix_vector_multiply(const Matrix6x6& matrix, const Vector6& vector) {
    Vector6 out{};
    for (std::size_t i = 0; i < 6; ++i) {
        double acc = 0.0;
        for (std::size_t k = 0; k < 6; ++k) {
            const double a = matrix[6 * i + k];
            const double b = vector[k];
            if (!std::isfinite(a)) return CoreError::non_finite("matrix");
            if (!std::isfinite(b)) return CoreError::non_finite("vector");
            acc = std::fma(a, b, acc);
        }
        if (!std::isfinite(acc)) return CoreError::overflow("matrix_vector_multiply");
        out[i] = acc;
    }
    return out;
}

}  // namespace orvex
