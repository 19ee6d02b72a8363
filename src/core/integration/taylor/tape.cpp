/*
 * Records right-hand sides as tapes and evaluates them to Taylor coefficients. The tape_* builders
 * fold constants, apply identities such as x+0, x*1 and x-x, and reuse any equal node already
 * recorded, so each expression is an index into its builder's node list. taylor_tape_pair_sincos
 * freezes a node list into a TaylorTape and links each sine to the cosine of the same operand.
 * evaluate_tape then runs the tape once per order k: it computes coefficient k of every node, and
 * from the output nodes it computes coefficient k+1 of each state component, which State nodes
 * read on the next pass.
 */
#include "tape.hpp"

#include "core/memory.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace orvex {

namespace {

// Equality used for sharing. Fields that a kind does not use are ignored, so nodes that differ
// only there match. Const compares with ==, so a NaN constant never matches and always gets its
// own node.
bool same_node(const TapeNode& a, const TapeNode& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TapeKind::Const: return a.value == b.value;
        case TapeKind::Time: return true;
        case TapeKind::State:
        case TapeKind::Parameter:
        case TapeKind::Neg:
        case TapeKind::Exp:
        case TapeKind::Sin:
        case TapeKind::Cos: return a.first == b.first;
        case TapeKind::Add:
        case TapeKind::Sub:
        case TapeKind::Mul: return a.first == b.first && a.second == b.second;
        case TapeKind::PowC: return a.value == b.value && a.first == b.first;
    }
    return false;
}

// Bounds-checks the index against its own builder. constant_of and is_constant go through here, so
// every builder function rejects an index past its builder's nodes before recording anything.
const TapeNode& node_of(TapeExpr e) {
    if (e.index >= e.builder->nodes.size()) throw std::logic_error("tape operand index out of range");
    return e.builder->nodes[e.index];
}

// The constant value of an expression, when it is a constant.
std::optional<double> constant_of(TapeExpr e) {
    const TapeNode& n = node_of(e);
    if (n.kind == TapeKind::Const) return n.value;
    return std::nullopt;
}
bool is_constant(TapeExpr e, double v) {
    auto c = constant_of(e);
    return c && *c == v;
}

// The context expression only supplies the builder. The value becomes a Const node, shared with
// any equal constant already recorded.
TapeExpr yield_constant(TapeExpr context, double v) {
    return {context.builder, tape_push(*context.builder, TapeNode::constant(v))};
}
TapeExpr record(TapeExpr context, TapeNode node) { return {context.builder, tape_push(*context.builder, node)}; }

}  // namespace

// Operands of the commutative Add and Mul are put in ascending order first, so a+b and b+a find
// the same node; Sub keeps its order. The search is linear over all nodes, and the result is
// either the existing match or the index of the newly appended last node.
std::uint64_t tape_push(TapeBuilder& builder, TapeNode node) {
    if ((node.kind == TapeKind::Add || node.kind == TapeKind::Mul) && node.first > node.second) {
        std::swap(node.first, node.second);
    }
    for (std::size_t i = 0; i < builder.nodes.size(); ++i) {
        if (same_node(builder.nodes[i], node)) return i;
    }
    builder.nodes.push_back(node);
    return builder.nodes.size() - 1;
}

TapeExpr tape_leaf(TapeBuilder& builder, TapeNode node) { return {&builder, tape_push(builder, node)}; }

// Zero on either side returns the other operand unchanged, and two constants fold to one Const
// node. The result is recorded in lhs's builder.
TapeExpr tape_add(TapeExpr lhs, TapeExpr rhs) {
    if (is_constant(lhs, 0.0)) return rhs;
    if (is_constant(rhs, 0.0)) return lhs;
    auto a = constant_of(lhs), b = constant_of(rhs);
    if (a && b) return yield_constant(lhs, *a + *b);
    return record(lhs, TapeNode::binary(TapeKind::Add, lhs.index, rhs.index));
}

TapeExpr tape_sub(TapeExpr lhs, TapeExpr rhs) {
    if (is_constant(rhs, 0.0)) return lhs;
    auto a = constant_of(lhs), b = constant_of(rhs);
    if (a && b) return yield_constant(lhs, *a - *b);
    // Equal indices mean the same node, since recording shares equal nodes, so x - x folds to the
    // constant 0.
    if (lhs.index == rhs.index) return yield_constant(lhs, 0.0);
    return record(lhs, TapeNode::binary(TapeKind::Sub, lhs.index, rhs.index));
}

TapeExpr tape_mul(TapeExpr lhs, TapeExpr rhs) {
    // A zero factor on either side gives the constant 0 without recording the other operand.
    if (is_constant(lhs, 0.0) || is_constant(rhs, 0.0)) return yield_constant(lhs, 0.0);
    if (is_constant(lhs, 1.0)) return rhs;
    if (is_constant(rhs, 1.0)) return lhs;
    auto a = constant_of(lhs), b = constant_of(rhs);
    if (a && b) return yield_constant(lhs, *a * *b);
    return record(lhs, TapeNode::binary(TapeKind::Mul, lhs.index, rhs.index));
}

