// The scheduling policies of batches: what the worker pool's mechanism asks
// when it must choose. Whether a batch runs on the calling thread alone
// (CaseCost, SMALL_BATCH_TIME); when the submitter of a batch hands its cases
// over to the pool after running the first ones (the probe); how long idle
// pool threads look for the next batch before sleeping (the idle spin);
// whether a batch whose submitter has side work leaves a processor to it
// (the sit-out); and how often that submitter looks for more side work (its
// pacing).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orvex {

// A per-case cost not measured yet.
inline constexpr std::uint64_t UNKNOWN_COST = UINT64_MAX;

// The time one case of a batch took when last measured, kept per call site:
// a batch that pooled threads would finish later than the calling thread
// alone runs there without waking the pool. Such batches are timed only now
// and then: two clock reads would cost more than a small batch of cheap
// cases gains by staying on the calling thread.
class CaseCost {
public:
    void record(std::chrono::steady_clock::duration elapsed, std::size_t cases) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        nanoseconds_.store(static_cast<std::uint64_t>(ns) / cases, std::memory_order_relaxed);
    }
    // A pooled batch's cases took `elapsed` from their start to the last
    // one's end on `threads` threads.
    void record_pooled(std::chrono::steady_clock::duration elapsed, std::size_t cases, std::size_t threads) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        pooled_ns_.store(static_cast<std::uint64_t>(ns) * threads / cases, std::memory_order_relaxed);
    }
    // The time of one case by the last pooled batch, UNKNOWN_COST when
    // unknown: a steadier measure than the first cases' timing, which a cold
    // start inflates.
    std::uint64_t pooled_per_case_ns() const { return pooled_ns_.load(std::memory_order_relaxed); }
    // The time of one case on the calling thread, UNKNOWN_COST when unknown.
    std::uint64_t per_case_ns() const { return nanoseconds_.load(std::memory_order_relaxed); }
    bool total_below(std::size_t cases, std::chrono::nanoseconds limit) const {
        const std::uint64_t each = nanoseconds_.load(std::memory_order_relaxed);
        std::uint64_t total;
        return !__builtin_mul_overflow(each, static_cast<std::uint64_t>(cases), &total) &&
               total < static_cast<std::uint64_t>(limit.count());
    }
    // Whether this run on the calling thread is one to time: every
    // TIMING_PERIOD-th. Concurrent callers may both count the same call;
    // that only moves the next timing.
    bool timing_due() {
        const std::uint32_t calls = untimed_.load(std::memory_order_relaxed);
        const bool due = calls + 1 >= TIMING_PERIOD;
        untimed_.store(due ? 0 : calls + 1, std::memory_order_relaxed);
        return due;
    }

private:
    static constexpr std::uint32_t TIMING_PERIOD = 8;
    std::atomic<std::uint64_t> nanoseconds_{UNKNOWN_COST};
    std::atomic<std::uint64_t> pooled_ns_{UNKNOWN_COST};
    std::atomic<std::uint32_t> untimed_{0};
};

// Batches expected to take less than this run on the calling thread.
inline constexpr std::chrono::nanoseconds SMALL_BATCH_TIME{20000};

// Whether a batch of n cases is small by the call site's record `cost` (none:
// not small): waking the pool would take longer than the whole batch.
inline bool is_small_batch(const CaseCost* cost, std::size_t n) {
    return cost && cost->total_below(n, SMALL_BATCH_TIME);
}

// How long the submitter of a batch runs its first cases alone. Handing cases
// to other threads costs microseconds; a batch of cheap cases is over sooner
// on the submitting thread, which finds that out in this time. The pool's
// threads join when it has passed (or at once, when the submitter sees the
// batch is worth sharing), so a long case delays the others by no more.
inline constexpr auto PROBE_TIME = std::chrono::microseconds(2);
// Below this much work left, at the rate measured, the submitter keeps it.
inline constexpr auto HAND_OVER_COST = SMALL_BATCH_TIME;

enum class ProbeVerdict {
    GO_ON,      // probe time left: the submitter runs the next case alone
    KEEP_REST,  // the rest is cheap: the submitter runs it all
    HAND_OVER,  // the pool's threads join
};

// What the submitter does after running `ran` cases alone in `elapsed`, with
// `left` cases after the last of them.
inline ProbeVerdict probe_verdict(std::chrono::steady_clock::duration elapsed, std::size_t ran, std::size_t left) {
    if (elapsed < PROBE_TIME) return ProbeVerdict::GO_ON;
    return elapsed / ran * left < HAND_OVER_COST ? ProbeVerdict::KEEP_REST : ProbeVerdict::HAND_OVER;
}

// How long an idle thread keeps looking for work, and a submitter for its
// result, before sleeping: a wake-up through the kernel costs tens of
// microseconds, which would dominate small batches.
inline constexpr auto SPIN_TIME = std::chrono::microseconds(200);
// How long idle threads look for work when batches come further apart than
// SPIN_TIME: enough for one that follows at once.
inline constexpr auto SHORT_SPIN_TIME = std::chrono::microseconds(10);

