// The lists of model types, each written once as a macro:
// `ORVEX_UNCONTROLLED_MODELS(X)`, `ORVEX_ZOH_MODELS(X)` and
// `ORVEX_PONTRYAGIN_MODELS(X)` expand X(Model) once per model, for the
// explicit instantiations of the drivers (the one place C++ needs the names
// spelled out); a new model is one line here. `UncontrolledModels`,
// `ZohModels` and `PontryaginModels` are the same lists as types: everything
// else (compile-time visits, a variant of records, a run-time choice by
// position) goes through them.
#pragma once

#include <cstddef>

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
// The four Pontryagin state/costate systems (one template over system and
// mode; no Jacobians).
#define ORVEX_PONTRYAGIN_MODELS(X) \
    X(PontryaginCartesianMass) X(PontryaginCartesianTime) X(PontryaginEquinoctialMass) X(PontryaginEquinoctialTime)

template <class... Models>
struct ModelList {
    static constexpr std::size_t size = sizeof...(Models);

    // The models as the arguments of a template: Template<Models...>.
    template <template <class...> class Template>
    using apply = Template<Models...>;

    // Whether test.template operator()<M>() holds for every model M.
    template <class Test>
    static constexpr bool all(Test test) {
        return (test.template operator()<Models>() && ...);
    }

    // f.template operator()<M>() for the model M at `index` (its place in the
    // list); false, f not called, past the end.
    template <class F>
    static bool visit(std::size_t index, F&& f) {
        std::size_t i = 0;
        return ((i++ == index && (f.template operator()<Models>(), true)) || ...);
    }
};

namespace model_list_detail {
template <class Void, class... Models>
using Tail = ModelList<Models...>;
}  // namespace model_list_detail

// A macro list as a ModelList: ModelList<void, M1, M2, ...> without the void.
#define ORVEX_MODEL_LIST_ENTRY(M) , M
#define ORVEX_MODEL_LIST(LIST) model_list_detail::Tail<void LIST(ORVEX_MODEL_LIST_ENTRY)>

using UncontrolledModels = ORVEX_MODEL_LIST(ORVEX_UNCONTROLLED_MODELS);
using ZohModels = ORVEX_MODEL_LIST(ORVEX_ZOH_MODELS);
using PontryaginModels = ORVEX_MODEL_LIST(ORVEX_PONTRYAGIN_MODELS);
#undef ORVEX_MODEL_LIST
#undef ORVEX_MODEL_LIST_ENTRY

static_assert(UncontrolledModels::all([]<class M> { return ModelWithJacobians<M>; }),
              "every uncontrolled model is a model type with Jacobians");
static_assert(ZohModels::all([]<class M> { return ZohDynamicalModel<M>; }),
              "every zero-order-hold model is a model type with a control row and Jacobians");
static_assert(PontryaginModels::all([]<class M> { return DynamicalModel<M>; }),
              "every Pontryagin system is a model type");

}  // namespace orvex
