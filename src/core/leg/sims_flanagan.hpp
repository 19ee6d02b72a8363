// Sims-Flanagan low-thrust legs: n segments, each a two-body coast with one
// velocity impulse at its midpoint, shot forward from the departure over the
// first F segments and backward from the arrival over the rest. The mismatch
// at the cut (forward minus backward state and mass) is what an optimiser
// drives to zero.
//
//   SimsFlanaganLeg       equal segments of time_of_flight / n
//   SimsFlanaganAlphaLeg  one duration per segment; time_of_flight is only
//                         carried along (and used to normalise time weights)
//
// Records are immutable values, valid by construction: every double finite,
// both endpoint radii non-zero, both masses positive, n >= 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// x, y, z, vx, vy, vz, m
using LegEndpoint = std::array<double, 7>;
// A state with its mass, in the same order.
using MassState = std::array<double, 7>;

struct LegParameters {
    double time_of_flight;
    double maximum_thrust;
    double exhaust_velocity;
    double mu;
};

// The leg parameters together with the cut, as validated.
struct CheckedLegParameters {
    LegParameters parameters;
    double cut;
};

Status validate_leg_endpoint(const LegEndpoint& endpoint);
Result<CheckedLegParameters> validate_leg_parameters(double time_of_flight, double maximum_thrust,
                                                     double exhaust_velocity, double mu, double cut);

// F = trunc(n * cut), one rounded product.
std::uint64_t forward_segment_count(std::size_t segments, double cut);

struct SimsFlanaganLeg {
    std::vector<Vector3> throttles;
    LegEndpoint departure;
    LegEndpoint arrival;
    LegParameters parameters;
    double cut;
    std::uint64_t forward_segment_count;

    static Result<SimsFlanaganLeg> create(const LegEndpoint& departure, std::vector<Vector3> throttles,
                                          const LegEndpoint& arrival, double time_of_flight,
                                          double maximum_thrust, double exhaust_velocity, double mu,
                                          double cut);

    std::size_t segment_count() const noexcept { return throttles.size(); }
};

struct SimsFlanaganAlphaLeg {
    std::vector<Vector3> throttles;
    std::vector<double> segment_durations;
    LegEndpoint departure;
    LegEndpoint arrival;
    LegParameters parameters;
    double cut;
    std::uint64_t forward_segment_count;

    static Result<SimsFlanaganAlphaLeg> create(const LegEndpoint& departure,
                                               std::vector<Vector3> throttles,
                                               std::vector<double> segment_durations,
                                               const LegEndpoint& arrival, double time_of_flight,
                                               double maximum_thrust, double exhaust_velocity,
                                               double mu, double cut);

    // Durations proportional to positive weights, summing to time_of_flight
    // (within rounding). The weights are checked before anything else.
    static Result<SimsFlanaganAlphaLeg> from_time_weights(const LegEndpoint& departure,
                                                          std::vector<Vector3> throttles,
                                                          std::vector<double> time_weights,
                                                          const LegEndpoint& arrival,
                                                          double time_of_flight,
                                                          double maximum_thrust,
                                                          double exhaust_velocity, double mu,
                                                          double cut);

    std::size_t segment_count() const noexcept { return throttles.size(); }

private:
    // create, the durations' argument named `durations_name` in its errors.
    static Result<SimsFlanaganAlphaLeg> create_named(const LegEndpoint& departure, std::vector<Vector3> throttles,
                                                     std::vector<double> segment_durations,
                                                     const LegEndpoint& arrival, double time_of_flight,
                                                     double maximum_thrust, double exhaust_velocity, double mu,
                                                     double cut, const char* durations_name);
};

// Half legs and mismatch.

enum class ShootingDirection : std::uint8_t { Forward, Backward };

// The state and mass after walking the forward segments 0..F-1 from `start`,
// or the backward segments n-1..F.
Result<MassState> sims_flanagan_half_leg(const MassState& start, std::span<const Vector3> throttles,
                                         std::span<const double> durations,
                                         const LegParameters& parameters, std::uint64_t forward_count,
                                         ShootingDirection direction);

// Forward half leg minus backward half leg.
Result<MassState> sims_flanagan_mismatch(const LegEndpoint& departure, const LegEndpoint& arrival,
                                         std::span<const Vector3> throttles,
                                         std::span<const double> durations,
                                         const LegParameters& parameters,
                                         std::uint64_t forward_count);

Result<MassState> mismatch_constraints(const SimsFlanaganLeg& leg);
Result<MassState> mismatch_constraints(const SimsFlanaganAlphaLeg& leg);

// The analytic mismatch Jacobian of a fixed-duration leg.
struct SimsFlanaganJacobian {
    std::array<double, 49> departure;  // 7 x 7, row-major
    std::array<double, 49> arrival;    // 7 x 7
    std::vector<double> controls;      // 7 x (3n + 1): throttle components, then time of flight
    std::size_t control_columns() const noexcept { return controls.size() / 7; }
};

Result<SimsFlanaganJacobian> mismatch_jacobian(const SimsFlanaganLeg& leg);

// Throttle constraints u.u - 1, one per segment, and their n x 3n Jacobian
// (row-major, one block of three non-zero entries per row).
struct ThrottleJacobian {
    std::size_t rows;
    std::vector<double> values;  // rows x 3 rows
};
std::vector<double> sims_flanagan_throttle_constraints(std::span<const Vector3> throttles);
ThrottleJacobian sims_flanagan_throttle_jacobian(std::span<const Vector3> throttles);

}  // namespace orvex
