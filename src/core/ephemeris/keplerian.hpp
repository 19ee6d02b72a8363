// Keplerian planets: a body on one two-body orbit about a central body for
// ever, defined by its state (or classical elements) at a reference epoch.
// Every query propagates the reference state analytically over the elapsed
// time; nothing is precomputed or cached.
//
// Results are in the frame of the reference state, relative to the central
// body, in the caller's units (days are converted to 86400 seconds); they are
// computed in units of the orbit's own where the caller's are extreme.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/astro/elements.hpp"
#include "core/ephemeris/provider.hpp"
#include "core/time/epoch.hpp"

namespace orvex {

// The caller's optional body constants.
struct OptionalBodyConstants {
    std::optional<double> body_mu;
    std::optional<double> radius;
    std::optional<double> safe_radius;
};

// central_mu finite and positive; each given constant finite and positive;
// safe_radius at least radius when both are given.
Status validate_body_constants(double central_mu, const OptionalBodyConstants& optional);

class KeplerianPlanet final : public EphemerisProvider {
public:
    static Result<KeplerianPlanet> from_state(double reference_epoch_mjd2000, std::span<const double> state,
                                              double central_mu, std::string name,
                                              const OptionalBodyConstants& optional);
    // Classical true-anomaly elements, inclination in [0, pi].
    static Result<KeplerianPlanet> from_classical(double reference_epoch_mjd2000, std::span<const double> elements,
                                                  double central_mu, std::string name,
                                                  const OptionalBodyConstants& optional);
    // A reference state at an epoch already on the microsecond grid (an
    // Epoch given by the caller, or the form a planet's own reference_epoch()
    // and reference_state() give back): the checks of from_state but the
    // epoch's, which every Epoch passes.
    static Result<KeplerianPlanet> from_epoch_state(Epoch reference_epoch, std::span<const double> state,
                                                    double central_mu, std::string name,
                                                    const OptionalBodyConstants& optional);
    // Classical elements at an epoch on the microsecond grid.
    static Result<KeplerianPlanet> from_epoch_classical(Epoch reference_epoch, std::span<const double> elements,
                                                        double central_mu, std::string name,
                                                        const OptionalBodyConstants& optional);

    Epoch reference_epoch() const noexcept { return reference_epoch_; }
    const CartesianState& reference_state() const noexcept { return reference_state_; }

    Result<CartesianState> state(double epoch_mjd2000) const override;
    const std::string& name() const noexcept override { return name_; }
    BodyConstants body_constants() const noexcept override { return constants_; }
    Result<ElementSet> elements(double epoch_mjd2000, ElementRepresentation representation) const override;
    // The shared formula, in units of the orbit's own where the caller's are
    // far from them.
    Result<OrbitalPeriod> period(double epoch_mjd2000) const override;

private:
    KeplerianPlanet() = default;
    static Result<KeplerianPlanet> build(Epoch reference_epoch, const CartesianState& state, double central_mu,
                                         std::string name, const OptionalBodyConstants& optional);

    BodyConstants constants_;
    std::string name_;
    Epoch reference_epoch_;
    CartesianState reference_state_{};

    // The central body's mu, which every Keplerian planet has.
    double central_mu() const noexcept { return *constants_.central_mu; }
};

}  // namespace orvex
