// Checks of the dynamical-model cores that Python cannot reach: variational
// equations against central differences of the right-hand sides, the
// zero-order-hold Jacobians against the analytic variational matrices, their
// evaluation counts and steps, the bicircular model's test of a point during
// a run against its whole test, and the absence of heap allocation.
//
// Usage: dynamics_checks GROUP; prints one line per failed check and exits 1
// if any failed.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/dynamics/bcp.hpp"
#include "core/dynamics/cr3bp.hpp"
#include "core/dynamics/kepler.hpp"
#include "core/dynamics/point_mass_gravity.hpp"
#include "core/dynamics/variational_matrix.hpp"
#include "core/dynamics/models.hpp"
#include "check_framework.hpp"

using namespace orvex;

// Returns a plain bool, so the success counts in no_allocation can add results straight into an
// int.
bool ok(const Status& s) { return s.ok(); }
// Turns a status into "ok" or its error's display text, so outcomes can be compared as strings.
// Two failures match only when their messages match, and a failure never matches a success.
std::string text(const Status& s) { return s.ok() ? std::string("ok") : s.error().display(); }

// |a - b| <= tol * max(1, |b|)
bool close(double a, double b, double tol) { return std::fabs(a - b) <= tol * std::max(1.0, std::fabs(b)); }

// --- central differences of a right-hand side ----------------------------------

// Model: Status(std::span<const double, N>, std::span<const double, K>, double, std::span<double, N>)
template <std::size_t N, std::size_t K, class Model>
void fd_state(Model model, const std::array<double, N>& x, const std::array<double, K>& p, double t,
              std::array<double, N * N>& a) {
    // Column j of the row-major N x N matrix is the central difference of the right-hand side
    // along state component j. Entry (i, j) sits at a[N * i + j], the same layout the analytic
    // Jacobians fill.
    for (std::size_t j = 0; j < N; ++j) {
        // The step is absolute below 1 and relative above it. For example, x = 0.3 gives h = 1e-6
        // and x = 40 gives h = 4e-5.
        const double h = 1e-6 * std::max(1.0, std::fabs(x[j]));
        auto xf = x, xb = x;
        xf[j] += h;
        xb[j] -= h;
        std::array<double, N> ff{}, fb{};
        // A failing evaluation at either perturbed point aborts the program, because there is then
        // no difference to compare against. Callers must pick points where both sides evaluate, as
        // the k == 1 skip in variational does for mu_sun = 0.
        if (!model(xf, p, t, ff).ok() || !model(xb, p, t, fb).ok()) std::abort();
        // The difference is divided by the step actually realised, xf[j] - xb[j], not by 2h. This
        // way the rounding of x ± h does not enter the quotient.
        for (std::size_t i = 0; i < N; ++i) a[N * i + j] = (ff[i] - fb[i]) / (xf[j] - xb[j]);
    }
}

// Central difference along parameter k, returning the N-vector d f / d p_k. It uses the same step
// rule and the same division by the realised step as fd_state.
template <std::size_t N, std::size_t K, class Model>
std::array<double, N> fd_parameter(Model model, const std::array<double, N>& x, const std::array<double, K>& p,
                                   double t, std::size_t k) {
    const double h = 1e-6 * std::max(1.0, std::fabs(p[k]));
    auto pf = p, pb = p;
    pf[k] += h;
    pb[k] -= h;
    std::array<double, N> ff{}, fb{}, out{};
    if (!model(x, pf, t, ff).ok() || !model(x, pb, t, fb).ok()) std::abort();
    for (std::size_t i = 0; i < N; ++i) out[i] = (ff[i] - fb[i]) / (pf[k] - pb[k]);
    return out;
}

// Largest entry error, absolute where |want| < 1 and relative beyond, which is the same mixed
// scale that close uses.
template <std::size_t M>
double max_error(const std::array<double, M>& got, const std::array<double, M>& want) {
    double e = 0.0;
    for (std::size_t i = 0; i < M; ++i) e = std::max(e, std::fabs(got[i] - want[i]) / std::max(1.0, std::fabs(want[i])));
    return e;
}

// --- variational equations -----------------------------------------------------

using MuVariational = Status (*)(std::span<const double, 6>, std::span<const double, 1>, double,
                                std::span<double, 36>, std::span<double, 6>);
using MuRhs = Status (*)(std::span<const double, 6>, std::span<const double, 1>, double, std::span<double, 6>);

// A model with parameters [mu]: A and d f / d mu against central differences.
std::array<double, 36> check_mu_model(MuVariational variational, MuRhs rhs, const std::array<double, 6>& s,
                                      double mu, const char* name) {
    std::array<double, 1> p{mu};
    std::array<double, 36> a{}, fd{};
    std::array<double, 6> dmu{};
    CHECK(ok(variational(s, p, 0.0, a, dmu)), "%s", name);
    fd_state<6, 1>(rhs, s, p, 0.0, fd);
    // The step of about 1e-6 leaves a truncation error near 1e-12 and a rounding error near 1e-16
    // / 1e-6 = 1e-10. The tolerance 1e-7 sits well above both.
    CHECK(max_error(a, fd) < 1e-7, "%s A error %g", name, max_error(a, fd));
    auto fdmu = fd_parameter<6, 1>(rhs, s, p, 0.0, 0);
    CHECK(max_error(dmu, fdmu) < 1e-7, "%s mu error %g", name, max_error(dmu, fdmu));
    // A is returned so the caller can also check entries that the model gives exactly.
    return a;
}

