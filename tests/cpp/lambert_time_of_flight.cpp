// Checks of the nondimensional time of flight T(x) of the Lambert solver.
// Prints one line per check: its name and the largest relative discrepancy.
//   forms:       the three forms of T agree across the bands where they switch
//   derivatives: dT, d2T, d3T against central differences
//   householder: T at the converged x meets the target time
//   wall:        the same from far up the wall T(x -> -1) = infinity
// and then the signed lambda of four quarter-turn problems, and whether a
// problem's chord and semi-perimeter are in the caller's units.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/astro/lambert.hpp"

using orvex::LambertProblem;

namespace {

double tof(std::uint64_t m, double lambda, double x) {
    auto t = LambertProblem::time_of_flight(m, lambda, x);
    if (!t.ok()) {
        std::printf("error %s at m=%llu lambda=%g x=%g\n", t.error().display().c_str(),
                    static_cast<unsigned long long>(m), lambda, x);
        return NAN;
    }
    return *t;
}

double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

const double LAMBDAS[] = {-0.97, -0.6, -0.2, 0.0, 0.35, 0.7, 0.97};

}  // namespace

int main() {
    // The series (|x - 1| < 0.01), Lagrange (0.01 <= |x - 1| < 0.2) and
    // log/acos forms meet at |x - 1| = 0.01 and 0.2. Above x = 1 only the
    // zero-revolution family exists.
    double forms = 0.0;
    const double edges[] = {0.8, 0.99, 1.01, 1.2};
    for (double lambda : LAMBDAS) {
        for (std::uint64_t m : {0, 1, 3}) {
            for (double edge : edges) {
                if (m > 0 && edge > 1.0) continue;
                const double below = std::nextafter(edge, 0.0), above = std::nextafter(edge, 2.0);
                const double lo = std::nextafter(below, 0.0), hi = std::nextafter(above, 2.0);
                forms = std::max(forms, rel(tof(m, lambda, lo), tof(m, lambda, hi)));
            }
        }
    }
    std::printf("forms %.3e\n", forms);

    double derivatives = 0.0;
    const double h = 1e-5;
    for (double lambda : LAMBDAS) {
        for (std::uint64_t m : {0, 2}) {
            for (double x = -0.9; x < (m == 0 ? 3.0 : 0.95); x += 0.0625) {
                if (std::fabs(x - 1.0) < 0.03) continue;  // u = 1 - x^2 vanishes at x = 1
                bool near_edge = false;
                for (double edge : edges) near_edge = near_edge || std::fabs(x - edge) < 2 * h;
                if (near_edge) continue;
                auto d = [&](double at) { return LambertProblem::time_derivatives(lambda, at, tof(m, lambda, at)); };
                const auto c = d(x), p = d(x + h), q = d(x - h);
                const double fd1 = (tof(m, lambda, x + h) - tof(m, lambda, x - h)) / (2 * h);
                const double scale = std::fabs(c.first) + std::fabs(c.second) + std::fabs(c.third) + 1.0;
                derivatives = std::max(derivatives, std::fabs(fd1 - c.first) / scale);
                derivatives = std::max(derivatives, std::fabs((p.first - q.first) / (2 * h) - c.second) / scale);
                derivatives = std::max(derivatives, std::fabs((p.second - q.second) / (2 * h) - c.third) / scale);
            }
        }
    }
    std::printf("derivatives %.3e\n", derivatives);

    // From a start near a known solution, back to it.
    double householder = 0.0;
    for (double lambda : LAMBDAS) {
        for (double x_true : {-0.7, -0.2, 0.4, 0.9, 1.5, 2.5}) {
            const double target = tof(0, lambda, x_true);
            auto r = LambertProblem::householder(0, lambda, target, x_true + 0.05, 1e-10);
            if (!r.ok()) {
                std::printf("error %s\n", r.error().display().c_str());
                return 1;
            }
            householder = std::max({householder, rel(tof(0, lambda, r->x), target), std::fabs(r->x - x_true)});
        }
    }
    std::printf("householder %.3e\n", householder);

    // Long flights: from far up the wall at x -> -1, where T is a million times
    // the target, back to the root; the error is in units of the spacing of
    // doubles near -1.
    double wall = 0.0;
    for (double lambda : LAMBDAS) {
        for (double w : {1e-3, 1e-6, 1e-9}) {
            const double x_true = -1.0 + w;
            const double target = tof(0, lambda, x_true);
            auto r = LambertProblem::householder(0, lambda, target, -1.0 + w * 1e-4, 1e-5);
            if (!r.ok()) {
                std::printf("error %s\n", r.error().display().c_str());
                return 1;
            }
            wall = std::max(wall, std::fabs(r->x - x_true) / (1.0 - std::nextafter(1.0, 0.0)));
        }
    }
    std::printf("wall %.3e\n", wall);

    // r1 = (1, 0, 0), r2 = (0, +-1, 0), mu = 1, time = 1, with and without clockwise.
    for (double y : {1.0, -1.0}) {
        for (bool clockwise : {false, true}) {
            auto p = LambertProblem::solve({1, 0, 0}, {0, y, 0}, 1.0, 1.0, clockwise, 1);
            if (!p.ok()) return 1;
            std::printf("lambda%s%s %.17g\n", y > 0 ? "+" : "-", clockwise ? "cw" : "", p->lambda);
        }
    }

    // The chord and the semi-perimeter in the caller's units whichever units
    // the problem is solved in: the quarter turn of radius 1 (solved as given)
    // and of radius 2^200 (solved in units of its own).
    const double far = std::ldexp(1.0, 200);
    auto near_turn = LambertProblem::solve({1, 0, 0}, {0, 1, 0}, 1.0, 1.0, false, 0);
    auto far_turn = LambertProblem::solve({far, 0, 0}, {0, far, 0}, 1.0, std::ldexp(1.0, 600), false, 0);
    if (!near_turn.ok() || !far_turn.ok()) return 1;
    const double chord = std::sqrt(2.0), semi_perimeter = (1.0 + (1.0 + chord)) * 0.5;
    const bool held = near_turn->chord == chord && near_turn->semi_perimeter == semi_perimeter &&
                      far_turn->chord == chord * far && far_turn->semi_perimeter == semi_perimeter * far;
    std::printf("record %s\n", held ? "callers" : "other");
}