TapeExpr tape_neg(TapeExpr operand) {
    if (auto v = constant_of(operand)) return yield_constant(operand, -*v);
    return record(operand, TapeNode::unary(TapeKind::Neg, operand.index));
}

TapeExpr tape_powc(TapeExpr base, double exponent) {
    // x^0 gives 1 and x^1 gives x before any folding. A constant base is folded through
    // library_pow, so the folded value matches what evaluate_tape computes at order 0.
    if (exponent == 0.0) return yield_constant(base, 1.0);
    if (exponent == 1.0) return base;
    if (auto v = constant_of(base)) return yield_constant(base, library_pow(*v, exponent));
    return record(base, TapeNode::powc(base.index, exponent));
}

// Both nodes are recorded together because each one's higher-order coefficients need the other's
// (see evaluate_tape). A constant operand folds to two Const nodes instead.
SinCos tape_sin_cos(TapeExpr operand) {
    if (auto v = constant_of(operand)) {
        TapeExpr s = yield_constant(operand, std::sin(*v));
        TapeExpr c = yield_constant(operand, std::cos(*v));
        return {s, c};
    }
    TapeExpr s = record(operand, TapeNode::unary(TapeKind::Sin, operand.index));
    TapeExpr c = record(operand, TapeNode::unary(TapeKind::Cos, operand.index));
    return {s, c};
}

// Pairs each Sin node with the first Cos node of the same operand, and each Cos with the first
// such Sin. A node with no partner keeps an empty companion, and evaluate_tape throws for it at
// order 1 and above. A companion may lie after its node, because only its lower orders are read.
TaylorTape taylor_tape_pair_sincos(std::vector<TapeNode>&& nodes, const std::array<std::uint64_t, 6>& outputs) {
    TaylorTape tape;
    tape.companions.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TapeKind kind = nodes[i].kind;
        if (kind != TapeKind::Sin && kind != TapeKind::Cos) continue;
        const TapeKind wanted = kind == TapeKind::Sin ? TapeKind::Cos : TapeKind::Sin;
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            if (nodes[j].kind == wanted && nodes[j].first == nodes[i].first) {
                tape.companions[i] = j;
                break;
            }
        }
    }
    tape.nodes = std::move(nodes);
    tape.outputs = outputs;
    return tape;
}

namespace {

// Per-thread scratch: one coefficient row per node of the tape being
// evaluated; its storage only grows.
struct TapeScratch {
    std::vector<TaylorRow> rows;
    bool taken = false;
};
thread_local TapeScratch tape_scratch;

// Holds the thread's scratch for one evaluation. A nested evaluation on the same thread throws
// instead of overwriting rows in use, and the destructor releases the flag even when evaluation
// throws. resize value-initialises only the rows it adds; rows kept from an earlier tape still
// hold old values, which are overwritten before they are read.
class ScratchLease {
public:
    explicit ScratchLease(std::size_t rows) {
        if (tape_scratch.taken) throw std::logic_error("tape scratch is already in use on this thread");
        tape_scratch.taken = true;
        tape_scratch.rows.resize(rows, TaylorRow{});
    }
    ~ScratchLease() { tape_scratch.taken = false; }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    std::vector<TaylorRow>& rows() { return tape_scratch.rows; }
};

// Takes the calling thread's scratch: its destructor is registered with the
// C library on first use, which allocates, and ends the process where it
// cannot. So every thread takes it with its own storage, while memory is at
// hand, before any evaluation.
void take_tape_scratch() noexcept {
    // Kept: the access registers the destructor.
    asm volatile("" : : "r"(&tape_scratch) : "memory");
}
const ThreadStorageHook tape_scratch_hook{take_tape_scratch};

}  // namespace

