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

#include "core/integration/variational_run.hpp"
#include "core/leg/zoh_jacobian_assembly.hpp"
#include "core/leg/zoh_model_traits.hpp"

namespace orvex {

namespace {

using zoh_leg_detail::ModelTraits;

// Parameter seeds: control component r maps onto sensitivity column d + r,
// the constants onto nothing.
template <ZohModel M>
constexpr typename ModelTraits<M>::VariationalRhs::Seeds control_seeds() {
    using Shape = ZohShape<M>;
    constexpr std::size_t columns = Shape::state + Shape::control;
    typename ModelTraits<M>::VariationalRhs::Seeds seeds{};
    for (std::size_t r = 0; r < Shape::control; ++r) seeds[r * columns + Shape::state + r] = 1.0;
    return seeds;
}

// One segment with its variational equations; the request is checked first.
// The end state is left in `end_state` for the next segment of the branch.
template <ZohModel M>
Result<ZohSegmentSensitivity<M>> segment_sensitivity(const typename ModelTraits<M>::Request& request,
                                                     const IntegrationOptions& options,
                                                     typename ZohLegRecord<M>::State& end_state) {
    using Traits = ModelTraits<M>;
    using Rhs = typename Traits::VariationalRhs;
    using Shape = ZohShape<M>;
    constexpr std::size_t d = Shape::state;
    constexpr std::size_t c = Shape::control;
    constexpr std::size_t columns = d + c;
    static constexpr typename Rhs::Seeds seeds = control_seeds<M>();

    ORVEX_CHECK(Traits::check(request, options));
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
    ORVEX_CHECK(Traits::rhs(std::span<const double, d>(end.state), std::span<const double, Shape::parameters>(request.parameters),
                            request.final_time, std::span<double, d>(record.rate)));
    return record;
}

}  // namespace

template <ZohModel M>
Result<std::vector<ZohSegmentSensitivity<M>>> zoh_leg_branch_sensitivities(const ZohLegRecord<M>& leg, bool forward) {
    using Traits = ModelTraits<M>;
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    std::vector<ZohSegmentSensitivity<M>> records;
    records.reserve(forward ? f : n - f);
    auto x = forward ? leg.initial_state : leg.final_state;
    ORVEX_CHECK(zoh_leg_detail::walk_branch(leg, forward, [&](std::size_t k, double start, double end) -> Status {
        const typename Traits::Request request{leg.parameters(k), start, x, end};
        ORVEX_TRY(auto record, segment_sensitivity<M>(request, leg.options, x));
        records.push_back(std::move(record));
        return ok_status();
    }));
    return records;
}

template decltype(zoh_leg_branch_sensitivities<ZohModel::Kepler>) zoh_leg_branch_sensitivities<ZohModel::Kepler>;
template decltype(zoh_leg_branch_sensitivities<ZohModel::Cr3bp>) zoh_leg_branch_sensitivities<ZohModel::Cr3bp>;
template decltype(zoh_leg_branch_sensitivities<ZohModel::Equinoctial>) zoh_leg_branch_sensitivities<ZohModel::Equinoctial>;
template decltype(zoh_leg_branch_sensitivities<ZohModel::SolarSail>) zoh_leg_branch_sensitivities<ZohModel::SolarSail>;

namespace {

// Both branches, the forward one first (its failure is the one reported),
// then the assembly.
template <ZohModel M>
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
