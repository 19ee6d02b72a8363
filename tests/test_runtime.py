"""Module start-up, registration, call protocol and error mapping."""

import importlib
import inspect
import math
import os
import pathlib
import sys

import pytest

import _orvex_native as ox
from support import hexes

CONSTANTS = [
    ("PI", 3.141592653589793),
    ("HALF_PI", 1.5707963267948966),
    ("ASTRONOMICAL_UNIT", 149597870700.0),
    ("CAVENDISH_CONSTANT", 6.6743e-11),
    ("MU_SUN", 1.3271244004127942e20),
    ("MU_EARTH", 398600435507000.0),
    ("MU_MOON", 4902800118000.0),
    ("EARTH_ORBITAL_VELOCITY", 29784.69183430911),
    ("EARTH_J2", 0.00108262668),
    ("EARTH_RADIUS", 6378137.0),
    ("DEGREES_TO_RADIANS", 0.017453292519943295),
    ("RADIANS_TO_DEGREES", 57.29577951308232),
    ("DAY_TO_SECONDS", 86400.0),
    ("SECONDS_TO_DAY", 1.1574074074074073e-05),
    ("JULIAN_YEAR_DAYS", 365.25),
    ("DAYS_TO_JULIAN_YEAR", 0.0027378507871321013),
    ("STANDARD_GRAVITY", 9.80665),
    ("CR3BP_MU_EARTH_MOON", 0.01215058439470971),
    ("BCP_MU_EARTH_MOON", 0.01215058439470971),
    ("BCP_MU_SUN", 328900.55970856483),
    ("BCP_SUN_DISTANCE", 388.811143),
    ("BCP_SUN_ANGULAR_VELOCITY", -0.925195985),
]

EXCEPTIONS = [
    "OrvexError",
    "ConvergenceError",
    "SingularGeometryError",
    "UnsupportedCapabilityError",
    "IntegrationError",
]

FUNCTIONS = [name for name in ox.__all__ if callable(getattr(ox, name)) and not isinstance(getattr(ox, name), type)]


def test_import_does_not_import_numpy():
    code = "import sys, _orvex_native; print('numpy' in sys.modules)"
    import subprocess

    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "False"


def test_port_status():
    assert ox.port_status() == "phase 18: release candidate"
    with pytest.raises(TypeError):
        ox.port_status(1)


def test_all_population_order():
    names = ox.__all__
    assert names[0] == "port_status"
    assert names[1:6] == EXCEPTIONS
    assert names[6:28] == [n for n, _ in CONSTANTS]
    assert names[28] == "jd_to_mjd"
    # The Lambert scan came after the anomaly functions, and the status codes
    # after it, moving no name.
    assert names[-3:] == ["true_to_hyperbolic_mean_batch", "lambert_scan", "CaseStatus"]
    assert len(set(names)) == len(names)
    assert len(FUNCTIONS) == 171


@pytest.mark.parametrize("name, value", CONSTANTS)
def test_constants_bit_exact(name, value):
    got = getattr(ox, name)
    assert type(got) is float
    assert hexes(got) == hexes(value)


def test_derived_constants():
    assert hexes(ox.EARTH_ORBITAL_VELOCITY) == hexes(math.sqrt(ox.MU_SUN / ox.ASTRONOMICAL_UNIT))
    assert hexes(ox.CR3BP_MU_EARTH_MOON) == hexes(ox.MU_MOON / (ox.MU_EARTH + ox.MU_MOON))
    assert hexes(ox.BCP_MU_SUN) == hexes(ox.MU_SUN / (ox.MU_EARTH + ox.MU_MOON))
    assert ox.BCP_SUN_ANGULAR_VELOCITY < 0


@pytest.mark.parametrize("name", FUNCTIONS)
def test_function_protocol(name):
    fn = getattr(ox, name)
    assert fn.__self__ is None
    assert fn.__module__ == "_orvex_native"
    assert fn.__name__ == name
    sig = inspect.signature(fn)
    assert fn.__doc__ and not fn.__doc__.startswith(name + "(")
    params = list(sig.parameters.values())
    if name.endswith("_batch"):
        # Then the keyword-only `status=False` that asks for a status per case.
        status = params.pop()
        assert (status.name, status.kind, status.default) == ("status", inspect.Parameter.KEYWORD_ONLY, False)
    # A propagation's keyword-only options of its trajectory, None by default.
    while params and params[-1].name in ("t_eval", "events"):
        option = params.pop()
        assert (option.kind, option.default) == (inspect.Parameter.KEYWORD_ONLY, None), name
    if name.endswith("_batch"):
        assert params[-1].name == "workers" and params[-1].default == 0
    for p in params:
        assert p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD


