// What the zero-order-hold leg needs of each model, by model: its check, its
// dynamics name (the system of its integration errors), its right-hand side,
// its request check and one-segment driver, its guarded right-hand sides,
// forward and time-reversed, and its variational right-hand side; and the
// walk along one shooting branch that every leg computation shares.
#pragma once

#include "core/dynamics/zoh.hpp"
#include "core/integration/zoh_guards.hpp"
#include "core/integration/zoh_variational.hpp"
#include "core/integration/zoh_segments.hpp"
#include "core/leg/zoh.hpp"

namespace orvex::zoh_leg_detail {

template <ZohModel M>
struct ModelTraits;

template <>
struct ModelTraits<ZohModel::Kepler> {
    using Request = ZohKeplerRequest;
    static constexpr const char* dynamics = ZOH_KEPLER_DYNAMICS;
    static constexpr auto validate = validate_zoh_kepler;
    static constexpr auto rhs = zoh_kepler_dynamics;
    static constexpr auto check = check_zoh_request_kepler;
    static constexpr auto integrate = integrate_zoh_kepler;
    static constexpr auto rhs_checked = zoh_kepler_rhs_checked;
    static constexpr auto rhs_backward = zoh_kepler_rhs_backward;
    using VariationalRhs = ZohKeplerVariationalRhs;
};

template <>
struct ModelTraits<ZohModel::Cr3bp> {
    using Request = ZohCr3bpRequest;
    static constexpr const char* dynamics = ZOH_CR3BP_DYNAMICS;
    static constexpr auto validate = validate_zoh_cr3bp;
    static constexpr auto rhs = zoh_cr3bp_dynamics;
    static constexpr auto check = check_zoh_request_cr3bp;
    static constexpr auto integrate = integrate_zoh_cr3bp;
    static constexpr auto rhs_checked = zoh_cr3bp_rhs_checked;
    static constexpr auto rhs_backward = zoh_cr3bp_rhs_backward;
    using VariationalRhs = ZohCr3bpVariationalRhs;
};

template <>
struct ModelTraits<ZohModel::Equinoctial> {
    using Request = ZohEquinoctialRequest;
    static constexpr const char* dynamics = ZOH_EQUINOCTIAL_DYNAMICS;
    static constexpr auto validate = validate_zoh_equinoctial;
    static constexpr auto rhs = zoh_equinoctial_dynamics;
    static constexpr auto check = check_zoh_request_equinoctial;
    static constexpr auto integrate = integrate_zoh_equinoctial;
    static constexpr auto rhs_checked = zoh_equinoctial_rhs_checked;
    static constexpr auto rhs_backward = zoh_equinoctial_rhs_backward;
    using VariationalRhs = ZohEquinoctialVariationalRhs;
};

template <>
struct ModelTraits<ZohModel::SolarSail> {
    using Request = ZohSolarSailRequest;
    static constexpr const char* dynamics = ZOH_SOLAR_SAIL_DYNAMICS;
    static constexpr auto validate = validate_zoh_solar_sail;
    static constexpr auto rhs = zoh_solar_sail_dynamics;
    static constexpr auto check = check_zoh_request_solar_sail;
    static constexpr auto integrate = integrate_zoh_solar_sail;
    static constexpr auto rhs_checked = zoh_solar_sail_rhs_checked;
    static constexpr auto rhs_backward = zoh_solar_sail_rhs_backward;
    using VariationalRhs = ZohSolarSailVariationalRhs;
};

// A failure inside segment k, wrapped with the branch and the segment's
// interval in propagation order: "forward segment 2 [0.5, 0.75]: <inner>".
CoreError zoh_segment_error(const char* dynamics, bool forward, std::size_t k, double start, double end,
                            CoreError inner);

// One shooting branch in the order of propagation: forward segments 0..F-1,
// each from t[k] to t[k+1], or backward segments n-1 down to F, each from
// t[k+1] to t[k]. `segment(k, start, end)` returns a Status; the first
// failure ends the walk, wrapped as above.
template <ZohModel M, class Segment>
Status walk_branch(const ZohLegRecord<M>& leg, bool forward, Segment&& segment) {
    const std::size_t n = leg.segment_count();
    const std::size_t f = leg.forward_segment_count;
    const auto& b = leg.schedule.boundaries;
    const std::size_t count = forward ? f : n - f;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t k = forward ? step : n - 1 - step;
        const double start = forward ? b[k] : b[k + 1];
        const double end = forward ? b[k + 1] : b[k];
        Status status = segment(k, start, end);
        if (!status.ok()) {
            return zoh_segment_error(ModelTraits<M>::dynamics, forward, k, start, end, status.take_error());
        }
    }
    return ok_status();
}

}  // namespace orvex::zoh_leg_detail
