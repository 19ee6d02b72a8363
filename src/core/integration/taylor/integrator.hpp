// The adaptive Taylor-series integrator: one fixed order per run chosen from
// the tolerances, each step sized a priori from the two highest-order
// coefficients, no rejected steps. Generic over the source of the
// coefficients; the drivers pair it with a model.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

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

// The new state by Horner's rule with fused multiply-adds; false when a
// component is not finite.
bool taylor_sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x);

// One run from (t0, x0) to tf (t0, x0 and the options already checked),
// reported under `name`. `source(t, x, order, table)` fills orders 0..order
// of a checked point (the columns above stay as the run leaves them: zero);
// `source.check(t, x)` tests each new point, -> Status.
template <class Source>
Result<StateOutcome> taylor_integrate(const char* name, const Source& source, double t0,
                                      const std::array<double, 6>& x0, double final_time,
                                      const IntegrationOptions& options) {
    const double d = std::copysign(1.0, final_time - t0);
    double t = t0;
    std::array<double, 6> x = x0;
    const std::size_t p = taylor_order(options.relative_tolerance, options.absolute_tolerance);
    std::uint64_t steps = 0, evaluations = 0;
    if (!((final_time - t) * d > 0.0)) return StateOutcome{final_time, x, 0, 0, 0};
    TaylorCoefficientTable table{};  // the columns above the order stay zero
    do {
        if (steps == options.maximum_steps) return CoreError::integration(name, "maximum step count exceeded");
        source(t, x, p, table);
        double h = taylor_step_size(table, x, p, options.relative_tolerance, options.absolute_tolerance);
        if (steps == 0 && options.initial_step) h = std::min(h, *options.initial_step);
        if (options.maximum_step) h = std::min(h, *options.maximum_step);
        h = d * std::min(h, std::fabs(final_time - t));
        if (!std::isfinite(h) || h == 0.0 || t + h == t) {
            return CoreError::integration(name, "Taylor step size underflow");
        }
        evaluations += p;
        const bool finite = taylor_sum_series(table, p, h, x);
        t = t + h;
        if (!finite) return CoreError::integration(name, "propagation produced a non-finite state");
        ORVEX_CHECK(source.check(t, x));
        steps += 1;
    } while ((final_time - t) * d > 0.0);
    return StateOutcome{final_time, x, evaluations, steps, 0};
}

}  // namespace orvex
