// Checks shared by the validation functions of every dynamical model, and the
// final finiteness tests of the variational functions.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex::dynamics_detail {

// Every model tests the time first, then the whole state.
template <std::size_t N>
Status check_time_and_state(std::span<const double, N> state, double time) {
    if (!std::isfinite(time)) return CoreError::non_finite("time");
    if (!all_finite(state.data(), N)) return CoreError::non_finite("state");
    return ok_status();
}

// A mass ratio: finite, inside [0, 1] (both ends included).
inline Status check_mass_ratio(double mu) {
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (mu < 0.0 || mu > 1.0) return CoreError::invalid("mu", "must lie in the closed interval [0, 1]");
    return ok_status();
}

// True when every value of a state, output or matrix is finite.
template <std::size_t N>
bool finite_values(std::span<const double, N> values) noexcept {
    return orvex::all_finite(values.data(), N);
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

// The same over the bicircular A and its 6 x 4 parameter derivatives.
inline Status check_bcp_variational_derivative_finite(std::span<const double, 36> a,
                                                      std::span<const double, 24> p) {
    if (!all_finite(a.data(), 36) || !all_finite(p.data(), 24)) return CoreError::overflow("BCP dynamics");
    return ok_status();
}

}  // namespace orvex
