// Checks of the Taylor integrator's core that Python cannot reach: the
// recorded tapes node by node, the recording rules, the coefficient
// recurrences on known series, the straight-line evaluations against the
// generic tape evaluator bit for bit, the two-body, CR3BP and BCP steppers
// with their axes in vector lanes against the coefficient table's path bit
// for bit, the order and step rules with the
// integrator's counts, the option checks, and no heap allocation in the
// integration loop.
//
// Usage: taylor_checks GROUP; prints one line per failed check and exits 1
// if any failed.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "core/integration/taylor/integrator.hpp"
#include "core/integration/taylor/tape.hpp"
#include "core/propagation/taylor_kepler.hpp"
#include "core/propagation/taylor_series.hpp"
#include "core/propagation/taylor_tape_kernels.hpp"
#include "core/propagation/taylor_tapes.hpp"
#include "core/propagation/uncontrolled.hpp"

#include "check_framework.hpp"

using namespace orvex;

// Turns a status into the string "ok" or its error's display text, so that checks can compare
// whole error messages as strings; the Result overload below does the same for a result of any
// type.
static std::string display(const Status& s) { return s.ok() ? "ok" : s.error().display(); }
template <class T>
static std::string display(const Result<T>& r) {
    return r.ok() ? "ok" : r.error().display();
}
// Compares the two tables byte for byte, so -0.0 and 0.0 count as different and a NaN matches only
// a NaN with the same bits, unlike a comparison with ==.
static bool same_bits(const TaylorCoefficientTable& a, const TaylorCoefficientTable& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// Bitwise equality of two doubles: 0.0 and -0.0 differ, and two NaNs match only when their bit
// patterns agree.
static bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- tapes -------------------------------------------------------------------------

static std::string describe(const TaylorTape& tape) {
    // Indexed by the integer value of the node's kind, so the order of these names has to follow
    // the order of TapeKind's enumerators.
    static const char* names[] = {"Const", "Time", "State", "Parameter", "Add", "Sub",
                                  "Mul",   "Neg",  "PowC",  "Exp",       "Sin", "Cos"};
    std::string out;
    // std::snprintf cuts an entry longer than 95 characters short instead of writing past the
    // buffer; every entry of the expected strings fits easily.
    char buf[96];
    for (std::size_t i = 0; i < tape.nodes.size(); ++i) {
        const TapeNode& n = tape.nodes[i];
        const char* name = names[static_cast<int>(n.kind)];
        // Each node becomes "index Kind operands; ", for example "9 Sub(8, 7); ", which is the
        // form of the expected strings below.
        switch (n.kind) {
            case TapeKind::Const: std::snprintf(buf, sizeof buf, "%zu Const %g; ", i, n.value); break;
            case TapeKind::Time: std::snprintf(buf, sizeof buf, "%zu Time; ", i); break;
            case TapeKind::State:
            case TapeKind::Parameter:
                std::snprintf(buf, sizeof buf, "%zu %s %llu; ", i, name, (unsigned long long)n.first);
                break;
            case TapeKind::Add:
            case TapeKind::Sub:
            case TapeKind::Mul:
                std::snprintf(buf, sizeof buf, "%zu %s(%llu, %llu); ", i, name, (unsigned long long)n.first,
                              (unsigned long long)n.second);
                break;
            case TapeKind::PowC:
                std::snprintf(buf, sizeof buf, "%zu PowC(%llu, %g); ", i, (unsigned long long)n.first, n.value);
                break;
            // The remaining kinds (Neg, Exp, Sin and Cos) have one operand, in first.
            default: std::snprintf(buf, sizeof buf, "%zu %s(%llu); ", i, name, (unsigned long long)n.first);
        }
        out += buf;
    }
    // The output indices follow the nodes, one per state row, as in "outputs 3 4 5 29 35 37".
    out += "outputs";
    for (auto o : tape.outputs) out += " " + std::to_string(o);
    return out;
}

// The CR3BP recording node by node: nodes 8 and 9 are x + mu and x + mu - 1, nodes 16 and 21 raise
// the squared distances to the power -1.5, and node 25 is x + 2 times state 4; the first three
// outputs are states 3 to 5 and the last three are the accelerations built from these terms.
static const char* CR3BP_NODES =
    "0 State 0; 1 State 1; 2 State 2; 3 State 3; 4 State 4; 5 State 5; 6 Parameter 0; 7 Const 1; 8 Add(0, 6); "
    "9 Sub(8, 7); 10 Sub(7, 6); 11 Mul(8, 8); 12 Mul(1, 1); 13 Add(11, 12); 14 Mul(2, 2); 15 Add(13, 14); "
    "16 PowC(15, -1.5); 17 Mul(10, 16); 18 Mul(9, 9); 19 Add(12, 18); 20 Add(14, 19); 21 PowC(20, -1.5); "
    "22 Mul(6, 21); 23 Const 2; 24 Mul(4, 23); 25 Add(0, 24); 26 Mul(8, 17); 27 Sub(25, 26); 28 Mul(9, 22); "
    "29 Sub(27, 28); 30 Neg(3); 31 Mul(23, 30); 32 Add(1, 31); 33 Add(17, 22); 34 Mul(1, 33); 35 Sub(32, 34); "
    "36 Neg(33); 37 Mul(2, 36); outputs 3 4 5 29 35 37";

// The BCP recording: node 11 multiplies parameter 3 by time, nodes 12 and 13 take its sine and
// cosine, nodes 18 and 20 subtract parameter 2 times the cosine and sine from x and y, and node 43
// is -p1 / p2^2 through PowC(p2 * p2, -1).
static const char* BCP_NODES =
    "0 State 0; 1 State 1; 2 State 2; 3 State 3; 4 State 4; 5 State 5; 6 Parameter 0; 7 Parameter 1; "
    "8 Parameter 2; 9 Parameter 3; 10 Time; 11 Mul(9, 10); 12 Sin(11); 13 Cos(11); 14 Add(0, 6); 15 Const 1; "
    "16 Sub(14, 15); 17 Mul(8, 13); 18 Sub(0, 17); 19 Mul(8, 12); 20 Sub(1, 19); 21 Sub(15, 6); 22 Mul(14, 14); "
    "23 Mul(1, 1); 24 Add(22, 23); 25 Mul(2, 2); 26 Add(24, 25); 27 PowC(26, -1.5); 28 Mul(21, 27); "
    "29 Mul(16, 16); 30 Add(23, 29); 31 Add(25, 30); 32 PowC(31, -1.5); 33 Mul(6, 32); 34 Mul(18, 18); "
    "35 Mul(20, 20); 36 Add(34, 35); 37 Add(25, 36); 38 PowC(37, -1.5); 39 Mul(7, 38); 40 Neg(7); 41 Mul(8, 8); "
    "42 PowC(41, -1); 43 Mul(40, 42); 44 Const 2; 45 Mul(4, 44); 46 Add(0, 45); 47 Mul(14, 28); 48 Sub(46, 47); "
    "49 Mul(16, 33); 50 Sub(48, 49); 51 Mul(18, 39); 52 Sub(50, 51); 53 Mul(13, 43); 54 Add(52, 53); 55 Neg(3); "
    "56 Mul(44, 55); 57 Add(1, 56); 58 Mul(1, 28); 59 Sub(57, 58); 60 Mul(1, 33); 61 Sub(59, 60); "
    "62 Mul(20, 39); 63 Sub(61, 62); 64 Mul(12, 43); 65 Add(63, 64); 66 Neg(28); 67 Mul(2, 66); 68 Mul(2, 33); "
    "69 Sub(67, 68); 70 Mul(2, 39); 71 Sub(69, 70); outputs 3 4 5 54 65 71";

// Checks both model tapes against their expected recordings, their sin/cos pairing, and that
// concurrent requests return the one recorded tape.
static void check_tapes() {
    const TaylorTape& cr3bp = cr3bp_tape();
    const TaylorTape& bcp = bcp_tape();
    // The counts are the last node index of each expected string plus one.
    CHECK(cr3bp.nodes.size() == 38, "%zu", cr3bp.nodes.size());
    CHECK(bcp.nodes.size() == 72, "%zu", bcp.nodes.size());
    CHECK(describe(cr3bp) == CR3BP_NODES, "%s", describe(cr3bp).c_str());
    CHECK(describe(bcp) == BCP_NODES, "%s", describe(bcp).c_str());
    // The CR3BP tape has no Sin or Cos node, so no entry may name a companion.
    for (std::size_t i = 0; i < cr3bp.companions.size(); ++i) CHECK(!cr3bp.companions[i], "cr3bp companion %zu", i);
    for (std::size_t i = 0; i < bcp.companions.size(); ++i) {
        // In the BCP tape only the sine (node 12) and cosine (node 13) of the same angle are
        // paired, and each names the other.
        const bool paired = i == 12 || i == 13;
        CHECK(bcp.companions[i].has_value() == paired, "bcp companion %zu", i);
    }
    CHECK(bcp.companions[12] == 13u && bcp.companions[13] == 12u, "sin/cos pairing");
    for (const TaylorTape* t : {&cr3bp, &bcp}) {
        // Neither model records an exponential; Exp is still exercised by hand in
        // check_evaluation.
        for (const TapeNode& n : t->nodes) CHECK(n.kind != TapeKind::Exp, "no Exp node");
    }
    // Recorded once per process, whoever asks first.
    const TaylorTape* seen[2] = {nullptr, nullptr};
    // The tape was already obtained on this thread above, so both threads must receive that same
    // object's address and not a second recording.
    std::thread a([&] { seen[0] = &cr3bp_tape(); }), b([&] { seen[1] = &cr3bp_tape(); });
    a.join();
    b.join();
    CHECK(seen[0] == &cr3bp && seen[1] == &cr3bp, "one CR3BP tape");
}

// Checks the builder's recording rules: identical expressions share one node, add and mul ignore
// operand order, and simple constant cases fold to constants or to an operand.
static void check_recording() {
    TapeBuilder b;
    TapeExpr x = tape_leaf(b, TapeNode::state(0));
    TapeExpr y = tape_leaf(b, TapeNode::state(1));
    TapeExpr mu = tape_leaf(b, TapeNode::parameter(0));
    TapeExpr s1 = tape_add(x, mu);
    // The node count is taken before the second identical add, so a new node recorded by it would
    // show as a larger count.
    const std::size_t count = b.nodes.size();
    TapeExpr s2 = tape_add(x, mu);
    CHECK(s1.index == s2.index && b.nodes.size() == count, "shared subexpression");
    // Add and mul find the same node whatever the order of their operands; sub must not, because x
    // - y and y - x differ.
    CHECK(tape_add(y, x).index == tape_add(x, y).index, "add commutes");
    CHECK(tape_mul(y, x).index == tape_mul(x, y).index, "mul commutes");
    CHECK(tape_sub(y, x).index != tape_sub(x, y).index, "sub keeps its order");
    TapeExpr zero = tape_leaf(b, TapeNode::constant(0.0));
    // x - x folds to the constant 0, whereas 0 - x keeps a Sub node and is not rewritten as a
    // negation.
    TapeExpr xx = tape_sub(x, x);
    CHECK(b.nodes[xx.index].kind == TapeKind::Const && b.nodes[xx.index].value == 0.0, "x - x");
    TapeExpr zx = tape_sub(zero, x);
    CHECK(b.nodes[zx.index].kind == TapeKind::Sub, "0 - x recorded");
    // Multiplying by a zero constant returns the zero node itself, and adding zero on either side
    // returns the other operand's node.
    CHECK(tape_mul(x, zero).index == zero.index, "x * 0");
    CHECK(tape_add(zero, x).index == x.index && tape_add(x, zero).index == x.index, "x + 0");
    // A power with exponent 0 or -0.0 gives the constant 1 even for a zero base, and the second
    // such power finds that same constant node.
    TapeExpr p0 = tape_powc(zero, 0.0), p1 = tape_powc(x, -0.0);
    CHECK(b.nodes[p0.index].kind == TapeKind::Const && b.nodes[p0.index].value == 1.0 && p1.index == p0.index,
          "x ^ 0");
    CHECK(tape_powc(x, 1.0).index == x.index, "x ^ 1");
    // A constant -0.0 finds the existing +0.0 node, so constants are matched as equal values and
    // not by their bits.
    CHECK(tape_leaf(b, TapeNode::constant(-0.0)).index == zero.index, "-0 matches +0");
    const std::size_t before_nan = b.nodes.size();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN equals nothing, not even itself, so each NaN constant adds its own node and the count
    // grows by exactly two.
    TapeExpr n1 = tape_leaf(b, TapeNode::constant(nan));
    TapeExpr n2 = tape_leaf(b, TapeNode::constant(nan));
    CHECK(n1.index != n2.index && b.nodes.size() == before_nan + 2, "NaN constants never match");
    // Negating twice records a second Neg node; it does not simplify back to x.
    TapeExpr neg1 = tape_neg(x);
    TapeExpr neg2 = tape_neg(neg1);
    CHECK(neg1.index != neg2.index && b.nodes[neg2.index].kind == TapeKind::Neg, "double negation");
    // Every request for the time leaf returns the one Time node.
    TapeExpr t1 = tape_leaf(b, TapeNode::time());
    TapeExpr t2 = tape_leaf(b, TapeNode::time());
    CHECK(t1.index == t2.index, "one Time node");
    // Products and negations of constants are folded at recording: 2 * 3 becomes the constant 6
    // and -(2) the constant -2.
    TapeExpr two = tape_leaf(b, TapeNode::constant(2.0));
    TapeExpr three = tape_leaf(b, TapeNode::constant(3.0));
    TapeExpr six = tape_mul(two, three);
    CHECK(b.nodes[six.index].kind == TapeKind::Const && b.nodes[six.index].value == 6.0, "constant folding");
    CHECK(b.nodes[tape_neg(two).index].value == -2.0, "constant negation");
    auto sc = tape_sin_cos(t1);
    // The builder's nodes are moved out here, so b and the expressions made from it must not
    // record anything further; the finished tape links the sine and cosine from tape_sin_cos to
    // each other in both directions.
    auto tape = taylor_tape_pair_sincos(std::move(b.nodes), {0, 0, 0, 0, 0, 0});
    CHECK(tape.companions[sc.sine.index] == sc.cosine.index && tape.companions[sc.cosine.index] == sc.sine.index,
          "companions");
}

// --- coefficients -------------------------------------------------------------------

// A tape with one output (in row 0) over the given builder.
static TaylorTape single_output(TapeBuilder& b, TapeExpr out) {
    // All six rows name the same node, so every row of the table holds the same series.
    return taylor_tape_pair_sincos(std::move(b.nodes), {out.index, out.index, out.index, out.index, out.index, out.index});
}

// Checks the generic evaluator on series with known coefficients, the model tapes' first-order
// coefficients against the right-hand sides written out, failure without writing, and the
// per-thread scratch.
static void check_evaluation() {
    const std::array<double, 6> state{0.5, 0.1, 0.05, 0.01, 0.2, -0.03};
    // One table serves all blocks below, so each evaluation must overwrite every column it is
    // compared on.
    TaylorCoefficientTable table;
    {  // t * t at t = 3: 9, 6, 1, 0 before the division by k + 1
        TapeBuilder b;
        TapeExpr t = tape_leaf(b, TapeNode::time());
        TaylorTape tape = single_output(b, tape_mul(t, t));
        // Column 0 holds the state and column k + 1 holds the output's coefficient k divided by k
        // + 1, which is the state's coefficient k + 1: here 9 / 1, 6 / 2, 1 / 3, then 0 up to
        // order 5.
        evaluate_tape(tape, 3.0, state.data(), nullptr, 0, 5, table);
        CHECK(table[0][1] == 9.0 && table[0][2] == 6.0 / 2 && table[0][3] == 1.0 / 3 && table[0][4] == 0.0 &&
                  table[0][5] == 0.0,
              "%g %g %g", table[0][1], table[0][2], table[0][3]);
        // Columns above the requested order are written as zero and column 0 holds state[0] = 0.5,
        // so nothing is left from a previous call.
        CHECK(table[0][6] == 0.0 && table[0][0] == 0.5, "columns above the order and the state");
        // Order 0 writes every column from 1 to 24 as zero in every row, clearing the order-5
        // results just written, and puts the state in column 0.
        evaluate_tape(tape, 3.0, state.data(), nullptr, 0, 0, table);
        bool zeros = true;
        for (int i = 0; i < 6; ++i) {
            for (int k = 1; k <= 24; ++k) zeros &= table[i][k] == 0.0;
            zeros &= table[i][0] == state[i];
        }
        CHECK(zeros, "order 0 leaves the state only");
    }
    {  // exp(t): e^t0 / k! at order k (before the division by k + 1)
        TapeBuilder b;
        TapeExpr t = tape_leaf(b, TapeNode::time());
        // Exp is pushed as a bare unary node, since the builder calls used here offer no helper
        // for it, so the evaluator's Exp recurrence is still reached.
        TapeExpr e{&b, tape_push(b, TapeNode::unary(TapeKind::Exp, t.index))};
        TaylorTape tape = single_output(b, e);
        evaluate_tape(tape, 0.5, state.data(), nullptr, 0, 6, table);
        bool close = true;
        double factorial = 1.0;
        // Coefficient k of e^(t0 + h) is e^t0 / k!; multiplying column k + 1 by k + 1 undoes the
        // division, and the result must lie within 1e-15 of e^0.5 / k!.
        for (int k = 0; k < 6; ++k) {
            if (k > 0) factorial *= k;
            close &= std::fabs(table[0][k + 1] * (k + 1) - std::exp(0.5) / factorial) < 1e-15;
        }
        CHECK(close, "exp series");
    }
    {  // (p0)^-1.5 of a constant series: nothing above order 0
        TapeBuilder b;
        TapeExpr p = tape_leaf(b, TapeNode::parameter(0));
        // With the parameter at 4, 4^-1.5 = 1/8 lands in column 1, and every higher column is zero
        // because a parameter does not vary in time.
        TaylorTape tape = single_output(b, tape_powc(p, -1.5));
        const double parameter = 4.0;
        evaluate_tape(tape, 0.0, state.data(), &parameter, 1, 6, table);
        CHECK(table[0][1] == 0.125 && table[0][2] == 0.0 && table[0][6] == 0.0, "%g", table[0][1]);
    }
    {  // sin and cos of omega t
        TapeBuilder b;
        TapeExpr w = tape_leaf(b, TapeNode::parameter(0));
        TapeExpr t = tape_leaf(b, TapeNode::time());
        // Row 0 holds sin(omega t) and row 1 cos(omega t); the first-order coefficient of sin is
        // omega cos(omega t0), stored in column 2 divided by 2, and the second-order one is
        // -omega^2 sin(omega t0) / 2, stored in column 3 divided by 3.
        auto sc = tape_sin_cos(tape_mul(w, t));
        TapeExpr sum = tape_add(sc.sine, sc.cosine);
        TaylorTape tape = taylor_tape_pair_sincos(std::move(b.nodes),
                                                  {sc.sine.index, sc.cosine.index, sum.index, sum.index, sum.index, sum.index});
        const double omega = 0.7, t0 = 1.3;
        evaluate_tape(tape, t0, state.data(), &omega, 1, 4, table);
        const double s = std::sin(omega * t0), c = std::cos(omega * t0);
        CHECK(std::fabs(table[0][2] - omega * c / 2) < 1e-15 && std::fabs(table[1][2] + omega * s / 2) < 1e-15,
              "order 1: %g %g", table[0][2], table[1][2]);
        CHECK(std::fabs(table[0][3] + omega * omega * s / 2 / 3) < 1e-15 &&
                  std::fabs(table[1][3] + omega * omega * c / 2 / 3) < 1e-15,
              "order 2");
    }
    {  // order-1 coefficients are the right-hand side
        const std::array<double, 1> mu{0.01215058560962404};
        // At order 1, column 1 of each row is the right-hand side at the state: row 0 gives
        // state[3] = 0.01 and row 3 the acceleration ax written out below.
        CHECK(taylor_coefficients<Cr3bpDynamics>(0.0, state, mu, 1, table).ok(), "cr3bp");
        const double x = 0.5, y = 0.1, z = 0.05;
        const double r1 = std::sqrt((x + mu[0]) * (x + mu[0]) + y * y + z * z);
        const double r2 = std::sqrt((x + mu[0] - 1) * (x + mu[0] - 1) + y * y + z * z);
        const double ax = x + 2 * 0.2 - (1 - mu[0]) * (x + mu[0]) / (r1 * r1 * r1) - mu[0] * (x + mu[0] - 1) / (r2 * r2 * r2);
        CHECK(std::fabs(table[3][1] - ax) < 1e-14 && table[0][1] == 0.01, "%.17g %.17g", table[3][1], ax);
        // The BCP tape with mu_sun = 0 is the CR3BP tape's function.
        TaylorCoefficientTable other;
        // Parameter 1 is zero, and in the BCP tape it multiplies every extra term (nodes 39 and
        // 43), so the right-hand side equals the CR3BP one at any time, here 1.5.
        const std::array<double, 4> bcp{mu[0], 0.0, 388.8, -0.925};
        CHECK(taylor_coefficients<BcpDynamics>(1.5, state, bcp, 1, other).ok(), "bcp");
        for (int i = 0; i < 6; ++i) CHECK(std::fabs(other[i][1] - table[i][1]) < 1e-14, "row %d", i);
    }
    {  // without the Sun's motion the BCP coefficients do not depend on time
        // Parameter 3 is zero, so the angle parameter 3 times t is zero at t = 0 and at t = -5.5
        // alike, and the twenty orders must agree bit for bit.
        const std::array<double, 4> still{0.0121, 0.3, 3.0, 0.0};
        TaylorCoefficientTable early, late;
        CHECK(taylor_coefficients<BcpDynamics>(0.0, state, still, 20, early).ok() &&
                  taylor_coefficients<BcpDynamics>(-5.5, state, still, 20, late).ok() && same_bits(early, late),
              "omega_sun = 0");
    }
    {  // a point on the first primary fails before anything is written
        // The value 42 in the corner of the table is a sentinel: the failing call must leave it as
        // it was.
        TaylorCoefficientTable t2;
        t2[0][0] = 42.0;
        const std::array<double, 1> mu{0.25};
        // x = -mu puts the point on the first primary at (-mu, 0, 0), where its distance is zero.
        auto s = taylor_coefficients<Cr3bpDynamics>(0.0, {-0.25, 0, 0, 0, 0, 0}, mu, 5, t2);
        CHECK(display(s) == "singular geometry in CR3BP primary-one distance" && t2[0][0] == 42.0, "%s",
              display(s).c_str());
    }
    {  // one scratch per thread, grown and cut back: results equal a fresh thread's
        // On this thread the CR3BP evaluation runs again after the larger BCP tape, and the new
        // thread runs the two tapes in the reverse order, so a result depending on what an earlier
        // tape left in the scratch would show as a bit difference.
        const std::array<double, 1> mu{0.3};
        const std::array<double, 4> bcp{0.3, 0.2, 3.0, 0.9};
        TaylorCoefficientTable g1, g2, g3, f1, f2;
        evaluate_tape(cr3bp_tape(), 0.0, state.data(), mu.data(), 1, 12, g1);
        evaluate_tape(bcp_tape(), 0.4, state.data(), bcp.data(), 4, 12, g2);
        evaluate_tape(cr3bp_tape(), 0.0, state.data(), mu.data(), 1, 12, g3);
        std::thread([&] {
            evaluate_tape(bcp_tape(), 0.4, state.data(), bcp.data(), 4, 12, f2);
            evaluate_tape(cr3bp_tape(), 0.0, state.data(), mu.data(), 1, 12, f1);
        }).join();
        CHECK(same_bits(g1, g3) && same_bits(g1, f1) && same_bits(g2, f2), "scratch reuse");
    }
}

// The straight-line evaluations reproduce the generic evaluation of the tapes
// bit for bit, at every order, for random points and parameters, and through
// the fallback when a coefficient is not finite.
static void check_specialised() {
    // A fixed seed makes every run draw the same points, so a failure can be repeated.
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int mismatches = 0, fallbacks = 0;
    for (int i = 0; i < 4000; ++i) {
        std::array<double, 6> s;
        for (double& v : s) v = u(rng);
        // Every 7th point is planar and every 11th has zeros in rows 1 and 3, so zero rows and
        // signed zeros flow through both paths.
        if (i % 7 == 0) s[2] = s[5] = 0.0;  // planar: zero rows and signed zeros
        if (i % 11 == 0) s[1] = s[3] = 0.0;
        // Every 13th mu is zero; in the BCP parameters every 17th parameter 1 is zero and every
        // 19th parameter 3 is -0.0.
        const std::array<double, 1> mu{i % 13 == 0 ? 0.0 : 0.5 * (u(rng) + 1.0)};
        const std::array<double, 4> bcp{mu[0], i % 17 == 0 ? 0.0 : 0.5 * (u(rng) + 1.0), 3.0 + u(rng),
                                        i % 19 == 0 ? -0.0 : u(rng)};
        const double t = i % 23 == 0 ? 0.0 : 10.0 * u(rng);
        // The orders cycle through 0 to 24, so each order is met 160 times.
        const std::size_t order = i % 25;
        TaylorCoefficientTable fast, generic;
        // A value left in column 20 must be replaced by the specialised call, since the comparison
        // below covers the whole table; the same table is then reused by the BCP call, which must
        // also overwrite the CR3BP results.
        fast[0][20] = 1.0;  // stale content must be overwritten
        // The specialised CR3BP routine takes no time argument, while the generic evaluation gets
        // t; a false return means it refused the point, which none of these random points should
        // cause.
        if (cr3bp_coefficients_specialised(s, mu[0], order, fast)) {
            evaluate_tape(cr3bp_tape(), t, s.data(), mu.data(), 1, order, generic);
            mismatches += !same_bits(fast, generic);
        } else {
            ++fallbacks;
        }
        if (bcp_coefficients_specialised(t, s, bcp, order, fast)) {
            evaluate_tape(bcp_tape(), t, s.data(), bcp.data(), 4, order, generic);
            mismatches += !same_bits(fast, generic);
        } else {
            ++fallbacks;
        }
    }
    CHECK(mismatches == 0, "%d mismatches", mismatches);
    CHECK(fallbacks == 0, "%d unexpected fallbacks", fallbacks);
    // Next to a primary the power overflows: the fast path refuses, and the
    // checked routine returns the generic tape's coefficients.
    const std::array<double, 6> near{-0.3, 1e-155, 0.0, 0.1, 0.2, 0.0};  // |r1|^2 = 1e-310
    const std::array<double, 1> mu{0.3};
    TaylorCoefficientTable fast, generic;
    CHECK(!cr3bp_coefficients_specialised(near, mu[0], 15, fast), "overflow detected");
    // The checked routine must still succeed here, by handing the point to the generic tape
    // evaluation.
    CHECK(taylor_coefficients<Cr3bpDynamics>(0.0, near, mu, 15, fast).ok(), "checked routine");
    evaluate_tape(cr3bp_tape(), 0.0, near.data(), mu.data(), 1, 15, generic);
    CHECK(same_bits(fast, generic), "fallback equals the generic evaluation");
    const std::array<double, 4> bcp{0.3, 0.5, 3.0, 0.9};
    CHECK(!bcp_coefficients_specialised(0.0, near, bcp, 15, fast), "bcp overflow detected");
    CHECK(taylor_coefficients<BcpDynamics>(0.0, near, bcp, 15, fast).ok(), "bcp checked routine");
    evaluate_tape(bcp_tape(), 0.0, near.data(), bcp.data(), 4, 15, generic);
    CHECK(same_bits(fast, generic), "bcp fallback equals the generic evaluation");
}

// Checks the Kepler coefficients on a circular orbit, order 0, the error texts and their order,
// autonomy, and the Cauchy product.
static void check_kepler() {
    TaylorCoefficientTable table;
    const std::array<double, 1> mu{1.0};
    // A unit circular orbit with mu = 1: x = cos t and y = sin t.
    CHECK(taylor_coefficients<KeplerDynamics>(0.0, {1, 0, 0, 0, 1, 0}, mu, 2, table).ok(), "circular");
    // Column k is the state's coefficient k: x = cos t gives 1, 0, -1/2, vx = -sin t gives 0, -1,
    // 0, and columns above order 2 stay zero although cos t has further terms.
    const double expect[6][3] = {{1, 0, -0.5}, {0, 1, 0}, {0, 0, 0}, {0, -1, 0}, {1, 0, -0.5}, {0, 0, 0}};
    bool good = true;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 3; ++k) good &= table[i][k] == expect[i][k];
        for (int k = 3; k <= 24; ++k) good &= table[i][k] == 0.0;
    }
    CHECK(good, "series of cos t and sin t");
    // At order 0 only the state (1 to 6) is written and column 1 is zero.
    CHECK(taylor_coefficients<KeplerDynamics>(0.0, {1, 2, 3, 4, 5, 6}, mu, 0, table).ok() && table[0][1] == 0.0 &&
              table[5][0] == 6.0,
          "order 0");
    // The sentinel 42 shows that the failing call at the origin writes nothing.
    table[0][0] = 42.0;
    CHECK(display(taylor_coefficients<KeplerDynamics>(0.0, {0, 0, 0, 1, 0, 0}, mu, 5, table)) ==
                  "singular geometry in Kepler dynamics radius" &&
              table[0][0] == 42.0,
          "origin");
    CHECK(display(taylor_coefficients<KeplerDynamics>(0.0, {1, 0, 0, 0, 1, 0}, {0.0}, 5, table)) ==
              "invalid mu: must be greater than zero",
          "mu 0");
    // The time is checked first: an infinite time reports that error even though the state sits at
    // the singular origin.
    CHECK(display(taylor_coefficients<KeplerDynamics>(INFINITY, {0, 0, 0, 0, 0, 0}, mu, 5, table)) == "time must be finite",
          "time first");
    TaylorCoefficientTable other;
    CHECK(taylor_coefficients<KeplerDynamics>(0.0, {1, 0.2, 0.1, 0.1, 1, 0}, mu, 20, table).ok(), "t0");
    // The dynamics do not depend on time, so starting at 123 gives the same twenty orders bit for
    // bit as starting at 0.
    CHECK(taylor_coefficients<KeplerDynamics>(123.0, {1, 0.2, 0.1, 0.1, 1, 0}, mu, 20, other).ok() && same_bits(table, other),
          "autonomous");
    TaylorRow a{}, b{};
    a[0] = 2;
    a[1] = 3;
    b[0] = 5;
    b[1] = 7;
    // (2 + 3h)(5 + 7h) = 10 + (2*7 + 3*5)h + 3*7 h^2, so coefficients 0, 1 and 2 are 10, 29 and
    // 21.
    CHECK(cauchy_product_coefficient(a, b, 0) == 10 && cauchy_product_coefficient(a, b, 1) == 29 &&
              cauchy_product_coefficient(a, b, 2) == 21,
          "cauchy");
}