def test_binding_errors_use_interpreter_wording():
    with pytest.raises(TypeError, match=r"^jd_to_mjd\(\) missing 1 required positional argument: 'value'$"):
        ox.jd_to_mjd()
    with pytest.raises(TypeError, match=r"^jd_to_mjd\(\) takes 1 positional argument but 2 were given$"):
        ox.jd_to_mjd(1.0, 2.0)
    with pytest.raises(TypeError, match=r"^jd_to_mjd\(\) got an unexpected keyword argument 'x'$"):
        ox.jd_to_mjd(x=1.0)
    with pytest.raises(TypeError, match=r"^jd_to_mjd\(\) got multiple values for argument 'value'$"):
        ox.jd_to_mjd(1.0, value=1.0)
    with pytest.raises(TypeError, match=r"missing 2 required positional arguments: 'eccentric_anomaly' and 'mean_anomaly'$"):
        ox.elliptic_kepler_residual(eccentricity=0.1)
    with pytest.raises(TypeError, match=r"missing 3 required positional arguments: 'state', 'time', and 'mu'$"):
        ox.propagate_lagrangian()
    with pytest.raises(TypeError, match=r"takes from 2 to 3 positional arguments but 4 were given$"):
        ox.dot_batch(1, 2, 3, 4)


def test_exception_hierarchy():
    assert issubclass(ox.OrvexError, RuntimeError)
    for name in EXCEPTIONS:
        cls = getattr(ox, name)
        assert cls.__module__ == "_orvex_native"
        assert cls.__name__ == cls.__qualname__ == name
        assert issubclass(cls, RuntimeError)
        if name != "OrvexError":
            assert cls.__bases__ == (ox.OrvexError,)
    assert ox.OrvexError.__doc__.splitlines()[0] == "Base exception for orvex-native numerical failures."
    assert ox.ConvergenceError.__doc__.splitlines()[0] == "An iterative numerical algorithm did not converge."


def test_reimport_keeps_process_wide_objects():
    first = sys.modules.pop("_orvex_native")
    try:
        second = importlib.import_module("_orvex_native")
        assert second is not first
        for name in EXCEPTIONS:
            assert getattr(second, name) is getattr(first, name)
        assert second.__all__ == first.__all__
    finally:
        sys.modules["_orvex_native"] = first


def test_conversion_error_keeps_class_and_adds_note():
    with pytest.raises(TypeError) as info:
        ox.jd_to_mjd("x")
    assert info.value.__notes__ == ["while processing 'value'"]
    assert "must be real number" in str(info.value)


# Where the calling thread re-takes the lock below frames the sanitizer has
# poisoned (inside the pool's frames, or inside a conversion's Python code),
# the unwind at exit passes through them, and the sanitizer's own unpoisoning
# then reports its own stack: a false report, made or not by the timing of the
# exit (GCC 12's runtime checks its own sigaltstack call there). The build
# without the sanitizer checks these exits.
UNWIND_MISREPORTED = pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                                        reason="the sanitizer misreports a forced unwind through poisoned frames")
EXIT_DURING_CALL = {
    "inline batch": ("values = [0.5] * 200_000", "ox.stumpff_c_batch(values, workers=1)"),
    "pool batch": ("import numpy as np; a = np.ones((300_000, 3))", "ox.norm_batch(a, workers=2)"),
    "pool batch building a list": pytest.param(
        "import numpy as np; values = np.linspace(-3, 3, 300_000)",
        "ox.mean_to_eccentric_anomaly_batch(values, 0.5, workers=2)",
        marks=UNWIND_MISREPORTED,
    ),
    "python code in a conversion": pytest.param(
        "class F:\n    def __float__(self): return sum(range(50)) / 7.0\nvalues = [F()] * 20_000",
        "ox.stumpff_c_batch(values, workers=1)",
        marks=UNWIND_MISREPORTED,
    ),
}


@pytest.mark.parametrize("setup, call", EXIT_DURING_CALL.values(), ids=EXIT_DURING_CALL.keys())
def test_interpreter_exit_while_a_daemon_thread_is_in_a_call(setup, call):
    # At exit the interpreter ends a daemon thread that re-takes its lock by
    # unwinding it; the process must still exit cleanly, every time.
    import subprocess

    code = (
        "import threading, time, _orvex_native as ox\n"
        f"{setup}\n"
        "def loop():\n"
        "    while True:\n"
        f"        {call}\n"
        "threading.Thread(target=loop, daemon=True).start()\n"
        "time.sleep(0.05)\n"
    )
    runs = [subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            for _ in range(20)]
    results = [(r.wait(timeout=600), r.stderr.read().decode()) for r in runs]
    for r in runs:
        r.stdout.close()
        r.stderr.close()
    assert results == [(0, "")] * 20


