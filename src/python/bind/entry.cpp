#include "entry.hpp"

#include "types.hpp"

namespace orvex::py {

PyObject* property_entry(PyObject* self, void* closure) {
    const auto* spec = static_cast<const PropertySpec*>(closure);
    return guard([&] { return spec->body.fn(self); });
}

}  // namespace orvex::py
