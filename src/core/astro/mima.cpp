#include "core/astro/mima.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/astro/propagation/stm.hpp"
#include "core/astro/propagation/stm_uniform.hpp"
#include "core/astro/scalar_checks.hpp"
#include "core/double_double.hpp"
#include "core/target_clones.hpp"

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

// tau and 1 - tau at the switching parameter p, tau = (p / sqrt(p^2 + 1) + 1) / 2.
// The smaller of the two is formed as 1 / (2 s (s + |p|)), s = sqrt(p^2 + 1),
// without the cancellation of 1 - (|p| / s + 1) / 2: near the ends of the
// walk an arc's length, and the acceleration on it, rest on it.
struct Switch {
    double tau;
    double rest;
};
Switch switch_at(double p) {
    const double s = std::sqrt(p * p + 1.0);
    const double magnitude = std::fabs(p);
    const double larger = (magnitude / s + 1.0) * 0.5;
    const double smaller = 1.0 / ((s + s) * (s + magnitude));
    return p >= 0.0 ? Switch{larger, smaller} : Switch{smaller, larger};
}

using detail::UnroundedMatrix;
using DD = DoubleDouble;

// The largest column sum of magnitudes.
double norm_1(const Matrix6x6& m) {
    double largest = 0.0;
    for (std::size_t j = 0; j < 6; ++j) {
        double sum = 0.0;
        for (std::size_t i = 0; i < 6; ++i) sum += std::fabs(m[6 * i + j]);
        if (sum > largest) largest = sum;  // fmax's answer (a NaN sum is passed over), not its call
    }
    return largest;
}

// A transition matrix's inverse is its symplectic transpose, exact:
// [[Phi_vv^T, -Phi_rv^T], [-Phi_vr^T, Phi_rr^T]]. Its velocity columns,
// the only ones MIMA2's system takes, are [-Phi_rv^T; Phi_rr^T]: they need the
// position rows alone. The transpose is linear and exact, so a weighted sum of
// matrices is transposed once, with the same bits as the sum of their
// transposes. Those columns, 6 rows of 3:
template <class T>
std::array<T, 18> inverse_velocity_columns(const std::array<T, 36>& m) {
    std::array<T, 18> out;
    for (std::size_t k = 0; k < 6; ++k) {
        for (std::size_t j = 0; j < 3; ++j) out[3 * k + j] = k < 3 ? -m[6 * j + 3 + k] : m[6 * j + k - 3];
    }
    return out;
}

// The velocity columns of left x m^-1 (m a transition matrix, or a weighted
// sum of them), 6 rows of 3, each entry summed over k from 0 up: in the
// doubles a chain of fused multiply-adds, as matrix_multiply forms its
// entries. The three chains of a row run side by side.
using VelocityColumns = std::array<double, 18>;
using UnroundedColumns = std::array<DD, 18>;

ORVEX_FMA_CLONES VelocityColumns times_inverse(const Matrix6x6& left, const Matrix6x6& m) {
    const VelocityColumns inverse = inverse_velocity_columns(m);
    VelocityColumns out;
    for (std::size_t i = 0; i < 6; ++i) {
        double x = 0.0, y = 0.0, z = 0.0;
        for (std::size_t k = 0; k < 6; ++k) {
            const double l = left[6 * i + k];
            x = std::fma(l, inverse[3 * k], x);
            y = std::fma(l, inverse[3 * k + 1], y);
            z = std::fma(l, inverse[3 * k + 2], z);
        }
        out[3 * i] = x;
        out[3 * i + 1] = y;
        out[3 * i + 2] = z;
    }
    return out;
}

UnroundedColumns times_inverse(const UnroundedMatrix& left, const UnroundedMatrix& m) {
    const UnroundedColumns inverse = inverse_velocity_columns(m);
    UnroundedColumns out;
    for (std::size_t i = 0; i < 6; ++i) {
        DD sum[3] = {DD(0.0), DD(0.0), DD(0.0)};
        for (std::size_t k = 0; k < 6; ++k) {
            for (std::size_t j = 0; j < 3; ++j) sum[j] += left[6 * i + k] * inverse[3 * k + j];
        }
        for (std::size_t j = 0; j < 3; ++j) out[3 * i + j] = sum[j];
    }
    return out;
}

// Signs agree when both are +0/positive or both -0/negative; NaN agrees with
// nothing.
bool same_sign(double a, double b) {
    return !std::isnan(a) && !std::isnan(b) && std::signbit(a) == std::signbit(b);
}

// MIMA2's system refused as singular among the doubles.
CoreError singular_system() { return CoreError::singular_geometry("mima2").because(Reason::SingularPivot); }

// MIMA2's system from the nodes' matrices before their rounding, solved in
// double-doubles: the velocity changes u of both arcs, the system K and the
// impulses' change w rounded, and the 1-norm of K's inverse (none where a
// pivot is zero). Built for FMA as well, every call inlined: its
// double-double products take their fused multiply-adds as one instruction
// each, the same correctly rounded results as the library's.
struct UnroundedSolution {
    Vector6 u;
    Matrix6x6 k;
    Vector6 w;
    double inverse_norm;
    bool singular;
};

