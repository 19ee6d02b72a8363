// Mismatch constraints of the zero-order-hold legs: both shooting branches
// walked segment by segment with the model's integration driver.
#include "core/leg/zoh.hpp"
#include "core/leg/zoh_branch.hpp"
#include "core/propagation/zoh.hpp"

namespace orvex {

namespace {

// Both branches walked with the model's segment integration; backward
// segments run from t[k+1] to t[k] (the driver then steps towards earlier
// times with the same dynamics).
template <ZohDynamicalModel M>
Result<std::vector<double>> mismatch(const ZohLegRecord<M>& leg) {
    auto branch_end = [&](bool forward) -> Result<typename ZohLegRecord<M>::State> {
        auto x = forward ? leg.initial_state : leg.final_state;
        ORVEX_CHECK(zoh_leg_detail::walk_branch(leg, forward, [&](std::size_t k, double start, double end) -> Status {
            const ModelRequest<M> request{leg.parameters(k), start, x, end};
            ORVEX_TRY(const auto outcome, dop853_propagate<M>(request, leg.options));
            x = outcome.final_state;
            return ok_status();
        }));
        return x;
    };
    ORVEX_TRY(const auto x, branch_end(true));
    ORVEX_TRY(const auto y, branch_end(false));
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = x[i] - y[i];
    return out;
}

}  // namespace

Result<std::vector<double>> zoh_leg_mismatch_constraints(const ZohLeg& leg) {
    return leg.visit([](const auto& record) { return mismatch(record); });
}

}  // namespace orvex
