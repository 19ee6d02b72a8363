#include "entry.hpp"

#include "numpy_bridge.hpp"
#include "types.hpp"

#include "core/batch_status.hpp"

namespace orvex::py {

PyObject* property_entry(PyObject* self, void* closure) {
    const auto* spec = static_cast<const PropertySpec*>(closure);
    return guard([&] { return spec->body.fn(self); });
}

PyObject* call_with_statuses(Call& call, std::size_t index, Body body, std::uint32_t shared) {
    bool wanted = false;
    if (!call.arg(index, wanted)) return nullptr;
    if (!wanted) return body(call);
    StatusRequest request;
    for (std::size_t i = 0; i < index; ++i) {
        if ((shared >> i & 1) && !request.share(call.parameter_name(i))) throw InternalFault("too many shared values");
    }
    Ref result;
    {
        const StatusRequestScope scope(&request);
        result = Ref(body(call));
    }
    if (!result) return nullptr;
    // Every body of a batch runs its cases through the batch layer, which
    // takes the request; one that did not would give statuses of nothing.
    if (!request.taken()) throw InternalFault("a batch asked for statuses ran no batch");
    return tuple_of({result.release(), values_to_array(request.take_codes())});
}

}  // namespace orvex::py
