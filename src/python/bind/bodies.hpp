// Body templates shared by the many entries that differ only in the core
// function they call, and typed bodies, whose parameter list is checked
// against the text signature when the module is compiled.
#pragma once

#include "entry.hpp"

#include "core/batch.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::py {

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Whether `text`, a default in a text signature, is the value-initialised T
// that an omitted argument leaves in place.
template <class T>
constexpr bool is_zero_default(std::string_view text) {
    if constexpr (std::is_same_v<T, bool>) {
        return text == "False";
    } else if constexpr (std::is_integral_v<T>) {
        return text == "0";
    } else if constexpr (std::is_floating_point_v<T>) {
        return text == "0.0" || text == "0";
    } else {
        return false;
    }
}

template <class T>
struct is_float_or : std::false_type {};
template <double D>
struct is_float_or<FloatOr<D>> : std::true_type {};

template <class T>
struct is_count_or : std::false_type {};
template <std::uint64_t D>
struct is_count_or<CountOr<D>> : std::true_type {};

// Whether `text`, a default in a text signature, is the count D in decimal.
constexpr bool is_count(std::string_view text, std::uint64_t d) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > (UINT64_MAX - (c - '0')) / 10) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return !text.empty() && value == d;
}

template <class T>
struct is_str_or : std::false_type {};
template <FixedString D>
struct is_str_or<StrOr<D>> : std::true_type {};

// Whether `text`, a default in a text signature, is the str `value` quoted.
constexpr bool is_quoted(std::string_view text, std::string_view value) {
    return text.size() == value.size() + 2 && (text.front() == '"' || text.front() == '\'') &&
           text.back() == text.front() && text.substr(1, value.size()) == value;
}

constexpr double power_of_ten(int k) {
    double p = 1.0;
    for (int i = 0; i < k; ++i) p *= 10.0;
    return p;
}

// The value of a default written as digits, an optional fraction and an
// optional exponent ("1e-12", "0.5", "2.0e3"), rounded once: exact when the
// digits fit in 53 bits and the decimal exponent in 22 (else refused).
constexpr double parse_default(std::string_view text) {
    double digits = 0.0;
    int exponent = 0, count = 0;
    std::size_t i = 0;
    bool fraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') throw "a FloatOr default must be a plain decimal number";
        digits = digits * 10.0 + (text[i] - '0');
        if (fraction) --exponent;
        if (++count > 15) throw "a FloatOr default has too many digits to check";
    }
    if (i < text.size()) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        int e = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') throw "a FloatOr default must be a plain decimal number";
            e = e * 10 + (text[i] - '0');
        }
        exponent += negative ? -e : e;
    }
    if (exponent > 22 || exponent < -22) throw "a FloatOr default's exponent is too large to check";
    return exponent >= 0 ? digits * power_of_ten(exponent) : digits / power_of_ten(-exponent);
}

// One parameter read as T: `workers` always as an unsigned 64-bit count; a
// required one never as std::optional; an optional one with the default
// None exactly as std::optional<double>, the form that takes None as absent;
// another optional one as std::optional, unless its default is T's zero
// value or T is FloatOr<D> / CountOr<D> / StrOr<D> with D the default
// written.
// A conversion type of its own that reads None as absent (`takes_none`).
template <class V>
inline constexpr bool takes_none = requires { requires V::takes_none; };

