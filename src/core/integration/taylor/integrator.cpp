#include "integrator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/integration/model_checks.hpp"
#include "lanes.hpp"
#include "systems.hpp"
#include "tape_coefficients.hpp"

namespace orvex {

std::size_t taylor_order(double relative_tolerance, double absolute_tolerance) {
    const double c = std::ceil(-0.5 * std::log(std::min(relative_tolerance, absolute_tolerance)));
    const double order = (c > 0.0 ? c : 0.0) + 1.0;
    return static_cast<std::size_t>(std::clamp(order, 8.0, 24.0));
}

double taylor_step_size(const TaylorCoefficientTable& table, const std::array<double, 6>& state, std::size_t order,
                        double relative_tolerance, double absolute_tolerance) {
    double tol[6];
    for (std::size_t i = 0; i < 6; ++i) {
        tol[i] = absolute_tolerance + relative_tolerance * std::max(std::fabs(state[i]), 1.0);
    }
    double rho = std::numeric_limits<double>::infinity();
    for (std::size_t k = order - 1; k <= order; ++k) {
        double m = 0.0;
        for (std::size_t i = 0; i < 6; ++i) {
            const double ratio = std::fabs(table[i][k]) / tol[i];
            if (ratio > m) m = ratio;  // a NaN ratio never compares greater
        }
        const double r = m > 0.0 ? std::pow(m, -1.0 / static_cast<double>(k)) : std::numeric_limits<double>::infinity();
        rho = std::min(rho, r);
    }
    return 0.75 * rho;
}

namespace {

// The new state by Horner's rule with fused multiply-adds; false when a
// component is not finite.
ORVEX_FMA_CLONES bool sum_series(const TaylorCoefficientTable& table, std::size_t order, double h, std::array<double, 6>& x) {
    bool finite = true;
    for (std::size_t i = 0; i < 6; ++i) {
        const double* c = table[i].data();
        double acc = 0.0;
        for (std::size_t k = order; k >= 1; --k) acc = std::fma(acc, h, c[k]);
        x[i] = std::fma(acc, h, c[0]);
        finite &= std::isfinite(x[i]);
    }
    return finite;
}

const char* model_name(UncontrolledModel m) {
    switch (m) {
        case UncontrolledModel::Kepler: return "Kepler dynamics";
        case UncontrolledModel::Cr3bp: return "CR3BP dynamics";
        case UncontrolledModel::Bcp: return "BCP dynamics";
    }
    return "";
}

// The coefficients of a point that the caller has checked: the request check
// covers the first point and the check after each step every later one.
// Holds what stays constant over a run.
template <UncontrolledModel M>
struct CoefficientSource {
    const std::array<double, MODEL_PARAMETER_COUNT<M>>& parameters;
    double sun_indirect_term = 0.0;

    explicit CoefficientSource(const std::array<double, MODEL_PARAMETER_COUNT<M>>& p) : parameters(p) {
        if constexpr (M == UncontrolledModel::Bcp) sun_indirect_term = bcp_sun_indirect_term(p);
    }
    void operator()(double t, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        if constexpr (M == UncontrolledModel::Kepler) {
            kepler_taylor_coefficients(x, parameters[0], order, table);
        } else if constexpr (M == UncontrolledModel::Cr3bp) {
            cr3bp_coefficients(t, x, parameters, order, table);
        } else {
            bcp_coefficients(t, x, parameters, sun_indirect_term, order, table);
        }
    }
};

template <UncontrolledModel M>
Result<StateOutcome> taylor_propagate(const ModelRequest<M>& request, const IntegrationOptions& options) {
    ORVEX_CHECK(validate_propagation_inputs<M>(request, options));
    const double final_time = request.final_time;
    const double d = std::copysign(1.0, final_time - request.initial_time);
    double t = request.initial_time;
    std::array<double, 6> x = request.initial_state;
    const std::size_t p = taylor_order(options.relative_tolerance, options.absolute_tolerance);
    std::uint64_t steps = 0, evaluations = 0;
    if (!((final_time - t) * d > 0.0)) return StateOutcome{final_time, x, 0, 0, 0};
    TaylorCoefficientTable table{};  // the columns above the order stay zero
    const CoefficientSource<M> coefficients(request.parameters);
    const char* name = model_name(M);
    do {
        if (steps == options.maximum_steps) return CoreError::integration(name, "maximum step count exceeded");
        coefficients(t, x, p, table);
        double h = taylor_step_size(table, x, p, options.relative_tolerance, options.absolute_tolerance);
        if (steps == 0 && options.initial_step) h = std::min(h, *options.initial_step);
        if (options.maximum_step) h = std::min(h, *options.maximum_step);
        h = d * std::min(h, std::fabs(final_time - t));
        if (!std::isfinite(h) || h == 0.0 || t + h == t) {
            return CoreError::integration(name, "Taylor step size underflow");
        }
        evaluations += p;
        const bool finite = sum_series(table, p, h, x);
        t = t + h;
        if (!finite) return CoreError::integration(name, "propagation produced a non-finite state");
        ORVEX_CHECK(check_model_state<M>(t, x, request.parameters));
        steps += 1;
    } while ((final_time - t) * d > 0.0);
    return StateOutcome{final_time, x, evaluations, steps, 0};
}

}  // namespace

Result<StateOutcome> taylor_propagate_kepler(const KeplerRequest& request, const IntegrationOptions& options) {
    return taylor_propagate<UncontrolledModel::Kepler>(request, options);
}
Result<StateOutcome> taylor_propagate_cr3bp(const Cr3bpRequest& request, const IntegrationOptions& options) {
    return taylor_propagate<UncontrolledModel::Cr3bp>(request, options);
}
Result<StateOutcome> taylor_propagate_bcp(const BcpRequest& request, const IntegrationOptions& options) {
    return taylor_propagate<UncontrolledModel::Bcp>(request, options);
}

}  // namespace orvex
