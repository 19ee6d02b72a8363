// The checked matrix products against a second implementation: the plain
// accumulation that tests every operand as it reads it, in order. Both must
// agree on every value bit and, on failure, on the error reported. Inputs mix
// ordinary values with NaN, infinities and values whose products overflow.
//
// Usage: linalg_checks; prints one line per failed check and exits 1 if any failed.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "check_framework.hpp"
#include "core/linalg.hpp"

using namespace orvex;

namespace {

// Reference: reads left[r][k] then right[k][c] for k = 0.. of each output
// element in row-major order; the first non-finite operand, or the first
// element that overflows, decides the error.
template <std::size_t ROWS, std::size_t INNER, std::size_t COLUMNS>
std::string reference(const double* left, const double* right, double* out, const char* left_name,
                      const char* right_name, const char* operation) {
    for (std::size_t i = 0; i < ROWS; ++i) {
        for (std::size_t j = 0; j < COLUMNS; ++j) {
            double acc = 0.0;
            for (std::size_t k = 0; k < INNER; ++k) {
                const double a = left[INNER * i + k];
                const double b = right[COLUMNS * k + j];
                if (!std::isfinite(a)) return CoreError::non_finite(left_name).display();
                if (!std::isfinite(b)) return CoreError::non_finite(right_name).display();
                acc = std::fma(a, b, acc);
            }
            if (!std::isfinite(acc)) return CoreError::overflow(operation).display();
            out[COLUMNS * i + j] = acc;
        }
    }
    return "ok";
}

template <class T>
std::string outcome(const Result<T>& result, T& value) {
    if (!result.ok()) return result.error().display();
    value = result.value();
    return "ok";
}

bool same_bits(const double* a, const double* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

std::mt19937_64 rng(20261214);

double draw() {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double u = unit(rng);
    if (u < 0.02) return std::numeric_limits<double>::quiet_NaN();
    if (u < 0.03) return std::numeric_limits<double>::infinity();
    if (u < 0.04) return -std::numeric_limits<double>::infinity();
    if (u < 0.08) return (unit(rng) < 0.5 ? -1.0 : 1.0) * 1e300;  // products overflow
    if (u < 0.10) return 0.0;
    return std::normal_distribution<double>(0.0, 10.0)(rng);
}

template <std::size_t N>
void fill(std::array<double, N>& values, double rate) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& v : values) v = unit(rng) < rate ? draw() : std::normal_distribution<double>(0.0, 1.0)(rng);
}

}  // namespace

int main() {
    for (int trial = 0; trial < 200000; ++trial) {
        const double rate = trial % 3 == 0 ? 0.0 : 0.05;
        {
            Matrix3x3 a, b, expected{}, got{};
            fill(a, rate);
            fill(b, rate);
            const std::string want = reference<3, 3, 3>(a.data(), b.data(), expected.data(), "left", "right",
                                                         "matrix_multiply");
            const std::string have = outcome(matrix_multiply(a, b), got);
            CHECK(want == have, "3x3 trial %d: %s / %s", trial, want.c_str(), have.c_str());
            if (want == "ok") CHECK(same_bits(expected.data(), got.data(), 9), "3x3 bits, trial %d", trial);
        }
        {
            Matrix6x6 a, b, expected{}, got{};
            fill(a, rate / 4);
            fill(b, rate / 4);
            const std::string want = reference<6, 6, 6>(a.data(), b.data(), expected.data(), "left", "right",
                                                         "matrix_multiply");
            const std::string have = outcome(matrix_multiply(a, b), got);
            CHECK(want == have, "6x6 trial %d: %s / %s", trial, want.c_str(), have.c_str());
            if (want == "ok") CHECK(same_bits(expected.data(), got.data(), 36), "6x6 bits, trial %d", trial);
        }
        {
            Matrix6x6 m;
            Vector6 v, expected{}, got{};
            fill(m, rate / 4);
            fill(v, rate);
            const std::string want = reference<6, 6, 1>(m.data(), v.data(), expected.data(), "matrix", "vector",
                                                        "matrix_vector_multiply");
            const std::string have = outcome(matrix_vector_multiply(m, v), got);
            CHECK(want == have, "6x6 vector trial %d: %s / %s", trial, want.c_str(), have.c_str());
            if (want == "ok") CHECK(same_bits(expected.data(), got.data(), 6), "vector bits, trial %d", trial);
        }
        if (failures > 20) break;
    }
    std::printf("%d checks, %d failures\n", checks, failures);
    return failures ? 1 : 0;
}
