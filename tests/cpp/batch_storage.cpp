// Batch storage at the edges of its size range: sizes no block can have are
// refused with std::bad_alloc (the round-up to huge pages must not wrap to a
// small block); a large block is aligned to a huge page. One line per size.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/batch_storage.hpp"

int main() {
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    const std::size_t sizes[] = {SIZE_MAX, SIZE_MAX - HUGE_PAGE + 2, SIZE_MAX - HUGE_PAGE + 1, 8 * HUGE_PAGE + 1};
    for (std::size_t bytes : sizes) {
        try {
            void* p = orvex::allocate_batch_storage(bytes);
            const bool aligned = reinterpret_cast<std::uintptr_t>(p) % HUGE_PAGE == 0;
            std::memset(p, 1, bytes);
            orvex::free_batch_storage(p);
            std::printf("%s\n", aligned ? "aligned" : "unaligned");
        } catch (const std::bad_alloc&) {
            std::printf("bad_alloc\n");
        }
    }
}