// The two-body stepper with its axes in vector lanes against the coefficient
// table's recurrences, step rule and Horner sums, bit for bit: at random
// points of every scale and order (signed zeros included), and over whole
// propagations with their counts and error texts.
struct KeplerTableSource {
    // The two-body table path in the form taylor_integrate uses: the call fills the table from the
    // Kepler recurrences, ignoring the time, and check validates a point with the model's own
    // rule.
    KeplerDynamics::Constants constants;
    void operator()(double, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        kepler_taylor_coefficients(x, constants.mu, order, table);
    }
    Status check(double t, const std::array<double, 6>& x) const {
        return KeplerDynamics::check_point(constants, x, t).status();
    }
};

// Positions are normal with spread scale and velocities normal with spread speed, 0.2 to 2.2 times
// the circular speed sqrt(mu / scale); shape 0 keeps the draw and shapes 1 to 4 zero some
// components.
static std::array<double, 6> random_orbit_state(std::mt19937_64& rng, double mu, double scale, int shape) {
    std::normal_distribution<double> n(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::array<double, 6> s;
    const double speed = std::sqrt(mu / scale) * (0.2 + 2.0 * u(rng));  // elliptic to hyperbolic
    for (int i = 0; i < 6; ++i) s[i] = n(rng) * (i < 3 ? scale : speed);
    if (shape == 1) s[2] = s[5] = -0.0;                       // planar, signed zeros
    if (shape == 2) s[1] = s[2] = s[4] = s[5] = 0.0;          // radial
    // The comma operator makes this one statement that sets all three components.
    if (shape == 3) s[0] = s[4] = 0.0, s[3] = -0.0;           // zeros in every row
    if (shape == 4) s[3] = s[4] = s[5] = 0.0;                 // at rest: falls straight in
    return s;
}

// Two runs of one propagation, bit for bit: both fail with the same text, or
// both end with the same steps, evaluations, time and state.
static void compare_runs(const Result<StateOutcome>& got, const Result<StateOutcome>& expected, int& mismatches,
                         int& failures_seen) {
    // One succeeding and one failing run is a mismatch; rejected-step counts are not compared.
    if (got.ok() != expected.ok()) {
        ++mismatches;
    } else if (!got.ok()) {
        ++failures_seen;
        mismatches += got.error().display() != expected.error().display();
    } else {
        bool same = got->steps == expected->steps && got->evaluations == expected->evaluations &&
                    same_bits(got->final_time, expected->final_time);
        for (std::size_t c = 0; c < 6; ++c) same &= same_bits(got->final_state[c], expected->final_state[c]);
        mismatches += !same;
    }
}

// Compares the two-body lane stepper with the coefficient table path: series, step size and sums
// at random points, then whole propagations.
static void check_kepler_axes() {
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int series_mismatches = 0, step_mismatches = 0, state_mismatches = 0;
    for (int i = 0; i < 3000; ++i) {
        // mu ranges from 2^-40 to 2^80 and scale from 2^-30 to 2^50, so both paths meet extreme
        // magnitudes.
        const double mu = std::exp2(120.0 * u(rng) - 40.0), scale = std::exp2(80.0 * u(rng) - 30.0);
        const std::array<double, 6> x = random_orbit_state(rng, mu, scale, i % 5);
        // Orders run from 1 to TAYLOR_MAX_ORDER in turn.
        const std::size_t order = 1 + i % TAYLOR_MAX_ORDER;
        // tol lies between 1e-16 and 1e-6; the relative tolerance equals it except when i is a
        // multiple of 3, where it is 1e-9.
        const double tol = std::pow(10.0, -16.0 + 10.0 * u(rng)), rtol = i % 3 ? tol : 1e-9;
        TaylorCoefficientTable table;
        kepler_taylor_table(x, mu, order, table);
        KeplerAxesStepper stepper(mu);
        stepper.series(0.0, x, order);
        for (std::size_t c = 0; c < 6; ++c) {
            for (std::size_t k = 0; k <= order; ++k) series_mismatches += !same_bits(stepper.coefficient(c, k), table[c][k]);
        }
        // The step rule reads the coefficients of orders k - 1 and k, so orders below 2 stop after
        // the series comparison.
        if (order < 2) continue;
        const double h = taylor_step_size(table, x, order, rtol, tol);
        step_mismatches += !same_bits(stepper.step_size(x, order, rtol, tol), h);
        // A random part of the step, negative for odd i; when no coefficient limits the step (h
        // infinite) the orbit's time scale scale / sqrt(mu / scale) is used instead.
        const double dt = (i % 2 ? -1.0 : 1.0) * (std::isfinite(h) ? h : scale / std::sqrt(mu / scale)) * u(rng);
        std::array<double, 6> expected = x, got = x;
        const bool finite = taylor_sum_series(table, order, dt, expected);
        // Both sums must report the same finiteness flag, and the summed states must match bit for
        // bit.
        state_mismatches += stepper.sum_series(order, dt, got) != finite;
        for (std::size_t c = 0; c < 6; ++c) state_mismatches += !same_bits(got[c], expected[c]);
    }
    CHECK(series_mismatches == 0, "%d coefficients differ", series_mismatches);
    CHECK(step_mismatches == 0, "%d step sizes differ", step_mismatches);
    CHECK(state_mismatches == 0, "%d summed states differ", state_mismatches);

    int runs = 0, failures_seen = 0, mismatches = 0;
    // Whole propagations over up to three circular-orbit periods in either direction, some with a
    // nonzero start time.
    for (int i = 0; i < 400; ++i) {
        const double mu = std::exp2(100.0 * u(rng) - 30.0), scale = std::exp2(60.0 * u(rng) - 20.0);
        ModelRequest<KeplerDynamics> r;
        r.parameters = {mu};
        r.initial_time = i % 4 ? 0.0 : 1e3 * u(rng);
        r.initial_state = random_orbit_state(rng, mu, scale, i % 5);
        const double period = 2.0 * M_PI * std::sqrt(scale * scale * scale / mu);
        r.final_time = r.initial_time + (i % 2 ? -1.0 : 1.0) * period * 3.0 * u(rng);
        IntegrationOptions o;
        o.relative_tolerance = std::pow(10.0, -16.0 + 9.0 * u(rng));
        o.absolute_tolerance = i % 3 ? o.relative_tolerance : 1e-10;
        // Every 7th run caps the step, every 11th fixes the first step, and every 13th allows only
        // five steps, which makes many runs fail.
        if (i % 7 == 0) o.maximum_step = period / 50.0;
        if (i % 11 == 0) o.initial_step = period * 1e-4;
        if (i % 13 == 0) o.maximum_steps = 5;
        const Result<StateOutcome> got = taylor_propagate<KeplerDynamics>(r, o);
        const KeplerTableSource source{KeplerDynamics::constants(r.parameters)};
        const Result<StateOutcome> expected =
            taylor_integrate(KeplerDynamics::name, source, r.initial_time, r.initial_state, r.final_time, o);
        ++runs;
        compare_runs(got, expected, mismatches, failures_seen);
    }
    CHECK(mismatches == 0, "%d of %d propagations differ", mismatches, runs);
    // More than twenty failing runs are required, so comparing the error texts is actually
    // exercised.
    CHECK(failures_seen > 20, "only %d failing propagations compared", failures_seen);
}

// The CR3BP and BCP steppers, their series in vector lanes, against the
// coefficient table's path bit for bit: series, step sizes and sums at
// random points of every order (signed zeros, planar states, next to a
// primary where the kernels leave the series to the generic evaluation),
// and whole propagations with their counts and error texts.
template <class M>
struct TapeTableSource {
    // The generic path for the CR3BP and BCP models in the form taylor_integrate uses: the series
    // functor fills the table and check applies the model's point rule.
    TaylorSeries<M> series;
    typename M::Constants constants;
    void operator()(double t, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        series(t, x, order, table);
    }
    Status check(double t, const std::array<double, 6>& x) const { return M::check_point(constants, x, t).status(); }
};

// The lane stepper that matches the model: Cr3bpAxesStepper for the CR3BP, BcpAxesStepper
// otherwise.
template <class M>
using TapeStepper = std::conditional_t<std::is_same_v<M, Cr3bpDynamics>, Cr3bpAxesStepper, BcpAxesStepper>;

template <class M>
static ModelParameters<M> random_tape_parameters(std::mt19937_64& rng, int i) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // mu is 0 or 1 for every 13th index, the ends of the interval [0, 1] that mu must lie in, and
    // otherwise below 0.5.
    const double mu = i % 13 == 0 ? (i % 2 ? 0.0 : 1.0) : 0.5 * u(rng);
    if constexpr (std::is_same_v<M, Cr3bpDynamics>) {
        return {mu};
    } else {
        // For the BCP: parameter 1 is zero for every 17th index and otherwise 2^-2 to 2^18,
        // parameter 2 lies between 3 and 1026, and parameter 3 is -0.0 for every 19th index and
        // otherwise between -2 and 2.
        return {mu, i % 17 == 0 ? 0.0 : std::exp2(20.0 * u(rng) - 2.0), 2.0 + std::exp2(10.0 * u(rng)),
                i % 19 == 0 ? -0.0 : 4.0 * u(rng) - 2.0};
    }
}

