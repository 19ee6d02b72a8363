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
//
// How a function gets this. Write its computation for the units given, as a
// function that returns a Result<T> (its answer, or the CoreError it meets),
// name the dimension of every input and of its answer (a Dimension, or a
// table of them for an array), pick its units with `own_units(length_scale,
// mu)`, and hand both to `in_own_units`:
//
//     const OwnUnits units = own_units(position_scale(state), mu);
//     return in_own_units(units, compute, answer_out(STATE_DIMENSIONS, "name"),
//                         given(state, STATE_DIMENSIONS), given(mu, GRAVITATIONAL_PARAMETER));
//
// A `given` holds references to its number and its dimension, so it lives
// only within the full expression that makes it, as here: never keep one.
//
// Near the caller's units (`native()`) it runs as given. Elsewhere it runs on
// the scaled inputs, unless one of them would lose its digits there (`kept`,
// judged by dimension in `scales`), and the answer comes back exactly, or as
// Overflow where a double cannot hold it. A Jacobian comes back with
// `jacobian_out`, each entry in its row's unit over its column's; an answer
// that is not an array, with a `back` of its own (see transfers.cpp,
// lambert.cpp). The element conversions (elements.hpp) are the plainest use.
//
// Which units a new function takes:
// - a problem with a length scale and mu: `own_units` of that scale (the
//   larger radius, the chord, |a|, the largest position component), as the
//   transfers, Lambert and the Sims-Flanagan Jacobian do;
// - a problem that squares its positions (the element conversions, and
//   everything built on them): `element_units`, which refuses scales below
//   the normal doubles;
// - an analytic propagation, given the r0 it formed from its squares:
//   `propagation_units` (also the inline fast path and the frame of
//   two_body.hpp);
// - a problem of an initial state that forms no r0 of its own and inverts
//   matrices of its arc (the Reynolds matrix, MIMA2's orbit): `matrix_units`,
//   from the radius taken without squaring;
// - a problem of speeds without mu (MIMA), or a flight with a time unit of
//   its own (MIMA2's impulses): `speed_units`.
//
// The universal-variable solve keeps a test of its own beside native()
// (`native_radius`).
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex::detail {

// Caller's units within this many binary orders of magnitude of a problem's
// own, in length and in time, are near enough: there even the products of
// six lengths and four inverse times keep hundreds of binary orders of room
// for the problem's own numbers. Every usual unit system (SI, kilometres,
// astronomical units, canonical units, for bodies from asteroids to the
// galaxy) lies within it.
inline constexpr int NATIVE_REACH = 64;

// The universal anomaly chi is a square root of a length, and the universal
// solve starts, brackets and stops its iteration at fixed values of it: the
// step test's floor of 1 is absolute. Far below r0 = 1 that would stop the
// iteration while chi is still far from its root; below r0 = 2^-8 the
// problem is solved in its own units, where r0 and mu lie near 1.
inline constexpr int SMALLEST_NATIVE_RADIUS_EXPONENT = -8;

// The dimension of a quantity: length^(root_length / 2) time^time. Counted in
// square roots of a length, so that the universal anomaly (one root) and
// sqrt(mu) (three) have dimensions too. (The tests' tests/unit_systems.py
// counts whole lengths instead: a length is (1, 0) there, mu (3, -2).)
// Form a dimension from the named ones by products and quotients rather
// than by its two numbers: {2, -2} is an acceleration, while an energy per
// unit mass is SPEED * SPEED, {4, -2}.
struct Dimension {
    int root_length;
    int time;

    constexpr bool operator==(const Dimension&) const = default;
};
inline constexpr Dimension operator*(Dimension a, Dimension b) {
    return {a.root_length + b.root_length, a.time + b.time};
}
inline constexpr Dimension operator/(Dimension a, Dimension b) {
    return {a.root_length - b.root_length, a.time - b.time};
}

inline constexpr Dimension NO_DIMENSION{0, 0};
inline constexpr Dimension ROOT_LENGTH{1, 0};
inline constexpr Dimension LENGTH{2, 0};
inline constexpr Dimension TIME{0, 1};
inline constexpr Dimension SPEED{2, -1};
inline constexpr Dimension ACCELERATION{2, -2};  // also a thrust: masses are not scaled
inline constexpr Dimension GRAVITATIONAL_PARAMETER{6, -2};
inline constexpr Dimension RECIPROCAL_LENGTH{-2, 0};
static_assert(LENGTH == ROOT_LENGTH * ROOT_LENGTH && SPEED == LENGTH / TIME && ACCELERATION == SPEED / TIME &&
              GRAVITATIONAL_PARAMETER == LENGTH * LENGTH * ACCELERATION && RECIPROCAL_LENGTH == NO_DIMENSION / LENGTH);

// The dimensions of the numbers of an array, in order.
template <std::size_t N>
using Dimensions = std::array<Dimension, N>;

// x, y, z, vx, vy, vz
inline constexpr Dimensions<6> STATE_DIMENSIONS{LENGTH, LENGTH, LENGTH, SPEED, SPEED, SPEED};
// a (or p) and five numbers without dimension
inline constexpr Dimensions<6> ELEMENT_DIMENSIONS{LENGTH,       NO_DIMENSION, NO_DIMENSION,
                                                  NO_DIMENSION, NO_DIMENSION, NO_DIMENSION};

// The largest of three magnitudes, the scale of a position (within sqrt(3) of
// its norm) or of a velocity: formed without squares, which could leave the
// range, and without calls.
inline double largest_magnitude(double x, double y, double z) {
    double m = std::fabs(x);
    m = std::fabs(y) > m ? std::fabs(y) : m;
    return std::fabs(z) > m ? std::fabs(z) : m;
}
inline double largest_magnitude(const Vector3& v) { return largest_magnitude(v[0], v[1], v[2]); }

// The length scale of a state: its largest position component.
inline double position_scale(const CartesianState& state) noexcept {
    return largest_magnitude(state[0], state[1], state[2]);
}

// ilogb of a finite nonzero x (of either sign), read from its exponent field
// where x is normal, without the library call.
[[gnu::always_inline]] inline int binary_exponent(double x) noexcept {
    const int biased = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
    return biased != 0 ? biased - 1023 : std::ilogb(x);
}

// Whether scaling kept a number's digits: the scaled number is a normal
// double, or the number as it was (a zero, or a number without dimension).
inline bool kept(double given, double scaled) { return std::isnormal(scaled) || scaled == given; }

class OwnUnits;
OwnUnits own_units(double length_scale, double mu);
OwnUnits speed_units(double speed_scale, int time);

// Units of a problem's own: lengths divided by 2^length (length even), times
// by 2^time. Made only by own_units() and speed_units(), from others by
// within() and with_time(), or default: the caller's units.
class OwnUnits {
public:
    OwnUnits() = default;

    // Whether the problem is computed in the caller's units as they are.
    bool native() const { return std::abs(length_) <= NATIVE_REACH && std::abs(time_) <= NATIVE_REACH; }
    // Whether the universal solve, whose chi starts and stops at fixed
    // values, runs in the caller's units from the radius r0.
    bool native_radius(double r0) const {
        return native() && binary_exponent(r0) >= SMALLEST_NATIVE_RADIUS_EXPONENT;
    }
    // Whether these are the caller's units themselves.
    bool callers() const { return length_ == 0 && time_ == 0; }

    // These units within `inner`, units of the problem already scaled by these.
    OwnUnits within(const OwnUnits& inner) const { return {length_ + inner.length_, time_ + inner.time_}; }
    // These units' lengths with times by 2^time.
    OwnUnits with_time(int time) const { return {length_, time}; }

    // The binary exponent of the unit of a quantity of dimension d.
    int exponent(Dimension d) const { return d.root_length * (length_ / 2) + d.time * time_; }

    // A quantity of dimension d into these units, and back.
    double in(double x, Dimension d) const { return std::ldexp(x, -exponent(d)); }
    double out(double x, Dimension d) const { return std::ldexp(x, exponent(d)); }

    // An array of quantities, one dimension each (a table), or all of one.
    template <std::size_t N>
    std::array<double, N> in(const std::array<double, N>& v, const Dimensions<N>& d) const {
        std::array<double, N> r;
        for (std::size_t i = 0; i < N; ++i) r[i] = in(v[i], d[i]);
        return r;
    }
    template <std::size_t N>
    std::array<double, N> out(const std::array<double, N>& v, const Dimensions<N>& d) const {
        std::array<double, N> r;
        for (std::size_t i = 0; i < N; ++i) r[i] = out(v[i], d[i]);
        return r;
    }
    template <std::size_t N>
    std::array<double, N> in(const std::array<double, N>& v, Dimension d) const {
        std::array<double, N> r;
        for (std::size_t i = 0; i < N; ++i) r[i] = in(v[i], d);
        return r;
    }
    template <std::size_t N>
    std::array<double, N> out(const std::array<double, N>& v, Dimension d) const {
        std::array<double, N> r;
        for (std::size_t i = 0; i < N; ++i) r[i] = out(v[i], d);
        return r;
    }

    CartesianState state_in(const CartesianState& s) const { return in(s, STATE_DIMENSIONS); }
    CartesianState state_out(const CartesianState& s) const { return out(s, STATE_DIMENSIONS); }

private:
    OwnUnits(int length, int time) : length_(length), time_(time) {}
    friend OwnUnits own_units(double length_scale, double mu);
    friend OwnUnits speed_units(double speed_scale, int time);

    int length_ = 0;  // even
    int time_ = 0;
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

// For a problem of speeds without a gravitational parameter (time 0: times
// as given), or for a flight whose time unit is 2^time and whose speeds have
// the scale `speed_scale` (the impulses of a transfer): lengths by the even
// power of two at or below speed_scale 2^time, so that such a speed lies in
// [1, 4). Zero or anything not finite leaves speeds about as given.
inline OwnUnits speed_units(double speed_scale, int time = 0) {
    const int length = speed_scale > 0.0 && std::isfinite(speed_scale) ? binary_exponent(speed_scale) + time : time;
    return {(length >> 1) * 2, time};
}

// The units of an analytic propagation from `state` under mu, r0 the root of
// its squared norm in the caller's units, as the propagation formed it:
// those of r0. Where the squares leave the doubles (a position beyond about
// 2^511), r0 is infinite, and the largest position component, formed
// without squares, gives them instead. Cheap enough for the inline fast path.
[[gnu::always_inline]] inline OwnUnits propagation_units(const CartesianState& state, double r0, double mu) {
    return own_units(std::isfinite(r0) ? r0 : position_scale(state), mu);
}

// own_units for a problem that squares its positions (the element
// conversions), whose length scale is a position's (a component, or |a| or p
// of its orbit), as long as that scale is a normal double. Below the normal
// doubles a position's squares underflow to zero, and such a problem is
// refused as posed, in the caller's units.
inline OwnUnits element_units(double scale, double mu) {
    return std::isnormal(scale) ? own_units(scale, mu) : OwnUnits{};
}

// The units of an arc from `state` whose matrices get inverted (the Reynolds
// matrix, MIMA2's system), for a problem that forms no r0 of its own: those
// of its radius, taken without squaring (so they can differ from
// propagation_units where r0's squares round or leave the doubles).
inline OwnUnits matrix_units(const CartesianState& state, double mu) {
    return own_units(std::hypot(state[0], state[1], state[2]), mu);
}

// An input of a computation and its dimension: a number (a Dimension), or an
// array (a Dimensions table, or one Dimension for all its numbers). It holds
// references, so it lives only within the full expression that makes it (an
// argument of in_own_units or scales): kept beyond, it would name a
// temporary that is gone.
template <class T, class D>
struct Given {
    const T& value;
    const D& dimension;
};
template <class T, class D>
Given<T, D> given(const T& value, const D& dimension) {
    return {value, dimension};
}

// Each number of an input with its dimension: f(x, d).
template <class F>
void for_each_number(const Given<double, Dimension>& input, F f) {
    f(input.value, input.dimension);
}
template <std::size_t N, class F>
void for_each_number(const Given<std::array<double, N>, Dimension>& input, F f) {
    for (const double x : input.value) f(x, input.dimension);
}
template <std::size_t N, class F>
void for_each_number(const Given<std::array<double, N>, Dimensions<N>>& input, F f) {
    for (std::size_t i = 0; i < N; ++i) f(input.value[i], input.dimension[i]);
}
template <class T>
constexpr std::size_t numbers_in() {
    if constexpr (std::is_same_v<T, double>) {
        return 1;
    } else {
        return std::tuple_size_v<T>;
    }
}

// Whether a computation on these inputs runs in `units`: they are not the
// caller's own, and the inputs keep their digits there. Digits are judged by
// dimension: the largest magnitude among the inputs' numbers of one
// dimension (the components of positions, say, of both ends) must be kept.
// A number far below its dimension's largest is a small part of the problem,
// not a scale of its own.
template <class... T, class... D>
[[gnu::noinline]] bool scales(const OwnUnits& units, const Given<T, D>&... inputs) {
    if (units.native()) return false;
    constexpr std::size_t COUNT = (numbers_in<T>() + ...);
    std::array<Dimension, COUNT> dimensions;
    std::array<double, COUNT> largest;
    std::size_t n = 0;
    const auto take = [&](double x, Dimension d) {
        const double magnitude = std::fabs(x);
        for (std::size_t k = 0; k < n; ++k) {
            if (dimensions[k].root_length == d.root_length && dimensions[k].time == d.time) {
                // A NaN, once met, stays the largest: it keeps nothing.
                if (!std::isnan(largest[k]) && !(magnitude <= largest[k])) largest[k] = magnitude;
                return;
            }
        }
        dimensions[n] = d;
        largest[n] = magnitude;
        ++n;
    };
    (for_each_number(inputs, take), ...);
    for (std::size_t k = 0; k < n; ++k) {
        if (!kept(largest[k], units.in(largest[k], dimensions[k]))) return false;
    }
    return true;
}

// A Jacobian (row-major, rows.size() by columns.size()) formed in `units`
// brought back to the caller's: entry (i, j), d(row i)/d(column j), has the
// unit of row i over that of column j. `rows` and `columns` are indexable by
// position (a Dimensions table, or any type with size() and operator[]).
template <class Rows, class Columns>
void jacobian_out(const OwnUnits& units, std::span<double> jacobian, const Rows& rows, const Columns& columns) {
    const std::size_t n = columns.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            jacobian[n * i + j] = units.out(jacobian[n * i + j], rows[i] / columns[j]);
        }
    }
}

