// What the zero-order-hold leg needs of each model, by model: its check, its
// dynamics name (the system of its integration errors), its one-segment
// driver and its guarded right-hand sides, forward and time-reversed.
#pragma once

#include "core/dynamics/zoh.hpp"
#include "core/integration/guards.hpp"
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
    static constexpr auto integrate = integrate_zoh_kepler;
    static constexpr auto rhs_checked = zoh_kepler_rhs_checked;
    static constexpr auto rhs_backward = zoh_kepler_rhs_backward;
};

template <>
struct ModelTraits<ZohModel::Cr3bp> {
    using Request = ZohCr3bpRequest;
    static constexpr const char* dynamics = ZOH_CR3BP_DYNAMICS;
    static constexpr auto validate = validate_zoh_cr3bp;
    static constexpr auto integrate = integrate_zoh_cr3bp;
    static constexpr auto rhs_checked = zoh_cr3bp_rhs_checked;
    static constexpr auto rhs_backward = zoh_cr3bp_rhs_backward;
};

template <>
struct ModelTraits<ZohModel::Equinoctial> {
    using Request = ZohEquinoctialRequest;
    static constexpr const char* dynamics = ZOH_EQUINOCTIAL_DYNAMICS;
    static constexpr auto validate = validate_zoh_equinoctial;
    static constexpr auto integrate = integrate_zoh_equinoctial;
    static constexpr auto rhs_checked = zoh_equinoctial_rhs_checked;
    static constexpr auto rhs_backward = zoh_equinoctial_rhs_backward;
};

template <>
struct ModelTraits<ZohModel::SolarSail> {
    using Request = ZohSolarSailRequest;
    static constexpr const char* dynamics = ZOH_SOLAR_SAIL_DYNAMICS;
    static constexpr auto validate = validate_zoh_solar_sail;
    static constexpr auto integrate = integrate_zoh_solar_sail;
    static constexpr auto rhs_checked = zoh_solar_sail_rhs_checked;
    static constexpr auto rhs_backward = zoh_solar_sail_rhs_backward;
};

// A failure inside segment k, wrapped with the branch and the segment's
// interval in propagation order: "forward segment 2 [0.5, 0.75]: <inner>".
CoreError zoh_segment_error(const char* dynamics, bool forward, std::size_t k, double start, double end,
                            CoreError inner);

}  // namespace orvex::zoh_leg_detail
