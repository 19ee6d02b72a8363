#include "zoh.hpp"

#include <string>
#include <utility>

#include "core/dynamics/zoh_schedule.hpp"

namespace orvex {

namespace {

template <std::size_t W>
Result<std::vector<std::array<double, W>>> fixed_rows(const std::vector<std::vector<double>>& controls) {
    std::vector<std::array<double, W>> rows;
    rows.reserve(controls.size());
    for (const auto& row : controls) {
        if (row.size() != W) {
            const std::string name = "controls[" + std::to_string(rows.size()) + "]";
            return CoreError::length_mismatch(name, W, row.size());
        }
        std::array<double, W>& fixed = rows.emplace_back();
        for (std::size_t j = 0; j < W; ++j) fixed[j] = row[j];
    }
    return rows;
}

}  // namespace

template <ZohDynamicalModel M>
Result<ModelState<M>> propagate_zoh_schedule(std::vector<double> boundaries, std::vector<std::vector<double>> controls,
                                             const ModelState<M>& state, bool backward,
                                             const IntegrationOptions& options, const ZohConstants<M>& constants) {
    constexpr std::size_t W = M::control_size;
    ORVEX_TRY(auto rows, fixed_rows<W>(controls));
    ORVEX_TRY(const auto schedule, zoh_schedule_new(std::move(boundaries), std::move(rows)));
    ModelRequest<M> request;
    for (std::size_t j = 0; j < M::constant_count; ++j) request.parameters[W + j] = constants[j];
    request.initial_state = state;
    const std::size_t n = schedule.segments();
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t k = backward ? n - 1 - step : step;
        for (std::size_t j = 0; j < W; ++j) request.parameters[j] = schedule.controls[k][j];
        request.initial_time = backward ? schedule.end(k) : schedule.start(k);
        request.final_time = backward ? schedule.start(k) : schedule.end(k);
        ORVEX_TRY(const auto outcome, dop853_propagate<M>(request, options));
        request.initial_state = outcome.final_state;
    }
    return request.initial_state;
}

#define ORVEX_INSTANTIATE(M)                                                                                       \
    template Result<ModelState<M>> propagate_zoh_schedule<M>(std::vector<double>, std::vector<std::vector<double>>, \
                                                             const ModelState<M>&, bool, const IntegrationOptions&, \
                                                             const ZohConstants<M>&);
ORVEX_ZOH_MODELS(ORVEX_INSTANTIATE)
#undef ORVEX_INSTANTIATE

}  // namespace orvex
