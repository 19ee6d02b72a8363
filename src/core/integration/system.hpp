// What the integrators need of a system, and nothing more: its state size,
// its display name (the name its integration errors carry), the constants of
// one run and a right-hand side over them, rhs(c, x, t, out) -> Status, that
// checks what depends on the state and the time. A variational system also
// has its parameter count and jacobians(c, x, t, A, B) -> Status at a point
// where rhs has just succeeded. Every dynamical model type satisfies these;
// the integrators name none of them.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "core/error.hpp"

namespace orvex {

template <class S>
concept OdeSystem =
    requires {
        requires std::same_as<decltype(S::state_size), const std::size_t>;
        { S::name } -> std::convertible_to<const char*>;
        typename S::Constants;
    } &&
    requires(const typename S::Constants& c, std::span<const double, S::state_size> x, double t,
             std::span<double, S::state_size> out) {
        { S::rhs(c, x, t, out) } -> std::same_as<Status>;
    };

template <class S>
concept VariationalSystem =
    OdeSystem<S> && requires { requires std::same_as<decltype(S::parameter_count), const std::size_t>; } &&
    requires(const typename S::Constants& c, std::span<const double, S::state_size> x, double t,
             std::span<double, S::state_size * S::state_size> a,
             std::span<double, S::state_size * S::parameter_count> b) {
        { S::jacobians(c, x, t, a, b) } -> std::same_as<Status>;
    };

}  // namespace orvex
