// The walk along one shooting branch of a zero-order-hold leg, shared by
// every leg computation, and the error wrapper of its segments.
#pragma once

#include <cstddef>

#include "core/error.hpp"
#include "core/leg/zoh.hpp"

namespace orvex::zoh_leg_detail {

// A failure inside segment k, wrapped with the branch and the segment's
// interval in propagation order: "forward segment 2 [0.5, 0.75]: <inner>".
CoreError zoh_segment_error(const char* dynamics, bool forward, std::size_t k, double start, double end,
                            CoreError inner);

// One shooting branch in the order of propagation: forward segments 0..F-1,
// each from t[k] to t[k+1], or backward segments n-1 down to F, each from
// t[k+1] to t[k]. `segment(k, start, end)` returns a Status; the first
// failure ends the walk, wrapped as above.
template <class M, class Segment>
Status walk_branch(const ZohLegRecord<M>& leg, bool forward, Segment&& segment) {
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    const auto& b = leg.schedule.boundaries;
    const std::size_t count = forward ? f : n - f;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t k = forward ? step : n - 1 - step;
        const double start = forward ? b[k] : b[k + 1];
        const double end = forward ? b[k + 1] : b[k];
        Status status = segment(k, start, end);
        if (!status.ok()) return zoh_segment_error(M::name, forward, k, start, end, status.take_error());
    }
    return ok_status();
}

}  // namespace orvex::zoh_leg_detail
