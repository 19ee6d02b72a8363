// What the Python entries of a model type share: one float argument per model
// parameter, so that a body templated on the model declares exactly the
// parameters its text signature lists, and the default tolerance.
#pragma once

#include <cstddef>
#include <utility>

#include "bind/convert.hpp"

namespace orvex::py {

// `Float<I>... parameters` over I in ParameterIndices<M> is one double per
// parameter of the model M.
template <std::size_t>
using Float = double;
template <class M>
using ParameterIndices = std::make_index_sequence<M::parameter_count>;

// relative_tolerance=1e-12, absolute_tolerance=1e-12.
using Tolerance = FloatOr<1e-12>;

}  // namespace orvex::py