template <class T>
constexpr void check_parameter(const Param& p) {
    using V = std::remove_cvref_t<T>;
    if (p.name == "workers" && !std::is_same_v<V, std::uint64_t> &&
        !std::is_same_v<V, std::optional<std::uint64_t>>) {
        throw "`workers` must be read as std::uint64_t";
    }
    if constexpr (is_float_or<V>::value) {
        if (!p.optional) throw "a required parameter is read as FloatOr";
        if (parse_default(p.default_text) != V::default_value) throw "a FloatOr default differs from its text signature";
    } else if constexpr (is_count_or<V>::value) {
        if (!p.optional) throw "a required parameter is read as CountOr";
        if (!is_count(p.default_text, V::default_value)) throw "a CountOr default differs from its text signature";
    } else if constexpr (is_str_or<V>::value) {
        if (!p.optional) throw "a required parameter is read as StrOr";
        if (!is_quoted(p.default_text, V::default_value)) throw "a StrOr default differs from its text signature";
    } else if (!p.optional) {
        if (is_optional<V>::value) throw "a required parameter is read as std::optional";
    } else if (p.default_text == "None" || std::is_same_v<V, std::optional<double>> || takes_none<V>) {
        if (p.default_text != "None") throw "std::optional<double> takes None as absent: its default must be None";
        if (!std::is_same_v<V, std::optional<double>> && !takes_none<V>) {
            throw "a default None must be read as std::optional<double> or a type that takes None";
        }
    } else if (!is_optional<V>::value && !is_zero_default<V>(p.default_text)) {
        throw "an optional parameter whose default is not the zero value must be read as std::optional";
    }
}

// Throws (a compile error in constant evaluation) unless the body's
// parameters P... match the signature in number and, one by one, in kind.
template <class... P>
constexpr bool check_parameters(const Signature& sig) {
    if (sig.count != sizeof...(P)) throw "the body reads a different number of parameters than its text signature lists";
    std::size_t i = 0;
    (check_parameter<P>(sig.params[i++]), ...);
    return true;
}

// The Python types of parameters read as P..., in order, then null.
template <class... P>
inline constexpr const char* parameter_types[] = {python_type<P>..., nullptr};

// Whether a parameter read as T is one value shared by a batch's cases (a
// number, a str, an optional float) rather than the cases' arrays or
// sequences.
template <class T>
constexpr bool is_shared_value = std::is_arithmetic_v<T> || std::is_enum_v<T> || is_float_or<T>::value ||
                                 is_count_or<T>::value || is_str_or<T>::value ||
                                 std::is_same_v<T, std::optional<double>>;

template <class... P>
constexpr std::uint32_t shared_values() {
    std::uint32_t mask = 0, bit = 1;
    ((mask |= is_shared_value<std::remove_cvref_t<P>> ? bit : 0, bit <<= 1), ...);
    return mask;
}

template <class F>
struct body_traits;
// PyObject* body(T1, T2, ...)
template <class... P>
struct body_traits<PyObject* (*)(P...)> {
    static constexpr bool takes_call = false;
    using params = std::tuple<std::remove_cvref_t<P>...>;
    static constexpr bool check(const Signature& sig) { return check_parameters<P...>(sig); }
    static constexpr const char* const* python = parameter_types<P...>;
    static constexpr std::uint32_t shared = shared_values<P...>();
};
// PyObject* body(Call&, T1, T2, ...): the call too, for `self` and notes.
template <class... P>
struct body_traits<PyObject* (*)(Call&, P...)> {
    static constexpr bool takes_call = true;
    using params = std::tuple<std::remove_cvref_t<P>...>;
    static constexpr bool check(const Signature& sig) { return check_parameters<P...>(sig); }
    static constexpr const char* const* python = parameter_types<P...>;
    static constexpr std::uint32_t shared = shared_values<P...>();
};

// PyObject* constructor(PyTypeObject* subtype, T1, T2, ...)
template <class... P>
struct body_traits<PyObject* (*)(PyTypeObject*, P...)> {
    using params = std::tuple<std::remove_cvref_t<P>...>;
    static constexpr bool check(const Signature& sig) { return check_parameters<P...>(sig); }
    static constexpr const char* const* python = parameter_types<P...>;
};

template <auto F>
PyObject* typed_new_entry(PyTypeObject* subtype, Call& call);

template <auto F, std::size_t... I>
PyObject* typed_new_call(PyTypeObject* subtype, Call& call, std::index_sequence<I...>) {
    using Params = typename body_traits<decltype(F)>::params;
    Params values{};
    if (!(call.arg(I, std::get<I>(values)) && ...)) return nullptr;
    return F(subtype, std::move(std::get<I>(values))...);
}