ORVEX_FMA_CLONES ORVEX_FLATTEN UnroundedSolution solve_unrounded(const UnroundedMatrix& phi_a,
                                                                 const UnroundedMatrix& phi_b,
                                                                 const UnroundedMatrix& phi_c,
                                                                 const UnroundedMatrix& phi_d,
                                                                 const UnroundedMatrix& phi_e, const Vector3& dv1,
                                                                 const Vector3& dv2) {
    // Simpson's rule for Phi(T) Phi(s)^-1 over each arc, its velocity
    // columns, the nodes' matrices inverted by their symplectic transpose.
    UnroundedMatrix sum1, sum2;
    for (std::size_t k = 0; k < 36; ++k) {
        sum1[k] = phi_c[k] + phi_a[k] * 4.0;
        sum2[k] = phi_d[k] + phi_b[k] * 4.0;
    }
    const UnroundedColumns p1 = times_inverse(phi_e, sum1), p2 = times_inverse(phi_e, sum2);
    // The system [K | w | I], K the velocity columns of both arcs'
    // averaged matrices (Simpson's rule, each over its arc's length).
    std::array<std::array<DD, 13>, 6> rows;
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t j = 0; j < 3; ++j) {
            rows[r][j] = (p1[3 * r + j] + phi_e[6 * r + 3 + j]) / 6.0;
            rows[r][3 + j] = (p2[3 * r + j] + DD(r == 3 + j ? 1.0 : 0.0)) / 6.0;
        }
        DD change(r < 3 ? 0.0 : dv2[r - 3]);
        for (std::size_t j = 0; j < 3; ++j) change += phi_e[6 * r + 3 + j] * dv1[j];
        rows[r][6] = change;
        for (std::size_t j = 0; j < 6; ++j) rows[r][7 + j] = DD(r == j ? 1.0 : 0.0);
    }
    UnroundedSolution out{};
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t j = 0; j < 6; ++j) out.k[6 * r + j] = to_double(rows[r][j]);
        out.w[r] = to_double(rows[r][6]);
    }
    // Gauss-Jordan with partial pivoting. A pivot's column in the other rows
    // is not formed: it is left behind, never read again.
    for (std::size_t col = 0; col < 6; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < 6; ++r) {
            if (std::fabs(rows[r][col].hi) > std::fabs(rows[pivot][col].hi)) pivot = r;
        }
        if (rows[pivot][col].hi == 0.0) {
            out.singular = true;
            return out;
        }
        std::swap(rows[col], rows[pivot]);
        for (std::size_t r = 0; r < 6; ++r) {
            if (r == col) continue;
            const DD factor = rows[r][col] / rows[col][col];
            for (std::size_t j = col + 1; j < 13; ++j) rows[r][j] = rows[r][j] - factor * rows[col][j];
        }
    }
    Matrix6x6 k_inverse;
    for (std::size_t r = 0; r < 6; ++r) {
        out.u[r] = to_double(rows[r][6] / rows[r][r]);
        for (std::size_t j = 0; j < 6; ++j) k_inverse[6 * r + j] = to_double(rows[r][7 + j] / rows[r][r]);
    }
    out.inverse_norm = norm_1(k_inverse);
    return out;
}

// The residual at one p: g, the first arc's acceleration, and that of the
// longer arc. Where one arc is short, its acceleration rests on a small part
// of the solution (its length times the acceleration) and carries the
// solution's rounding divided by that length; the longer arc's does not. At a
// root the two magnitudes are equal, so the estimate takes the longer arc's.
struct SearchResidual {
    double g;
    double first;
    double longer;
    // |g| against the sum of the squared accelerations (NaN for none): how
    // far from a root the residual is, in its own scale.
    double spread;
    // The part of that scale that the residual's rounding may hold.
    double noise;
    // How much larger the arcs' velocity changes are than the impulses'
    // change of the final state, in the system's own scale: where the
    // system's near-singular direction makes most of the solution, a
    // rounding of the inputs decides it.
    double amplification;
};

// The residual at one p for telling its sign: `trusted` where that sign lies
// beyond the residual's rounding (so that the residual at any p farther from
// the root on the same side shares it), `own` where the value is the residual
// itself rather than the doubles' estimate of it.
struct Probe {
    SearchResidual value;
    bool trusted;
    bool own;
};

// A part in 2^-17 of the solution from a rounding of the inputs, at most.
constexpr double MAXIMUM_AMPLIFICATION = 0x1p36;
// How much the acceleration may change across the bisection's last bracket
// for the root to count as resolved.
constexpr double UNRESOLVED = 0x1p-16;
// The largest acceleration answered, in units of the impulses' total over
// the time of flight.
constexpr double IMPULSE_ACCELERATIONS = 1e3;

double sum_of_magnitudes(const Vector6& v) {
    double sum = 0.0;
    for (double x : v) sum += std::fabs(x);
    return sum;
}

// One MIMA2 search, in units of its own: times by the search's time unit,
// speeds by those of the impulses (`flight`). The transition matrices do not
// depend on the unit of length; they are formed from the state and mu in the
// orbit's lengths and the search's time (`arc`) where those keep their digits
// there, else in the caller's units and brought into the search's time unit.
// The matrix over the whole time of flight, which does not depend on p, is
// kept after its first evaluation; the others are evaluated in the same order
// as without it, so the first failure met is the same.
class Mima2Search {
public:
    Mima2Search(const CartesianState& state, const Vector3& dv1, const Vector3& dv2, double time, double mu,
                const detail::OwnUnits& arc, const detail::OwnUnits& flight)
        : state_(state), mu_(mu), dv1_(flight.in(dv1, detail::SPEED)), dv2_(flight.in(dv2, detail::SPEED)),
          time_(flight.in(time, detail::TIME)), time_exponent_(flight.exponent(detail::TIME)) {
        using namespace detail;
        const CartesianState scaled = arc.state_in(state);
        const double scaled_mu = arc.in(mu, GRAVITATIONAL_PARAMETER);
        arc_units_ = kept(position_scale(state), position_scale(scaled)) &&
                     kept(largest_magnitude(state[3], state[4], state[5]),
                          largest_magnitude(scaled[3], scaled[4], scaled[5])) &&
                     kept(mu, scaled_mu);
        if (arc_units_) {
            state_ = scaled;
            mu_ = scaled_mu;
        }
    }

