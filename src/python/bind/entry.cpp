#include "entry.hpp"

namespace orvex::py {

PyObject* property_entry(PyObject* self, void* body) noexcept {
    return guard([&] { return reinterpret_cast<NoArgBody>(body)(self); });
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
