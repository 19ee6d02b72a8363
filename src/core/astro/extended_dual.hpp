// ExtendedDual<N>: a dual number whose value and partials are double-doubles,
// for a formula that cancels more than its doubles can hold: evaluated on it,
// each partial ends within a few units of 2^-100 of the largest term that
// formed it. Constants enter as doubles or double-doubles.
//
// The partials are independent and each goes through the same double-double
// operations, so they are kept in vector lanes (double_double_lanes.hpp),
// four to a vector, hi and lo parts apart: partial j is lane j % 4 of
// partials[j / 4]. Each lane computes what the scalar operators would on that
// partial, so the bits do not depend on the build; lanes past N carry nothing
// that is read.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>

#include "core/double_double.hpp"
#include "core/double_double_lanes.hpp"

namespace orvex {

template <std::size_t N>
struct ExtendedDual {
    using Quad = dd_lanes::Lanes<dd_lanes::V4>;
    static constexpr std::size_t QUADS = (N + 3) / 4;

    DoubleDouble value;
    std::array<Quad, QUADS> partials{};

    DoubleDouble partial(std::size_t j) const noexcept { return partials[j / 4].lane(j % 4); }
    void set_partial(std::size_t j, const DoubleDouble& p) noexcept { partials[j / 4].set_lane(j % 4, p); }

    static ExtendedDual constant(const DoubleDouble& v) noexcept { return ExtendedDual{v, {}}; }
    static ExtendedDual variable(double v, std::size_t index) noexcept {
        ExtendedDual out{DoubleDouble(v), {}};
        out.set_partial(index, DoubleDouble(1.0));
        return out;
    }
    // f(a) for a function of value `f_value` and slope `slope` (a double or a
    // double-double) at a.value.
    template <class Slope>
    static ExtendedDual chained(const ExtendedDual& a, const DoubleDouble& f_value, const Slope& slope) noexcept {
        ExtendedDual out{f_value, {}};
        for (std::size_t q = 0; q < QUADS; ++q) out.partials[q] = a.partials[q] * lanes_of(slope);
        return out;
    }
    // a ca + b cb for factors ca and cb, with value `sum`.
    static ExtendedDual combined(const DoubleDouble& sum, const ExtendedDual& a, const DoubleDouble& ca,
                                 const ExtendedDual& b, const DoubleDouble& cb) noexcept {
        ExtendedDual out{sum, {}};
        const Quad lanes_ca = Quad::splat(ca), lanes_cb = Quad::splat(cb);
        for (std::size_t q = 0; q < QUADS; ++q) out.partials[q] = a.partials[q] * lanes_ca + b.partials[q] * lanes_cb;
        return out;
    }

private:
    // A factor as the lanes' operators take it: a double stays a double (the
    // product by a double has rounding steps of its own).
    static double lanes_of(double x) noexcept { return x; }
    static Quad lanes_of(const DoubleDouble& x) noexcept { return Quad::splat(x); }
};

template <std::size_t N>
inline ExtendedDual<N> operator+(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    ExtendedDual<N> out{a.value + b.value, {}};
    for (std::size_t q = 0; q < ExtendedDual<N>::QUADS; ++q) out.partials[q] = a.partials[q] + b.partials[q];
    return out;
}
template <std::size_t N>
inline ExtendedDual<N> operator-(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    ExtendedDual<N> out{a.value - b.value, {}};
    for (std::size_t q = 0; q < ExtendedDual<N>::QUADS; ++q) out.partials[q] = a.partials[q] - b.partials[q];
    return out;
}
template <std::size_t N>
inline ExtendedDual<N> operator-(const ExtendedDual<N>& a) noexcept {
    ExtendedDual<N> out{-a.value, {}};
    for (std::size_t q = 0; q < ExtendedDual<N>::QUADS; ++q) out.partials[q] = -a.partials[q];
    return out;
}
template <std::size_t N>
inline ExtendedDual<N> operator*(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    return ExtendedDual<N>::combined(a.value * b.value, a, b.value, b, a.value);
}
template <std::size_t N>
inline ExtendedDual<N> operator/(const ExtendedDual<N>& a, const ExtendedDual<N>& b) noexcept {
    const DoubleDouble quotient = a.value / b.value;
    return ExtendedDual<N>::combined(quotient, a, DoubleDouble(1.0) / b.value, b, -(quotient / b.value));
}
// With a constant C, a double or a double-double.
template <class C>
concept ExtendedConstant = std::same_as<C, double> || std::same_as<C, DoubleDouble>;

template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator+(const ExtendedDual<N>& a, const C& c) noexcept {
    ExtendedDual<N> out = a;
    out.value = a.value + c;
    return out;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator+(const C& c, const ExtendedDual<N>& a) noexcept {
    return a + c;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator-(const ExtendedDual<N>& a, const C& c) noexcept {
    ExtendedDual<N> out = a;
    out.value = a.value - c;
    return out;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator-(const C& c, const ExtendedDual<N>& a) noexcept {
    ExtendedDual<N> out = -a;
    out.value = c - a.value;
    return out;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator*(const ExtendedDual<N>& a, const C& c) noexcept {
    return ExtendedDual<N>::chained(a, a.value * c, c);
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator*(const C& c, const ExtendedDual<N>& a) noexcept {
    return a * c;
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator/(const ExtendedDual<N>& a, const C& c) noexcept {
    const DoubleDouble inverse = DoubleDouble(1.0) / c;
    return ExtendedDual<N>::chained(a, a.value / c, inverse);
}
template <std::size_t N, ExtendedConstant C>
inline ExtendedDual<N> operator/(const C& c, const ExtendedDual<N>& a) noexcept {
    const DoubleDouble quotient = c / a.value;
    return ExtendedDual<N>::chained(a, quotient, -(quotient / a.value));
}
template <std::size_t N>
inline ExtendedDual<N> sqrt(const ExtendedDual<N>& a) noexcept {
    const DoubleDouble root = sqrt(a.value);
    return ExtendedDual<N>::chained(a, root, 0.5 / root);
}
template <std::size_t N>
inline ExtendedDual<N> exp(const ExtendedDual<N>& a) noexcept {
    const DoubleDouble e = exp(a.value);
    return ExtendedDual<N>::chained(a, e, e);
}
template <std::size_t N>
inline ExtendedDual<N> sinh(const ExtendedDual<N>& a) noexcept {
    const HyperbolicPair p = sinh_cosh(a.value);
    return ExtendedDual<N>::chained(a, p.sinh, p.cosh);
}
template <std::size_t N>
inline ExtendedDual<N> cosh(const ExtendedDual<N>& a) noexcept {
    const HyperbolicPair p = sinh_cosh(a.value);
    return ExtendedDual<N>::chained(a, p.cosh, p.sinh);
}

}  // namespace orvex
