// The batch rule: where the cases of a batch run.
#include "batch.hpp"

namespace orvex {

constinit thread_local StatusRequest* detail::status_request [[gnu::tls_model("initial-exec")]] = nullptr;

namespace {

// Runs the n cases on the calling thread, timing them now and then for the
// call site's record.
void run_here_timed(std::size_t n, RangeFn body, CaseCost& cost) {
    if (!cost.timing_due()) {
        body(0, n);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    body(0, n);
    cost.record(std::chrono::steady_clock::now() - start, n);
}

// Runs the n cases on the calling thread in steps (StepPacing) of at least
// `grain` cases, polling the watch between them; false if it said stop (the
// cases after that step are skipped). Times the batch for the call site's
// record.
bool run_here_watched(std::size_t n, RangeFn body, BatchWatch& watch, CaseCost* cost, std::size_t grain) {
    const auto start = std::chrono::steady_clock::now();
    WatchPacing pacing(watch, start);
    StepPacing steps(cost ? cost->per_case_ns() : UNKNOWN_COST, start);
    auto now = start;
    for (std::size_t at = 0; at < n;) {
        const std::size_t step = steps.next(n - at, grain);
        body(at, at + step);
        now = steps.ran(step);
        at += step;
        if (at < n && pacing.due(now) && !pacing.poll(at, n)) return false;
    }
    if (cost) cost->record(now - start, n);
    return true;
}

// batch_run's choices for a watched batch: the same as unwatched, but a
// batch that may run long polls the watch, on this thread between steps of
// cases or while a pool computes. Batches small by the call site's record
// run as unwatched, but for a timing now and then that keeps the record.
// Returns false if the watch said stop.
Result<bool> run_watched(std::size_t n, std::uint64_t workers, RangeFn body, CaseCost* cost, SideWork side,
                         BatchWatch& watch, std::size_t grain) {
    const auto small = [&] { return is_small_batch(cost, n) && !cost->timing_due(); };
    if (n < 2) {
        if (n > 0) body(0, n);
        return true;
    }
    if (workers == 1) {
        if (small()) {
            body(0, n);
            return true;
        }
        return run_here_watched(n, body, watch, cost, grain);
    }
    if (workers == 0 && is_small_batch(cost, n) && default_pool_built()) {
        run_here_timed(n, body, *cost);
        return true;
    }
    ORVEX_TRY(auto pool, workers == 0 ? default_pool() : worker_pool(workers));
    if (pool->size() < 2) return small() ? (body(0, n), true) : run_here_watched(n, body, watch, cost, grain);
    if (is_small_batch(cost, n)) {
        run_here_timed(n, body, *cost);
        return true;
    }
    return pool->run(body, n, cost, side, &watch, grain);
}

}  // namespace

bool try_batch_run(std::size_t n, std::uint64_t workers, RangeFn body) {
    if (n < 2 || workers == 1 || workers > MAXIMUM_WORKERS || inside_pool_worker()) return false;
    std::shared_ptr<WorkerPool> pool = existing_pool(workers);
    if (!pool || pool->size() < 2) return false;
    return pool->try_run(body, n);
}

Status batch_run(std::size_t n, std::uint64_t workers, RangeFn body, CaseCost* cost, SideWork side,
                 std::size_t grain) {
    ORVEX_CHECK(check_workers(workers));
    if (BatchWatch* const watch = batch_watch()) {
        if (watch->stopped()) return CoreError::interrupted();
        Result<bool> went_on = [&] {
            // Batches the cases start run unwatched, as nested batches do.
            const BatchWatchScope unwatched(nullptr);
            return run_watched(n, workers, body, cost, side, *watch, grain);
        }();
        if (!went_on.ok()) return went_on.take_error();
        if (!*went_on || (watch->wants_end() && !end_watch(*watch, n))) return CoreError::interrupted();
        return ok_status();
    }
    if (n < 2 || workers == 1) {
        if (n > 0) body(0, n);
        return ok_status();
    }
    // Small by this call site's record: the calling thread runs it, as it
    // would inside a case, without touching the registry.
    if (workers == 0 && is_small_batch(cost, n) && default_pool_built()) {
        run_here_timed(n, body, *cost);
        return ok_status();
    }
    if (inside_pool_worker()) {
        body(0, n);
        return ok_status();
    }
    ORVEX_TRY(auto pool, workers == 0 ? default_pool() : worker_pool(workers));
    if (pool->size() < 2) {
        body(0, n);
    } else if (is_small_batch(cost, n)) {
        // Cheap enough, by the cost of this batch's cases last time, that
        // waking the pool would take longer than the whole batch.
        run_here_timed(n, body, *cost);
    } else {
        pool->run(body, n, cost, side, nullptr, grain);
    }
    return ok_status();
}

}  // namespace orvex