static std::array<double, 6> random_tape_state(std::mt19937_64& rng, double mu, int i) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::array<double, 6> s;
    for (int c = 0; c < 6; ++c) s[c] = c < 3 ? 1.5 * u(rng) : u(rng);
    if (i % 5 == 0) s[2] = s[5] = -0.0;  // planar, signed zeros
    if (i % 7 == 0) s[1] = 0.0, s[3] = -0.0;
    // x = -mu - 1e-155 and y = 1e-156 leave a squared distance to the first primary of order
    // 1e-310 or below, where the -1.5 power overflows; this and the next case replace the whole
    // state, the later one winning when both apply.
    if (i % 29 == 0) s = {-mu - 1e-155, 1e-156, 0.0, 0.1, 0.2, 0.0};  // next to primary one: the generic evaluation
    if (i % 31 == 0) s = {-mu + 1e-3, 0.0, 0.0, 0.0, 0.0, 0.0};       // falls into primary one
    return s;
}

template <class M>
static void check_tape_axes_of() {
    // Each model gets its own seed, so the two sets of points differ.
    std::mt19937_64 rng(std::is_same_v<M, Cr3bpDynamics> ? 20261217 : 20261218);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int series_mismatches = 0, step_mismatches = 0, state_mismatches = 0;
    for (int i = 0; i < 3000; ++i) {
        const ModelParameters<M> parameters = random_tape_parameters<M>(rng, i);
        const std::array<double, 6> x = random_tape_state(rng, parameters[0], i);
        const double t = i % 11 == 0 ? 0.0 : 20.0 * u(rng) - 10.0;
        // Unlike the two-body check, order 0 is included here.
        const std::size_t order = i % (TAYLOR_MAX_ORDER + 1);
        const double tol = std::pow(10.0, -16.0 + 10.0 * u(rng)), rtol = i % 3 ? tol : 1e-9;
        TaylorCoefficientTable table;
        TaylorSeries<M>::table(t, x, parameters, order, table);
        TapeStepper<M> stepper(parameters);
        stepper.series(t, x, order);
        for (std::size_t c = 0; c < 6; ++c) {
            for (std::size_t k = 0; k <= order; ++k) series_mismatches += !same_bits(stepper.coefficient(c, k), table[c][k]);
        }
        if (order < 2) continue;
        const double h = taylor_step_size(table, x, order, rtol, tol);
        step_mismatches += !same_bits(stepper.step_size(x, order, rtol, tol), h);
        // When no coefficient limits the step, a step of up to 1 in either direction is summed.
        const double dt = (i % 2 ? -1.0 : 1.0) * (std::isfinite(h) ? h : 1.0) * u(rng);
        std::array<double, 6> expected = x, got = x;
        const bool finite = taylor_sum_series(table, order, dt, expected);
        state_mismatches += stepper.sum_series(order, dt, got) != finite;
        for (std::size_t c = 0; c < 6; ++c) state_mismatches += !same_bits(got[c], expected[c]);
    }
    CHECK(series_mismatches == 0, "%s: %d coefficients differ", M::name, series_mismatches);
    CHECK(step_mismatches == 0, "%s: %d step sizes differ", M::name, step_mismatches);
    CHECK(state_mismatches == 0, "%s: %d summed states differ", M::name, state_mismatches);

    int runs = 0, failures_seen = 0, mismatches = 0;
    for (int i = 0; i < 300; ++i) {
        ModelRequest<M> r;
        r.parameters = random_tape_parameters<M>(rng, i);
        r.initial_time = i % 4 ? 0.0 : 10.0 * u(rng) - 5.0;
        // Multiples of 29 use index 1 instead, so no propagation starts at the overflowing point
        // next to the first primary; the points that fall into it (multiples of 31) remain.
        r.initial_state = random_tape_state(rng, r.parameters[0], i % 29 ? i : 1);
        r.final_time = r.initial_time + (i % 2 ? -1.0 : 1.0) * 6.0 * u(rng);
        IntegrationOptions o;
        o.relative_tolerance = std::pow(10.0, -16.0 + 10.0 * u(rng));
        o.absolute_tolerance = i % 3 ? o.relative_tolerance : 1e-10;
        if (i % 7 == 0) o.maximum_step = 0.05;
        if (i % 11 == 0) o.initial_step = 1e-4;
        // Only five steps are allowed for every 13th run, which supplies failing runs.
        if (i % 13 == 0) o.maximum_steps = 5;
        const Result<StateOutcome> got = taylor_propagate<M>(r, o);
        const TapeTableSource<M> source{TaylorSeries<M>(r.parameters), M::constants(r.parameters)};
        const Result<StateOutcome> expected =
            taylor_integrate(M::name, source, r.initial_time, r.initial_state, r.final_time, o);
        ++runs;
        compare_runs(got, expected, mismatches, failures_seen);
    }
    CHECK(mismatches == 0, "%s: %d of %d propagations differ", M::name, mismatches, runs);
    // At least twenty failing runs per model are required, so the error texts are compared.
    CHECK(failures_seen >= 20, "%s: only %d failing propagations compared", M::name, failures_seen);
}