    // The largest acceleration answered without a second search (see
    // root_at), in the search's units.
    double acceleration_limit() const {
        const auto norm = [](const Vector3& v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); };
        return (IMPULSE_ACCELERATIONS * (norm(dv1_) + norm(dv2_))) / time_;
    }

    // Whether the root found lies beyond acceleration_limit().
    bool beyond_impulses() const { return beyond_impulses_; }
    void mark_beyond_impulses() { beyond_impulses_ = true; }

    // The residual at p: the doubles' where their system keeps its digits,
    // else the double-doubles'.
    Result<SearchResidual> residual(double p) {
        ORVEX_TRY(const Probe rounded, rounded_probe(p));
        if (rounded.own) return rounded.value;
        return unrounded_residual(p);
    }

    // The residual at p as cheaply as its sign can be told: the doubles'
    // where it is the residual itself or its sign lies beyond its rounding,
    // else the double-doubles'.
    Result<Probe> probe(double p) {
        ORVEX_TRY(const Probe rounded, rounded_probe(p));
        if (rounded.trusted) return rounded;
        if (!rounded.own) return unrounded_probe(p);
        // The doubles' own residual, its sign untold: told by the
        // double-doubles' where they agree.
        const Result<Probe> unrounded = unrounded_probe(p);
        const bool told = unrounded.ok() && unrounded->trusted && same_sign(unrounded->value.g, rounded.value.g);
        return Probe{rounded.value, told, true};
    }

    // The double-doubles' residual at p, trusted where its spread lies well
    // beyond the rounding of its matrices.
    Result<Probe> unrounded_probe(double p) {
        ORVEX_TRY(const SearchResidual unrounded, unrounded_residual(p));
        return Probe{unrounded, unrounded.spread > UNROUNDED_TRUST * unrounded.noise, true};
    }

    // The doubles' residual at p. It is the residual itself (`own`) where
    // their system is well conditioned; otherwise it is an estimate, with
    // no value where a pivot was refused. `trusted` where its spread lies
    // far beyond what the rounding of its matrices may move.
    Result<Probe> rounded_probe(double p) {
        const double t = time_;
        const auto [tau, c] = switch_at(p);
        const double ta = (t * tau) * 0.5;
        const double tb = t + (t * c) * (-0.5);
        const double tc = t * tau;
        const double td = t - (t * c);

        ORVEX_TRY(const Matrix6x6 phi_a, stm(ta));
        ORVEX_TRY(const Matrix6x6 phi_b, stm(tb));
        ORVEX_TRY(const Matrix6x6 phi_c, stm(tc));
        // The end of the first arc and the start of the second are equal
        // mathematically and usually in floating point too.
        const bool shared_switch = same_bits(tc, td);
        Matrix6x6 phi_d;
        if (shared_switch) {
            phi_d = phi_c;
        } else {
            ORVEX_TRY(phi_d, stm(td));
        }
        if (!phi_e_) {
            ORVEX_TRY(phi_e_, stm(t));
        }
        const Matrix6x6& phi_e = *phi_e_;

        // Simpson's rule for the integral of Phi(T) Phi(s)^-1 over each arc,
        // divided by the arc's length: its velocity columns, the nodes'
        // matrices inverted by their symplectic transpose.
        const Matrix6x6 sum1 = add_scaled_matrix_6x6(phi_c, phi_a, 4.0);
        const Matrix6x6 sum2 = add_scaled_matrix_6x6(phi_d, phi_b, 4.0);
        const VelocityColumns p1 = times_inverse(phi_e, sum1), p2 = times_inverse(phi_e, sum2);
        if (!all_finite(p1) || !all_finite(p2)) return CoreError::overflow("matrix_multiply");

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
                k[6 * r + j] = (p1[3 * r + j] + phi_e[6 * r + 3 + j]) * SIXTH;
                k[6 * r + 3 + j] = (p2[3 * r + j] + (r == 3 + j ? 1.0 : 0.0)) * SIXTH;
            }
        }
        // A pivot the doubles refuse: the system is singular among them
        // (over whole periods of a circular orbit, say), and is formed
        // again from the matrices before their rounding, which may still
        // tell it (and otherwise refuse it as MIMA2's own).
        Result<Matrix6x6> inverted = invert_matrix_6x6(k);
        if (!inverted.ok()) {
            if (detail::refused_pivot(inverted.error())) return Probe{{}, false, false};
            return inverted.take_error();
        }
        const Matrix6x6& k_inverse = inverted.value();
        const double condition = norm_1(k) * norm_1(k_inverse);
        if (!(condition <= ROUNDED_CONDITION)) {
            const Result<Vector6> u = matrix_vector_multiply(k_inverse, w);
            if (!u.ok()) return Probe{{}, false, false};
            const SearchResidual estimate = residual_of(*u, tau, c, t, 0.0, 0.0);
            return Probe{estimate, estimate.spread > condition * ROUNDED_NOISE, false};
        }
        ORVEX_TRY(const Vector6 u, matrix_vector_multiply(k_inverse, w));
        const SearchResidual own = residual_of(u, tau, c, t, 0.0, amplification(u, k, w));
        return Probe{own, own.spread > condition * ROUNDED_NOISE, true};
    }

