// The adaptive Taylor-series integrator of the uncontrolled models: one fixed
// order per run chosen from the tolerances, each step sized a priori from the
// two highest-order coefficients, no rejected steps.
#pragma once

#include <cstddef>

#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "tape.hpp"

namespace orvex {

// clamp(ceil(-0.5 ln(min(rtol, atol))) + 1, 8, 24).
std::size_t taylor_order(double relative_tolerance, double absolute_tolerance);

// Length of the next step without its sign: positive, +inf or 0.
double taylor_step_size(const TaylorCoefficientTable& table, const std::array<double, 6>& state, std::size_t order,
                        double relative_tolerance, double absolute_tolerance);

Result<StateOutcome> taylor_propagate_kepler(const KeplerRequest& request, const IntegrationOptions& options);
Result<StateOutcome> taylor_propagate_cr3bp(const Cr3bpRequest& request, const IntegrationOptions& options);
Result<StateOutcome> taylor_propagate_bcp(const BcpRequest& request, const IntegrationOptions& options);

}  // namespace orvex
