// A two-body problem in units of its own.
//
// The same problem posed in other consistent units (lengths times L, times
// times T, mu times L^3 / T^2) is the same problem, but the products its
// formulas form carry high powers of L and T: in extreme units they leave the
// double range although every input and every answer is an ordinary number.
// Dividing lengths by 2^length and times by 2^time, chosen so that the
// problem's length scale and mu come near 1, is exact. `length` is even, so
// that the square roots of lengths, and of mu (a length cubed over a time
// squared), scale exactly as well: a computation whose every operation stays
// among the normal doubles in both unit systems gives the same bits in both.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/linalg.hpp"

namespace orvex::detail {

// Caller's units within this many binary orders of magnitude of a problem's
// own, in length and in time, are near enough: there even the products of
// six lengths and four inverse times keep hundreds of binary orders of room
// for the problem's own numbers. Every usual unit system (SI, kilometres,
// astronomical units, canonical units, for bodies from asteroids to the
// galaxy) lies within it.
inline constexpr int NATIVE_REACH = 64;

// The largest of three magnitudes, the scale of a position (within sqrt(3) of
// its norm) or of a velocity: formed without squares, which could leave the
// range, and without calls.
inline double largest_magnitude(double x, double y, double z) {
    double m = std::fabs(x);
    m = std::fabs(y) > m ? std::fabs(y) : m;
    return std::fabs(z) > m ? std::fabs(z) : m;
}
inline double largest_magnitude(const Vector3& v) { return largest_magnitude(v[0], v[1], v[2]); }

// ilogb of a positive finite x, without a call for normal numbers.
[[gnu::always_inline]] inline int binary_exponent(double x) {
    const int biased = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
    return biased != 0 ? biased - 1023 : std::ilogb(x);
}

struct OwnUnits {
    int length = 0;  // lengths are divided by 2^length
    int time = 0;    // times by 2^time

    // Whether the problem is computed in the caller's units as they are.
    bool native() const { return std::abs(length) <= NATIVE_REACH && std::abs(time) <= NATIVE_REACH; }

    // The binary exponent of the unit of a quantity of dimension
    // length^l time^t (l may be odd for square roots of lengths: length is even).
    int exponent(int l, int t) const { return l * length + t * time; }
    int half_length() const { return length / 2; }

    // A quantity of dimension length^l time^t into own units, and back.
    double in(double x, int l, int t) const { return std::ldexp(x, -exponent(l, t)); }
    double out(double x, int l, int t) const { return std::ldexp(x, exponent(l, t)); }

    double length_in(double x) const { return in(x, 1, 0); }
    double length_out(double x) const { return out(x, 1, 0); }
    double time_in(double x) const { return in(x, 0, 1); }
    double time_out(double x) const { return out(x, 0, 1); }
    double speed_in(double x) const { return in(x, 1, -1); }
    double speed_out(double x) const { return out(x, 1, -1); }
    double mu_in(double x) const { return in(x, 3, -2); }
    double mu_out(double x) const { return out(x, 3, -2); }

    // A three-vector of dimension length^l time^t into own units, and back.
    Vector3 vector_in(const Vector3& v, int l, int t) const { return {in(v[0], l, t), in(v[1], l, t), in(v[2], l, t)}; }
    Vector3 vector_out(const Vector3& v, int l, int t) const {
        return {out(v[0], l, t), out(v[1], l, t), out(v[2], l, t)};
    }

    CartesianState state_in(const CartesianState& s) const {
        return {length_in(s[0]), length_in(s[1]), length_in(s[2]),
                speed_in(s[3]),  speed_in(s[4]),  speed_in(s[5])};
    }
    CartesianState state_out(const CartesianState& s) const {
        return {length_out(s[0]), length_out(s[1]), length_out(s[2]),
                speed_out(s[3]),  speed_out(s[4]),  speed_out(s[5])};
    }
};

// The units in which `length_scale` (a radius, |a|, a chord) and mu lie near
// 1: lengths by the even power of two at or below the scale, times so that
// mu falls in [1/2, 2). Anything but a positive finite scale and mu gives the
// caller's units, where the computation reports its own error.
[[gnu::always_inline]] inline OwnUnits own_units(double length_scale, double mu) {
    if (!(length_scale > 0.0 && mu > 0.0 && std::isfinite(length_scale) && std::isfinite(mu))) return {};
    // Shifts of negative exponents round towards minus infinity.
    const int length = (binary_exponent(length_scale) >> 1) * 2;
    const int time = (3 * length - binary_exponent(mu)) >> 1;
    return {length, time};
}

}  // namespace orvex::detail
