// The state dynamics f(x, u) of the two Pontryagin systems under a given
// throttle and thrust direction, written once over the number type: on
// doubles for the Hamiltonian and the primer vector, on Dual<7> for the exact
// state Jacobian behind the costate equations. The value part of a dual
// evaluation runs the same expressions as the double one, bit for bit.
//
// State/costate vector (14 doubles): Cartesian [x, y, z, vx, vy, vz, m, lx,
// ly, lz, lvx, lvy, lvz, lm]; equinoctial [p, f, g, h, k, L, m, lp, lf, lg,
// lh, lk, lL, lm]. The costate of component i is component 7 + i.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "core/astro/dual.hpp"
#include "core/dynamics/pontryagin_parameters.hpp"
#include "core/linalg.hpp"

namespace orvex {

using PontryaginState = std::array<double, 14>;
using Dual7 = Dual<7>;

struct PontryaginControl {
    double throttle = 0.0;  // u in [0, 1]; exactly 1 in time-optimal mode
    Vector3 direction{};    // unit; inertial (Cartesian) or radial, transverse, normal
    double switching_function = 0.0;
};

namespace pontryagin_detail {

// The few operations the formulas need beyond + - * /, per number type.
// Square roots are taken as the power 0.5 (on duals: the power rule).
template <class T>
struct Scalar;

template <>
struct Scalar<double> {
    static double constant(double v) noexcept { return v; }
    static double power(double a, double n) noexcept { return std::pow(a, n); }
    static double root(double a) noexcept { return std::sqrt(a); }
    static double exponential(double a) noexcept { return std::exp(a); }
    static std::array<double, 2> sine_cosine(double a) noexcept { return {std::sin(a), std::cos(a)}; }
    static double quotient(double c, double b) noexcept { return c / b; }
};

template <std::size_t N>
struct Scalar<Dual<N>> {
    static Dual<N> constant(double v) noexcept { return Dual<N>::constant(v); }
    static Dual<N> power(const Dual<N>& a, double n) noexcept { return pow(a, n); }
    static Dual<N> root(const Dual<N>& a) noexcept { return sqrt_as_power(a); }
    static Dual<N> exponential(const Dual<N>& a) noexcept { return exp(a); }
    static std::array<Dual<N>, 2> sine_cosine(const Dual<N>& a) noexcept {
        const DualSinCos<N> sc = sin_cos(a);
        return {sc.sin, sc.cos};
    }
    // c / b, bit for bit as the dual rule forms it. A partial whose numerator
    // is a signed zero over a positive denominator is that zero, which the
    // division would give too: those divisions (most of them, the inputs'
    // partials being unit vectors) are skipped.
    static Dual<N> quotient(double c, const Dual<N>& b) noexcept {
        const double zero = 0.0 * b.value;
        const double denominator = b.value * b.value;
        Dual<N> out{c / b.value, {}};
        #pragma GCC unroll 8
        for (std::size_t j = 0; j < N; ++j) {
            const double numerator = zero - b.partials[j] * c;
            out.partials[j] = numerator == 0.0 && denominator > 0.0 ? numerator : numerator / denominator;
        }
        return out;
    }
};

}  // namespace pontryagin_detail

// The Gauss variational matrix of the modified equinoctial elements: rows p,
// f, g, h, k, L; columns radial, transverse, normal. Only its ten nonzero
// entries are held; `w` is the radial denominator g sin L + (f cos L + 1).
// Products with the zero entries are still formed where the matrix is used,
// as 0.0 * x, so that every sum is the full three- or six-term sum.
template <class T>
struct GaussMatrix {
    T w;
    T p_t;
    T f_r, f_t, f_n;
    T g_r, g_t, g_n;
    T h_n, k_n, l_n;
};

// `elements` holds at least p, f, g, h, k (indices 0..4); sin L and cos L are
// given.
template <class T, class Elements>
GaussMatrix<T> gauss_matrix(const Elements& elements, double mu, const T& sin_l, const T& cos_l) {
    using S = pontryagin_detail::Scalar<T>;
    const T& p = elements[0];
    const T& f = elements[1];
    const T& g = elements[2];
    const T& h = elements[3];
    const T& k = elements[4];
    const T w = g * sin_l + (f * cos_l + 1.0);
    const T s2 = (h * h + 1.0) + k * k;
    const T q = h * sin_l - k * cos_l;
    const T sq = S::root(p / mu);
    return {
        w,
        p * (sq + sq) / w,
        sq * sin_l, sq * (f + cos_l * (w + 1.0)) / w, q * (-(sq * g)) / w,
        -(cos_l * sq), sq * (g + sin_l * (w + 1.0)) / w, q * (f * sq) / w,
        cos_l * (sq * s2) / (w + w), sin_l * (sq * s2) / (w + w), sq * q / w,
    };
}

// Cartesian f(x, u): velocities, point-mass gravity plus the thrust
// acceleration (T u / m) d, and the mass flow u (-T / c).
template <class T>
std::array<T, 7> cartesian_state_dynamics(const std::array<T, 7>& x, const PontryaginParameters& parameters,
                                          const PontryaginControl& control) {
    using S = pontryagin_detail::Scalar<T>;
    const double thrust = parameters.maximum_thrust;
    const Vector3& d = control.direction;
    const T r2 = (x[0] * x[0] + x[1] * x[1]) + x[2] * x[2];
    const T r3 = S::power(r2, 1.5);
    const T cg = S::quotient(-parameters.mu, r3);
    const T a = S::quotient(thrust * control.throttle, x[6]);
    return {x[3],
            x[4],
            x[5],
            x[0] * cg + a * d[0],
            x[1] * cg + a * d[1],
            x[2] * cg + a * d[2],
            S::constant(control.throttle * ((-thrust) / parameters.exhaust_velocity))};
}

// Equinoctial f(x, u): the Gauss equations under the thrust acceleration
// (T u / m) d in radial, transverse, normal components, the Keplerian drift
// of L, and the mass flow u (-T / c) damped by exp(-1 / (1e10 m)) so that it
// vanishes as the mass goes to zero.
template <class T>
std::array<T, 7> equinoctial_state_dynamics(const std::array<T, 7>& x, const PontryaginParameters& parameters,
                                            const PontryaginControl& control) {
    using S = pontryagin_detail::Scalar<T>;
    const double mu = parameters.mu;
    const double thrust = parameters.maximum_thrust;
    const Vector3& d = control.direction;
    const auto [sin_l, cos_l] = S::sine_cosine(x[5]);
    const GaussMatrix<T> b = gauss_matrix<T>(x, mu, sin_l, cos_l);
    const T a = S::quotient(thrust * control.throttle, x[6]);
    const T ar = a * d[0];
    const T at = a * d[1];
    const T an = a * d[2];
    const T drift = b.w * (b.w * S::root(mu / S::power(x[0], 3.0)));
    return {(0.0 * ar + b.p_t * at) + 0.0 * an,
            (b.f_r * ar + b.f_t * at) + b.f_n * an,
            (b.g_r * ar + b.g_t * at) + b.g_n * an,
            (0.0 * ar + 0.0 * at) + b.h_n * an,
            (0.0 * ar + 0.0 * at) + b.k_n * an,
            ((0.0 * ar + 0.0 * at) + b.l_n * an) + drift,
            S::exponential(((-1.0) / x[6]) / 1e10) * (control.throttle * ((-thrust) / parameters.exhaust_velocity))};
}

}  // namespace orvex