private:
    static constexpr double SIXTH = 0.16666666666666666;
    // The part of the doubles' residual's scale that the rounding of their
    // matrices may move, per unit of the system's condition number: their
    // entries carry some ulps of the matrices' own scale, far more over
    // close passages (2^-32 met there), so 2^-24.
    static constexpr double ROUNDED_NOISE = 0x1p-24;
    // How far beyond its noise the double-doubles' residual's spread must lie
    // for its sign to be told.
    static constexpr double UNROUNDED_TRUST = 1.0;

    // The condition number (in the 1-norm) of the system of the doubles up
    // to which its solution keeps a part in 1e-9 or better; beyond it the
    // residual is formed again from the matrices before their rounding. A
    // whole period of an orbit makes the system singular within a rounding
    // of the time (the two arcs' out-of-plane responses are then
    // parallel), and the doubles' matrices can only add noise there.
    static constexpr double ROUNDED_CONDITION = 0x1p20;
    // The condition number beyond which even those matrices, good to about
    // 2^-100, leave less than a part in 1e-9 of the solution: the system is
    // singular among the doubles, and refused.
    static constexpr double UNROUNDED_CONDITION = 0x1p68;
    // The part of the double-doubles' residual's scale that the rounding of
    // the system's entries may move, per unit of its condition number
    // (2^-100, with a margin of 2^8). The doubles' residual is taken as it
    // is (its rounding is the matrices', which may be far larger): a zero
    // there is an exact one.
    static constexpr double UNROUNDED_NOISE = 0x1p-92;

    // The residual from the velocity changes u of both arcs.
    static double amplification(const Vector6& u, const Matrix6x6& k, const Vector6& w) {
        const double solution = sum_of_magnitudes(u);
        return solution == 0.0 ? 0.0 : (solution * norm_1(k)) / sum_of_magnitudes(w);
    }

    static SearchResidual residual_of(const Vector6& u, double tau, double c, double t, double noise,
                                      double amplification) {
        Vector3 a1, a2;
        for (std::size_t i = 0; i < 3; ++i) {
            a1[i] = (u[i] / tau) / t;
            a2[i] = (u[3 + i] / c) / t;
        }
        const double sq1 = (a1[0] * a1[0] + a1[1] * a1[1]) + a1[2] * a1[2];
        const double sq2 = (a2[0] * a2[0] + a2[1] * a2[1]) + a2[2] * a2[2];
        const double first = std::sqrt(sq1);
        return SearchResidual{((tau * tau) * (c * c)) * (sq2 - sq1), first, tau >= c ? first : std::sqrt(sq2),
                              std::fabs(sq2 - sq1) / (sq1 + sq2), noise, amplification};
    }

    // The residual at p from the transition matrices before their rounding,
    // in double-doubles throughout: the inverses exact (symplectic), the
    // system solved with partial pivoting, its condition number from its
    // inverse.
    Result<SearchResidual> unrounded_residual(double p) {
        const double t = time_;
        const auto [tau, c] = switch_at(p);
        // The nodes at their exact times, not rounded to doubles: near a
        // singular system, a rounding of a node moves the solution as much as
        // the rounding of a matrix.
        const DD root = sqrt(DD(p) * p + 1.0);
        const DD smaller = DD(1.0) / ((root + root) * (root + std::fabs(p)));
        const DD first = p >= 0.0 ? 1.0 - smaller : smaller, second = p >= 0.0 ? smaller : 1.0 - smaller;
        const DD whole(t);
        ORVEX_TRY(const UnroundedMatrix phi_a, unrounded_stm((whole * first) * 0.5));
        ORVEX_TRY(const UnroundedMatrix phi_b, unrounded_stm(whole - (whole * second) * 0.5));
        const DD switch_end = whole * first, switch_start = whole - whole * second;
        ORVEX_TRY(const UnroundedMatrix phi_c, unrounded_stm(switch_end));
        // The end of the first arc and the start of the second, equal
        // mathematically, are usually equal among the double-doubles too:
        // the matrix there is formed once, and phi_d stays empty.
        std::optional<UnroundedMatrix> phi_d;
        if (switch_end.hi != switch_start.hi || switch_end.lo != switch_start.lo) {
            ORVEX_TRY(phi_d, unrounded_stm(switch_start));
        }
        if (!unrounded_phi_e_) {
            ORVEX_TRY(unrounded_phi_e_, unrounded_stm(whole));
        }
        const UnroundedMatrix& phi_e = *unrounded_phi_e_;
        const UnroundedSolution solved =
            solve_unrounded(phi_a, phi_b, phi_c, phi_d ? *phi_d : phi_c, phi_e, dv1_, dv2_);
        if (solved.singular) return singular_system();
        const double condition = norm_1(solved.k) * solved.inverse_norm;
        if (!(condition <= UNROUNDED_CONDITION)) return singular_system();
        return residual_of(solved.u, tau, c, t, condition * UNROUNDED_NOISE,
                           amplification(solved.u, solved.k, solved.w));
    }

    // The transition matrix over t before its rounding, in the search's time
    // unit (the identity over no time).
    Result<UnroundedMatrix> unrounded_stm(const DD& t) {
        const auto scaled = [](const DD& x, int e) { return DD(std::ldexp(x.hi, e), std::ldexp(x.lo, e)); };
        const DD dt = arc_units_ ? t : scaled(t, time_exponent_);
        UnroundedMatrix phi{};
        if (dt.hi == 0.0) {
            for (std::size_t i = 0; i < 6; ++i) phi[7 * i] = DD(1.0);
            return phi;
        }
        const detail::AnomalyStart start = hyperbolic_start(dt.hi);
        ORVEX_TRY(phi, detail::unrounded_transition_matrix(state_, dt, mu_, start.anomaly, start.semi_major_axis));
        if (arc_units_) return phi;
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                phi[6 * i + 3 + j] = scaled(phi[6 * i + 3 + j], -time_exponent_);
                phi[6 * (3 + i) + j] = scaled(phi[6 * (3 + i) + j], time_exponent_);
            }
        }
        return phi;
    }

    // Where to start the uniform form's root over dt (in the units of the
    // state): on a hyperbola, from the anomaly that the propagation in
    // doubles solves, as the rounded matrix starts: from its own start a deep
    // passage's root takes some 40 evaluations, from this one a few.
    // Elsewhere (NaN) from the uniform form's own start: an ellipse's bracket
    // is a turn wide, and its root's last bits would follow the start (over
    // whole periods, the answer's too). An ellipse is told by its first
    // propagation.
    detail::AnomalyStart hyperbolic_start(double dt) {
        const detail::AnomalyStart none{NAN, NAN};
        if (elliptic_) return none;
        const detail::AnomalyStart solved = detail::propagated_anomaly(state_, dt, mu_);
        if (solved.semi_major_axis < 0.0) return solved;
        elliptic_ = solved.semi_major_axis > 0.0;
        return none;
    }

    // The transition matrix over t (in the search's time unit), in that unit.
    Result<Matrix6x6> stm(double t) const {
        if (arc_units_) return transition_matrix(state_, t, mu_);
        ORVEX_TRY(Matrix6x6 phi, transition_matrix(state_, std::ldexp(t, time_exponent_), mu_));
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                phi[6 * i + 3 + j] = std::ldexp(phi[6 * i + 3 + j], -time_exponent_);
                phi[6 * (3 + i) + j] = std::ldexp(phi[6 * (3 + i) + j], time_exponent_);
            }
        }
        return phi;
    }

    static Result<Matrix6x6> transition_matrix(const CartesianState& state, double dt, double mu) {
        ORVEX_TRY(LagrangianStm s, state_transition_matrix_lagrangian(state, dt, mu));
        return s.stm;
    }

    CartesianState state_;
    double mu_;
    Vector3 dv1_;
    Vector3 dv2_;
    double time_;
    int time_exponent_;
    bool arc_units_ = false;
    // Whether the propagation found the orbit an ellipse.
    bool elliptic_ = false;
    std::optional<Matrix6x6> phi_e_;
    std::optional<UnroundedMatrix> unrounded_phi_e_;
    bool beyond_impulses_ = false;
};

