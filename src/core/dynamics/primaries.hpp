// The two primaries shared by the CR3BP and the bicircular model: primary one
// (mass fraction 1 - mu) at (-mu, 0, 0), primary two (mass fraction mu) at
// (1 - mu, 0, 0) in the rotating frame. Internal to the dynamics directory.
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "core/linalg.hpp"
#include "model_checks.hpp"
#include "point_mass_gravity.hpp"
#include "variational_matrix.hpp"

namespace orvex::dynamics_detail {

// Error contexts of the two distances of one model.
struct PrimaryContexts {
    const char* one;
    const char* two;
};

// Positions relative to the primaries, r1 = (x + mu, y, z) and r2 = (x + mu - 1,
// y, z), and their squared lengths.
struct Primaries {
    Vector3 r1;
    Vector3 r2;
    double d1sq;
    double d2sq;
};

// Builds the relative positions and tests both distances (primary one first).
inline ModelCheck locate_primaries(std::span<const double, 6> s, double mu, const PrimaryContexts& contexts,
                                   Primaries& out) noexcept {
    const double q = s[0] + mu;
    out.r1 = {q, s[1], s[2]};
    out.r2 = {q - 1.0, s[1], s[2]};
    out.d1sq = squared_length(out.r1[0], out.r1[1], out.r1[2]);
    out.d2sq = squared_length(out.r2[0], out.r2[1], out.r2[2]);
    ORVEX_CHECKED(check_squared_distance(out.d1sq, contexts.one));
    return check_squared_distance(out.d2sq, contexts.two);
}

// The two point-mass accelerations, as point_mass_gravity gives them (errors
// included, primary one first): directly when both distances are in the safe
// range, else through the checked operation.
Status primary_accelerations_checked(const Primaries& p, double mu, const PrimaryContexts& contexts, Vector3& a1,
                                     Vector3& a2);
inline Status primary_accelerations(const Primaries& p, double mu, const PrimaryContexts& contexts, Vector3& a1,
                                    Vector3& a2) {
    const double gm1 = 1.0 - mu;
    if (point_mass_in_safe_range(p.d1sq, gm1) && point_mass_in_safe_range(p.d2sq, mu)) [[likely]] {
        a1 = point_mass_acceleration(p.r1, inverse_cube(p.d1sq), gm1);
        a2 = point_mass_acceleration(p.r2, inverse_cube(p.d2sq), mu);
        return ok_status();
    }
    return primary_accelerations_checked(p, mu, contexts, a1, a2);
}

// (G1 + D) + G2, element by element: the position gradient of the rotating
// two-primary acceleration.
Status primary_position_gradient(const Primaries& p, double mu, const PrimaryContexts& contexts,
                                 Matrix3x3& m);

// 1 / |r|^3 and 1 / |r|^5 of both primaries' distances.
struct PrimaryInversePowers {
    double inv3_1, inv5_1, inv3_2, inv5_2;
};

// (G1 + D) + G2 as primary_position_gradient forms it, for distances in the
// safe range of point-mass gravity, where its tests cannot fail (mu is in
// [0, 1]); returns the inverse powers it used.
inline PrimaryInversePowers primary_position_gradient_in_safe_range(const Primaries& p, double mu,
                                                                    Matrix3x3& m) noexcept {
    const double inv3_1 = inverse_cube(p.d1sq), inv3_2 = inverse_cube(p.d2sq);
    const PrimaryInversePowers powers{inv3_1, inv3_1 / p.d1sq, inv3_2, inv3_2 / p.d2sq};
    Matrix3x3 g1, g2;
    point_mass_gradient(p.r1, powers.inv3_1, powers.inv5_1, 1.0 - mu, g1);
    point_mass_gradient(p.r2, powers.inv3_2, powers.inv5_2, mu, g2);
    for (std::size_t i = 0; i < 9; ++i) m[i] = (g1[i] + CENTRIFUGAL_GRADIENT[i]) + g2[i];
    return powers;
}

// d a1 / d mu from r1 = (x + mu, y, z) and its inverse powers, unchecked.
inline void primary_one_mu_terms(const Vector3& r1, double inv3, double inv5, double gm1, Vector3& out) noexcept {
    const double q = r1[0];
    for (std::size_t j = 0; j < 3; ++j) {
        const double delta = j == 0 ? 1.0 : 0.0;
        out[j] = r1[j] * inv3 - gm1 * (delta * inv3 - 3.0 * r1[j] * q * inv5);
    }
}

// d a1 / d mu of a1 = -(1 - mu) r1 / |r1|^3, primary one moving with mu along +x.
Status primary_one_mu_derivative(std::span<const double, 6> state, double mu, const char* context,
                                 Vector3& out);

}  // namespace orvex::dynamics_detail
