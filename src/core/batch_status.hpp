// Per-case statuses of a batch, on request: instead of failing with the
// error of its lowest failing case, a batch answers every case it can and
// says of each refused one what kind of error refused it.
//
// The caller that wants statuses installs a request (StatusRequestScope) on
// its thread before it runs the batch; the first batch that thread then
// submits takes it (FirstError, batch.hpp), so that batches its cases start
// keep the first-failure rule. A taken request holds one code per case,
// written by the case's own thread: 0 for an answered case, else the code
// its error gives it (case_status, case_status.hpp: one table for every
// batch). A stopped batch (Interrupted) never has statuses: it fails whole. Refused cases of a batch_map get their
// value filled with NaN (fill_refused); cases that store their own results
// are filled by their caller from the codes.
//
// Without a request, batches run exactly as they would without this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "batch_storage.hpp"
#include "case_status.hpp"
#include "error.hpp"

namespace orvex {

// One batch's statuses, asked for by the thread that runs it. Errors that
// concern the whole call rather than a case stay the batch's error (the
// lowest case's, as without statuses): an invalid or non-finite value that
// every case shares (`shared`, by the name its errors give it), and what a
// provider cannot do at all (Unsupported, DatasetUnavailable).
class StatusRequest {
public:
    // Names a value shared by every case; false if no room is left.
    bool share(std::string_view name) noexcept {
        if (shared_count_ == shared_.size()) return false;
        shared_[shared_count_++] = name;
        return true;
    }
    // Whether a case's error becomes its status, rather than the batch's error.
    bool keeps(const CoreError& error) const noexcept {
        switch (error.kind()) {
            case ErrorKind::Unsupported:
            case ErrorKind::DatasetUnavailable:
            case ErrorKind::Interrupted:
                return false;
            case ErrorKind::Invalid:
            case ErrorKind::NonFinite:
                for (std::size_t i = 0; i < shared_count_; ++i) {
                    if (shared_[i] == error.name()) return false;
                }
                return true;
            default:
                return true;
        }
    }

    // Whether a batch has taken the request, and its codes (one per case).
    bool taken() const noexcept { return taken_; }
    const BatchVector<std::int8_t>& codes() const noexcept { return codes_; }
    BatchVector<std::int8_t>&& take_codes() noexcept { return std::move(codes_); }
    // Whether case i was refused; only once taken.
    bool refused(std::size_t i) const noexcept { return codes_[i] != 0; }

    // For the batch that takes it: n codes, all "answered" until a case fails.
    StatusRequest* open(std::size_t n) {
        codes_.assign(n, 0);
        taken_ = true;
        return this;
    }
    // Case i failed with `error`, which it keeps (keeps(error)); on the
    // case's own thread.
    void refuse(std::size_t i, const CoreError& error) noexcept {
        codes_[i] = static_cast<std::int8_t>(case_status(error));
    }

private:
    BatchVector<std::int8_t> codes_;
    bool taken_ = false;
    std::array<std::string_view, 16> shared_{};
    std::size_t shared_count_ = 0;
};

namespace detail {
// Initial-exec, like the batch watch: one load to read.
extern constinit thread_local StatusRequest* status_request [[gnu::tls_model("initial-exec")]];
}  // namespace detail

// The request installed on this thread, taken or not, if any: for the
// caller that fills refused results after its batch has run.
inline StatusRequest* status_request() noexcept { return detail::status_request; }

// The request installed on this thread and not yet taken, if any.
inline StatusRequest* pending_status_request() noexcept {
    StatusRequest* request = detail::status_request;
    return request && !request->taken() ? request : nullptr;
}

// Takes the pending request for a batch of n cases (null when none is
// pending). Batches submitted afterwards see none.
inline StatusRequest* take_status_request(std::size_t n) {
    StatusRequest* request = pending_status_request();
    return request ? request->open(n) : nullptr;
}

// Installs `request` (null: none) for the first batch this thread submits
// while in scope; restores the one before.
class StatusRequestScope {
public:
    explicit StatusRequestScope(StatusRequest* request) noexcept : before_(detail::status_request) {
        detail::status_request = request;
    }
    ~StatusRequestScope() { detail::status_request = before_; }
    StatusRequestScope(const StatusRequestScope&) = delete;
    StatusRequestScope& operator=(const StatusRequestScope&) = delete;

private:
    StatusRequest* before_;
};

// Gives a refused case's value NaN in every double it holds: doubles, arrays
// and plain structs of doubles (every trivially copyable result type of the
// batches is one), an optional as engaged NaN. Other values (lists, objects)
// are left as constructed; the binding layer shows them as None.
template <class T>
void fill_refused(T& value) noexcept {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if constexpr (std::is_same_v<T, double>) {
        value = nan;
    } else if constexpr (requires { typename T::value_type; requires std::is_same_v<T, std::optional<typename T::value_type>>; }) {
        typename T::value_type inner{};
        fill_refused(inner);
        value = inner;
    } else if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(double) == 0 &&
                         alignof(T) == alignof(double)) {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
        for (std::size_t k = 0; k < sizeof(T); k += sizeof(double)) std::memcpy(bytes + k, &nan, sizeof(double));
    }
}

// Fills the refused entries of a result vector whose cases stored their own
// results, from the codes of the request its batch took.
template <class T>
void fill_refused(T* values) noexcept {
    const StatusRequest* request = status_request();
    if (!request || !request->taken()) return;
    const auto& codes = request->codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != 0) fill_refused(values[i]);
    }
}

}  // namespace orvex
