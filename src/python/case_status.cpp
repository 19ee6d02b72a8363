// The `CaseStatus` enumeration: an enum.IntEnum made from the table of case
// statuses (core/case_status.hpp) once, when the module is first populated,
// and kept for the process. Its members are the codes of every batch's
// status array and of the Lambert scan's; the arrays themselves stay plain
// int8, which the members compare equal to.
#include "case_status.hpp"

#include "bind/fault.hpp"
#include "bind/ref.hpp"
#include "core/case_status.hpp"
#include "docs/case_status_class.hpp"

namespace orvex::py {

namespace {

OnceCell case_status_cell;

// The class, named and pickled as `orvex_native.CaseStatus` like the
// module's other classes; a failure is an internal fault (the enum module
// refusing names the table holds).
PyObject* make_case_status() {
    Ref enum_module(PyImport_ImportModule("enum"));
    if (!enum_module) fault_from_python_error("could not import enum");
    Ref int_enum(PyObject_GetAttrString(enum_module.get(), "IntEnum"));
    if (!int_enum) fault_from_python_error("could not find enum.IntEnum");
    Ref members(PyList_New(0));
    if (!members) fault_from_python_error("could not list the case statuses");
    for (const CaseStatusInfo& info : case_statuses) {
        Ref member(Py_BuildValue("(si)", info.name, static_cast<int>(info.status)));
        if (!member || PyList_Append(members.get(), member.get()) < 0) {
            fault_from_python_error("could not list the case statuses");
        }
    }
    Ref args(Py_BuildValue("(sO)", "CaseStatus", members.get()));
    Ref kwargs(Py_BuildValue("{ssss}", "module", "orvex_native", "qualname", "CaseStatus"));
    if (!args || !kwargs) fault_from_python_error("could not make CaseStatus");
    Ref cls(PyObject_Call(int_enum.get(), args.get(), kwargs.get()));
    if (!cls) fault_from_python_error("could not make CaseStatus");
    Ref doc(PyUnicode_FromString(doc::case_status_class));
    if (!doc || PyObject_SetAttrString(cls.get(), "__doc__", doc.get()) < 0) {
        fault_from_python_error("could not document CaseStatus");
    }
    for (const CaseStatusInfo& info : case_statuses) {
        Ref member(PyObject_GetAttrString(cls.get(), info.name));
        Ref meaning(PyUnicode_FromString(info.meaning));
        if (!member || !meaning || PyObject_SetAttrString(member.get(), "__doc__", meaning.get()) < 0) {
            fault_from_python_error("could not document CaseStatus");
        }
    }
    return cls.release();
}

}  // namespace

PyObject* case_status_type() { return case_status_cell.get(make_case_status); }

}  // namespace orvex::py
