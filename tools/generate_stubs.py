"""Writes the type stub of the package, python/orvex_native/__init__.pyi.

    python tools/generate_stubs.py [--check] [--dump build/dev/tests/cpp/spec_dump.so]

The stub follows the module: its names in the order of `__all__`, the
parameters of every function, method and constructor with their names, kinds
and defaults from the text signatures, the classes' members, the exception
classes with their bases, the constants, the docstrings; the functions the
pure-Python package adds with their own annotations. The type of every
parameter of the compiled module comes from the binding layer itself: the library spec_dump.so
(tools/spec_dump.cpp, built with the C++ checks) holds, for each entry, the
types its body reads its parameters as. What the binding layer cannot say,
the results and the few types of its own that name a class, the tables below
say; a function without its row there stops the generator, so that no entry
reaches the module without its stub.

`--check` writes nothing and exits with status 1 when the stub differs from
what the generator makes (tests/test_typing.py runs it).
"""

import argparse
import ctypes
import difflib
import inspect
import json
import os
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
STUB = ROOT / "python" / "orvex_native" / "__init__.pyi"
DUMP = pathlib.Path(os.environ.get("ORVEX_CHECKS_DIR", ROOT / "build" / "dev" / "tests" / "cpp")) / "spec_dump.so"

LINE_LENGTH = 110

# --- The tables: what the binding layer's own records cannot say ---------------

# The Python type of each conversion of the binding layer (bind/convert.hpp,
# bind/numpy_bridge.hpp), by the tag that spec_dump records.
PARAMETER_TYPES = {
    "float": "float",
    "float_or_none": "float | None",
    "bool": "bool",
    "int": "int",
    "str": "str",
    "float_sequence": "_Floats",  # any sequence of floats but a str
    "float_rows": "_FloatRows",  # a sequence of such sequences
    "array1": "_RealArray1D",  # any real array-like, read as float64
    "array2": "_RealArray2D",
    # Results the ready-made bodies know.
    "float_list": "list[float]",
}

# Argument types of the area files, by their C++ spelling.
CXX_TYPES = [
    (r"\bEpochArg$", "Epoch"),
    (r"\bEpochLike$", "_EpochLike"),
    (r"\bEpochsLike$", "_Epochs"),
    (r"\bDateTimeArg$", "datetime.date"),
    (r"\bDateTime64Arg$", "np.datetime64"),
    (r"\bOptimalityArg$", "Optimality"),
    (r"\bZohModelArg$", "ZohModel"),
    (r"\bCaseControls$", "Sequence[_FloatRows] | NDArray[np.floating[Any]]"),
    (r"\bLegList<orvex::(\w+),", r"Sequence[\1]"),
]