void variational() {
    const std::vector<std::array<double, 6>> states = {
        {1.0, 0.2, -0.1, 0.05, 0.9, 0.1},
        {-0.4, 0.7, 0.3, -0.6, 0.1, 0.2},
        {0.8, -0.05, 0.02, 0.0, 0.4, 0.0},
        {2.5, 1.5, -0.7, 0.3, -0.2, 0.1},
    };
    for (const auto& s : states) {
        // Kepler is checked at three values of mu at every state.
        for (double mu : {1.0, 0.5, 3.7}) check_mu_model(evaluate_jacobians<KeplerDynamics>, evaluate_rhs<KeplerDynamics>, s, mu, "kepler");
        for (double mu : {0.0121505856, 0.3, 0.5, 0.9}) {
            const auto a = check_mu_model(evaluate_jacobians<Cr3bpDynamics>, evaluate_rhs<Cr3bpDynamics>, s, mu, "cr3bp");
            // In the rotating frame the Coriolis terms give exactly d ax / d vy = 2 and d ay / d
            // vx = -2, and az does not depend on vz. Index 6 * 3 + 4 is row 3 (ax), column 4 (vy).
            CHECK(a[6 * 3 + 4] == 2.0 && a[6 * 4 + 3] == -2.0 && a[6 * 5 + 5] == 0.0, "coriolis");
        }
        // A toy Sun close enough to matter, and the Earth-Moon values.
        const std::vector<std::array<double, 4>> params = {
            {0.25, 1.0, 4.0, 1.3},
            {0.0121505856, 328900.5, 388.811143, -0.925195985},
            {0.3, 0.0, 3.0, 0.5},
        };
        // The parameter order, as the rest of the file uses it, is mu, mu_sun, the Sun's distance
        // rho, and its angular rate, where the Sun's angle is t times the rate.
        for (const auto& bp : params) {
            for (double t : {0.7, -2.3, 5.0}) {
                std::array<double, 36> a{}, fd{};
                std::array<double, 24> pd{};
                // pd is the 6 x 4 row-major matrix d f / d p, so the column for parameter k is
                // pd[4 * i + k] over rows i.
                CHECK(ok(evaluate_jacobians<BcpDynamics>(s, bp, t, a, pd)), "bcp");
                fd_state<6, 4>(evaluate_rhs<BcpDynamics>, s, bp, t, fd);
                CHECK(max_error(a, fd) < 1e-7, "bcp A error %g", max_error(a, fd));
                for (std::size_t k = 0; k < 4; ++k) {
                    if (k == 1 && bp[1] == 0.0) continue;  // mu_sun - h is refused
                    auto col = fd_parameter<6, 4>(evaluate_rhs<BcpDynamics>, s, bp, t, k);
                    std::array<double, 6> got{};
                    for (std::size_t i = 0; i < 6; ++i) got[i] = pd[4 * i + k];
                    // The tolerance is looser because the step is relative to the parameter. The
                    // Earth-Moon mu_sun = 328900.5 is perturbed by about 0.33, so the quotient's
                    // truncation error grows with it.
                    CHECK(max_error(got, col) < 1e-6, "bcp column %zu error %g (t=%g)", k, max_error(got, col), t);
                }
            }
        }
    }
    // BCP with mu_sun = 0: the mu_sun column by a forward difference.
    {
        const std::array<double, 6> s{0.3, 0.4, 0.1, 0.0, 0.2, 0.0};
        const std::array<double, 4> bp{0.3, 0.0, 3.0, 0.5};
        std::array<double, 36> a{}, a3{};
        std::array<double, 24> pd{};
        std::array<double, 6> dmu{};
        // With mu_sun = 0 the Sun adds nothing to the state derivatives. The BCP A must therefore
        // equal the CR3BP A at the same mu bit for bit, whatever the time.
        CHECK(ok(evaluate_jacobians<BcpDynamics>(s, bp, 1.1, a, pd)), "bcp");
        CHECK(ok(evaluate_jacobians<Cr3bpDynamics>(s, std::array<double, 1>{0.3}, 0.0, a3, dmu)), "cr3bp");
        CHECK(a == a3, "BCP with mu_sun = 0 has the CR3BP A");
        auto bf = bp;
        // A forward step is used because a central step would need mu_sun = -1e-6, which the model
        // refuses. Only f at 0 and at 1e-6 is needed.
        bf[1] = 1e-6;
        std::array<double, 6> f0{}, f1{};
        CHECK(ok(evaluate_rhs<BcpDynamics>(s, bp, 1.1, f0)) && ok(evaluate_rhs<BcpDynamics>(s, bf, 1.1, f1)), "rhs");
        for (std::size_t i = 0; i < 6; ++i) {
            CHECK(close(pd[4 * i + 1], (f1[i] - f0[i]) / 1e-6, 1e-6), "mu_sun column row %zu", i);
            // Column 0, the mu column, must match the CR3BP mu derivative exactly, not just within
            // a tolerance.
            CHECK(pd[4 * i] == dmu[i], "BCP mu column equals the CR3BP one, row %zu", i);
        }
    }
}

