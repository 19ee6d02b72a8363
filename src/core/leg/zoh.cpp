// Construction of the zero-order-hold leg records and the segment error text.
#include "core/leg/zoh.hpp"

#include <cmath>
#include <string>

#include "core/float_text.hpp"
#include "core/leg/sims_flanagan.hpp"
#include "core/leg/zoh_branch.hpp"

namespace orvex {

// The checks run in a fixed order (cut finite, cut in 0..1, options, schedule, then both
// endpoints), so the first failing one is the error returned. The grid and controls are moved into
// the schedule.
template <ZohDynamicalModel M>
Result<ZohLegRecord<M>> zoh_leg_new(const typename ZohLegRecord<M>::State& initial_state,
                                    std::vector<typename ZohLegRecord<M>::Row> controls,
                                    const typename ZohLegRecord<M>::State& final_state,
                                    std::vector<double> time_grid,
                                    const typename ZohLegRecord<M>::Constants& constants,
                                    const IntegrationOptions& options, double cut) {
    if (!std::isfinite(cut)) return CoreError::non_finite("cut");
    if (cut < 0.0 || cut > 1.0) return CoreError::invalid("cut", "must lie in 0..=1");
    ORVEX_CHECK(validate_integration_options(options));
    ORVEX_TRY(auto schedule, zoh_schedule_new(std::move(time_grid), std::move(controls)));
    // forward_segment_count is set to 0 here and only takes its real value once both endpoint
    // checks have passed.
    ZohLegRecord<M> leg{options, std::move(schedule), initial_state, final_state, constants, cut, 0};
    const std::size_t n = leg.segment_count();
    const auto first = leg.parameters(0);
    // Each endpoint is checked by the model with the parameters that apply there: the first row at
    // the first boundary and the last row at the last boundary.
    ORVEX_CHECK(validate_model<M>(leg.initial_state, first, leg.schedule.boundaries.front()));
    const auto last = leg.parameters(n - 1);
    ORVEX_CHECK(validate_model<M>(leg.final_state, last, leg.schedule.boundaries.back()));
    leg.forward_segment_count = forward_segment_count(n, cut);
    return leg;
}

// Instantiates zoh_leg_new once for each model listed by ORVEX_ZOH_MODELS.
#define ORVEX_ZOH_LEG_NEW(M)                                                                              \
    template Result<ZohLegRecord<M>> zoh_leg_new<M>(                                                      \
        const ZohLegRecord<M>::State&, std::vector<ZohLegRecord<M>::Row>, const ZohLegRecord<M>::State&, \
        std::vector<double>, const ZohLegRecord<M>::Constants&, const IntegrationOptions&, double);
ORVEX_ZOH_MODELS(ORVEX_ZOH_LEG_NEW)
#undef ORVEX_ZOH_LEG_NEW

namespace zoh_leg_detail {

// Interval bounds follow the direction of propagation, so a backward segment shows its later
// boundary first. The inner error's display text is appended after the colon, and the whole
// message is reported as an integration error of the named dynamics.
CoreError zoh_segment_error(const char* dynamics, bool forward, std::size_t k, double start, double end,
                            CoreError inner) {
    std::string reason = forward ? "forward" : "backward";
    reason += " segment ";
    reason += std::to_string(k);
    reason += " [";
    reason += float_text(start);
    reason += ", ";
    reason += float_text(end);
    reason += "]: ";
    reason += inner.display();
    return CoreError::integration(dynamics, std::move(reason));
}

}  // namespace zoh_leg_detail

}  // namespace orvex
