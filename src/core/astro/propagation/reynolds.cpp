// The Reynolds transition matrix: Y(t) Y(0)^-1, with Y a fundamental matrix
// of the two-body variational equations built from the end states.
#include <cmath>
#include <utility>

#include "core/astro/propagation/two_body.hpp"
#include "core/astro/propagation/stm.hpp"

namespace orvex {

namespace {

constexpr double PIVOT_THRESHOLD = 2.220446049250313e-16;

// (D p) for a 3x3 matrix and a three-vector, in plain arithmetic.
Vector3 apply(const Matrix3x3& m, const Vector3& v) {
    return Vector3{
        (m[0] * v[0] + m[1] * v[1]) + m[2] * v[2],
        (m[3] * v[0] + m[4] * v[1]) + m[5] * v[2],
        (m[6] * v[0] + m[7] * v[1]) + m[8] * v[2],
    };
}

double vector_norm(const Vector3& v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

}  // namespace

Result<Matrix6x6> reynolds_fundamental_matrix(const Vector3& r0, const Vector3& v0, const Vector3& r,
                                              const Vector3& v, double t, double mu) {
    const CoreError overflow = CoreError::overflow("state_transition_matrix_reynolds");
    const double r0_norm = vector_norm(r0);
    const double p_scale = std::sqrt(mu * r0_norm);
    const Vector3 p{r0[0] / p_scale, r0[1] / p_scale, r0[2] / p_scale};
    const Vector3 w{(r0_norm * v0[0]) / mu, (r0_norm * v0[1]) / mu, (r0_norm * v0[2]) / mu};

    // The states are finite: only an overflow can spoil these products.
    const Vector3 h = kernels::cross(r, v);
    if (!all_finite(h)) return overflow;
    const Matrix3x3 r_skew = kernels::skew(r);
    const Matrix3x3 v_skew = kernels::skew(v);
    const Matrix3x3 h_skew = kernels::skew(h);
    const Matrix3x3 a_product = kernels::matrix_multiply(r_skew, v_skew);
    const Matrix3x3 b_product = kernels::matrix_multiply(r_skew, r_skew);
    const Matrix3x3 c_product = kernels::matrix_multiply(v_skew, v_skew);
    if (!all_finite(a_product) || !all_finite(b_product) || !all_finite(c_product)) return overflow;

    const double r_norm = vector_norm(r);
    const double rho = mu / ((r_norm * r_norm) * r_norm);
    Matrix3x3 d_matrix;
    Matrix3x3 e_matrix;
    for (int i = 0; i < 9; ++i) {
        d_matrix[i] = a_product[i] + h_skew[i];
        e_matrix[i] = rho * b_product[i] - c_product[i];
    }
    const Vector3 dp = apply(d_matrix, p);
    const Vector3 ep = apply(e_matrix, p);
    const Vector3 dw = apply(d_matrix, w);
    const Vector3 ew = apply(e_matrix, w);

    Matrix6x6 y{};
    const double t15 = 1.5 * t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            y[6 * i + j] = r_skew[3 * i + j];
            y[6 * (i + 3) + j] = v_skew[3 * i + j];
        }
        y[6 * i + 3] = -dp[i];
        y[6 * (i + 3) + 3] = ep[i];
        y[6 * i + 4] = -dw[i];
        y[6 * (i + 3) + 4] = ew[i];
        y[6 * i + 5] = t15 * v[i] - r[i];
        y[6 * (i + 3) + 5] = 0.5 * v[i] - (t15 * rho) * r[i];
    }
    if (!all_finite(y)) return overflow;
    return y;
}