// Values the variational functions give exactly.
void variational_values() {
    std::array<double, 36> a{};
    std::array<double, 6> dmu{};
    // The state is r = (1, 0, 0), v = (0, 1, 0), with mu = 1.
    CHECK(ok(evaluate_jacobians<KeplerDynamics>(std::array<double, 6>{1, 0, 0, 0, 1, 0}, std::array<double, 1>{1.0}, 0.0, a, dmu)),
          "kepler");
    // M is the position-to-acceleration block, rows 3 to 5 and columns 0 to 2 of the row-major 6 x
    // 6 A, at indices 18-20, 24-26 and 30-32.
    const std::array<double, 9> m{a[18], a[19], a[20], a[24], a[25], a[26], a[30], a[31], a[32]};
    // For r = (1, 0, 0) and mu = 1, the gradient mu (3 r r^T - |r|^2 I) / |r|^5 is diag(3 - 1, -1,
    // -1) = diag(2, -1, -1), which is exact in doubles.
    CHECK((m == std::array<double, 9>{2, 0, 0, 0, -1, 0, 0, 0, -1}), "M = diag(2, -1, -1)");
    // The derivative of -mu r / |r|^3 with respect to mu at this r is (-1, 0, 0), and it lands in
    // the acceleration rows.
    CHECK((dmu == std::array<double, 6>{0, 0, 0, -1, 0, 0}), "mu derivative (0,0,0,-1,0,0)");
    for (std::size_t i = 0; i < 3; ++i) {
        // The top rows are [0 | I]: position derivatives are the velocities, with 1 at column i +
        // 3 and 0 elsewhere. Kepler has no velocity dependence, so the lower-right block is zero.
        for (std::size_t j = 0; j < 6; ++j) CHECK(a[6 * i + j] == (j == i + 3 ? 1.0 : 0.0), "[0 | I] at %zu %zu", i, j);
        for (std::size_t j = 3; j < 6; ++j) CHECK(a[6 * (i + 3) + j] == 0.0, "K = 0");
    }

    // CR3BP, mu = 0: p2 = -r2 / |r2|^3.
    const std::array<double, 6> s{0.4, 0.3, 0.0, 0.1, 0.0, 0.0};
    // With mu = 0 the second primary sits at x = 1 and carries no mass. Its term in d f / d mu is
    // still present.
    CHECK(ok(evaluate_jacobians<Cr3bpDynamics>(s, std::array<double, 1>{0.0}, 0.0, a, dmu)), "cr3bp mu=0");
    // The vector from the second primary at (1, 0, 0) is (-0.6, 0.3), with d = sqrt(0.45), about
    // 0.671.
    const double r2x = 0.4 - 1.0, r2y = 0.3, d = std::sqrt(r2x * r2x + r2y * r2y);
    // p1 at mu = 0: r1/|r1|^3 - (delta_x/|r1|^3 - 3 r1_j x / |r1|^5).
    const double r1 = 0.5;
    // Here |r1| = |(0.4, 0.3)| = 0.5 and 0.5^5 = 0.03125, so p1x = 3.2 - (8 - 0.48 / 0.03125) =
    // 3.2 - (8 - 15.36) = 10.56. The second term adds about 0.6 / 0.302, so dmu[3] is near 12.55.
    const double p1x = 0.4 / (r1 * r1 * r1) - (1.0 / (r1 * r1 * r1) - 3 * 0.4 * 0.4 / std::pow(r1, 5));
    CHECK(close(dmu[3], p1x - r2x / (d * d * d), 1e-13), "p2 at mu = 0 (x) %g", dmu[3]);
    // With z = 0 the z acceleration does not depend on mu. The position rows never depend on mu.
    CHECK(dmu[5] == 0.0 && dmu[0] == 0.0, "z and position rows");

    // BCP at time 0: omega_sun column zero, rho_sun column 2 mu_sun u / rho^3 - G3 u.
    std::array<double, 24> pd{};
    // mu = 0.2, mu_sun = 0.7, rho = 3, rate 0.9. At t = 0 the Sun sits at (3, 0, 0).
    const std::array<double, 4> bp{0.2, 0.7, 3.0, 0.9};
    const std::array<double, 6> sb{0.5, 0.6, 0.1, 0.0, 0.0, 0.0};
    CHECK(ok(evaluate_jacobians<BcpDynamics>(sb, bp, 0.0, a, pd)), "bcp t=0");
    // This is the Sun's point-mass gravity at the point relative to the Sun, (0.5 - 3, 0.6, 0.1),
    // computed by the checked routine.
    auto g3 = point_mass_gravity(Vector3{0.5 - 3.0, 0.6, 0.1}, "x", 0.7);
    CHECK(g3.ok(), "g3");
    for (std::size_t j = 0; j < 3; ++j) {
        // The Sun's angle is t times the rate, so its derivative with respect to the rate is t,
        // which is 0 here. That makes the whole column zero.
        CHECK(pd[4 * (3 + j) + 3] == 0.0, "omega column at t = 0, row %zu", j);
        // The Sun's direction is u = (1, 0, 0) and rho^3 = 27, so the first term is 2 * 0.7 / 27
        // in the x row only. The second is minus column 0 of the Sun's gravity gradient, which is
        // gradient[3 j].
        const double want = 2.0 * 0.7 * (j == 0 ? 1.0 : 0.0) / 27.0 - g3->gradient[3 * j];
        CHECK(close(pd[4 * (3 + j) + 2], want, 1e-14), "rho column row %zu: %.17g vs %.17g", j,
              pd[4 * (3 + j) + 2], want);
    }

    // A NaN state fails before anything is written.
    std::array<double, 36> untouched;
    // The value 7.0 marks every entry, so a partial write before the failure would show up in the
    // first or last entry.
    untouched.fill(7.0);
    Status st = evaluate_jacobians<Cr3bpDynamics>(std::array<double, 6>{0.1, NAN, 0, 0, 0, 0}, std::array<double, 1>{0.1}, 0.0,
                                      untouched, dmu);
    CHECK(text(st) == "state must be finite", "%s", text(st).c_str());
    CHECK(untouched[0] == 7.0 && untouched[35] == 7.0, "A untouched");

    // An infinite time is refused by every model, although only the BCP reads it.
    const std::array<double, 6> regular{0.3, 0.2, 0.1, 0.0, 0.1, 0.0};
    // Kepler and the CR3BP ignore time in their right-hand sides, yet an infinite time is still
    // refused with the same message.
    CHECK(text(evaluate_rhs<KeplerDynamics>(regular, std::array<double, 1>{1.0}, INFINITY, dmu)) == "time must be finite", "kepler time");
    CHECK(text(evaluate_rhs<Cr3bpDynamics>(regular, std::array<double, 1>{0.1}, -INFINITY, dmu)) == "time must be finite", "cr3bp time");
    CHECK(text(validate_model<BcpDynamics>(regular, std::array<double, 4>{0.1, 1, 3, 1}, NAN)) == "time must be finite", "bcp time");
    // Given both a NaN mass and an infinite time, the ZOH model reports the time, so time is
    // checked before state.
    CHECK(text(validate_model<ZohKeplerDynamics>(std::array<double, 7>{1, 0, 0, 0, 1, 0, NAN}, std::array<double, 5>{}, INFINITY)) ==
              "time must be finite", "zoh: time before state");

    // The point-mass gradient overflows before the acceleration does.
    auto g = point_mass_gravity(Vector3{1e-70, 0.0, 0.0}, "here", 1.0);
    // At |r| = 1e-70 the acceleration 1e140 is finite, but the gradient's test fails. The message
    // names the context string passed in.
    CHECK(!g.ok() && g.error().display() == "floating-point overflow in here", "gradient-only overflow");
    st = evaluate_jacobians<KeplerDynamics>(std::array<double, 6>{1e-70, 0, 0, 0, 1, 0}, std::array<double, 1>{1.0}, 0.0, a, dmu);
    // The Kepler Jacobians report the same overflow, with the Kepler radius context as the name.
    CHECK(text(st) == "floating-point overflow in Kepler dynamics radius", "%s", text(st).c_str());
}

// The position block (rows 3-5, columns 0-2) of A.
Matrix3x3 position_block(const std::array<double, 36>& a) {
    // The block is copied out in Matrix3x3's row-major order, so it can be compared to a gravity
    // gradient with ==.
    Matrix3x3 m;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) m[3 * i + j] = a[6 * (i + 3) + j];
    }
    return m;
}

