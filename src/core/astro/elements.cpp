// Validation rules shared by everything that takes orbital elements, and the
// equinoctial frame shared by the equinoctial conversions.
#include "core/astro/elements.hpp"

#include <cmath>

#include "core/astro/element_conversions.hpp"
#include "core/constants.hpp"

namespace orvex {

// Fails with Overflow rather than NonFinite, labelled by context; a finite state is the success
// value.
Result<std::array<double, 6>> ensure_finite_state(const std::array<double, 6>& values, const char* context) {
    if (!all_finite(values)) return CoreError::overflow(context);
    return values;
}

Status validate_classical_elements(const ClassicalElements& elements) {
    // Tested before any sign rule, because a NaN a or e makes every comparison below false and
    // would pass them all.
    if (!all_finite(elements)) return CoreError::non_finite("elements");
    const double a = elements[0];
    const double e = elements[1];
    if (e < 0.0) return CoreError::invalid("eccentricity", "must be non-negative");
    // Only an exact a == 0 or e == 1 is refused here; e just above or below 1 is judged by the
    // sign rule below.
    if (a == 0.0 || e == 1.0) {
        return CoreError::invalid("elements", "parabolic classical elements require a different representation");
    }
    // For example a = -2 with e = 0.5 fails, as does a = 3 with e = 1.5, while a = -2 with e = 1.5
    // passes.
    if ((a < 0.0 && e < 1.0) || (a > 0.0 && e > 1.0)) {
        return CoreError::invalid("elements", "the convention requires a > 0 for e < 1 and a < 0 for e > 1");
    }
    return ok_status();
}

Status check_inclination_range(double inclination) {
    // The negated test also refuses a NaN inclination; the endpoints 0 and pi are accepted.
    if (!(inclination >= 0.0 && inclination <= constants::PI)) {
        return CoreError::invalid("inclination", "must lie in 0..=pi");
    }
    return ok_status();
}

Result<CartesianState> classical_to_cartesian_checked(const ClassicalElements& elements, double mu) {
    // The element rules run first, so a non-finite set is reported as NonFinite before its
    // inclination is tested.
    ORVEX_CHECK(validate_classical_elements(elements));
    ORVEX_CHECK(check_inclination_range(elements[2]));
    return classical_to_cartesian(elements, mu);
}

}  // namespace orvex
