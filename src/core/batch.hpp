// The batch rule shared by every `_batch` function; the pools that run the
// cases are worker_pool.hpp's, found through pool_registry.hpp.
//
//   workers > 1024         -> CoreError::Invalid("workers", "must not exceed 1024"), always first
//   n < 2 or workers == 1  -> cases run in order on the calling thread
//   called from a case     -> the same, on the pool thread running that case
//   workers == 0           -> the process-wide default pool
//   otherwise              -> a cached pool of exactly `workers` named threads
//
// Every case is evaluated, even after another has failed; the error of the
// lowest-index failing case is the batch's error, so the outcome never depends
// on the number of workers or on thread timing. The caller must have released
// the interpreter lock: nothing here touches Python.
//
// A batch submitted under a watch (batch_watch.hpp) that may run long polls
// it from the calling thread; stopped, it skips the cases not started, waits
// for those under way and fails with CoreError::interrupted(), whatever its
// cases gave.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "batch_policy.hpp"
#include "batch_status.hpp"
#include "batch_storage.hpp"
#include "batch_watch.hpp"
#include "error.hpp"
#include "pool_registry.hpp"
#include "worker_pool.hpp"

namespace orvex {

// Runs `body` over the n cases on the pool that `workers` selects, but only
// if that pool exists and is idle right now: returns false, having run
// nothing, rather than build a pool or wait for one. For work done while a
// lock that others may need is held (the interpreter lock).
bool try_batch_run(std::size_t n, std::uint64_t workers, RangeFn body);

// Runs `body` over all n cases under the batch rule. An internal fault (C++
// exception) thrown by a case is carried back and rethrown on this thread
// after every case has finished. `cost`, when given, is the call site's
// record of what a case costs; `side`, when given, is what the calling thread
// does while a pool runs the cases (nothing when they run on this thread).
// The calling thread, like every thread that may throw at the memory limit,
// has taken its storage (prepare_thread_storage): the module's entries take
// it before they run, the pools' threads when they start. `grain` is the
// fewest cases of a pool's chunk and, while so many fit in GRAIN_TIME, of a
// watched batch's step, but the last (for bodies that work on several cases
// at once).
Status batch_run(std::size_t n, std::uint64_t workers, RangeFn body, CaseCost* cost = nullptr,
                 SideWork side = {}, std::size_t grain = 1);

// Keeps the error of the lowest-index failing case of a batch of n cases; or,
// when the batch has taken a status request (batch_status.hpp), the code of
// every failing case whose error the request keeps as its status.
class FirstError {
public:
    explicit FirstError(std::size_t n) : statuses_(take_status_request(n)) {}

