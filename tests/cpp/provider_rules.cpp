// The rules every ephemeris provider inherits: the period rule, the answer of
// a provider without a central body, the batch rule over epochs and the
// serial form that stops early. Prints one line per check.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/ephemeris/provider.hpp"

using namespace orvex;

namespace {

// A circular unit orbit at epochs >= 0, an error below; counts its states.
class Probe final : public EphemerisProvider {
public:
    // speed is the y velocity at radius 1; with a first constant of 1.0, speed 1 is circular,
    // while sqrt(2) gives v²/2 - 1/r = 0, which is not a closed orbit.
    explicit Probe(BodyConstants constants, double speed = 1.0) : constants_(constants), speed_(speed) {}

    // Every call is counted, failing ones included; check_epoch runs before the sign test because
    // NaN < 0.0 is false.
    Result<CartesianState> state(double t) const override {
        calls.fetch_add(1);
        ORVEX_CHECK(check_epoch(t));
        // The epoch is truncated to an int in the text: -3.0 and -5.0 appear as -3 and -5.
        if (t < 0.0) return CoreError::invalid("epoch_mjd2000", "negative at " + std::to_string(static_cast<int>(t)));
        return CartesianState{1.0, 0.0, 0.0, 0.0, speed_, 0.0};
    }
    const std::string& name() const noexcept override { return name_; }
    BodyConstants body_constants() const noexcept override { return constants_; }

    // It is mutable so the const state() can count, and atomic so batches with several workers
    // count without races.
    mutable std::atomic<int> calls{0};

private:
    BodyConstants constants_;
    double speed_;
    std::string name_ = "probe";
};

template <class R>
std::string show(const R& result) {
    return result.ok() ? std::string("ok") : result.error().display();
}

}  // namespace

int main() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Probe bare(BodyConstants{});
    std::printf("%s\n", show(bare.period(nan)).c_str());
    // The call count shows whether period ever asked the bare probe for a state.
    const std::string refused = show(bare.period(1.0));
    std::printf("%s %d\n", refused.c_str(), bare.calls.load());
    std::printf("%s\n", show(bare.elements(-2.0, ElementRepresentation::ModifiedEquinoctial)).c_str());
    std::printf("%s\n", show(bare.elements(nan, ElementRepresentation::ClassicalTrue)).c_str());
    std::printf("%s\n", show(bare.elements(2.0, ElementRepresentation::ClassicalMean)).c_str());
    std::printf("%s\n", show(bare.acceleration(nan)).c_str());

    // The first bad epoch is -3.0 at index 2, so a serial run that stops at the first error makes
    // three calls, never reaching the NaN or -5.0.
    const std::vector<double> mixed = {1.0, 2.0, -3.0, nan, -5.0, 6.0};
    bare.calls = 0;
    const std::string serial = show(bare.states_serial(mixed));
    std::printf("%s %d\n", serial.c_str(), bare.calls.load());
    // The counter is reset for each worker count, because a batch may evaluate epochs past the
    // first failure.
    for (const std::uint64_t workers : {0u, 1u, 3u}) {
        bare.calls = 0;
        const std::string batch = show(bare.states(mixed, workers));
        std::printf("%s %d\n", batch.c_str(), bare.calls.load());
    }
    // The NaN comes first in one call and last in the other, which shows which bad epoch a batch
    // reports.
    std::printf("%s\n", show(bare.period_batch(std::vector<double>{nan, 0.0}, 2)).c_str());
    std::printf("%s\n", show(bare.period_batch(std::vector<double>{0.0, nan}, 2)).c_str());
    std::printf("%s\n", show(bare.elements_batch(std::vector<double>{0.0, -7.0}, ElementRepresentation::ClassicalTrue, 0)).c_str());
    std::printf("%zu %zu\n", bare.states_serial({})->size(), bare.elements_batch({}, ElementRepresentation::ClassicalTrue, 0)->size());
    // Even with no epochs, 1025 is over the 1024-worker limit.
    std::printf("%s\n", show(bare.acceleration_batch({}, 1025)).c_str());

    Probe bound(BodyConstants{1.0, std::nullopt, std::nullopt, std::nullopt});
    const auto period = bound.period(0.0);
    // At radius 1 and speed 1 with a constant of 1.0, the circular period is 2π.
    std::printf("%.17g\n", period->value());
    std::printf("%d\n", Probe(BodyConstants{1.0, {}, {}, {}}, std::sqrt(2.0)).period(0.0)->has_value());
    std::printf("%s\n", show(bound.period(-4.0)).c_str());
    // All 100 epochs are 0.25 on a circular orbit, so the last result is compared with the single
    // period at 0.0.
    const auto periods = bound.period_batch(std::vector<double>(100, 0.25), 4);
    std::printf("%zu %d\n", periods->size(), (*periods)[99] == period.value());

    // Case changes, a trailing space and the empty string probe whether matching is exact; main
    // prints -1 for text that does not parse.
    for (const char* text : {"classical_true", "classical_mean", "modified_equinoctial",
                             "modified_equinoctial_retrograde", "Classical_true", "classical_true ", ""}) {
        const auto parsed = parse_representation(text);
        std::printf("%d\n", parsed ? static_cast<int>(*parsed) : -1);
    }
}
