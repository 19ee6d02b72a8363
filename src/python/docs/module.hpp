// Reference docstrings of the module's own entries (module.cpp).
#pragma once

namespace orvex::py::doc {

inline constexpr const char* port_status = R"doc(port_status()
--

Return the implementation status of the native core.

Returns
-------
str
    A short text naming the state of the native core's implementation, for
    bug reports alongside the package version.

Examples
--------
>>> import orvex_native as ox
>>> isinstance(ox.port_status(), str)
True)doc";

}  // namespace orvex::py::doc
