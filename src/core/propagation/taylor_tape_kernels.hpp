// Taylor coefficients of the CR3BP and BCP solutions from their recorded
// tapes.
//
// The generic evaluator walks a tape node by node. The two recorded tapes are
// also evaluated by straight-line code written for them: the same node values
// with the same operations in the same order, minus the work whose result is
// known in advance (terms of a product with a series that is constant in
// time are all zeros, and an accumulator that starts at +0 absorbs them).
// The only case where the skipped terms could matter is a non-finite
// coefficient (0 * inf); then the table is recomputed by the generic
// evaluator, so the result is always that of the tape.
#pragma once

#include <array>
#include <cstddef>

#include "core/error.hpp"
#include "core/integration/taylor/axes.hpp"
#include "core/integration/taylor/tape.hpp"

namespace orvex {

// Fill orders 0..order of the table from the model's tape (zeros above), at a
// point already checked.
void cr3bp_tape_table(double time, const std::array<double, 6>& state, const std::array<double, 1>& parameters,
                      std::size_t order, TaylorCoefficientTable& table);
void bcp_tape_table(double time, const std::array<double, 6>& state, const std::array<double, 4>& parameters,
                    std::size_t order, TaylorCoefficientTable& table);

// The evaluations alone, for a point already checked; the columns above the
// order are left as they are (the integrator clears them once per run).
void cr3bp_coefficients(double time, const std::array<double, 6>& state, const std::array<double, 1>& parameters,
                        std::size_t order, TaylorCoefficientTable& table);
// The Sun's indirect term -mu_sun / rho_sun^2 of the BCP tape: constant over a
// run, so the integrator forms it once.
double bcp_sun_indirect_term(const std::array<double, 4>& parameters);
void bcp_coefficients(double time, const std::array<double, 6>& state, const std::array<double, 4>& parameters,
                      double sun_indirect_term, std::size_t order, TaylorCoefficientTable& table);

// The straight-line evaluations without the generic fallback; false when a
// coefficient is not finite (the table is then not the tape's). Exposed for
// the tests that compare them with the generic evaluator.
bool cr3bp_coefficients_specialised(const std::array<double, 6>& state, double mu, std::size_t order,
                                    TaylorCoefficientTable& table);
bool bcp_coefficients_specialised(double time, const std::array<double, 6>& state,
                                  const std::array<double, 4>& parameters, std::size_t order,
                                  TaylorCoefficientTable& table);

// The steppers of one CR3BP or BCP propagation (see taylor_integrate_with):
// the kernels' series in the layout of AxesSeries, and its step rule and
// Horner's sums, each exactly what the coefficient table's path computes.
class Cr3bpAxesStepper : public AxesStepper {
public:
    explicit Cr3bpAxesStepper(const std::array<double, 1>& parameters);
    void series(double t, const std::array<double, 6>& x, std::size_t order);

private:
    std::array<double, 1> parameters_;
};

class BcpAxesStepper : public AxesStepper {
public:
    explicit BcpAxesStepper(const std::array<double, 4>& parameters);
    void series(double t, const std::array<double, 6>& x, std::size_t order);

private:
    std::array<double, 4> parameters_;
    double sun_indirect_term_;
};

}  // namespace orvex
