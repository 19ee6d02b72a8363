/*
 * Implements the whole-schedule propagation and instantiates it for the four segment drivers.
 * `fixed_rows` converts the caller's rows to fixed width. `zoh_schedule_new` then validates them
 * with the boundaries. A single request is reused across segments. Its constants are written once
 * after the control slots. Each segment rewrites the control row and the time span, then takes
 * over the previous segment's final state. Any failure, from row width through integration, is
 * returned at once through `ORVEX_TRY`.
 */
#include "zoh_propagation.hpp"

#include <utility>

#include "core/integration/zoh_segments.hpp"
#include "zoh_schedule.hpp"

namespace orvex {

namespace {

// Rows of another width fail on the first one, before the schedule is looked at.
template <std::size_t W>
Result<std::vector<std::array<double, W>>> fixed_rows(const std::vector<std::vector<double>>& controls) {
    std::vector<std::array<double, W>> rows;
    rows.reserve(controls.size());
    for (const auto& row : controls) {
        // The error carries the expected width W and the actual length of the offending row.
        if (row.size() != W) return CoreError::dimension_mismatch(W, row.size());
        std::array<double, W>& fixed = rows.emplace_back();
        for (std::size_t j = 0; j < W; ++j) fixed[j] = row[j];
    }
    return rows;
}

}  // namespace

template <std::size_t W, std::size_t N, std::size_t P, auto Integrate, class... Constants>
Result<std::array<double, N>> propagate_zoh_schedule(std::vector<double> boundaries,
                                                     std::vector<std::vector<double>> controls,
                                                     const std::array<double, N>& state, bool backward,
                                                     const IntegrationOptions& options, Constants... constants) {
    // The constants must exactly fill the parameters left after the control row.
    static_assert(W + sizeof...(Constants) == P);
    ORVEX_TRY(auto rows, fixed_rows<W>(controls));
    ORVEX_TRY(const auto schedule, zoh_schedule_new(std::move(boundaries), std::move(rows)));
    PropagationRequest<N, P> request;
    // The fold writes the constants in order from index W; for the CR3BP (W = 4, P = 6) the flow
    // coefficient goes to 4 and mu to 5.
    std::size_t next = W;
    ((request.parameters[next++] = constants), ...);
    request.initial_state = state;
    const std::size_t n = schedule.segments();
    for (std::size_t step = 0; step < n; ++step) {
        // Backwards with n = 3, steps 0, 1, 2 visit segments 2, 1, 0.
        const std::size_t k = backward ? n - 1 - step : step;
        for (std::size_t j = 0; j < W; ++j) request.parameters[j] = schedule.controls[k][j];
        // A backward segment integrates from its end boundary to its start.
        request.initial_time = backward ? schedule.end(k) : schedule.start(k);
        request.final_time = backward ? schedule.start(k) : schedule.end(k);
        ORVEX_TRY(const auto outcome, Integrate(request, options));
        request.initial_state = outcome.final_state;
    }
    // The schedule holds at least one segment, so this is the state the last integrated segment
    // reached.
    return request.initial_state;
}

// These instantiations back the four constexpr aliases in the header.
template decltype(propagate_zoh_schedule<4, 7, 6, integrate_zoh_cr3bp, double, double>)
    propagate_zoh_schedule<4, 7, 6, integrate_zoh_cr3bp, double, double>;
template decltype(propagate_zoh_schedule<4, 7, 5, integrate_zoh_kepler, double>)
    propagate_zoh_schedule<4, 7, 5, integrate_zoh_kepler, double>;
template decltype(propagate_zoh_schedule<4, 7, 5, integrate_zoh_equinoctial, double>)
    propagate_zoh_schedule<4, 7, 5, integrate_zoh_equinoctial, double>;
template decltype(propagate_zoh_schedule<2, 6, 3, integrate_zoh_solar_sail, double>)
    propagate_zoh_schedule<2, 6, 3, integrate_zoh_solar_sail, double>;

}  // namespace orvex
