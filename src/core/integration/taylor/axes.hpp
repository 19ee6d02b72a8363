// The series of one propagation with its axes side by side: row k of the
// positions holds the coefficients of order k of x, y and z in the first
// three lanes of a vector of four doubles (the fourth is zero), and so do
// the rows of the velocities. Steppers whose series come in this layout (the
// two-body recurrences, the CR3BP and BCP kernels) share the step rule and
// Horner's sums below, which take all six components at once and give
// exactly what taylor_step_size and taylor_sum_series give on the same
// coefficients.
#pragma once

#include <array>
#include <cstddef>

#include "tape.hpp"

namespace orvex {

struct AxesSeries {
    // [0]: positions, [1]: velocities; [order][axis].
    alignas(32) double rows[2][TAYLOR_MAX_ORDER + 1][4] = {};

    // The coefficient of order k of component i (x, y, z, vx, vy, vz).
    double coefficient(std::size_t i, std::size_t k) const { return rows[i / 3][k][i % 3]; }
};

// Whether this processor runs the AVX2 and FMA build of the kernels below
// (x86-64 with GCC); else they run the baseline build. Both give the same
// bits.
bool axes_wide_kernels_available();

// taylor_step_size and taylor_sum_series on the rows, in the build that
// `wide` names (the AVX2 and FMA one only where it is available).
double axes_step_size(const AxesSeries& series, const std::array<double, 6>& x, std::size_t order,
                      double relative_tolerance, double absolute_tolerance, bool wide);
bool axes_sum_series(const AxesSeries& series, std::size_t order, double h, std::array<double, 6>& x, bool wide);

// The part of a stepper (see taylor_integrate_with) that a series in this
// layout brings: the rows, which the stepper's series(t, x, order) fills,
// the step rule and Horner's sums.
class AxesStepper {
public:
    double step_size(const std::array<double, 6>& x, std::size_t order, double relative_tolerance,
                     double absolute_tolerance) const {
        return axes_step_size(series_, x, order, relative_tolerance, absolute_tolerance, wide_);
    }
    bool sum_series(std::size_t order, double h, std::array<double, 6>& x) const {
        return axes_sum_series(series_, order, h, x, wide_);
    }
    double coefficient(std::size_t i, std::size_t k) const { return series_.coefficient(i, k); }
    const AxesSeries& axes() const noexcept { return series_; }

protected:
    explicit AxesStepper(bool wide) : wide_(wide) {}
    bool wide_;
    AxesSeries series_;
};

}  // namespace orvex
