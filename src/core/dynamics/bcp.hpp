// The bicircular problem ("BCP dynamics"): the CR3BP of cr3bp.hpp plus the Sun
// on a circular orbit in the same rotating frame, at rho_sun (cos t, sin t, 0)
// with t = time * omega_sun (on the +x axis at time 0). The Sun acts directly,
// -mu_sun (r - r_sun) / |r - r_sun|^3, and through its pull on the origin,
// -mu_sun r_sun / rho_sun^3. Parameters [mu, mu_sun, rho_sun, omega_sun]. The
// only model here that reads the time.
//
// Same shape as the two-body model (see kepler.hpp).
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

Status validate_bcp_dynamics(std::span<const double, 6> state, std::span<const double, 4> parameters,
                             double time);

Status bcp_dynamics_rhs(std::span<const double, 6> state, std::span<const double, 4> parameters, double time,
                        std::span<double, 6> out);

// A = [[0, I], [((G1 + D) + G2) + G3, W]]; p (6 x 4, row-major, p[4i+k]) the
// derivatives with respect to [mu, mu_sun, rho_sun, omega_sun].
Status bcp_variational_rhs(std::span<const double, 6> state, std::span<const double, 4> parameters,
                           double time, std::span<double, 36> a, std::span<double, 24> p);

// d a2 / d mu of a2 = -mu r2 / |r2|^3 for r2 relative to primary two.
Result<Vector3> bcp_primary_two_mu_derivative(const Vector3& r2, double mu);

}  // namespace orvex