namespace {

// Y(t) Y(0)^-1 for validated end states, in the units given.
Result<Matrix6x6> reynolds_matrix(const CartesianState& initial_state, const CartesianState& final_state,
                                  double time, double mu) {
    const Vector3 r0{initial_state[0], initial_state[1], initial_state[2]};
    const Vector3 v0{initial_state[3], initial_state[4], initial_state[5]};
    const Vector3 r{final_state[0], final_state[1], final_state[2]};
    const Vector3 v{final_state[3], final_state[4], final_state[5]};
    ORVEX_TRY(const Matrix6x6 y_t, reynolds_fundamental_matrix(r0, v0, r, v, time, mu));
    ORVEX_TRY(const Matrix6x6 y_0, reynolds_fundamental_matrix(r0, v0, r0, v0, 0.0, mu));
    ORVEX_TRY(const Matrix6x6 y_0_inverse, invert_matrix_6x6(y_0));
    const Matrix6x6 phi = kernels::matrix_multiply(y_t, y_0_inverse);
    if (!all_finite(phi)) return CoreError::overflow("state_transition_matrix_reynolds");
    return phi;
}

}  // namespace

Result<Matrix6x6> state_transition_matrix_reynolds(const CartesianState& initial_state,
                                                   const CartesianState& final_state, double time,
                                                   double mu) {
    ORVEX_CHECK(detail::validate_propagation_inputs(initial_state, time, mu));
    if (!all_finite(final_state)) return CoreError::non_finite("state");
    if (radius_squared(final_state) == 0.0) return CoreError::singular_geometry("two_body_propagation");

    // Both fundamental matrices carry lengths in their upper rows and speeds
    // in their lower ones, so in other units Y = diag(L, L/T) Y' exactly, and
    // the matrix's blocks that mix positions and velocities carry a time. The
    // eliminations run in the arc's own units however the arc is posed: they
    // pivot on rows of comparable scales, and meet the same numbers, so give
    // the same bits, in every system of units a power of two apart.
    const detail::OwnUnits own = detail::matrix_units(initial_state, mu);
    if (own.callers()) return reynolds_matrix(initial_state, final_state, time, mu);
    ORVEX_TRY(const Matrix6x6 scaled,
              reynolds_matrix(own.state_in(initial_state), own.state_in(final_state), own.in(time, detail::TIME),
                              own.in(mu, detail::GRAVITATIONAL_PARAMETER)));
    const Matrix6x6 phi = detail::transition_matrix_out(own, scaled);
    if (!all_finite(phi)) return CoreError::overflow("state_transition_matrix_reynolds");
    return phi;
}

Result<Matrix6x6> invert_matrix_6x6(Matrix6x6 m) {
    Matrix6x6 inverse = identity_6x6();
    for (int k = 0; k < 6; ++k) {
        // Ties, and comparisons with a NaN, go to the later row.
        int pivot_row = k;
        for (int j = k + 1; j < 6; ++j) {
            if (!(std::fabs(m[6 * pivot_row + k]) > std::fabs(m[6 * j + k]))) pivot_row = j;
        }
        if (std::fabs(m[6 * pivot_row + k]) <= PIVOT_THRESHOLD) {
            return CoreError::singular_geometry("state_transition_matrix_reynolds").because(Reason::SingularPivot);
        }
        if (pivot_row != k) {
            for (int j = 0; j < 6; ++j) {
                std::swap(m[6 * k + j], m[6 * pivot_row + j]);
                std::swap(inverse[6 * k + j], inverse[6 * pivot_row + j]);
            }
        }
        // Of m, only the columns right of the pivot's are read again: its
        // own and those left of it are not formed.
        const double pivot = m[6 * k + k];
        for (int j = k + 1; j < 6; ++j) m[6 * k + j] = m[6 * k + j] / pivot;
        for (int j = 0; j < 6; ++j) inverse[6 * k + j] = inverse[6 * k + j] / pivot;
        for (int i = 0; i < 6; ++i) {
            if (i == k) continue;
            const double factor = m[6 * i + k];
            for (int j = k + 1; j < 6; ++j) m[6 * i + j] = m[6 * i + j] - factor * m[6 * k + j];
            for (int j = 0; j < 6; ++j) inverse[6 * i + j] = inverse[6 * i + j] - factor * inverse[6 * k + j];
        }
    }
    return inverse;
}

}  // namespace orvex
