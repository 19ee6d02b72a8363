"""The nine class objects: names, docstrings, flags, enum singletons."""

import importlib
import inspect
import sys
import weakref

import pytest

import _orvex_native as ox

CLASSES = [
    "SimsFlanaganLeg",
    "SimsFlanaganAlphaLeg",
    "ZohModel",
    "ZohLeg",
    "Optimality",
    "Planet",
    "LambertSolution",
    "LambertProblem",
    "Epoch",
]
CONSTRUCTIBLE = {"Epoch", "SimsFlanaganLeg", "SimsFlanaganAlphaLeg", "ZohLeg", "LambertProblem"}

DOCS = {
    "ZohModel": "Built-in dynamics for a generic ZOH leg.",
    "SimsFlanaganLeg": "Fixed-duration Sims–Flanagan low-thrust leg.",
    "SimsFlanaganAlphaLeg": "Variable-duration Sims–Flanagan low-thrust leg.",
    "ZohLeg": "Generic zero-order-hold low-thrust leg using a built-in native model.",
    "LambertProblem": "Solved single- or multi-revolution Lambert boundary-value problem.",
    "LambertSolution": "One deterministic branch of a Lambert solution family.",
    "Optimality": "Indirect low-thrust optimality criterion.",
    "Planet": "Thread-safe owner of an ephemeris provider.",
}


def test_all_has_208_names_in_population_order():
    names = ox.__all__
    assert len(names) == 208
    assert names[63:68] == CLASSES[:5]
    assert names[138:141] == ["Planet", "LambertSolution", "LambertProblem"]
    assert names[177] == "Epoch"
    assert names[178] == "mean_to_eccentric_anomaly"


@pytest.mark.parametrize("name", CLASSES)
def test_class_identity(name):
    cls = getattr(ox, name)
    assert isinstance(cls, type)
    assert cls.__name__ == cls.__qualname__ == name
    # Every class names the package that re-exports it, so that the class
    # pickles by reference.
    assert cls.__module__ == "orvex_native"
    assert getattr(importlib.import_module(cls.__module__), cls.__qualname__) is cls
    if name in DOCS:
        # The pinned text opens the docstring, a paragraph of its own; the
        # reference sections follow it.
        assert (cls.__doc__ + "\n\n").startswith(DOCS[name] + "\n\n")


@pytest.mark.parametrize("name", CLASSES)
def test_cannot_subclass(name):
    with pytest.raises(TypeError):
        type("Derived", (getattr(ox, name),), {})


@pytest.mark.parametrize("name", sorted(set(CLASSES) - CONSTRUCTIBLE))
def test_refuses_instantiation(name):
    with pytest.raises(TypeError):
        getattr(ox, name)()


def test_constructor_signatures_come_from_docstrings():
    assert str(inspect.signature(ox.Epoch)) == "(value=0.0, scale='mjd2000')"
    sig = inspect.signature(ox.LambertProblem)
    assert list(sig.parameters) == [
        "initial_position", "final_position", "time", "mu", "clockwise", "maximum_revolutions",
    ]
    assert ox.LambertProblem.__doc__.splitlines()[0] == DOCS["LambertProblem"]
    assert str(inspect.signature(ox.Planet.keplerian_from_state)).startswith("(reference_epoch_mjd2000, state")
    assert str(inspect.signature(ox.Epoch.add_days)) == "(self, /, days)"


def test_multi_line_method_docstring():
    assert ox.ZohLeg.mismatch_jacobian.__doc__.splitlines()[:6] == [
        "Return initial, final, control, and time-grid Jacobian rows.",
        "",
        "Built-in model Jacobians use centered differences with a relative",
        "step of `3e-6`; integrator tolerances are not derivative-accuracy",
        "guarantees, and pinned validation uses scaled bounds up to `3e-5`.",
        "",
    ]


def test_properties_are_read_only_and_instances_closed():
    e = ox.Epoch()
    with pytest.raises(AttributeError):
        e.mjd = 1.0
    with pytest.raises(AttributeError):
        e.anything = 1
    with pytest.raises(TypeError):
        weakref.ref(e)
    assert ox.Epoch.mjd.__doc__.splitlines()[0] == "Modified Julian Date, in days."


ENUMS = [
    (ox.ZohModel, ["Kepler", "Cr3bp", "Equinoctial", "SolarSail"]),
    (ox.Optimality, ["Mass", "Time"]),
]


@pytest.mark.parametrize("cls, names", ENUMS)
def test_enum_variants(cls, names):
    for number, name in enumerate(names):
        v = getattr(cls, name)
        assert v is getattr(cls, name)
        assert type(v) is cls
        assert int(v) == number
        assert repr(v) == f"{cls.__name__}.{name}"
        assert v == number and not (v != number)
        assert v == v and v != getattr(cls, names[(number + 1) % len(names)])
        assert (v == "x") is False and v != None  # noqa: E711
        with pytest.raises(TypeError):
            hash(v)
        with pytest.raises(TypeError):
            v < v  # noqa: B015
    assert int(ox.ZohModel.SolarSail) == 3
    assert int(ox.Optimality.Time) == 1


class _Index:
    """An integer-like operand: only __index__, no int subclass."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class _BrokenIndex:
    def __index__(self):
        raise RuntimeError("no index")


@pytest.mark.parametrize("first", [ox.ZohModel.Cr3bp, ox.Optimality.Time])
def test_enum_compares_with_any_integer_like_operand(first):
    assert first == _Index(1) and first != _Index(0)
    assert _Index(1) == first and not (_Index(1) != first)
    assert first == True and first != False  # noqa: E712
    # Failed conversions are not errors: floats, integers beyond 64 bits and a
    # raising __index__ fall back to identity.
    for other in (1.0, 2**64 + 1, -(2**63) - 1, _BrokenIndex()):
        assert (first == other) is False and (first != other) is True
    assert first != -1 and first != 2**63 - 1
    with pytest.raises(TypeError):
        first < _Index(2)  # noqa: B015


def test_reimport_yields_same_class_objects():
    first = sys.modules.pop("_orvex_native")
    try:
        second = importlib.import_module("_orvex_native")
        for name in CLASSES:
            assert getattr(second, name) is getattr(first, name)
        assert second.ZohModel.Kepler is first.ZohModel.Kepler
    finally:
        sys.modules["_orvex_native"] = first


def test_missing_constructor_argument_is_named():
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'name'"):
        ox.Planet.vsop2013()
