// Prints the display text of one error of each kind, one per line.
#include <cstdio>

#include "core/error.hpp"

int main() {
    using orvex::CoreError;
    const CoreError errors[] = {
        CoreError::invalid("workers", "must not exceed 1024"),
        CoreError::non_finite("vector"),
        CoreError::singular_geometry("normalize"),
        CoreError::not_converged("kepler solver", 100),
        CoreError::dimension_mismatch(3, 4),
        CoreError::unsupported("acceleration", "JPL low-precision Earth"),
        CoreError::overflow("dot"),
        CoreError::integration("CR3BP dynamics", "step size underflow"),
        CoreError::dataset_unavailable("VSOP2013"),
        CoreError::not_converged("x", 18446744073709551615ull),
    };
    for (const CoreError& e : errors) std::printf("%s\n", e.display().c_str());
    return 0;
}
