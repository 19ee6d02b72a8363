// What the integrators need of a system, and nothing more: its state size,
// its display name (the name its integration errors carry), the constants of
// one run and a right-hand side over them, rhs(c, x, t, out) -> Status, that
// checks what depends on the state and the time. A variational system also
// has its parameter count and jacobians(c, x, t, A, B) -> Status at a point
// where rhs has just succeeded. Every dynamical model type satisfies these;
// the integrators name none of them.
//
// A system may also keep scratch within a run: what its right-hand side
// formed for the last point it saw (a term of the state alone, say), reused
// while the point repeats. It declares the type as `Workspace`, and its rhs
// and jacobians take one after the constants: rhs(c, w, x, t, out),
// jacobians(c, w, x, t, A, B). The constants stay read-only; the workspace
// belongs to the run (SystemRun below), value-initialised at its start, and
// never changes a result, only how much is formed again.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "core/error.hpp"

namespace orvex {

template <class S>
concept HasWorkspace = requires { typename S::Workspace; };

// The workspace of a system that keeps none.
struct NoWorkspace {};

namespace system_detail {

template <class S>
struct WorkspaceOf {
    using type = NoWorkspace;
};
template <HasWorkspace S>
struct WorkspaceOf<S> {
    using type = typename S::Workspace;
};

// rhs and jacobians over the constants and then `Workspace...` (none or the
// system's own).
template <class S, class... Workspace>
concept RhsOver = requires(const typename S::Constants& c, Workspace&... w, std::span<const double, S::state_size> x,
                           double t, std::span<double, S::state_size> out) {
    { S::rhs(c, w..., x, t, out) } -> std::same_as<Status>;
};
template <class S, class... Workspace>
concept JacobiansOver =
    requires(const typename S::Constants& c, Workspace&... w, std::span<const double, S::state_size> x, double t,
             std::span<double, S::state_size * S::state_size> a,
             std::span<double, S::state_size * S::parameter_count> b) {
        { S::jacobians(c, w..., x, t, a, b) } -> std::same_as<Status>;
    };

}  // namespace system_detail

template <class S>
using SystemWorkspace = typename system_detail::WorkspaceOf<S>::type;

template <class S>
concept OdeSystem =
    requires {
        requires std::same_as<decltype(S::state_size), const std::size_t>;
        { S::name } -> std::convertible_to<const char*>;
        typename S::Constants;
    } &&
    ((HasWorkspace<S> && system_detail::RhsOver<S, typename S::Workspace>) ||
     (!HasWorkspace<S> && system_detail::RhsOver<S>));

template <class S>
concept VariationalSystem =
    OdeSystem<S> && requires { requires std::same_as<decltype(S::parameter_count), const std::size_t>; } &&
    ((HasWorkspace<S> && system_detail::JacobiansOver<S, typename S::Workspace>) ||
     (!HasWorkspace<S> && system_detail::JacobiansOver<S>));

// The system's rhs over constants and a workspace, whichever form it takes.
template <OdeSystem S>
Status system_rhs(const typename S::Constants& c, SystemWorkspace<S>& w, std::span<const double, S::state_size> x,
                  double t, std::span<double, S::state_size> out) {
    if constexpr (HasWorkspace<S>) {
        return S::rhs(c, w, x, t, out);
    } else {
        (void)w;
        return S::rhs(c, x, t, out);
    }
}

template <VariationalSystem S>
Status system_jacobians(const typename S::Constants& c, SystemWorkspace<S>& w,
                        std::span<const double, S::state_size> x, double t,
                        std::span<double, S::state_size * S::state_size> a,
                        std::span<double, S::state_size * S::parameter_count> b) {
    if constexpr (HasWorkspace<S>) {
        return S::jacobians(c, w, x, t, a, b);
    } else {
        (void)w;
        return S::jacobians(c, x, t, a, b);
    }
}

// One run of a system: the constants of its parameters and the run's own
// workspace. Used from one thread.
template <OdeSystem S>
struct SystemRun {
    typename S::Constants constants;
    [[no_unique_address]] SystemWorkspace<S> workspace{};

    Status rhs(std::span<const double, S::state_size> x, double t, std::span<double, S::state_size> out) {
        return system_rhs<S>(constants, workspace, x, t, out);
    }
    template <VariationalSystem T = S>
    Status jacobians(std::span<const double, T::state_size> x, double t,
                     std::span<double, T::state_size * T::state_size> a,
                     std::span<double, T::state_size * T::parameter_count> b) {
        return system_jacobians<T>(constants, workspace, x, t, a, b);
    }
};

}  // namespace orvex
