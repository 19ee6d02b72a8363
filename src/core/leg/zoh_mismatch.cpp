// Mismatch constraints and state history of the zero-order-hold legs.
#include "core/leg/zoh.hpp"
#include "core/leg/zoh_model_traits.hpp"

namespace orvex {

Result<std::vector<double>> zoh_leg_mismatch_constraints(const ZohLeg&) {
    return CoreError::unsupported("ZOH leg propagation", "this build");
}

Result<ZohStateHistory> zoh_leg_state_history(const ZohLeg&, std::uint64_t samples_per_segment) {
    if (samples_per_segment < 2) return CoreError::invalid("samples_per_segment", "must be at least two");
    return CoreError::unsupported("ZOH leg propagation", "this build");
}

}  // namespace orvex
