// The variational systems of the zero-order-hold models, over their
// right-hand-side and Jacobian functions of the shape (state, parameters,
// time, outputs...), each evaluation fully checked. They stay here until the
// zero-order-hold models are model types; then `VariationalRhs<Model, 11>`
// replaces them.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/dynamics/zoh.hpp"
#include "core/dynamics/zoh_jacobians.hpp"
#include "core/error.hpp"
#include "variational_rhs.hpp"

namespace orvex {

namespace variational_detail {

// Adapts a right-hand side and Jacobian pair that take (state, parameters, time, outputs) to calls
// that take the constants first. Every member is static, and each call returns the model's Status
// unchanged.
template <std::size_t StateSize, std::size_t ParameterCount, auto Rhs, auto Jacobians>
struct System {
    // The two sizes fix every span extent below. Kepler is 7 and 5, CR3BP 7 and 6, and the solar
    // sail 6 and 3.
    static constexpr std::size_t state_size = StateSize;
    static constexpr std::size_t parameter_count = ParameterCount;
    using Constants = std::array<double, ParameterCount>;
    // Only the order of the first two arguments changes: the constants come first here and second
    // in Rhs.
    static Status rhs(const Constants& p, std::span<const double, StateSize> x, double t,
                      std::span<double, StateSize> out) {
        return Rhs(x, p, t, out);
    }
    // a holds StateSize * StateSize entries and b holds StateSize * ParameterCount. For Kepler
    // that is 49 and 35, for CR3BP 49 and 42, and for the solar sail 36 and 18.
    static Status jacobians(const Constants& p, std::span<const double, StateSize> x, double t,
                            std::span<double, StateSize * StateSize> a,
                            std::span<double, StateSize * ParameterCount> b) {
        return Jacobians(x, p, t, a, b);
    }
};

}  // namespace variational_detail

// Seven states and five parameters, matching ZohKeplerRequest. name is the dynamics constant under
// which this system reports.
struct ZohKeplerVariationalSystem : variational_detail::System<7, 5, zoh_kepler_dynamics, zoh_kepler_jacobians> {
    static constexpr const char* name = ZOH_KEPLER_DYNAMICS;
};
// One parameter more than Kepler, matching ZohCr3bpRequest's six.
struct ZohCr3bpVariationalSystem : variational_detail::System<7, 6, zoh_cr3bp_dynamics, zoh_cr3bp_jacobians> {
    static constexpr const char* name = ZOH_CR3BP_DYNAMICS;
};
// The same sizes as Kepler, over the equinoctial dynamics and Jacobians.
struct ZohEquinoctialVariationalSystem
    : variational_detail::System<7, 5, zoh_equinoctial_dynamics, zoh_equinoctial_jacobians> {
    static constexpr const char* name = ZOH_EQUINOCTIAL_DYNAMICS;
};
// Six states and three parameters, matching ZohSolarSailRequest.
struct ZohSolarSailVariationalSystem
    : variational_detail::System<6, 3, zoh_solar_sail_dynamics, zoh_solar_sail_jacobians> {
    static constexpr const char* name = ZOH_SOLAR_SAIL_DYNAMICS;
};

using ZohKeplerVariationalRhs = VariationalRhs<ZohKeplerVariationalSystem, 11>;
using ZohCr3bpVariationalRhs = VariationalRhs<ZohCr3bpVariationalSystem, 11>;
using ZohEquinoctialVariationalRhs = VariationalRhs<ZohEquinoctialVariationalSystem, 11>;
using ZohSolarSailVariationalRhs = VariationalRhs<ZohSolarSailVariationalSystem, 8>;

}  // namespace orvex
