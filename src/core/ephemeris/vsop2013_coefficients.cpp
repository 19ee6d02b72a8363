/*
 * Scans the coefficient block for one body's term groups, keeps the terms whose amplitude reaches
 * the threshold, and repacks each (variable, power) series into flat arrays.
 * read_vsop2013_coefficients fills first_series_, series_, nonempty_, data_ and arguments_ once;
 * every member function after that only reads them. evaluate passes each non-empty series through
 * series_sum, which calls phase for each term, then combines each variable's power sums in T.
 */
#include "core/ephemeris/vsop2013_coefficients.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/platform.hpp"

namespace orvex {

namespace {

template <class T>
T load(const std::uint8_t* bytes) noexcept {
    // The block is little-endian, like every target we build for.
    static_assert(std::endian::native == std::endian::little);
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The phase (...((0 + phi_i1 m_1) + phi_i2 m_2) ...) of one term, the
// padding slots adding +0; written out for the common widths.
template <std::size_t Width>
double phase(const double* multipliers, const std::uint8_t* indices, std::size_t width, const double* phi) noexcept {
    // psi starts at +0 and adds the products in slot order. A padding slot reads phi[0] = +0 times
    // multiplier 0.0 and so adds +0.
    double psi = 0.0;
    // Width 0 is the runtime-width loop. Other widths unroll the same left-to-right additions at
    // compile time.
    if constexpr (Width == 0) {
        for (std::size_t k = 0; k < width; ++k) psi = psi + phi[indices[k]] * multipliers[k];
    } else {
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            ((psi = psi + phi[indices[K]] * multipliers[K]), ...);
        }(std::make_index_sequence<Width>{});
    }
    return psi;
}

constexpr std::size_t SHORT_SERIES = 4;

// Sum over one series' terms in stored order: s <- (s + S sin psi) + C cos psi.
// A constant term (or a phase that vanishes at this epoch) has psi = +0
// exactly, never -0, whose sine and cosine are 0 and 1 exactly.
// Chunk by chunk: the phases first, then the sines and cosines, then the
// sum, so that no value has to live across the library calls.
template <std::size_t Width>
double series_sum(const double* data, const std::uint8_t* indices, std::size_t count, std::size_t width,
                  const double* phi) noexcept {
    constexpr std::size_t CHUNK = 64;
    // w is the stride of one term: data moves by 2 + w doubles (S, C, then the multipliers) and
    // indices moves by w bytes. With width 3, term i's S is at data[5 i].
    const std::size_t w = Width ? Width : width;
    double s = 0.0;
    if (count <= SHORT_SERIES) {
        // Too short to pay for the staging.
        for (std::size_t i = 0; i < count; ++i, data += 2 + w, indices += w) {
            const double psi = phase<Width>(data + 2, indices, w, phi);
            double sine = 0.0, cosine = 1.0;
            // The zero test skips the library call and gives sine 0 and cosine 1 exactly, so a
            // constant term adds exactly its C amplitude.
            if (psi != 0.0) platform::sin_cos(psi, sine, cosine);
            s = (s + data[0] * sine) + data[1] * cosine;
        }
        return s;
    }
    double psi[CHUNK], sine[CHUNK], cosine[CHUNK];
    for (std::size_t first = 0; first < count; first += CHUNK) {
        const std::size_t n = std::min(CHUNK, count - first);
        for (std::size_t i = 0; i < n; ++i) psi[i] = phase<Width>(data + (2 + w) * i + 2, indices + w * i, w, phi);
        for (std::size_t i = 0; i < n; ++i) {
            if (psi[i] != 0.0) {
                platform::sin_cos(psi[i], sine[i], cosine[i]);
            } else {
                sine[i] = 0.0;
                cosine[i] = 1.0;
            }
        }
        // Summing keeps the stored term order with the same expression as the short path, so
        // splitting into chunks does not change the result.
        for (std::size_t i = 0; i < n; ++i, data += 2 + w) s = (s + data[0] * sine[i]) + data[1] * cosine[i];
        indices += w * n;
    }
    return s;
}

}  // namespace

// The record groups multipliers by stored size, not by argument order. It holds nine int8 for
// arguments 0-8, three int8 for 14-16, four int16 for 9-12 and one int32 for 13, then S at byte 24
// and C at byte 32.
Vsop2013Term decode_vsop2013_record(const std::uint8_t* record) noexcept {
    Vsop2013Term term;
    for (std::size_t j = 0; j < 9; ++j) term.multipliers[j] = load<std::int8_t>(record + j);
    for (std::size_t j = 0; j < 3; ++j) term.multipliers[14 + j] = load<std::int8_t>(record + 9 + j);
    for (std::size_t j = 0; j < 4; ++j) term.multipliers[9 + j] = load<std::int16_t>(record + 12 + 2 * j);
    term.multipliers[13] = load<std::int32_t>(record + 20);
    term.s = load<double>(record + 24);
    term.c = load<double>(record + 32);
    return term;
}

void Vsop2013Coefficients::evaluate(const std::array<double, VSOP2013_ARGUMENTS + 1>& arguments, double t,
                                    std::array<double, VSOP2013_VARIABLES>& values) const noexcept {
    // Sums of the series that kept terms; the others are 0.
    std::array<double, MAXIMUM_SERIES> sums;
    // A power is one byte, so each variable has at most 256 series and series_ fits in sums.
    // Series left empty keep 0 and add nothing to Horner's rule.
    std::fill_n(sums.begin(), series_.size(), 0.0);
    for (const std::uint32_t index : nonempty_) {
        const Series& series = series_[index];
        const double* data = data_.data() + series.data;
        const std::uint8_t* indices = arguments_.data() + series.arguments;
        const double* phi = arguments.data();
        double s;
        switch (series.width) {
            case 1: s = series_sum<1>(data, indices, series.count, 1, phi); break;
            case 2: s = series_sum<2>(data, indices, series.count, 2, phi); break;
            case 3: s = series_sum<3>(data, indices, series.count, 3, phi); break;
            case 4: s = series_sum<4>(data, indices, series.count, 4, phi); break;
            case 5: s = series_sum<5>(data, indices, series.count, 5, phi); break;
            default: s = series_sum<0>(data, indices, series.count, series.width, phi); break;
        }
        sums[index] = s;
    }
    // Horner's rule in T, from the highest power down.
    for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
        double value = 0.0;
        // p runs from the variable's last series down to its first, and the post-decrement test
        // also ends cleanly when first_series_[v] is 0. For sums s0, s1, s2 the loop gives s2,
        // then s2 t + s1, then (s2 t + s1) t + s0.
        for (std::size_t p = first_series_[v + 1]; p-- > first_series_[v];) value = t * value + sums[p];
        values[v] = value;
    }
}

