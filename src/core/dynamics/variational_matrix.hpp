// The block form shared by the variational matrices of the uncontrolled
// models: rows 0-2 are [0 | I] (the position derivatives are the velocities),
// rows 3-5 [M | K] with M and K the acceleration gradients with respect to
// position and velocity.
#pragma once

#include <cstddef>
#include <span>

#include "core/linalg.hpp"

namespace orvex::dynamics_detail {

inline void write_variational_matrix(std::span<double, 36> a, const Matrix3x3& m, const Matrix3x3& k) noexcept {
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            a[6 * i + j] = 0.0;
            a[6 * i + 3 + j] = i == j ? 1.0 : 0.0;
            a[6 * (i + 3) + j] = m[3 * i + j];
            a[6 * (i + 3) + 3 + j] = k[3 * i + j];
        }
    }
}

// Velocity gradient of the rotating frame's Coriolis term: a_x gets +2 vy,
// a_y gets -2 vx.
inline constexpr Matrix3x3 CORIOLIS_GRADIENT{0.0, 2.0, 0.0, -2.0, 0.0, 0.0, 0.0, 0.0, 0.0};
// Position gradient of the centrifugal term: diag(1, 1, 0).
inline constexpr Matrix3x3 CENTRIFUGAL_GRADIENT{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0};

}  // namespace orvex::dynamics_detail
