"""Zero-order-hold legs: construction checks, getters, mismatch, state history, batches."""

import math

import pytest

import _orvex_native as ox

M = ox.ZohModel

# Nondimensional endpoints each model accepts (mu = 1 for the two-body models,
# an Earth-Moon-like mass ratio for the CR3BP).
CARTESIAN7 = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
CR3BP7 = [0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0]
EQUINOCTIAL7 = [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0]
SAIL6 = [1.0, 0.0, 0.0, 0.0, 1.0, 0.1]

# Indexed by int(model) (the enum objects are not hashable).
ALL_MODELS = [M.Kepler, M.Cr3bp, M.Equinoctial, M.SolarSail]
STATES = [CARTESIAN7, CR3BP7, EQUINOCTIAL7, SAIL6]
ROWS = [[0.01, 0.0, 1.0, 0.0]] * 3 + [[0.3, 0.1]]
CONSTANTS = [[0.1], [0.1, 0.0121505856], [0.1], [0.02]]


def arguments(model=M.Kepler, n=3, **changes):
    base = dict(
        model=model,
        initial_state=list(STATES[int(model)]),
        controls=[list(ROWS[int(model)]) for _ in range(n)],
        final_state=list(STATES[int(model)]),
        time_grid=[0.25 * k for k in range(n + 1)],
        constants=list(CONSTANTS[int(model)]),
    )
    base.update(changes)
    return base


def leg(model=M.Kepler, n=3, **changes):
    return ox.ZohLeg(**arguments(model, n, **changes))


# ---------------------------------------------------------------------------
# ZohModel comparisons.


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, Exception):
            raise self.value
        return self.value


def test_zoh_model_compares_with_integers_through_the_index_protocol():
    assert M.Cr3bp == Index(1) and not (M.Cr3bp != Index(1))
    assert M.Cr3bp != Index(2) and M.Kepler == False  # noqa: E712
    assert M.Kepler != 0.0 and not (M.Kepler == 0.0)
    # An integer that is no 64-bit value, or a failing __index__: identity.
    assert M.Kepler != 2**64 and not (M.Kepler == -(2**70))
    assert M.Kepler != Index(RuntimeError("no")) and not (M.Kepler == Index(2**64))
    for other in (M.Cr3bp, 1, Index(1)):
        with pytest.raises(TypeError):
            M.Kepler <= other  # noqa: B015


# ---------------------------------------------------------------------------
# Construction, checks in order, getters.


@pytest.mark.parametrize("model", ALL_MODELS)
def test_getters(model):
    built = leg(model, n=4, cut=0.5)
    sail = model == M.SolarSail
    assert built.model is model
    assert built.state_dimension == (6 if sail else 7)
    assert built.control_dimension == (2 if sail else 4)
    assert (built.segment_count, built.forward_segment_count, built.backward_segment_count) == (4, 2, 2)
    for name in ("model", "segment_count", "state_dimension"):
        with pytest.raises(AttributeError):
            setattr(built, name, 1)


@pytest.mark.parametrize(
    "n, cut, forward",
    [(3, 1.0, 3), (3, 0.0, 0), (1, 0.5, 0), (3, 0.5, 1), (3, -0.0, 0), (10, 0.3, 3), (4, 0.999, 3)],
)
def test_forward_segment_count(n, cut, forward):
    built = leg(n=n, cut=cut)
    assert (built.forward_segment_count, built.backward_segment_count) == (forward, n - forward)


def test_defaults_and_keywords():
    positional = ox.ZohLeg(M.Kepler, CARTESIAN7, [ROWS[0]], CARTESIAN7, [0.0, 1.0], [0.1],
                           0.5, 1e-12, 1e-12, None, 100000)
    assert positional.forward_segment_count == 0
    assert leg(maximum_step=None).segment_count == 3
    assert leg(maximum_step=0.1, maximum_steps=5).segment_count == 3
    assert ox.ZohLeg.__text_signature__.startswith("(model, initial_state, controls, final_state, time_grid")


def error_of(**kw):
    model = kw.pop("model", M.Kepler)
    n = kw.pop("n", 3)
    with pytest.raises(Exception) as info:
        leg(model, n, **kw)
    return type(info.value), str(info.value)


BAD_STATE7 = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]


