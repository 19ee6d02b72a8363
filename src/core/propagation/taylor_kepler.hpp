// Hand-written Taylor recurrences of the two-body field r'' = -mu r / |r|^3.
#pragma once

#include <array>
#include <cstddef>

#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/taylor/axes.hpp"
#include "core/integration/taylor/tape.hpp"

namespace orvex {

// k-th coefficient of the product of two series: a_0 b_k + ... + a_k b_0,
// summed in that order.
double cauchy_product_coefficient(const TaylorRow& a, const TaylorRow& b, std::size_t k);

// Fills orders 0..order of the table (zeros above) at a point already
// checked.
void kepler_taylor_table(const std::array<double, 6>& state, double mu, std::size_t order,
                         TaylorCoefficientTable& table);

// The recurrences alone, for a point already checked; the columns above the
// order are left as they are.
void kepler_taylor_coefficients(const std::array<double, 6>& state, double mu, std::size_t order,
                                TaylorCoefficientTable& table);

// The stepper of one two-body propagation (see taylor_integrate_with): the
// series with the three axes side by side in the lanes of a vector, so that
// the sums of x, y and z run as one, and the step rule and Horner's sums of
// all six components together. Each lane computes exactly what the
// coefficient table's recurrences, step rule and sums compute.
class KeplerAxesStepper {
public:
    explicit KeplerAxesStepper(double mu) : mu_(mu) {}
    void series(double t, const std::array<double, 6>& x, std::size_t order);
    double step_size(const std::array<double, 6>& x, std::size_t order, double relative_tolerance,
                     double absolute_tolerance) const;
    bool sum_series(std::size_t order, double h, std::array<double, 6>& x) const;
    // The coefficient of order k of component i (x, y, z, vx, vy, vz) from the last series.
    double coefficient(std::size_t i, std::size_t k) const { return series_.coefficient(i, k); }

private:
    double mu_;
    AxesSeries series_;
};

// Two-body propagations that share mu, the initial time and the options,
// four at a time in SIMD lanes: for each case i < count, the final state of
// its Taylor propagation, bit for bit as taylor_propagate gives it, into
// finals[i] with done[i] = true; or done[i] = false for a case the lanes
// leave to taylor_propagate (any failure: it reports it).
void kepler_taylor_lanes(double mu, double initial_time, const IntegrationOptions& options, std::size_t count,
                         const std::array<double, 6>* states, const double* final_times,
                         std::array<double, 6>* finals, bool* done);

// The width of the lanes kepler_taylor_lanes runs: the widest this processor
// has, or a narrower kind that the environment asks for (ORVEX_KEPLER_LANES=4
// or 0, for the tests): 8 with AVX-512, 4 with AVX2 and FMA, 0 for the
// baseline kernels, which are all that a build without the wide lanes has
// (GCC builds them for x86-64).
int kepler_lane_width();

// For the checks: the powers of kepler_taylor_lanes's lanes for count values,
// out[i] = pow(m1[i], -1.5) (m2 null) or taylor_step_from_ratios(m1[i],
// m2[i], order), bit for bit; returns how many of them called pow itself.
std::size_t kepler_lane_powers(std::size_t order, std::size_t count, const double* m1, const double* m2,
                               double* out);

}  // namespace orvex