constexpr double LAST_FAR_END = 1073741824.0;  // 2^30, the 32nd end tried
constexpr int MAXIMUM_BISECTIONS = 100;
constexpr double BRACKET_TOLERANCE = 1.7763568394002505e-15;  // 2^-49
// The largest residual, against its own scale, at a closed bracket that is
// taken for a root: a regular root leaves the slope times the bracket's width
// and the rounding (both far below it); a jump leaves a part of the scale.
constexpr double REGULAR_SPREAD = 0x1p-8;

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
    const OwnUnits units = speed_units(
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

// The signed part of the residual's scale that it lies from zero, in
// [-1, 1]: the secant steps use it rather than the residual, whose magnitude
// spans many orders across a bracket.
double signed_spread(const SearchResidual& r) { return std::copysign(r.spread, r.g); }

// Where a walk from p = 0 found the residual's sign change: the bracket [lo,
// hi] and the residual at either end; none where it met the end of the
// interval.
struct Bracket {
    bool found;
    double lo;
    double hi;
    double g_lo;
    double g_hi;
    // The signed spreads there.
    double s_lo;
    double s_hi;
};

// Walk from p = 0 (residual `start`) away in doubling steps, the first far end at
// `first`, until the residual changes sign; the near end follows the far end.
// A residual that is NaN, or a system refused as singular (a pivot of the
// doubles, or the system itself), means an arc of no length: the walk has met
// the end of the interval, which is no root.
Result<Bracket> walk(Mima2Search& search, const SearchResidual& start, double first) {
    double near = 0.0;
    double g_near = start.g;
    double s_near = signed_spread(start);
    for (double far = first;; far = far * 2.0) {
        Result<Probe> at_far = search.probe(far);
        if (!at_far.ok()) {
            if (detail::refused_pivot(at_far.error())) {
                return Bracket{};
            }
            return at_far.take_error();
        }
        const double g_far = at_far->value.g;
        if (std::isnan(g_far)) return Bracket{};
        const double s_far = signed_spread(at_far->value);
        if (!same_sign(g_near, g_far)) {
            return far < 0.0 ? Bracket{true, far, near, g_far, g_near, s_far, s_near}
                             : Bracket{true, near, far, g_near, g_far, s_near, s_far};
        }
        if (std::fabs(far) == LAST_FAR_END) return Bracket{};
        near = far;
        g_near = g_far;
        s_near = s_far;
    }
}

// The acceleration at the root p, unless a rounding of the inputs would move
// it: refused as singular, as the same transfer flown backwards, from a state
// rounded otherwise, would find another. That is so
// - where the system's near-singular direction makes most of the solution;
// - where the acceleration lies far beyond what the impulses need and the
//   same search over the time of flight one ulp longer finds another: a
//   constant acceleration of (|dv1| + |dv2|) / T flies them within a small
//   factor, so a thousand times that means arcs that nearly cancel each
//   other, a system nearly singular (a turn short of whole periods, say),
//   whose root may or may not survive a rounding of the inputs. Such a root
//   is marked here, and mima2 searches again (see answer_beyond_impulses);
// - where the bisection cannot resolve it: the acceleration changes across
//   the bisection's last bracket (p less and more half its width) by more
//   than 2^-16 of itself. Over whole periods the system is singular at every
//   tau within the inputs' rounding, and the residual's roots, tau = 1/2
//   among them, lie in structures of that width, far below what a bracket
//   of 2^-49 tells.
Result<double> root_at(Mima2Search& search, const SearchResidual& root, double p) {
    if (!(root.amplification <= MAXIMUM_AMPLIFICATION)) return singular_system();
    const double acceleration = root.longer;
    if (!(acceleration <= search.acceleration_limit())) search.mark_beyond_impulses();
    const double half_width = std::fmax(std::fabs(p), 1.0) * (BRACKET_TOLERANCE * 0.5);
    for (const double side : {p - half_width, p + half_width}) {
        const Result<SearchResidual> near = search.residual(side);
        if (!near.ok() || !(std::fabs(near->longer - acceleration) <= acceleration * UNRESOLVED)) {
            return singular_system();
        }
    }
    return acceleration;
}

// MIMA2's bisection, told the side of each midpoint without its residual
// wherever that follows from the probes made so far. Its answer is the
// residual at its last midpoint, and its path is fixed by the signs at the
// midpoints before; a midpoint farther from the root than a probe whose sign
// lies beyond the residual's rounding shares that sign (the bracket's one
// sign change lies beyond the probe). So the probes go where the path is
// expected to pass: next to the root that secant steps (the Illinois method)
// estimate, or next to an end of the bracket where the sign change hugs it;
// where a probe meets the residual's rounding, outward from the root until
// one tells; the midpoints left near the root are probed as they come.
// Every probe is kept: where the path meets one, it is the residual there.
class Bisection {
public:
    Bisection(Mima2Search& search, const Bracket& bracket)
        : search_(search), lo_(bracket.lo), hi_(bracket.hi), g_lo_(bracket.g_lo), a_(bracket.lo), b_(bracket.hi),
          s_a_(bracket.s_lo), s_b_(bracket.s_hi) {}

    Result<double> root() {
        for (int step = 0; step < MAXIMUM_BISECTIONS; ++step) {
            const double mid = (hi_ + lo_) * 0.5;
            if (closed(lo_, hi_, mid)) {
                const Kept* kept = kept_at(mid);
                SearchResidual at_mid;
                if (kept && kept->at.own) {
                    at_mid = kept->at.value;
                } else {
                    ORVEX_TRY(at_mid, search_.residual(mid));
                }
                if (at_mid.g == 0.0) return root_at(search_, at_mid, mid);
                // A sign change that the bracket closed on without the residual
                // coming near zero is a jump, at a tau where the system is
                // singular (over whole periods, say): no root. Only where both
                // arcs are long (|p| <= 1, tau within 0.15 of 1/2) does the
                // residual's scale tell: a short arc's acceleration carries the
                // solution's rounding divided by its length.
                if (std::fabs(mid) <= 1.0 && !(at_mid.spread <= REGULAR_SPREAD)) return singular_system();
                return root_at(search_, at_mid, mid);
            }
            ORVEX_TRY(const Kept* at_mid, told(mid));
            if (at_mid && at_mid->at.own && at_mid->at.value.g == 0.0) return root_at(search_, at_mid->at.value, mid);
            if (at_mid == nullptr ? mid <= a_ : same_sign(at_mid->at.value.g, g_lo_)) {
                lo_ = mid;
            } else {
                hi_ = mid;
            }
            if (stale_) restart();
        }
        return CoreError::not_converged("mima2", MAXIMUM_BISECTIONS);
    }

private:
    static constexpr std::size_t CAPACITY = 96;
    // How much farther from the root than a probe that met the rounding the
    // next probe outward lies, at least.
    static constexpr double OUTWARD = 16.0;

    struct Kept {
        double p;
        Probe at;
    };

    // Where the bisection stops halving: its last midpoint.
    static bool closed(double lo, double hi, double mid) {
        return std::fabs(hi - lo) <= std::fmax(std::fabs(mid), 1.0) * BRACKET_TOLERANCE;
    }

    // Starts gathering what is known of the bracket afresh, from its ends.
    void restart() {
        const auto spread_at = [this](double p, double g) {
            const Kept* kept = kept_at(p);
            return kept ? signed_spread(kept->at.value) : std::copysign(1.0, g);
        };
        s_a_ = spread_at(lo_, g_lo_);
        s_b_ = spread_at(hi_, -g_lo_);
        a_ = lo_;
        b_ = hi_;
        moved_ = same_end_ = hug_ = 0;
        hugged_ = stale_ = false;
        rounding_ = 0.0;
    }

    const Kept* kept_at(double p) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (kept_[i].p == p) return &kept_[i];
        }
        return nullptr;
    }

    // Keeps a probe and narrows [a, b] by it where its sign is told. A probe
    // made for the narrowing that meets the rounding marks how near the
    // estimated root the rounding reaches.
    const Kept* keep(double p, const Probe& at, bool narrowing) {
        if (count_ == CAPACITY) {
            plain_ = true;
            count_ = 0;
        }
        kept_[count_] = Kept{p, at};
        if (!at.trusted) {
            if (narrowing) rounding_ = std::fmax(rounding_, std::fabs(p - estimate_));
        } else if (p > a_ && p < b_) {
            const double s = signed_spread(at.value);
            // The hugged end moving ends the search from it.
            if (hug_ == (same_sign(at.value.g, g_lo_) ? -1 : 1)) hug_ = 0;
            if (same_sign(at.value.g, g_lo_)) {
                a_ = p;
                s_a_ = s;
                if (moved_ == -1) s_b_ = s_b_ * 0.5;
                same_end_ = moved_ == -1 ? same_end_ + 1 : 0;
                moved_ = -1;
            } else {
                b_ = p;
                s_b_ = s;
                if (moved_ == 1) s_a_ = s_a_ * 0.5;
                same_end_ = moved_ == 1 ? same_end_ + 1 : 0;
                moved_ = 1;
            }
        }
        return &kept_[count_++];
    }

    // The probe, or the midpoint's side told by [a, b] (null).
    Result<const Kept*> told(double mid) {
        const Kept* kept = kept_at(mid);
        if (kept) return kept;
        probes_for_mid_ = 0;
        // The doubles tell where their residual is the residual itself or
        // its sign lies beyond their rounding.
        ORVEX_TRY(const Probe rounded, search_.rounded_probe(mid));
        if (rounded.own || rounded.trusted) return keep(mid, rounded, false);
        while (mid > a_ && mid < b_) {
            const double x = next_probe(mid);
            if (x == mid) {
                ORVEX_TRY(const Probe at_mid, search_.unrounded_probe(mid));
                return keep(mid, at_mid, true);
            }
            // A probe off the path the bisection has taken so far that fails
            // tells nothing of it.
            const Result<Probe> at_x = search_.probe(x);
            if (!at_x.ok()) {
                plain_ = true;
                continue;
            }
            keep(x, *at_x, true);
        }
        // Where the doubles' estimate, untold as it is, has the other sign
        // than the side told, the residual may change sign more than once
        // in the bracket: the midpoint's own residual decides, and where it
        // too has the other sign, what is known of the bracket is dropped and
        // gathered afresh once the bisection has moved.
        const double estimate = rounded.value.g;
        const bool lower = mid <= a_;
        if (estimate != 0.0 && !std::isnan(estimate) && same_sign(estimate, g_lo_) != lower) {
            ORVEX_TRY(const Probe at_mid, search_.unrounded_probe(mid));
            stale_ = same_sign(at_mid.value.g, g_lo_) != lower;
            return keep(mid, at_mid, false);
        }
        return static_cast<const Kept*>(nullptr);
    }

    // The next point to probe for the side of `mid`, between a and b: a
    // point of the path the bisection takes were the sign change at the
    // estimated root, next to it (outward from it once a probe met the
    // residual's rounding); `mid` itself where none is left.
    double next_probe(double mid) {
        if (plain_ || ++probes_for_mid_ > 12) return mid;
        // Where one end of [a, b] moved three times running, the secant
        // steps stall: the sign change hugs the other end, and is searched
        // for by its distance from that end, a sixteenth of the bracket's
        // width first, then by sixteenths again while the far end follows.
        if (hug_ == 0 && same_end_ >= 2 && !hugged_) {
            hug_ = -moved_;
            hugged_ = true;
        }
        double r = (a_ * s_b_ - b_ * s_a_) / (s_b_ - s_a_);
        double reach = rounding_ * OUTWARD;
        // The point the reach is measured from.
        double anchor = NAN;
        bool below_only = false, above_only = false;
        if (hug_ != 0) {
            // The hugged end, and the farthest point from it to probe.
            r = hug_ == 1 ? b_ : a_;
            anchor = r;
            reach = std::fmax(reach, (b_ - a_) / OUTWARD);
            below_only = hug_ == 1;
            above_only = hug_ == -1;
        }
        if (!(r >= a_ && r <= b_)) r = mid;
        estimate_ = r;
        if (std::isnan(anchor)) anchor = r;
        // The path from [lo, hi] were the sign change at r: the nearest
        // points to r on either side, at least `reach` from it.
        double below = NAN, above = NAN;
        double lo = lo_, hi = hi_;
        for (int step = 0; step < MAXIMUM_BISECTIONS; ++step) {
            const double m = (hi + lo) * 0.5;
            if (closed(lo, hi, m)) break;
            const bool far_enough = std::fabs(m - anchor) >= reach;
            if (m < r) {
                if (far_enough && m > a_ && !kept_at(m)) below = m;
                lo = m;
            } else {
                if (far_enough && m < b_ && !kept_at(m)) above = m;
                hi = m;
            }
        }
        toggle_ = !toggle_;
        double x = (toggle_ && !above_only) || below_only ? below : above;
        if (std::isnan(x) && !below_only && !above_only) x = toggle_ ? above : below;
        if (std::isnan(x)) {
            // The search from the hugged end is done: the secant steps
            // take over. Else nothing is left to narrow by outside the
            // rounding.
            if (hug_ != 0) {
                hug_ = 0;
                same_end_ = 0;
                return next_probe(mid);
            }
            plain_ = rounding_ > 0.0;
            return mid;
        }
        return x;
    }

    Mima2Search& search_;
    double lo_, hi_, g_lo_;
    double a_, b_, s_a_, s_b_;
    int moved_ = 0;
    int same_end_ = 0;
    // The end the sign change hugs (-1 a, 1 b, 0 none; searched for once).
    int hug_ = 0;
    bool hugged_ = false;
    bool toggle_ = false;
    bool plain_ = false;
    bool stale_ = false;
    int probes_for_mid_ = 0;
    double estimate_ = 0.0;
    double rounding_ = 0.0;
    std::array<Kept, CAPACITY> kept_{};
    std::size_t count_ = 0;
};

