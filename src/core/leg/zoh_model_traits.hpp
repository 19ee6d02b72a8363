// What the zero-order-hold leg needs of each model, by model: its check, its
// dynamics name (the system of its integration errors).
#pragma once

#include <span>

#include "core/dynamics/zoh.hpp"
#include "core/leg/zoh.hpp"

namespace orvex::zoh_leg_detail {

template <ZohModel M>
struct ModelTraits;

template <>
struct ModelTraits<ZohModel::Kepler> {
    static constexpr const char* dynamics = ZOH_KEPLER_DYNAMICS;
    static constexpr auto validate = validate_zoh_kepler;
};

template <>
struct ModelTraits<ZohModel::Cr3bp> {
    static constexpr const char* dynamics = ZOH_CR3BP_DYNAMICS;
    static constexpr auto validate = validate_zoh_cr3bp;
};

template <>
struct ModelTraits<ZohModel::Equinoctial> {
    static constexpr const char* dynamics = ZOH_EQUINOCTIAL_DYNAMICS;
    static constexpr auto validate = validate_zoh_equinoctial;
};

template <>
struct ModelTraits<ZohModel::SolarSail> {
    static constexpr const char* dynamics = ZOH_SOLAR_SAIL_DYNAMICS;
    static constexpr auto validate = validate_zoh_solar_sail;
};

// A failure inside segment k, wrapped with the branch and the segment's
// interval in propagation order: "forward segment 2 [0.5, 0.75]: <inner>".
CoreError zoh_segment_error(const char* dynamics, bool forward, std::size_t k, double start, double end,
                            CoreError inner);

}  // namespace orvex::zoh_leg_detail
