// The Sims-Flanagan half-leg walk and the mismatch at the cut.
//
// Forward: coast dt_0/2, then per segment k = 0..F-1 the impulse of k and a
// coast to the next midpoint ((dt_k + dt_k+1)/2, the last one dt_k/2).
// Backward mirrors this from the arrival over n-1..F with negative coast
// times. The impulse always uses the segment's own positive duration; only
// the coasts carry the direction.
#include <cmath>

#include "core/astro/propagation/lagrangian.hpp"
#include "core/leg/sims_flanagan.hpp"

namespace orvex {

namespace {

// Equal durations of a fixed leg, without materialising them.
struct EqualDurations {
    // The duration shared by every segment; mismatch_constraints sets it to time_of_flight divided
    // by the throttle count, so a 10 time-unit leg of 4 segments gives 2.5 each.
    double dt;
    double operator()(std::size_t) const noexcept { return dt; }
};

// Indexes the caller's list without a bounds check, so the list needs at least one entry per
// throttle.
struct ListedDurations {
    std::span<const double> durations;
    double operator()(std::size_t k) const noexcept { return durations[k]; }
};

// Moves only the position and velocity components 0..5 along a two-body arc of duration t, which
// is negative on the backward branch; the mass in component 6 is left as it is.
Status coast(MassState& state, double t, double mu) {
    const CartesianState start{state[0], state[1], state[2], state[3], state[4], state[5]};
    ORVEX_TRY(const CartesianState end, two_body_final_state(start, t, mu));
    for (int i = 0; i < 6; ++i) state[i] = end[i];
    return ok_status();
}

// The impulse of throttle u over a segment of duration dt; s = +1 forward,
// -1 backward.
Status impulse(MassState& state, const Vector3& u, double dt, const LegParameters& p, double s) {
    // The velocity change per unit of throttle, from the mass the walk currently holds. For
    // example, thrust 0.5, dt 10 and mass 100 give a = 0.05, so u = (1, 0, 0) changes vx by 0.05
    // and dv is 0.05.
    const double a = (p.maximum_thrust * dt) / state[6];
    const double dvx = a * u[0], dvy = a * u[1], dvz = a * u[2];
    state[3] = state[3] + s * dvx;
    state[4] = state[4] + s * dvy;
    state[5] = state[5] + s * dvz;
    const double dv = std::sqrt((dvx * dvx + dvy * dvy) + dvz * dvz);
    // Forward, the mass shrinks by exp(-dv/c); backward, s = -1 makes it grow by exp(dv/c), which
    // undoes a forward burn of the same size.
    state[6] = state[6] * std::exp((-s * dv) / p.exhaust_velocity);
    if (!all_finite(state)) return CoreError::overflow("Sims-Flanagan impulse");
    return ok_status();
}

template <class Durations>
Result<MassState> walk(const MassState& start, std::span<const Vector3> throttles, Durations dt,
                       const LegParameters& p, std::uint64_t forward_count,
                       ShootingDirection direction) {
    const std::size_t n = throttles.size();
    const std::size_t f = static_cast<std::size_t>(forward_count);
    MassState state = start;
    if (direction == ShootingDirection::Forward) {
        // With no forward segments the forward branch ends at the departure state itself, with no
        // coast.
        if (f == 0) return state;
        ORVEX_CHECK(coast(state, dt(0) * 0.5, p.mu));
        for (std::size_t k = 0; k < f; ++k) {
            ORVEX_CHECK(impulse(state, throttles[k], dt(k), p, 1.0));
            // Between two impulses the coast spans the second half of segment k and the first half
            // of segment k+1, and the last coast ends on the boundary t[F]. With durations 2, 4, 6
            // and F = 2, the walk coasts 1, burns, coasts 3, burns and coasts 2, which reaches t =
            // 6.
            const double t = k + 1 < f ? (dt(k) + dt(k + 1)) * 0.5 : dt(k) * 0.5;
            ORVEX_CHECK(coast(state, t, p.mu));
        }
    } else {
        // When every segment is forward, the backward branch is the arrival state unchanged.
        if (f >= n) return state;
        ORVEX_CHECK(coast(state, dt(n - 1) * -0.5, p.mu));
        // Post-decrement in the test visits k = n-1 down to F inclusive and stops before the
        // unsigned index can wrap below F.
        for (std::size_t k = n; k-- > f;) {
            ORVEX_CHECK(impulse(state, throttles[k], dt(k), p, -1.0));
            // Mirrors the forward rule with negated times: the coast reaches the midpoint of
            // segment k-1, and at k = F it reaches the cut boundary.
            const double t = k > f ? (dt(k) + dt(k - 1)) * -0.5 : dt(k) * -0.5;
            ORVEX_CHECK(coast(state, t, p.mu));
        }
    }
    // Only components 0..5 are tested here; impulse has already tested the whole state after each
    // burn.
    if (!all_finite(state.data(), 6)) return CoreError::overflow("Sims-Flanagan half leg");
    return state;
}

template <class Durations>
Result<MassState> mismatch(const LegEndpoint& departure, const LegEndpoint& arrival,
                           std::span<const Vector3> throttles, Durations dt, const LegParameters& p,
                           std::uint64_t forward_count) {
    ORVEX_TRY(const MassState forward,
              walk(departure, throttles, dt, p, forward_count, ShootingDirection::Forward));
    ORVEX_TRY(const MassState backward,
              walk(arrival, throttles, dt, p, forward_count, ShootingDirection::Backward));
    MassState out;
    // The difference covers all seven components, so mass is matched at the cut along with
    // position and velocity.
    for (int i = 0; i < 7; ++i) out[i] = forward[i] - backward[i];
    if (!all_finite(out)) return CoreError::overflow("Sims-Flanagan mismatch");
    return out;
}

}  // namespace

Result<MassState> sims_flanagan_half_leg(const MassState& start, std::span<const Vector3> throttles,
                                         std::span<const double> durations,
                                         const LegParameters& parameters, std::uint64_t forward_count,
                                         ShootingDirection direction) {
    return walk(start, throttles, ListedDurations{durations}, parameters, forward_count, direction);
}

Result<MassState> sims_flanagan_mismatch(const LegEndpoint& departure, const LegEndpoint& arrival,
                                         std::span<const Vector3> throttles,
                                         std::span<const double> durations,
                                         const LegParameters& parameters,
                                         std::uint64_t forward_count) {
    return mismatch(departure, arrival, throttles, ListedDurations{durations}, parameters,
                    forward_count);
}

Result<MassState> mismatch_constraints(const SimsFlanaganLeg& leg) {
    // Equal durations are computed on the fly, so no per-segment list is built.
    const double dt = leg.parameters.time_of_flight / static_cast<double>(leg.throttles.size());
    return mismatch(leg.departure, leg.arrival, leg.throttles, EqualDurations{dt}, leg.parameters,
                    leg.forward_segment_count);
}

Result<MassState> mismatch_constraints(const SimsFlanaganAlphaLeg& leg) {
    // An alpha leg carries its own per-segment durations, which go through the listed-duration
    // path.
    return sims_flanagan_mismatch(leg.departure, leg.arrival, leg.throttles, leg.segment_durations,
                                  leg.parameters, leg.forward_segment_count);
}

}  // namespace orvex
