// The VSOP2013 series of one body, read from the embedded coefficient block
// and truncated at an amplitude threshold.
//
// The block (vsop2013.bin, see vsop2013_data.md) is a 24-byte header and then
// groups back to back: an 8-byte group header (body 1-9, variable 1-6, power
// of time, reserved, u32 record count) and its 40-byte term records. All
// fields are little-endian and unaligned; they are read with memcpy.
//
// In memory each series (variable, power) keeps only the non-zero multipliers
// of its terms, padded to the widest term of the series, so a phase costs a
// few products rather than seventeen. Leaving out a zero multiplier leaves the
// phase unchanged to the last bit: the running sum starts at +0 and so is
// never -0, and every argument is finite at a finite epoch (|T| < 5e302), so
// the omitted products are exact zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace orvex {

// Index order: the body index is the position plus one.
inline constexpr std::array<std::string_view, 9> VSOP2013_SUPPORTED_BODIES = {
    "mercury", "venus", "earth_moon", "mars", "jupiter", "saturn", "uranus", "neptune", "pluto"};

// The smallest amplitude kept in the block.
inline constexpr double VSOP2013_MINIMUM_THRESHOLD = 1e-9;

inline constexpr std::size_t VSOP2013_VARIABLES = 6;   // a, lambda, k, h, q, p
inline constexpr std::size_t VSOP2013_ARGUMENTS = 17;  // in the published order
inline constexpr std::size_t VSOP2013_HEADER_BYTES = 24;
inline constexpr std::size_t VSOP2013_GROUP_HEADER_BYTES = 8;
inline constexpr std::size_t VSOP2013_RECORD_BYTES = 40;

// One term as the block stores it: sine and cosine amplitudes and the 17
// multipliers in argument order.
struct Vsop2013Term {
    double s = 0.0;
    double c = 0.0;
    std::array<std::int32_t, VSOP2013_ARGUMENTS> multipliers{};
};

// Decodes the record starting at `record` (40 bytes, any alignment).
Vsop2013Term decode_vsop2013_record(const std::uint8_t* record) noexcept;

class Vsop2013Coefficients {
public:
    // One series sum per variable and power: phases from the 18 entries of
    // `arguments` (entry 0 is +0, entries 1-17 the fundamental arguments),
    // then Horner's rule in T. Writes a, lambda, k, h, q, p.
    void evaluate(const std::array<double, VSOP2013_ARGUMENTS + 1>& arguments, double t,
                  std::array<double, VSOP2013_VARIABLES>& values) const noexcept;

    // Inspection (tests, benchmarks).
    std::size_t powers(std::size_t variable) const noexcept { return first_series_[variable + 1] - first_series_[variable]; }
    std::size_t term_count(std::size_t variable, std::size_t power) const noexcept;
    std::size_t term_count() const noexcept;
    Vsop2013Term term(std::size_t variable, std::size_t power, std::size_t index) const noexcept;

private:
    friend Result<std::shared_ptr<const Vsop2013Coefficients>> read_vsop2013_coefficients(
        std::span<const std::uint8_t>, unsigned, double);

    struct Series {
        std::uint32_t count = 0;     // terms
        std::uint32_t width = 0;     // multiplier slots per term, 1 to 17
        std::size_t data = 0;        // first double: per term S, C, then `width` multipliers
        std::size_t arguments = 0;   // first argument index: `width` per term
    };

    // A power is one byte in the block.
    static constexpr std::size_t MAXIMUM_SERIES = VSOP2013_VARIABLES * 256;

    // Series of variable v are series_[first_series_[v] .. first_series_[v + 1]), by power.
    std::array<std::size_t, VSOP2013_VARIABLES + 1> first_series_{};
    std::vector<Series> series_;
    std::vector<std::uint32_t> nonempty_;  // indices of the series with terms
    std::vector<double> data_;
    std::vector<std::uint8_t> arguments_;
};

// The series of body `body` (1-9) with every term of amplitude
// hypot(S, C) >= threshold, scanned from `block`. Fails with
// DatasetUnavailable for a block cut short ("... coefficient range"), a group
// header out of range ("... coefficient group"), or a variable without any
// group for the body ("... coefficients").
Result<std::shared_ptr<const Vsop2013Coefficients>> read_vsop2013_coefficients(
    std::span<const std::uint8_t> block, unsigned body, double threshold);

}  // namespace orvex
