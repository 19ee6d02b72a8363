// The Taylor backend of each uncontrolled model: where its series come from
// (hand-written recurrences for the two-body model, recorded tapes for the
// CR3BP and the bicircular model), and the checked evaluation of one table.
#pragma once

#include <array>
#include <cstddef>

#include "core/dynamics/models.hpp"
#include "core/error.hpp"
#include "core/integration/taylor/tape.hpp"
#include "taylor_kepler.hpp"
#include "taylor_tape_kernels.hpp"

namespace orvex {

// TaylorSeries<M>(parameters) holds what stays constant over a run;
// series(t, x, order, table) fills orders 0..order of a checked point, the
// columns above left as they are; TaylorSeries<M>::table(...) fills a whole
// table (zeros above the order).
template <class M>
struct TaylorSeries;

template <>
struct TaylorSeries<KeplerDynamics> {
    const ModelParameters<KeplerDynamics>& parameters;
    explicit TaylorSeries(const ModelParameters<KeplerDynamics>& p) : parameters(p) {}
    void operator()(double, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        kepler_taylor_coefficients(x, parameters[0], order, table);
    }
    static void table(double, const std::array<double, 6>& x, const ModelParameters<KeplerDynamics>& p,
                      std::size_t order, TaylorCoefficientTable& table) {
        kepler_taylor_table(x, p[0], order, table);
    }
};

template <>
struct TaylorSeries<Cr3bpDynamics> {
    const ModelParameters<Cr3bpDynamics>& parameters;
    explicit TaylorSeries(const ModelParameters<Cr3bpDynamics>& p) : parameters(p) {}
    void operator()(double t, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        cr3bp_coefficients(t, x, parameters, order, table);
    }
    static constexpr auto table = cr3bp_tape_table;
};

template <>
struct TaylorSeries<BcpDynamics> {
    const ModelParameters<BcpDynamics>& parameters;
    double sun_indirect_term;
    explicit TaylorSeries(const ModelParameters<BcpDynamics>& p)
        : parameters(p), sun_indirect_term(bcp_sun_indirect_term(p)) {}
    void operator()(double t, const std::array<double, 6>& x, std::size_t order, TaylorCoefficientTable& table) const {
        bcp_coefficients(t, x, parameters, sun_indirect_term, order, table);
    }
    static constexpr auto table = bcp_tape_table;
};

// The model's whole check of the point, then the table (zeros above the
// order); on failure the table is untouched.
template <DynamicalModel M>
Status taylor_coefficients(double time, const std::array<double, 6>& state, const ModelParameters<M>& parameters,
                           std::size_t order, TaylorCoefficientTable& table) {
    ORVEX_CHECK(validate_model<M>(state, parameters, time));
    TaylorSeries<M>::table(time, state, parameters, order, table);
    return ok_status();
}

}  // namespace orvex
