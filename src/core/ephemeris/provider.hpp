// The ephemeris provider interface behind the Python class Planet, and the
// value types every provider shares.
//
// A provider answers, for an epoch in days since MJD2000 (in whatever time
// scale the caller uses), its body's state, osculating elements and period.
// Providers are immutable once built: every operation only reads, so any
// number of threads may query one provider at once, and nothing is cached.
//
// The frame is the provider's own: the JPL low-precision planets answer in
// the ecliptic of their element table, Keplerian planets in the frame of the
// state they were built from, the VSOP2013 planets in an equatorial frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// What a provider knows about its body; each field may be absent.
struct BodyConstants {
    std::optional<double> central_mu;   // m^3/s^2, the body the states are relative to
    std::optional<double> body_mu;      // m^3/s^2
    std::optional<double> radius;       // m
    std::optional<double> safe_radius;  // m
};

// The element sets a provider can answer in.
enum class ElementRepresentation : std::uint8_t {
    ClassicalTrue,                  // a, e, i, Omega, omega, nu
    ClassicalMean,                  // a, e, i, Omega, omega, M (elliptic orbits)
    ModifiedEquinoctial,            // p, f, g, h, k, L, prograde formulas
    ModifiedEquinoctialRetrograde,  // p, f, g, h, k, L, retrograde formulas
};

// Exact, case-sensitive match of "classical_true", "classical_mean",
// "modified_equinoctial" or "modified_equinoctial_retrograde".
std::optional<ElementRepresentation> parse_representation(std::string_view text) noexcept;

// The refusal of any other representation text (a plain ValueError at the
// boundary, not a CoreError).
inline constexpr const char* REPRESENTATION_ERROR =
    "representation must be classical_true, classical_mean, modified_equinoctial, or "
    "modified_equinoctial_retrograde";

using ElementSet = std::array<double, 6>;
// Seconds; absent for an orbit that is not elliptic.
using OrbitalPeriod = std::optional<double>;

class EphemerisProvider {
public:
    virtual ~EphemerisProvider() = default;

    // The body's state at the epoch, in the provider's frame.
    virtual Result<CartesianState> state(double epoch_mjd2000) const = 0;
    // The display name; also the provider text of every Unsupported error.
    virtual const std::string& name() const noexcept = 0;
    virtual BodyConstants body_constants() const noexcept = 0;
    // No provider has accelerations: Unsupported("acceleration") whatever
    // the epoch, without evaluating anything.
    virtual Result<Vector3> acceleration(double epoch_mjd2000) const;

    // The batch forms, one implementation for every provider. `states_serial`
    // runs in order on the calling thread and stops at the first failure;
    // the others follow the batch rule: every epoch is evaluated, the value
    // of each is bit for bit the single-epoch one, and the error of the
    // lowest failing index is the batch's error.
    virtual Result<std::vector<CartesianState>> states_serial(std::span<const double> epochs) const;
    virtual Result<BatchVector<CartesianState>> states(std::span<const double> epochs,
                                                       std::uint64_t workers) const;
    virtual Result<BatchVector<Vector3>> acceleration_batch(std::span<const double> epochs,
                                                            std::uint64_t workers) const;
    virtual Result<BatchVector<OrbitalPeriod>> period_batch(std::span<const double> epochs,
                                                            std::uint64_t workers) const;
    virtual Result<BatchVector<ElementSet>> elements_batch(std::span<const double> epochs,
                                                           ElementRepresentation representation,
                                                           std::uint64_t workers) const;

    // The period of the osculating orbit about central_mu: NonFinite
    // ("epoch_mjd2000") for a non-finite epoch, then Unsupported("central_mu")
    // without a central body, then the state at the epoch; absent when the
    // specific energy is not negative.
    virtual Result<OrbitalPeriod> period(double epoch_mjd2000) const;
    // The osculating elements. Without a central body: the state's error if
    // the state fails, else Unsupported("central_mu"), whatever the
    // representation. Providers with a central body answer themselves.
    virtual Result<ElementSet> elements(double epoch_mjd2000, ElementRepresentation representation) const;

protected:
    CoreError unsupported(const char* capability) const { return CoreError::unsupported(capability, name()); }
};

// NonFinite("epoch_mjd2000") unless the epoch is finite.
Status check_epoch(double epoch_mjd2000);

// The period of the osculating orbit of `state` about mu; absent when the
// specific energy is not negative.
Result<OrbitalPeriod> osculating_period(const CartesianState& state, double mu);

// The index of `name` in `names` after lower-casing only the ASCII letters
// A-Z (every other byte stays), or Invalid("name", "supported names are a,
// b, ..., and z").
Result<std::size_t> match_body_name(std::string_view name, std::span<const std::string_view> names);

}  // namespace orvex
