// Propagation under the zero-order-hold models: one segment (one constant
// control row) is one guarded DOP853 run (dop853_propagate), and a whole
// schedule of them.
//
// A segment's request carries the control row followed by the model's
// constants as its parameters (zoh_model.hpp). The schedule propagation
// fixes the control rows to the model's width, builds and checks the
// schedule, then integrates the segments one after another, each from its
// boundary with the state the previous one reached. Forwards the segments
// run first to last; backwards (from the state at the last boundary) last to
// first, each from its end to its start with the same rows and the same
// equations. The first failing segment's error is returned unchanged.
#pragma once

#include <array>
#include <vector>

#include "core/dynamics/models.hpp"
#include "core/error.hpp"
#include "core/integration/options.hpp"
#include "core/integration/requests.hpp"
#include "core/integration/step_observer.hpp"
#include "dop853_propagate.hpp"
#include "model_request.hpp"

namespace orvex {

template <ZohDynamicalModel M>
using ZohSegmentOutcome = ModelOutcome<M>;

template <ZohDynamicalModel M>
using ZohConstants = std::array<double, M::constant_count>;

// Rows of another width than the model's control fail on the first one,
// before the schedule is looked at.
template <ZohDynamicalModel M>
Result<ModelState<M>> propagate_zoh_schedule(std::vector<double> boundaries, std::vector<std::vector<double>> controls,
                                             const ModelState<M>& state, bool backward,
                                             const IntegrationOptions& options, const ZohConstants<M>& constants);

// The same propagation seen by an observer: one start at the schedule's
// first time (its last, backward), then every segment's steps in order.
// When the schedule is refused nothing is observed. A Stop verdict ends the
// propagation after that step; the state returned is that step's end.
template <ZohDynamicalModel M>
Result<ModelState<M>> propagate_zoh_schedule_observed(std::vector<double> boundaries,
                                                      std::vector<std::vector<double>> controls,
                                                      const ModelState<M>& state, bool backward,
                                                      const IntegrationOptions& options,
                                                      const ZohConstants<M>& constants,
                                                      StepObserver<ModelState<M>>& observer);

}  // namespace orvex
