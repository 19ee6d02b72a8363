// Construction and validation of the Sims-Flanagan leg records.
#include "core/leg/sims_flanagan.hpp"

#include <cmath>
#include <utility>

namespace orvex {

namespace {

// The quantity named in both radius errors of validate_leg_endpoint.
constexpr const char* ENDPOINT_RADIUS = "Sims-Flanagan endpoint radius";

// Finite and at least zero (negative zero passes).
Status check_non_negative(double value, const char* name) {
    // The finiteness test comes first because NaN fails every comparison and would otherwise pass
    // the `< 0.0` test.
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    if (value < 0.0) return CoreError::invalid(name, "must be greater than or equal to zero");
    return ok_status();
}

// Finite and strictly positive (negative zero fails).
Status check_positive(double value, const char* name) {
    if (!std::isfinite(value)) return CoreError::non_finite(name);
    // The negated comparison rejects zero, and negative zero with it, since -0.0 > 0.0 is false.
    if (!(value > 0.0)) return CoreError::invalid(name, "must be greater than zero");
    return ok_status();
}

// The checks both records share, in their order: endpoints, parameters,
// throttle list.
Result<CheckedLegParameters> check_common(const LegEndpoint& departure,
                                          std::span<const Vector3> throttles,
                                          const LegEndpoint& arrival, double time_of_flight,
                                          double maximum_thrust, double exhaust_velocity, double mu,
                                          double cut) {
    // The checks run in order: departure, arrival, parameters, then throttles. The first failure
    // is the one returned, so bad parameters are reported before an empty throttle list.
    ORVEX_CHECK(validate_leg_endpoint(departure));
    ORVEX_CHECK(validate_leg_endpoint(arrival));
    ORVEX_TRY(auto checked,
              validate_leg_parameters(time_of_flight, maximum_thrust, exhaust_velocity, mu, cut));
    if (throttles.empty()) return CoreError::invalid("throttles", "at least one segment is required");
    for (const Vector3& row : throttles) {
        if (!all_finite(row)) return CoreError::non_finite("throttles");
    }
    return checked;
}

}  // namespace

// Only the first six entries go through all_finite here, and the mass is checked last by
// check_positive.
Status validate_leg_endpoint(const LegEndpoint& endpoint) {
    if (!all_finite(endpoint.data(), 6)) return CoreError::non_finite("state");
    const double x = endpoint[0], y = endpoint[1], z = endpoint[2];
    // The squared radius can fail even when every component is finite. With x = 1e200, r2 becomes
    // infinite and the error is overflow. With x = y = z = 1e-200, r2 underflows to 0 and the
    // error is singular_geometry.
    const double r2 = (x * x + y * y) + z * z;
    if (r2 == 0.0) return CoreError::singular_geometry(ENDPOINT_RADIUS);
    if (!std::isfinite(r2)) return CoreError::overflow(ENDPOINT_RADIUS);
    return check_positive(endpoint[6], "mass");
}

// Time of flight and thrust may be zero, while exhaust velocity and mu must be strictly positive.
// A NaN cut is caught before the range test, which NaN would otherwise pass.
Result<CheckedLegParameters> validate_leg_parameters(double time_of_flight, double maximum_thrust,
                                                     double exhaust_velocity, double mu, double cut) {
    ORVEX_CHECK(check_non_negative(time_of_flight, "time_of_flight"));
    ORVEX_CHECK(check_non_negative(maximum_thrust, "maximum_thrust"));
    ORVEX_CHECK(check_positive(exhaust_velocity, "exhaust_velocity"));
    ORVEX_CHECK(check_positive(mu, "mu"));
    if (!std::isfinite(cut)) return CoreError::non_finite("cut");
    if (cut < 0.0 || cut > 1.0) return CoreError::invalid("cut", "must lie in 0..=1");
    return CheckedLegParameters{{time_of_flight, maximum_thrust, exhaust_velocity, mu}, cut};
}

std::uint64_t forward_segment_count(std::size_t segments, double cut) {
    return static_cast<std::uint64_t>(static_cast<double>(segments) * cut);
}

Result<SimsFlanaganLeg> SimsFlanaganLeg::create(const LegEndpoint& departure,
                                                std::vector<Vector3> throttles,
                                                const LegEndpoint& arrival, double time_of_flight,
                                                double maximum_thrust, double exhaust_velocity,
                                                double mu, double cut) {
    // The throttles are checked before they are moved into the record, and F is taken from the
    // validated cut.
    ORVEX_TRY(const auto checked, check_common(departure, throttles, arrival, time_of_flight,
                                               maximum_thrust, exhaust_velocity, mu, cut));
    const std::uint64_t forward = orvex::forward_segment_count(throttles.size(), checked.cut);
    return SimsFlanaganLeg{std::move(throttles), departure, arrival, checked.parameters, checked.cut,
                           forward};
}

Result<SimsFlanaganAlphaLeg> SimsFlanaganAlphaLeg::create(
    const LegEndpoint& departure, std::vector<Vector3> throttles,
    std::vector<double> segment_durations, const LegEndpoint& arrival, double time_of_flight,
    double maximum_thrust, double exhaust_velocity, double mu, double cut) {
    return create_named(departure, std::move(throttles), std::move(segment_durations), arrival, time_of_flight,
                        maximum_thrust, exhaust_velocity, mu, cut, "segment_durations");
}

// The common checks run first, then the length match, then each duration. A wrong count is
// therefore reported before any negative duration.
Result<SimsFlanaganAlphaLeg> SimsFlanaganAlphaLeg::create_named(
    const LegEndpoint& departure, std::vector<Vector3> throttles,
    std::vector<double> segment_durations, const LegEndpoint& arrival, double time_of_flight,
    double maximum_thrust, double exhaust_velocity, double mu, double cut, const char* durations_name) {
    ORVEX_TRY(const auto checked, check_common(departure, throttles, arrival, time_of_flight,
                                               maximum_thrust, exhaust_velocity, mu, cut));
    if (segment_durations.size() != throttles.size()) {
        return CoreError::length_mismatch(durations_name, throttles.size(), segment_durations.size(), "throttles");
    }
    // Each duration must be finite and at least zero. Nothing here ties their sum to
    // time_of_flight.
    for (const double d : segment_durations) ORVEX_CHECK(check_non_negative(d, "segment_durations"));
    const std::uint64_t forward = orvex::forward_segment_count(throttles.size(), checked.cut);
    return SimsFlanaganAlphaLeg{std::move(throttles), std::move(segment_durations), departure,
                                arrival,              checked.parameters,           checked.cut,
                                forward};
}

Result<SimsFlanaganAlphaLeg> SimsFlanaganAlphaLeg::from_time_weights(
    const LegEndpoint& departure, std::vector<Vector3> throttles, std::vector<double> time_weights,
    const LegEndpoint& arrival, double time_of_flight, double maximum_thrust,
    double exhaust_velocity, double mu, double cut) {
    // Each weight is checked before the endpoints or parameters. Because every weight is positive,
    // the sum is positive and the division below is defined.
    for (const double w : time_weights) ORVEX_CHECK(check_positive(w, "time_weights"));
    // Empty weights skip normalisation, and create_named then rejects the empty throttle list or
    // the length mismatch. As an example, time_of_flight 10 with weights 1 and 3 gives a sum of 4
    // and durations of 2.5 and 7.5.
    if (!time_weights.empty()) {
        double sum = -0.0;
        for (const double w : time_weights) sum = sum + w;
        // Finite weights can still overflow in the sum: two weights of 1e308 give an infinite sum.
        if (!std::isfinite(sum)) return CoreError::overflow("Sims-Flanagan time-weight normalization");
        // The weights become the durations in place.
        for (double& w : time_weights) w = time_of_flight * (w / sum);
    }
    // A non-finite time_of_flight makes every duration non-finite, but check_common reports
    // time_of_flight before any duration is looked at.
    return create_named(departure, std::move(throttles), std::move(time_weights), arrival, time_of_flight,
                        maximum_thrust, exhaust_velocity, mu, cut, "time_weights");
}

}  // namespace orvex
