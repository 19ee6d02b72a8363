// Point-mass gravity, the term shared by the two-body, CR3BP and bicircular
// models: the acceleration -gm r / |r|^3 of a relative position and its
// gradient with respect to that position.
//
// `point_mass_gravity` is the checked operation. The model kernels use the
// unchecked pieces below on their fast path, where the distance and gm are
// in a range in which nothing can overflow; outside that range they fall back
// to the checked operation, so the errors are the same either way.
#pragma once

#include <cmath>
#include <cstddef>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

struct PointMassGravity {
    Vector3 acceleration;
    Matrix3x3 gradient;  // row i: acceleration component i; column j: position component j
};

// A zero squared distance is SingularGeometry(context), a non-finite one
// Overflow(context); so is any non-finite acceleration or gradient value, even
// when the caller needs only the acceleration. gm is not tested.
Result<PointMassGravity> point_mass_gravity(const Vector3& r, const char* context, double gm);

namespace dynamics_detail {

// (x^2 + y^2) + z^2, the squared distance of every distance test.
inline double squared_length(double x, double y, double z) noexcept { return (x * x + y * y) + z * z; }

// True when, for this squared distance and |gm|, neither the acceleration nor
// any gradient value can overflow: 1/|r|^3 <= 1e150, 1/|r|^5 <= 1e250, and
// every product stays far below the largest double.
inline bool safe_squared_distance(double r2) noexcept { return (r2 >= 1e-100) & (r2 <= 1e100); }
inline bool point_mass_in_safe_range(double r2, double gm) noexcept {
    return safe_squared_distance(r2) & (std::fabs(gm) <= 1e100);
}

// Velocities up to this size can be doubled without overflow.
inline constexpr double SAFE_VELOCITY = 1e300;

// 1 / (r2 sqrt(r2)).
inline double inverse_cube(double r2) noexcept { return 1.0 / (r2 * std::sqrt(r2)); }

// a_i = (-gm r_i) / |r|^3, unchecked.
inline Vector3 point_mass_acceleration(const Vector3& r, double inv3, double gm) noexcept {
    const double k = -gm;
    return {k * r[0] * inv3, k * r[1] * inv3, k * r[2] * inv3};
}

// g_ij = gm (3 r_i r_j / |r|^5 - delta_ij / |r|^3), unchecked. The
// off-diagonal entries subtract 0 * inv3 as well, so that an infinite inv3
// shows up as NaN in every entry.
inline void point_mass_gradient(const Vector3& r, double inv3, double inv5, double gm, Matrix3x3& g) noexcept {
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            const double delta = i == j ? 1.0 : 0.0;
            g[3 * i + j] = gm * (3.0 * r[i] * r[j] * inv5 - delta * inv3);
        }
    }
}

}  // namespace dynamics_detail

}  // namespace orvex
