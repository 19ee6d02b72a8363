#include "memory.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>

#include "core/integration/taylor/tape.hpp"

namespace orvex {

std::uint64_t physical_memory_bytes() noexcept {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return std::numeric_limits<std::uint64_t>::max();
    return saturating_mul(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size));
}

constinit thread_local bool detail::thread_storage_taken [[gnu::tls_model("initial-exec")]] = false;

// The runtime's record lives in a library loaded after the thread may have
// started (the interpreter does not link it), so the C library allocates it
// on the thread's first throw, and ends the process when it cannot: a
// bad_alloc thrown at the memory limit would never reach its handler. Taken
// while memory is at hand, first making sure that some is (a reserve far
// larger than the record, given back at once). So is the registration of
// the one thread-local with a destructor, the Taylor tape's scratch.
bool detail::take_thread_storage() noexcept {
    constexpr std::size_t RESERVE = std::size_t{64} << 10;
    void* reserve = std::malloc(RESERVE);
    if (reserve == nullptr) return false;
    std::free(reserve);
    void* runtime = abi::__cxa_get_globals();
    // Kept: the runtime declares its accessor free of side effects.
    asm volatile("" : : "r"(runtime) : "memory");
    take_tape_scratch();
    thread_storage_taken = true;
    return true;
}

}  // namespace orvex
