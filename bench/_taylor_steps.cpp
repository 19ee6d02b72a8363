// Prints the accepted step count of one Taylor propagation; the Python entries
// return only the final state. Usage: _taylor_steps cr3bp|bcp FINAL_TIME
// PARAMETERS... X Y Z VX VY VZ
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/integration/taylor/integrator.hpp"

using namespace orvex;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool bcp = std::strcmp(argv[1], "bcp") == 0;
    const int n_parameters = bcp ? 4 : 1;
    if (argc != 3 + n_parameters + 6) return 2;
    double values[11];
    for (int i = 0; i < n_parameters + 6; ++i) values[i] = std::strtod(argv[3 + i], nullptr);
    const double final_time = std::strtod(argv[2], nullptr);
    Result<StateOutcome> out = CoreError::invalid("model", "unknown");
    if (bcp) {
        BcpRequest r;
        for (int i = 0; i < 4; ++i) r.parameters[i] = values[i];
        for (int i = 0; i < 6; ++i) r.initial_state[i] = values[4 + i];
        r.final_time = final_time;
        out = taylor_propagate_bcp(r, IntegrationOptions{});
    } else {
        Cr3bpRequest r;
        r.parameters[0] = values[0];
        for (int i = 0; i < 6; ++i) r.initial_state[i] = values[1 + i];
        r.final_time = final_time;
        out = taylor_propagate_cr3bp(r, IntegrationOptions{});
    }
    if (!out.ok()) return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(out->steps));
    return 0;
}
