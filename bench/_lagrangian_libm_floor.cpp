// The libm calls that a Lagrangian propagation cannot avoid, timed alone.
//
//   _lagrangian_libm_floor MU STATES_FILE TIMES_FILE
//
// STATES_FILE holds float64 rows of six components, TIMES_FILE one float64
// duration per row. Every case is propagated once by the library's own
// two_body_final_state_to, built into this program with the same flags as the
// module and linked with the math calls wrapped (-Wl,--wrap=...): each call is
// recorded with its arguments, in order. sqrt is an instruction inside the
// library; its files are compiled with -fno-builtin-sqrt here, so that every
// square root becomes a call that the wrapper can see (correctly rounded
// either way, so the propagation is the same). Then exactly the recorded
// calls, on the recorded arguments and in the recorded order, are replayed
// and timed; the square roots as the instruction the module uses.
//
// Prints: cases, then sincos, sin, cos, atan2 and sqrt calls per case, then
// the best replay time per case in nanoseconds.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/astro/propagation/lagrangian.hpp"

namespace {

enum Kind : unsigned char { SINCOS, SIN, COS, ATAN2, SQRT, KINDS };

struct Call {
    Kind kind;
    double x;
    double y;  // atan2 only
};

std::vector<Call> calls;
bool recording = false;

void record(Kind kind, double x, double y = 0.0) {
    if (recording) calls.push_back({kind, x, y});
}

std::vector<double> read_doubles(const char* path) {
    std::vector<double> values;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) std::exit(2);
    double v;
    while (std::fread(&v, sizeof v, 1, file) == 1) values.push_back(v);
    std::fclose(file);
    return values;
}

}  // namespace

extern "C" {
void __real_sincos(double, double*, double*);
double __real_sin(double);
double __real_cos(double);
double __real_atan2(double, double);
double __real_sqrt(double);

void __wrap_sincos(double x, double* s, double* c) {
    record(SINCOS, x);
    __real_sincos(x, s, c);
}
double __wrap_sin(double x) {
    record(SIN, x);
    return __real_sin(x);
}
double __wrap_cos(double x) {
    record(COS, x);
    return __real_cos(x);
}
double __wrap_atan2(double y, double x) {
    record(ATAN2, y, x);
    return __real_atan2(y, x);
}
double __wrap_sqrt(double x) {
    record(SQRT, x);
    return __real_sqrt(x);
}
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const double mu = std::atof(argv[1]);
    const std::vector<double> rows = read_doubles(argv[2]);
    const std::vector<double> times = read_doubles(argv[3]);
    if (rows.size() != times.size() * 6 || times.empty()) return 2;
    const std::size_t n = times.size();

    std::vector<std::size_t> first_call;
    recording = true;
    for (std::size_t i = 0; i < n; ++i) {
        first_call.push_back(calls.size());
        orvex::CartesianState state;
        std::copy_n(rows.data() + 6 * i, 6, state.begin());
        if (!orvex::two_body_final_state_to(state, times[i], mu, state).ok()) return 3;
    }
    recording = false;
    first_call.push_back(calls.size());

    std::size_t counts[KINDS] = {};
    for (const Call& call : calls) ++counts[call.kind];

    // Within a case each trigonometric call waits for the one before, as in
    // the propagation, where the mean anomaly and the Newton iterates form one
    // chain: the argument takes the bits of the previous result masked to
    // nothing, two integer operations that change no value. The square roots
    // stand apart (most of them are off that chain), and cases are independent.
    volatile std::uint64_t zero_mask = 0;
    const std::uint64_t mask = zero_mask;
    const auto linked = [mask](double x, double previous) {
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) | (std::bit_cast<std::uint64_t>(previous) & mask));
    };
    double best = 1e300, sink = 0.0;
    for (int repeat = 0; repeat < 7; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < n; ++i) {
            double previous = 0.0;
            for (std::size_t j = first_call[i]; j < first_call[i + 1]; ++j) {
                const Call& call = calls[j];
                const double x = linked(call.x, previous);
                switch (call.kind) {
                    case SINCOS: {
                        double s, c;
                        __real_sincos(x, &s, &c);
                        previous = s + c;
                        break;
                    }
                    case SIN:
                        previous = __real_sin(x);
                        break;
                    case COS:
                        previous = __real_cos(x);
                        break;
                    case ATAN2:
                        previous = __real_atan2(x, call.y);
                        break;
                    default:
                        sink += std::sqrt(call.x);
                        break;
                }
            }
            sink += previous;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double per_case = static_cast<double>(n);
    std::printf("%zu %.4f %.4f %.4f %.4f %.4f %.3f %g\n", n, counts[SINCOS] / per_case, counts[SIN] / per_case,
                counts[COS] / per_case, counts[ATAN2] / per_case, counts[SQRT] / per_case, best / per_case * 1e9,
                sink);
}
