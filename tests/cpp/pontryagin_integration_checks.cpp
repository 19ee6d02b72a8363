// The four Pontryagin integrations from C++: the outcome's counts follow the
// solver's stage scheme, the end lies on the requested final time in either
// direction, a zero-length interval does no work, and a successful
// propagation allocates nothing. Prints "N checks, M failed".
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "check_framework.hpp"
#include "core/propagation/pontryagin.hpp"

using namespace orvex;

namespace {

// Each state has 14 components, the 14 of PropagationRequest's first template argument;
// EQUINOCTIAL repeats CARTESIAN's last eight values and differs only in the first six.
const PontryaginState CARTESIAN = {1.0, 0.1, 0.05, -0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1};
const PontryaginState EQUINOCTIAL = {1.1, 0.05, -0.03, 0.02, 0.03, 0.7, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1};
// tuple_size_v of these lists sets the request's second template argument: 5 for the mass-optimal
// systems, 3 for the time-optimal ones.
const MassOptimalList MASS = {1.0, 0.05, 1.5, 0.1, 1.0};
const TimeOptimalList TIME = {1.0, 0.05, 1.5};

template <class Driver, class List>
void check_system(const char* name, Driver driver, const PontryaginState& state, const List& list) {
    const IntegrationOptions options;
    // From the start time 0.25 these give a forward run of 5.75, a backward run of 6.25 and a
    // short run of 0.05.
    for (double final_time : {6.0, -6.0, 0.3}) {
        const PropagationRequest<14, std::tuple_size_v<List>> request{list, 0.25, state, final_time};
        auto out = driver(request, options);
        CHECK(out.ok(), "%s to %g: %s", name, final_time, out.ok() ? "" : out.error().display().c_str());
        // Skipping here keeps the dereferences below off a failed result.
        if (!out.ok()) continue;
        // 1 start + 2 for the automatic first step, 15 per accepted and 11
        // per rejected step.
        CHECK(out->evaluations == 3 + 15 * out->steps + 11 * out->rejected_steps, "%s: %llu evaluations", name,
              static_cast<unsigned long long>(out->evaluations));
        // With the count rule above, 10 accepted and 2 rejected steps must report 3 + 150 + 22 =
        // 175 evaluations.
        CHECK(out->steps > 0, "%s: no step", name);
        // The end must match the requested time to an absolute tolerance of about 2.2e-15,
        // whichever way the run goes.
        CHECK(std::fabs(out->final_time - final_time) <= 2.220446049250313e-15, "%s: ends at %.17g", name,
              out->final_time);
    }
    // Start and end are both 3.0, so the state must come back equal and all three counters zero,
    // without even the 3 evaluations every stepped run pays.
    const PropagationRequest<14, std::tuple_size_v<List>> still{list, 3.0, state, 3.0};
    auto out = driver(still, options);
    CHECK(out.ok() && out->final_state == state && out->final_time == 3.0 && out->evaluations == 0 &&
              out->steps == 0 && out->rejected_steps == 0,
          "%s: zero-length interval", name);
}

// The Cartesian systems start from CARTESIAN and the equinoctial ones from EQUINOCTIAL; the mass
// systems take MASS and the time systems TIME.
void check_counts() {
    check_system("Cartesian mass", dop853_propagate<PontryaginCartesianMass>, CARTESIAN, MASS);
    check_system("Cartesian time", dop853_propagate<PontryaginCartesianTime>, CARTESIAN, TIME);
    check_system("equinoctial mass", dop853_propagate<PontryaginEquinoctialMass>, EQUINOCTIAL, MASS);
    check_system("equinoctial time", dop853_propagate<PontryaginEquinoctialTime>, EQUINOCTIAL, TIME);
}

template <class Driver, class List>
void check_no_allocation(const char* name, Driver driver, const PontryaginState& state, const List& list) {
    // The warm run absorbs any first-call allocations, so only the second, identical run is
    // compared against the allocations counter.
    const PropagationRequest<14, std::tuple_size_v<List>> request{list, 0.0, state, 6.0};
    auto warm = driver(request, IntegrationOptions{});
    CHECK(warm.ok(), "%s: warm", name);
    const long before = allocations.load();
    auto run = driver(request, IntegrationOptions{});
    // More than 10 steps ensures a per-step allocation would actually have shown up in the count.
    CHECK(run.ok() && run->steps > 10, "%s: run", name);
    CHECK(allocations.load() == before, "%s: %ld allocations", name, allocations.load() - before);
}

void check_allocations() {
    check_no_allocation("Cartesian mass", dop853_propagate<PontryaginCartesianMass>, CARTESIAN, MASS);
    check_no_allocation("Cartesian time", dop853_propagate<PontryaginCartesianTime>, CARTESIAN, TIME);
    check_no_allocation("equinoctial mass", dop853_propagate<PontryaginEquinoctialMass>, EQUINOCTIAL, MASS);
    check_no_allocation("equinoctial time", dop853_propagate<PontryaginEquinoctialTime>, EQUINOCTIAL, TIME);
}

}  // namespace

// A missing or unknown group exits with 2, which keeps it apart from 1 for failed checks.
int main(int argc, char** argv) {
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "counts") check_counts();
    else if (group == "allocations") check_allocations();
    else {
        std::printf("unknown group %s\n", group.c_str());
        return 2;
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