static void check_tape_axes() {
    check_tape_axes_of<Cr3bpDynamics>();
    check_tape_axes_of<BcpDynamics>();
}

// --- options, requests, integrator ------------------------------------------------------

static void check_options() {
    // Checks which option error is reported and in what order, then the evaluation-time rules.
    IntegrationOptions o;
    CHECK(validate_integration_options(o).ok(), "defaults");
    // Both fields are invalid; the error names relative_tolerance, the one checked first.
    o.relative_tolerance = NAN;
    o.absolute_tolerance = 0.0;
    CHECK(display(validate_integration_options(o)) == "relative_tolerance must be finite", "first field");
    o = {};
    o.relative_tolerance = INFINITY;
    CHECK(display(validate_integration_options(o)) == "relative_tolerance must be finite", "inf");
    // -0.0 is finite but not greater than zero.
    o.relative_tolerance = -0.0;
    CHECK(display(validate_integration_options(o)) == "invalid relative_tolerance: must be greater than zero", "-0");
    // The smallest subnormal double is accepted as a relative tolerance.
    o.relative_tolerance = 5e-324;
    CHECK(validate_integration_options(o).ok(), "subnormal");
    o = {};
    o.maximum_step = 0.0;
    CHECK(display(validate_integration_options(o)) == "invalid maximum_step: must be greater than zero", "hmax");
    o = {};
    // An initial step larger than the maximum step is accepted, since the two bounds are not
    // compared.
    o.initial_step = 10.0;
    o.maximum_step = 1.0;
    CHECK(validate_integration_options(o).ok(), "unrelated bounds");
    o = {};
    o.initial_step = NAN;
    CHECK(display(validate_integration_options(o)) == "initial_step must be finite", "h0");
    o = {};
    // Both counts are zero and maximum_steps is reported; after it is set to 1 the rejection
    // count's error appears.
    o.maximum_steps = 0;
    o.maximum_rejections = 0;
    CHECK(display(validate_integration_options(o)) == "invalid maximum_steps: must be greater than zero", "steps");
    o.maximum_steps = 1;
    CHECK(display(validate_integration_options(o)) == "invalid maximum_rejections: must be greater than zero",
          "rejections");

    auto times = [](std::vector<double> v, double t0, double t1) {
        return display(validate_evaluation_times(v.data(), v.size(), t0, t1));
    };
    CHECK(times({}, 2, 2) == "invalid evaluation_times: must contain at least one time", "empty");
    // A zero-duration propagation accepts exactly one time, its initial time; a repeat or any
    // other time is rejected.
    CHECK(times({2}, 2, 2) == "ok", "zero duration");
    CHECK(times({2, 2}, 2, 2) == "invalid evaluation_times: a zero-duration propagation accepts only the initial time",
          "zero duration, two");
    CHECK(times({2.5}, 2, 2) == "invalid evaluation_times: a zero-duration propagation accepts only the initial time",
          "zero duration, other");
    CHECK(times({0, 5, 10}, 0, 10) == "ok", "forward");
    // A repeated time is not strictly increasing.
    CHECK(times({0, 5, 5}, 0, 10) == "invalid evaluation_times: times must be strictly monotone in the propagation direction",
          "monotone");
    // One ULP past the final time is rejected, while both ends of the interval are allowed.
    CHECK(times({0, std::nextafter(10.0, 11.0)}, 0, 10) ==
              "invalid evaluation_times: all times must lie in the closed propagation interval",
          "interval");
    CHECK(times({10, 5, 0}, 10, 0) == "ok", "backward");
    // An increasing list in a backward propagation is reported as a monotonicity error.
    CHECK(times({0, 5}, 10, 0) == "invalid evaluation_times: times must be strictly monotone in the propagation direction",
          "backward monotone");
    CHECK(times({1, NAN}, 0, 10) == "evaluation_time must be finite", "nan");
    // The fault found first by position decides: 2 after 3 is reported before the NaN that follows
    // it.
    CHECK(times({3, 2, NAN}, 0, 10) == "invalid evaluation_times: times must be strictly monotone in the propagation direction",
          "position decides");
    // Lists long enough to be checked several times at once, forward and
    // backward: one fault at any place is found.
    for (const bool backward : {false, true}) {
        std::vector<double> good(21);
        // Twenty-one times from 0.5 to 9.5 in steps of 0.45, reversed for the backward case.
        for (std::size_t i = 0; i < good.size(); ++i) good[i] = backward ? 9.5 - 0.45 * i : 0.5 + 0.45 * i;
        const double t0 = backward ? 10 : 0, t1 = backward ? 0 : 10;
        CHECK(times(good, t0, t1) == "ok", "long list");
        for (std::size_t k = 1; k < good.size(); ++k) {
            std::vector<double> v = good;
            // For each position k, first a repeat of the previous time and then a NaN is put
            // there, so a fault at any place in the list must be found.
            v[k] = v[k - 1];
            CHECK(times(v, t0, t1) == "invalid evaluation_times: times must be strictly monotone in the propagation direction",
                  "long list, repeat");
            v[k] = NAN;
            CHECK(times(v, t0, t1) == "evaluation_time must be finite", "long list, nan");
        }
    }
}