# Results, by the name of the function, or Class.member for methods and
# properties; grouped by type. float_function and float_sequence_batch
# bodies say their own.
RESULTS_BY_TYPE = {
    "tuple[NDArray[np.float64], NDArray[np.float64], NDArray[np.int8]]": [
        "lambert_scan",
    ],
    "str": [
        "port_status", "Epoch.to_iso", "Planet.name", "LambertSolution.path",
    ],
    "float": [
        "dot", "norm", "cr3bp_effective_potential", "cr3bp_jacobi_constant",
        "pontryagin_cartesian_hamiltonian", "pontryagin_equinoctial_hamiltonian", "flyby_delta_v",
        "Epoch.seconds_since", "Epoch.mjd2000", "Epoch.mjd", "Epoch.jd", "Planet.period",
        "Planet.vsop2013_minimum_threshold",
        "LambertProblem.time", "LambertProblem.mu", "LambertSolution.x", "SimsFlanaganLeg.cut",
        "SimsFlanaganLeg.time_of_flight", "SimsFlanaganAlphaLeg.cut", "SimsFlanaganAlphaLeg.time_of_flight",
    ],
    "NDArray[np.float64]": [
        "dot_batch", "norm_batch", "normalize_batch", "cross_batch", "skew_batch", "kepler_rhs_batch",
        "cr3bp_rhs_batch", "bcp_rhs_batch", "cr3bp_effective_potential_batch", "cr3bp_jacobi_constant_batch",
        "zoh_kepler_rhs_batch", "zoh_cr3bp_rhs_batch", "zoh_equinoctial_rhs_batch",
        "zoh_solar_sail_rhs_batch", "propagate_zoh_kepler_batch", "propagate_zoh_cr3bp_batch",
        "propagate_zoh_equinoctial_batch", "propagate_zoh_solar_sail_batch",
        "propagate_kepler_dynamics_batch", "propagate_cr3bp_batch", "propagate_bcp_batch",
        "pontryagin_cartesian_rhs_batch", "pontryagin_equinoctial_rhs_batch",
        "pontryagin_cartesian_hamiltonian_batch", "pontryagin_equinoctial_hamiltonian_batch",
        "propagate_pontryagin_cartesian_batch", "propagate_pontryagin_equinoctial_batch",
        "cartesian_to_classical_batch", "classical_to_cartesian_batch",
        "classical_to_modified_equinoctial_batch", "modified_equinoctial_to_classical_batch",
        "cartesian_to_modified_equinoctial_batch", "modified_equinoctial_to_cartesian_batch",
        "cartesian_to_modified_equinoctial_jacobian_batch",
        "modified_equinoctial_to_cartesian_jacobian_batch", "flyby_constraints_batch",
        "flyby_constraints_jacobian_batch", "flyby_delta_v_batch", "flyby_outgoing_velocity_batch",
        "propagate_lagrangian_batch", "propagate_universal_batch", "propagate_keplerian_batch",
        "propagate_lagrangian_grid", "Planet.states", "Planet.acceleration_batch", "Planet.elements_batch",
    ],
    "list[float]": [
        "normalize", "cross", "kepler_rhs", "cr3bp_rhs", "bcp_rhs", "zoh_kepler_rhs", "zoh_cr3bp_rhs",
        "zoh_equinoctial_rhs", "zoh_solar_sail_rhs", "propagate_zoh_kepler", "propagate_zoh_cr3bp",
        "propagate_zoh_equinoctial", "propagate_zoh_solar_sail", "propagate_kepler_dynamics",
        "propagate_cr3bp", "propagate_bcp", "pontryagin_cartesian_rhs", "pontryagin_equinoctial_rhs",
        "propagate_pontryagin_cartesian", "propagate_pontryagin_equinoctial", "cartesian_to_classical",
        "classical_to_cartesian", "classical_to_modified_equinoctial", "modified_equinoctial_to_classical",
        "cartesian_to_modified_equinoctial", "modified_equinoctial_to_cartesian", "alpha_to_direct",
        "eta_to_direct", "direct_to_eta", "flyby_constraints", "flyby_outgoing_velocity",
        "propagate_lagrangian", "propagate_universal", "propagate_keplerian",
        "mean_to_eccentric_anomaly_batch", "mean_to_true_anomaly_batch", "Planet.state",
        "Planet.acceleration", "Planet.elements", "Planet.period_batch", "LambertProblem.initial_position",
        "LambertProblem.final_position", "LambertSolution.departure_velocity",
        "LambertSolution.arrival_velocity", "SimsFlanaganLeg.mismatch_constraints",
        "SimsFlanaganLeg.throttle_constraints", "SimsFlanaganAlphaLeg.mismatch_constraints",
        "SimsFlanaganAlphaLeg.throttle_constraints", "SimsFlanaganAlphaLeg.segment_durations",
        "ZohLeg.mismatch_constraints",
    ],
    "list[list[float]]": [
        "skew", "cartesian_to_modified_equinoctial_jacobian", "modified_equinoctial_to_cartesian_jacobian",
        "alpha_to_direct_batch", "eta_to_direct_batch", "direct_to_eta_batch", "flyby_constraints_jacobian",
        "state_transition_matrix_lagrangian", "state_transition_matrix_reynolds",
        "SimsFlanaganLeg.throttle_jacobian", "SimsFlanaganAlphaLeg.throttle_jacobian",
        "SimsFlanaganLeg.mismatch_constraints_batch", "SimsFlanaganLeg.throttle_constraints_batch",
        "SimsFlanaganAlphaLeg.mismatch_constraints_batch", "SimsFlanaganAlphaLeg.throttle_constraints_batch",
        "ZohLeg.mismatch_constraints_batch",
    ],
    "tuple[list[float], list[list[float]]]": [
        "propagate_kepler_dynamics_with_stm", "propagate_cr3bp_with_stm", "propagate_bcp_with_stm",
        "propagate_lagrangian_with_stm",
    ],
    "tuple[NDArray[np.float64], NDArray[np.float64]]": [
        "propagate_kepler_dynamics_with_stm_batch", "propagate_cr3bp_with_stm_batch",
        "propagate_bcp_with_stm_batch", "mima_batch", "mima2_batch", "propagate_lagrangian_with_stm_batch",
    ],
    "tuple[float, list[float], float]": [
        "pontryagin_cartesian_control", "pontryagin_equinoctial_control",
    ],
    "list[tuple[float, list[float], float]]": [
        "pontryagin_cartesian_control_batch", "pontryagin_equinoctial_control_batch",
    ],
    "list[LambertProblem]": [
        "lambert_problem_batch",
    ],
    "tuple[float, float, list[float]]": [
        "hohmann", "bielliptic",
    ],
    "tuple[NDArray[np.float64], NDArray[np.float64], NDArray[np.float64]]": [
        "hohmann_batch", "bielliptic_batch",
    ],
    "tuple[list[float], float]": [
        "direct_to_alpha",
    ],
    "list[tuple[list[float], float]]": [
        "direct_to_alpha_batch",
    ],
    "tuple[float, float]": [
        "mima", "mima2",
    ],
    "float | None": [
        "Planet.central_mu", "Planet.body_mu", "Planet.radius", "Planet.safe_radius",
    ],
    "int": [
        "Epoch.microseconds_since_mjd2000", "LambertProblem.maximum_revolutions",
        "LambertSolution.iterations", "LambertSolution.revolutions", "SimsFlanaganLeg.segment_count",
        "SimsFlanaganLeg.forward_segment_count", "SimsFlanaganLeg.backward_segment_count",
        "SimsFlanaganAlphaLeg.segment_count", "SimsFlanaganAlphaLeg.forward_segment_count",
        "SimsFlanaganAlphaLeg.backward_segment_count", "ZohLeg.state_dimension", "ZohLeg.control_dimension",
        "ZohLeg.segment_count", "ZohLeg.forward_segment_count", "ZohLeg.backward_segment_count",
    ],
    "bool": [
        "Planet.vsop2013_available", "Planet.has_acceleration", "LambertProblem.clockwise",
    ],
    "Epoch": [
        "Epoch.from_iso", "Epoch.from_calendar", "Epoch.now", "Epoch.add_days", "Epoch.sub_days",
        "Epoch.add_seconds", "Epoch.from_datetime", "Epoch.from_datetime64",
    ],
    "datetime.datetime": [
        "Epoch.to_datetime",
    ],
    "np.datetime64": [
        "Epoch.to_datetime64",
    ],
    "Planet": [
        "Planet.vsop2013", "Planet.jpl_low_precision", "Planet.keplerian_from_state",
        "Planet.keplerian_from_classical",
    ],
    "ZohModel": [
        "ZohLeg.model",
    ],
    "SimsFlanaganAlphaLeg": [
        "SimsFlanaganAlphaLeg.from_time_weights",
    ],
    "list[str]": [
        "Planet.vsop2013_supported_bodies", "Planet.jpl_supported_bodies",
    ],
    "list[LambertSolution]": [
        "LambertProblem.solutions",
    ],
    "list[list[list[float]]]": [
        "SimsFlanaganLeg.throttle_jacobian_batch", "SimsFlanaganAlphaLeg.throttle_jacobian_batch",
    ],
    "tuple[list[list[float]], list[list[float]], list[list[float]]]": [
        "SimsFlanaganLeg.mismatch_jacobian",
    ],
    "list[tuple[list[list[float]], list[list[float]], list[list[float]]]]": [
        "SimsFlanaganLeg.mismatch_jacobian_batch",
    ],
    "tuple[list[list[float]], list[list[float]], list[list[float]], list[list[float]]]": [
        "ZohLeg.mismatch_jacobian",
    ],
    "list[tuple[list[list[float]], list[list[float]], list[list[float]], list[list[float]]]]": [
        "ZohLeg.mismatch_jacobian_batch",
    ],
    "tuple[list[list[list[float]]], list[list[list[float]]]]": [
        "ZohLeg.state_history",
    ],
    "list[tuple[list[list[list[float]]], list[list[list[float]]]]]": [
        "ZohLeg.state_history_batch",
    ],
}

