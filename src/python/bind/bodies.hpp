// Body templates shared by the many entries that differ only in the core
// function they call.
#pragma once

#include "entry.hpp"

#include "core/batch.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::py {

namespace detail {
template <class R, class... A>
constexpr std::size_t arity(R (*)(A...)) {
    return sizeof...(A);
}

template <class R, class... A, std::size_t... I>
PyObject* call_with_doubles(Call& call, R (*f)(A...), std::index_sequence<I...>) {
    std::array<double, sizeof...(A)> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!call.arg(i, v[i])) return nullptr;
    }
    return ret(f(v[I]...));
}
}  // namespace detail

// A function of N floats returning Result<double>: every argument is
// converted in parameter order before the core runs.
template <auto F>
PyObject* float_function(Call& call) {
    return detail::call_with_doubles(call, F, std::make_index_sequence<detail::arity(F)>{});
}

namespace detail {
template <class R, class... A, std::size_t... I>
PyObject* sequence_batch(Call& call, R (*f)(double, A...), std::index_sequence<I...>) {
    std::vector<double> values;
    std::array<double, sizeof...(A)> shared{};
    std::uint64_t workers = 0;
    if (!call.arg(0, values)) return nullptr;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (!call.arg(i + 1, shared[i])) return nullptr;
    }
    if (!call.arg(shared.size() + 1, workers)) return nullptr;
    auto result = without_gil([&] {
        return batch_map<double>(values.size(), workers,
                                 [&](std::size_t i) { return f(values[i], shared[I]...); });
    });
    if (!result.ok()) return raise(result.take_error());
    return list_from(result->data(), result->size());
}
}  // namespace detail

// `name_batch(values, <the other float parameters>, workers=0)`: the core
// function of one double (plus shared doubles) over a sequence of floats,
// under the batch rule; returns a list of floats.
template <auto F>
PyObject* float_sequence_batch(Call& call) {
    return detail::sequence_batch(call, F, std::make_index_sequence<detail::arity(F) - 1>{});
}

}  // namespace orvex::py
