// The Dual<7> state Jacobian of both Pontryagin systems against central
// differences of the double evaluation, the value bits of the two
// evaluations, the dynamics' quotient against the dual rule it shortens, and
// the check order of the right-hand sides at a non-finite time, which Python
// (always at time 0) cannot reach. (The split of the model checks is held
// for every model by model_contract.cpp.)
//
// Prints: "values <same|differ>", "jacobian <worst relative error>",
// "quotient <mismatches> of <cases>", then one line per check.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/double_double.hpp"
#include "core/dynamics/models.hpp"

using namespace orvex;

namespace {

template <class T>
std::array<T, 7> state_dynamics(bool cartesian, const std::array<T, 7>& x, const PontryaginParameters& parameters,
                                const PontryaginControl& control) {
    return cartesian ? cartesian_state_dynamics(x, parameters, control)
                     : equinoctial_state_dynamics(x, parameters, control);
}

// Scalar<Dual7>::quotient(c, b) against c / b over special values of c, of
// b's value and of its partials: every bit, NaNs included.
void check_quotient() {
    const double inf = INFINITY, nan = std::nan("");
    const double values[] = {0.0, -0.0, 1.0, -1.5, 1e-300, -1e-170, 1e170, -1e300, inf, -inf, nan, 5e-324};
    long mismatches = 0, cases = 0;
    for (double c : values) {
        for (double v : values) {
            for (std::size_t shift = 0; shift < std::size(values); ++shift) {
                Dual7 b = Dual7::constant(v);
                for (std::size_t j = 0; j < 7; ++j) b.partials[j] = values[(shift + j) % std::size(values)];
                const Dual7 fast = pontryagin_detail::Scalar<Dual7>::quotient(c, b);
                const Dual7 rule = c / b;
                bool same = same_bits(fast.value, rule.value);
                for (std::size_t j = 0; j < 7; ++j) same = same && same_bits(fast.partials[j], rule.partials[j]);
                mismatches += same ? 0 : 1;
                ++cases;
            }
        }
    }
    std::printf("quotient %ld of %ld\n", mismatches, cases);
}

void print_status(const Status& status) {
    std::puts(status.ok() ? "ok" : status.error().display().c_str());
}

}  // namespace

int main() {
    std::mt19937_64 generator(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const PontryaginParameters parameters = PontryaginParameters::from_list(MassOptimalList{1.3, 0.2, 0.9, 0.1, 1.0});
    bool same_values = true;
    double worst = 0.0;
    for (int trial = 0; trial < 400; ++trial) {
        const bool cartesian = trial % 2 == 0;
        std::array<double, 7> x;
        if (cartesian) {
            for (std::size_t i = 0; i < 6; ++i) x[i] = unit(generator);
            x[0] += 1.5;
        } else {
            x = {1.0 + 0.5 * unit(generator), 0.3 * unit(generator), 0.3 * unit(generator), 0.4 * unit(generator),
                 0.4 * unit(generator), 3.0 * unit(generator), 0.0};
        }
        x[6] = 1.0 + 0.5 * unit(generator);
        const double dx = unit(generator), dy = unit(generator), dz = unit(generator);
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const PontryaginControl control{0.5 + 0.45 * unit(generator), {dx / length, dy / length, dz / length}, 0.0};

        std::array<Dual7, 7> seeded;
        for (std::size_t k = 0; k < 7; ++k) seeded[k] = Dual7::variable(x[k], k);
        const std::array<Dual7, 7> dual = state_dynamics(cartesian, seeded, parameters, control);
        const std::array<double, 7> plain = state_dynamics(cartesian, x, parameters, control);
        for (std::size_t i = 0; i < 7; ++i) {
            same_values = same_values && std::memcmp(&dual[i].value, &plain[i], sizeof(double)) == 0;
        }
        for (std::size_t k = 0; k < 7; ++k) {
            // Central differences at steps h and h/2, Richardson-combined.
            auto central = [&](double h) {
                std::array<double, 7> up = x, down = x;
                up[k] += h;
                down[k] -= h;
                const std::array<double, 7> f_up = state_dynamics(cartesian, up, parameters, control);
                const std::array<double, 7> f_down = state_dynamics(cartesian, down, parameters, control);
                std::array<double, 7> d;
                for (std::size_t i = 0; i < 7; ++i) d[i] = (f_up[i] - f_down[i]) / (up[k] - down[k]);
                return d;
            };
            const double h = 1e-3 * std::fmax(1.0, std::fabs(x[k]));
            const std::array<double, 7> coarse = central(h);
            const std::array<double, 7> fine = central(0.5 * h);
            for (std::size_t i = 0; i < 7; ++i) {
                const double difference = (4.0 * fine[i] - coarse[i]) / 3.0;
                const double error = std::fabs(dual[i].partials[k] - difference) / std::fmax(1.0, std::fabs(difference));
                worst = std::fmax(worst, error);
            }
        }
    }
    std::printf("values %s\n", same_values ? "same" : "differ");
    std::printf("jacobian %.3e\n", worst);
    check_quotient();

    const double nan = std::nan("");
    PontryaginState bad{};
    bad.fill(nan);
    PontryaginState good = {1.2, 0.1, 0.0, 0.0, 0.9, 0.1, 1.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    PontryaginState out{};
    // time before state, state before parameters, the output left alone on failure
    print_status(validate_model<PontryaginCartesianMass>(bad, MassOptimalList{0.0, 0.2, 0.9, 0.1, 1.0}, nan));
    print_status(evaluate_rhs<PontryaginEquinoctialTime>(bad, TimeOptimalList{0.0, 0.2, 0.9}, nan, out));
    print_status(evaluate_rhs<PontryaginCartesianTime>(bad, TimeOptimalList{0.0, 0.2, 0.9}, 0.0, out));
    std::puts(out == PontryaginState{} ? "untouched" : "written");
    print_status(validate_model<PontryaginEquinoctialMass>(good, MassOptimalList{1.0, 0.2, 0.9, 0.1, 1.0}, 1e300));
    print_status(validate_model<PontryaginCartesianTime>(good, TimeOptimalList{1.0, 0.2, 0.9}, -5.0));
    return 0;
}
