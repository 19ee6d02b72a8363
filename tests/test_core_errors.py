"""Display texts of every CoreError kind, and how each reaches Python."""

import math
import signal
import subprocess
import sys

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output, run_check


@pytest.mark.build_tree
def test_display_texts():
    assert check_output("error_display") == [
        "invalid workers: must not exceed 1024",
        "vector must be finite",
        "singular geometry in normalize",
        "kepler solver did not converge after 100 iterations",
        "dimension mismatch: expected 3, got 4",
        "JPL low-precision Earth does not support acceleration",
        "floating-point overflow in dot",
        "integration of CR3BP dynamics failed: step size underflow",
        "required dataset is unavailable: VSOP2013",
        "x did not converge after 18446744073709551615 iterations",
        "1 0 0",
    ]


@pytest.mark.build_tree
@pytest.mark.parametrize("side", ["value", "error"])
def test_reading_a_result_on_the_wrong_side_is_caught_in_debug_builds(side):
    run = run_check("error_display", side)
    assert run.returncode == -signal.SIGABRT
    assert "Result read on the wrong side" in run.stderr


@pytest.mark.build_tree
def test_checked_products_match_operand_order_reference():
    # The checked products run unchecked kernels and look for the error only on
    # failure; tests/cpp/linalg_checks.cpp holds them against the accumulation
    # that tests each operand as it reads it.
    run = run_check("linalg_checks")
    assert run.returncode == 0, run.stdout + run.stderr


@pytest.mark.parametrize(
    "call, cls, text",
    [
        (lambda: ox.norm_batch(np.empty((0, 3)), workers=1025), ValueError,
         "invalid workers: must not exceed 1024"),
        (lambda: ox.norm([math.nan, 0, 0]), ValueError, "vector must be finite"),
        (lambda: ox.normalize([0, 0, 0]), ox.SingularGeometryError, "singular geometry in normalize"),
        (lambda: ox.norm([1, 2]), ValueError, "vector: expected a sequence of length 3, got length 2"),
        (lambda: ox.dot([1e200, 0, 0], [1e200, 0, 0]), OverflowError, "floating-point overflow in dot"),
        # a transfer of a million radii in a microsecond: Householder's
        # iteration leaves its step budget
        (lambda: ox.LambertProblem([1, 0, 0], [1e6, 1e6, 0], 1e-6, 1.0, clockwise=True, maximum_revolutions=0),
         ox.ConvergenceError, None),
    ],
)
def test_mapped_class_and_single_argument(call, cls, text):
    with pytest.raises(cls) as info:
        call()
    assert type(info.value) is cls
    assert len(info.value.args) == 1 and isinstance(info.value.args[0], str)
    if text is not None:
        assert info.value.args == (text,)
    else:
        assert info.value.args[0].endswith(" iterations")


def test_handlers():
    with pytest.raises(ox.OrvexError):
        ox.normalize([0, 0, 0])
    with pytest.raises(RuntimeError):
        ox.normalize([0, 0, 0])
    try:
        ox.norm([1, 2])
    except ox.OrvexError:  # pragma: no cover - must not happen
        pytest.fail("a ValueError is not an OrvexError")
    except ValueError:
        pass


