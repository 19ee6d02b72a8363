#include "core/astro/mima.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/astro/propagation/stm.hpp"
#include "core/astro/scalar_checks.hpp"

namespace orvex {

namespace {

using detail::require_positive;

Status check_engine(double time, double maximum_thrust, double effective_exhaust_velocity) {
    ORVEX_CHECK(require_positive(time, "time"));
    ORVEX_CHECK(require_positive(maximum_thrust, "maximum_thrust"));
    return require_positive(effective_exhaust_velocity, "effective_exhaust_velocity");
}

// The largest mass the engine accelerates at `acceleration` on average.
double maximum_mass(double acceleration, double time, double maximum_thrust, double effective_exhaust_velocity) {
    return ((maximum_thrust + maximum_thrust) / acceleration) /
           (std::exp((-(acceleration * time)) / effective_exhaust_velocity) + 1.0);
}

Matrix6x6 scaled(Matrix6x6 m, double k) {
    for (double& x : m) x = x * k;
    return m;
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

Result<Matrix6x6> stm(const CartesianState& state, double dt, double mu) {
    ORVEX_TRY(LagrangianStm s, state_transition_matrix_lagrangian(state, dt, mu));
    return s.stm;
}

// One MIMA2 search: the residual with the matrix over the whole time of
// flight, which does not depend on p, kept after its first evaluation. The
// matrices are evaluated in the same order as without the cache, so the first
// failure met is the same.
class Mima2Search {
public:
    Mima2Search(const CartesianState& state, const Vector3& dv1, const Vector3& dv2, double time, double mu)
        : state_(state), dv1_(dv1), dv2_(dv2), time_(time), mu_(mu) {}

    Result<Mima2Residual> residual(double p) {
        const double t = time_;
        const double tau = (p / std::sqrt(p * p + 1.0) + 1.0) * 0.5;
        const double c = 1.0 - tau;
        const double ta = (t * tau) * 0.5;
        const double tb = t + (t * c) * (-0.5);
        const double tc = t * tau;
        const double td = t - (t * c);

        ORVEX_TRY(const Matrix6x6 phi_a, stm(state_, ta, mu_));
        ORVEX_TRY(const Matrix6x6 phi_b, stm(state_, tb, mu_));
        ORVEX_TRY(const Matrix6x6 phi_c, stm(state_, tc, mu_));
        // The end of the first arc and the start of the second are equal
        // mathematically and usually in floating point too.
        const bool shared_switch = same_bits(tc, td);
        Matrix6x6 phi_d;
        if (shared_switch) {
            phi_d = phi_c;
        } else {
            ORVEX_TRY(phi_d, stm(state_, td, mu_));
        }
        if (!phi_e_) {
            ORVEX_TRY(phi_e_, stm(state_, t, mu_));
        }
        const Matrix6x6& phi_e = *phi_e_;

        // Simpson's rule for the integral of Phi(T) Phi(s)^-1 over each arc,
        // divided by the arc's length.
        ORVEX_TRY(const Matrix6x6 ic, invert_matrix_6x6(phi_c));
        ORVEX_TRY(const Matrix6x6 ia, invert_matrix_6x6(phi_a));
        ORVEX_TRY(const Matrix6x6 p1, matrix_multiply(phi_e, add_scaled_matrix_6x6(ic, ia, 4.0)));
        const Matrix6x6 g1 = scaled(add_scaled_matrix_6x6(p1, phi_e, 1.0), SIXTH);

        Matrix6x6 id;
        if (shared_switch) {
            id = ic;
        } else {
            ORVEX_TRY(id, invert_matrix_6x6(phi_d));
        }
        ORVEX_TRY(const Matrix6x6 ib, invert_matrix_6x6(phi_b));
        ORVEX_TRY(const Matrix6x6 p2, matrix_multiply(phi_e, add_scaled_matrix_6x6(id, ib, 4.0)));
        const Matrix6x6 g2 = scaled(add_scaled_matrix_6x6(p2, identity_6x6(), 1.0), SIXTH);

        // The change of the final state caused by the two impulses.
        Vector6 w;
        for (std::size_t i = 0; i < 3; ++i) {
            const double* row = &phi_e[6 * i];
            const double* vrow = &phi_e[6 * (3 + i)];
            w[i] = (row[3] * dv1_[0] + row[4] * dv1_[1]) + row[5] * dv1_[2];
            w[3 + i] = dv2_[i] + ((vrow[3] * dv1_[0] + vrow[4] * dv1_[1]) + vrow[5] * dv1_[2]);
        }

        // The velocity columns of both arcs' averaged matrices.
        Matrix6x6 k;
        for (std::size_t r = 0; r < 6; ++r) {
            for (std::size_t j = 0; j < 3; ++j) {
                k[6 * r + j] = g1[6 * r + 3 + j];
                k[6 * r + 3 + j] = g2[6 * r + 3 + j];
            }
        }
        ORVEX_TRY(const Matrix6x6 k_inverse, invert_matrix_6x6(k));
        ORVEX_TRY(const Vector6 u, matrix_vector_multiply(k_inverse, w));

        Vector3 a1, a2;
        for (std::size_t i = 0; i < 3; ++i) {
            a1[i] = (u[i] / tau) / t;
            a2[i] = (u[3 + i] / c) / t;
        }
        const double sq1 = (a1[0] * a1[0] + a1[1] * a1[1]) + a1[2] * a1[2];
        const double sq2 = (a2[0] * a2[0] + a2[1] * a2[1]) + a2[2] * a2[2];
        return Mima2Residual{((tau * tau) * (c * c)) * (sq2 - sq1), std::sqrt(sq1)};
    }

private:
    static constexpr double SIXTH = 0.16666666666666666;

    const CartesianState& state_;
    const Vector3& dv1_;
    const Vector3& dv2_;
    double time_;
    double mu_;
    std::optional<Matrix6x6> phi_e_;
};

// Signs agree when both are +0/positive or both -0/negative; NaN agrees with
// nothing.
bool same_sign(double a, double b) {
    return !std::isnan(a) && !std::isnan(b) && std::signbit(a) == std::signbit(b);
}

constexpr double LAST_FAR_END = 1073741824.0;  // 2^30, the 32nd end tried
constexpr int MAXIMUM_BISECTIONS = 100;
constexpr double BRACKET_TOLERANCE = 1.7763568394002505e-15;  // 2^-49

}  // namespace

Matrix6x6 add_scaled_matrix_6x6(const Matrix6x6& a, const Matrix6x6& b, double k) {
    Matrix6x6 r;
    for (std::size_t i = 0; i < 36; ++i) r[i] = a[i] + (b[i] * k);
    return r;
}

namespace {

// The closed form for validated inputs, in the units given.
Result<MimaEstimate> mima_as_given(const Vector3& departure_delta_v, const Vector3& arrival_delta_v, double time,
                                   double maximum_thrust, double effective_exhaust_velocity) {
    Vector3 s, d;
    for (std::size_t i = 0; i < 3; ++i) {
        s[i] = departure_delta_v[i] + arrival_delta_v[i];
        d[i] = arrival_delta_v[i] - departure_delta_v[i];
    }
    const double ss = (s[0] * s[0] + s[1] * s[1]) + s[2] * s[2];
    const double dd = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2];
    const double sd = (d[0] * s[0] + d[1] * s[1]) + d[2] * s[2];
    const double q = std::sqrt(dd * dd + sd * sd);
    const double a = std::sqrt((ss + (dd + dd)) + (q + q)) / time;
    if (a == 0.0) return CoreError::singular_geometry("mima");
    const double mass = maximum_mass(a, time, maximum_thrust, effective_exhaust_velocity);
    if (!std::isfinite(mass) || !std::isfinite(a)) return CoreError::overflow("mima");
    return MimaEstimate{mass, a};
}

// An estimate made in units of its own, brought back: the mass is the same
// in all units (the thrust counts as the acceleration of unit mass), the
// acceleration is scaled back. Where no acceleration is needed at all (no
// impulses), the mass is unbounded and the estimate is (inf, 0) in any units.
struct EstimateOut {
    const char* name;