void evaluate_tape(const TaylorTape& tape, double t, const double* state, const double* parameters,
                   std::size_t parameter_count, std::size_t order, TaylorCoefficientTable& table) {
    // order may equal TAYLOR_MAX_ORDER, since the last pass writes column order, which is the
    // row's last entry.
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    // Column 0 is the state and every column above it is zeroed, so columns past order stay 0.
    // With order 0 the table holds just the state.
    for (std::size_t i = 0; i < 6; ++i) {
        table[i].fill(0.0);
        table[i][0] = state[i];
    }
    const std::size_t n_nodes = tape.nodes.size();
    // Outputs are checked once, before the lease is taken and before any pass.
    for (std::uint64_t o : tape.outputs) {
        if (o >= n_nodes) throw std::logic_error("tape output index out of range");
    }
    ScratchLease lease(n_nodes);
    std::vector<TaylorRow>& v = lease.rows();
    // Pass k computes coefficient k of every node in tape order, then coefficient k+1 of each
    // state component. State nodes read column k, which pass k-1 wrote, or the state itself for k
    // = 0.
    for (std::size_t k = 0; k < order; ++k) {
        const double kd = static_cast<double>(k);
        for (std::size_t n = 0; n < n_nodes; ++n) {
            const TapeNode& node = tape.nodes[n];
            const bool has_second =
                node.kind == TapeKind::Add || node.kind == TapeKind::Sub || node.kind == TapeKind::Mul;
            const bool has_first = has_second || node.kind == TapeKind::Neg || node.kind == TapeKind::PowC ||
                                   node.kind == TapeKind::Exp || node.kind == TapeKind::Sin ||
                                   node.kind == TapeKind::Cos;
            // Operands must come before the node, which also keeps a node from reading its own
            // row. The index fields of Const, Time, State and Parameter are not row indices and
            // are checked in their own cases.
            if ((has_first && node.first >= n) || (has_second && node.second >= n)) {
                throw std::logic_error("tape operand index out of range");
            }
            const double* a = has_first ? v[node.first].data() : nullptr;
            const double* b = has_second ? v[node.second].data() : nullptr;
            double* y = v[n].data();
            double r = 0.0;
            switch (node.kind) {
                case TapeKind::Const: r = k == 0 ? node.value : 0.0; break;
                // Time is t + h in the step h: coefficient 0 is t, coefficient 1 is 1, and the
                // rest are 0.
                case TapeKind::Time: r = k == 0 ? t : (k == 1 ? 1.0 : 0.0); break;
                case TapeKind::State:
                    if (node.first > 5) throw std::logic_error("tape state index out of range");
                    r = table[node.first][k];
                    break;
                case TapeKind::Parameter:
                    if (node.first >= parameter_count) throw std::logic_error("tape parameter index out of range");
                    r = k == 0 ? parameters[node.first] : 0.0;
                    break;
                case TapeKind::Add: r = a[k] + b[k]; break;
                case TapeKind::Sub: r = a[k] - b[k]; break;
                case TapeKind::Neg: r = -a[k]; break;
                case TapeKind::Mul:
                    // Cauchy product of the two series: coefficient k of a·b is the sum of
                    // a[j]·b[k-j] for j from 0 to k.
                    for (std::size_t j = 0; j <= k; ++j) r += a[j] * b[k - j];
                    break;
                case TapeKind::Exp:
                    // From y' = a'·y: k·y[k] = sum over j = 1..k of j·a[j]·y[k-j], which reads
                    // only lower coefficients of y. Example with a = t at t = 0: y[0] = 1, y[1] =
                    // 1·1·1/1 = 1, y[2] = (1·1·1 + 2·0·1)/2 = 0.5.
                    if (k == 0) {
                        r = std::exp(a[0]);
                    } else {
                        double s = 0.0;
                        for (std::size_t j = 1; j <= k; ++j) s += (static_cast<double>(j) * a[j]) * y[k - j];
                        r = s / kd;
                    }
                    break;
                case TapeKind::PowC:
                    // From a·y' = c·a'·y: k·a[0]·y[k] = sum over j < k of (k·c −
                    // j·(c+1))·a[k-j]·y[j]. Example with a = t at t = 2 and c = 2: y[0] = 4; at k
                    // = 1, w = 2, s = 2·1·4 = 8 and r = 8/(2·1) = 4, the derivative 2t.
                    if (k == 0) {
                        r = library_pow(a[0], node.value);
                    } else {
                        const double c = node.value;
                        double s = 0.0;
                        for (std::size_t j = 0; j < k; ++j) {
                            const double w = kd * c - static_cast<double>(j) * (c + 1.0);
                            s += (w * a[k - j]) * y[j];
                        }
                        r = s / (a[0] * kd);
                    }
                    break;
                case TapeKind::Sin:
                case TapeKind::Cos:
                    // From sin' = a'·cos and cos' = −a'·sin: the sum over j = 1..k of
                    // j·a[j]·q[k-j] uses only the companion's coefficients below k. That is why
                    // the companion may come before or after this node.
                    if (k == 0) {
                        r = node.kind == TapeKind::Sin ? std::sin(a[0]) : std::cos(a[0]);
                    } else {
                        const auto& companion = tape.companions[n];
                        if (!companion) {
                            throw std::logic_error(node.kind == TapeKind::Sin
                                                       ? "sine tape nodes have a cosine companion"
                                                       : "cosine tape nodes have a sine companion");
                        }
                        const double* q = v[*companion].data();
                        double s = 0.0;
                        for (std::size_t j = 1; j <= k; ++j) s += (static_cast<double>(j) * a[j]) * q[k - j];
                        r = node.kind == TapeKind::Sin ? s / kd : -s / kd;
                    }
                    break;
            }
            y[k] = r;
        }
        // x_i' equals output i, so coefficient k+1 of x_i is coefficient k of the output divided
        // by k+1.
        for (std::size_t i = 0; i < 6; ++i) table[i][k + 1] = v[tape.outputs[i]][k] / static_cast<double>(k + 1);
    }
}

}  // namespace orvex
