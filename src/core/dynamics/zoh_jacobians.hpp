// Central-difference Jacobians of the zero-order-hold models: A = d f / d x
// (n x n) and B = d f / d p (n x k), row-major (A[r*n + i] = d f_r / d x_i,
// B[r*k + j] = d f_r / d p_j), f the model's right-hand side, columns in the
// index order of the state and of the parameter vector (zoh.hpp).
//
// Column i is (f(x + h e_i) - f(x - h e_i)) / (h + h) with
// h = max(|x_i|, 1) * 3e-6; for the mass, and the equinoctial semilatus
// rectum, h is capped at x_i / 4 so the backward point stays physical.
// Exactly 2 (n + k) model evaluations, state columns first, forward before
// backward; the first failing evaluation's error is returned (A and B then
// hold the finished columns and zeros). Every evaluation runs the model's full
// validation, so the CR3BP Jacobian fails for mu below 3e-6 or above
// 1 - 3e-6, where a perturbed mu leaves [0, 1]. No allocation; the result is
// not tested for finiteness.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "core/error.hpp"

namespace orvex {

Status zoh_kepler_jacobians(std::span<const double, 7> state, std::span<const double, 5> parameters,
                            double time, std::span<double, 49> a, std::span<double, 35> b);
Status zoh_cr3bp_jacobians(std::span<const double, 7> state, std::span<const double, 6> parameters,
                           double time, std::span<double, 49> a, std::span<double, 42> b);
Status zoh_equinoctial_jacobians(std::span<const double, 7> state, std::span<const double, 5> parameters,
                                 double time, std::span<double, 49> a, std::span<double, 35> b);
Status zoh_solar_sail_jacobians(std::span<const double, 6> state, std::span<const double, 3> parameters,
                                double time, std::span<double, 36> a, std::span<double, 18> b);

namespace dynamics_detail {

inline constexpr double ZOH_DIFFERENCE_STEP = 3e-6;
inline constexpr double ZOH_STEP_CAP = 0.25;

// The central differences over any model callable as
// model(state, parameters, time, out) -> Status; `capped` marks the state
// columns whose step is capped.
template <std::size_t N, std::size_t K, class Model>
Status central_difference_jacobians(Model&& model, std::span<const double, N> state,
                                    std::span<const double, K> parameters, double time,
                                    const std::array<bool, N>& capped, std::span<double, N * N> a,
                                    std::span<double, N * K> b) {
    std::fill(a.begin(), a.end(), 0.0);
    std::fill(b.begin(), b.end(), 0.0);
    std::array<double, N> forward_out, backward_out;

    std::array<double, N> forward, backward;
    std::copy(state.begin(), state.end(), forward.begin());
    backward = forward;
    for (std::size_t i = 0; i < N; ++i) {
        const double x = state[i];
        double h = std::max(std::fabs(x), 1.0) * ZOH_DIFFERENCE_STEP;
        if (capped[i]) h = std::min(h, ZOH_STEP_CAP * x);
        forward[i] = h + x;
        backward[i] = x - h;
        ORVEX_CHECK(model(std::span<const double, N>(forward), parameters, time, std::span<double, N>(forward_out)));
        ORVEX_CHECK(model(std::span<const double, N>(backward), parameters, time, std::span<double, N>(backward_out)));
        forward[i] = x;
        backward[i] = x;
        for (std::size_t r = 0; r < N; ++r) a[r * N + i] = (forward_out[r] - backward_out[r]) / (h + h);
    }

    std::array<double, K> p_forward, p_backward;
    std::copy(parameters.begin(), parameters.end(), p_forward.begin());
    p_backward = p_forward;
    for (std::size_t j = 0; j < K; ++j) {
        const double p = parameters[j];
        const double h = std::max(std::fabs(p), 1.0) * ZOH_DIFFERENCE_STEP;
        p_forward[j] = h + p;
        p_backward[j] = p - h;
        ORVEX_CHECK(model(state, std::span<const double, K>(p_forward), time, std::span<double, N>(forward_out)));
        ORVEX_CHECK(model(state, std::span<const double, K>(p_backward), time, std::span<double, N>(backward_out)));
        p_forward[j] = p;
        p_backward[j] = p;
        for (std::size_t r = 0; r < N; ++r) b[r * K + j] = (forward_out[r] - backward_out[r]) / (h + h);
    }
    return ok_status();
}

// Capped columns of the models: the mass (index 6) of the thrusted models and
// also p (index 0) of the equinoctial one; none for the solar sail.
inline constexpr std::array<bool, 7> ZOH_MASS_CAPPED{false, false, false, false, false, false, true};
inline constexpr std::array<bool, 7> ZOH_EQUINOCTIAL_CAPPED{true, false, false, false, false, false, true};
inline constexpr std::array<bool, 6> ZOH_SAIL_CAPPED{};

}  // namespace dynamics_detail

}  // namespace orvex