template <auto F>
PyObject* typed_new_entry(PyTypeObject* subtype, Call& call) {
    using Params = typename body_traits<decltype(F)>::params;
    return typed_new_call<F>(subtype, call, std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <auto F>
PyObject* typed_entry(Call& call);

template <auto F, std::size_t... I>
PyObject* typed_call(Call& call, std::index_sequence<I...>) {
    using Traits = body_traits<decltype(F)>;
    typename Traits::params values{};  // omitted optional parameters stay value-initialised
    if (!(call.arg(I, std::get<I>(values)) && ...)) return nullptr;
    if constexpr (Traits::takes_call) {
        return F(call, std::move(std::get<I>(values))...);
    } else {
        return F(std::move(std::get<I>(values))...);
    }
}

template <auto F>
PyObject* typed_entry(Call& call) {
    using Params = typename body_traits<decltype(F)>::params;
    return typed_call<F>(call, std::make_index_sequence<std::tuple_size_v<Params>>{});
}

// A typed body, or a body without parameters (`PyObject* body(PyObject* self)`),
// with the Python type of its result.
template <auto F, FixedString ResultText>
constexpr auto make_typed_body() {
    if constexpr (std::is_same_v<decltype(F), NoArgBody>) {
        return NoArgBodyRef{F, ResultText.chars};
    } else {
        return BodyRef{typed_entry<F>, body_traits<decltype(F)>::check,
                       {body_traits<decltype(F)>::python, ResultText.chars}, body_traits<decltype(F)>::shared};
    }
}

}  // namespace detail

// A body that declares its parameters as its own, in signature order:
//
//     PyObject* norm_batch_body(Array2 vectors, std::uint64_t workers);
//     constexpr FnSpec norm_batch_spec{"norm_batch", "norm_batch(vectors, workers=0)\n--\n\n...",
//                                      typed_body<norm_batch_body, "NDArray[np.float64]">};
//
// Every argument is converted in parameter order (as `call.arg` would) before
// the body runs; an omitted optional parameter arrives value-initialised, or
// empty when declared std::optional<T>. A leading `Call&` parameter receives
// the call. The declaration must match the text signature: as many
// parameters; std::optional exactly for the optional ones whose default is
// not the type's zero value (False, 0, 0.0), unless read as FloatOr<D> /
// CountOr<D> / StrOr<D> with D that default; a default None as std::optional<double>;
// `workers` as std::uint64_t.
//
// Result is the Python type of what the body returns, as the type stub
// writes it ("list[float]", "tuple[float, float]", "Epoch"): every entry
// states it where it is declared. The parameters' types come from their
// conversions (`python_type`, convert.hpp). A body without parameters,
// `PyObject* body(PyObject* self)`, is registered the same way (its
// NoArgSpec or PropertySpec).
template <auto F, FixedString ResultText>
inline constexpr auto typed_body = detail::make_typed_body<F, ResultText>();

// The same for a constructor: `PyObject* make(PyTypeObject* subtype, T1, T2, ...)`,
// registered as `NewSpec{name, doc, typed_new<make>}`; its result is the class.
template <auto F>
inline constexpr NewBodyRef typed_new{detail::typed_new_entry<F>, detail::body_traits<decltype(F)>::check,
                                      {detail::body_traits<decltype(F)>::python, nullptr}};

namespace detail {
template <class R, class... A>
constexpr std::size_t arity(R (*)(A...)) {
    return sizeof...(A);
}

template <std::size_t, class T>
using repeat = T;

// The Python type of a ready-made body's result: the core's value, through
// `ret` and `to_py`.
template <class T>
struct ResultType;
template <class T>
struct ResultType<Result<T>> : PythonType<T> {};
template <std::size_t N>
struct ResultType<Result<std::array<double, N>>> {
    static constexpr const char* value = "list[float]";
};
template <class R, class... A, std::size_t... I>
constexpr BodyTypes float_function_types(R (*)(A...), std::index_sequence<I...>) {
    return {parameter_types<repeat<I, double>...>, ResultType<R>::value};
}

// Flattened: the whole path of these small entries is a few dozen instructions.
template <class R, class... A, std::size_t... I>
[[gnu::flatten]] PyObject* call_with_doubles(Call& call, R (*f)(A...), std::index_sequence<I...>) {
    std::array<double, sizeof...(A)> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!call.arg(i, v[i])) return nullptr;
    }
    return ret(f(v[I]...));
}

