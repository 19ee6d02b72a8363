// Storage of batch vectors: small buffers from malloc, large ones aligned for
// transparent huge pages.
#include "batch_storage.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace orvex {

void* allocate_batch_storage(std::size_t bytes) {
    constexpr std::size_t LARGE = std::size_t{4} << 20;
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    if (bytes < LARGE) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    // No block that large exists; refused before the round-up can wrap.
    if (bytes > SIZE_MAX - (HUGE_PAGE - 1)) throw std::bad_alloc();
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* p = std::aligned_alloc(HUGE_PAGE, rounded);
    if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
    return p;
}

void free_batch_storage(void* p) noexcept { std::free(p); }

}  // namespace orvex