// The Arenstorf orbit's initial values in the CR3BP; 17.0652165601579625588917206249 is its
// period.
static ModelRequest<Cr3bpDynamics> arenstorf(double duration) {
    ModelRequest<Cr3bpDynamics> r;
    r.parameters = {0.012277471};
    r.initial_state = {0.994, 0, 0, 0, -2.00158510637908252240537862224, 0};
    r.initial_time = 0.0;
    r.final_time = duration;
    return r;
}

// The step rule computes only the smaller radius where it can tell which one
// that is: its result is the rule's with both radii, bit for bit, over
// random ratios of every magnitude, radii that agree to a few ULP, and the
// ratios that the estimates leave alone (0, infinite, subnormal).
static void check_step_size_rule() {
    // Checks the step rule on single ratios placed in the table, against both radii computed with
    // pow.
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double specials[] = {0.0, 5e-324, 1e-310, INFINITY, 1e308};
    int mismatches = 0, contradictions = 0, decided[3] = {0, 0, 0};
    for (int i = 0; i < 200000; ++i) {
        // Orders from 8 to 24 in turn; k1 and k2 are the two orders the rule reads.
        const std::size_t order = 8 + i % 17;
        const double k1 = static_cast<double>(order - 1), k2 = static_cast<double>(order);
        // m1 anywhere in the range of doubles; m2 with the same radius up to
        // a relative change from 1e-16 to 1.
        const double m1 = std::exp2(2000.0 * u(rng) - 1000.0);
        const double change = std::exp2(-53.0 * u(rng)) * (u(rng) < 0.5 ? -1.0 : 1.0);
        // m2 = m1^(k2 / k1) would give the same radius as m1; the factor 1 + 2 k2 change moves the
        // radius m2^(-1/k2) by about 2 change relative, for example by 1e-15 when change is 5e-16.
        double m2 = std::pow(m1, k2 / k1) * (1.0 + change * 2.0 * k2);
        // Every 50th pair takes m2 from the special values: zero, subnormal, infinite or huge.
        if (i % 50 == 0) m2 = specials[(i / 50) % 5];
        TaylorCoefficientTable table{};
        const std::array<double, 6> x{0.5, -2.0, 3.0, 0.0, 1.0, -7.0};
        const std::size_t row1 = i % 6, row2 = (i / 6) % 6;
        // The weight 1e-12 + 1e-12 max(|x|, 1) matches the tolerances passed to the rule, so the
        // entry's ratio is m1 or m2 up to rounding.
        const double tol1 = 1e-12 + 1e-12 * std::max(std::fabs(x[row1]), 1.0);
        const double tol2 = 1e-12 + 1e-12 * std::max(std::fabs(x[row2]), 1.0);
        table[row1][order - 1] = m1 * tol1;
        // An infinite m2 is stored as is, since inf times the weight would not change it.
        table[row2][order] = std::isfinite(m2) ? m2 * tol2 : m2;
        double m[2] = {0.0, 0.0};
        // The maxima over all six rows are recomputed from the table as the rule's reference: m[0]
        // for order k - 1 and m[1] for order k.
        for (std::size_t k = order - 1; k <= order; ++k) {
            for (std::size_t r = 0; r < 6; ++r) {
                const double ratio = std::fabs(table[r][k]) / (1e-12 + 1e-12 * std::max(std::fabs(x[r]), 1.0));
                if (ratio > m[k + 1 - order]) m[k + 1 - order] = ratio;
            }
        }
        // A radius is m^(-1/k), infinite when its ratio is zero; an infinite ratio gives a radius
        // of zero.
        const double r1 = m[0] > 0.0 ? std::pow(m[0], -1.0 / k1) : INFINITY;
        const double r2 = m[1] > 0.0 ? std::pow(m[1], -1.0 / k2) : INFINITY;
        // The reference result is 0.75 times the smaller radius, and infinite when both ratios are
        // zero.
        const double expected = 0.75 * std::min(std::min(std::numeric_limits<double>::infinity(), r1), r2);
        mismatches += !same_bits(taylor_step_size(table, x, order, 1e-12, 1e-12), expected);
        // smaller_radius returns 1 or 2 when it can tell which radius is smaller, and 0 when it
        // leaves the choice to pow; a decided answer counts as wrong unless that radius is
        // strictly smaller.
        const int which = smaller_radius(m[0], order - 1, m[1], order);
        decided[which] += 1;
        contradictions += (which == 1 && !(r1 < r2)) || (which == 2 && !(r2 < r1));
    }
    CHECK(mismatches == 0, "%d step sizes differ from the rule with both radii", mismatches);
    CHECK(contradictions == 0, "%d wrong choices of the smaller radius", contradictions);
    // Both radii are chosen often, and close pairs are left to pow.
    CHECK(decided[1] > 20000 && decided[2] > 20000 && decided[0] > 20000, "decisions %d %d %d", decided[0],
          decided[1], decided[2]);
}