template <auto F>
PyObject* float_function_body(Call& call) {
    return call_with_doubles(call, F, std::make_index_sequence<arity(F)>{});
}

template <std::size_t... I>
constexpr bool check_doubles(const Signature& sig, std::index_sequence<I...>) {
    return check_parameters<repeat<I, double>...>(sig);
}
template <std::size_t N>
constexpr bool check_float_function(const Signature& sig) {
    return check_doubles(sig, std::make_index_sequence<N>{});
}

}  // namespace detail

// The batch rule over `groups` groups of cases, f(j) -> Result<T> computing
// group j, whose results become the `items` items of a new list. While a pool
// computes, the calling thread fills in the items of the groups that are
// already final, holding the interpreter lock only for that; the list is kept
// only when every case has succeeded. Other threads run whenever the lock is
// released: the list stays hidden from the garbage collector, and so from
// them, until every item is in place.
//
// put(list, begin, end, values) fills the items of groups [begin, end) from
// values[0 .. end - begin), which it may move from, in order, and returns the
// group it stopped before: `end`, or an earlier one with the Python error set
// when an item of that group could not be made (the groups before it stay
// filled, that one and those after it untouched). It must not throw.
//
// Items are made `piece` groups at a time, with a look for signals after
// each piece (and, every PAUSE_INTERVAL, a moment for the threads waiting
// for the lock): a long list (Jacobians, state histories) holds the lock no
// longer than a piece before a Ctrl-C is seen, and a handler that raises
// stops the batch.
template <class T, class F, class Put>
PyObject* list_batch(std::size_t items, std::size_t groups, std::uint64_t workers, F&& f, Put&& put,
                     std::size_t piece = 1) {
    Ref list(new_hidden_list(items));
    if (!list) return nullptr;
    std::size_t built = 0;  // groups
    ReleasedLock lock;
    lock.count_items(items, groups);
    // Puts groups [begin, end) from values; returns the group it stopped
    // before: `end`, or an earlier one after a failed item (its error set)
    // or a handler that raised (its exception kept for the call).
    auto put_pieces = [&](std::size_t begin, std::size_t end, T* values) {
        for (std::size_t at = begin; at < end;) {
            const std::size_t to = std::min(end, at + piece);
            const std::size_t put_to = put(list.get(), at, to, values + (at - begin));
            if (put_to != to) return put_to;
            at = to;
            if (at < end && !lock.pause()) return at;
        }
        return end;
    };
    auto build = [&](std::size_t begin, std::size_t end, T* done) {
        lock.hold();  // may end the thread (finalisation)
        built = put_pieces(begin, end, done);
        if (built != end) PyErr_Clear();  // made again below, where the error is raised
        lock.release();
        return built == end;
    };
    std::optional<Result<BatchVector<T>>> result;
    try {
        result.emplace(batch_map<T>(groups, workers, f, build));
    } catch (...) {
        lock.retake_after_exception();
        throw;
    }
    lock.retake();
    if (!result->ok()) return raise(result->take_error());
    if (put_pieces(built, groups, (*result)->data() + built) != groups) return nullptr;
    return reveal_list(list.release());
}

// The batch rule over n cases of one float each, returned as a list of
// floats. f(j) -> Result<T> computes the cases of group j: with T = double
// case j alone, with T = std::array<double, K> cases jK .. jK + K - 1 (those
// below n), failing with the error of the first that fails. The list is
// built while the pool computes (list_batch).
template <class T = double, class F>
PyObject* float_list_batch(std::size_t n, std::uint64_t workers, F&& f) {
    constexpr std::size_t K = sizeof(T) / sizeof(double);
    static_assert(sizeof(T) == K * sizeof(double));
    auto put = [n](PyObject* list, std::size_t begin, std::size_t end, const T* done) {
        // The last group may hold fewer than K cases; begin == end puts none.
        const std::size_t from = std::min(n, begin * K);
        const std::size_t to = std::min(n, end * K);
        const double* values = reinterpret_cast<const double*>(done);
        return set_floats(list, from, values, to - from) ? end : begin;
    };
    // Floats are cheap to make: a piece of a few thousand.
    return list_batch<T>(n, (n + K - 1) / K, workers, f, put, std::max<std::size_t>(1, 4096 / K));
}

