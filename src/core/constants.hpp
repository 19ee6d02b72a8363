// Physical constants, in SI units unless the name says otherwise.
#pragma once

#include <cmath>

namespace orvex::constants {

inline constexpr double PI = 3.141592653589793;
inline constexpr double HALF_PI = 1.5707963267948966;
inline constexpr double TWO_PI = 2.0 * PI;                          // 6.283185307179586, exact
inline constexpr double ASTRONOMICAL_UNIT = 149597870700.0;           // m
inline constexpr double CAVENDISH_CONSTANT = 6.6743e-11;              // m^3 kg^-1 s^-2
inline constexpr double MU_SUN = 1.3271244004127942e+20;              // m^3/s^2
inline constexpr double MU_EARTH = 398600435507000.0;                 // m^3/s^2
inline constexpr double MU_MOON = 4902800118000.0;                    // m^3/s^2
inline constexpr double EARTH_J2 = 0.00108262668;
inline constexpr double EARTH_RADIUS = 6378137.0;                     // m
inline constexpr double DEGREES_TO_RADIANS = PI / 180.0;
inline constexpr double RADIANS_TO_DEGREES = 180.0 / PI;
inline constexpr double DAY_TO_SECONDS = 86400.0;
inline constexpr double SECONDS_TO_DAY = 1.0 / 86400.0;
inline constexpr double JULIAN_YEAR_DAYS = 365.25;
inline constexpr double DAYS_TO_JULIAN_YEAR = 1.0 / 365.25;
inline constexpr double STANDARD_GRAVITY = 9.80665;                   // m/s^2
// Earth-Moon mass ratio of the restricted three-body models.
inline constexpr double CR3BP_MU_EARTH_MOON = MU_MOON / (MU_EARTH + MU_MOON);
inline constexpr double BCP_MU_EARTH_MOON = CR3BP_MU_EARTH_MOON;
// The Sun in the bicircular model, in Earth-Moon units.
inline constexpr double BCP_MU_SUN = MU_SUN / (MU_EARTH + MU_MOON);
inline constexpr double BCP_SUN_DISTANCE = 388.811143;
inline constexpr double BCP_SUN_ANGULAR_VELOCITY = -0.925195985;

// Circular speed at one astronomical unit.
inline double earth_orbital_velocity() { return std::sqrt(MU_SUN / ASTRONOMICAL_UNIT); }

}  // namespace orvex::constants
