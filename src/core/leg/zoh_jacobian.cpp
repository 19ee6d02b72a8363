// Branch sensitivities and the mismatch Jacobian of the zero-order-hold legs.
//
// Each segment is integrated on its own as an augmented state (state plus the
// d x (d + c) sensitivities to its start state and its control row) with the
// guarded variational right-hand side, so a record describes one segment
// only. The mismatch Jacobian then chains the records towards the cut: with
// P[m] = I and P[i] = P[i+1] T_i over a branch's matrices T_0..T_(m-1),
// P[i] carries a change of the state at the start of record i to the cut.
//
// The time-grid columns rest on the models being autonomous: the end state
// moves with the rate when a segment's end moves, and against the start rate
// carried through the segment's matrix when its start moves.
#include "core/leg/zoh_jacobian.hpp"

#include <cmath>
#include <span>

#include "core/integration/variational_rhs.hpp"
#include "core/integration/variational_run.hpp"
#include "core/leg/zoh_model_traits.hpp"

namespace orvex {

namespace {

using zoh_leg_detail::ModelTraits;

template <ZohModel M>
struct Variational;

template <>
struct Variational<ZohModel::Kepler> {
    using Rhs = ZohKeplerVariationalRhs;
    static constexpr auto check = check_zoh_request_kepler;
    static constexpr auto dynamics = zoh_kepler_dynamics;
};
template <>
struct Variational<ZohModel::Cr3bp> {
    using Rhs = ZohCr3bpVariationalRhs;
    static constexpr auto check = check_zoh_request_cr3bp;
    static constexpr auto dynamics = zoh_cr3bp_dynamics;
};
template <>
struct Variational<ZohModel::Equinoctial> {
    using Rhs = ZohEquinoctialVariationalRhs;
    static constexpr auto check = check_zoh_request_equinoctial;
    static constexpr auto dynamics = zoh_equinoctial_dynamics;
};
template <>
struct Variational<ZohModel::SolarSail> {
    using Rhs = ZohSolarSailVariationalRhs;
    static constexpr auto check = check_zoh_request_solar_sail;
    static constexpr auto dynamics = zoh_solar_sail_dynamics;
};

// Parameter seeds: control component r maps onto sensitivity column d + r,
// the constants onto nothing.
template <ZohModel M>
constexpr typename Variational<M>::Rhs::Seeds control_seeds() {
    using Shape = ZohShape<M>;
    constexpr std::size_t columns = Shape::state + Shape::control;
    typename Variational<M>::Rhs::Seeds seeds{};
    for (std::size_t r = 0; r < Shape::control; ++r) seeds[r * columns + Shape::state + r] = 1.0;
    return seeds;
}

// One segment with its variational equations; the request is checked first.
// The end state is left in `end_state` for the next segment of the branch.
template <ZohModel M>
Result<ZohSegmentSensitivity<M>> segment_sensitivity(const typename ModelTraits<M>::Request& request,
                                                     const IntegrationOptions& options,
                                                     typename ZohLegRecord<M>::State& end_state) {
    using V = Variational<M>;
    using Rhs = typename V::Rhs;
    using Shape = ZohShape<M>;
    constexpr std::size_t d = Shape::state;
    constexpr std::size_t c = Shape::control;
    constexpr std::size_t columns = d + c;
    static constexpr typename Rhs::Seeds seeds = control_seeds<M>();

    ORVEX_CHECK(V::check(request, options));
    Rhs rhs(request.parameters, seeds);
    const typename Rhs::State start{request.initial_state, identity_sensitivities<d, columns>()};
    ORVEX_TRY(const auto outcome,
              run_variational_dop853(rhs, request.initial_time, request.final_time, start, options));
    const auto& end = outcome.final_state;
    end_state = end.state;

    ZohSegmentSensitivity<M> record;
    for (std::size_t i = 0; i < d; ++i) {
        for (std::size_t j = 0; j < d; ++j) record.state_transition_matrix[i * d + j] = end.sensitivities[i * columns + j];
        for (std::size_t j = 0; j < c; ++j) record.control_sensitivity[i * c + j] = end.sensitivities[i * columns + d + j];
    }
    ORVEX_CHECK(V::dynamics(std::span<const double, d>(end.state), std::span<const double, Shape::parameters>(request.parameters),
                            request.final_time, std::span<double, d>(record.rate)));
    return record;
}

}  // namespace

template <ZohModel M>
Result<std::vector<ZohSegmentSensitivity<M>>> zoh_leg_branch_sensitivities(const ZohLegRecord<M>& leg, bool forward) {
    using Traits = ModelTraits<M>;
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    const auto& b = leg.schedule.boundaries;
    const std::size_t count = forward ? f : n - f;
    std::vector<ZohSegmentSensitivity<M>> records;
    records.reserve(count);
    auto x = forward ? leg.initial_state : leg.final_state;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t k = forward ? step : n - 1 - step;
        const double start = forward ? b[k] : b[k + 1];
        const double end = forward ? b[k + 1] : b[k];
        const typename Traits::Request request{leg.parameters(k), start, x, end};
        auto record = segment_sensitivity<M>(request, leg.options, x);
        if (!record.ok()) {
            return zoh_leg_detail::zoh_segment_error(Traits::dynamics, forward, k, start, end, record.take_error());
        }
        records.push_back(std::move(record).value());
    }
    return records;
}

