// Expression tapes: a right-hand side recorded once as a flat list of
// elementary operations (each node refers only to earlier nodes), with
// constant folding, algebraic identities and sharing of equal subexpressions
// applied while recording. The tape is then evaluated order by order to the
// Taylor coefficients of the solution through the current state.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvex {

// The mathematics library's pow, always called: the compiler would otherwise
// turn pow(x, -1.0) into 1.0 / x, which is not always the library's result.
inline double library_pow(double base, double exponent) {
#if defined(__GNUC__)
    __asm__("" : "+g"(exponent));
#endif
    return std::pow(base, exponent);
}

// Highest Taylor order a coefficient row holds.
inline constexpr std::size_t TAYLOR_MAX_ORDER = 24;
// Entry [i][k]: the k-th normalised Taylor coefficient (k-th derivative / k!)
// of state component i (x, y, z, vx, vy, vz); column 0 is the state.
using TaylorRow = std::array<double, TAYLOR_MAX_ORDER + 1>;
using TaylorCoefficientTable = std::array<TaylorRow, 6>;

enum class TapeKind : std::uint8_t { Const, Time, State, Parameter, Add, Sub, Mul, Neg, PowC, Exp, Sin, Cos };

struct TapeNode {
    TapeKind kind = TapeKind::Const;
    std::uint64_t first = 0;   // operand, or the State / Parameter index
    std::uint64_t second = 0;  // second operand of Add, Sub, Mul
    double value = 0.0;        // Const value, PowC exponent

    static TapeNode constant(double v) { return {TapeKind::Const, 0, 0, v}; }
    static TapeNode time() { return {TapeKind::Time, 0, 0, 0.0}; }
    static TapeNode state(std::uint64_t i) { return {TapeKind::State, i, 0, 0.0}; }
    static TapeNode parameter(std::uint64_t j) { return {TapeKind::Parameter, j, 0, 0.0}; }
    static TapeNode binary(TapeKind kind, std::uint64_t a, std::uint64_t b) { return {kind, a, b, 0.0}; }
    static TapeNode unary(TapeKind kind, std::uint64_t a) { return {kind, a, 0, 0.0}; }
    static TapeNode powc(std::uint64_t base, double exponent) { return {TapeKind::PowC, base, 0, exponent}; }
};

// A tape under construction; confined to the recording thread.
struct TapeBuilder {
    std::vector<TapeNode> nodes;
};

// A recorded expression: its builder and the node holding its value.
struct TapeExpr {
    TapeBuilder* builder;
    std::uint64_t index;
};

// A finished, immutable tape.
struct TaylorTape {
    std::vector<TapeNode> nodes;
    // For a Sin node the Cos node of the same operand and vice versa.
    std::vector<std::optional<std::uint64_t>> companions;
    // outputs[i]: the node holding dx_i/dt.
    std::array<std::uint64_t, 6> outputs{};
};

// Returns an existing equal node or appends this one (Add and Mul operands in
// index order).
std::uint64_t tape_push(TapeBuilder& builder, TapeNode node);
TapeExpr tape_leaf(TapeBuilder& builder, TapeNode node);
TapeExpr tape_add(TapeExpr lhs, TapeExpr rhs);
TapeExpr tape_sub(TapeExpr lhs, TapeExpr rhs);
TapeExpr tape_mul(TapeExpr lhs, TapeExpr rhs);
TapeExpr tape_neg(TapeExpr operand);
TapeExpr tape_powc(TapeExpr base, double exponent);
struct SinCos {
    TapeExpr sine;
    TapeExpr cosine;
};
SinCos tape_sin_cos(TapeExpr operand);
TaylorTape taylor_tape_pair_sincos(std::vector<TapeNode>&& nodes, const std::array<std::uint64_t, 6>& outputs);

// Generic evaluation of any tape: fills the table with the coefficients of
// orders 0..order (zeros above) through the state at time t. Unchecked: the
// caller has validated the point. Uses the calling thread's scratch, which
// grows with the largest tape and is never shrunk in capacity.
void evaluate_tape(const TaylorTape& tape, double t, const double* state, const double* parameters,
                   std::size_t parameter_count, std::size_t order, TaylorCoefficientTable& table);

}  // namespace orvex
