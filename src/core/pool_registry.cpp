// The process-wide registry of worker pools.
#include "pool_registry.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "usable_processors.hpp"
#include "worker_pool.hpp"

namespace orvex {

namespace {

// The variable's text as the error shows it: printable ASCII as it is, any
// other byte as \xNN, cut after 40 bytes.
std::string quoted_environment_value(const char* value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "'";
    std::size_t length = 0;
    for (const char* c = value; *c; ++c, ++length) {
        if (length == 40) {
            text += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '\'') {
            text += static_cast<char>(byte);
        } else {
            text += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
        }
    }
    return text + "'";
}

}  // namespace

Result<std::size_t> default_pool_size() {
    if (const char* env = std::getenv("ORVEX_NUM_THREADS")) {
        // Decimal digits only, 1 to MAXIMUM_WORKERS: anything else is refused
        // rather than ignored or clamped, so a mistyped setting is seen.
        std::size_t v = 0;
        bool valid = *env != '\0';
        for (const char* c = env; valid && *c; ++c) {
            valid = *c >= '0' && *c <= '9' && !__builtin_mul_overflow(v, 10, &v) &&
                    !__builtin_add_overflow(v, static_cast<std::size_t>(*c - '0'), &v);
        }
        if (valid && v >= 1 && v <= MAXIMUM_WORKERS) return v;
        return CoreError::invalid("ORVEX_NUM_THREADS", "expected an integer from 1 to " +
                                                           std::to_string(MAXIMUM_WORKERS) + ", got " +
                                                           quoted_environment_value(env));
    }
    // Measured as the pool is built, after whatever affinity the process
    // has given itself by then.
    return std::min<std::size_t>(measure_usable_processors(), MAXIMUM_WORKERS);
}

Status check_workers(std::uint64_t workers) {
    if (workers > MAXIMUM_WORKERS) {
        return CoreError::invalid("workers", "must not exceed " + std::to_string(MAXIMUM_WORKERS));
    }
    return ok_status();
}

namespace {

// Every pool of the process. A forked child has none of the parent's
// threads, so it starts from an empty registry (the parent's is left as it
// is: its mutex may have been held by a thread that does not exist there).
//
// Pools are cached by worker count, but the threads of all pools together
// are bounded: before a pool is built that would pass MAXIMUM_POOL_THREADS,
// cached pools that no batch is using are retired, least recently used
// first. The default pool counts, but is never retired.
struct PoolRegistry {
    struct Entry {
        std::shared_ptr<WorkerPool> pool;
        std::uint64_t last_use = 0;
    };
    std::mutex mutex;
    std::map<std::uint64_t, Entry> sized;
    std::shared_ptr<WorkerPool> default_pool;
    std::size_t threads = 0;  // of every pool above
    std::uint64_t uses = 0;   // clock for last_use

    // Retires idle cached pools until `more` threads fit; false when they cannot.
    bool make_room(std::size_t more) {
        while (threads + more > MAXIMUM_POOL_THREADS) {
            auto oldest = sized.end();
            for (auto it = sized.begin(); it != sized.end(); ++it) {
                // Only the registry hands out references, under this mutex:
                // a count of one means no batch holds the pool or can get it.
                const bool idle = it->second.pool.use_count() == 1;
                if (idle && (oldest == sized.end() || it->second.last_use < oldest->second.last_use)) oldest = it;
            }
            if (oldest == sized.end()) return false;
            threads -= oldest->second.pool->size();
            sized.erase(oldest);  // stops and joins its threads
        }
        return true;
    }

    Result<std::shared_ptr<WorkerPool>> build(std::size_t size, bool named) {
        if (!make_room(size)) {
            return WorkerPool::creation_failure("the process-wide limit of " + std::to_string(MAXIMUM_POOL_THREADS) +
                                                " pool threads is reached");
        }
        ORVEX_TRY(auto pool, WorkerPool::start(size, named));
        threads += size;
        return pool;
    }
};

std::atomic<PoolRegistry*> current_registry{nullptr};
// Whether the current registry has built its default pool.
std::atomic<bool> default_pool_is_built{false};

PoolRegistry& registry() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork(nullptr, nullptr, [] {
            default_pool_is_built.store(false);
            forget_usable_processors();
            // Inside fork(), where no exception may pass: without the memory
            // the child starts with none, and its first batch makes one.
            current_registry.store(new (std::nothrow) PoolRegistry);
        });
    });
    if (PoolRegistry* pools = current_registry.load()) return *pools;
    auto fresh = std::make_unique<PoolRegistry>();
    PoolRegistry* existing = nullptr;
    if (current_registry.compare_exchange_strong(existing, fresh.get())) return *fresh.release();
    return *existing;
}

}  // namespace

Result<std::shared_ptr<WorkerPool>> default_pool() {
    PoolRegistry& pools = registry();
    std::lock_guard lock(pools.mutex);
    if (!pools.default_pool) {
        ORVEX_TRY(const std::size_t size, default_pool_size());
        ORVEX_TRY(pools.default_pool, pools.build(size, false));
        default_pool_is_built.store(true, std::memory_order_release);
    }
    return pools.default_pool;
}

bool default_pool_built() noexcept { return default_pool_is_built.load(std::memory_order_acquire); }

Result<std::shared_ptr<WorkerPool>> worker_pool(std::uint64_t workers) {
    ORVEX_CHECK(check_workers(workers));
    PoolRegistry& pools = registry();
    std::lock_guard lock(pools.mutex);
    const std::uint64_t now = ++pools.uses;
    if (auto it = pools.sized.find(workers); it != pools.sized.end()) {
        it->second.last_use = now;
        return it->second.pool;
    }
    ORVEX_TRY(auto pool, pools.build(static_cast<std::size_t>(workers), true));
    pools.sized.emplace(workers, PoolRegistry::Entry{pool, now});
    return pool;
}

std::shared_ptr<WorkerPool> existing_pool(std::uint64_t workers) {
    PoolRegistry& pools = registry();
    std::unique_lock lock(pools.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return nullptr;
    if (workers == 0) return pools.default_pool;
    if (auto it = pools.sized.find(workers); it != pools.sized.end()) {
        it->second.last_use = ++pools.uses;
        return it->second.pool;
    }
    return nullptr;
}

}  // namespace orvex