@pytest.mark.parametrize(
    "changes, kind, text",
    [
        # Widths, in argument order, before any core check.
        (dict(initial_state=BAD_STATE7, cut=2.0), ValueError, "dimension mismatch: expected 7, got 6"),
        (dict(controls=[[1, 0, 0, 0], [1, 0, 0]], final_state=[1.0]), ValueError,
         "dimension mismatch: expected 4, got 3"),
        (dict(final_state=CARTESIAN7 + [1.0], constants=[1.0, 2.0]), ValueError,
         "dimension mismatch: expected 7, got 8"),
        (dict(constants=[0.1, 0.2], cut=float("nan")), ValueError, "dimension mismatch: expected 1, got 2"),
        (dict(model=M.Cr3bp, constants=[0.1]), ValueError, "dimension mismatch: expected 2, got 1"),
        (dict(model=M.SolarSail, initial_state=CARTESIAN7), ValueError, "dimension mismatch: expected 6, got 7"),
        (dict(model=M.SolarSail, controls=[[0.1, 0.2, 0.3]] * 3), ValueError,
         "dimension mismatch: expected 2, got 3"),
        # The cut, then the options, then the schedule, then the endpoints.
        (dict(cut=float("nan"), relative_tolerance=-1.0), ValueError, "cut must be finite"),
        (dict(cut=math.inf), ValueError, "cut must be finite"),
        (dict(cut=1.5, relative_tolerance=-1.0), ValueError, "invalid cut: must lie in 0..=1"),
        (dict(cut=-1e-300), ValueError, "invalid cut: must lie in 0..=1"),
        (dict(relative_tolerance=0.0, controls=[]), ValueError,
         "invalid relative_tolerance: must be greater than zero"),
        (dict(absolute_tolerance=math.nan), ValueError, "absolute_tolerance must be finite"),
        (dict(maximum_step=0.0), ValueError, "invalid maximum_step: must be greater than zero"),
        (dict(maximum_steps=0, controls=[]), ValueError, "invalid maximum_steps: must be greater than zero"),
        (dict(controls=[], time_grid=[]), ValueError, "invalid controls: must contain at least one segment"),
        (dict(time_grid=[0.0, 1.0, 2.0]), ValueError, "dimension mismatch: expected 4, got 3"),
        (dict(time_grid=[0.0, math.nan, 1.0, 0.5]), ValueError, "boundaries must be finite"),
        (dict(time_grid=[0.0, 1.0, 1.0, 2.0], controls=[[math.nan, 0, 0, 0]] * 3), ValueError,
         "invalid boundaries: must be strictly increasing"),
        (dict(controls=[[1, 0, 0, 0], [math.inf, 0, 0, 0], [1, 0, 0, 0]]), ValueError, "controls must be finite"),
        (dict(initial_state=CARTESIAN7[:6] + [0.0], final_state=[0.0] * 7), ValueError,
         "invalid mass: must be greater than zero"),
        (dict(final_state=[0.0] * 6 + [1.0]), ox.SingularGeometryError, "singular geometry in ZOH Kepler radius"),
        (dict(final_state=[1e200] * 6 + [1.0]), OverflowError, "floating-point overflow in ZOH Kepler radius"),
        (dict(constants=[math.nan]), ValueError, "parameters must be finite"),
        (dict(model=M.Cr3bp, constants=[0.1, 1.5]), ValueError,
         "invalid mu: must lie in the closed interval [0, 1]"),
        (dict(model=M.Cr3bp, initial_state=[-0.0121505856, 0, 0, 0, 0, 0, 1.0]), ox.SingularGeometryError,
         "singular geometry in ZOH CR3BP primary-one distance"),
        (dict(model=M.Cr3bp, final_state=[1 - 0.0121505856, 0, 0, 0, 0, 0, 1.0]), ox.SingularGeometryError,
         "singular geometry in ZOH CR3BP primary-two distance"),
        (dict(model=M.Equinoctial, initial_state=[0.0] + EQUINOCTIAL7[1:]), ValueError,
         "invalid semilatus_rectum: must be greater than zero"),
        (dict(model=M.Equinoctial, final_state=[1.0, 1.0, 0.0, 0.0, 0.0, math.pi, 1.0]), ox.SingularGeometryError,
         "singular geometry in ZOH equinoctial radial denominator"),
        (dict(model=M.SolarSail, final_state=[1.0, 0.0, 0.0, 2.0, 0.0, 0.0]), ox.SingularGeometryError,
         "singular geometry in ZOH solar-sail angular momentum"),
        (dict(model=M.SolarSail, constants=[math.inf]), ValueError, "parameters must be finite"),
    ],
)
def test_construction_errors_in_order(changes, kind, text):
    assert error_of(**changes) == (kind, text)


def test_endpoint_checks_use_first_and_last_row_only():
    # A middle row is only required to be finite; the first and last rows go
    # into the endpoint checks with their grid times.
    assert leg(controls=[[0.0, 0, 0, 0], [1e300, 1e300, 0, 0], [0.0, 0, 0, 0]]).segment_count == 3
    # The solar sail's lightness only has to be finite.
    assert leg(M.SolarSail, constants=[-5.0]).segment_count == 3


@pytest.mark.parametrize(
    "changes, kind, note",
    [
        (dict(model=0), TypeError, "model"),
        (dict(initial_state="1234567"), TypeError, "initial_state"),
        (dict(controls=[[1, 0, 0, "a"]]), TypeError, "controls"),
        (dict(time_grid=None), TypeError, "time_grid"),
        (dict(cut="0.5"), TypeError, "cut"),
        (dict(maximum_step="x"), TypeError, "maximum_step"),
        (dict(maximum_steps=-1), OverflowError, "maximum_steps"),
        (dict(maximum_steps=1.0), TypeError, "maximum_steps"),
    ],
)
def test_argument_conversion_errors(changes, kind, note):
    with pytest.raises(kind) as info:
        leg(**changes)
    assert f"while processing '{note}'" in getattr(info.value, "__notes__", [])


def test_binding_errors():
    with pytest.raises(TypeError):
        ox.ZohLeg(M.Kepler, CARTESIAN7, [ROWS[0]], CARTESIAN7, [0.0, 1.0])
    with pytest.raises(TypeError):
        leg(unexpected=1)
    with pytest.raises(TypeError):
        ox.ZohLeg(M.Kepler, CARTESIAN7, [ROWS[0]], CARTESIAN7, [0.0, 1.0], [0.1], model=M.Kepler)


def test_legs_compare_by_identity():
    a, b = leg(), leg()
    assert a != b and a == a