    // Returns whether the failure became the case's status.
    bool record(std::size_t index, CoreError&& error) {
        if (statuses_ && statuses_->keeps(error)) [[unlikely]] {
            statuses_->refuse(index, error);
            return true;
        }
        std::lock_guard lock(mutex_);
        if (!error_ || index < index_) {
            index_ = index;
            error_ = std::make_unique<CoreError>(std::move(error));
        }
        return false;
    }
    bool failed() const { return error_ != nullptr; }
    CoreError take() { return std::move(*error_); }

private:
    StatusRequest* statuses_;
    std::mutex mutex_;
    std::size_t index_ = 0;
    std::unique_ptr<CoreError> error_;
};

namespace detail {
// Cases [begin, end) of a batch_map: each value into its slot, each error to
// `errors` (a refused case's slot filled, when it keeps statuses). Returns
// whether no case failed the batch.
template <class T, class F>
bool map_cases(F& f, BatchVector<T>& out, FirstError& errors, std::size_t begin, std::size_t end) {
    bool succeeded = true;
    for (std::size_t i = begin; i < end; ++i) {
        auto r = f(i);
        if (r.ok()) {
            out[i] = std::move(r).value();
        } else if (errors.record(i, r.take_error())) {
            fill_refused(out[i]);
        } else {
            succeeded = false;
        }
    }
    return succeeded;
}
}  // namespace detail

// Evaluates f(i) -> Result<T> for every case; returns the values in input
// order or the error of the lowest failing case.
template <class T, class F>
Result<BatchVector<T>> batch_map(std::size_t n, std::uint64_t workers, F&& f) {
    BatchVector<T> out(n);
    FirstError errors(n);
    auto body = [&](std::size_t begin, std::size_t end) { detail::map_cases(f, out, errors, begin, end); };
    static CaseCost cost;
    Status status = batch_run(n, workers, RangeFn(body), &cost);
    if (!status.ok()) return status.take_error();
    if (errors.failed()) return errors.take();
    return out;
}

// Runs f(begin, end, errors) over ranges of the n cases under the batch rule,
// for cases that store their own results and record their failures in
// `errors`; returns the error of the lowest failing case. Under a status
// request the failures are statuses instead, and the caller fills the
// refused cases' results (fill_refused). `grain`: as for batch_run.
template <class F>
Status batch_over_ranges(std::size_t n, std::uint64_t workers, F&& f, std::size_t grain = 1) {
    FirstError errors(n);
    auto body = [&](std::size_t begin, std::size_t end) { f(begin, end, errors); };
    static CaseCost cost;
    ORVEX_CHECK(batch_run(n, workers, RangeFn(body), &cost, {}, grain));
    if (errors.failed()) return errors.take();
    return ok_status();
}

// Evaluates f(i) -> Status for every case, where each case stores its own
// result; returns the error of the lowest failing case (statuses under a
// request, as batch_over_ranges).
template <class F>
Status batch_for_each(std::size_t n, std::uint64_t workers, F&& f) {
    return batch_over_ranges(n, workers, [&](std::size_t begin, std::size_t end, FirstError& errors) {
        for (std::size_t i = begin; i < end; ++i) {
            auto r = f(i);
            if (!r.ok()) errors.record(i, r.take_error());
        }
    });
}

// batch_map whose results the calling thread may take up in input order while
// the pool still runs the batch: take(begin, end, values) is called on this
// thread while the pool's threads compute, for the next run [begin, end) of cases
// that have all succeeded (values[i] is the result of case begin + i), as
// long as no case has failed and take keeps returning true. Cases it has not
// taken when the call returns are the caller's to do.
template <class T, class F, class Take>
Result<BatchVector<T>> batch_map(std::size_t n, std::uint64_t workers, F&& f, Take&& take) {
    // Finished cases are counted per block of consecutive cases; a few
    // hundred blocks, so that little is left to take once the pool is done.
    const std::size_t block = std::clamp<std::size_t>(n / 256, 16, 1024);
    BatchVector<T> out(n);
    FirstError errors(n);
    std::atomic<bool> failed{false};
    const std::size_t blocks = (n + block - 1) / block;
    std::unique_ptr<std::atomic<std::size_t>[]> finished(new std::atomic<std::size_t>[blocks]);
    for (std::size_t b = 0; b < blocks; ++b) finished[b].store(0, std::memory_order_relaxed);
    auto body = [&](std::size_t begin, std::size_t end) {
        if (!detail::map_cases(f, out, errors, begin, end)) failed.store(true, std::memory_order_relaxed);
        // Publishes the results (and any failure) to the taker.
        for (std::size_t b = begin / block; b * block < end; ++b) {
            const std::size_t from = std::max(begin, b * block);
            const std::size_t to = std::min(end, (b + 1) * block);
            finished[b].fetch_add(to - from, std::memory_order_release);
        }
    };
    std::size_t taken = 0;
    bool taking = true;
    static std::atomic<std::uint64_t> take_ns{SideWork::UNKNOWN};  // per case, as last measured
    auto side = [&] {
        if (!taking) return false;
        std::size_t ready = taken;
        for (std::size_t b = ready / block; b < blocks; ++b) {
            const std::size_t size = std::min(n, (b + 1) * block) - b * block;
            if (finished[b].load(std::memory_order_acquire) != size) break;
            ready = std::min(n, (b + 1) * block);
        }
        if (ready == taken) return false;
        const auto start = std::chrono::steady_clock::now();
        if (failed.load(std::memory_order_relaxed) || !take(taken, ready, out.data() + taken)) {
            taking = false;
            return false;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        take_ns.store(static_cast<std::uint64_t>(ns.count()) / (ready - taken), std::memory_order_relaxed);
        taken = ready;
        return true;
    };
    static CaseCost cost;
    Status status = batch_run(n, workers, RangeFn(body), &cost, SideWork(side, take_ns.load(std::memory_order_relaxed)));
    if (!status.ok()) return status.take_error();
    if (errors.failed()) return errors.take();
    return out;
}

}  // namespace orvex