// Checks the order chosen from the tolerances, the step rule's edge cases, and whole CR3BP
// propagations with their counts, bounds and the order of the request checks.
static void check_integrator() {
    struct Case {
        double rtol, atol;
        std::size_t order;
    };
    for (Case c : {Case{1e-12, 1e-12, 15}, Case{1e-6, 1e-6, 8}, Case{1.0, 1e3, 8}, Case{1e-8, 1e-8, 11},
                   Case{1e-16, 1e-16, 20}, Case{1e-20, 1e-20, 24}, Case{1e-30, 1.0, 24}, Case{5e-324, 1.0, 24}}) {
        CHECK(taylor_order(c.rtol, c.atol) == c.order, "order %g: %zu", c.rtol, taylor_order(c.rtol, c.atol));
    }
    TaylorCoefficientTable table{};
    const std::array<double, 6> x{1, 1, 1, 1, 1, 1};
    // An all-zero table gives no radius, so the step is infinite.
    CHECK(std::isinf(taylor_step_size(table, x, 15, 1e-12, 1e-12)), "no limit from zero coefficients");
    table[2][14] = INFINITY;
    // An infinite coefficient gives a radius of zero, so the step is zero.
    CHECK(taylor_step_size(table, x, 15, 1e-12, 1e-12) == 0.0, "infinite coefficient");
    table[2][14] = NAN;
    table[1][15] = 1.0;
    // The NaN in order 14 is skipped, leaving that order without a radius; order 15 has the ratio
    // 1 / 2e-12 = 5e11, and 0.75 times 5e11^(-1/15) is about 0.1245.
    const double h = taylor_step_size(table, x, 15, 1e-12, 1e-12);
    CHECK(h == 0.75 * std::pow(1.0 / (1e-12 + 1e-12 * 1.0), -1.0 / 15.0), "NaN skipped: %.17g", h);

    check_step_size_rule();

    IntegrationOptions o;
    // Over one period the run must take 15 evaluations per accepted step, reject none, and end
    // exactly on the requested time.
    auto full = taylor_propagate<Cr3bpDynamics>(arenstorf(17.0652165601579625588917206249), o);
    CHECK(full.ok() && full->evaluations == 15 * full->steps && full->rejected_steps == 0 &&
              full->final_time == 17.0652165601579625588917206249,
          "counts");
    auto zero = taylor_propagate<Cr3bpDynamics>(arenstorf(0.0), o);
    CHECK(zero.ok() && zero->steps == 0 && zero->evaluations == 0 && zero->final_state == arenstorf(0).initial_state,
          "zero duration");
    // mu = 2 is rejected although the duration is zero, so validation happens before the
    // zero-duration shortcut.
    auto bad = arenstorf(0.0);
    bad.parameters[0] = 2.0;
    CHECK(display(taylor_propagate<Cr3bpDynamics>(bad, o)) == "invalid mu: must lie in the closed interval [0, 1]",
          "checked also at zero duration");
    // With one step allowed, a run of 1e-6 fits in a single step, while a run of 1.0 exceeds the
    // step count.
    o.maximum_steps = 1;
    CHECK(taylor_propagate<Cr3bpDynamics>(arenstorf(1e-6), o).ok(), "one step suffices");
    CHECK(display(taylor_propagate<Cr3bpDynamics>(arenstorf(1.0), o)) ==
              "integration of CR3BP dynamics failed: maximum step count exceeded",
          "step limit");
    o = {};
    // A maximum step of 0.25 over a duration of 1.0 forces at least four steps.
    o.maximum_step = 0.25;
    auto limited = taylor_propagate<Cr3bpDynamics>(arenstorf(1.0), o);
    CHECK(limited.ok() && limited->steps >= 4, "maximum step");
    o = {};
    // An initial step of 1e-8 over 1e-6 needs at least two steps, while the free run covers it in
    // one, so the initial step bounds only the first step.
    o.initial_step = 1e-8;
    auto first = taylor_propagate<Cr3bpDynamics>(arenstorf(1e-6), o);
    auto free_run = taylor_propagate<Cr3bpDynamics>(arenstorf(1e-6), IntegrationOptions{});
    CHECK(first.ok() && free_run.ok() && first->steps >= 2 && free_run->steps == 1, "initial step only first");
    auto back = arenstorf(-2.0);
    auto backward = taylor_propagate<Cr3bpDynamics>(back, IntegrationOptions{});
    CHECK(backward.ok() && backward->final_time == -2.0, "backward");
    auto forward = arenstorf(2.0);
    // The backward run's end state is integrated forward from -2 to 0 and must return to the
    // initial state within 1e-10 in every component.
    forward.initial_state = backward->final_state;
    forward.initial_time = -2.0;
    forward.final_time = 0.0;
    auto returned = taylor_propagate<Cr3bpDynamics>(forward, IntegrationOptions{});
    double diff = 0.0;
    for (int i = 0; i < 6; ++i) diff = std::fmax(diff, std::fabs(returned->final_state[i] - back.initial_state[i]));
    CHECK(diff < 1e-10, "round trip %g", diff);
    // An exact equilibrium (a co-rotating circular orbit of the first primary
    // alone): no coefficient above order 0, so only the bounds limit a step.
    ModelRequest<Cr3bpDynamics> rest;
    rest.parameters = {0.0};
    // With mu = 0, a point at distance 1 from the primary at rest in the rotating frame has x - x
    // / r^3 = 0 and y - y / r^3 = 0, so the state never changes.
    rest.initial_state = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    rest.final_time = 100.0;
    auto still_run = taylor_propagate<Cr3bpDynamics>(rest, IntegrationOptions{});
    // One step covers all of 100, because no coefficient above order 0 limits it.
    CHECK(still_run.ok() && still_run->steps == 1 && still_run->final_state == rest.initial_state, "equilibrium");
    o = {};
    o.maximum_step = 25.0;
    still_run = taylor_propagate<Cr3bpDynamics>(rest, o);
    // The maximum step of 25 splits 100 into exactly four steps.
    CHECK(still_run.ok() && still_run->steps == 4 && still_run->final_state == rest.initial_state, "equilibrium, bounded");
    // The driver hands the Taylor path through unchanged.
    auto via = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Taylor, arenstorf(3.0), IntegrationOptions{});
    auto direct = taylor_propagate<Cr3bpDynamics>(arenstorf(3.0), IntegrationOptions{});
    CHECK(via.ok() && via->final_state == direct->final_state && via->steps == direct->steps, "driver");
    // The DOP853 path answers a zero-duration request without integrating.
    auto still = integrate_dynamics<Cr3bpDynamics>(IntegrationBackend::Dop853, arenstorf(0.0), IntegrationOptions{});
    CHECK(still.ok() && still->final_time == 0.0 && still->steps == 0 && still->evaluations == 0 &&
              still->final_state == arenstorf(0.0).initial_state,
          "DOP853 zero duration");
    // Request check order.
    auto r = arenstorf(NAN);
    r.initial_state[2] = NAN;
    CHECK(display(validate_propagation_inputs<Cr3bpDynamics>(r, IntegrationOptions{})) ==
              "final_time must be finite",
          "times first");
    r = arenstorf(1.0);
    // An infinite parameter is reported before the invalid relative tolerance.
    r.parameters[0] = INFINITY;
    o = {};
    o.relative_tolerance = 0.0;
    CHECK(display(validate_propagation_inputs<Cr3bpDynamics>(r, o)) == "parameters must be finite",
          "parameters before options");
    // mu = 2 is finite but out of its interval, and the zero relative tolerance is reported first,
    // so the options are checked before the model.
    r.parameters[0] = 2.0;
    CHECK(display(validate_propagation_inputs<Cr3bpDynamics>(r, o)) ==
              "invalid relative_tolerance: must be greater than zero",
          "options before the model");
    ModelRequest<BcpDynamics> sun;
    sun.parameters = {0.1, 0.5, 2.0, 1.0};
    // The extra body sits at parameter 2 times (cos, sin) of parameter 3 times t, here 2 (cos 0.5,
    // sin 0.5) at t = 0.5, which is exactly this state, so its distance is zero.
    sun.initial_state = {2.0 * std::cos(0.5), 2.0 * std::sin(0.5), 0, 0, 0, 0};
    sun.initial_time = 0.5;
    sun.final_time = 1.0;
    auto at_sun = validate_propagation_inputs<BcpDynamics>(sun, IntegrationOptions{});
    CHECK(display(at_sun) == "singular geometry in BCP Sun distance", "%s", display(at_sun).c_str());
}