// A transition matrix of the state formed in `units`, in the caller's.
inline Matrix6x6 transition_matrix_out(const OwnUnits& units, Matrix6x6 phi) {
    jacobian_out(units, phi, STATE_DIMENSIONS, STATE_DIMENSIONS);
    return phi;
}

// The usual way back for an answer that is an array: its numbers of
// dimensions `rows` (an answer row), or with `columns` too, a Jacobian;
// Overflow(context) where a double cannot hold it.
template <std::size_t R, std::size_t C = 0>
struct AnswerOut {
    const Dimensions<R>* rows;     // tables of static storage, not copied per call
    const Dimensions<C>* columns;  // none for an answer row
    const char* context;

    template <std::size_t N>
    Result<std::array<double, N>> operator()(const OwnUnits& units, std::array<double, N> answer) const {
        if constexpr (C == 0) {
            answer = units.out(answer, *rows);
        } else {
            static_assert(N == R * C);
            jacobian_out(units, answer, *rows, *columns);
        }
        if (!all_finite(answer)) return CoreError::overflow(context);
        return answer;
    }
};

// The same for an answer that is one number of dimension `dimension`.
struct NumberOut {
    Dimension dimension;
    const char* context;

    Result<double> operator()(const OwnUnits& units, double answer) const {
        answer = units.out(answer, dimension);
        if (!std::isfinite(answer)) return CoreError::overflow(context);
        return answer;
    }
};
inline NumberOut answer_out(Dimension dimension, const char* context) { return {dimension, context}; }
template <std::size_t R>
AnswerOut<R> answer_out(const Dimensions<R>& rows, const char* context) {
    return {&rows, nullptr, context};
}
template <std::size_t R, std::size_t C>
AnswerOut<R, C> answer_out(const Dimensions<R>& rows, const Dimensions<C>& columns, const char* context) {
    return {&rows, &columns, context};
}

