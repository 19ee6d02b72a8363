// Propagation of a state through a whole zero-order-hold schedule: the
// control rows are fixed to the model's width, the schedule is built and
// checked, then the segments are integrated one after another, each from its
// boundary with the state the previous one reached. Forwards the segments run
// first to last; backwards (from the state at the last boundary) last to
// first, each from its end to its start with the same rows and the same
// equations. The first failing segment's error is returned unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/zoh_segments.hpp"

namespace orvex {

// One routine for the four models: W values a control row, `Integrate` the
// model's segment driver (N state values, P parameters), and the model
// constants, which follow the row in every segment's parameters.
template <std::size_t W, std::size_t N, std::size_t P, auto Integrate, class... Constants>
Result<std::array<double, N>> propagate_zoh_schedule(std::vector<double> boundaries,
                                                     std::vector<std::vector<double>> controls,
                                                     const std::array<double, N>& state, bool backward,
                                                     const IntegrationOptions& options, Constants... constants);

// The constants: mass_flow_coefficient (and mu for the CR3BP); lightness for the sail.
inline constexpr auto propagate_zoh_schedule_cr3bp = propagate_zoh_schedule<4, 7, 6, integrate_zoh_cr3bp, double, double>;
inline constexpr auto propagate_zoh_schedule_kepler = propagate_zoh_schedule<4, 7, 5, integrate_zoh_kepler, double>;
inline constexpr auto propagate_zoh_schedule_equinoctial =
    propagate_zoh_schedule<4, 7, 5, integrate_zoh_equinoctial, double>;
inline constexpr auto propagate_zoh_schedule_solar_sail =
    propagate_zoh_schedule<2, 6, 3, integrate_zoh_solar_sail, double>;

}  // namespace orvex
