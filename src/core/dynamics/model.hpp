// What a dynamical model is: a type that carries its sizes, its display name,
// its checks, its right-hand side and, where it has them, its Jacobians. The
// integrators and drivers are templates over such a type and name no model.
//
// The checks come in two parts. `check_constants(p)` is what cannot change
// within one run (the parameters' ranges); `check_point(c, x, t)` is what
// depends on the state and the time (both finite, the geometry regular).
// `check(x, p, t)` is every test in the model's own order, the first failure
// reported: it is what a single evaluation and the start of a run report.
// Whenever `check_constants(p)` passes,
//
//     check(x, p, t) == check_point(constants(p), x, t)   for every x and t,
//
// and whenever it fails, `check(x, p, t)` fails too. So a run checks the
// whole model once at its initial point and afterwards only the point: every
// error keeps its text and its order.
//
// Within a run, `rhs(c, x, t, out)` checks the point and writes the
// derivative (a model that keeps per-run scratch takes its workspace after
// the constants, as system.hpp describes); `jacobians(c, x, t, a, b)` writes
// A = df/dx (n x n, row-major)
// and B = df/dp (n x k, row-major) at a point where `rhs` has just succeeded,
// so it does not test the point again. Both are allocation-free on success and
// leave their outputs untouched when a check fails.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "core/integration/system.hpp"
#include "model_checks.hpp"

namespace orvex {

template <class M>
using ModelState = std::array<double, M::state_size>;
template <class M>
using ModelParameters = std::array<double, M::parameter_count>;

// A model is a system of the integrators (core/integration/system.hpp: its
// state size, name, constants and right-hand side, with or without a
// workspace) that also carries its parameter count, its time dependence and
// its checks.
template <class M>
concept DynamicalModel =
    OdeSystem<M> &&
    requires {
        requires std::same_as<decltype(M::parameter_count), const std::size_t>;
        { M::time_dependent } -> std::convertible_to<bool>;
    } &&
    requires(std::span<const double, M::state_size> x, std::span<const double, M::parameter_count> p, double t,
             const typename M::Constants& c) {
        { M::check_constants(p) } -> std::same_as<ModelCheck>;
        { M::constants(p) } -> std::same_as<typename M::Constants>;
        { M::check(x, p, t) } -> std::same_as<ModelCheck>;
        { M::check_point(c, x, t) } -> std::same_as<ModelCheck>;
    };

template <class M>
concept ModelWithJacobians = DynamicalModel<M> && VariationalSystem<M>;

// --- One evaluation outside any run: every check, in the model's order -------

template <DynamicalModel M>
Status validate_model(std::span<const double, M::state_size> x, std::span<const double, M::parameter_count> p,
                      double t) {
    return M::check(x, p, t).status();
}

// The constants checked first (one test in the common case); when they fail,
// the whole check in order reports the first failure.
template <DynamicalModel M>
Status evaluate_rhs(std::span<const double, M::state_size> x, std::span<const double, M::parameter_count> p,
                    double t, std::span<double, M::state_size> out) {
    if (const ModelCheck c = M::check_constants(p); !c.ok()) [[unlikely]] {
        const ModelCheck first = M::check(x, p, t);
        return first.ok() ? c.error() : first.error();
    }
    return SystemRun<M>{M::constants(p)}.rhs(x, t, out);
}

template <ModelWithJacobians M>
Status evaluate_jacobians(std::span<const double, M::state_size> x, std::span<const double, M::parameter_count> p,
                          double t, std::span<double, M::state_size * M::state_size> a,
                          std::span<double, M::state_size * M::parameter_count> b) {
    if (const ModelCheck c = M::check(x, p, t); !c.ok()) [[unlikely]] return c.error();
    return SystemRun<M>{M::constants(p)}.jacobians(x, t, a, b);
}

}  // namespace orvex