// Whether T is a Result<U>, and whether `back` brings such a result's value
// back as the same Result.
template <class T>
inline constexpr bool is_result = false;
template <class T>
inline constexpr bool is_result<Result<T>> = true;
template <class Answer, class Back>
constexpr bool brings_back() {
    if constexpr (is_result<Answer>) {
        return std::is_invocable_r_v<Answer, Back&, const OwnUnits&, typename Answer::value_type>;
    } else {
        return true;  // the computation's own assertion tells
    }
}

// `compute(inputs...)` in `units`: as given where those are the caller's
// own or an input would lose its digits in them (there the computation meets
// the problem's own extreme, not the units'); else on the inputs scaled, its
// answer brought back by `back(units, answer)`, which returns the answer in
// the caller's units or the error of one that a double cannot hold.
template <class Compute, class Back, class... T, class... D>
auto in_own_units(const OwnUnits& units, Compute compute, Back back, const Given<T, D>&... inputs)
    -> decltype(compute(inputs.value...)) {
    using Answer = decltype(compute(inputs.value...));
    static_assert(is_result<Answer>, "in_own_units: the computation must return a Result<T>, its answer or its error");
    static_assert(brings_back<Answer, Back>(),
                  "in_own_units: back(units, answer) must return the computation's Result<T> (see answer_out)");
    if (units.native() || !scales(units, inputs...)) return compute(inputs.value...);
    auto answer = compute(units.in(inputs.value, inputs.dimension)...);
    if (!answer.ok()) return answer;
    return back(units, std::move(answer).value());
}

}  // namespace orvex::detail
