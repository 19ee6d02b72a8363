// The model contract, over every model of the three lists: for parameters
// that pass check_constants, check(x, p, t) and check_point(constants(p), x,
// t) report the same first failure at every point; for parameters that fail,
// check fails too. Where check_point fails, the run's rhs reports that
// failure and leaves its output untouched.
//
// Random points around a nominal one per model (every component jittered,
// some replaced by special values), and the model's singular points, at
// random times (some special). Prints one line per model:
// "<name>: <mismatches> of <cases>, <passing> pass, <failing> fail: <the
// names the first failures carry, sorted>".
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/dynamics/models.hpp"

using namespace orvex;

namespace {

// The mass parameter given to the three-body models; their primaries sit at x = -MU and x = 1 -
// MU, which is where the singular points below put the position.
constexpr double MU = 0.0121505856;

// A nominal point each model accepts, and points where its geometry is
// singular (a position on a primary, a zero radial denominator, a state with
// no angular momentum).
template <class M>
struct Nominal;
template <>
struct Nominal<KeplerDynamics> {
    static constexpr ModelState<KeplerDynamics> state{1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    static constexpr ModelParameters<KeplerDynamics> parameters{1.0};
    static inline const std::vector<ModelState<KeplerDynamics>> singular{{0.0, 0.0, 0.0, 0.0, 1.0, 0.0}};
};
template <>
struct Nominal<Cr3bpDynamics> {
    static constexpr ModelState<Cr3bpDynamics> state{0.8, 0.1, 0.0, 0.0, 0.5, 0.0};
    static constexpr ModelParameters<Cr3bpDynamics> parameters{MU};
    static inline const std::vector<ModelState<Cr3bpDynamics>> singular{{-MU, 0.0, 0.0, 0.0, 0.5, 0.0},
                                                                         {1.0 - MU, 0.0, 0.0, 0.0, 0.5, 0.0}};
};
template <>
struct Nominal<BcpDynamics> {
    static constexpr ModelState<BcpDynamics> state{0.8, 0.1, 0.0, 0.0, 0.5, 0.0};
    static constexpr ModelParameters<BcpDynamics> parameters{MU, 328.9, 388.8, -0.925};
    // The third singular point puts the position at x = 388.8, the same value as the third
    // parameter, beside the two primaries.
    static inline const std::vector<ModelState<BcpDynamics>> singular{{-MU, 0.0, 0.0, 0.0, 0.5, 0.0},
                                                                       {1.0 - MU, 0.0, 0.0, 0.0, 0.5, 0.0},
                                                                       {388.8, 0.0, 0.0, 0.0, 0.5, 0.0}};
};
template <>
struct Nominal<ZohKeplerDynamics> {
    static constexpr ModelState<ZohKeplerDynamics> state{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0};
    static constexpr ModelParameters<ZohKeplerDynamics> parameters{0.05, 0.0, 1.0, 0.0, 0.1};
    static inline const std::vector<ModelState<ZohKeplerDynamics>> singular{{0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0}};
};
template <>
struct Nominal<ZohCr3bpDynamics> {
    static constexpr ModelState<ZohCr3bpDynamics> state{0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0};
    static constexpr ModelParameters<ZohCr3bpDynamics> parameters{0.05, 0.0, 1.0, 0.0, 0.1, MU};
    static inline const std::vector<ModelState<ZohCr3bpDynamics>> singular{{-MU, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0},
                                                                            {1.0 - MU, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0}};
};
template <>
struct Nominal<ZohEquinoctialDynamics> {
    static constexpr ModelState<ZohEquinoctialDynamics> state{1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0};
    static constexpr ModelParameters<ZohEquinoctialDynamics> parameters{0.05, 0.0, 1.0, 0.0, 0.1};
    // The same point as the non-Cartesian 14-component case below: f = -1, g = 0, L = 0, where w
    // vanishes.
    static inline const std::vector<ModelState<ZohEquinoctialDynamics>> singular{
        {1.0, -1.0, 0.0, 0.01, 0.0, 0.0, 1.0}};
};
template <>
struct Nominal<ZohSolarSailDynamics> {
    static constexpr ModelState<ZohSolarSailDynamics> state{1.0, 0.0, 0.0, 0.0, 1.0, 0.1};
    static constexpr ModelParameters<ZohSolarSailDynamics> parameters{0.3, 0.1, 0.02};
    static inline const std::vector<ModelState<ZohSolarSailDynamics>> singular{{0.0, 0.0, 0.0, 0.0, 1.0, 0.1},
                                                                                {1.0, 0.0, 0.0, 2.0, 0.0, 0.0}};
};
// Every model with 14 state components shares this one specialization; the Cartesian flag picks
// between a Cartesian-looking nominal state and an element-style one whose first seven entries
// differ.
template <class M>
    requires(M::state_size == 14)
struct Nominal<M> {
    static constexpr bool cartesian = std::is_same_v<M, PontryaginCartesianMass> ||
                                      std::is_same_v<M, PontryaginCartesianTime>;
    static constexpr ModelState<M> state =
        cartesian ? ModelState<M>{1.0, 0.1, 0.05, -0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1}
                  : ModelState<M>{1.1, 0.05, -0.03, 0.02, 0.03, 0.7, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1};
    // Copies the first parameter_count values of base, so this holds only for models with at most
    // five parameters.
    static constexpr ModelParameters<M> parameters = [] {
        ModelParameters<M> p{};
        constexpr double base[] = {1.0, 0.05, 1.5, 0.1, 1.0};
        for (std::size_t i = 0; i < M::parameter_count; ++i) p[i] = base[i];
        return p;
    }();
    // Two singular points built from the nominal state: the position zeroed, or the element point
    // where w = 0, and a copy with components 7 to 12 zeroed, leaving component 13 as it is.
    static inline const std::vector<ModelState<M>> singular = [] {
        ModelState<M> at_origin = state, no_costate = state;
        if (cartesian) {
            at_origin[0] = at_origin[1] = at_origin[2] = 0.0;
        } else {
            at_origin[1] = -1.0;  // f = -1, g = 0, L = 0: w = 0
            at_origin[2] = 0.0;
            at_origin[5] = 0.0;
        }
        for (std::size_t i = 7; i < 13; ++i) no_costate[i] = 0.0;
        return std::vector<ModelState<M>>{at_origin, no_costate};
    }();
};

// Tallies for one model: mismatches against the contract, and cases split by whether check passed.
struct Counts {
    long mismatches = 0, cases = 0, passing = 0, failing = 0;
    std::set<std::string> failures;  // the names the first failures carry
};

// Two passing checks always match; two failing ones must agree on kind, name and reason, where the
// reasons are both null or equal strings.
bool same_check(const ModelCheck& a, const ModelCheck& b) {
    return a.ok() == b.ok() && (a.ok() || (a.kind == b.kind && std::strcmp(a.name, b.name) == 0 &&
                                            (a.reason == nullptr) == (b.reason == nullptr) &&
                                            (a.reason == nullptr || std::strcmp(a.reason, b.reason) == 0)));
}

// Runs 4000 random cases of one model and compares the whole-point check with the split one
// against the contract.
template <DynamicalModel M>
Counts contract_cases(std::mt19937_64& generator) {
    constexpr std::size_t N = M::state_size;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double specials[] = {0.0, -0.0, -1.0, 2.0, INFINITY, -INFINITY, std::nan(""), 1e200, 1e-200, 1e308};
    // Draws uniformly from the ten special values by generator() modulo the array size.
    auto special = [&] { return specials[generator() % std::size(specials)]; };
    const auto& singular = Nominal<M>::singular;
    Counts counts;
    for (int trial = 0; trial < 4000; ++trial) {
        ModelParameters<M> p = Nominal<M>::parameters;
        // unit spans [-1, 1], so each parameter becomes special with probability 0.075.
        for (double& v : p) v = unit(generator) > 0.85 ? special() : v;
        ModelState<M> x;
        // With probability 0.15 the case starts from a singular point, unjittered; otherwise each
        // component of the nominal state moves by up to 0.3.
        if (unit(generator) > 0.7) {
            x = singular[generator() % singular.size()];
        } else {
            x = Nominal<M>::state;
            for (double& v : x) v += 0.3 * unit(generator);
        }
        // Specials are applied after the choice above, so singular points can also carry NaN or
        // infinite components.
        for (double& v : x) v = unit(generator) > 0.95 ? special() : v;
        // A special time with probability 0.05; otherwise a second draw gives t in [-1, 1], so the
        // order of draws fixes every later case.
        const double t = unit(generator) > 0.9 ? special() : unit(generator);

        const ModelCheck whole = M::check(x, p, t);
        bool same = true;
        // check_point is compared only when the constants are accepted, since constants(p) is
        // built only for such parameters.
        if (M::check_constants(p).ok()) {
            const typename M::Constants c = M::constants(p);
            const ModelCheck point = M::check_point(c, x, t);
            same = same_check(whole, point);
            if (!point.ok()) {
                ModelState<M> out;
                // A sentinel that any write by rhs would overwrite, so untouched output can be
                // checked component by component.
                out.fill(12345.0);
                const Status status = SystemRun<M>{c}.rhs(x, t, out);
                const CoreError expected = point.error();
                bool untouched = true;
                for (std::size_t i = 0; i < N; ++i) untouched = untouched && out[i] == 12345.0;
                same = same && !status.ok() && status.error().kind() == expected.kind() &&
                       status.error().display() == expected.display() && untouched;
            }
        } else {
            // With rejected parameters the contract asks only that check fail; its failure name is
            // not compared.
            same = !whole.ok();
        }
        counts.mismatches += same ? 0 : 1;
        counts.cases += 1;
        counts.passing += whole.ok() ? 1 : 0;
        counts.failing += whole.ok() ? 0 : 1;
        // The set keeps each distinct first-failure name once, including those from rejected
        // parameters.
        if (!whole.ok()) counts.failures.insert(whole.name);
    }
    return counts;
}

template <class List>
void run_list(std::mt19937_64& generator) {
    List::all([&]<class M> {
        const Counts c = contract_cases<M>(generator);
        std::string names;
        // std::set iterates in sorted order, so the names come out sorted and joined by commas.
        for (const std::string& name : c.failures) names += (names.empty() ? "" : ", ") + name;
        std::printf("%s: %ld of %ld, %ld pass, %ld fail: %s\n", M::name, c.mismatches, c.cases, c.passing, c.failing,
                    names.c_str());
        return true;
    });
}

}  // namespace

int main() {
    // One fixed-seed generator runs through all three lists in turn, so each model's cases depend
    // on how many draws the models before it took.
    std::mt19937_64 generator(35);
    run_list<UncontrolledModels>(generator);
    run_list<ZohModels>(generator);
    run_list<PontryaginModels>(generator);
    // The exit code is always 0; mismatches show only in the printed counts.
    return 0;
}
