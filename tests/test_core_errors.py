"""Display texts of every CoreError kind, and how each reaches Python."""

import math
import signal

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output, run_check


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


@pytest.mark.parametrize("side", ["value", "error"])
def test_reading_a_result_on_the_wrong_side_is_caught_in_debug_builds(side):
    run = run_check("error_display", side)
    assert run.returncode == -signal.SIGABRT
    assert "Result read on the wrong side" in run.stderr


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
        (lambda: ox.norm([1, 2]), ValueError, "dimension mismatch: expected 3, got 2"),
        (lambda: ox.dot([1e200, 0, 0], [1e200, 0, 0]), OverflowError, "floating-point overflow in dot"),
        # sqrt(mu) dt underflows to zero: the universal solve finds no bracket
        (lambda: ox.propagate_universal([1, 0, 0, 0, 3, 0], 5e-324, 1e-10), ox.ConvergenceError, None),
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