// The MIMA2 search for validated scalars: the acceleration at the root, in
// the search's units.
Result<double> mima2_root(Mima2Search& search) {
    ORVEX_TRY(const Probe start, search.probe(0.0));
    // Equal arcs: a zero at p = 0, exact or within the residual's rounding,
    // is the root. Its sign there means nothing, and a walk it sent one way
    // would find a root that the same transfer flown backwards (its impulses
    // swapped) does not.
    if (start.own && (start.value.g == 0.0 || start.value.spread <= start.value.noise)) {
        return root_at(search, start.value, 0.0);
    }
    // The residual's sign at p = 0 tells the side of the root; where that
    // side ends without a sign change, the root lies on the other.
    const double first = start.value.g > 0.0 ? -0.5 : 0.5;
    ORVEX_TRY(Bracket bracket, walk(search, start.value, first));
    if (!bracket.found) {
        ORVEX_TRY(bracket, walk(search, start.value, -first));
        if (!bracket.found) return CoreError::not_converged("mima2_bracket", 32);
    }

    return Bisection(search, bracket).root();
}

// How far the acceleration of a root beyond the impulses' reach may move
// when the time of flight moves by one ulp: a part in 2^-17, as for the
// amplification of the system (MAXIMUM_AMPLIFICATION).
constexpr double MOVED_BY_ONE_ULP = 0x1p-17;

