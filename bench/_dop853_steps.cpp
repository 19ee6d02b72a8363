// Prints the accepted steps, rejected attempts and right-hand-side
// evaluations of one ZOH segment on the DOP853 solver; the Python entries
// return only the final state. Usage:
//   _dop853_steps cr3bp|kepler FINAL_TIME PARAMETERS... X Y Z VX VY VZ M
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/propagation/zoh.hpp"

using namespace orvex;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool cr3bp = std::strcmp(argv[1], "cr3bp") == 0;
    const int n_parameters = cr3bp ? 6 : 5;
    if (argc != 3 + n_parameters + 7) return 2;
    double values[13];
    for (int i = 0; i < n_parameters + 7; ++i) values[i] = std::strtod(argv[3 + i], nullptr);
    const double final_time = std::strtod(argv[2], nullptr);
    Result<ZohSegmentOutcome<ZohKeplerDynamics>> out = CoreError::invalid("model", "unknown");
    if (cr3bp) {
        ModelRequest<ZohCr3bpDynamics> r;
        for (int i = 0; i < 6; ++i) r.parameters[i] = values[i];
        for (int i = 0; i < 7; ++i) r.initial_state[i] = values[6 + i];
        r.final_time = final_time;
        out = dop853_propagate<ZohCr3bpDynamics>(r, IntegrationOptions{});
    } else {
        ModelRequest<ZohKeplerDynamics> r;
        for (int i = 0; i < 5; ++i) r.parameters[i] = values[i];
        for (int i = 0; i < 7; ++i) r.initial_state[i] = values[5 + i];
        r.final_time = final_time;
        out = dop853_propagate<ZohKeplerDynamics>(r, IntegrationOptions{});
    }
    if (!out.ok()) {
        std::printf("%s\n", out.error().display().c_str());
        return 1;
    }
    std::printf("%lu %lu %lu\n", static_cast<unsigned long>(out->steps), static_cast<unsigned long>(out->rejected_steps),
                static_cast<unsigned long>(out->evaluations));
    return 0;
}
