// Mismatch constraints of the zero-order-hold legs: both shooting branches
// walked segment by segment with the model's integration driver.
#include "core/leg/zoh.hpp"
#include "core/leg/zoh_model_traits.hpp"

namespace orvex {

namespace {

using zoh_leg_detail::ModelTraits;

// Segment k from `x`: forward from t[k] to t[k+1], backward from t[k+1] to
// t[k] (the driver then steps towards earlier times with the same dynamics).
template <ZohModel M>
Result<typename ZohLegRecord<M>::State> propagate_segment(const ZohLegRecord<M>& leg, std::size_t k,
                                                          const typename ZohLegRecord<M>::State& x,
                                                          bool forward) {
    using Traits = ModelTraits<M>;
    const auto& b = leg.schedule.boundaries;
    const double start = forward ? b[k] : b[k + 1];
    const double end = forward ? b[k + 1] : b[k];
    const typename Traits::Request request{leg.parameters(k), start, x, end};
    auto outcome = Traits::integrate(request, leg.options);
    if (!outcome.ok()) {
        return zoh_leg_detail::zoh_segment_error(Traits::dynamics, forward, k, start, end, outcome.take_error());
    }
    return outcome->final_state;
}

template <ZohModel M>
Result<std::vector<double>> mismatch(const ZohLegRecord<M>& leg) {
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    auto x = leg.initial_state;
    for (std::size_t k = 0; k < f; ++k) {
        ORVEX_TRY(x, propagate_segment(leg, k, x, true));
    }
    auto y = leg.final_state;
    for (std::size_t k = n; k-- > f;) {
        ORVEX_TRY(y, propagate_segment(leg, k, y, false));
    }
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = x[i] - y[i];
    return out;
}

}  // namespace

Result<std::vector<double>> zoh_leg_mismatch_constraints(const ZohLeg& leg) {
    return leg.visit([](const auto& record) { return mismatch(record); });
}

}  // namespace orvex
