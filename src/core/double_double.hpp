// DoubleDouble: an unevaluated sum hi + lo of two doubles, |lo| <= ulp(hi)/2,
// carrying about 106 bits. The error-free sums and products under it
// (two_sum, fma) make each operation good to a few units of 2^-104 of its
// result, so that a formula whose doubles would lose a few dozen bits to
// cancellation still ends within half an ulp of its true value once it is
// rounded back to a double.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace orvex {

struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;

    constexpr DoubleDouble() noexcept = default;
    // Explicit, so that a double never enters a double-double formula
    // unnoticed: a constant that is not exact in a double (1/3, pi) must be
    // written as its two parts.
    constexpr explicit DoubleDouble(double value) noexcept : hi(value) {}
    constexpr DoubleDouble(double high, double low) noexcept : hi(high), lo(low) {}

    double to_double() const noexcept { return hi + lo; }
};

// Whether two doubles, or two double-doubles part by part, are the same bits
// (a zero's sign counts).
inline bool same_bits(double a, double b) noexcept {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same_bits(const DoubleDouble& a, const DoubleDouble& b) noexcept {
    return same_bits(a.hi, b.hi) && same_bits(a.lo, b.lo);
}

namespace double_double {

// s + e = a + b exactly.
inline DoubleDouble two_sum(double a, double b) noexcept {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// s + e = a + b exactly, where |a| >= |b| or a = 0.
inline DoubleDouble quick_two_sum(double a, double b) noexcept {
    const double s = a + b;
    return {s, b - (s - a)};
}

// p + e = a b exactly.
inline DoubleDouble two_product(double a, double b) noexcept {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

}  // namespace double_double

// The double nearest a value, for code written for both kinds.
inline double to_double(double value) noexcept { return value; }
inline double to_double(const DoubleDouble& value) noexcept { return value.to_double(); }

inline DoubleDouble operator-(const DoubleDouble& a) noexcept { return {-a.hi, -a.lo}; }

inline DoubleDouble operator+(const DoubleDouble& a, const DoubleDouble& b) noexcept {
    using double_double::quick_two_sum;
    using double_double::two_sum;
    const DoubleDouble high = two_sum(a.hi, b.hi);
    const DoubleDouble low = two_sum(a.lo, b.lo);
    const DoubleDouble s = quick_two_sum(high.hi, high.lo + low.hi);
    return quick_two_sum(s.hi, s.lo + low.lo);
}

inline DoubleDouble operator-(const DoubleDouble& a, const DoubleDouble& b) noexcept { return a + (-b); }

inline DoubleDouble operator*(const DoubleDouble& a, const DoubleDouble& b) noexcept {
    const DoubleDouble p = double_double::two_product(a.hi, b.hi);
    return double_double::quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble operator/(const DoubleDouble& a, const DoubleDouble& b) noexcept {
    // Three quotient digits, each from the remainder of the ones before.
    const double q1 = a.hi / b.hi;
    DoubleDouble r = a - b * DoubleDouble(q1);
    const double q2 = r.hi / b.hi;
    r = r - b * DoubleDouble(q2);
    const double q3 = r.hi / b.hi;
    return double_double::quick_two_sum(q1, q2) + DoubleDouble(q3);
}

inline DoubleDouble& operator+=(DoubleDouble& a, const DoubleDouble& b) noexcept { return a = a + b; }

namespace double_double {

// DoubleDouble(d) * DoubleDouble(q) for finite doubles d > 0 and q, bit for
// bit: the product's cross terms d 0 + 0 q are +0, the low part of the exact
// product lies within half an ulp of its high part, so the closing
// quick_two_sum keeps both parts and only turns a zero's sign to +0.
inline DoubleDouble positive_times(double d, double q) noexcept {
    const DoubleDouble p = two_product(d, q);
    return {p.hi + 0.0, p.lo + 0.0};
}

// a / DoubleDouble(d) for a finite a and a finite d > 0, bit for bit, its
// remainders taken with positive_times.
inline DoubleDouble divided_by_positive(const DoubleDouble& a, double d) noexcept {
    const double q1 = a.hi / d;
    DoubleDouble r = a - positive_times(d, q1);
    const double q2 = r.hi / d;
    r = r - positive_times(d, q2);
    const double q3 = r.hi / d;
    return quick_two_sum(q1, q2) + DoubleDouble(q3);
}

}  // namespace double_double

// With a double operand, exact as a double-double of it: the sums and
// products of that operand's two parts, one of which is zero.
inline DoubleDouble operator+(const DoubleDouble& a, double b) noexcept { return a + DoubleDouble(b); }
inline DoubleDouble operator+(double a, const DoubleDouble& b) noexcept { return DoubleDouble(a) + b; }
inline DoubleDouble operator-(const DoubleDouble& a, double b) noexcept { return a + DoubleDouble(-b); }
inline DoubleDouble operator-(double a, const DoubleDouble& b) noexcept { return DoubleDouble(a) - b; }
inline DoubleDouble operator*(const DoubleDouble& a, double b) noexcept {
    const DoubleDouble p = double_double::two_product(a.hi, b);
    return double_double::quick_two_sum(p.hi, p.lo + a.lo * b);
}
inline DoubleDouble operator*(double a, const DoubleDouble& b) noexcept { return b * a; }
inline DoubleDouble operator/(const DoubleDouble& a, double b) noexcept { return a / DoubleDouble(b); }
inline DoubleDouble operator/(double a, const DoubleDouble& b) noexcept { return DoubleDouble(a) / b; }

// One Newton step from the double root: r + (a - r^2) / (2 r).
inline DoubleDouble sqrt(const DoubleDouble& a) noexcept {
    if (!(a.hi > 0.0)) return DoubleDouble(std::sqrt(a.hi));
    const double root = std::sqrt(a.hi);
    const DoubleDouble square = double_double::two_product(root, root);
    const double correction = ((a - square).hi) / (2.0 * root);
    return double_double::quick_two_sum(root, correction);
}

namespace double_double {

// exp x = 2^m (1 + s): x = m ln 2 + t with |t| <= ln 2 / 2, exp(t / 32) - 1
// by its series (fourteen terms reach 2^-120 there), taken up by five
// squarings, (1 + s)^2 - 1 = s (2 + s), which keep s's digits. Each squaring
// doubles the relative error: about 2^-100 in all. m = 0 below |x| = ln 2 / 2,
// where s is exp x - 1 without cancellation.
struct ScaledExponential {
    int m;
    DoubleDouble s;
};

// Whether a + b gives a back bit for bit, so that the sum may be skipped:
// a finite, its parts summing to its high part, its low part no smaller
// than 2^-900, and both parts of b within 2^-55 of it (below a quarter of
// the spacing of the doubles at a.lo, and so at a.hi): each rounding of the
// sum then returns the part of a it started from.
inline bool leaves_unchanged(const DoubleDouble& a, const DoubleDouble& b) noexcept {
    const double bound = std::fabs(a.lo) * 0x1p-55;
    return std::isfinite(a.hi) && a.hi + a.lo == a.hi && std::fabs(a.lo) >= 0x1p-900 &&
           std::fabs(b.hi) <= bound && std::fabs(b.lo) <= bound;
}

inline ScaledExponential scaled_exp(const DoubleDouble& x) noexcept {
    constexpr DoubleDouble LN2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
    const double m = std::nearbyint(x.hi / LN2.hi);
    const DoubleDouble t = (x - LN2 * DoubleDouble(m)) * DoubleDouble(0x1p-5);
    DoubleDouble term = t;
    DoubleDouble sum = t;
    // Unrolled, so that each divisor is a constant: those that are powers of
    // two become products by their exact inverses, the same roundings.
#pragma GCC unroll 13
    for (int n = 2; n <= 14; ++n) {
        term = divided_by_positive(term * t, static_cast<double>(n));
        // Each later term is smaller still (|t| < 1/90 shrinks them by 270
        // at least): once one leaves the sum as it is, all of them do.
        if (leaves_unchanged(sum, term)) break;
        sum += term;
    }
    for (int i = 0; i < 5; ++i) sum = sum * (DoubleDouble(2.0) + sum);
    return {static_cast<int>(m), sum};
}

}  // namespace double_double

// exp x; beyond the doubles' range, the double exponential (0 or infinity).
// Below |x| = 700 the scale 2^m is a normal double (|m| <= 1010), and the
// product by it is the one rounding std::ldexp gives, without the call.
inline DoubleDouble exp(const DoubleDouble& x) noexcept {
    if (!(std::fabs(x.hi) < 700.0)) return DoubleDouble(std::exp(x.hi));
    const double_double::ScaledExponential e = double_double::scaled_exp(x);
    const DoubleDouble one_plus = e.s + DoubleDouble(1.0);
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(e.m + 1023) << 52);
    return {one_plus.hi * scale, one_plus.lo * scale};
}

// exp x - 1, keeping its digits near 0.
inline DoubleDouble expm1(const DoubleDouble& x) noexcept {
    if (!(std::fabs(x.hi) < 700.0)) return DoubleDouble(std::expm1(x.hi));
    const double_double::ScaledExponential e = double_double::scaled_exp(x);
    if (e.m == 0) return e.s;
    return exp(x) - 1.0;
}

// sinh and cosh of one argument, from one exponential.
struct HyperbolicPair {
    DoubleDouble sinh;
    DoubleDouble cosh;
};

// Both from the exponential of |x|: that of a large negative x lies near
// the bottom of the doubles, where its low part is subnormal and short of
// bits, and 1 / e would carry its error into both.
inline HyperbolicPair sinh_cosh(const DoubleDouble& x) noexcept {
    const bool negative = x.hi < 0.0;
    const DoubleDouble e = exp(negative ? -x : x);
    const DoubleDouble inverse = DoubleDouble(1.0) / e;
    const DoubleDouble half{0.5};
    if (std::fabs(x.hi) >= 0.5) {
        const DoubleDouble sinh = (e - inverse) * half;
        return {negative ? -sinh : sinh, (e + inverse) * half};
    }
    // Near 0, sinh x by its series: e - 1/e would cancel.
    const DoubleDouble x2 = x * x;
    DoubleDouble term = x;
    DoubleDouble sum = x;
    for (int n = 3; n <= 27; n += 2) {
        term = double_double::divided_by_positive(term * x2, static_cast<double>((n - 1) * n));
        sum += term;
    }
    return {sum, (e + inverse) * half};
}

inline DoubleDouble sinh(const DoubleDouble& x) noexcept { return sinh_cosh(x).sinh; }
inline DoubleDouble cosh(const DoubleDouble& x) noexcept { return sinh_cosh(x).cosh; }

}  // namespace orvex
