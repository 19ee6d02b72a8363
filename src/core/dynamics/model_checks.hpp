// Checks shared by the validation functions of every dynamical model, and the
// final finiteness tests of the variational functions.
//
// The validations run on every right-hand-side evaluation, so they report
// through `ModelCheck`, a trivially copyable record of the first failed test;
// the CoreError (which may own a string) is only built when a test fails.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// The outcome of a model's validation: passed, or the error to report.
struct ModelCheck {
    ErrorKind kind = ErrorKind::Invalid;
    const char* name = nullptr;    // null: passed
    const char* reason = nullptr;  // Invalid only

    constexpr bool ok() const noexcept { return name == nullptr; }
    CoreError error() const {
        switch (kind) {
            case ErrorKind::Invalid: return CoreError::invalid(name, reason);
            case ErrorKind::NonFinite: return CoreError::non_finite(name);
            case ErrorKind::SingularGeometry: return CoreError::singular_geometry(name);
            default: return CoreError::overflow(name);
        }
    }
    Status status() const { return ok() ? ok_status() : Status(error()); }
};

}  // namespace orvex

namespace orvex::dynamics_detail {

inline constexpr ModelCheck PASSED{};
constexpr ModelCheck non_finite(const char* name) noexcept { return {ErrorKind::NonFinite, name, nullptr}; }
constexpr ModelCheck invalid(const char* name, const char* reason) noexcept {
    return {ErrorKind::Invalid, name, reason};
}

#define ORVEX_CHECKED(expr)                   \
    do {                                      \
        const ::orvex::ModelCheck c_ = (expr); \
        if (!c_.ok()) [[unlikely]] return c_; \
    } while (false)

// True when every value is finite, in one test for the lot: x - x is 0 for a
// finite x and NaN otherwise, and a sum holding a NaN is NaN.
inline bool all_values_finite(const double* values, std::size_t n) noexcept {
    double zero = 0.0;
    for (std::size_t i = 0; i < n; ++i) zero += values[i] - values[i];
    return zero == 0.0;
}
template <std::size_t N>
bool finite_values(std::span<const double, N> values) noexcept {
    return all_values_finite(values.data(), N);
}

// Writes a right-hand side's derivative, then reports a non-finite value as
// Overflow with the dynamics name (the values stay written). The test reads
// the local values, not the just-stored output.
template <std::size_t N>
Status store_derivative(const std::array<double, N>& f, std::span<double, N> out, const char* dynamics) {
    for (std::size_t i = 0; i < N; ++i) out[i] = f[i];
    if (!all_values_finite(f.data(), N)) [[unlikely]] return CoreError::overflow(dynamics);
    return ok_status();
}

// Every model tests the time first, then the whole state.
template <std::size_t N>
ModelCheck check_time_and_state(std::span<const double, N> state, double time) noexcept {
    if (!std::isfinite(time)) return non_finite("time");
    if (!finite_values<N>(state)) return non_finite("state");
    return PASSED;
}

// A mass ratio: finite, inside [0, 1] (both ends included).
inline ModelCheck check_mass_ratio(double mu) noexcept {
    if (!std::isfinite(mu)) return non_finite("mu");
    if (mu < 0.0 || mu > 1.0) return invalid("mu", "must lie in the closed interval [0, 1]");
    return PASSED;
}

// A squared distance: zero is singular, a non-finite one an overflow.
inline ModelCheck check_squared_distance(double d2, const char* context) noexcept {
    if (d2 == 0.0) return {ErrorKind::SingularGeometry, context, nullptr};
    if (!std::isfinite(d2)) return {ErrorKind::Overflow, context, nullptr};
    return PASSED;
}

}  // namespace orvex::dynamics_detail

namespace orvex {

// Overflow(context) at the first non-finite value of A (index order), then of
// the mu derivative.
inline Status check_variational_derivative_finite(const char* context, std::span<const double, 36> a,
                                                  std::span<const double, 6> mu_derivative) {
    if (!all_finite(a.data(), 36) || !all_finite(mu_derivative.data(), 6)) {
        return CoreError::overflow(context);
    }
    return ok_status();
}

}  // namespace orvex
