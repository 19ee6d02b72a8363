// Small input and result checks shared by the two-body scalar functions
// (Kepler's equation, anomaly conversions) and the mission tools. Each
// returns success or the CoreError that the caller passes on unchanged.
#pragma once

#include <cmath>

#include "core/error.hpp"

namespace orvex::detail {

inline Status require_finite(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    return ok_status();
}

// The error of require_positive, kept out of line so that the test inlines.
[[gnu::cold, gnu::noinline]] inline CoreError not_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    return CoreError::invalid(name, "must be greater than zero");
}

// Finite, then strictly positive.
inline Status require_positive(double value, const char* name) {
    if (std::isfinite(value) && value > 0.0) return ok_status();
    return not_positive(value, name);
}

// The result of an operation, or Overflow carrying the operation's name.
inline Result<double> finite_result(double value, const char* context) {
    if (!std::isfinite(value)) return CoreError::overflow(context);
    return value;
}

// Elliptic family: 0 <= e < 1 (-0.0 passes).
inline Status require_elliptic_eccentricity(double e) {
    if (!(e >= 0.0 && e < 1.0)) {
        return CoreError::invalid("eccentricity", "elliptic eccentricity must satisfy 0 <= e < 1");
    }
    return ok_status();
}

// Hyperbolic family: e > 1.
inline Status require_hyperbolic_eccentricity(double e) {
    if (!(e > 1.0)) {
        return CoreError::invalid("eccentricity", "hyperbolic eccentricity must satisfy e > 1");
    }
    return ok_status();
}

// A finite value named `name` on an ellipse: then a finite eccentricity in
// the elliptic range. Valid inputs take one test and build one status.
inline Status require_elliptic(double value, const char* name, double e) {
    if (std::isfinite(value) && e >= 0.0 && e < 1.0) return ok_status();
    ORVEX_CHECK(require_finite(value, name));
    ORVEX_CHECK(require_finite(e, "eccentricity"));
    return require_elliptic_eccentricity(e);
}

// The same on a hyperbola.
inline Status require_hyperbolic(double value, const char* name, double e) {
    if (std::isfinite(value) && e > 1.0 && std::isfinite(e)) return ok_status();
    ORVEX_CHECK(require_finite(value, name));
    ORVEX_CHECK(require_finite(e, "eccentricity"));
    return require_hyperbolic_eccentricity(e);
}

}  // namespace orvex::detail
