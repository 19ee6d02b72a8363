// The lists of model types. `ORVEX_UNCONTROLLED_MODELS(X)` and
// `ORVEX_ZOH_MODELS(X)` expand X(Model) once per model: every explicit
// instantiation of a driver over a family is written with them, so a new
// model is one line here. `UncontrolledModels` and `ZohModels` are the same
// lists as types, for compile-time visits.
#pragma once

#include "bcp.hpp"
#include "cr3bp.hpp"
#include "kepler.hpp"
#include "model.hpp"
#include "pontryagin.hpp"
#include "zoh_cr3bp.hpp"
#include "zoh_equinoctial.hpp"
#include "zoh_kepler.hpp"
#include "zoh_model.hpp"
#include "zoh_solar_sail.hpp"

namespace orvex {

#define ORVEX_UNCONTROLLED_MODELS(X) X(KeplerDynamics) X(Cr3bpDynamics) X(BcpDynamics)
#define ORVEX_ZOH_MODELS(X) X(ZohKeplerDynamics) X(ZohCr3bpDynamics) X(ZohEquinoctialDynamics) X(ZohSolarSailDynamics)

template <class... Models>
struct ModelList {
    // Whether test.template operator()<M>() holds for every model M.
    template <class Test>
    static constexpr bool all(Test test) {
        return (test.template operator()<Models>() && ...);
    }
};

namespace model_list_detail {
template <class Void, class... Models>
using Tail = ModelList<Models...>;
}  // namespace model_list_detail

#define ORVEX_MODEL_LIST_ENTRY(M) , M
using UncontrolledModels = model_list_detail::Tail<void ORVEX_UNCONTROLLED_MODELS(ORVEX_MODEL_LIST_ENTRY)>;
using ZohModels = model_list_detail::Tail<void ORVEX_ZOH_MODELS(ORVEX_MODEL_LIST_ENTRY)>;
#undef ORVEX_MODEL_LIST_ENTRY

static_assert(UncontrolledModels::all([]<class M> { return ModelWithJacobians<M>; }),
              "every uncontrolled model is a model type with Jacobians");
static_assert(ZohModels::all([]<class M> { return ZohDynamicalModel<M>; }),
              "every zero-order-hold model is a model type with a control row and Jacobians");

// The four Pontryagin state/costate systems (one template over system and
// mode; no Jacobians).
#define ORVEX_PONTRYAGIN_MODELS(X) \
    X(PontryaginCartesianMass) X(PontryaginCartesianTime) X(PontryaginEquinoctialMass) X(PontryaginEquinoctialTime)

#define ORVEX_MODEL_LIST_ENTRY(M) , M
using PontryaginModels = model_list_detail::Tail<void ORVEX_PONTRYAGIN_MODELS(ORVEX_MODEL_LIST_ENTRY)>;
#undef ORVEX_MODEL_LIST_ENTRY

static_assert(PontryaginModels::all([]<class M> { return DynamicalModel<M>; }),
              "every Pontryagin system is a model type");

}  // namespace orvex