# Special methods (slots, and methods such as __reduce__), by Class.name or
# by name for every class. A reflected form or an ordering that always
# returns NotImplemented takes Never: the interpreter's fallback raises
# TypeError for any operand. A list is a method's overloads.
SLOTS = {
    "__repr__": "(self) -> str",
    "__str__": "(self) -> str",
    "__hash__": "(self) -> int",
    "__int__": "(self) -> int",
    "__eq__": "(self, value: object, /) -> bool",
    "__ne__": "(self, value: object, /) -> bool",
    "__lt__": "(self, value: Never, /) -> bool",
    "__le__": "(self, value: Never, /) -> bool",
    "__gt__": "(self, value: Never, /) -> bool",
    "__ge__": "(self, value: Never, /) -> bool",
    "__radd__": "(self, value: Never, /) -> Never",
    "__reduce__": "(self) -> tuple[Any, ...]",
    "__copy__": "(self) -> Self",
    "__deepcopy__": "(self, memo: Any) -> Self",
    "__rsub__": "(self, value: Never, /) -> Never",
    "Epoch.__lt__": "(self, value: Epoch, /) -> bool",
    "Epoch.__le__": "(self, value: Epoch, /) -> bool",
    "Epoch.__gt__": "(self, value: Epoch, /) -> bool",
    "Epoch.__ge__": "(self, value: Epoch, /) -> bool",
    "Epoch.__add__": "(self, value: _Duration, /) -> Epoch",
    "Epoch.__sub__": ["(self, value: Epoch, /) -> datetime.timedelta", "(self, value: _Duration, /) -> Epoch"],
}

