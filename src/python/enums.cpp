// ZohModel and Optimality: enum classes with one cached object per variant.
// Variants compare equal to each other and to their integer values, convert
// with int(), and are unhashable.
#include "bind/pickle.hpp"
#include "bind/types.hpp"
#include "classes.hpp"
#include "docs/enums.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "core/dynamics/models.hpp"

namespace orvex::py {

namespace {

struct Variant {
    int number;
};

template <class E>
struct EnumClass {
    static PyTypeObject* type() { return E::cell.get_or_fault(E::spec); }

    // The one object of variant n, made on first use.
    static PyObject* variant(int n) {
        // The class first: its first initialisation makes every variant, and
        // must not find this variant's cell held by us.
        PyTypeObject* cls = type();
        PyObject* object = E::variants[n].get([&]() -> PyObject* {
            return new_instance(cls, Variant{n});
        });
        Py_XINCREF(object);
        return object;
    }
    template <int N>
    static PyObject* make_variant() {
        return variant(N);
    }

    static PyObject* repr(PyObject* self) {
        const std::string text = std::string(E::name) + "." + E::names[record<Variant>(self).number];
        return to_py(text);
    }
    // A variant pickles by name, "Class.Variant", which loading looks up in
    // the class's module: it comes back as the very object. copy and
    // deepcopy, seeing a name, return the variant itself.
    static PyObject* reduce(PyObject* self) { return repr(self); }
    static PyObject* as_int(PyObject* self) { return PyLong_FromLong(record<Variant>(self).number); }

    // == and != against a variant or anything the interpreter converts to a
    // 64-bit integer (int, bool, objects with __index__); NotImplemented for
    // the orderings and for every other operand, a failed conversion included.
    static PyObject* richcompare(PyObject* self, PyObject* other, int op) {
        if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
        const long long mine = record<Variant>(self).number;
        long long theirs = 0;
        if (is_instance(other, type())) {
            theirs = record<Variant>(other).number;
        } else {
            theirs = PyLong_AsLongLong(other);
            if (theirs == -1 && PyErr_Occurred()) {
                PyErr_Clear();
                Py_RETURN_NOTIMPLEMENTED;
            }
        }
        return to_py((mine == theirs) == (op == Py_EQ));
    }

    static inline PyMethodDef methods[] = {
        method_def<reduce_spec<reduce>>(FLAGS_NOARG_METHOD),
        {nullptr, nullptr, 0, nullptr},
    };

    static inline PyType_Slot slots[] = {
        {Py_tp_repr, reinterpret_cast<void*>(unary_entry<repr>)},
        {Py_nb_int, reinterpret_cast<void*>(unary_entry<as_int>)},
        {Py_tp_richcompare, reinterpret_cast<void*>(richcompare_entry<richcompare>)},
    };
};

// The name of each zero-order-hold model's ZohModel variant. The variants
// are the models of ZohModels in that order (variant n is the model at place
// n, which ZohLeg's constructor and its `model` property rely on); a model
// added to the list without a name here does not compile.
template <class M>
constexpr const char* zoh_variant_name() {
    if constexpr (std::is_same_v<M, ZohKeplerDynamics>) return "Kepler";
    else if constexpr (std::is_same_v<M, ZohCr3bpDynamics>) return "Cr3bp";
    else if constexpr (std::is_same_v<M, ZohEquinoctialDynamics>) return "Equinoctial";
    else if constexpr (std::is_same_v<M, ZohSolarSailDynamics>) return "SolarSail";
    else static_assert(sizeof(M) == 0, "every zero-order-hold model has a ZohModel variant name");
}

template <class... Models>
struct ZohVariantNames {
    static constexpr std::array<const char*, sizeof...(Models)> names{zoh_variant_name<Models>()...};
};

struct ZohModelEnum : EnumClass<ZohModelEnum> {
    static constexpr const char* name = "ZohModel";
    static constexpr auto names = ZohModels::apply<ZohVariantNames>::names;
    static inline std::array<OnceCell, ZohModels::size> variants;
    // One class attribute per variant, in variant order.
    template <std::size_t... N>
    static constexpr std::array<ClassAttr, sizeof...(N)> variant_attrs(std::index_sequence<N...>) {
        return {ClassAttr{names[N], make_variant<static_cast<int>(N)>}...};
    }
    static inline const std::array<ClassAttr, ZohModels::size> attrs =
        variant_attrs(std::make_index_sequence<ZohModels::size>());
    static inline const ClassSpec spec{
        "ZohModel", nullptr, doc::zoh_model_class, instance_size<Variant>(),
        dealloc_instance<Variant>, methods, {}, slots, attrs,
    };
    static inline TypeCell cell;
};

struct OptimalityEnum : EnumClass<OptimalityEnum> {
    static constexpr const char* name = "Optimality";
    static constexpr std::array<const char*, 2> names = {"Mass", "Time"};
    static inline std::array<OnceCell, 2> variants;
    static inline const ClassAttr attrs[] = {
        {"Mass", make_variant<0>},
        {"Time", make_variant<1>},
    };
    static inline const ClassSpec spec{
        "Optimality", nullptr, doc::optimality_class, instance_size<Variant>(),
        dealloc_instance<Variant>, methods, {}, slots, attrs,
    };
    static inline TypeCell cell;
};

}  // namespace

PyTypeObject* zoh_model_type_object() { return ZohModelEnum::cell.get(ZohModelEnum::spec); }
PyTypeObject* optimality_type_object() { return OptimalityEnum::cell.get(OptimalityEnum::spec); }

namespace {

// An argument that must be an instance of enum class E (an int is refused).
template <class E>
bool convert_variant(PyObject* o, int& variant) {
    if (!is_instance(o, E::type())) {
        raise_not_instance(o, E::name);
        return false;
    }
    variant = record<Variant>(o).number;
    return true;
}

}  // namespace

bool convert(PyObject* o, OptimalityArg& out) { return convert_variant<OptimalityEnum>(o, out.variant); }
bool convert(PyObject* o, ZohModelArg& out) { return convert_variant<ZohModelEnum>(o, out.variant); }

PyObject* zoh_model_object(int variant) { return ZohModelEnum::variant(variant); }

}  // namespace orvex::py
