// The four zero-order-hold low-thrust models: normalised dynamics whose
// control is held constant over a segment. Each is a validator and a
// right-hand side over fixed-size arrays; the right-hand side validates, writes
// every derivative, then reports a non-finite one as Overflow with the model's
// dynamics name (the values stay in `out`). Nothing allocates on success.
//
//   model         state                          parameters
//   Kepler        x y z vx vy vz m               T dx dy dz c
//   CR3BP         x y z vx vy vz m (rotating)    T dx dy dz c mu
//   equinoctial   p f g h k L m                  T dr dt dn c    (direction in the RTN frame)
//   solar sail    x y z vx vy vz                 alpha beta lightness
//
// The central body's gravitational parameter is 1 (the CR3BP uses the
// restricted problem's units). The thrust direction is used as passed, not
// normalised. All four are autonomous: the time is only checked.
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"

namespace orvex {

inline constexpr const char* ZOH_KEPLER_DYNAMICS = "ZOH Kepler dynamics";
inline constexpr const char* ZOH_CR3BP_DYNAMICS = "ZOH CR3BP dynamics";
inline constexpr const char* ZOH_EQUINOCTIAL_DYNAMICS = "ZOH equinoctial dynamics";
inline constexpr const char* ZOH_SOLAR_SAIL_DYNAMICS = "ZOH solar-sail dynamics";

Status validate_zoh_kepler(std::span<const double, 7> state, std::span<const double, 5> parameters, double time);
Status zoh_kepler_dynamics(std::span<const double, 7> state, std::span<const double, 5> parameters, double time,
                           std::span<double, 7> out);

Status validate_zoh_cr3bp(std::span<const double, 7> state, std::span<const double, 6> parameters, double time);
Status zoh_cr3bp_dynamics(std::span<const double, 7> state, std::span<const double, 6> parameters, double time,
                          std::span<double, 7> out);

Status validate_zoh_equinoctial(std::span<const double, 7> state, std::span<const double, 5> parameters,
                                double time);
Status zoh_equinoctial_dynamics(std::span<const double, 7> state, std::span<const double, 5> parameters,
                                double time, std::span<double, 7> out);

Status validate_zoh_solar_sail(std::span<const double, 6> state, std::span<const double, 3> parameters,
                               double time);
Status zoh_solar_sail_dynamics(std::span<const double, 6> state, std::span<const double, 3> parameters,
                               double time, std::span<double, 6> out);

}  // namespace orvex
