// Bodies registered against text signatures, with the Python types they
// state. Compiled once as it stands (it must compile) and once per CASE (each
// must be refused by the compiler).
#include "python/bind/bodies.hpp"
#include "python/bind/numpy_bridge.hpp"

namespace orvex::py {
namespace {

Result<double> one(double x) { return x; }
Result<double> two(double x, double y) { return x + y; }

PyObject* batch_body(Array2, double, bool, FloatOr<1.0>, std::uint64_t) { return nullptr; }
PyObject* with_call(Call&, std::vector<double>, std::optional<std::string_view>) { return nullptr; }
PyObject* named(std::string_view, StrOr<"mjd2000">, std::optional<double>) { return nullptr; }
PyObject* counted(double, CountOr<100000>, std::uint64_t) { return nullptr; }
PyObject* make(PyTypeObject*, double, std::optional<std::string_view>) { return nullptr; }
PyObject* no_parameters(PyObject*) { return nullptr; }
#if CASE == 16 || CASE == 17
PyObject* by_index(Call&) { return nullptr; }
PyObject* new_by_index(PyTypeObject*, Call&) { return nullptr; }
#endif
#if CASE == 23
// A conversion without the Python type it takes.
struct Untyped {
    double value = 0.0;
};
bool convert(PyObject*, Untyped&) { return true; }
PyObject* untyped(Untyped) { return nullptr; }
#endif

constexpr FnSpec specs[] = {
    {"f", "f(x)\n--\n\n", float_function<one>},
    {"g", "g(x, y)\n--\n\n", float_function<two>},
    {"g_batch", "g_batch(values, y, workers=0)\n--\n\n", float_sequence_batch<two>},
    {"h_batch", "h_batch(states, mu, retrograde=False, scale=1.0, workers=0)\n--\n\n", typed_body<batch_body, "float">},
    {"k", "k(values, name=\"x\")\n--\n\n", typed_body<with_call, "list[float]">},
    {"m", "m(name, scale='mjd2000', radius=None)\n--\n\n", typed_body<named, "float">},
    {"n_batch", "n_batch(x, maximum_steps=100000, workers=0)\n--\n\n", typed_body<counted, "list[float]">},
    // `status` is the entry's, not the body's.
    {"s_batch", "s_batch(values, y, workers=0, *, status=False)\n--\n\n", float_sequence_batch<two>},
#if CASE == 1  // one parameter too many in the text
    {"f", "f(x, y)\n--\n\n", float_function<one>},
#elif CASE == 2  // one too few
    {"g", "g(x)\n--\n\n", float_function<two>},
#elif CASE == 3  // `workers` missing from a batch
    {"g_batch", "g_batch(values, y)\n--\n\n", float_sequence_batch<two>},
#elif CASE == 4  // parameters in another order than the body reads them
    {"h_batch", "h_batch(states, mu, scale=1.0, retrograde=False, workers=0)\n--\n\n", typed_body<batch_body, "float">},
#elif CASE == 5  // `workers` not last
    {"h_batch", "h_batch(states, mu, retrograde=False, workers=0, scale=1.0)\n--\n\n", typed_body<batch_body, "float">},
#elif CASE == 6  // a default the body cannot know
    {"h_batch", "h_batch(states, mu, retrograde=True, scale=1.0, workers=0)\n--\n\n", typed_body<batch_body, "float">},
#elif CASE == 7  // an optional parameter that the text makes required
    {"k", "k(values, name)\n--\n\n", typed_body<with_call, "list[float]">},
#elif CASE == 9  // no body at all
    {"r", "r(a)\n--\n\n", nullptr},
#elif CASE == 11  // a default None read by a form that refuses None
    {"k", "k(values, name=None)\n--\n\n", typed_body<with_call, "list[float]">},
#elif CASE == 12  // the None-or-float form where the text writes another default
    {"m", "m(name, scale=\"mjd2000\", radius=1.0)\n--\n\n", typed_body<named, "float">},
#elif CASE == 13  // a float default other than the body's
    {"h_batch", "h_batch(states, mu, retrograde=False, scale=1.5, workers=0)\n--\n\n", typed_body<batch_body, "float">},
#elif CASE == 14  // a str default other than the body's
    {"m", "m(name, scale=\"mjd\", radius=None)\n--\n\n", typed_body<named, "float">},
#elif CASE == 15  // a count default other than the body's
    {"n_batch", "n_batch(x, maximum_steps=10000, workers=0)\n--\n\n", typed_body<counted, "list[float]">},
#elif CASE == 16  // a body that reads the call by index: nothing to hold against the text
    {"p", "p(a, b)\n--\n\n", by_index},
#elif CASE == 18  // `status` that may be given by position
    {"s_batch", "s_batch(values, y, workers=0, status=False)\n--\n\n", float_sequence_batch<two>},
#elif CASE == 19  // `status` whose default is not False
    {"s_batch", "s_batch(values, y, workers=0, *, status=True)\n--\n\n", float_sequence_batch<two>},
#elif CASE == 20  // a keyword-only parameter without a default
    {"s_batch", "s_batch(values, y, *, workers)\n--\n\n", float_sequence_batch<two>},
#elif CASE == 21  // a bare `*` with nothing after it
    {"g_batch", "g_batch(values, y, workers=0, *)\n--\n\n", float_sequence_batch<two>},
#elif CASE == 22  // a body that does not state its result's type
    {"k", "k(values, name=\"x\")\n--\n\n", typed_body<with_call>},
#elif CASE == 23  // a parameter whose conversion does not state its Python type
    {"u", "u(value)\n--\n\n", typed_body<untyped, "float">},
#endif
};

constexpr NoArgSpec noarg_specs[] = {
    {"q", "q()\n--\n\n", typed_body<no_parameters, "str">},
#if CASE == 24  // a body without parameters that does not state its result's type
    {"q", "q()\n--\n\n", no_parameters},
#endif
};

constexpr NewSpec constructors[] = {
    {"C", "C(value=0.0, scale=\"mjd2000\")\n--\n\n", typed_new<make>},
#if CASE == 8  // a constructor default the body cannot know
    {"C", "C(value=1.0, scale=\"mjd2000\")\n--\n\n", typed_new<make>},
#elif CASE == 10  // a constructor without a body
    {"E", "E(a)\n--\n\n", nullptr},
#elif CASE == 17  // a constructor that reads the call by index
    {"D", "D(a, b=1)\n--\n\n", new_by_index},
#endif
};

template <std::size_t... I, std::size_t... J, std::size_t... K>
void use(std::index_sequence<I...>, std::index_sequence<J...>, std::index_sequence<K...>) {
    static PyMethodDef defs[] = {method_def<specs[I]>()..., method_def<noarg_specs[K]>()...};
    static newfunc news[] = {new_entry<constructors[J]>...};
    (void)defs;
    (void)news;
}

}  // namespace

void instantiate() {
    use(std::make_index_sequence<std::size(specs)>{}, std::make_index_sequence<std::size(constructors)>{},
        std::make_index_sequence<std::size(noarg_specs)>{});
}

}  // namespace orvex::py