HEADER = '''\
# Generated by tools/generate_stubs.py from the binding layer's own tables:
# edit the generator, not this file.

import datetime
from collections.abc import Callable, Sequence
from contextlib import AbstractContextManager
from typing import Any, ClassVar, Final, Literal, Never, Protocol, Self, TypeAlias, final, overload

import numpy as np
from numpy.typing import NDArray

# Read as a sequence of floats: a list, a tuple, a 1-D array...
_Floats: TypeAlias = Sequence[float] | NDArray[np.floating[Any]]
# Read as a sequence of such sequences (rows may differ in length).
_FloatRows: TypeAlias = Sequence[_Floats] | NDArray[np.floating[Any]]
# Read as numpy.asarray(x, dtype=numpy.float64) reads it: real numbers only
# (float and int arrays, lists, tuples), of one and two dimensions. (A type
# cannot refuse bytes where it takes a sequence of floats; the module does.)
_RealArray1D: TypeAlias = NDArray[np.floating[Any]] | NDArray[np.integer[Any]] | Sequence[float]
_RealArray2D: TypeAlias = NDArray[np.floating[Any]] | NDArray[np.integer[Any]] | Sequence[Sequence[float]]

# A time as a two-part Julian date in its own scale, such as astropy's Time
# (pass its .tdb or .tt: no time scale is converted).
class _JulianDate(Protocol):
    @property
    def jd1(self) -> Any: ...
    @property
    def jd2(self) -> Any: ...

# An epoch: days since MJD2000, or an instant.
_EpochLike: TypeAlias = float | Epoch | datetime.date | np.datetime64 | _JulianDate
# An array of epochs: days since MJD2000, or instants.
_Epochs: TypeAlias = (
    _RealArray1D | NDArray[np.datetime64] | Sequence[float | Epoch | datetime.date | np.datetime64] | _JulianDate
)
# A duration: a number of days, or a timedelta.
_Duration: TypeAlias = float | datetime.timedelta | np.timedelta64
'''


class StubError(Exception):
    pass