// Checks that propagations of all three models leave the allocation count unchanged once their
// first-use work is done.
static void check_allocations() {
    IntegrationOptions o;
    (void)taylor_propagate<Cr3bpDynamics>(arenstorf(1.0), o);  // tapes and first-use caches
    ModelRequest<BcpDynamics> bcp;
    bcp.parameters = {0.0121505856, 3.28900541e5, 388.81114, -0.925195985};
    bcp.initial_state = {0.8, 0.0, 0.0, 0.0, 0.3, 0.0};
    bcp.final_time = 3.0;
    (void)taylor_propagate<BcpDynamics>(bcp, o);
    ModelRequest<KeplerDynamics> kep;
    kep.parameters = {1.0};
    kep.initial_state = {1.0, 0.0, 0.0, 0.0, 1.1, 0.1};
    kep.final_time = 50.0;
    // The count is read after the warm-up runs, so only the three propagations below are measured.
    const long before = allocations.load();
    auto a = taylor_propagate<Cr3bpDynamics>(arenstorf(17.0), o);
    auto b = taylor_propagate<BcpDynamics>(bcp, o);
    auto c = taylor_propagate<KeplerDynamics>(kep, o);
    // The CR3BP run must take more than a hundred steps, so the integration loop runs many times
    // during the measurement.
    CHECK(a.ok() && b.ok() && c.ok() && a->steps > 100, "runs");
    CHECK(allocations.load() == before, "%ld allocations", allocations.load() - before);
}

