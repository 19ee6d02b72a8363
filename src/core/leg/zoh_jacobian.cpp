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

#include <span>

#include "core/integration/variational_rhs.hpp"
#include "core/integration/variational_run.hpp"
#include "core/leg/zoh_branch.hpp"
#include "core/leg/zoh_jacobian_assembly.hpp"
#include "core/propagation/model_request.hpp"

namespace orvex {

namespace {

// The variational right-hand side of a segment: the state's own columns and
// one column per control value.
template <ZohDynamicalModel M>
using SegmentRhs = VariationalRhs<M, M::state_size + M::control_size>;

// Parameter seeds: control component r maps onto sensitivity column d + r,
// the constants onto nothing.
template <ZohDynamicalModel M>
constexpr typename SegmentRhs<M>::Seeds control_seeds() {
    constexpr std::size_t columns = M::state_size + M::control_size;
    typename SegmentRhs<M>::Seeds seeds{};
    for (std::size_t r = 0; r < M::control_size; ++r) seeds[r * columns + M::state_size + r] = 1.0;
    return seeds;
}

// One segment with its variational equations; the request is checked first
// (the model's whole check at the start, as for any run). The end state is
// left in `end_state` for the next segment of the branch.
template <ZohDynamicalModel M>
Result<ZohSegmentSensitivity<M>> segment_sensitivity(const ModelRequest<M>& request, const IntegrationOptions& options,
                                                     typename ZohLegRecord<M>::State& end_state) {
    using Rhs = SegmentRhs<M>;
    constexpr std::size_t d = M::state_size;
    constexpr std::size_t c = M::control_size;
    constexpr std::size_t columns = d + c;
    static constexpr typename Rhs::Seeds seeds = control_seeds<M>();

    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    const typename M::Constants constants = M::constants(request.parameters);
    Rhs rhs(constants, seeds);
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
    ORVEX_CHECK(SystemRun<M>{constants}.rhs(end.state, request.final_time, record.rate));
    return record;
}

}  // namespace

template <ZohDynamicalModel M>
Result<std::vector<ZohSegmentSensitivity<M>>> zoh_leg_branch_sensitivities(const ZohLegRecord<M>& leg, bool forward) {
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    std::vector<ZohSegmentSensitivity<M>> records;
    records.reserve(forward ? f : n - f);
    auto x = forward ? leg.initial_state : leg.final_state;
    ORVEX_CHECK(zoh_leg_detail::walk_branch(leg, forward, [&](std::size_t k, double start, double end) -> Status {
        const ModelRequest<M> request{leg.parameters(k), start, x, end};
        ORVEX_TRY(auto record, segment_sensitivity<M>(request, leg.options, x));
        records.push_back(std::move(record));
        return ok_status();
    }));
    return records;
}

#define ORVEX_INSTANTIATE(M) template decltype(zoh_leg_branch_sensitivities<M>) zoh_leg_branch_sensitivities<M>;
ORVEX_ZOH_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

namespace {

// Both branches, the forward one first (its failure is the one reported),
// then the assembly.
template <ZohDynamicalModel M>
Result<ZohMismatchJacobian> mismatch_jacobian_of(const ZohLegRecord<M>& leg) {
    ORVEX_TRY(const auto forward, zoh_leg_branch_sensitivities(leg, true));
    ORVEX_TRY(const auto backward, zoh_leg_branch_sensitivities(leg, false));
    return assemble_zoh_mismatch_jacobian<M>(leg.segment_count(), forward, backward);
}

}  // namespace

Result<ZohMismatchJacobian> zoh_leg_mismatch_jacobian(const ZohLeg& leg) {
    return leg.visit([](const auto& record) { return mismatch_jacobian_of(record); });
}

}  // namespace orvex
