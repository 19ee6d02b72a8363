#include "memory.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace orvex {

std::uint64_t physical_memory_bytes() noexcept {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return std::numeric_limits<std::uint64_t>::max();
    return saturating_mul(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size));
}

constinit thread_local bool detail::thread_storage_taken [[gnu::tls_model("initial-exec")]] = false;

namespace {
// The registered hooks, newest first. Written only while the image loads;
// read by every thread that takes its storage.
constinit std::atomic<const ThreadStorageHook*> thread_storage_hooks{nullptr};
}  // namespace

ThreadStorageHook::ThreadStorageHook(void (*take)() noexcept) noexcept : take_(take) {
    const ThreadStorageHook* head = thread_storage_hooks.load(std::memory_order_relaxed);
    do {
        next_ = head;
    } while (!thread_storage_hooks.compare_exchange_weak(head, this, std::memory_order_release,
                                                         std::memory_order_relaxed));
}

// The runtime's record lives in a library loaded after the thread may have
// started (the interpreter does not link it), so the C library allocates it
// on the thread's first throw, and ends the process when it cannot: a
// bad_alloc thrown at the memory limit would never reach its handler. It is
// taken here, with what the hooks register, while memory is at hand. First a
// probe far larger than all of it, freed before the allocations it stands
// for: it makes them likely to succeed, not sure; when even the probe fails,
// nothing is taken and the caller reports running out of memory. The probe's
// address is handed to an empty assembly block: a compiler may otherwise drop
// an allocation that is only freed, and take its success for granted (Clang
// does).
bool detail::take_thread_storage() noexcept {
    constexpr std::size_t PROBE = std::size_t{64} << 10;
    void* probe = std::malloc(PROBE);
    if (probe == nullptr) return false;
    asm volatile("" : : "r"(probe) : "memory");
    std::free(probe);
    void* runtime = abi::__cxa_get_globals();
    // Kept: the runtime declares its accessor free of side effects.
    asm volatile("" : : "r"(runtime) : "memory");
    for (const ThreadStorageHook* hook = thread_storage_hooks.load(std::memory_order_acquire); hook;
         hook = hook->next_) {
        hook->take_();
    }
    thread_storage_taken = true;
    return true;
}

}  // namespace orvex
