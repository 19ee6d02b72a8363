#include "taylor_tapes.hpp"

#include <utility>

namespace orvex {

// The recordings below are written one operation per statement: the order
// of recording fixes the node numbering, and C++ leaves the evaluation order
// of function arguments open.

namespace {

// |(a, b, c)|^-3/2 scaled by k: mul(k, powc(add(add(mul(a, a), mul(b, b)), mul(c, c)), -1.5)).
TapeExpr scaled_inverse_cube(TapeExpr k, TapeExpr a, TapeExpr b, TapeExpr c) {
    TapeExpr aa = tape_mul(a, a);
    TapeExpr bb = tape_mul(b, b);
    TapeExpr ab = tape_add(aa, bb);
    TapeExpr cc = tape_mul(c, c);
    TapeExpr sum = tape_add(ab, cc);
    TapeExpr power = tape_powc(sum, -1.5);
    return tape_mul(k, power);
}

struct StateLeaves {
    TapeExpr x, y, z, vx, vy, vz;
};
StateLeaves record_state(TapeBuilder& b) {
    TapeExpr x = tape_leaf(b, TapeNode::state(0));
    TapeExpr y = tape_leaf(b, TapeNode::state(1));
    TapeExpr z = tape_leaf(b, TapeNode::state(2));
    TapeExpr vx = tape_leaf(b, TapeNode::state(3));
    TapeExpr vy = tape_leaf(b, TapeNode::state(4));
    TapeExpr vz = tape_leaf(b, TapeNode::state(5));
    return {x, y, z, vx, vy, vz};
}

}  // namespace

TaylorTape build_cr3bp_tape() {
    TapeBuilder b;
    const auto [x, y, z, vx, vy, vz] = record_state(b);
    TapeExpr mu = tape_leaf(b, TapeNode::parameter(0));
    TapeExpr one = tape_leaf(b, TapeNode::constant(1.0));
    TapeExpr r1x = tape_add(x, mu);
    TapeExpr x_mu = tape_add(x, mu);
    TapeExpr r2x = tape_sub(x_mu, one);
    TapeExpr m1 = tape_sub(one, mu);
    TapeExpr k1 = scaled_inverse_cube(m1, r1x, y, z);
    TapeExpr k2 = scaled_inverse_cube(mu, r2x, y, z);
    TapeExpr two = tape_leaf(b, TapeNode::constant(2.0));
    // ax = sub(sub(add(mul(vy, 2), x), mul(k1, r1x)), mul(k2, r2x))
    TapeExpr ax = tape_add(tape_mul(vy, two), x);
    TapeExpr k1_r1x = tape_mul(k1, r1x);
    ax = tape_sub(ax, k1_r1x);
    TapeExpr k2_r2x = tape_mul(k2, r2x);
    ax = tape_sub(ax, k2_r2x);
    // ay = sub(add(mul(neg(vx), 2), y), mul(add(k1, k2), y))
    TapeExpr ay = tape_mul(tape_neg(vx), two);
    ay = tape_add(ay, y);
    TapeExpr k12 = tape_add(k1, k2);
    TapeExpr k12_y = tape_mul(k12, y);
    ay = tape_sub(ay, k12_y);
    // az = mul(neg(add(k1, k2)), z)
    TapeExpr az = tape_mul(tape_neg(tape_add(k1, k2)), z);
    return taylor_tape_pair_sincos(std::move(b.nodes), {vx.index, vy.index, vz.index, ax.index, ay.index, az.index});
}

TaylorTape build_bcp_tape() {
    TapeBuilder b;
    const auto [x, y, z, vx, vy, vz] = record_state(b);
    TapeExpr mu = tape_leaf(b, TapeNode::parameter(0));
    TapeExpr mu_sun = tape_leaf(b, TapeNode::parameter(1));
    TapeExpr rho_sun = tape_leaf(b, TapeNode::parameter(2));
    TapeExpr omega_sun = tape_leaf(b, TapeNode::parameter(3));
    TapeExpr t = tape_leaf(b, TapeNode::time());
    const auto [s, c] = tape_sin_cos(tape_mul(omega_sun, t));
    TapeExpr r1x = tape_add(x, mu);
    TapeExpr x_mu = tape_add(x, mu);
    TapeExpr one = tape_leaf(b, TapeNode::constant(1.0));
    TapeExpr r2x = tape_sub(x_mu, one);
    TapeExpr dx = tape_sub(x, tape_mul(rho_sun, c));
    TapeExpr dy = tape_sub(y, tape_mul(rho_sun, s));
    TapeExpr m1 = tape_sub(one, mu);
    TapeExpr k1 = scaled_inverse_cube(m1, r1x, y, z);
    TapeExpr k2 = scaled_inverse_cube(mu, r2x, y, z);
    TapeExpr ks = scaled_inverse_cube(mu_sun, dx, dy, z);
    TapeExpr neg_mu_sun = tape_neg(mu_sun);
    TapeExpr rho2 = tape_mul(rho_sun, rho_sun);
    TapeExpr ind = tape_mul(neg_mu_sun, tape_powc(rho2, -1.0));
    TapeExpr two = tape_leaf(b, TapeNode::constant(2.0));
    // ax = add(sub(sub(sub(add(mul(vy, 2), x), mul(k1, r1x)), mul(k2, r2x)), mul(ks, dx)), mul(ind, c))
    TapeExpr ax = tape_add(tape_mul(vy, two), x);
    TapeExpr term = tape_mul(k1, r1x);
    ax = tape_sub(ax, term);
    term = tape_mul(k2, r2x);
    ax = tape_sub(ax, term);
    term = tape_mul(ks, dx);
    ax = tape_sub(ax, term);
    term = tape_mul(ind, c);
    ax = tape_add(ax, term);
    // ay = add(sub(sub(sub(add(mul(neg(vx), 2), y), mul(k1, y)), mul(k2, y)), mul(ks, dy)), mul(ind, s))
    TapeExpr ay = tape_mul(tape_neg(vx), two);
    ay = tape_add(ay, y);
    term = tape_mul(k1, y);
    ay = tape_sub(ay, term);
    term = tape_mul(k2, y);
    ay = tape_sub(ay, term);
    term = tape_mul(ks, dy);
    ay = tape_sub(ay, term);
    term = tape_mul(ind, s);
    ay = tape_add(ay, term);
    // az = sub(sub(mul(neg(k1), z), mul(k2, z)), mul(ks, z))
    TapeExpr az = tape_mul(tape_neg(k1), z);
    term = tape_mul(k2, z);
    az = tape_sub(az, term);
    term = tape_mul(ks, z);
    az = tape_sub(az, term);
    return taylor_tape_pair_sincos(std::move(b.nodes), {vx.index, vy.index, vz.index, ax.index, ay.index, az.index});
}

// The tapes are never destroyed: a batch still running on a pool thread or in
// a daemon thread when the process exits may be reading one.
const TaylorTape& cr3bp_tape() {
    static const TaylorTape& tape = *new TaylorTape(build_cr3bp_tape());
    return tape;
}

const TaylorTape& bcp_tape() {
    static const TaylorTape& tape = *new TaylorTape(build_bcp_tape());
    return tape;
}

}  // namespace orvex
