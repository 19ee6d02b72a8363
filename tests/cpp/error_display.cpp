// Prints the display text of one error of each kind, one per line, then
// three comparisons. With an argument, reads a Result on the wrong side:
// "value" the value of a failure, "error" the error of a success, which a
// debug build refuses: this program is one whatever the build type.
#undef NDEBUG
#include <cstdio>
#include <cstring>

#include "core/error.hpp"

int main(int argc, char** argv) {
    using orvex::CoreError;
    if (argc > 1) {
        const orvex::Result<double> failed = CoreError::overflow("dot");
        const orvex::Result<double> succeeded = 1.0;
        if (std::strcmp(argv[1], "value") == 0) return static_cast<int>(failed.value());
        return static_cast<int>(succeeded.error().kind());
    }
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
    // Equality reads the names, not where they are stored.
    const char here[] = "dot";
    const char there[] = "dot";
    std::printf("%d %d %d\n", CoreError::overflow(here) == CoreError::overflow(there),
                CoreError::overflow(here) == CoreError::singular_geometry(there),
                CoreError::overflow(here) == CoreError::overflow("do"));
    return 0;
}
