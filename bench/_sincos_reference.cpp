// The trigonometry that a VSOP2013 evaluation cannot avoid: one sincos per
// retained term, timed alone on the very phases the series produce.
//
//   _sincos_reference BODY THRESHOLD EPOCHS_FILE
//
// EPOCHS_FILE holds float64 epochs (days since MJD2000). Prints the number
// of phases and the best time per sincos in nanoseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/ephemeris/vsop2013_block.hpp"
#include "core/ephemeris/vsop2013_coefficients.hpp"

using namespace orvex;

// Only binary doubles are read: each full 8-byte read adds one epoch, and any trailing partial
// value is ignored.
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const unsigned body = static_cast<unsigned>(std::atoi(argv[1]));
    const double threshold = std::atof(argv[2]);
    std::vector<double> epochs;
    std::FILE* file = std::fopen(argv[3], "rb");
    if (!file) return 2;
    double epoch;
    while (std::fread(&epoch, sizeof epoch, 1, file) == 1) epochs.push_back(epoch);
    std::fclose(file);

    // Each epoch gives seventeen angles phi[j] = B[j] T + A[j], which are linear in T; the term
    // multipliers combine them into phases.
    constexpr double A[17] = {4.402608631669, 3.176134461576, 1.753470369433, 6.203500014141, 4.09136000305,
                              1.713740719173, 5.598641292287, 2.805136360408, 2.32698973462, 0.599546107035,
                              0.874018510107, 5.481225395663, 5.311897933164, 0.0, 5.19846640063,
                              1.62790513602, 2.35555563875};
    constexpr double B[17] = {26087.90314068555, 10213.28554743445, 6283.075850353215, 3340.612434145457,
                              1731.170452721855, 1704.450855027201, 1428.948917844273, 1364.75651362999,
                              1361.923207632842, 529.690961562325, 213.299086108488, 74.781659030778,
                              38.132972226125, 0.3595362285049309, 77713.7714481804, 84334.6615717837,
                              83286.9142477147};
    // Terms are gathered variable by variable, power by power, and index by index, and this order
    // sets the order of the phases.
    const auto coefficients = *read_vsop2013_coefficients(vsop2013_embedded_block(), body, threshold);
    std::vector<Vsop2013Term> terms;
    for (std::size_t v = 0; v < VSOP2013_VARIABLES; ++v) {
        for (std::size_t p = 0; p < coefficients->powers(v); ++p) {
            for (std::size_t i = 0; i < coefficients->term_count(v, p); ++i) terms.push_back(coefficients->term(v, p, i));
        }
    }
    // In evaluation order: epoch by epoch, term by term.
    std::vector<double> phases;
    // There is one phase per (epoch, term) pair; for example, 10 epochs and 1000 retained terms
    // give 10000 phases.
    phases.reserve(epochs.size() * terms.size());
    for (const double t : epochs) {
        // As a worked value, t = 0.5 gives T = 0, so phi[j] = A[j]; t = 365250.5 gives T = 1.
        const double T = (t - 0.5) / 365250.0;
        double phi[17];
        for (int j = 0; j < 17; ++j) phi[j] = B[j] * T + A[j];
        for (const Vsop2013Term& term : terms) {
            double psi = 0.0;
            // The sum starts from zero and runs left to right over j, so each phase gets one fixed
            // rounding.
            for (int j = 0; j < 17; ++j) psi = psi + phi[j] * term.multipliers[j];
            phases.push_back(psi);
        }
    }
    double best = 1e300, sink = 0.0;
    // The minimum over five passes is kept, so a slow pass does not count.
    for (int repeat = 0; repeat < 5; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        for (const double psi : phases) {
            double s, c;
            ::sincos(psi, &s, &c);
            // The products go into sink, which is printed, so each sincos result is used by the
            // output.
            sink += s * c;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The time per call is the best pass divided by the phase count, scaled from seconds to
    // nanoseconds.
    std::printf("%zu %.4f %g\n", phases.size(), best / static_cast<double>(phases.size()) * 1e9, sink);
}
