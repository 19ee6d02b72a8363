#include "taylor_kepler.hpp"

#include <cmath>
#include <stdexcept>


namespace orvex {

double cauchy_product_coefficient(const TaylorRow& a, const TaylorRow& b, std::size_t k) {
    if (k > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    double s = 0.0;
    for (std::size_t j = 0; j <= k; ++j) s += a[j] * b[k - j];
    return s;
}

void kepler_taylor_coefficients(const std::array<double, 6>& state, double mu, std::size_t order,
                                TaylorCoefficientTable& table) {
    if (order > TAYLOR_MAX_ORDER) throw std::logic_error("Taylor order above the coefficient rows");
    for (std::size_t i = 0; i < 6; ++i) table[i][0] = state[i];
    const double neg_mu = -mu;
    TaylorRow s{}, w{};
    TaylorRow& x = table[0];
    TaylorRow& y = table[1];
    TaylorRow& z = table[2];
    for (std::size_t k = 0; k < order; ++k) {
        double sk = 0.0;
        for (std::size_t j = 0; j <= k; ++j) sk += (x[j] * x[k - j] + y[j] * y[k - j]) + z[j] * z[k - j];
        s[k] = sk;
        const double kd = static_cast<double>(k);
        if (k == 0) {
            w[0] = library_pow(s[0], -1.5);
        } else {
            double acc = 0.0;
            for (std::size_t j = 0; j < k; ++j) {
                const double factor = static_cast<double>(j) * 0.5 - kd * 1.5;
                acc += w[j] * (s[k - j] * factor);
            }
            w[k] = acc / (s[0] * kd);
        }
        const double m = static_cast<double>(k + 1);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            TaylorRow& position = table[axis];
            TaylorRow& velocity = table[axis + 3];
            position[k + 1] = velocity[k] / m;
            velocity[k + 1] = (cauchy_product_coefficient(position, w, k) * neg_mu) / m;
        }
    }
}

void kepler_taylor_table(const std::array<double, 6>& state, double mu, std::size_t order,
                         TaylorCoefficientTable& table) {
    for (auto& row : table) row.fill(0.0);
    kepler_taylor_coefficients(state, mu, order, table);
}

}  // namespace orvex
