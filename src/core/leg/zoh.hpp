// Zero-order-hold low-thrust legs: n segments on a strictly increasing time
// grid, the control of segment k held at row k, integrated numerically under
// one of the zero-order-hold models (dynamics/zoh_model.hpp). The first F = trunc(cut * n) segments
// are shot forward from the initial state, the rest backward from the final
// state; both branches end at the cut time t[F], where the mismatch (forward
// minus backward state) is what an optimiser drives to zero.
//
//   model         state                 control row      constants
//   Kepler        x y z vx vy vz m      T dx dy dz       mass_flow_coefficient
//   Cr3bp         x y z vx vy vz m      T dx dy dz       mass_flow_coefficient mu
//   Equinoctial   p f g h k L m         T dr dt dn       mass_flow_coefficient
//   SolarSail     x y z vx vy vz        alpha beta       lightness
//
// The parameters of segment k are row k followed by the constants. Records are
// immutable values, valid by construction: options valid, schedule valid, both
// endpoints accepted by the model with the first and last row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/dynamics/models.hpp"
#include "core/dynamics/zoh_schedule.hpp"
#include "core/error.hpp"
#include "core/integration/options.hpp"

namespace orvex {

template <ZohDynamicalModel M>
struct ZohLegRecord {
    using Model = M;
    using State = ModelState<M>;
    using Row = std::array<double, M::control_size>;
    using Constants = std::array<double, M::constant_count>;
    using Parameters = ModelParameters<M>;

    IntegrationOptions options;
    ZohSchedule<M::control_size> schedule;
    State initial_state;
    State final_state;
    Constants constants;
    double cut;
    std::uint64_t forward_segment_count;

    std::size_t segment_count() const noexcept { return schedule.controls.size(); }
    // Row k followed by the constants.
    Parameters parameters(std::size_t k) const noexcept {
        Parameters p{};
        for (std::size_t i = 0; i < M::control_size; ++i) p[i] = schedule.controls[k][i];
        for (std::size_t i = 0; i < M::constant_count; ++i) p[M::control_size + i] = constants[i];
        return p;
    }
};

// The validated construction: cut, options, schedule, then the model's check
// of each endpoint (first row at t[0], last row at t[n]).
template <ZohDynamicalModel M>
Result<ZohLegRecord<M>> zoh_leg_new(const typename ZohLegRecord<M>::State& initial_state,
                                    std::vector<typename ZohLegRecord<M>::Row> controls,
                                    const typename ZohLegRecord<M>::State& final_state,
                                    std::vector<double> time_grid,
                                    const typename ZohLegRecord<M>::Constants& constants,
                                    const IntegrationOptions& options, double cut);

namespace zoh_leg_detail {
template <class... Models>
using Records = std::variant<ZohLegRecord<Models>...>;
}  // namespace zoh_leg_detail

// A leg under any of the models of ZohModels; `model_index()` is the model's
// place in that list.
class ZohLeg {
public:
    using Record = ZohModels::apply<zoh_leg_detail::Records>;

    template <ZohDynamicalModel M>
    ZohLeg(ZohLegRecord<M> record) : record_(std::move(record)) {}

    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(std::forward<F>(f), record_);
    }

    std::size_t model_index() const noexcept { return record_.index(); }
    std::size_t state_dimension() const noexcept {
        return visit([](const auto& r) { return std::remove_cvref_t<decltype(r)>::Model::state_size; });
    }
    std::size_t control_dimension() const noexcept {
        return visit([](const auto& r) { return std::remove_cvref_t<decltype(r)>::Model::control_size; });
    }
    std::uint64_t segment_count() const noexcept {
        return visit([](const auto& r) { return static_cast<std::uint64_t>(r.segment_count()); });
    }
    std::uint64_t forward_segment_count() const noexcept {
        return visit([](const auto& r) { return r.forward_segment_count; });
    }
    std::uint64_t backward_segment_count() const noexcept { return segment_count() - forward_segment_count(); }

private:
    Record record_;
};
// Forward end state minus backward end state at the cut, in state order.
Result<std::vector<double>> zoh_leg_mismatch_constraints(const ZohLeg& leg);

// The states of every propagated segment at S equally spaced times: the
// forward branch (segments 0..F-1) and the backward one (n-1..F), in the
// order of propagation. A segment's states are stored flat, `dimension`
// values each.
struct ZohStateHistory {
    std::size_t dimension = 0;
    std::vector<std::vector<double>> forward;
    std::vector<std::vector<double>> backward;
};
Result<ZohStateHistory> zoh_leg_state_history(const ZohLeg& leg, std::uint64_t samples_per_segment);

// The size of that history, known before any integration: S states for each
// segment (the count saturating), and the bytes of the buffers holding them.
struct ZohStateHistorySize {
    std::uint64_t states = 0;
    std::size_t dimension = 0;
    std::uint64_t buffer_bytes = 0;
};
ZohStateHistorySize zoh_leg_state_history_size(const ZohLeg& leg, std::uint64_t samples_per_segment) noexcept;

}  // namespace orvex
