"""Small helpers the test files share: the doubles' epsilon, their exact bits,
and what a call gives, its answer or its error, to compare one call with
another (the units of tests/unit_systems.py are the other shared module)."""

import numpy as np

EPS = 2.0**-52  # the spacing of the doubles at 1


def bits(values):
    """The exact bits of a number or of an array of numbers, as integers in
    the array's shape: for np.array_equal and for picking rows (-0.0 differs
    from 0.0, and a NaN equals itself)."""
    return np.asarray(values, dtype=np.float64).view(np.int64)


def hexes(values):
    """The exact bits of a number, or of the numbers of an array or list of
    any shape read row by row, as texts: lists that compare with == and show
    the number that differs."""
    return [float.hex(float(v)) for v in np.ravel(values)]


def outcome(call, *args, keep=None):
    """What call(*args) gives: ("ok", its answer, or keep(answer) where
    `keep` is given), or its error's kind and text."""
    try:
        answer = call(*args)
    except Exception as error:  # noqa: BLE001 - compared with another outcome
        return type(error).__name__, str(error)
    return "ok", answer if keep is None else keep(answer)


def batch_rule(outcomes):
    """What a batch of these scalar outcomes, each ("ok", a list of numbers)
    or an error, must give: the first error, or all the numbers."""
    failures = [o for o in outcomes if o[0] != "ok"]
    return failures[0] if failures else ("ok", [v for o in outcomes for v in o[1]])
