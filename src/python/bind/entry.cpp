#include "entry.hpp"

#include "types.hpp"

namespace orvex::py {

PyObject* property_entry(PyObject* self, void* closure) {
    const auto* spec = static_cast<const PropertySpec*>(closure);
    return guard([&] { return spec->body ? spec->body(self) : not_implemented_named(spec->name); });
}

PyObject* not_implemented(Call& call) {
    PyErr_Format(PyExc_NotImplementedError, "%s is not implemented yet",
                 call.display_name().c_str());
    return nullptr;
}

PyObject* not_implemented_named(const char* name) {
    PyErr_Format(PyExc_NotImplementedError, "%s() is not implemented yet", name);
    return nullptr;
}

}  // namespace orvex::py
