"""Small helpers the test files share: the doubles' epsilon, their exact bits,
and what a call gives, its answer or its error, to compare one call with
another, and arcs that two files test (the units of tests/unit_systems.py are
the other shared module)."""

import numpy as np

import _orvex_native as ox

EPS = 2.0**-52  # the spacing of the doubles at 1

# Flown back from 1e16 periapsis distances and more to near the periapsis,
# R0 and V0 parallel to about 1e-17, so that the angular momentum R0 x V0
# cancels away in plain products: the propagation refused them as a flight
# into the centre (SingularGeometryError), or (from 1.9e24) returned the
# velocity reversed; so did the matrix.
FAR_OUT_ARCS = {
    "far_out_7e16": ([-7.437244222780698e16, 2.8362242238712172e16, -4.375641936050648e16, -0.9827560213942818,
                      0.37477812352807444, -0.5781964839809062], -7.567742207500424e16, 1.0),
    "far_out_3e18": ([3.083877880797872e17, 2.4490504304628347e18, -2.9980831806971177e18, 0.07367132907765436,
                      0.585058187011343, -0.7162176361865958], -4.1859946323857746e18, 1.0),
    "far_out_2e24": ([-1.943261954528906e24, 9.024004297849508e23, -2.2637905415843832e24, -0.40852897783282877,
                      0.1897102571872883, -0.4759132106846057], -4.7567297792131027e24, 1.0),
    "far_out_8e34": ([5.025036937210184e34, 2.739783622830666e33, -6.4447423730845035e34, 0.38938344639509015,
                      0.021230219852411962, -0.4993945373371394], -1.2905111872967249e35, 1.0),
}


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


def one(rows):
    return np.array([rows])


# Every form of the module that gives the final state of one arc.
STATE_FORMS = {
    "lagrangian": ox.propagate_lagrangian,
    "universal": ox.propagate_universal,
    "lagrangian_batch": lambda s, t, mu: ox.propagate_lagrangian_batch(one(s), np.array([t]), mu)[0],
    "universal_batch": lambda s, t, mu: ox.propagate_universal_batch(one(s), np.array([t]), mu)[0],
    "lagrangian_grid": lambda s, t, mu: ox.propagate_lagrangian_grid(s, np.array([0.0, t]), mu)[1],
}
