// The record of a two-body propagation is in the caller's units whatever
// frame the arc is solved in: an arc posed in units far from its own (so
// propagated in a frame of its own) gives the record of the same arc posed
// in its own units, every field scaled by its dimension, bit for bit. The
// arcs cover the ellipse, the hyperbola, the parabola, and the nearly
// parabolic and periapsis-near ellipses that the universal variable takes.
//
// Usage: two_body_record; prints one line per failed check and exits 1 if
// any failed.
#include <cmath>
#include <cstdio>

#include "check_framework.hpp"
#include "core/astro/propagation/lagrangian.hpp"

using namespace orvex;

namespace {

// The arc in canonical units (r0 near 1, mu = 1) and the same arc posed with
// lengths times 2^length and times times 2^time.
void check_scaled(const CartesianState& own, double dt, int length, int time, const char* name) {
    const Result<TwoBodyPropagation> reference = two_body_propagation(own, dt, 1.0);
    CHECK(reference.ok(), "%s: reference fails", name);
    if (!reference.ok()) return;
    const int speed = length - time;
    CartesianState posed;
    for (int k = 0; k < 3; ++k) {
        posed[k] = std::ldexp(own[k], length);
        posed[k + 3] = std::ldexp(own[k + 3], speed);
    }
    const double mu = std::ldexp(1.0, 3 * length - 2 * time);
    const Result<TwoBodyPropagation> scaled = two_body_propagation(posed, std::ldexp(dt, time), mu);
    CHECK(scaled.ok(), "%s (%d, %d): fails", name, length, time);
    if (!scaled.ok()) return;
    const TwoBodyPropagation& r = reference.value();
    const TwoBodyPropagation& s = scaled.value();
    for (int k = 0; k < 3; ++k) {
        CHECK(s.final_state[k] == std::ldexp(r.final_state[k], length), "%s (%d, %d): position %d", name, length,
              time, k);
        CHECK(s.final_state[k + 3] == std::ldexp(r.final_state[k + 3], speed), "%s (%d, %d): velocity %d", name,
              length, time, k);
    }
    const struct {
        const char* field;
        double got;
        double want;
    } fields[] = {
        {"initial_radius", s.initial_radius, std::ldexp(r.initial_radius, length)},
        {"final_radius", s.final_radius, std::ldexp(r.final_radius, length)},
        {"energy", s.energy, std::ldexp(r.energy, 2 * speed)},
        {"sigma0", s.sigma0, std::ldexp(r.sigma0, length / 2)},
        {"semi_major_axis", s.semi_major_axis, std::ldexp(r.semi_major_axis, length)},
        {"scaled_sigma0", s.scaled_sigma0, r.scaled_sigma0},
        {"radius_complement", s.radius_complement, r.radius_complement},
        {"delta_anomaly", s.delta_anomaly, r.delta_anomaly},
        {"lagrange_f", s.lagrange_f, r.lagrange_f},
        {"lagrange_g", s.lagrange_g, std::ldexp(r.lagrange_g, time)},
        {"lagrange_f_dot", s.lagrange_f_dot, std::ldexp(r.lagrange_f_dot, -time)},
        {"lagrange_g_dot", s.lagrange_g_dot, r.lagrange_g_dot},
    };
    for (const auto& f : fields) {
        // An arc the universal variable solves forms no coefficients: NaN in both.
        const bool same = f.got == f.want || (std::isnan(f.got) && std::isnan(f.want));
        CHECK(same, "%s (%d, %d): %s %.17g, want %.17g", name, length, time, f.field, f.got, f.want);
    }
}

}  // namespace

int main() {
    const struct {
        const char* name;
        CartesianState state;
        double dt;
    } arcs[] = {
        {"ellipse", {1.0, 0.125, -0.25, -0.1, 0.9, 0.3}, 2.5},
        {"hyperbola", {1.0, 0.0, 0.25, 0.2, 1.6, 0.1}, -3.0},
        {"parabola", {2.0, 0.0, 0.0, 0.0, 1.0, 0.0}, 1.5},
        {"nearly parabolic", {1.0, 0.0, 0.0, 0.0, std::sqrt(2.0) * (1.0 - 0x1p-20), 0.0}, 1.5},
        {"from near periapsis", {1.0, 0.0, 0.0, 0.0, std::sqrt(2.0) * (1.0 - 0x1p-9), 0.0}, 0.75},
    };
    // Lengths and times far from the arc's own (beyond 2^64 of it), in
    // either direction; the length exponent even, so that sqrt(mu) scales
    // exactly.
    const int systems[][2] = {{100, 80}, {-100, -150}, {200, 0}, {0, 120}, {-300, -400}};
    for (const auto& arc : arcs) {
        for (const auto& system : systems) check_scaled(arc.state, arc.dt, system[0], system[1], arc.name);
    }
    std::printf("checks %d failures %d\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
