// A vector of plain values that keeps up to N of them inside itself and
// moves to the heap only beyond that. A record that usually holds few values
// (the branches of a Lambert problem) then needs no allocation of its own:
// none on the pool thread that fills it in a batch, none to free on the
// thread that drops it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace orvex {

template <class T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(N > 0);

public:
    InlineVector() noexcept = default;
    InlineVector(const InlineVector& other) { assign(other); }
    InlineVector(InlineVector&& other) noexcept { take(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            size_ = 0;
            assign(other);
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~InlineVector() { release(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T* data() noexcept { return heap_ ? heap_ : inline_values(); }
    const T* data() const noexcept { return heap_ ? heap_ : inline_values(); }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }
    T& back() noexcept { return data()[size_ - 1]; }
    const T& back() const noexcept { return data()[size_ - 1]; }

    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        if (capacity > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        T* grown = static_cast<T*>(std::malloc(capacity * sizeof(T)));
        if (!grown) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(static_cast<void*>(grown), data(), size_ * sizeof(T));
        std::free(heap_);
        heap_ = grown;
        capacity_ = capacity;
    }

    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value;  // `value` may be an element
            reserve(2 * capacity_);
            data()[size_++] = copy;
        } else {
            data()[size_++] = value;
        }
    }

private:
    T* inline_values() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
    const T* inline_values() const noexcept { return std::launder(reinterpret_cast<const T*>(inline_)); }

    // Copies `other` into this empty vector.
    void assign(const InlineVector& other) {
        reserve(other.size_);
        if (other.size_ > 0) std::memcpy(static_cast<void*>(data()), other.data(), other.size_ * sizeof(T));
        size_ = other.size_;
    }

    // Takes the values of `other` into this vector (released), leaving `other` empty.
    void take(InlineVector& other) noexcept {
        if (other.heap_) {
            heap_ = std::exchange(other.heap_, nullptr);
            capacity_ = std::exchange(other.capacity_, N);
        } else if (other.size_ > 0) {
            std::memcpy(static_cast<void*>(inline_values()), other.inline_values(), other.size_ * sizeof(T));
        }
        size_ = std::exchange(other.size_, 0);
    }

    void release() noexcept {
        std::free(heap_);
        heap_ = nullptr;
        capacity_ = N;
        size_ = 0;
    }

    T* heap_ = nullptr;  // the values when there are more than N
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
    alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace orvex
