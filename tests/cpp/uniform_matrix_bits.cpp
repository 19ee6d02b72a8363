// The uniform form of the two-body transition matrix over many seeded arcs:
// ellipses and hyperbolas of every eccentricity, near-parabolic, nearly
// radial and nearly straight flights, deep inbound passages, weak gravity,
// long flights and units scaled by powers of two, through the rounded form
// (with and without the propagation's anomaly) and the unrounded one (with a
// time carrying a low part). Prints a digest of every bit of every answer
// and refusal; the tests run it as built for this processor and as built for
// the baseline (uniform_matrix_bits_baseline, without the clones for FMA)
// and compare the two.
//
// It also checks what holds whatever the build: the matrix of an ordinary
// arc is symplectic, Phi^T J Phi = J, to round-off of its entries.
//
// Usage: uniform_matrix_bits; prints "digest <hex> answers <n> refusals <m>"
// and the checks' line, and exits 1 if a check failed.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "core/astro/propagation/stm.hpp"
#include "core/astro/propagation/stm_uniform.hpp"

#include "check_framework.hpp"

using namespace orvex;

namespace {

struct Digest {
    std::uint64_t state = 1469598103934665603ULL;
    void add(std::uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            state ^= (bits >> (8 * i)) & 0xff;
            state *= 1099511628211ULL;
        }
    }
    void add(double x) { add(std::bit_cast<std::uint64_t>(x)); }
};

// Doubles from the generator's bits alone, the same in every build.
struct Draws {
    std::mt19937_64 bits{20260};
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(bits() >> 11) * 0x1p-53); }
    double log_uniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
    bool coin() { return (bits() >> 63) != 0; }
    int integer(int lo, int hi) { return lo + static_cast<int>(bits() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

struct Arc {
    CartesianState state;
    double dt;
    double mu;
    bool ordinary;  // mu = 1 units, moderate speed and time: symplectic to round-off
};

// A state at radius r about mu = 1, speed v times circular, flight-path
// angle `angle` from the transverse direction, scaled by lengths 2^l and
// times 2^t.
Arc arc_of(Draws& d, double r, double v, double angle, double dt, int l, int t) {
    const double theta = d.uniform(0.0, 6.283185307179586), lift = d.uniform(-0.3, 0.3);
    const double speed = v / std::sqrt(r);
    const std::array<double, 3> radial{std::cos(theta), std::sin(theta), 0.0};
    const std::array<double, 3> across{-std::sin(theta), std::cos(theta), 0.0};
    Arc arc{};
    for (int i = 0; i < 3; ++i) {
        arc.state[i] = std::ldexp(r * radial[i], l);
        arc.state[i + 3] = std::ldexp(speed * (std::sin(angle) * radial[i] + std::cos(angle) * across[i]), l - t);
    }
    arc.state[2] = std::ldexp(r * lift, l);
    arc.state[5] = std::ldexp(speed * d.uniform(-0.2, 0.2), l - t);
    arc.dt = std::ldexp(dt, t);
    arc.mu = std::ldexp(1.0, 3 * l - 2 * t);
    return arc;
}

std::vector<Arc> arcs() {
    Draws d;
    std::vector<Arc> out;
    for (int k = 0; k < 4000; ++k) {
        const double r = d.log_uniform(0.1, 10.0);
        const double sign = d.coin() ? 1.0 : -1.0;
        double v = 0.0, angle = d.uniform(-3.14159, 3.14159), dt = sign * d.log_uniform(1e-3, 1e3);
        bool ordinary = false;
        switch (k % 8) {
            case 0:  // ellipses
            case 1:
                v = std::sqrt(d.uniform(0.05, 1.98));
                ordinary = true;
                break;
            case 2:  // near-parabolic either side
                v = std::sqrt(2.0) * (1.0 + (d.coin() ? 1.0 : -1.0) * d.log_uniform(1e-12, 1e-2));
                break;
            case 3:  // hyperbolas, fast ones too
                v = std::sqrt(2.0) * d.log_uniform(1.01, 1e4);
                break;
            case 4:  // flown in nearly radially: deep passages
                v = std::sqrt(2.0) * d.log_uniform(1.01, 1e3);
                angle = -1.5707963267948966 + (d.coin() ? 1.0 : -1.0) * d.log_uniform(1e-12, 1e-2);
                dt = d.log_uniform(1.0, 1e4);
                break;
            case 5:  // nearly straight flights, weak gravity
                v = d.log_uniform(1e6, 1e20);
                break;
            case 6:  // long flights of ellipses and hyperbolas
                v = std::sqrt(d.uniform(0.1, 3.0));
                dt = sign * d.log_uniform(1e3, 1e40);
                break;
            default:  // radial flights
                v = std::sqrt(d.uniform(0.1, 3.0));
                angle = d.coin() ? 1.5707963267948966 : -1.5707963267948966;
                break;
        }
        const int l = ordinary ? 0 : d.integer(-300, 300) / 2, t = ordinary ? 0 : d.integer(-300, 300) / 2;
        Arc arc = arc_of(d, r, v, angle, dt, l, t);
        arc.ordinary = ordinary && std::fabs(dt) < 100.0;
        out.push_back(arc);
    }
    return out;
}

// max |Phi^T J Phi - J| over (1 + max |Phi|)^2.
double symplectic_defect(const Matrix6x6& phi) {
    double largest = 0.0, defect = 0.0;
    for (double x : phi) largest = std::max(largest, std::fabs(x));
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += phi[6 * k + i] * phi[6 * (k + 3) + j] - phi[6 * (k + 3) + i] * phi[6 * k + j];
            const double expected = (j == i + 3) ? 1.0 : (i == j + 3) ? -1.0 : 0.0;
            defect = std::max(defect, std::fabs(sum - expected));
        }
    }
    return defect / ((1.0 + largest) * (1.0 + largest));
}

}  // namespace

int main() {
    Digest digest;
    int answers = 0, refusals = 0;
    for (const Arc& arc : arcs()) {
        const Result<LagrangianStm> full = state_transition_matrix_lagrangian(arc.state, arc.dt, arc.mu);
        const Result<Matrix6x6> alone = detail::uniform_transition_matrix(arc.state, arc.dt, arc.mu, NAN, NAN);
        const DoubleDouble long_dt{arc.dt, arc.dt * 0x1p-60};
        const Result<detail::UnroundedMatrix> unrounded =
            detail::unrounded_transition_matrix(arc.state, long_dt, arc.mu, NAN, NAN);
        for (const Matrix6x6* phi : {full.ok() ? &full.value().stm : nullptr, alone.ok() ? &alone.value() : nullptr}) {
            if (!phi) {
                ++refusals;
                digest.add(std::uint64_t{0x7265667573656421ULL});
                continue;
            }
            ++answers;
            for (double x : *phi) digest.add(x);
            if (arc.ordinary) CHECK(symplectic_defect(*phi) < 1e-12, "defect %g", symplectic_defect(*phi));
        }
        if (unrounded.ok()) {
            for (const DoubleDouble& x : unrounded.value()) {
                digest.add(x.hi);
                digest.add(x.lo);
            }
        } else {
            digest.add(std::uint64_t{0x7265667573656421ULL});
        }
    }
    std::printf("digest %016llx answers %d refusals %d\n", static_cast<unsigned long long>(digest.state), answers,
                refusals);
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