Result<std::vector<ZohSegmentSensitivity<ZohModel::Cr3bp>>> zoh_leg_branch_sensitivities_cr3bp(
    const ZohLegRecord<ZohModel::Cr3bp>& leg, bool forward) {
    return zoh_leg_branch_sensitivities(leg, forward);
}
Result<std::vector<ZohSegmentSensitivity<ZohModel::Kepler>>> zoh_leg_branch_sensitivities_kepler(
    const ZohLegRecord<ZohModel::Kepler>& leg, bool forward) {
    return zoh_leg_branch_sensitivities(leg, forward);
}
Result<std::vector<ZohSegmentSensitivity<ZohModel::Equinoctial>>> zoh_leg_branch_sensitivities_equinoctial(
    const ZohLegRecord<ZohModel::Equinoctial>& leg, bool forward) {
    return zoh_leg_branch_sensitivities(leg, forward);
}
Result<std::vector<ZohSegmentSensitivity<ZohModel::SolarSail>>> zoh_leg_branch_sensitivities_solar_sail(
    const ZohLegRecord<ZohModel::SolarSail>& leg, bool forward) {
    return zoh_leg_branch_sensitivities(leg, forward);
}

namespace {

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
template <ZohModel M>
std::vector<Square<ZohShape<M>::state>> backward_stm_products(const std::vector<ZohSegmentSensitivity<M>>& records) {
    constexpr std::size_t d = ZohShape<M>::state;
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

Status check_rows_finite(const std::vector<double>& rows, const char* context) {
    for (double v : rows) {
        if (!std::isfinite(v)) return CoreError::overflow(context);
    }
    return ok_status();
}

template <ZohModel M>
Result<ZohMismatchJacobian> mismatch_jacobian(const ZohLegRecord<M>& leg) {
    constexpr std::size_t d = ZohShape<M>::state;
    constexpr std::size_t c = ZohShape<M>::control;
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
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
    ORVEX_TRY(const auto forward, zoh_leg_branch_sensitivities(leg, true));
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
    ORVEX_TRY(const auto backward, zoh_leg_branch_sensitivities(leg, false));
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

}  // namespace

Result<ZohMismatchJacobian> zoh_leg_mismatch_jacobian(const ZohLeg& leg) {
    return leg.visit([](const auto& record) { return mismatch_jacobian(record); });
}

}  // namespace orvex
