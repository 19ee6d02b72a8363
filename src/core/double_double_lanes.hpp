// Double-doubles in vector lanes: two or four independent double-doubles, hi
// parts in one vector and lo parts in another, each lane put through exactly
// the operations of the scalar DoubleDouble operators (double_double.hpp), in
// the same order. Lane-wise vector operations are IEEE double operations and
// the fused multiply-add is taken lane by lane, so each lane ends with the
// bits the scalar operator gives. In a function built for FMA (AVX and FMA:
// core/target_clones.hpp) the lanes become single instructions on four or two
// doubles at once; in the baseline build the same code runs lane by lane.
#pragma once

#include <cmath>
#include <cstddef>

#include "core/double_double.hpp"
#include "core/vector_lanes.hpp"

namespace orvex::dd_lanes {

using vector_lanes::V2;
using vector_lanes::V4;

template <class V>
constexpr std::size_t width = sizeof(V) / sizeof(double);

template <class V>
inline V splat(double x) noexcept {
    V out;
    for (std::size_t i = 0; i < width<V>; ++i) out[i] = x;
    return out;
}

// a b + c rounded once, lane by lane (one instruction per vector with FMA).
template <class V>
inline V fused(const V& a, const V& b, const V& c) noexcept {
    V out;
    for (std::size_t i = 0; i < width<V>; ++i) out[i] = std::fma(a[i], b[i], c[i]);
    return out;
}

template <class V>
inline V magnitude(const V& x) noexcept {
    V out;
    for (std::size_t i = 0; i < width<V>; ++i) out[i] = std::fabs(x[i]);
    return out;
}

// Lanes of double-doubles.
template <class V>
struct Lanes {
    V hi;
    V lo;

    static Lanes splat(const DoubleDouble& x) noexcept { return {dd_lanes::splat<V>(x.hi), dd_lanes::splat<V>(x.lo)}; }
    DoubleDouble lane(std::size_t i) const noexcept { return {hi[i], lo[i]}; }
    void set_lane(std::size_t i, const DoubleDouble& x) noexcept {
        hi[i] = x.hi;
        lo[i] = x.lo;
    }
};

template <class V>
inline Lanes<V> two_sum(const V& a, const V& b) noexcept {
    const V s = a + b;
    const V bb = s - a;
    const V e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

template <class V>
inline Lanes<V> quick_two_sum(const V& a, const V& b) noexcept {
    const V s = a + b;
    return {s, b - (s - a)};
}

template <class V>
inline Lanes<V> two_product(const V& a, const V& b) noexcept {
    const V p = a * b;
    return {p, fused(a, b, -p)};
}

template <class V>
inline Lanes<V> operator-(const Lanes<V>& a) noexcept {
    return {-a.hi, -a.lo};
}

template <class V>
inline Lanes<V> operator+(const Lanes<V>& a, const Lanes<V>& b) noexcept {
    const Lanes<V> high = two_sum(a.hi, b.hi);
    const Lanes<V> low = two_sum(a.lo, b.lo);
    const Lanes<V> s = quick_two_sum(high.hi, high.lo + low.hi);
    return quick_two_sum(s.hi, s.lo + low.lo);
}

template <class V>
inline Lanes<V> operator-(const Lanes<V>& a, const Lanes<V>& b) noexcept {
    return a + (-b);
}

template <class V>
inline Lanes<V> operator*(const Lanes<V>& a, const Lanes<V>& b) noexcept {
    const Lanes<V> p = two_product(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// By a double operand, as DoubleDouble * double.
template <class V>
inline Lanes<V> operator*(const Lanes<V>& a, double b) noexcept {
    const V lanes_b = splat<V>(b);
    const Lanes<V> p = two_product(a.hi, lanes_b);
    return quick_two_sum(p.hi, p.lo + a.lo * lanes_b);
}

template <class V>
inline Lanes<V> operator/(const Lanes<V>& a, const Lanes<V>& b) noexcept {
    const V q1 = a.hi / b.hi;
    Lanes<V> r = a - b * Lanes<V>{q1, V{}};
    const V q2 = r.hi / b.hi;
    r = r - b * Lanes<V>{q2, V{}};
    const V q3 = r.hi / b.hi;
    return quick_two_sum(q1, q2) + Lanes<V>{q3, V{}};
}

// Lanes{d, 0} * Lanes{q, 0} for finite d > 0 and q in every lane, bit for
// bit (double_double::positive_times).
template <class V>
inline Lanes<V> positive_times(const V& d, const V& q) noexcept {
    const Lanes<V> p = two_product(d, q);
    return {p.hi + V{}, p.lo + V{}};
}

// a / Lanes{d, 0} for finite a and finite d > 0 in every lane, bit for bit
// (double_double::divided_by_positive).
template <class V>
inline Lanes<V> divided_by_positive(const Lanes<V>& a, const V& d) noexcept {
    const V q1 = a.hi / d;
    Lanes<V> r = a - positive_times(d, q1);
    const V q2 = r.hi / d;
    r = r - positive_times(d, q2);
    const V q3 = r.hi / d;
    return quick_two_sum(q1, q2) + Lanes<V>{q3, V{}};
}

}  // namespace orvex::dd_lanes