// How long a pool's idle threads look for the next batch: twice the last
// pause between batches, up to SPIN_TIME. When batches come further apart,
// spinning for them only burns the processor. Kept by the pool, under its
// submission lock.
class IdleSpin {
public:
    // At the start of a batch: the spin time from the pause since the last
    // batch (SPIN_TIME for the first batch).
    std::chrono::nanoseconds at_batch_start(std::chrono::steady_clock::time_point start);
    void at_batch_end(std::chrono::steady_clock::time_point end) { last_end_ = end; }

private:
    bool first_ = true;
    std::chrono::steady_clock::time_point last_end_;
};

// How many of a pool's `threads` may run the cases of a batch: all of them,
// but one fewer than the processors this process may use
// (usable_processors.hpp) when the pool has at least as many threads as
// those processors and the submitter's side work (`side_work`, costing
// `side_per_case_ns` per case as last measured) is worth a processor of its
// own beside cases costing what `cost` records.
std::size_t computing_threads(std::size_t threads, const CaseCost* cost, bool side_work,
                              std::uint64_t side_per_case_ns);

// How long the submitter sleeps each time its side work finds nothing to
// do, until the batch completes (which cuts a sleep short). A sleep lasts
// about an eighth of the time the batch still needs at its pace so far, but
// at most twice the one before (the first 20 us; at most 2 ms): the
// submitter wakes up a few dozen times however long the batch, more often
// towards its end, and little side work is left when it completes.
class SideWorkPacing {
public:
    SideWorkPacing() : start_(std::chrono::steady_clock::now()) {}
    // The next sleep, `done` of the batch's `n` cases being finished.
    std::chrono::nanoseconds next_sleep(std::size_t done, std::size_t n);

private:
    static constexpr std::chrono::nanoseconds SHORTEST = std::chrono::microseconds(20);
    static constexpr std::chrono::nanoseconds LONGEST = std::chrono::milliseconds(2);
    std::chrono::steady_clock::time_point start_;
    std::chrono::nanoseconds sleep_ = SHORTEST / 2;
};

// The steps in which the cases of a watched batch run (batch_watch.hpp),
// on the calling thread or a pool's: a step ends where the batch may stop,
// so it lasts about STEP_TIME at the pace of the step before (the first at
// the pace recorded, one case when none is), at most 16 times as many cases
// as that one. One clock read a step: a batch of cheap cases runs a pool
// thread's whole chunk in one step, as unwatched.
inline constexpr std::chrono::nanoseconds STEP_TIME = std::chrono::milliseconds(1);
// The longest a step may run to make up a body's grain (the fewest cases it
// works on at once): a grain of costly cases shrinks to what fits, down to
// one case, so that a stop is never held up by more than this.
inline constexpr std::chrono::nanoseconds GRAIN_TIME = std::chrono::milliseconds(20);

class StepPacing {
public:
    explicit StepPacing(std::uint64_t case_ns = UNKNOWN_COST,
                        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now())
        : last_(start),
          case_ns_(case_ns == 0 ? 1 : case_ns),
          step_(case_ns == UNKNOWN_COST || case_ns == 0
                    ? 1
                    : std::max<std::uint64_t>(1, static_cast<std::uint64_t>(STEP_TIME.count()) / case_ns)) {}
    // The next step, at most `left` cases.
    std::size_t next(std::size_t left) const { return static_cast<std::size_t>(std::min<std::uint64_t>(step_, left)); }
    // The same, but at least `grain` cases where that many fit in GRAIN_TIME
    // at the pace of the step before (none is known to fit before the first).
    std::size_t next(std::size_t left, std::size_t grain) const {
        std::uint64_t least = step_;
        if (grain > step_) {
            const std::uint64_t fit =
                case_ns_ == UNKNOWN_COST ? 1 : static_cast<std::uint64_t>(GRAIN_TIME.count()) / case_ns_;
            least = std::clamp<std::uint64_t>(fit, step_, grain);
        }
        return static_cast<std::size_t>(std::min<std::uint64_t>(least, left));
    }
    // After a step of `cases`: sizes the next one; returns the time now.
    std::chrono::steady_clock::time_point ran(std::size_t cases) {
        const auto now = std::chrono::steady_clock::now();
        const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count());
        case_ns_ = std::max<std::uint64_t>(1, ns / std::max<std::size_t>(cases, 1));
        const std::uint64_t most = 16 * static_cast<std::uint64_t>(cases);
        const double paced = ns == 0 ? static_cast<double>(most)
                                     : static_cast<double>(STEP_TIME.count()) * static_cast<double>(cases) / static_cast<double>(ns);
        step_ = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::min(paced, static_cast<double>(most))), 1, most);
        last_ = now;
        return now;
    }

private:
    std::chrono::steady_clock::time_point last_;
    std::uint64_t case_ns_;  // the last step's time a case, UNKNOWN_COST before the first
    std::uint64_t step_;
};

}  // namespace orvex
