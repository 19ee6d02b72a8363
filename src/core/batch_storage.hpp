// Storage of batch results: vectors whose elements are first touched by the
// cases that write them, on the threads that run those cases.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex {

// Storage of batch vectors. Buffers of 4 MiB and more are aligned to 2 MiB
// and offered to the kernel for transparent huge pages, as NumPy does for its
// own large arrays: first touching a fresh buffer then costs one fault per
// 2 MiB instead of one per 4 KiB page.
void* allocate_batch_storage(std::size_t bytes);
void free_batch_storage(void* p) noexcept;

// An allocator that default-initialises: a vector of plain numbers is not
// zero-filled on the calling thread before the workers overwrite every
// element, so its pages are first touched, in parallel, by the cases.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() noexcept = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate_batch_storage(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { free_batch_storage(p); }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

// The result vector of a batch: one element per case, in input order.
template <class T>
using BatchVector = std::vector<T, DefaultInitAllocator<T>>;

}  // namespace orvex
