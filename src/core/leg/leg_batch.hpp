// The batch form shared by every leg class: one operation over a list of leg
// records under the batch rule, one result per leg in input order, the error
// of the first failing leg otherwise.
//
//   auto r = map_legs(legs, workers, [](const SimsFlanaganLeg& leg) { return mismatch_constraints(leg); });
//
// The operation returns a Result<T> (or a plain T for operations that cannot
// fail). The legs are the caller's own copies: nothing else may touch them
// while the batch runs.
#pragma once

#include <span>
#include <type_traits>
#include <utility>

#include "core/batch.hpp"

namespace orvex {

namespace detail {
template <class R>
struct LegResultValue {
    using type = R;
    static Result<R> wrap(R&& value) { return Result<R>(std::move(value)); }
};
template <class T>
struct LegResultValue<Result<T>> {
    using type = T;
    static Result<T> wrap(Result<T>&& value) { return std::move(value); }
};
}  // namespace detail

template <class Leg, class Op>
auto map_legs(std::span<const Leg> legs, std::uint64_t workers, Op&& op) {
    using R = std::remove_cvref_t<std::invoke_result_t<Op&, const Leg&>>;
    using Value = typename detail::LegResultValue<R>::type;
    return batch_map<Value>(legs.size(), workers, [&](std::size_t i) {
        return detail::LegResultValue<R>::wrap(op(legs[i]));
    });
}

}  // namespace orvex
