// The binding layer's own account of its entries, for tools/generate_stubs.py:
// built with the area files of src/python under ORVEX_SPEC_DUMP (see
// src/python/bind/spec_dump.hpp) into a shared library that the generator
// loads with ctypes into an interpreter (which supplies the Python symbols)
// and asks for `orvex_spec_dump()`: a JSON list, one item per entry with
// parameters,
//     {"owner": "Epoch" or null, "name": "add_days",
//      "parameters": ["float"], "result": "float" or ""}
// in the order of owner then name. The bodies' types are tags that the
// generator maps to Python types; an entry whose body recorded nothing has
// "parameters": null.
#include "python/bind/spec_dump.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace orvex::py::spec_dump {

namespace {

struct Entry {
    std::string owner;  // empty for module functions and constructors
    bool has_owner = false;
    std::string name;
    AnyFn body = nullptr;
};

struct Body {
    std::vector<std::string> parameters;
    std::string result;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}

std::map<AnyFn, Body>& bodies() {
    static std::map<AnyFn, Body> all;
    return all;
}

void append_string(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[(c >> 4) & 0xf];
            out += digits[c & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string render() {
    std::vector<Entry> sorted = entries();
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.owner, a.name) < std::tie(b.owner, b.name);
    });
    std::string out = "[";
    const char* separator = "\n";
    std::string previous;
    for (const Entry& entry : sorted) {
        std::string item = "{\"owner\": ";
        if (entry.has_owner) {
            append_string(item, entry.owner);
        } else {
            item += "null";
        }
        item += ", \"name\": ";
        append_string(item, entry.name);
        item += ", \"parameters\": ";
        const auto body = bodies().find(entry.body);
        if (body == bodies().end()) {
            item += "null, \"result\": \"\"}";
        } else {
            item += '[';
            for (std::size_t i = 0; i < body->second.parameters.size(); ++i) {
                if (i) item += ", ";
                append_string(item, body->second.parameters[i]);
            }
            item += "], \"result\": ";
            append_string(item, body->second.result);
            item += '}';
        }
        // The same entry instantiated in several files records once.
        if (item == previous) continue;
        out += separator;
        out += item;
        separator = ",\n";
        previous = std::move(item);
    }
    out += "\n]\n";
    return out;
}

}  // namespace

bool record_entry(const char* name, const char* owner, AnyFn body) {
    entries().push_back({owner ? owner : "", owner != nullptr, name, body});
    return true;
}

bool record_body(AnyFn body, std::initializer_list<std::string> parameters, std::string result) {
    bodies()[body] = {parameters, std::move(result)};
    return true;
}

}  // namespace orvex::py::spec_dump

extern "C" [[gnu::visibility("default")]] const char* orvex_spec_dump() {
    static const std::string text = orvex::py::spec_dump::render();
    return text.c_str();
}