// Inside the safe range of point-mass gravity the Jacobians of a run skip
// the checked operation's tests; on both sides of the range's edges the
// gradient is the checked operation's, bit for bit, and an overflow outside
// it is still reported.
void safe_range_edges() {
    std::array<double, 36> a{};
    std::array<double, 6> dmu{};
    // The radii sit a part in 1000 on either side of 1e-50 and 1e50, and the mu values on either
    // side of 1e100, plus 1e300. The test takes these as the edges of the range where the
    // Jacobians skip tests.
    for (double r : {1e-50 * 0.999, 1e-50 * 1.001, 0.7, 1e50 * 0.999, 1e50 * 1.001}) {
        for (double mu : {1.0, 1e100 * 0.999, 1e100 * 1.001, 1e300}) {
            const std::array<double, 6> s{0.6 * r, 0.8 * r, 0.0, 0.0, 1.0, 0.0};
            // The reference uses the Kepler model's own context string, so a failure message can
            // be compared word for word.
            auto g = point_mass_gravity(Vector3{s[0], s[1], s[2]}, KeplerDynamics::radius_context, mu);
            const Status st = KeplerDynamics::jacobians({mu}, s, 0.0, a, dmu);
            // If the checked operation fails, the Jacobians must fail with the same text.
            // Otherwise the position block must equal its gradient bit for bit.
            if (!g.ok()) {
                CHECK(text(st) == g.error().display(), "kepler r %g mu %g: %s", r, mu, text(st).c_str());
            } else {
                CHECK(ok(st) && position_block(a) == g->gradient, "kepler r %g mu %g", r, mu);
            }
        }
    }
    const double mu = 0.3;
    // Points at distance d from each primary: just either side of 1e-50, and a regular 0.25.
    for (double d : {1e-50 * 0.999, 1e-50 * 1.001, 0.25}) {
        for (double centre : {-mu, 1.0 - mu}) {
            const std::array<double, 6> s{centre + 0.6 * d, 0.8 * d, 0.0, 0.1, 0.2, 0.0};
            // r2 is formed as (s0 + mu) - 1.0, rounding in the same order the reference sum needs
            // for a bit-for-bit comparison.
            const Vector3 r1{s[0] + mu, s[1], s[2]}, r2{(s[0] + mu) - 1.0, s[1], s[2]};
            auto g1 = point_mass_gravity(r1, "one", 1.0 - mu);
            auto g2 = point_mass_gravity(r2, "two", mu);
            CHECK(g1.ok() && g2.ok(), "cr3bp gravity at %g", d);
            Matrix3x3 m;
            for (std::size_t i = 0; i < 9; ++i) {
                // Primary one plus the centrifugal gradient, then primary two. The grouping
                // matters because floating addition is not associative and the comparison is
                // exact.
                m[i] = (g1->gradient[i] + dynamics_detail::CENTRIFUGAL_GRADIENT[i]) + g2->gradient[i];
            }
            CHECK(ok(Cr3bpDynamics::jacobians({mu}, s, 0.0, a, dmu)) && position_block(a) == m,
                  "cr3bp d %g about %g", d, centre);
        }
    }
}

// --- zero-order-hold Jacobians -------------------------------------------------

// A model wrapper that counts evaluations and records every state and
// parameter vector it was called with.
template <std::size_t N, std::size_t K>
struct Recorder {
    // The wrapped right-hand side that every call forwards to after it is recorded.
    Status (*model)(std::span<const double, N>, std::span<const double, K>, double, std::span<double, N>);
    int calls = 0;
    std::vector<std::array<double, N>> states{};
    std::vector<std::array<double, K>> params{};
    // Copies each span into an array, so the recorded vectors keep the values seen at this call
    // whatever later happens to the buffers.
    Status operator()(std::span<const double, N> s, std::span<const double, K> p, double t, std::span<double, N> out) {
        ++calls;
        std::array<double, N> sc;
        std::array<double, K> pc;
        std::copy(s.begin(), s.end(), sc.begin());
        std::copy(p.begin(), p.end(), pc.begin());
        states.push_back(sc);
        params.push_back(pc);
        return model(s, p, t, out);
    }
};

template <std::size_t N, std::size_t K>
using JacobianFn = Status (*)(std::span<const double, N>, std::span<const double, K>, double,
                              std::span<double, N * N>, std::span<double, N * K>);

// Runs the public Jacobian and the recorded template; checks they agree bit
// for bit and that 2 (n + k) evaluations were made. Returns the recorder.
template <std::size_t N, std::size_t K>
Recorder<N, K> run_recorded(JacobianFn<N, K> public_fn, decltype(Recorder<N, K>::model) model,
                            const std::array<bool, N>& capped, const std::array<double, N>& s,
                            const std::array<double, K>& p, std::array<double, N * N>& a,
                            std::array<double, N * K>& b, Status& status) {
    Recorder<N, K> rec{model, 0, {}, {}};
    std::array<double, N * N> a2{};
    std::array<double, N * K> b2{};
    // Both runs use time 0. The public function takes the model's own capping, while the template
    // gets the capped flags from the caller.
    status = public_fn(s, p, 0.0, a, b);
    Status st2 = dynamics_detail::central_difference_jacobians<N, K>(rec, std::span<const double, N>(s),
                                                                    std::span<const double, K>(p), 0.0, capped,
                                                                    std::span<double, N * N>(a2),
                                                                    std::span<double, N * K>(b2));
    // Outcomes are compared as text, so a failure must carry the same message in both paths.
    CHECK(text(status) == text(st2), "same outcome");
    CHECK(std::memcmp(a.data(), a2.data(), sizeof(a)) == 0 && std::memcmp(b.data(), b2.data(), sizeof(b)) == 0,
          "public Jacobian equals the template instance");
    // Central differences take two evaluations per state and per parameter component: 2 (7 + 5) =
    // 24 for ZOH Kepler and 2 (7 + 6) = 26 for the ZOH CR3BP. The count is checked only on
    // success, since a failure stops early.
    if (status.ok()) CHECK(rec.calls == static_cast<int>(2 * (N + K)), "evaluations %d", rec.calls);
    return rec;
}

// max |A7 - [[A6, 0], [0, 0]]|: a thrusted model's A at zero thrust against
// its uncontrolled model's.
double bordered_error(const std::array<double, 49>& a7, const std::array<double, 36>& a6) {
    // The error is absolute, taken over the full 7 x 7 matrix. The seventh row and column must be
    // zero, so the mass adds nothing at zero thrust.
    double err = 0.0;
    for (std::size_t i = 0; i < 7; ++i) {
        for (std::size_t j = 0; j < 7; ++j) {
            const double want = (i < 6 && j < 6) ? a6[6 * i + j] : 0.0;
            err = std::max(err, std::fabs(a7[7 * i + j] - want));
        }
    }
    return err;
}

