// The VSOP2013 reader on the embedded block and on small synthetic blocks,
// and the packed series sums against the plain seventeen-product phases.
// Prints one line per check; argv[1] receives a copy of the embedded block.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/ephemeris/vsop2013.hpp"
#include "core/ephemeris/vsop2013_block.hpp"

using namespace orvex;

namespace {

// A block under construction: the header, then groups.
struct Block {
    std::vector<std::uint8_t> bytes{'O', 'X', 'V', 'S', 'O', 'P', '1', '3'};
    Block() {
        put<std::uint32_t>(1);
        put<double>(1e-9);
        put<std::uint32_t>(54);
    }
    template <class T>
    void put(T value) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    void group(unsigned body, unsigned variable, unsigned power, std::uint32_t count) {
        bytes.push_back(static_cast<std::uint8_t>(body));
        bytes.push_back(static_cast<std::uint8_t>(variable));
        bytes.push_back(static_cast<std::uint8_t>(power));
        bytes.push_back(0);
        put<std::uint32_t>(count);
    }
    void record(const Vsop2013Term& t) {
        for (int j = 0; j < 9; ++j) put<std::int8_t>(static_cast<std::int8_t>(t.multipliers[j]));
        for (int j = 14; j < 17; ++j) put<std::int8_t>(static_cast<std::int8_t>(t.multipliers[j]));
        for (int j = 9; j < 13; ++j) put<std::int16_t>(static_cast<std::int16_t>(t.multipliers[j]));
        put<std::int32_t>(t.multipliers[13]);
        put<double>(t.s);
        put<double>(t.c);
    }
    // One group with one term (amplitude 1, phase argument `variable`) per variable.
    void simple_body(unsigned body, unsigned variables = 6) {
        for (unsigned v = 1; v <= variables; ++v) {
            group(body, v, 0, 1);
            Vsop2013Term t;
            t.s = 0.5;
            t.c = 1.0;
            t.multipliers[v - 1] = static_cast<std::int32_t>(v);
            record(t);
        }
    }
};

std::string read(std::span<const std::uint8_t> block, unsigned body, double threshold) {
    const auto result = read_vsop2013_coefficients(block, body, threshold);
    if (!result.ok()) return result.error().display();
    const Vsop2013Coefficients& c = **result;
    std::string out = "ok";
    for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
        out += " ";
        for (std::size_t p = 0; p < c.powers(v); ++p) out += (p ? "," : "") + std::to_string(c.term_count(v, p));
    }
    return out;
}

// The series sums as written out in full: every one of the 17 products.
std::array<double, VSOP2013_VARIABLES> plain_sums(std::span<const std::uint8_t> block, unsigned body,
                                                  double threshold,
                                                  const std::array<double, VSOP2013_ARGUMENTS + 1>& phi, double t) {
    const auto c = *read_vsop2013_coefficients(block, body, threshold);
    std::array<double, VSOP2013_VARIABLES> values{};
    for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
        double value = 0.0;
        for (std::size_t p = c->powers(v); p-- > 0;) {
            double s = 0.0;
            for (std::size_t i = 0; i < c->term_count(v, p); ++i) {
                const Vsop2013Term term = c->term(v, p, i);
                double psi = 0.0;
                for (std::size_t j = 0; j < VSOP2013_ARGUMENTS; ++j) {
                    psi = psi + phi[j + 1] * static_cast<double>(term.multipliers[j]);
                }
                s = (s + term.s * std::sin(psi)) + term.c * std::cos(psi);
            }
            value = t * value + s;
        }
        values[v] = value;
    }
    return values;
}

