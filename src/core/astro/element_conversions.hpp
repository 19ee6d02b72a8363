// Closed-form conversions among Cartesian states, classical elements and
// modified equinoctial elements. Pure functions: each returns the six converted
// numbers or the first CoreError of its checks; none iterates. Those that take
// a mu compute in units of the problem's own (its radius, |a| or p, and mu
// near 1) where the caller's units are far from them, with the same bits
// wherever both are in range.
#pragma once

#include <cstddef>

#include "core/astro/elements.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// [a, e, i, Omega, omega, nu]; Omega, omega, nu in [0, 2 pi]. Rejects zero
// radius, angular momentum, node or eccentricity vector (SingularGeometry) and
// exactly parabolic states. Where 1 - e^2 is mostly round-off (nearly radial
// orbits), a comes from the energy and e is kept on its side of 1.
Result<ClassicalElements> cartesian_to_classical(const CartesianState& state, double mu);

// Elements must already be validated (see classical_to_cartesian_checked);
// checks only mu, the hyperbolic asymptote and the semilatus rectum.
Result<CartesianState> classical_to_cartesian(const ClassicalElements& elements, double mu);

// [p, f, g, h, k, L] with L in [-pi, pi]; any eccentricity converts.
Result<ModifiedEquinoctialElements> cartesian_to_modified_equinoctial(const CartesianState& state, double mu,
                                                                      bool retrograde);

// Full classical validation (inclination range included); L is not reduced.
Result<ModifiedEquinoctialElements> classical_to_modified_equinoctial(const ClassicalElements& elements,
                                                                      bool retrograde);

namespace detail {
// The formulas of classical_to_modified_equinoctial for elements that passed
// validate_classical_elements, at any inclination. They are odd in i: at -i
// they give the elements of the orbit of inclination i with node and
// periapsis both turned by pi.
Result<ModifiedEquinoctialElements> classical_to_modified_equinoctial_formulas(const ClassicalElements& elements,
                                                                               bool retrograde);
}  // namespace detail

Result<CartesianState> modified_equinoctial_to_cartesian(const ModifiedEquinoctialElements& elements, double mu,
                                                         bool retrograde);

// Omega and omega in [0, 2 pi]; nu carries whatever whole turns L carried.
Result<ClassicalElements> modified_equinoctial_to_classical(const ModifiedEquinoctialElements& elements,
                                                            bool retrograde);

// Index of the entry of largest magnitude; ties and NaNs go to the later index.
// `count` must be at least one.
std::size_t index_of_largest_magnitude(const double* values, std::size_t count) noexcept;

}  // namespace orvex
