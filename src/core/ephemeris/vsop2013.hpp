// VSOP2013 planets: heliocentric states of the eight planets and Pluto from
// the VSOP2013 analytical theory, its series carried inside the module and
// truncated at an amplitude threshold that trades accuracy for speed.
//
// The series give the elliptic elements a, lambda, k, h, q, p referred to the
// dynamical ecliptic and equinox J2000; a state solves Kepler's equation in
// the eccentric longitude and rotates the ecliptic state into an equatorial
// frame. The provider has no central mu, so it answers neither periods nor
// elements.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/ephemeris/provider.hpp"
#include "core/ephemeris/vsop2013_coefficients.hpp"

namespace orvex {

class Vsop2013Planet final : public EphemerisProvider {
public:
    // The body of a name matched after ASCII lower-casing, with the terms of
    // the embedded block whose amplitude is at least `threshold` (finite,
    // >= 1e-9; the threshold is checked before the name).
    static Result<Vsop2013Planet> create(std::string_view name, double threshold);
    // The same from any block of the embedded layout.
    static Result<Vsop2013Planet> create(std::span<const std::uint8_t> block, std::string_view name,
                                         double threshold);

    Result<CartesianState> state(double epoch_mjd2000) const override;
    const std::string& name() const noexcept override { return name_; }
    BodyConstants body_constants() const noexcept override { return {}; }

    // What `create` was given: the body's name (one of
    // VSOP2013_SUPPORTED_BODIES) and the threshold.
    std::string_view body() const noexcept { return VSOP2013_SUPPORTED_BODIES[body_ - 1]; }
    double threshold() const noexcept { return threshold_; }

private:
    Vsop2013Planet() = default;

    std::string name_;
    std::shared_ptr<const Vsop2013Coefficients> coefficients_;
    double threshold_ = 0.0;
    std::uint8_t body_ = 0;  // 1 to 9
};

}  // namespace orvex