    Result<MimaEstimate> operator()(const detail::OwnUnits& units, MimaEstimate e) const {
        if (e.acceleration == 0.0) return e;
        const double acceleration = units.out(e.acceleration, detail::ACCELERATION);
        if (!std::isfinite(acceleration) || !std::isfinite(e.maximum_mass)) return CoreError::overflow(name);
        return MimaEstimate{e.maximum_mass, acceleration};
    }
};

}  // namespace

// The closed form squares squared speeds: beyond about 2^250 (or below
// 2^-250) they leave the double range although the estimate is an ordinary
// number. Speeds more than 2^64 from 1 are taken in a unit of their own, a
// power of two near the largest impulse component, with the thrust (the
// acceleration of unit mass) and the exhaust velocity.
Result<MimaEstimate> mima(const Vector3& departure_delta_v, const Vector3& arrival_delta_v, double time,
                          double maximum_thrust, double effective_exhaust_velocity) {
    ORVEX_CHECK(check_engine(time, maximum_thrust, effective_exhaust_velocity));
    if (!all_finite(departure_delta_v) || !all_finite(arrival_delta_v)) return CoreError::non_finite("delta_v");
    // The closed form has no extreme of its own to meet as given: in speed
    // units it is always computed there, where a thrust or an exhaust
    // velocity beyond the doubles shows as the mass's overflow.
    using namespace detail;
    const OwnUnits units = own_units_of_speed(
        std::max(largest_magnitude(departure_delta_v), largest_magnitude(arrival_delta_v)));
    if (units.native()) {
        return mima_as_given(departure_delta_v, arrival_delta_v, time, maximum_thrust, effective_exhaust_velocity);
    }
    ORVEX_TRY(const MimaEstimate e,
              mima_as_given(units.in(departure_delta_v, SPEED), units.in(arrival_delta_v, SPEED), time,
                            units.in(maximum_thrust, ACCELERATION), units.in(effective_exhaust_velocity, SPEED)));
    return EstimateOut{"mima"}(units, e);
}

namespace {

// The MIMA2 search for validated scalars, in the units given.
Result<MimaEstimate> mima2_search(const CartesianState& initial_state, const Vector3& departure_delta_v,
                                  const Vector3& arrival_delta_v, double time, double maximum_thrust,
                                  double effective_exhaust_velocity, double mu) {
    Mima2Search search(initial_state, departure_delta_v, arrival_delta_v, time, mu);

    // Walk away from p = 0 in doubling steps until the residual changes sign;
    // the near end follows the far end.
    ORVEX_TRY(const Mima2Residual start, search.residual(0.0));
    const bool downwards = start.g > 0.0;
    double near = 0.0;
    double g_near = start.g;
    double far = downwards ? -0.5 : 0.5;
    ORVEX_TRY(Mima2Residual at_far, search.residual(far));
    double g_far = at_far.g;
    while (same_sign(g_near, g_far)) {
        if (std::fabs(far) == LAST_FAR_END) return CoreError::not_converged("mima2_bracket", 32);
        near = far;
        g_near = g_far;
        far = far * 2.0;
        ORVEX_TRY(at_far, search.residual(far));
        g_far = at_far.g;
    }
    double lo = downwards ? far : near;
    double hi = downwards ? near : far;
    double g_lo = downwards ? g_far : g_near;

    for (int step = 0; step < MAXIMUM_BISECTIONS; ++step) {
        const double mid = (hi + lo) * 0.5;
        ORVEX_TRY(const Mima2Residual at_mid, search.residual(mid));
        if (at_mid.g == 0.0 || std::fabs(hi - lo) <= std::fmax(std::fabs(mid), 1.0) * BRACKET_TOLERANCE) {
            const double a = at_mid.acceleration;
            return MimaEstimate{maximum_mass(a, time, maximum_thrust, effective_exhaust_velocity), a};
        }
        if (same_sign(at_mid.g, g_lo)) {
            lo = mid;
            g_lo = at_mid.g;
        } else {
            hi = mid;
        }
    }
    return CoreError::not_converged("mima2", MAXIMUM_BISECTIONS);
}

}  // namespace

Result<MimaEstimate> mima2(const CartesianState& initial_state, const Vector3& departure_delta_v,
                           const Vector3& arrival_delta_v, double time, double maximum_thrust,
                           double effective_exhaust_velocity, double mu) {
    ORVEX_CHECK(check_engine(time, maximum_thrust, effective_exhaust_velocity));
    ORVEX_CHECK(require_positive(mu, "mu"));

    // The transition matrices and the system inverted carry positions and
    // velocities in their rows: in units far from the orbit's own the
    // accelerations leave the double range when squared, and the
    // eliminations pivot on rows of very different scales. The estimate is
    // then made in the orbit's own units.
    using namespace detail;
    const OwnUnits own = radius_units(initial_state, mu);
    const EstimateOut back{"mima2"};
    if (own.native_rows()) {
        Result<MimaEstimate> e = mima2_search(initial_state, departure_delta_v, arrival_delta_v, time,
                                              maximum_thrust, effective_exhaust_velocity, mu);
        if (e.ok()) return back(OwnUnits{}, *e);
        if (own.callers() || !refused_pivot(e.error())) return e;
    }
    ORVEX_TRY(const MimaEstimate e,
              mima2_search(own.state_in(initial_state), own.in(departure_delta_v, SPEED),
                           own.in(arrival_delta_v, SPEED), own.in(time, TIME), own.in(maximum_thrust, ACCELERATION),
                           own.in(effective_exhaust_velocity, SPEED), own.in(mu, GRAVITATIONAL_PARAMETER)));
    return back(own, e);
}
Result<Mima2Residual> mima2_residual(const CartesianState& initial_state, const Vector3& departure_delta_v,
                                     const Vector3& arrival_delta_v, double p, double time, double mu) {
    return Mima2Search(initial_state, departure_delta_v, arrival_delta_v, time, mu).residual(p);
}

}  // namespace orvex
