// Propagation of a state through a whole zero-order-hold schedule: the
// control rows are fixed to the model's width, the schedule is built and
// checked, then the segments are integrated one after another, each from its
// boundary with the state the previous one reached. Forwards the segments run
// first to last; backwards (from the state at the last boundary) last to
// first, each from its end to its start with the same rows and the same
// equations. The first failing segment's error is returned unchanged.
#pragma once

#include <array>
#include <vector>

#include "core/error.hpp"
#include "core/integration/options.hpp"

namespace orvex {

Result<std::array<double, 7>> propagate_zoh_schedule_cr3bp(std::vector<double> boundaries,
                                                           std::vector<std::vector<double>> controls,
                                                           const std::array<double, 7>& state, bool backward,
                                                           const IntegrationOptions& options,
                                                           double mass_flow_coefficient, double mu);
Result<std::array<double, 7>> propagate_zoh_schedule_kepler(std::vector<double> boundaries,
                                                            std::vector<std::vector<double>> controls,
                                                            const std::array<double, 7>& state, bool backward,
                                                            const IntegrationOptions& options,
                                                            double mass_flow_coefficient);
Result<std::array<double, 7>> propagate_zoh_schedule_equinoctial(std::vector<double> boundaries,
                                                                 std::vector<std::vector<double>> controls,
                                                                 const std::array<double, 7>& state, bool backward,
                                                                 const IntegrationOptions& options,
                                                                 double mass_flow_coefficient);
Result<std::array<double, 6>> propagate_zoh_schedule_solar_sail(std::vector<double> boundaries,
                                                                std::vector<std::vector<double>> controls,
                                                                const std::array<double, 6>& state, bool backward,
                                                                const IntegrationOptions& options, double lightness);

}  // namespace orvex
