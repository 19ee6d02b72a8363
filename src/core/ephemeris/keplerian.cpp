/*
 * Defines planets that follow one fixed two-body orbit about a central body. The four factories
 * normalise their input to an Epoch and a Cartesian state: day counts become Epochs, and classical
 * elements are converted. Each then ends in `build`, which validates the constants and state and
 * stores them. `state` propagates the stored reference state analytically over the elapsed
 * seconds. `elements` and `period` derive their answers from that propagated state. The planet
 * stays immutable after `build`.
 */
#include "core/ephemeris/keplerian.hpp"

#include <cmath>

#include "core/astro/anomalies.hpp"
#include "core/astro/element_conversions.hpp"
#include "core/astro/propagation/lagrangian.hpp"
#include "core/constants.hpp"

namespace orvex {

namespace {

// An absent constant passes; a present one must be finite and strictly positive, with the
// non-finite error taking precedence.
Status check_optional_constant(const std::optional<double>& value, const char* name) {
    if (!value) return ok_status();
    if (!std::isfinite(*value)) return CoreError::non_finite(name);
    if (*value <= 0.0) return CoreError::invalid(name, "must be greater than zero when provided");
    return ok_status();
}

Status check_six(std::span<const double> values, std::string_view name) {
    if (values.size() != 6) return CoreError::length_mismatch(name, 6, values.size());
    return ok_status();
}

// Copies the first six values; callers run `check_six` first so the span is long enough.
std::array<double, 6> six(std::span<const double> values) {
    std::array<double, 6> out;
    for (std::size_t j = 0; j < 6; ++j) out[j] = values[j];
    return out;
}

}  // namespace

// The checks run in a fixed order: central_mu, body_mu, radius, then safe_radius's own checks,
// then the cross check. The first failure is the one reported.
Status validate_body_constants(double central_mu, const OptionalBodyConstants& optional) {
    if (!std::isfinite(central_mu)) return CoreError::non_finite("central_mu");
    if (central_mu <= 0.0) return CoreError::invalid("central_mu", "must be greater than zero");
    ORVEX_CHECK(check_optional_constant(optional.body_mu, "body_mu"));
    ORVEX_CHECK(check_optional_constant(optional.radius, "radius"));
    ORVEX_CHECK(check_optional_constant(optional.safe_radius, "safe_radius"));
    // The ordering rule applies only when both are given; a lone safe_radius needs only to be
    // positive.
    if (optional.radius && optional.safe_radius && *optional.safe_radius < *optional.radius) {
        return CoreError::invalid("safe_radius", "must be at least the physical radius");
    }
    return ok_status();
}

// The day count is first turned into an Epoch on the microsecond grid; its error, if any, is
// returned before the state is looked at.
Result<KeplerianPlanet> KeplerianPlanet::from_state(double reference_epoch_mjd2000, std::span<const double> state,
                                                    double central_mu, std::string name,
                                                    const OptionalBodyConstants& optional) {
    ORVEX_TRY(const Epoch epoch, Epoch::from_day_count(reference_epoch_mjd2000, DayScale::Mjd2000));
    return from_epoch_state(epoch, state, central_mu, std::move(name), optional);
}

Result<KeplerianPlanet> KeplerianPlanet::from_epoch_state(Epoch reference_epoch, std::span<const double> state,
                                                          double central_mu, std::string name,
                                                          const OptionalBodyConstants& optional) {
    // The length is checked before `six` reads the span.
    ORVEX_CHECK(check_six(state, "state"));
    return build(reference_epoch, six(state), central_mu, std::move(name), optional);
}

Result<KeplerianPlanet> KeplerianPlanet::from_classical(double reference_epoch_mjd2000,
                                                        std::span<const double> elements, double central_mu,
                                                        std::string name, const OptionalBodyConstants& optional) {
    ORVEX_TRY(const Epoch epoch, Epoch::from_day_count(reference_epoch_mjd2000, DayScale::Mjd2000));
    return from_epoch_classical(epoch, elements, central_mu, std::move(name), optional);
}

Result<KeplerianPlanet> KeplerianPlanet::from_epoch_classical(Epoch reference_epoch, std::span<const double> elements,
                                                              double central_mu, std::string name,
                                                              const OptionalBodyConstants& optional) {
    ORVEX_CHECK(check_six(elements, "elements"));
    // The conversion checks mu itself, under its own name, before the body
    // constants are looked at.
    ORVEX_TRY(const CartesianState state, classical_to_cartesian_checked(six(elements), central_mu));
    return build(reference_epoch, state, central_mu, std::move(name), optional);
}

Result<KeplerianPlanet> KeplerianPlanet::build(Epoch reference_epoch, const CartesianState& state, double central_mu,
                                               std::string name, const OptionalBodyConstants& optional) {
    // Constants are validated before the state, so a bad mu is reported even when the state is
    // also bad.
    ORVEX_CHECK(validate_body_constants(central_mu, optional));
    // A zero-duration propagation refuses exactly the states no query could
    // propagate: a non-finite component or a zero position.
    ORVEX_CHECK(two_body_propagation(state, 0.0, central_mu));
    KeplerianPlanet planet;
    // central_mu is always set here, which is what lets `central_mu()` dereference it without a
    // check.
    planet.constants_ = {central_mu, optional.body_mu, optional.radius, optional.safe_radius};
    planet.name_ = std::move(name);
    planet.reference_epoch_ = reference_epoch;
    planet.reference_state_ = state;
    return planet;
}

Result<CartesianState> KeplerianPlanet::state(double t) const {
    ORVEX_CHECK(check_epoch(t));
    // Reference epoch in days from its microsecond count. With reference 0 and t = 1, dt is one
    // day in seconds (86400).
    const double reference_days =
        static_cast<double>(reference_epoch_.microseconds_since_mjd2000) / MICROSECONDS_PER_DAY_F;
    const double dt = (t - reference_days) * constants::DAY_TO_SECONDS;
    // Each call propagates afresh from the reference state; nothing from an earlier query is
    // reused.
    return two_body_final_state(reference_state_, dt, central_mu());
}

Result<OrbitalPeriod> KeplerianPlanet::period(double t) const {
    // When the caller's units are the orbit's own, the shared provider formula is used directly.
    // Otherwise the state and mu are rescaled, the period is computed, and it is scaled back as a
    // time.
    const detail::OwnUnits units = detail::own_units(detail::position_scale(reference_state_), central_mu());
    if (units.native()) return EphemerisProvider::period(t);
    ORVEX_TRY(const CartesianState s, state(t));
    ORVEX_TRY(const OrbitalPeriod period,
              osculating_period(units.state_in(s), units.in(central_mu(), detail::GRAVITATIONAL_PARAMETER)));
    // A non-elliptic orbit's absent period needs no unit conversion and is returned as is.
    if (!period) return period;
    ORVEX_TRY(const double back, detail::answer_out(detail::TIME, "period")(units, *period));
    return OrbitalPeriod{back};
}

Result<ElementSet> KeplerianPlanet::elements(double t, ElementRepresentation representation) const {
    ORVEX_TRY(const CartesianState s, state(t));
    const double mu = central_mu();
    switch (representation) {
        case ElementRepresentation::ClassicalTrue:
            return cartesian_to_classical(s, mu);
        case ElementRepresentation::ClassicalMean: {
            ORVEX_TRY(ClassicalElements elements, cartesian_to_classical(s, mu));
            // A semi-major axis that is not positive marks a non-elliptic orbit, for which there
            // is no mean anomaly.
            if (elements[0] <= 0.0) {
                return CoreError::invalid("representation", "mean anomaly elements require an elliptic orbit");
            }
            ORVEX_TRY(elements[5], true_to_mean_anomaly(elements[5], elements[1]));
            return elements;
        }
        case ElementRepresentation::ModifiedEquinoctial:
            // The boolean selects the prograde (false) or retrograde (true) modified equinoctial
            // formulas.
            return cartesian_to_modified_equinoctial(s, mu, false);
        case ElementRepresentation::ModifiedEquinoctialRetrograde:
            return cartesian_to_modified_equinoctial(s, mu, true);
    }
    return CoreError::invalid("representation", "unknown element representation");
}

}  // namespace orvex