# Failing calls of every raise path: core errors of each class, scalar and
# batch (on the caller and on a pool), argument conversion (with its note)
# and binding. ATTEMPT runs one with the interpreter's allocations failing
# from the start-th on, and returns what it raised.
FAILING_CALLS = """
import _testcapi, numpy as np, _orvex_native as ox
zero = [0.0] * 6
kepler = [1.0, 0.05, 0.02, -0.03, 1.05, 0.1]
tight = {"relative_tolerance": 5e-324, "absolute_tolerance": 5e-324}
earth = ox.Planet.jpl_low_precision("earth")
rows = np.array([kepler, zero]); times = np.array([1.0, 1.0]); epochs = np.array([0.0, 1.0])
int_rows = rows.astype(int)
calls = {
    "singular": lambda: ox.propagate_universal(zero, 1.0, 1.0),
    "invalid": lambda: ox.propagate_universal(kepler, 1.0, -1.0),
    "convergence": lambda: ox.LambertProblem([1, 0, 0], [1e6, 1e6, 0], 1e-6, 1.0, clockwise=True,
                                             maximum_revolutions=0),
    "integration": lambda: ox.propagate_kepler_dynamics(kepler, 2.0, 1.0, **tight),
    "unsupported": lambda: earth.acceleration(0.0),
    "converted": lambda: ox.propagate_universal(zero, None, 1.0),
    "bound": lambda: ox.propagate_universal(zero, 1.0),
    "batch_singular": lambda: ox.propagate_universal_batch(rows, times, 1.0, workers=2),
    "batch_inline": lambda: ox.propagate_universal_batch(rows, times, 1.0, workers=1),
    "batch_width": lambda: ox.propagate_universal_batch(rows[:, :5], times, 1.0),
    "batch_floats": lambda: ox.mean_to_eccentric_anomaly_batch([0.1, 0.2], 1.5, workers=2),
    "batch_unsupported": lambda: earth.acceleration_batch(epochs, workers=2),
    "batch_integration": lambda: ox.propagate_kepler_dynamics_batch(np.array([kepler, kepler]), times, 1.0,
                                                                    workers=2, **tight),
    "batch_converted": lambda: ox.propagate_universal_batch(int_rows, times, 1.0),
}

# What a call raised: its type, arguments and notes, or None. The exception
# itself is dropped at once: Python 3.11 ends the process when it must make a
# MemoryError while the program holds all those it keeps in reserve.
def attempt(call, start=None, stop=0):
    if start is not None:
        _testcapi.set_nomemory(start, stop)
    try:
        call()
    except BaseException as e:
        _testcapi.remove_mem_hooks()
        return type(e), e.args, getattr(e, "__notes__", None)
    _testcapi.remove_mem_hooks()
    return None

def same(e, normal):
    return e == normal

def is_memory_error(e):
    return e is not None and issubclass(e[0], MemoryError)
"""


def run_failing_calls(code):
    run = subprocess.run([sys.executable, "-c", FAILING_CALLS + code], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, (run.returncode, run.stdout[-2000:], run.stderr[-2000:])
    return dict(line.split(" ", 1) for line in run.stdout.splitlines())


def test_failing_calls_raise_memory_error_or_their_own_error_when_memory_fails():
    # Memory fails from the start-th allocation on, first while each call
    # is new: the call raises MemoryError, or its own error once the
    # failures come after it is raised; the process never dies.
    pytest.importorskip("_testcapi")
    outcomes = run_failing_calls(
        "raised = {name: [attempt(call, start) for start in range(40)] for name, call in calls.items()}\n"
        "for name, call in calls.items():\n"
        "    normal = attempt(call)\n"
        "    kinds = ['MemoryError' if is_memory_error(e) else 'own' if same(e, normal)\n"
        "             else repr(e) for e in raised[name]]\n"
        "    print(name, ' '.join(sorted(set(kinds))))\n"
    )
    assert len(outcomes) == 14
    for name, kinds in outcomes.items():
        assert kinds == "MemoryError own", name


def test_conversion_errors_keep_their_text_and_note_when_one_allocation_fails():
    # One allocation fails, the start-th: whenever the refusal is raised, it
    # has its own text and note (never the type's name in another form, or
    # no note), whatever else the interpreter may raise instead.
    pytest.importorskip("_testcapi")
    outcomes = run_failing_calls(
        "for name in ('converted', 'batch_converted'):\n"
        "    normal = attempt(calls[name])\n"
        "    raised = [attempt(calls[name], start, start + 1) for start in range(40)]\n"
        "    print(name, sorted(str(start) for start, e in enumerate(raised)\n"
        "                       if e is not None and e[0] is normal[0] and not same(e, normal)))\n"
    )
    assert outcomes == {"converted": "[]", "batch_converted": "[]"}


@pytest.mark.build_tree
def test_refusals_are_read_by_their_reason():
    # lambert_scan's status codes and MIMA2's refused pivot come from the
    # reason an error carries, never from its context or text.
    lines = check_output("refusal_reasons")
    assert lines[-1].endswith(", 0 failed"), lines
