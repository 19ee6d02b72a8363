// Reference docstring of the `CaseStatus` enumeration (case_status.cpp),
// made from the table of case statuses.
#pragma once

#include "case_status.hpp"
#include "join.hpp"

namespace orvex::py::doc {

// Passed through join() like every docstring (GCC 12's link-time optimiser
// fails on the made<> array itself when a translation unit keeps it).
inline constexpr auto case_status_class_text = join(detail::made<detail::CaseStatusClass>());
inline constexpr const char* case_status_class = case_status_class_text.data();

}  // namespace orvex::py::doc