void zoh_jacobians() {
    using namespace dynamics_detail;
    // Kepler at zero thrust: A = [[A_kepler, 0], [0, 0]] with mu = 1.
    {
        const std::array<double, 7> s{0.9, 0.3, -0.2, -0.1, 1.0, 0.15, 0.8};
        const std::array<double, 5> p{0.0, 0.6, -0.3, 0.2, 0.05};
        std::array<double, 49> a{};
        std::array<double, 35> b{};
        Status st = ok_status();
        // The thrust p[0] = 0. A is 7 x 7 and B is 7 x 5, both row-major.
        auto rec = run_recorded<7, 5>(zoh_jacobians<ZohKeplerDynamics>, evaluate_rhs<ZohKeplerDynamics>, ZohKeplerDynamics::capped, s, p, a, b, st);
        CHECK(st.ok() && rec.calls == 24, "kepler: %s", text(st).c_str());
        std::array<double, 36> ak{};
        std::array<double, 6> dmu{};
        CHECK(ok(evaluate_jacobians<KeplerDynamics>(std::array<double, 6>{s[0], s[1], s[2], s[3], s[4], s[5]},
                                        std::array<double, 1>{1.0}, 0.0, ak, dmu)), "kepler variational");
        // The 6 x 6 block must match the analytic Kepler A with mu = 1, and the mass row and
        // column must vanish.
        const double err = bordered_error(a, ak);
        CHECK(err < 1e-8, "kepler ZOH A vs analytic: %g", err);
        // The model is linear in the thrust: the thrust column is f(T=1) - f(T=0).
        std::array<double, 7> f0{}, f1{};
        auto p1 = p;
        p1[0] = 1.0;
        CHECK(ok(evaluate_rhs<ZohKeplerDynamics>(s, p, 0.0, f0)) && ok(evaluate_rhs<ZohKeplerDynamics>(s, p1, 0.0, f1)), "rhs");
        // Column 0 of the row-major 7 x 5 B is b[5 r]. Because the model is linear in thrust, the
        // difference f(T = 1) - f(T = 0) is exact up to rounding.
        for (std::size_t r = 0; r < 7; ++r) CHECK(close(b[5 * r], f1[r] - f0[r], 1e-8), "thrust column row %zu", r);
        // Direction columns at zero thrust vanish; c column is the mass rate's, zero at T = 0.
        for (std::size_t r = 0; r < 7; ++r) {
            // At T = 0, moving the direction or the mass-rate parameter changes nothing, so these
            // columns must be exactly zero.
            for (std::size_t j = 1; j < 5; ++j) CHECK(b[5 * r + j] == 0.0, "B[%zu][%zu] at zero thrust", r, j);
        }
        // Steps: 0.9 -> 3e-6, mass 0.8 -> 3e-6 (the cap 0.2 is larger).
        CHECK(rec.states[0][0] == 3e-6 + 0.9 && rec.states[1][0] == 0.9 - 3e-6, "x step");
        // Each component is perturbed forward, then backward: state j sits at calls 2j and 2j + 1,
        // so the mass (j = 6) is at calls 12 and 13.
        CHECK(rec.states[12][6] == 3e-6 + 0.8 && rec.states[13][6] == 0.8 - 3e-6, "mass step");
        // The parameter columns follow the 14 state evaluations, so thrust is at calls 14 and 15.
        // Thrust 0 is stepped by an absolute 3e-6.
        CHECK(rec.params[14][0] == 3e-6 && rec.params[15][0] == -3e-6, "thrust step");
    }
    // Exact elements: x' = vx differentiated by vx.
    {
        std::array<double, 49> a{};
        std::array<double, 35> b{};
        const std::array<double, 5> p{0.1, 1.0, 0.0, 0.0, 0.5};
        CHECK(ok(zoh_jacobians<ZohKeplerDynamics>(std::array<double, 7>{1, 0, 0, 0, 1, 0, 1}, p, 0.0, a, b)), "vx = 0");
        // At vx = 0 the perturbed values ±3e-6 are exact, so x' = vx gives a quotient of exactly
        // 1.
        CHECK(a[3] == 1.0 && a[0] == 0.0, "A[0][3] exactly 1 at vx = 0: %.17g", a[3]);
        CHECK(ok(zoh_jacobians<ZohKeplerDynamics>(std::array<double, 7>{1, 0, 0, 0.1, 1, 0, 1}, p, 0.0, a, b)), "vx = 0.1");
        // At vx = 0.1 the values 0.1 ± 3e-6 round, and the quotient is 1.000000000001 rather than
        // 1. Unlike fd_state, the template does not divide by the realised step.
        CHECK(a[3] == 1.000000000001 && a[0] == 0.0, "A[0][3] at vx = 0.1: %.17g", a[3]);
    }
    // Large elements and capped small masses and semilatus recta.
    {
        Status st = ok_status();
        std::array<double, 49> a{};
        std::array<double, 35> b{};
        auto rec = run_recorded<7, 5>(zoh_jacobians<ZohKeplerDynamics>, evaluate_rhs<ZohKeplerDynamics>, ZohKeplerDynamics::capped,
                                      std::array<double, 7>{1e6, 0, 0, 0, 1e-3, 0, 1e-6},
                                      std::array<double, 5>{1e-9, 1, 0, 0, 1}, a, b, st);
        CHECK(st.ok(), "%s", text(st).c_str());
        // The state step is 3e-6 max(1, |x|): for 1e6 that is 3.
        CHECK(rec.states[0][0] == 1e6 + 3.0 && rec.states[1][0] == 1e6 - 3.0, "1e6 perturbed by 3");
        // A capped component's step is also held to a quarter of its value. Mass 1e-6 is stepped
        // by 2.5e-7, while mass 0.8 keeps 3e-6 because 0.2 is larger.
        CHECK(rec.states[12][6] == 2.5e-7 + 1e-6 && rec.states[13][6] == 1e-6 - 2.5e-7, "mass 1e-6 by 2.5e-7");
        auto rec2 = run_recorded<7, 5>(zoh_jacobians<ZohEquinoctialDynamics>, evaluate_rhs<ZohEquinoctialDynamics>, ZohEquinoctialDynamics::capped,
                                       std::array<double, 7>{1e-6, 0.1, 0.0, 0.0, 0.0, 0.3, 1.0},
                                       std::array<double, 5>{0.01, 0.0, 1.0, 0.0, 0.1}, a, b, st);
        CHECK(st.ok(), "%s", text(st).c_str());
        // The semilatus rectum p is capped the same way: 1e-6 is stepped by 2.5e-7, so it stays
        // positive on the backward side.
        CHECK(rec2.states[0][0] == 2.5e-7 + 1e-6 && rec2.states[1][0] == 1e-6 - 2.5e-7, "p 1e-6 by 2.5e-7");
        // Mass 1 is not near zero, so it takes the ordinary step of 3e-6.
        CHECK(rec2.states[12][6] == 3e-6 + 1.0, "mass 1 by 3e-6");
        CHECK(rec2.calls == 24, "equinoctial evaluations");
    }
    // CR3BP at zero thrust: the 6 x 6 block is the CR3BP A, the mu column the mu derivative.
    for (double mu : {0.0121505856, 0.4}) {
        const std::array<double, 7> s{0.7, 0.2, 0.05, 0.1, -0.3, 0.02, 0.9};
        // The parameters are thrust 0, then the direction and mass-rate values, with mu last, at
        // index 5.
        const std::array<double, 6> p{0.0, 0.3, 0.4, 0.5, 0.02, mu};
        std::array<double, 49> a{};
        std::array<double, 42> b{};
        Status st = ok_status();
        auto rec = run_recorded<7, 6>(zoh_jacobians<ZohCr3bpDynamics>, evaluate_rhs<ZohCr3bpDynamics>, ZohKeplerDynamics::capped, s, p, a, b, st);
        CHECK(st.ok() && rec.calls == 26, "cr3bp: %s", text(st).c_str());
        std::array<double, 36> ac{};
        std::array<double, 6> dmu{};
        CHECK(ok(evaluate_jacobians<Cr3bpDynamics>(std::array<double, 6>{s[0], s[1], s[2], s[3], s[4], s[5]},
                                       std::array<double, 1>{mu}, 0.0, ac, dmu)), "cr3bp variational");
        const double err = bordered_error(a, ac);
        double err_mu = 0.0;
        // B is 7 x 6 row-major, so the mu column is b[6 i + 5]. Its mass row must be zero.
        for (std::size_t i = 0; i < 7; ++i) err_mu = std::max(err_mu, std::fabs(b[6 * i + 5] - (i < 6 ? dmu[i] : 0.0)));
        CHECK(err < 1e-7, "cr3bp ZOH A vs analytic: %g", err);
        CHECK(err_mu < 1e-7, "cr3bp ZOH mu column vs analytic: %g", err_mu);
    }
    // The CR3BP Jacobian refuses mu whose perturbation leaves [0, 1].
    for (double mu : {0.0, 1e-6, 2.9e-6, 1.0 - 1e-6, 1.0}) {
        std::array<double, 49> a{};
        std::array<double, 42> b{};
        Status st = ok_status();
        auto rec = run_recorded<7, 6>(zoh_jacobians<ZohCr3bpDynamics>, evaluate_rhs<ZohCr3bpDynamics>, ZohKeplerDynamics::capped,
                                      std::array<double, 7>{0.5, 0.3, 0, 0, 0.1, 0, 1},
                                      std::array<double, 6>{0.01, 1, 0, 0, 0.1, mu}, a, b, st);
        CHECK(text(st) == "invalid mu: must lie in the closed interval [0, 1]", "mu=%g: %s", mu, text(st).c_str());
        // The state columns and the first five parameter columns are finished.
        CHECK(rec.calls == (mu < 0.5 ? 26 : 25), "mu=%g: calls %d", mu, rec.calls);
        CHECK(a[3] == 1.0 && b[6 * 3 + 0] != 0.0, "A complete, B columns finished (mu=%g)", mu);
        // B starts zeroed here, and the mu column is never written when its difference fails.
        if (mu < 0.5) CHECK(b[6 * 3 + 5] == 0.0 && b[6 * 4 + 5] == 0.0, "unfinished column zero");
    }
    {
        std::array<double, 49> a{};
        std::array<double, 42> b{};
        CHECK(ok(zoh_jacobians<ZohCr3bpDynamics>(std::array<double, 7>{0.5, 0.3, 0, 0, 0.1, 0, 1},
                                     std::array<double, 6>{0.01, 1, 0, 0, 0.1, 3e-6}, 0.0, a, b)), "mu = 3e-6 passes");
        Status st = zoh_jacobians<ZohKeplerDynamics>(std::array<double, 7>{1, 0, 0, 0, 1, 0, 0}, std::array<double, 5>{1, 1, 0, 0, 1},
                                         0.0, std::span<double, 49>(a), std::span<double, 35>(b.data(), 35));
        // A zero mass is refused outright rather than stepped around. The explicit spans give the
        // call the fixed sizes 49 and 35.
        CHECK(text(st) == "invalid mass: must be greater than zero", "%s", text(st).c_str());
    }
    // Equinoctial at zero thrust: only L' = w^2 / p^1.5 moves.
    {
        const double P = 1.3, f = 0.1, g = -0.05, L = 0.8;
        const std::array<double, 7> s{P, f, g, 0.02, -0.01, L, 0.7};
        const std::array<double, 5> p{0.0, 0.2, 0.9, 0.1, 0.3};
        std::array<double, 49> a{};
        std::array<double, 35> b{};
        CHECK(ok(zoh_jacobians<ZohEquinoctialDynamics>(s, p, 0.0, a, b)), "equinoctial");
        // This is row 5 of A from L' = w^2 / P^1.5, with w = 1 + f cos L + g sin L.
        const double w = 1.0 + f * std::cos(L) + g * std::sin(L), p15 = std::pow(P, 1.5);
        // The derivatives are -1.5 w^2 / P^2.5, 2 w cos L / P^1.5, 2 w sin L / P^1.5 and 2 w (g
        // cos L - f sin L) / P^1.5. Every other row and entry is zero.
        std::array<double, 7> want{-1.5 * w * w / (p15 * P), 2.0 * w * std::cos(L) / p15, 2.0 * w * std::sin(L) / p15,
                                   0.0, 0.0, 2.0 * w * (g * std::cos(L) - f * std::sin(L)) / p15, 0.0};
        double err = 0.0;
        for (std::size_t i = 0; i < 7; ++i) {
            for (std::size_t j = 0; j < 7; ++j) err = std::max(err, std::fabs(a[7 * i + j] - (i == 5 ? want[j] : 0.0)));
        }
        CHECK(err < 1e-8, "equinoctial A at zero thrust: %g", err);
    }
    // Solar sail with lightness 0: the Kepler A; the lightness column is the
    // sail acceleration at lightness 1 (the model is linear in it).
    {
        const std::array<double, 6> s{0.8, 0.5, 0.1, -0.3, 0.9, 0.05};
        const std::array<double, 3> p{0.4, 1.1, 0.0};
        std::array<double, 36> a{}, ak{};
        std::array<double, 18> b{};
        std::array<double, 6> dmu{};
        Status st = ok_status();
        // The sail has no mass component: 2 (6 + 3) = 18 evaluations.
        auto rec = run_recorded<6, 3>(zoh_jacobians<ZohSolarSailDynamics>, evaluate_rhs<ZohSolarSailDynamics>, ZohSolarSailDynamics::capped, s, p, a, b, st);
        CHECK(st.ok() && rec.calls == 18, "sail: %s", text(st).c_str());
        CHECK(ok(evaluate_jacobians<KeplerDynamics>(s, std::array<double, 1>{1.0}, 0.0, ak, dmu)), "kepler");
        // With lightness 0 the sail's A must reduce to the Kepler A with mu = 1.
        CHECK(max_error(a, ak) < 1e-8, "sail A vs Kepler: %g", max_error(a, ak));
        std::array<double, 6> f0{}, f1{};
        auto p1 = p;
        p1[2] = 1.0;
        CHECK(ok(evaluate_rhs<ZohSolarSailDynamics>(s, p, 0.0, f0)) && ok(evaluate_rhs<ZohSolarSailDynamics>(s, p1, 0.0, f1)), "rhs");
        // Column 2 of the row-major 6 x 3 B is the lightness column. By linearity it equals the
        // sail acceleration at lightness 1.
        for (std::size_t r = 0; r < 6; ++r) CHECK(close(b[3 * r + 2], f1[r] - f0[r], 1e-8), "lightness column %zu", r);
    }
    // The sail's A at nonzero lightness by an independent finite difference.
    {
        const std::array<double, 6> s{0.8, 0.5, 0.1, -0.3, 0.9, 0.05};
        const std::array<double, 3> p{0.4, 1.1, 0.2};
        std::array<double, 36> a{}, fd{};
        std::array<double, 18> b{};
        CHECK(ok(zoh_jacobians<ZohSolarSailDynamics>(s, p, 0.0, a, b)), "sail");
        // An independent central difference of the sail's right-hand side, using fd_state's
        // realised-step quotient.
        fd_state<6, 3>(evaluate_rhs<ZohSolarSailDynamics>, s, p, 0.0, fd);
        CHECK(max_error(a, fd) < 1e-7, "sail A vs fd: %g", max_error(a, fd));
    }
}

