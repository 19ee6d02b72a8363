/*
 * Supplies the parts of the provider interface that every provider shares. It parses
 * representation names, checks epochs and matches body names case-insensitively. The batch methods
 * apply a single-epoch virtual to each epoch through `batch_map`. `period` and `elements` also
 * have base forms built only on `state` and `body_constants`. `osculating_period` is the
 * energy-based period formula that `period` and the Keplerian override both reach.
 */
#include "core/ephemeris/provider.hpp"

#include <cmath>

#include "core/constants.hpp"

namespace orvex {

namespace {

using constants::TWO_PI;

// One single-epoch operation over all epochs under the batch rule.
template <class T, class F>
Result<BatchVector<T>> over_epochs(std::span<const double> epochs, std::uint64_t workers, F&& f) {
    // Each index i is mapped to the single-epoch call on epochs[i]. How work is split and which
    // error wins is left to `batch_map`.
    return batch_map<T>(epochs.size(), workers, [&](std::size_t i) { return f(epochs[i]); });
}

}  // namespace

std::optional<ElementRepresentation> parse_representation(std::string_view text) noexcept {
    if (text == "classical_true") return ElementRepresentation::ClassicalTrue;
    if (text == "classical_mean") return ElementRepresentation::ClassicalMean;
    if (text == "modified_equinoctial") return ElementRepresentation::ModifiedEquinoctial;
    if (text == "modified_equinoctial_retrograde") return ElementRepresentation::ModifiedEquinoctialRetrograde;
    return std::nullopt;
}

Status check_epoch(double epoch_mjd2000) {
    if (!std::isfinite(epoch_mjd2000)) return CoreError::non_finite("epoch_mjd2000");
    return ok_status();
}

// Only A-Z are folded, then the whole key must equal a name exactly. For example "EARTH" becomes
// "earth", index 2 of the JPL list. The failure text for names a, b, c reads "supported names are
// a, b, and c".
Result<std::size_t> match_body_name(std::string_view name, std::span<const std::string_view> names) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == key) return i;
    }
    std::string reason = "supported names are ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator before the last name is ", and ", before the others ", ". So two names
        // give "a, and b", and one name gives "a" alone.
        if (i > 0) reason += i + 1 == names.size() ? ", and " : ", ";
        reason += names[i];
    }
    return CoreError::invalid("name", std::move(reason));
}

Result<Vector3> EphemerisProvider::acceleration(double) const { return unsupported("acceleration"); }

// Results are appended in epoch order, and the first failing state ends the loop with its error,
// so later epochs are never evaluated.
Result<std::vector<CartesianState>> EphemerisProvider::states_serial(std::span<const double> epochs) const {
    std::vector<CartesianState> out;
    out.reserve(epochs.size());
    for (const double t : epochs) {
        ORVEX_TRY(const CartesianState s, state(t));
        out.push_back(s);
    }
    return out;
}

Result<BatchVector<CartesianState>> EphemerisProvider::states(std::span<const double> epochs,
                                                              std::uint64_t workers) const {
    return over_epochs<CartesianState>(epochs, workers, [this](double t) { return state(t); });
}

Result<BatchVector<Vector3>> EphemerisProvider::acceleration_batch(std::span<const double> epochs,
                                                                   std::uint64_t workers) const {
    return over_epochs<Vector3>(epochs, workers, [this](double t) { return acceleration(t); });
}

Result<BatchVector<OrbitalPeriod>> EphemerisProvider::period_batch(std::span<const double> epochs,
                                                                   std::uint64_t workers) const {
    return over_epochs<OrbitalPeriod>(epochs, workers, [this](double t) { return period(t); });
}

Result<BatchVector<ElementSet>> EphemerisProvider::elements_batch(std::span<const double> epochs,
                                                                  ElementRepresentation representation,
                                                                  std::uint64_t workers) const {
    return over_epochs<ElementSet>(epochs, workers,
                                   [this, representation](double t) { return elements(t, representation); });
}

// The order of checks fixes which error a caller sees: the epoch first, then the missing central
// body, then the state's own error.
Result<OrbitalPeriod> EphemerisProvider::period(double epoch_mjd2000) const {
    ORVEX_CHECK(check_epoch(epoch_mjd2000));
    const std::optional<double> central_mu = body_constants().central_mu;
    if (!central_mu) return unsupported("central_mu");
    ORVEX_TRY(const CartesianState s, state(epoch_mjd2000));
    return osculating_period(s, *central_mu);
}

// Specific energy is v^2/2 - mu/r; a non-negative value gives an absent period. Otherwise a = -mu
// / (2 energy) and T = 2 pi sqrt(a^3 / mu). With mu = 1, r = 1 and v = 1, the energy is -0.5, a =
// 1 and T = 2 pi.
Result<OrbitalPeriod> osculating_period(const CartesianState& s, double mu) {
    ORVEX_TRY(const double r, norm({s[0], s[1], s[2]}));
    const double energy = (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]) * 0.5 - mu / r;
    if (energy >= 0.0) return OrbitalPeriod{};
    const double a = -mu / (2.0 * energy);
    const double period = std::sqrt(a * (a * a) / mu) * TWO_PI;
    // A bound orbit whose period a double cannot hold.
    if (!std::isfinite(period)) return CoreError::overflow("period");
    return OrbitalPeriod{period};
}

// The state is evaluated only for its error; a successful state is discarded and Unsupported is
// returned.
Result<ElementSet> EphemerisProvider::elements(double epoch_mjd2000, ElementRepresentation) const {
    ORVEX_CHECK(state(epoch_mjd2000));
    return unsupported("central_mu");
}

}  // namespace orvex