def load_dump(path):
    """The binding layer's records: {(owner, name): (parameter tags, result tag)}."""
    if not path.is_file():
        raise StubError(f"{path} is missing: `make build` builds it with the C++ checks (ORVEX_BUILD_CHECKS)")
    library = ctypes.CDLL(str(path))
    library.orvex_spec_dump.restype = ctypes.c_char_p
    records = {}
    for item in json.loads(library.orvex_spec_dump()):
        key = (item["owner"], item["name"])
        value = (tuple(item["parameters"]) if item["parameters"] is not None else None, item["result"])
        if records.get(key, value) != value:
            raise StubError(f"{key}: two entries disagree on their types: {records[key]} and {value}")
        records[key] = value
    return records


def results_table():
    table = {}
    for annotation, names in RESULTS_BY_TYPE.items():
        for name in names:
            if name in table:
                raise StubError(f"{name} has two results in RESULTS_BY_TYPE")
            table[name] = annotation
    return table


class Generator:
    def __init__(self, module, records):
        self.module = module
        self.records = records
        self.results = results_table()
        self.used_results = set()
        self.lines = []

    # -- pieces ---------------------------------------------------------------

    def emit(self, text="", indent=0):
        self.lines.append("    " * indent + text if text else "")

    def docstring(self, doc, indent):
        if not doc:
            return
        text = inspect.cleandoc(doc)
        if '"""' in text or "\\" in text:
            raise StubError(f"a docstring the stub cannot quote as it is: {text!r}")
        lines = text.splitlines()
        if len(lines) == 1:
            self.emit(f'"""{lines[0]}"""', indent)
            return
        self.emit(f'"""{lines[0]}', indent)
        for line in lines[1:]:
            self.emit(line, indent if line else 0)
        self.emit('"""', indent)

    def result(self, key, record):
        said = record[1] if record is not None else ""
        if key in self.results:
            if said:
                raise StubError(f"{key}: its body says its result; drop its row of RESULTS_BY_TYPE")
            self.used_results.add(key)
            return self.results[key]
        if said:
            return self.parameter_type(said, key)
        raise StubError(f"{key}: no result type; add it to RESULTS_BY_TYPE in {pathlib.Path(__file__).name}")

    def parameter_type(self, tag, where):
        if tag in PARAMETER_TYPES:
            return PARAMETER_TYPES[tag]
        if tag.startswith("cxx:"):
            for pattern, annotation in CXX_TYPES:
                match = re.search(pattern, tag[4:])
                if match:
                    return match.expand(annotation)
        raise StubError(f"{where}: no Python type for the parameter type {tag!r}; add it to CXX_TYPES")

    def parameters(self, obj, owner, name, method):
        """The rendered parameter list of obj (a function, method or class)."""
        signature = inspect.signature(obj)
        params = [p for p in signature.parameters.values() if not is_status(p)]  # see status_overloads
        rendered = []
        if method == "self":
            if not params or params[0].name != "self":
                raise StubError(f"{owner}.{name}: a method without $self in its text signature")
            params = params[1:]
            rendered.append("self")
        elif method == "cls":
            rendered.append("cls")
        if not params:
            return rendered
        key = (owner, name)
        record = self.records.get(key)
        if record is None or record[0] is None:
            raise StubError(f"{key}: the binding layer recorded no parameter types")
        tags = record[0]
        if len(tags) != len(params):
            raise StubError(f"{key}: {len(params)} parameters in the text signature, {len(tags)} in the body")
        for p, tag in zip(params, tags):
            if p.kind is not inspect.Parameter.POSITIONAL_OR_KEYWORD:
                raise StubError(f"{key}: parameter {p.name} is {p.kind.description}")
            annotation = self.parameter_type(tag, f"{key}, {p.name}")
            text = f"{p.name}: {annotation}"
            if p.default is not inspect.Parameter.empty:
                text += f" = {default_text(p.default, key)}"
            rendered.append(text)
        return rendered

    def signature(self, name, params, result, indent, body=""):
        """`def name(params) -> result:`, one parameter a line when long."""
        line = f"def {name}({', '.join(params)}) -> {result}:{body}"
        if len("    " * indent + line) <= LINE_LENGTH:
            self.emit(line, indent)
            return
        self.emit(f"def {name}(", indent)
        for p in params:
            self.emit(f"{p},", indent + 1)
        self.emit(f") -> {result}:{body}", indent)

    def function(self, name, obj, indent=0, owner=None, method=None):
        params = self.parameters(obj, owner, name, method)
        key = f"{owner}.{name}" if owner else name
        result = self.result(key, self.records.get((owner, name)))
        if any(is_status(p) for p in inspect.signature(obj).parameters.values()):
            self.status_overloads(name, params, result, indent, obj.__doc__)
            return
        self.signature(name, params, result, indent)
        self.docstring(obj.__doc__, indent + 1)

    def status_overloads(self, name, params, result, indent, doc):
        """A batch's keyword-only `status=False`: one overload per form, the
        result alone or (result, int8 statuses) with None for a refused
        object; the docstring on the first. A decorator already emitted
        (@staticmethod) goes on each."""
        decorators = []
        while self.lines and self.lines[-1].strip() in ("@staticmethod", "@classmethod"):
            decorators.insert(0, self.lines.pop().strip())
        refused = re.sub(r"^list\[(?!float\])(.*)\]$", r"list[\1 | None]", result)
        with_status = f"tuple[{refused}, NDArray[np.int8]]"
        forms = [("Literal[False] = False", result), ("Literal[True]", with_status),
                 ("bool = False", f"{result} | {with_status}")]
        for i, (annotation, shown) in enumerate(forms):
            for decorator in [*decorators, "@overload"]:
                self.emit(decorator, indent)
            self.signature(name, params + ["*", f"status: {annotation}"], shown, indent, "" if i == 0 else " ...")
            if i == 0:
                self.docstring(doc, indent + 1)

    # -- the module -------------------------------------------------------------

    def generate(self):
        module = self.module
        for line in HEADER.splitlines():
            self.emit(line)
        self.emit()
        self.emit("__all__ = [")
        for name in module.__all__:
            self.emit(f'"{name}",', 1)
        self.emit("]")
        kinds = []
        for name in module.__all__:
            obj = getattr(module, name)
            if isinstance(obj, type) and issubclass(obj, BaseException):
                kind = "exception"
            elif isinstance(obj, type):
                kind = "class"
            elif inspect.isfunction(obj):
                kind = "python_function"
            elif callable(obj):
                kind = "function"
            elif isinstance(obj, float):
                kind = "constant"
            else:
                raise StubError(f"{name}: a module attribute of type {type(obj).__name__} the stub cannot say")
            if kind != "constant" or not kinds or kinds[-1] != "constant":
                self.emit()
                if kind in ("class", "exception") or (kinds and kinds[-1] in ("class", "exception")):
                    self.emit()
            kinds.append(kind)
            {"exception": self.exception, "class": self.klass, "function": self.function,
             "python_function": self.python_function, "constant": self.constant}[kind](name, obj)
        self.check_tables_used()
        return "\n".join(self.lines) + "\n"

    def python_function(self, name, obj):
        """A function of the pure-Python package: its own annotations, which
        it writes as text (`from __future__ import annotations`)."""
        signature = inspect.signature(obj)
        rendered = []
        for p in signature.parameters.values():
            if not isinstance(p.annotation, str):
                raise StubError(f"{name}: parameter {p.name} has no annotation written as text")
            prefix = {inspect.Parameter.VAR_POSITIONAL: "*", inspect.Parameter.VAR_KEYWORD: "**"}.get(p.kind, "")
            if p.kind is inspect.Parameter.KEYWORD_ONLY and "*" not in rendered:
                rendered.append("*")
            text = f"{prefix}{p.name}: {p.annotation}"
            if p.default is not inspect.Parameter.empty:
                text += f" = {default_text(p.default, name)}"
            rendered.append(text)
        if not isinstance(signature.return_annotation, str):
            raise StubError(f"{name}: a result without an annotation written as text")
        self.signature(name, rendered, signature.return_annotation, 0)
        self.docstring(obj.__doc__, 1)

    def constant(self, name, obj):
        self.emit(f"{name}: Final[float]")

    def exception(self, name, obj):
        base = obj.__bases__[0]
        if len(obj.__bases__) != 1 or base.__module__ not in ("builtins", obj.__module__):
            raise StubError(f"{name}: an exception class with bases the stub cannot say: {obj.__bases__}")
        self.emit(f"class {name}({base.__name__}):")
        self.docstring(obj.__doc__, 1)
        if not obj.__doc__:
            self.emit("...", 1)

    def klass(self, name, cls):
        subclassable = bool(cls.__flags__ & (1 << 10))  # Py_TPFLAGS_BASETYPE
        if not subclassable:
            self.emit("@final")
        self.emit(f"class {name}:")
        doc = cls.__doc__
        self.docstring(doc, 1)
        members = cls.__dict__
        # Constructor: the class's text signature.
        if "__new__" in members and cls.__text_signature__ is not None:
            self.emit()
            params = self.parameters(cls, None, name, "cls")
            self.signature("__new__", params, "Self", 1, " ...")
        for attr, value in members.items():
            if attr in ("__new__", "__doc__", "__module__"):
                continue
            if attr.startswith("_") and not attr.startswith("__"):
                continue  # the pickles' private reconstructors are not part of the API
            key = f"{name}.{attr}"
            if isinstance(value, cls):
                self.emit(f"{attr}: ClassVar[{name}]", 1)
            elif attr == "__hash__" and value is None:
                self.emit("__hash__: ClassVar[None]  # type: ignore[assignment]", 1)
            elif type(value).__name__ == "wrapper_descriptor":
                signature = SLOTS.get(key, SLOTS.get(attr))
                if signature is None:
                    raise StubError(f"{key}: a special method without a row in SLOTS")
                for overload in [signature] if isinstance(signature, str) else signature:
                    if not isinstance(signature, str):
                        self.emit("@overload", 1)
                    self.emit(f"def {attr}{overload}: ...", 1)
            elif isinstance(value, staticmethod):
                self.emit("@staticmethod", 1)
                self.function(attr, getattr(cls, attr), 1, owner=name)
            elif isinstance(value, classmethod) or type(value).__name__ == "classmethod_descriptor":
                self.emit("@classmethod", 1)
                self.function(attr, getattr(cls, attr), 1, owner=name, method="cls")
            elif type(value).__name__ == "method_descriptor" and attr in SLOTS:
                self.emit(f"def {attr}{SLOTS[attr]}: ...", 1)
            elif type(value).__name__ == "method_descriptor":
                self.function(attr, value, 1, owner=name, method="self")
            elif type(value).__name__ == "getset_descriptor":
                self.emit("@property", 1)
                self.emit(f"def {attr}(self) -> {self.result(key, None)}:", 1)
                self.docstring(value.__doc__, 2)
            else:
                raise StubError(f"{key}: a class member of type {type(value).__name__} the stub cannot say")

    def check_tables_used(self):
        stale = sorted(set(self.results) - self.used_results)
        if stale:
            raise StubError(f"rows of RESULTS_BY_TYPE for names the module lacks: {', '.join(stale)}")


