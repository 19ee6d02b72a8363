// Assembly of the zero-order-hold leg's mismatch Jacobian from the segment
// records of its two branches (zoh_jacobian.hpp), kept apart from the
// integrations so that it can be exercised on its own.
//
// Forward records are segments 0..F-1 with matrices Phi_k, control
// sensitivities G_k and end rates r_k; backward records are segments n-1
// down to F with Psi_k, H_k and q_k (the rate at t[k]). With the chained
// products Pf_k = Phi_(F-1) ... Phi_k and Pb_k = Psi_F ... Psi_(k-1):
//   initial    Pf_0                  final   -Pb_n
//   control k  Pf_(k+1) G_k (k < F)  or  -Pb_k H_k (k >= F)
//   time t[j]  segment j-1 running longer and segment j shorter, carried to
//              the cut: Pf_(j+1) (Phi_j r_(j-1) - r_j) inside the forward
//              branch, -Pb_(j-1) (Psi_(j-1) q_j - q_(j-1)) inside the
//              backward one, -Pf_1 r_0 and Pb_(n-1) q_(n-1) at the ends and
//              r_(F-1) - q_F at the cut.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/error.hpp"
#include "core/leg/zoh_jacobian.hpp"

namespace orvex {

namespace zoh_jacobian_detail {

// --- Small dense operations, d x d and d x c, row-major ---------------------

template <std::size_t D>
using Square = std::array<double, D * D>;
template <std::size_t D>
using Vector = std::array<double, D>;

template <std::size_t D>
constexpr Square<D> identity_matrix() {
    Square<D> m{};
    for (std::size_t i = 0; i < D; ++i) m[i * D + i] = 1.0;
    return m;
}

// left (D x D) times right (D x C), each entry summed from its first term.
template <std::size_t D, std::size_t C>
std::array<double, D * C> mat_mul(const Square<D>& left, const std::array<double, D * C>& right) {
    std::array<double, D * C> out;
    for (std::size_t i = 0; i < D; ++i) {
        for (std::size_t j = 0; j < C; ++j) {
            double sum = left[i * D] * right[j];
            for (std::size_t k = 1; k < D; ++k) sum = sum + left[i * D + k] * right[k * C + j];
            out[i * C + j] = sum;
        }
    }
    return out;
}

template <std::size_t D>
Vector<D> mat_mul_vec(const Square<D>& m, const Vector<D>& v) {
    Vector<D> out;
    for (std::size_t i = 0; i < D; ++i) {
        double sum = m[i * D] * v[0];
        for (std::size_t k = 1; k < D; ++k) sum = sum + m[i * D + k] * v[k];
        out[i] = sum;
    }
    return out;
}

// P[0..m] with P[m] = I and P[i] = P[i+1] T_i, records in branch order.
template <ZohDynamicalModel M>
std::vector<Square<M::state_size>> backward_stm_products(const std::vector<ZohSegmentSensitivity<M>>& records) {
    constexpr std::size_t d = M::state_size;
    const std::size_t m = records.size();
    std::vector<Square<d>> products(m + 1);
    products[m] = identity_matrix<d>();
    for (std::size_t i = m; i-- > 0;) products[i] = mat_mul<d, d>(products[i + 1], records[i].state_transition_matrix);
    return products;
}

// Columns c k .. c k + c - 1 of every row set to s times the block.
template <std::size_t D, std::size_t C>
void write_control_block(std::vector<double>& rows, std::size_t columns, std::size_t k,
                         const std::array<double, D * C>& block, double s) {
    for (std::size_t i = 0; i < D; ++i) {
        for (std::size_t j = 0; j < C; ++j) rows[i * columns + C * k + j] = s * block[i * C + j];
    }
}

// Column j of every row increased by s v[i], the product rounded first.
template <std::size_t D>
void accumulate_sensitivity_column(std::vector<double>& rows, std::size_t columns, std::size_t j, const Vector<D>& v,
                                   double s) {
    for (std::size_t i = 0; i < D; ++i) {
        const double term = s * v[i];
        rows[i * columns + j] = rows[i * columns + j] + term;
    }
}

template <std::size_t D>
Vector<D> difference(const Vector<D>& a, const Vector<D>& b) {
    Vector<D> out;
    for (std::size_t i = 0; i < D; ++i) out[i] = a[i] - b[i];
    return out;
}

inline Status check_rows_finite(const std::vector<double>& rows, const char* context) {
    for (double v : rows) {
        if (!std::isfinite(v)) return CoreError::overflow(context);
    }
    return ok_status();
}

}  // namespace zoh_jacobian_detail

// The Jacobian of a leg of n segments from its forward records (F of them)
// and backward records (n - F), each list in the order of propagation. The
// control and time-grid blocks must be finite (Overflow otherwise, the
// control block tested first); the state blocks are returned as computed.
template <ZohDynamicalModel M>
Result<ZohMismatchJacobian> assemble_zoh_mismatch_jacobian(std::size_t n,
                                                           const std::vector<ZohSegmentSensitivity<M>>& forward,
                                                           const std::vector<ZohSegmentSensitivity<M>>& backward) {
    using namespace zoh_jacobian_detail;
    constexpr std::size_t d = M::state_size;
    constexpr std::size_t c = M::control_size;
    const std::size_t f = forward.size();
    const std::size_t control_columns = c * n;
    const std::size_t time_columns = n + 1;

    ZohMismatchJacobian out;
    out.dimension = d;
    out.controls.assign(d * control_columns, 0.0);
    out.time_grid.assign(d * time_columns, 0.0);
    auto control_block = [&](std::size_t k, const std::array<double, d * c>& block, double s) {
        write_control_block<d, c>(out.controls, control_columns, k, block, s);
    };
    auto time_column = [&](std::size_t j, const Vector<d>& v, double s) {
        accumulate_sensitivity_column<d>(out.time_grid, time_columns, j, v, s);
    };

    // Forward branch: records are segments 0..F-1, Pf_k = P[k].
    const auto pf = backward_stm_products(forward);
    if (f == 0) {
        const auto id = identity_matrix<d>();
        out.initial.assign(id.begin(), id.end());
    } else {
        out.initial.assign(pf[0].begin(), pf[0].end());
        for (std::size_t k = 0; k < f; ++k) control_block(k, mat_mul<d, c>(pf[k + 1], forward[k].control_sensitivity), 1.0);
        time_column(0, mat_mul_vec<d>(pf[1], forward[0].rate), -1.0);
        time_column(f, mat_mul_vec<d>(pf[f], forward[f - 1].rate), 1.0);
        for (std::size_t j = 1; j < f; ++j) {
            const auto moved =
                difference<d>(mat_mul_vec<d>(forward[j].state_transition_matrix, forward[j - 1].rate), forward[j].rate);
            time_column(j, mat_mul_vec<d>(pf[j + 1], moved), 1.0);
        }
    }

    // Backward branch: record j is segment n-1-j, Pb_k = P[n-k].
    const std::size_t b = backward.size();
    const auto pb = backward_stm_products(backward);
    if (b == 0) {
        out.final.assign(d * d, -0.0);
        for (std::size_t i = 0; i < d; ++i) out.final[i * d + i] = -1.0;
    } else {
        out.final.resize(d * d);
        for (std::size_t e = 0; e < d * d; ++e) out.final[e] = -pb[0][e];
        for (std::size_t j = 0; j < b; ++j) {
            control_block(n - 1 - j, mat_mul<d, c>(pb[j + 1], backward[j].control_sensitivity), -1.0);
        }
        time_column(n, mat_mul_vec<d>(pb[1], backward[0].rate), 1.0);
        time_column(f, mat_mul_vec<d>(pb[b], backward[b - 1].rate), -1.0);
        for (std::size_t j = 0; j + 1 < b; ++j) {
            // Segment k = n-1-j, followed in the branch by segment k-1; Pb_(k-1) = P[j+2].
            const std::size_t k = n - 1 - j;
            const auto moved = difference<d>(
                mat_mul_vec<d>(backward[j + 1].state_transition_matrix, backward[j].rate), backward[j + 1].rate);
            time_column(k, mat_mul_vec<d>(pb[j + 2], moved), -1.0);
        }
    }

    ORVEX_CHECK(check_rows_finite(out.controls, "ZOH leg control Jacobian"));
    ORVEX_CHECK(check_rows_finite(out.time_grid, "ZOH leg time-grid Jacobian"));
    return out;
}

}  // namespace orvex
