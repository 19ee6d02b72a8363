// The JPL low-precision planets: heliocentric states of the eight major
// planets from mean Keplerian elements that vary linearly with time, valid
// from 1800 to 2050 (the published "approximate positions of the planets"
// table, mean ecliptic and equinox of J2000).
//
// States are in the ecliptic frame of the table; no rotation is applied. The
// row "earth" holds the Earth-Moon barycentre's elements, whose inclination
// is negative after J2000.0 - 42.7 days. The classical elements keep it so;
// the modified equinoctial formulas, odd in the inclination, turn it into the
// orbit of inclination |i| with node and perihelion both turned by pi, the
// same orbit the states trace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/astro/elements.hpp"
#include "core/ephemeris/provider.hpp"

namespace orvex {

// The eight names, in table order.
inline constexpr std::array<std::string_view, 8> JPL_SUPPORTED_BODIES = {
    "mercury", "venus", "earth", "mars", "jupiter", "saturn", "uranus", "neptune"};

class JplLowPrecisionPlanet final : public EphemerisProvider {
public:
    // The planet of a name matched after ASCII lower-casing; a safe radius,
    // when given, replaces the table's default and must be finite and at
    // least the planet's radius. The name is checked first.
    static Result<JplLowPrecisionPlanet> create(std::string_view name,
                                                std::optional<double> safe_radius = std::nullopt);

    // [a, e, i, Omega, omega, nu] at the epoch: metres and radians, angles
    // as the linear formulas give them (not wrapped), nu in [-pi, pi].
    Result<ClassicalElements> classical_elements(double epoch_mjd2000) const;

    // The planet's name as `create` takes it: one of JPL_SUPPORTED_BODIES.
    std::string_view body() const noexcept { return JPL_SUPPORTED_BODIES[body_]; }

    Result<CartesianState> state(double epoch_mjd2000) const override;
    const std::string& name() const noexcept override { return name_; }
    BodyConstants body_constants() const noexcept override { return constants_; }
    Result<ElementSet> elements(double epoch_mjd2000, ElementRepresentation representation) const override;

private:
    JplLowPrecisionPlanet() = default;

    BodyConstants constants_;
    std::string name_;
    std::array<double, 6> reference_elements_{};  // a0 (au), e0, I0, L0, varpi0, Omega0 (degrees)
    std::array<double, 6> element_rates_{};       // the same per Julian century
    std::uint8_t body_ = 0;                       // the row of the table
};

}  // namespace orvex