// The batch rule over n cases, f(i) -> Result<T>, returned as a list holding
// to_python(value) for each case (a new reference, or null with the error
// set; it may move from the value). The list is built while the pool
// computes (list_batch). Under a status request a refused case's item is
// None.
template <class T, class F, class ToPython>
PyObject* object_list_batch(std::size_t n, std::uint64_t workers, F&& f, ToPython&& to_python) {
    const StatusRequest* statuses = pending_status_request();
    auto put = [&](PyObject* list, std::size_t begin, std::size_t end, T* done) {
        for (std::size_t i = begin; i < end; ++i) {
            PyObject* item = statuses && statuses->refused(i) ? Py_NewRef(Py_None) : to_python(done[i - begin]);
            if (!item) return i;
            PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
        }
        return end;
    };
    return list_batch<T>(n, n, workers, f, put);
}

// list_map over the results of a batch: under a status request, which that
// batch took, a refused case's item is None. A long list is made in pieces
// at the pace of list_batch's (LockPacer): a signal handler that raises
// stops it, and threads waiting for the lock have it now and then.
template <class Items, class F>
PyObject* batch_list_map(const Items& items, F&& to_python) {
    const StatusRequest* statuses = status_request();
    if (statuses && !statuses->taken()) statuses = nullptr;
    LockPacer pacer;
    return list_map(items, [&, i = std::size_t{0}](const auto& item) mutable -> PyObject* {
        const std::size_t at = i++;
        if (at % 64 == 63 && !pacer.next()) return nullptr;
        return statuses && statuses->refused(at) ? Py_NewRef(Py_None) : to_python(item);
    });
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
    return float_list_batch(values.size(), workers, [&](std::size_t i) { return f(values[i], shared[I]...); });
}

template <auto F>
PyObject* float_sequence_batch_body(Call& call) {
    return sequence_batch(call, F, std::make_index_sequence<arity(F) - 1>{});
}

template <std::size_t... I>
constexpr bool check_sequence_batch(const Signature& sig, std::index_sequence<I...>) {
    if (sig.count == 0 || sig.params[sig.count - 1].name != "workers") throw "a batch takes `workers` last";
    return check_parameters<std::vector<double>, repeat<I, double>..., std::uint64_t>(sig);
}
template <std::size_t Shared>
constexpr bool check_float_sequence_batch(const Signature& sig) {
    return check_sequence_batch(sig, std::make_index_sequence<Shared>{});
}
// The values, the shared floats, workers.
template <std::size_t... I>
constexpr const char* const* sequence_batch_parameters(std::index_sequence<I...>) {
    return parameter_types<std::vector<double>, repeat<I, double>..., std::uint64_t>;
}
template <std::size_t Shared>
inline constexpr const char* const* sequence_batch_types =
    sequence_batch_parameters(std::make_index_sequence<Shared>{});
}  // namespace detail

// A function of N floats returning Result<double>: every argument is
// converted in parameter order before the core runs. The text signature must
// list N required parameters.
template <auto F>
inline constexpr BodyRef float_function{
    detail::float_function_body<F>, detail::check_float_function<detail::arity(F)>,
    detail::float_function_types(F, std::make_index_sequence<detail::arity(F)>{})};

// `name_batch(values, <the other float parameters>, workers=0)`: the core
// function of one double (plus shared doubles) over a sequence of floats,
// under the batch rule; returns a list of floats.
// Every parameter but the first is shared by the cases.
template <auto F>
inline constexpr BodyRef float_sequence_batch{
    detail::float_sequence_batch_body<F>, detail::check_float_sequence_batch<detail::arity(F) - 1>,
    {detail::sequence_batch_types<detail::arity(F) - 1>, "list[float]"}, ~std::uint32_t{1}};

}  // namespace orvex::py
