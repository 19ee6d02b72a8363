// The scheduling policies of batches that are not on a per-case path.
#include "batch_policy.hpp"

#include "usable_processors.hpp"

#include <algorithm>

namespace orvex {

std::chrono::nanoseconds IdleSpin::at_batch_start(std::chrono::steady_clock::time_point start) {
    if (first_) {
        first_ = false;
        return SPIN_TIME;
    }
    const auto pause = start - last_end_;
    return pause < SPIN_TIME ? std::min<std::chrono::nanoseconds>(2 * pause, SPIN_TIME)
                             : std::chrono::nanoseconds(SHORT_SPIN_TIME);
}

namespace {

// Whether a batch with side work runs on P - 1 pool threads, leaving a
// processor to the submitter. With P processors and at least P threads
// computing, the submitter gets a processor only as they finish: the batch
// takes C / P + S, its cases' time C, then its side work S after them. With
// P - 1 threads computing it takes about max(C / (P - 1), S), the side work
// done beside the cases: less when S > C / (P (P - 1)). Costs per case as
// last measured at the call site; a side work of unknown cost counts as
// large.
bool sit_out(std::size_t threads, std::size_t processors, const CaseCost* cost, bool side_work,
             std::uint64_t side_ns) {
    if (!side_work || processors < 2 || threads < processors) return false;
    const std::uint64_t case_ns = cost ? cost->pooled_per_case_ns() : UNKNOWN_COST;
    if (side_ns == UNKNOWN_COST) return true;
    return case_ns != UNKNOWN_COST && side_ns > case_ns / (processors * (processors - 1));
}

}  // namespace

std::size_t computing_threads(std::size_t threads, const CaseCost* cost, bool side_work,
                              std::uint64_t side_per_case_ns) {
    const std::size_t processors = usable_processors();
    return sit_out(threads, processors, cost, side_work, side_per_case_ns) ? processors - 1 : threads;
}

std::chrono::nanoseconds SideWorkPacing::next_sleep(std::size_t done, std::size_t n) {
    auto pace = LONGEST;
    if (done > 0 && done < n) {
        const double left = static_cast<double>(n - done) / static_cast<double>(done);
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start_;
        pace = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed * (left / 8.0));
    }
    sleep_ = std::clamp(std::min(2 * sleep_, pace), SHORTEST, LONGEST);
    return sleep_;
}

}  // namespace orvex