def is_status(p):
    """The keyword-only `status=False` of a batch (status_overloads)."""
    return p.name == "status" and p.kind is inspect.Parameter.KEYWORD_ONLY and p.default is False


def default_text(value, where):
    if value is None or isinstance(value, (bool, int, float)):
        return repr(value)
    if isinstance(value, str):
        return json.dumps(value)
    raise StubError(f"{where}: a default the stub cannot write: {value!r}")


def generate(dump_path):
    import orvex_native

    return Generator(orvex_native, load_dump(dump_path)).generate()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the stub instead of writing it")
    parser.add_argument("--dump", type=pathlib.Path, default=DUMP, help="the spec_dump library")
    args = parser.parse_args(argv)
    try:
        text = generate(args.dump)
    except StubError as error:
        print(f"generate_stubs: {error}", file=sys.stderr)
        return 2
    if args.check:
        current = STUB.read_text() if STUB.is_file() else ""
        if current != text:
            diff = difflib.unified_diff(current.splitlines(True), text.splitlines(True), str(STUB), "generated")
            sys.stderr.writelines(diff)
            print(f"generate_stubs: {STUB} differs from what the generator makes: "
                  f"run `python tools/generate_stubs.py`", file=sys.stderr)
            return 1
        return 0
    STUB.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