// The batch lanes' powers against the library's pow, bit for bit: the power
// series' start s^-3/2 and the step rule's radii m^(-1/k), over the ranges
// the propagations meet and far beyond, the edges of the lanes' ranges,
// zeros, subnormal numbers, infinities and NaN, and arguments whose library
// result is not the correctly rounded one (found against a quad-precision
// reference), which the lanes must leave to the library. Both the lanes' own
// results and their calls of pow must occur. Prints the lanes' width first:
// with the baseline kernels (width 0) every power is the library's call.
static void check_lane_powers() {
    // Checks the lanes' powers against the library's pow bit for bit, and how often they fall back
    // to it.
    const int width = kepler_lane_width();
    std::printf("lanes %d\n", width);
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double tiny = std::numeric_limits<double>::denorm_min(), least = std::numeric_limits<double>::min();
    constexpr double most = std::numeric_limits<double>::max();
    // Twenty-two special values, used as starts and, in all 484 pairs, as ratios.
    const std::vector<double> special = {0.0, -0.0, tiny, least / 3.0, least, most, inf, -inf, nan, -1.0,
                                         0x1p-500, std::nextafter(0x1p-500, 0.0), 0x1p500, std::nextafter(0x1p500, inf),
                                         0x1p-900, std::nextafter(0x1p-900, 0.0), 0x1p900, std::nextafter(0x1p900, inf),
                                         1.0, 4.0, 0x1p-52, 0x1p60};
    std::mt19937_64 rng(61);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto log_uniform = [&](double low, double high) { return std::exp2(low + (high - low) * u(rng)); };

    std::vector<double> s = special;
    for (const double hard : {0x1.0edb4dd49e382p+49, 0x1.b424185a4f7aap+50, 0x1.20c7bf27f36adp+44,
                              0x1.5776187111d1bp+45, 0x1.2892eb4a5bd99p+6, 0x1.b8b7d6d01b1dep+0,
                              0x1.c5881e43ef30fp+6, 0x1.e7785277a2a54p+354, 0x1.7bbd610853e31p+158}) {
        s.push_back(hard);
    }
    // 300000 more starts, in turn from 2^43 to 2^51, from 2^-1 to 2^10 and from 2^-600 to 2^600.
    for (int i = 0; i < 300000; ++i) s.push_back(i % 3 == 0 ? log_uniform(43.0, 51.0) : i % 3 == 1 ? log_uniform(-1.0, 10.0) : log_uniform(-600.0, 600.0));
    std::vector<double> got(s.size());
    // Order 0 with no second list selects the s^-1.5 powers; the return value counts the elements
    // handed to pow.
    const std::size_t start_calls = kepler_lane_powers(0, s.size(), s.data(), nullptr, got.data());
    int start_mismatches = 0;
    for (std::size_t i = 0; i < s.size(); ++i) start_mismatches += !same_bits(got[i], library_pow(s[i], -1.5));
    CHECK(start_mismatches == 0, "%d of %zu powers s^-3/2 differ", start_mismatches, s.size());
    // Without lanes every power is a library call; with lanes some must call pow and fewer than a
    // quarter may.
    CHECK(width == 0 ? start_calls == s.size() : start_calls > 0 && start_calls < s.size() / 4,
          "%zu of %zu powers s^-3/2 called pow", start_calls, s.size());

    // The ratios of both orders: near-ties (both radii), either one the
    // smaller, across the whole range; the hard arguments of each order with
    // the other ratio at the smallest normal number, so that theirs is chosen.
    struct Hard {
        std::size_t k;
        double m;
    };
    const std::vector<Hard> hard = {{18, 0x1.6df87c567041dp-202}, {18, 0x1.7e13fa510fa14p+76},
                                    {18, 0x1.b17da1201ea27p-277}, {19, 0x1.3524d6ae0479cp+70},
                                    {19, 0x1.ac969ef860ba9p-221}, {19, 0x1.97166af17db8cp-94},
                                    {7, 0x1.3bc6e558f539fp+34},   {7, 0x1.9ef13b9533969p-865},
                                    {24, 0x1.62ecc354ff118p+248}, {24, 0x1.9fe07c8f01334p+242}};
    int step_mismatches = 0;
    std::size_t step_calls = 0, steps = 0;
    for (std::size_t order = 8; order <= TAYLOR_MAX_ORDER; ++order) {
        std::vector<double> m1, m2;
        // Every pair of special values, including NaN and infinities on either side.
        for (const double a : special) {
            for (const double b : special) m1.push_back(a), m2.push_back(b);
        }
        for (const Hard& h : hard) {
            // The hard ratio is paired with the smallest normal number, whose radius is far
            // larger, so the hard ratio's radius is the one chosen.
            if (h.k == order - 1) m1.push_back(h.m), m2.push_back(least);
            if (h.k == order) m1.push_back(least), m2.push_back(h.m);
        }
        for (int i = 0; i < 40000; ++i) {
            const double a = log_uniform(-1000.0, 1000.0);
            // m2 = a^(k2 / k1) times a factor: equal radii up to 1e-9, 1e-5 or 0.3 in log2
            const double spread = i % 3 == 0 ? 1e-9 : i % 3 == 1 ? 1e-5 : 0.3;
            // b = a^(k / (k - 1)) times 2 to a random power within the spread, so the two radii
            // agree up to that spread in log2.
            const double b = std::exp2(std::log2(a) * static_cast<double>(order) / static_cast<double>(order - 1) +
                                       spread * (2.0 * u(rng) - 1.0));
            // a and b swap lists on alternate draws, so either ratio can be the smaller one.
            m1.push_back(i % 2 ? a : b), m2.push_back(i % 2 ? b : a);
        }
        std::vector<double> out(m1.size());
        step_calls += kepler_lane_powers(order, m1.size(), m1.data(), m2.data(), out.data());
        steps += m1.size();
        for (std::size_t i = 0; i < m1.size(); ++i) {
            // taylor_step_from_ratios gives the reference step size from the two ratios.
            step_mismatches += !same_bits(out[i], taylor_step_from_ratios(m1[i], m2[i], order));
        }
    }
    CHECK(step_mismatches == 0, "%d of %zu step sizes differ", step_mismatches, steps);
    // With lanes, pow must be called for some step sizes but for fewer than half of them.
    CHECK(width == 0 ? step_calls == steps : step_calls > 0 && step_calls < steps / 2,
          "%zu of %zu step sizes called pow", step_calls, steps);
}

// The step's sums at given times (dense output, events) against Horner's
// rule with std::fma written out, bit for bit, for every count of times (the
// lanes take eight, four and one at a time), in the rows of AxesSeries and
// in rows of six; the bounds of the step against their sums written out.
static void check_dense_sums() {
    // Checks the dense sums and step bounds against Horner's rule written out, in both row
    // layouts.
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::size_t order : {8u, 15u, 24u}) {
        AxesSeries axes;
        std::array<std::array<double, 6>, TAYLOR_MAX_ORDER + 2> six{};
        for (std::size_t k = 0; k <= order; ++k) {
            for (std::size_t i = 0; i < 6; ++i) {
                // Coefficients shrink like 0.6^k, so every order contributes to the sums.
                const double c = u(rng) * std::pow(0.6, static_cast<double>(k));
                // The first three components go to rows[0] and the last three to rows[1], three
                // values per order in AxesSeries and six per order in the plain array.
                axes.rows[i / 3][k][i % 3] = c;
                six[k][i] = c;
            }
        }
        // Each layout gives the starts of the first three and the last three components and the
        // distance between orders: 4 in AxesSeries, 6 in the plain array.
        const TaylorSeriesRows layouts[] = {{axes.rows[0][0], axes.rows[1][0], 4}, {six[0].data(), six[0].data() + 3, 6}};
        const double start = 3.0 + u(rng), h = 0.7;
        for (const TaylorSeriesRows& rows : layouts) {
            for (std::size_t count = 1; count <= 20; ++count) {
                std::vector<double> times(count);
                // Each time lies between half a step and a full step after the start.
                for (double& t : times) t = start + h * (0.5 + 0.5 * u(rng));
                std::vector<std::array<double, 6>> out(count);
                taylor_sum_series_at(rows, order, start, times.data(), count, out.data());
                bool same = true;
                for (std::size_t j = 0; j < count; ++j) {
                    const double dt = times[j] - start;
                    for (std::size_t i = 0; i < 6; ++i) {
                        double acc = 0.0;
                        // Horner's rule with std::fma from the highest order down to order 1;
                        // order 0 is added in the comparison that follows.
                        for (std::size_t k = order; k >= 1; --k) acc = std::fma(acc, dt, six[k][i]);
                        same = same && std::memcmp(&out[j][i], &(acc = std::fma(acc, dt, six[0][i])), 8) == 0;
                    }
                }
                CHECK(same, "order %zu, %zu times, stride %zu: the sums of Horner's rule", order, count, rows.stride);
            }
            std::array<double, 6> variation, magnitude;
            taylor_series_bounds(rows, order, h, variation, magnitude);
            bool same = true;
            for (std::size_t i = 0; i < 6; ++i) {
                double v = 0.0;
                // The variation is the sum of |c_k| h^k for k >= 1, computed Horner style, and the
                // magnitude adds |c_0|; both must equal these sums exactly.
                for (std::size_t k = order; k >= 1; --k) v = (v + std::fabs(six[k][i])) * h;
                same = same && variation[i] == v && magnitude[i] == std::fabs(six[0][i]) + v;
            }
            CHECK(same, "order %zu, stride %zu: the bounds", order, rows.stride);
        }
    }
}

int main(int argc, char** argv) {
    // The first argument names the group of checks; without one the group is empty and treated as
    // unknown.
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "tapes") {
        check_tapes();
        check_recording();
    } else if (group == "evaluation") {
        check_evaluation();
        check_specialised();
        check_tape_axes();
    } else if (group == "kepler") {
        check_kepler();
        check_kepler_axes();
    } else if (group == "lane_powers") {
        check_lane_powers();
    } else if (group == "integrator") {
        check_options();
        check_integrator();
        check_dense_sums();
    } else if (group == "allocations") {
        check_allocations();
    } else {
        std::printf("unknown group\n");
        // An unknown group exits with 2, which differs from the 1 returned when checks fail.
        return 2;
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
