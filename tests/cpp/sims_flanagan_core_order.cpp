// The order in which the core constructors of the Sims-Flanagan legs report
// their checks (the Python constructors check endpoints and parameters
// before calling them). Prints one line per case: the error text, or "ok".
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/leg/sims_flanagan.hpp"

using namespace orvex;

namespace {

template <class R>
void show(const R& result) {
    std::puts(result.ok() ? "ok" : result.error().display().c_str());
}

const LegEndpoint GOOD{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0};
const LegEndpoint ZERO_RADIUS{0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0};
const double NaN = std::nan("");

std::vector<Vector3> rows(std::size_t n) { return std::vector<Vector3>(n, Vector3{0.1, 0.2, 0.3}); }

}  // namespace

int main() {
    // Weights come before the departure in the core.
    show(SimsFlanaganAlphaLeg::from_time_weights(ZERO_RADIUS, rows(2), {0.0, 1.0}, GOOD, 1.0, 0.1, 1.0, 1.0, 0.5));
    show(SimsFlanaganAlphaLeg::from_time_weights(ZERO_RADIUS, rows(2), {1.0, 1.0}, GOOD, 1.0, 0.1, 1.0, 1.0, 0.5));
    // Departure, arrival, parameters, throttle list, throttle values, durations.
    show(SimsFlanaganLeg::create(GOOD, {}, ZERO_RADIUS, 1.0, 0.1, 1.0, 1.0, 0.5));
    show(SimsFlanaganLeg::create(GOOD, {}, GOOD, 1.0, 0.1, 1.0, 1.0, 2.0));
    show(SimsFlanaganLeg::create(GOOD, {}, GOOD, 1.0, 0.1, 1.0, 1.0, 0.5));
    show(SimsFlanaganAlphaLeg::create(GOOD, {{0.0, NaN, 0.0}}, {}, GOOD, 1.0, 0.1, 1.0, 1.0, 0.5));
    show(SimsFlanaganAlphaLeg::create(GOOD, rows(2), {1.0, -0.0}, GOOD, 1.0, 0.1, 1.0, 1.0, 0.5));
    // -0.0 passes the non-negative checks; F = trunc(n cut).
    const auto leg = SimsFlanaganLeg::create(GOOD, rows(100), GOOD, -0.0, -0.0, 1.0, 1.0, 0.29);
    std::printf("%llu\n", static_cast<unsigned long long>(leg->forward_segment_count));
    // The durations of the weights replace them, in order.
    const auto weighted = SimsFlanaganAlphaLeg::from_time_weights(GOOD, rows(3), {1.0, 1.0, 2.0}, GOOD, 4.0, 0.1, 1.0, 1.0, 0.5);
    std::printf("%g %g %g\n", weighted->segment_durations[0], weighted->segment_durations[1], weighted->segment_durations[2]);
}
