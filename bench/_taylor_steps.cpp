// Prints the accepted step count of one Taylor propagation; the Python entries
// return only the final state. Usage: taylor_steps kepler|cr3bp|bcp TOLERANCE
// FINAL_TIME PARAMETERS... X Y Z VX VY VZ (relative and absolute tolerance
// alike).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dynamics/models.hpp"
#include "core/propagation/uncontrolled.hpp"

using namespace orvex;

namespace {

// The run of model M from the command line's tolerance, final time, parameters and state.
template <DynamicalModel M>
int print_steps(int argc, char** argv) {
    if (argc != static_cast<int>(4 + M::parameter_count + M::state_size)) return 2;
    ModelRequest<M> r;
    IntegrationOptions options{};
    options.relative_tolerance = options.absolute_tolerance = std::strtod(argv[2], nullptr);
    r.final_time = std::strtod(argv[3], nullptr);
    char** values = argv + 4;
    for (double& p : r.parameters) p = std::strtod(*values++, nullptr);
    for (double& x : r.initial_state) x = std::strtod(*values++, nullptr);
    const Result<StateOutcome> out = taylor_propagate<M>(r, options);
    if (!out.ok()) {
        std::fprintf(stderr, "%s\n", out.error().display().c_str());
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(out->steps));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    if (std::strcmp(argv[1], "kepler") == 0) return print_steps<KeplerDynamics>(argc, argv);
    if (std::strcmp(argv[1], "cr3bp") == 0) return print_steps<Cr3bpDynamics>(argc, argv);
    if (std::strcmp(argv[1], "bcp") == 0) return print_steps<BcpDynamics>(argc, argv);
    return 2;
}
