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
#include <type_traits>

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

// The dimensions of the six numbers of a row: number j is a length^length[j]
// time^time[j].
struct RowDimensions {
    std::array<int, 6> length;
    std::array<int, 6> time;
};
// x, y, z, vx, vy, vz
inline constexpr RowDimensions STATE_DIMENSIONS{{1, 1, 1, 1, 1, 1}, {0, 0, 0, -1, -1, -1}};
// a (or p) and five numbers without dimension
inline constexpr RowDimensions ELEMENT_DIMENSIONS{{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};

// The length scale of a state: its largest position component.
inline double position_scale(const CartesianState& state) noexcept {
    return largest_magnitude(state[0], state[1], state[2]);
}

inline std::array<double, 6> row_in(const OwnUnits& units, const std::array<double, 6>& row,
                                    const RowDimensions& dimensions) noexcept {
    std::array<double, 6> out;
    for (std::size_t j = 0; j < 6; ++j) out[j] = units.in(row[j], dimensions.length[j], dimensions.time[j]);
    return out;
}

// An answer in own units back to the caller's: a row of dimensions `out`, or
// a Jacobian whose entry (i, j), d(out i)/d(in j), has the unit of out i over
// that of in j.
inline std::array<double, 6> answer_out(const OwnUnits& units, const std::array<double, 6>& row,
                                        const RowDimensions& out, const RowDimensions&) noexcept {
    std::array<double, 6> back;
    for (std::size_t j = 0; j < 6; ++j) back[j] = units.out(row[j], out.length[j], out.time[j]);
    return back;
}
inline Matrix6x6 answer_out(const OwnUnits& units, const Matrix6x6& jacobian, const RowDimensions& out,
                            const RowDimensions& in) noexcept {
    Matrix6x6 back;
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t j = 0; j < 6; ++j) {
            back[6 * i + j] = units.out(jacobian[6 * i + j], out.length[i] - in.length[j], out.time[i] - in.time[j]);
        }
    }
    return back;
}

// `compute(row, mu, durations...)` on the problem of `row` (dimensions `in`)
// in units of its own, where `length_scale` and mu lie near 1: lengths over
// 2^units.length and times over 2^units.time. The answer, of dimensions
// `out`, is brought back exactly; Overflow(context) where it cannot be held.
// Near enough to the problem's own units, and where a scaled input would
// leave the range (the problem's own extreme, not the units') or the scale
// itself lies below the normal doubles, the problem is computed as given.
template <class Compute, class... Durations>
auto in_own_units(const std::array<double, 6>& row, const RowDimensions& in, double length_scale, double mu,
                  const RowDimensions& out, const char* context, Compute compute, Durations... durations)
    -> decltype(compute(row, mu, durations...)) {
    static_assert((std::is_same_v<Durations, double> && ...));
    const OwnUnits units = own_units(length_scale, mu);
    if (units.native() || !std::isnormal(length_scale)) return compute(row, mu, durations...);
    const std::array<double, 6> scaled = row_in(units, row, in);
    if (!all_finite(scaled) || !(std::isfinite(units.time_in(durations)) && ...)) {
        return compute(row, mu, durations...);
    }
    auto result = compute(scaled, units.mu_in(mu), units.time_in(durations)...);
    if (!result.ok()) return result;
    const auto answer = answer_out(units, result.value(), out, in);
    if (!all_finite(answer)) return CoreError::overflow(context);
    return answer;
}

// in_own_units for a problem posed by a state, whose length scale is its radius.
template <class Compute, class... Durations>
auto state_in_own_units(const CartesianState& state, double mu, const RowDimensions& out, const char* context,
                        Compute compute, Durations... durations) {
    return in_own_units(state, STATE_DIMENSIONS, position_scale(state), mu, out, context, compute, durations...);
}

// F(row, mu, retrograde) as a compute(row, mu) of in_own_units.
template <auto F>
auto with_retrograde(bool retrograde) {
    return [retrograde](const std::array<double, 6>& row, double mu) { return F(row, mu, retrograde); };
}

}  // namespace detail

}  // namespace orvex
