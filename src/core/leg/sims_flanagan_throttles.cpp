// Throttle constraints of a Sims-Flanagan leg: |u_k|^2 - 1 <= 0 per segment.
#include <new>
#include <utility>

#include "core/leg/sims_flanagan.hpp"

namespace orvex {

std::vector<double> sims_flanagan_throttle_constraints(std::span<const Vector3> throttles) {
    std::vector<double> out(throttles.size());
    for (std::size_t k = 0; k < throttles.size(); ++k) {
        const auto& [x, y, z] = throttles[k];
        out[k] = ((x * x + y * y) + z * z) + -1.0;
    }
    return out;
}

ThrottleJacobian sims_flanagan_throttle_jacobian(std::span<const Vector3> throttles) {
    const std::size_t n = throttles.size();
    const std::size_t columns = 3 * n;
    // One block for the whole matrix, so a leg too large to hold fails with
    // bad_alloc here rather than part-way through.
    if (n != 0 && columns / 3 != n) throw std::bad_alloc();
    if (n != 0 && columns > std::vector<double>().max_size() / n) throw std::bad_alloc();
    std::vector<double> out(n * columns, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const auto& [x, y, z] = throttles[k];
        double* row = out.data() + k * columns + 3 * k;
        row[0] = x + x;
        row[1] = y + y;
        row[2] = z + z;
    }
    return {n, std::move(out)};
}

}  // namespace orvex