@pytest.mark.parametrize("kind", ["isolated", "legacy"])
def test_sub_interpreter_is_refused(kind):
    # Run in a fresh process: a wrongly loaded module would corrupt the main
    # interpreter's classes and crash a later attribute read.
    import subprocess

    if sys.version_info < (3, 13):
        pytest.skip("no sub-interpreter API")
    code = (
        "import sys, _interpreters, _orvex_native as ox\n"
        f"interp = _interpreters.create({kind!r})\n"
        "err = _interpreters.exec(interp, 'import _orvex_native as ox; ox.Epoch.__name__; ox.norm([1, 0, 0])')\n"
        "_interpreters.destroy(interp)\n"
        "print(err.type.__name__ if err else None, err.msg if err else None)\n"
        "e = ox.Epoch()\n"
        "assert ox.Epoch.__name__ == 'Epoch' and type(e).__name__ == 'Epoch' and ox.norm([3, 4, 0]) == 5.0\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=600)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "ImportError module _orvex_native does not support loading in subinterpreters"


def test_package_reexports_module():
    import orvex_native

    assert orvex_native.jd_to_mjd is ox.jd_to_mjd
    # ... and adds its own context managers for the batches' progress.
    # ... and the result type of the propagations given times (`t_eval`).
    # ... and one event's crossings in a trajectory (`events`).
    assert orvex_native.__all__ == [*ox.__all__, "batch_progress", "tqdm_progress", "Trajectory", "Events"]
    assert orvex_native.Trajectory is ox.Trajectory and "Trajectory" not in ox.__all__
    assert orvex_native.Events is ox.Events and "Events" not in ox.__all__


class LyingSequence:
    """A sequence whose reported length has nothing to do with its items."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        return self.length

    def __getitem__(self, i):
        return self.items[i]


@pytest.mark.parametrize("length", [0, 1, 2**62])
def test_sequence_length_is_only_a_hint(length):
    assert ox.stumpff_c_batch(LyingSequence([0.0, 1.0, 0.0], length)) == [0.5, ox.stumpff_c(1.0), 0.5]


def test_item_conversion_error_keeps_its_class():
    class Bad:
        def __float__(self):
            raise ZeroDivisionError("no float here")

    with pytest.raises(ZeroDivisionError) as info:
        ox.stumpff_c_batch([1.0, Bad()])
    assert info.value.__notes__ == ["while processing 'values'"]
    with pytest.raises(TypeError) as info:
        ox.norm((1.0, 2.0, "3"))
    assert info.value.__notes__ == ["while processing 'vector'"]


SIGNATURE_MISMATCHES = {
    1: "the body reads a different number of parameters than its text signature lists",
    2: "the body reads a different number of parameters than its text signature lists",
    3: "a batch takes `workers` last",
    4: "an optional parameter whose default is not the zero value must be read as std::optional",
    5: "`workers` must be read as std::uint64_t",
    6: "an optional parameter whose default is not the zero value must be read as std::optional",
    7: "a required parameter is read as std::optional",
    8: "an optional parameter whose default is not the zero value must be read as std::optional",
    9: "BodyOf(std::nullptr_t)",  # deleted: every entry has a body
    10: "BodyOf(std::nullptr_t)",
    11: "a default None must be read as std::optional<double>",
    12: "std::optional<double> takes None as absent: its default must be None",
    13: "a FloatOr default differs from its text signature",
    14: "a StrOr default differs from its text signature",
    15: "a CountOr default differs from its text signature",
    16: "orvex::py::BodyRef",  # no conversion: every body declares its parameters
    17: "orvex::py::NewBodyRef",
    18: "`status` must be keyword-only, `status=False`",
    19: "`status` must be keyword-only, `status=False`",
    20: "a keyword-only parameter without a default",
    21: "a bare `*` without keyword-only parameters",
    22: "wrong number of template arguments",  # every entry states its result's type
    23: "a conversion type states its Python type",
    24: "could not convert",
}


@pytest.mark.build_tree
@pytest.mark.run_once
def test_text_signatures_are_checked_against_bodies_at_compile_time():
    import subprocess
    import sysconfig

    root = pathlib.Path(__file__).resolve().parent.parent
    command = ["g++", "-std=c++20", "-fsyntax-only", f"-I{root / 'src'}", f"-I{sysconfig.get_paths()['include']}",
               str(root / "tests/cpp/signature_check.cpp")]
    runs = {case: subprocess.Popen(command + [f"-DCASE={case}"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True)
            for case in [0, *SIGNATURE_MISMATCHES]}
    results = {case: (run.wait(timeout=600), run.communicate()[1]) for case, run in runs.items()}
    assert results[0] == (0, "")
    for case, reason in SIGNATURE_MISMATCHES.items():
        code, errors = results[case]
        assert code != 0 and reason in errors, (case, errors[-2000:])
