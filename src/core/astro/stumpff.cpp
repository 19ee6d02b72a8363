/*
 * Public, checked forms of the Stumpff functions. Each rejects a non-finite psi with
 * NonFinite("x") and evaluates through the detail helpers: the series below |psi| = 0.5 and the
 * closed forms above it. A non-finite result becomes an Overflow named after the function.
 */
#include "core/astro/stumpff.hpp"

#include <cmath>

namespace orvex {

using detail::stumpff_closed_c;
using detail::stumpff_closed_s;
using detail::stumpff_root;
using detail::STUMPFF_SERIES_THRESHOLD;

Result<double> stumpff_c(double psi) {
    if (!std::isfinite(psi)) return CoreError::non_finite("x");
    const double c = std::fabs(psi) < STUMPFF_SERIES_THRESHOLD ? detail::stumpff_series_c(psi)
                                                               : stumpff_closed_c(psi, stumpff_root(psi));
    if (!std::isfinite(c)) return CoreError::overflow("stumpff_c");
    return c;
}

Result<double> stumpff_s(double psi) {
    if (!std::isfinite(psi)) return CoreError::non_finite("x");
    const double s = std::fabs(psi) < STUMPFF_SERIES_THRESHOLD ? detail::stumpff_series_s(psi)
                                                               : stumpff_closed_s(psi, stumpff_root(psi));
    if (!std::isfinite(s)) return CoreError::overflow("stumpff_s");
    return s;
}

Result<StumpffPair> stumpff_pair(double psi) {
    if (!std::isfinite(psi)) return CoreError::non_finite("x");
    // One square root serves both values. S is tested before C, so a psi where both leave the
    // doubles reports stumpff_s's error, the same as the header's stated order.
    const StumpffPair pair = detail::stumpff_pair_values(psi);
    if (!std::isfinite(pair.s)) return CoreError::overflow("stumpff_s");
    if (!std::isfinite(pair.c)) return CoreError::overflow("stumpff_c");
    return pair;
}

}  // namespace orvex
