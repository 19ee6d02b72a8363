// The three ways two-body mechanics writes down an orbit, and the rules every
// operation applies when it is handed one.
//
//   CartesianState              x, y, z, vx, vy, vz
//   ClassicalElements           a, e, i, Omega, omega, nu   (a > 0 for e < 1, a < 0 for e > 1)
//   ModifiedEquinoctialElements p, f, g, h, k, L            (read with a retrograde flag)
//
// All three are plain arrays of six doubles; units follow the caller's mu.
// The retrograde flag is never stored: it travels beside the elements and
// selects the retrograde factor I (+1 prograde, -1 retrograde).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "core/astro/own_units.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

using ClassicalElements = std::array<double, 6>;
using ModifiedEquinoctialElements = std::array<double, 6>;

// 2^-49, eight machine epsilons: how close the equinoctial set may come to its
// singular inclination (i = pi prograde, i = 0 retrograde).
inline constexpr double EQUINOCTIAL_SINGULARITY_THRESHOLD = 1.7763568394002505e-15;

// +1 for the prograde equinoctial set, -1 for the retrograde one.
inline constexpr double retrograde_factor(bool retrograde) noexcept { return retrograde ? -1.0 : 1.0; }

// The six values unchanged when all are finite, else Overflow(context).
Result<std::array<double, 6>> ensure_finite_state(const std::array<double, 6>& values, const char* context);

// First failing rule: NonFinite("elements"); Invalid("eccentricity") for e < 0;
// Invalid("elements") for a == 0 or e == 1 (parabolic) and for a broken sign
// convention. Angles, the inclination included, are not range-tested.
Status validate_classical_elements(const ClassicalElements& elements);

// Invalid("inclination", "must lie in 0..=pi") unless 0 <= i <= pi. Run it only
// after validate_classical_elements has passed.
Status check_inclination_range(double inclination);

// validate_classical_elements, check_inclination_range, classical_to_cartesian.
Result<CartesianState> classical_to_cartesian_checked(const ClassicalElements& elements, double mu);

// The in-plane unit vectors of the equinoctial frame,
//   f-hat = (h^2 + (1 - k^2), 2 k h, -2 I k) / s2
//   g-hat = (2 I k h, I ((k^2 + 1) - h^2), 2 h) / s2
// with s2 = 1 + h^2 + k^2 supplied by the caller (each conversion sums it in
// its own order). One formula for values (T = double) and for exact
// derivatives (T = Dual<N>, whose constants T{c} carry zero partials).
template <class T>
struct EquinoctialFrameOf {
    std::array<T, 3> f_hat;
    std::array<T, 3> g_hat;
};
using EquinoctialFrame = EquinoctialFrameOf<double>;

template <class T>
inline EquinoctialFrameOf<T> equinoctial_frame(const T& h, const T& k, const T& retrograde_factor, const T& s2) noexcept {
    const T one{1.0};
    const T two{2.0};
    const T& in = retrograde_factor;
    const T hh = h * h;
    const T kk = k * k;
    return {{(hh + (one - kk)) / s2, (two * k * h) / s2, (-two * in * k) / s2},
            {(two * in * k * h) / s2, (in * ((kk + one) - hh)) / s2, (two * h) / s2}};
}

namespace detail {

// in_own_units for compute(state, mu, durations...), in the element units
// of the state's largest position component; the answer comes back by
// `back` (answer_out with its dimensions).
template <class Compute, class Back, class... Durations>
auto state_in_own_units(Compute compute, const Back& back, const CartesianState& state, double mu,
                        const Durations&... durations) {
    return in_own_units(element_units(position_scale(state), mu), compute, back, given(state, STATE_DIMENSIONS),
                        given(mu, GRAVITATIONAL_PARAMETER), given(durations, TIME)...);
}

// in_own_units for compute(elements, mu), in the element units of
// `length_scale` (|a| or p).
template <class Compute, class Back>
auto elements_in_own_units(double length_scale, Compute compute, const Back& back,
                           const std::array<double, 6>& elements, double mu) {
    return in_own_units(element_units(length_scale, mu), compute, back, given(elements, ELEMENT_DIMENSIONS),
                        given(mu, GRAVITATIONAL_PARAMETER));
}

// F(row, mu, retrograde) as a compute(row, mu) of in_own_units.
template <auto F>
auto with_retrograde(bool retrograde) {
    return [retrograde](const std::array<double, 6>& row, double mu) { return F(row, mu, retrograde); };
}

}  // namespace detail

}  // namespace orvex