// The acceleration of a root beyond the impulses' reach (`acceleration`, of
// `search`), where the same search over a time of flight one ulp longer
// finds the same within MOVED_BY_ONE_ULP: such a root survives a rounding
// of the inputs however far its arcs cancel each other (a few parts in 1e9
// of a whole period away, say). Where the system is singular within the
// inputs' rounding (over whole periods) one ulp moves the root by parts in
// ten or more, or leaves none: refused as singular.
Result<double> answer_beyond_impulses(double acceleration, const CartesianState& state, const Vector3& dv1,
                                      const Vector3& dv2, double time, double mu, const detail::OwnUnits& arc,
                                      const detail::OwnUnits& flight) {
    Mima2Search moved(state, dv1, dv2, std::nextafter(time, INFINITY), mu, arc, flight);
    const Result<double> other = mima2_root(moved);
    if (!other.ok() || !(std::fabs(*other - acceleration) <= acceleration * MOVED_BY_ONE_ULP)) {
        return singular_system();
    }
    return acceleration;
}

}  // namespace

// MIMA2 in units of the problem posed: the time unit the shorter of the time
// of flight and the orbit's own (so that the eliminations meet rows of
// positions and of velocities of comparable scales, and pivots of about one),
// the speeds those of the impulses (so that the accelerations and their
// squares are ordinary numbers however the impulses compare with the orbit's
// speeds). The units follow the problem exactly through any change by powers
// of two, and so do the answer's bits. The mass is formed in the caller's
// units from the acceleration brought back.
Result<MimaEstimate> mima2(const CartesianState& initial_state, const Vector3& departure_delta_v,
                           const Vector3& arrival_delta_v, double time, double maximum_thrust,
                           double effective_exhaust_velocity, double mu) {
    ORVEX_CHECK(check_engine(time, maximum_thrust, effective_exhaust_velocity));
    ORVEX_CHECK(require_positive(mu, "mu"));

    using namespace detail;
    const OwnUnits orbit = matrix_units(initial_state, mu);
    const int time_unit = std::min(binary_exponent(time), orbit.exponent(TIME));
    const double impulse_scale =
        std::max(largest_magnitude(departure_delta_v), largest_magnitude(arrival_delta_v));
    const OwnUnits flight = speed_units(impulse_scale, time_unit);
    Mima2Search search(initial_state, departure_delta_v, arrival_delta_v, time, mu, orbit.with_time(time_unit),
                       flight);
    ORVEX_TRY(double root_acceleration, mima2_root(search));
    if (search.beyond_impulses()) {
        ORVEX_TRY(root_acceleration, answer_beyond_impulses(root_acceleration, initial_state, departure_delta_v,
                                                            arrival_delta_v, time, mu, orbit.with_time(time_unit),
                                                            flight));
    }

    // No impulses need no acceleration, and allow an unbounded mass.
    const double acceleration = flight.out(root_acceleration, ACCELERATION);
    const double mass = maximum_mass(acceleration, time, maximum_thrust, effective_exhaust_velocity);
    if (impulse_scale == 0.0) return MimaEstimate{mass, acceleration};
    if (!(acceleration > 0.0) || !std::isfinite(acceleration) || !std::isfinite(mass)) {
        return CoreError::overflow("mima2");
    }
    return MimaEstimate{mass, acceleration};
}

}  // namespace orvex