std::size_t Vsop2013Coefficients::term_count(std::size_t variable, std::size_t power) const noexcept {
    return series_[first_series_[variable] + power].count;
}

std::size_t Vsop2013Coefficients::term_count() const noexcept {
    std::size_t total = 0;
    for (const Series& series : series_) total += series.count;
    return total;
}

Vsop2013Term Vsop2013Coefficients::term(std::size_t variable, std::size_t power, std::size_t index) const noexcept {
    const Series& series = series_[first_series_[variable] + power];
    const double* data = data_.data() + series.data + index * (2 + series.width);
    const std::uint8_t* indices = arguments_.data() + series.arguments + index * series.width;
    Vsop2013Term term;
    term.s = data[0];
    term.c = data[1];
    for (std::size_t k = 0; k < series.width; ++k) {
        // Padding slots carry argument 0 and are skipped. Each stored multiplier came from an
        // int32, so the cast back returns the decoded value.
        if (indices[k] != 0) term.multipliers[indices[k] - 1] = static_cast<std::int32_t>(data[2 + k]);
    }
    return term;
}

Result<std::shared_ptr<const Vsop2013Coefficients>> read_vsop2013_coefficients(std::span<const std::uint8_t> block,
                                                                               unsigned body, double threshold) {
    // Retained terms by variable and power, in stored order.
    std::array<std::vector<std::vector<Vsop2013Term>>, VSOP2013_VARIABLES> found;
    const std::uint64_t size = block.size();
    // Groups start right after the block header. The block is accepted only if its last group ends
    // exactly at the block's end.
    std::uint64_t position = VSOP2013_HEADER_BYTES;
    for (;;) {
        // Fails for a block shorter than 32 bytes, or when 1 to 7 bytes are left after a group.
        if (position + VSOP2013_GROUP_HEADER_BYTES > size) {
            return CoreError::dataset_unavailable("VSOP2013 embedded coefficient range");
        }
        const std::uint8_t* header = block.data() + position;
        const unsigned group_body = header[0];
        const unsigned variable = header[1];
        const unsigned power = header[2];
        const std::uint64_t count = load<std::uint32_t>(header + 4);
        if (group_body < 1 || group_body > 9 || variable < 1 || variable > VSOP2013_VARIABLES) {
            return CoreError::dataset_unavailable("VSOP2013 embedded coefficient group");
        }
        // At most 8 + 40 (2^32 - 1) bytes past a position inside the block: no overflow.
        const std::uint64_t records = position + VSOP2013_GROUP_HEADER_BYTES;
        // A group at position 24 with 3 records ends at 24 + 8 + 3 * 40 = 152. Groups of other
        // bodies are bounds-checked this way but not decoded.
        const std::uint64_t end = records + VSOP2013_RECORD_BYTES * count;
        if (end > size) return CoreError::dataset_unavailable("VSOP2013 embedded coefficient range");
        if (group_body == body) {
            auto& series = found[variable - 1];
            // Powers may come in any order or with gaps. Resizing leaves empty lists for the
            // missing powers, so a series stays at first_series_[v] + power. A repeated (variable,
            // power) group appends to the same list.
            if (series.size() <= power) series.resize(power + 1);
            auto& terms = series[power];
            for (std::uint64_t i = 0; i < count; ++i) {
                const Vsop2013Term term = decode_vsop2013_record(block.data() + records + VSOP2013_RECORD_BYTES * i);
                // A term whose amplitude equals the threshold is kept.
                if (std::hypot(term.s, term.c) >= threshold) terms.push_back(term);
            }
        }
        if (end == size) break;
        position = end;
    }
    for (const auto& series : found) {
        // A variable with no group for the body fails here. A group whose terms all fall below the
        // threshold still counts and gives an empty series.
        if (series.empty()) return CoreError::dataset_unavailable("VSOP2013 embedded coefficients");
    }

    // Pack: per series, the non-zero multipliers of each term in argument
    // order, padded with argument 0 (+0) to the series' widest term.
    auto packed = std::make_shared<Vsop2013Coefficients>();
    for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
        packed->first_series_[v] = packed->series_.size();
        for (const auto& terms : found[v]) {
            // Width starts at 1, so a series made only of constant terms gets one padding slot per
            // term. That slot reads the +0 argument.
            std::size_t width = 1;
            for (const Vsop2013Term& term : terms) {
                const auto nonzero = std::count_if(term.multipliers.begin(), term.multipliers.end(),
                                                   [](std::int32_t m) { return m != 0; });
                width = std::max(width, static_cast<std::size_t>(nonzero));
            }
            Vsop2013Coefficients::Series series;
            series.count = static_cast<std::uint32_t>(terms.size());
            series.width = static_cast<std::uint32_t>(width);
            series.data = packed->data_.size();
            series.arguments = packed->arguments_.size();
            for (const Vsop2013Term& term : terms) {
                packed->data_.push_back(term.s);
                packed->data_.push_back(term.c);
                std::size_t used = 0;
                for (std::size_t j = 0; j < VSOP2013_ARGUMENTS; ++j) {
                    if (term.multipliers[j] == 0) continue;
                    packed->data_.push_back(static_cast<double>(term.multipliers[j]));
                    packed->arguments_.push_back(static_cast<std::uint8_t>(j + 1));
                    ++used;
                }
                for (; used < width; ++used) {
                    packed->data_.push_back(0.0);
                    packed->arguments_.push_back(0);
                }
            }
            // Only series with retained terms enter nonempty_, in increasing index order. Empty
            // series keep their place in series_ so the power indexing still holds.
            if (series.count > 0) packed->nonempty_.push_back(static_cast<std::uint32_t>(packed->series_.size()));
            packed->series_.push_back(series);
        }
    }
    // This closing entry lets powers(v) and the Horner loop read first_series_[v + 1] for the last
    // variable too.
    packed->first_series_[VSOP2013_VARIABLES] = packed->series_.size();
    return std::shared_ptr<const Vsop2013Coefficients>(std::move(packed));
}

}  // namespace orvex