// --- no allocation --------------------------------------------------------------

// Within a run the Jacobians check a perturbed state against the run's
// constants and a perturbed parameter vector as a single evaluation would:
// outcome and bits equal the Jacobians of a single evaluation, at points that
// pass and at points where a perturbation fails (mu at the ends of its
// range, masses and recta near zero, huge components).
template <class M>
void run_jacobians_match(std::uint64_t seed) {
    // A 64-bit linear congruential generator. Its top 53 bits, scaled by 2^-53, give a uniform
    // value in [lo, hi).
    constexpr std::size_t N = M::state_size, K = M::parameter_count;
    std::uint64_t state = seed;
    auto uniform = [&state](double lo, double hi) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    // These are the ends of mu's range and steps around them, a tiny value near the capped steps,
    // huge magnitudes, and the smallest subnormal.
    const double specials[] = {0.0, 1e-7, 2.9e-6, 1.0 - 1e-6, 1.0, 1e300, -1e300, 5e-324};
    int compared = 0, failed = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::array<double, N> x;
        std::array<double, K> p;
        for (auto& v : x) v = uniform(-1.5, 1.5);
        for (auto& v : p) v = uniform(-1.0, 1.0);
        // Masses are kept positive, as are equinoctial recta and a CR3BP mu in [0, 1]. Random
        // points then mostly pass the model's whole check.
        if constexpr (N == 7) x[6] = uniform(1e-9, 2.0);
        if constexpr (std::is_same_v<M, ZohEquinoctialDynamics>) x[0] = uniform(1e-9, 2.0);
        if constexpr (std::is_same_v<M, ZohCr3bpDynamics>) p[5] = uniform(0.0, 1.0);
        // Every third trial puts one state component at a special value, and every fifth trial one
        // parameter, cycling through all eight.
        if (trial % 3 == 0) x[trial % N] = specials[(trial / 3) % 8];
        if (trial % 5 == 0) p[trial % K] = specials[(trial / 5) % 8];
        // Only points that the model's whole check accepts are compared. Failures can still come
        // from a perturbed evaluation.
        if (!M::check(x, p, 0.5).ok()) continue;
        std::array<double, N * N> a1{}, a2{};
        std::array<double, N * K> b1{}, b2{};
        const Status single = zoh_jacobians<M>(x, p, 0.5, a1, b1);
        // The run is built from the model's constants for p, so the run's own point test replaces
        // the full check on each perturbed state.
        const Status run = SystemRun<M>{M::constants(p)}.jacobians(x, 0.5, a2, b2);
        CHECK(text(single) == text(run), "%s trial %d: %s vs %s", M::name, trial, text(single).c_str(),
              text(run).c_str());
        CHECK(std::memcmp(a1.data(), a2.data(), sizeof(a1)) == 0 && std::memcmp(b1.data(), b2.data(), sizeof(b1)) == 0,
              "%s trial %d: bits", M::name, trial);
        ++compared;
        failed += !single.ok();
    }
    // The count guards against the specials rejecting so many points that little is compared.
    CHECK(compared > 150, "%s: %d points compared", M::name, compared);
    // For the CR3BP, the mu specials near 0 and 1 must produce failing perturbations at least
    // once.
    if constexpr (std::is_same_v<M, ZohCr3bpDynamics>) CHECK(failed > 0, "%s: failing perturbations seen", M::name);
}