bool same_sums(std::span<const std::uint8_t> block, unsigned body, double threshold, double t) {
    std::array<double, VSOP2013_ARGUMENTS + 1> phi{};
    for (std::size_t j = 1; j <= VSOP2013_ARGUMENTS; ++j) phi[j] = 0.37 * static_cast<double>(j) * t + 0.1 * j;
    phi[14] = 0.3595362285049309 * t;  // exactly +0 at t = 0, as mu is at J2000.0
    std::array<double, VSOP2013_VARIABLES> packed;
    (*read_vsop2013_coefficients(block, body, threshold))->evaluate(phi, t, packed);
    const auto plain = plain_sums(block, body, threshold, phi, t);
    return std::memcmp(packed.data(), plain.data(), sizeof packed) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The embedded block: a copy for the caller's hash, then its layout.
    const auto embedded = vsop2013_embedded_block();
    std::printf("size %zu\n", embedded.size());
    if (argc > 1) {
        std::FILE* out = std::fopen(argv[1], "wb");
        std::fwrite(embedded.data(), 1, embedded.size(), out);
        std::fclose(out);
    }
    std::size_t groups = 0, empty = 0, records = 0, bytes = VSOP2013_HEADER_BYTES;
    for (unsigned body = 1; body <= 9; ++body) {
        const auto all = *read_vsop2013_coefficients(embedded, body, 1e-9);
        const auto cut = *read_vsop2013_coefficients(embedded, body, 1e-5);
        std::size_t body_groups = 0;
        std::string powers;
        for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
            body_groups += all->powers(v);
            powers += (v ? "," : "") + std::to_string(all->powers(v));
            for (std::size_t p = 0; p < all->powers(v); ++p) empty += all->term_count(v, p) == 0;
        }
        const std::size_t body_bytes = 8 * body_groups + 40 * all->term_count();
        std::printf("body %u: %zu %zu %zu %s %zu\n", body, body_groups, all->term_count(), body_bytes, powers.c_str(),
                    cut->term_count());
        groups += body_groups;
        records += all->term_count();
        bytes += body_bytes;
    }
    std::printf("total %zu %zu %zu %zu\n", groups, empty, records, bytes);
    std::printf("above every amplitude: %s\n", read(embedded, 3, 1e300).c_str());

    // Telling rows and the constant terms that open the power-0 series.
    const auto mercury = *read_vsop2013_coefficients(embedded, 1, 1e-9);
    const auto emb = *read_vsop2013_coefficients(embedded, 3, 1e-9);
    std::printf("%.17g %.17g\n", mercury->term(0, 0, 0).s, mercury->term(0, 0, 0).c);
    std::printf("%.17g %.17g\n", emb->term(1, 1, 0).s, emb->term(1, 1, 0).c);
    std::string opening;
    for (unsigned body = 1; body <= 9; ++body) {
        const auto c = *read_vsop2013_coefficients(embedded, body, 1e-9);
        for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
            const Vsop2013Term t = c->term(v, 0, 0);
            bool constant = t.s == 0.0;
            for (const std::int32_t m : t.multipliers) constant = constant && m == 0;
            if (!constant) opening += " " + std::to_string(body) + ":" + std::to_string(v + 1);
        }
    }
    std::printf("not constant:%s\n", opening.c_str());
    // The widest fields decode sign-extended: the largest mu multiplier, and
    // the extremes of the 8- and 16-bit fields.
    std::int32_t mu_max = 0, small_min = 0, small_max = 0, wide_min = 0, wide_max = 0;
    for (unsigned body = 1; body <= 9; ++body) {
        const auto c = *read_vsop2013_coefficients(embedded, body, 1e-9);
        for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
            for (std::size_t p = 0; p < c->powers(v); ++p) {
                for (std::size_t i = 0; i < c->term_count(v, p); ++i) {
                    const Vsop2013Term t = c->term(v, p, i);
                    mu_max = std::max(mu_max, t.multipliers[13]);
                    for (int j : {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16}) {
                        small_min = std::min(small_min, t.multipliers[j]);
                        small_max = std::max(small_max, t.multipliers[j]);
                    }
                    for (int j = 9; j < 13; ++j) {
                        wide_min = std::min(wide_min, t.multipliers[j]);
                        wide_max = std::max(wide_max, t.multipliers[j]);
                    }
                }
            }
        }
    }
    std::printf("fields %d %d %d %d %d\n", small_min, small_max, wide_min, wide_max, mu_max);
    // The smallest amplitude in the block, as a threshold and just above it.
    const double smallest = 1.0000475580147413e-9;
    std::size_t at = 0, above = 0;
    for (unsigned body = 1; body <= 9; ++body) {
        at += (*read_vsop2013_coefficients(embedded, body, smallest))->term_count();
        above += (*read_vsop2013_coefficients(embedded, body, std::nextafter(smallest, 1.0)))->term_count();
    }
    std::printf("smallest %zu %zu\n", at, above);

    // Synthetic blocks.
    Block good;
    good.simple_body(2);
    good.simple_body(1);
    good.group(1, 6, 1, 0);  // an empty group still lengthens the series
    good.group(1, 2, 0, 1);  // a repeated group appends to the same list
    good.record(Vsop2013Term{0.0, 2e-9, {}});
    good.simple_body(3);
    std::printf("%s\n", read(good.bytes, 1, 1e-9).c_str());
    std::printf("%s\n", read(good.bytes, 1, 3e-9).c_str());  // the small term is dropped
    std::printf("%s\n", read(good.bytes, 3, 1e-9).c_str());

    auto cut = good.bytes;
    cut.pop_back();  // the last record ends beyond the block
    std::printf("%s\n", read(cut, 1, 1e-9).c_str());
    std::printf("%s\n", read(cut, 3, 1e-9).c_str());
    auto tail = good.bytes;
    tail.insert(tail.end(), {1, 1, 0});  // a trailing piece shorter than a group header
    std::printf("%s\n", read(tail, 1, 1e-9).c_str());
    Block overlong;  // another body's record count runs past the end
    overlong.simple_body(1);
    overlong.group(4, 1, 0, 0xFFFFFFFFu);
    std::printf("%s\n", read(overlong.bytes, 1, 1e-9).c_str());
    std::printf("%s\n", read(std::span<const std::uint8_t>(good.bytes).first(24), 1, 1e-9).c_str());
    std::printf("%s\n", read(std::span<const std::uint8_t>(good.bytes).first(10), 1, 1e-9).c_str());

    for (const auto& [body, variable] : {std::pair{0u, 1u}, {10u, 1u}, {1u, 0u}, {1u, 7u}}) {
        Block bad;  // tested for every group, also after the body's own
        bad.simple_body(1);
        bad.group(body, variable, 0, 0);
        std::printf("%s\n", read(bad.bytes, 1, 1e-9).c_str());
    }

    Block missing;
    missing.simple_body(1, 5);
    missing.simple_body(2);
    std::printf("%s\n", read(missing.bytes, 1, 1e-9).c_str());
    std::printf("%s\n", read(missing.bytes, 2, 1e-9).c_str());
    std::printf("%s\n", read(missing.bytes, 5, 1e-9).c_str());

    // The planet: checks before the scan, in order.
    for (const auto& [name, threshold] : {std::pair{"earth", 0.0}, {"mars", std::nan("")}, {"Venus", 1e-9}}) {
        const auto planet = Vsop2013Planet::create(good.bytes, name, threshold);
        std::printf("%s\n", planet.ok() ? planet->name().c_str() : planet.error().display().c_str());
    }

    // Packed sums equal the seventeen-product sums bit for bit: random terms
    // of up to 17 non-zero multipliers, and the embedded series.
    Block wide;
    std::mt19937_64 rng(2013);
    std::uniform_int_distribution<int> pick(-40, 40), zero(0, 2);
    std::uniform_real_distribution<double> amplitude(-1.0, 1.0);
    for (unsigned v = 1; v <= 6; ++v) {
        for (unsigned p = 0; p < 3; ++p) {
            const std::uint32_t n = 5 + v * 7 + p;
            wide.group(1, v, p, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                Vsop2013Term t;
                t.s = amplitude(rng);
                t.c = amplitude(rng);
                const int zeros = i % 4 == 0 ? 0 : zero(rng);  // some terms use all 17 arguments
                for (auto& m : t.multipliers) m = zero(rng) < zeros ? 0 : pick(rng);
                wide.record(t);
            }
        }
    }
    bool all_same = true;
    for (const double t : {0.0, -0.37, 1.25e-3, 2.5}) {
        all_same = all_same && same_sums(wide.bytes, 1, 1e-9, t);
        for (unsigned body = 1; body <= 9; ++body) all_same = all_same && same_sums(embedded, body, 1e-9, t);
    }
    std::printf("packed sums exact %d\n", all_same);
}