void no_allocation() {
    const std::array<double, 6> s6{0.8, 0.5, 0.1, -0.3, 0.9, 0.05};
    const std::array<double, 7> s7{0.8, 0.5, 0.1, -0.3, 0.9, 0.05, 0.9};
    const std::array<double, 7> e7{1.3, 0.1, -0.05, 0.02, -0.01, 0.8, 0.7};
    std::array<double, 36> a6{};
    std::array<double, 49> a7{};
    std::array<double, 24> p24{};
    std::array<double, 42> b42{};
    std::array<double, 35> b35{};
    std::array<double, 18> b18{};
    std::array<double, 6> o6{}, d6{};
    std::array<double, 7> o7{};
    // The allocation counter is read before and after, so only allocations made by the calls in
    // between count.
    const long before = allocations.load();
    int good = 0;
    for (int i = 0; i < 100; ++i) {
        const double t = 0.01 * i;
        good += ok(evaluate_rhs<KeplerDynamics>(s6, std::array<double, 1>{1.0}, t, o6));
        good += ok(evaluate_rhs<Cr3bpDynamics>(s6, std::array<double, 1>{0.01}, t, o6));
        good += ok(evaluate_rhs<BcpDynamics>(s6, std::array<double, 4>{0.01, 3e5, 388.8, -0.92}, t, o6));
        good += ok(evaluate_jacobians<KeplerDynamics>(s6, std::array<double, 1>{1.0}, t, a6, d6));
        good += ok(evaluate_jacobians<Cr3bpDynamics>(s6, std::array<double, 1>{0.01}, t, a6, d6));
        good += ok(evaluate_jacobians<BcpDynamics>(s6, std::array<double, 4>{0.01, 3e5, 388.8, -0.92}, t, a6, p24));
        good += jacobi_constant(s6, 0.01).ok();
        good += ok(evaluate_rhs<ZohKeplerDynamics>(s7, std::array<double, 5>{0.1, 1, 0, 0, 0.1}, t, o7));
        good += ok(evaluate_rhs<ZohCr3bpDynamics>(s7, std::array<double, 6>{0.1, 1, 0, 0, 0.1, 0.01}, t, o7));
        good += ok(evaluate_rhs<ZohEquinoctialDynamics>(e7, std::array<double, 5>{0.1, 1, 0, 0, 0.1}, t, o7));
        good += ok(evaluate_rhs<ZohSolarSailDynamics>(s6, std::array<double, 3>{0.3, 0.2, 0.1}, t, o6));
        good += ok(zoh_jacobians<ZohKeplerDynamics>(s7, std::array<double, 5>{0.1, 1, 0, 0, 0.1}, t, a7, b35));
        good += ok(zoh_jacobians<ZohCr3bpDynamics>(s7, std::array<double, 6>{0.1, 1, 0, 0, 0.1, 0.01}, t, a7, b42));
        good += ok(zoh_jacobians<ZohEquinoctialDynamics>(e7, std::array<double, 5>{0.1, 1, 0, 0, 0.1}, t, a7, b35));
        good += ok(zoh_jacobians<ZohSolarSailDynamics>(s6, std::array<double, 3>{0.3, 0.2, 0.1}, t, a6, b18));
    }
    const long used = allocations.load() - before;
    // There are 15 calls per iteration over 100 iterations, so 1500 means every call succeeded.
    CHECK(good == 1500, "all succeeded (%d)", good);
    CHECK(used == 0, "allocations on the success path: %ld", used);
    // The counter does see the one allocation of an error path (the reason text).
    const long before_error = allocations.load();
    // mu = 0 fails, and its reason text allocates. This shows the zero count above is not an idle
    // counter.
    CHECK(!ok(evaluate_rhs<KeplerDynamics>(s6, std::array<double, 1>{0.0}, 0.0, o6)), "mu = 0 refused");
    CHECK(allocations.load() > before_error, "the counter counts");
}

// The bicircular model's test of a point during a run (which skips the Sun's
// angle well inside its orbit) against its whole test, outcome for outcome:
// points inside and outside half the Sun's distance, on the primaries and on
// the Sun, non-finite states and times, and angles that overflow.
void bcp_point_checks() {
    std::uint64_t seed = 12345;
    auto uniform = [&seed] {  // in [0, 1)
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) * 0x1.0p-53;
    };
    int mismatches = 0, fast = 0, failing = 0;
    for (int i = 0; i < 20000; ++i) {
        // rho ranges from 2^-200 to 2^200. Every ninth trial has mu_sun = 0 and every seventh has
        // a rate of 0.
        const double rho = std::exp2(400.0 * uniform() - 200.0);
        const std::array<double, 4> parameters{0.5 * uniform(), i % 9 == 0 ? 0.0 : uniform(), rho,
                                               i % 7 == 0 ? 0.0 : std::exp2(60.0 * uniform() - 30.0)};
        double t = 100.0 * uniform() - 50.0;
        // Every fiftieth time is 1e300, where t times the rate can overflow. Every
        // hundred-and-first is infinite.
        if (i % 50 == 0) t = 1e300;
        if (i % 101 == 0) t = INFINITY;
        const double scale = rho * std::exp2(4.0 * uniform() - 3.0);  // |r| from rho / 8 to 2 rho
        std::array<double, 6> s;
        for (double& v : s) v = scale * (2.0 * uniform() - 1.0);
        // The Sun's angle at t, used to place a state exactly on the Sun.
        const double theta = t * parameters[3];
        if (i % 13 == 0) s = {rho * std::cos(theta), rho * std::sin(theta), 0.0, 1.0, 0.0, 0.0};  // on the Sun
        if (i % 17 == 0) s[0] = -parameters[0], s[1] = s[2] = 0.0;                                // on primary one
        if (i % 19 == 0) s[4] = NAN;
        if (i % 23 == 0) s[2] = INFINITY;
        const ModelCheck whole = BcpDynamics::check(s, parameters, t);
        const ModelCheck point = BcpDynamics::check_point(BcpDynamics::constants(parameters), s, t);
        // Outcomes must agree in kind, in the name of the failing item and in the reason text, not
        // only in pass or fail.
        mismatches += whole.kind != point.kind || whole.name != point.name || whole.reason != point.reason;
        // Counts points with x^2 <= 0.2 rho^2, that is |x| within about 0.447 rho.
        fast += s[0] * s[0] <= 0.2 * rho * rho;
        failing += !whole.ok();
    }
    CHECK(mismatches == 0, "%d outcomes differ", mismatches);
    // Both counts must exceed 1000, so the comparison covers points where the run's test skips the
    // angle and points that fail.
    CHECK(fast > 1000 && failing > 1000, "both kinds of point seen (%d inside, %d failing)", fast, failing);
}

int main(int argc, char** argv) {
    // Each group runs separately. Without an argument the group is empty, which falls through to
    // the unknown case and exit code 2.
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "variational") {
        variational();
        variational_values();
        safe_range_edges();
    } else if (group == "zoh_jacobians") {
        zoh_jacobians();
        run_jacobians_match<ZohKeplerDynamics>(1);
        run_jacobians_match<ZohCr3bpDynamics>(2);
        run_jacobians_match<ZohEquinoctialDynamics>(3);
        run_jacobians_match<ZohSolarSailDynamics>(4);
    } else if (group == "allocations") {
        no_allocation();
    } else if (group == "point_checks") {
        bcp_point_checks();
    } else {
        std::printf("unknown group '%s'\n", group.c_str());
        return 2;
    }
    // The totals come from the check framework and cover every group that ran. Any failure gives
    // exit code 1.
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
