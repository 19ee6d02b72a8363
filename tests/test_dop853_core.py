"""The DOP853 solver from C++: evaluation counts, the end of the interval,
dense output against exact solutions, failure texts and their number form,
the right-hand-side guards and their precedence, agreement with the Taylor
integrator, the stiffness test, no heap allocation while integrating, one ZOH
segment, schedule construction and the ordering of sample times.
The checks live in tests/cpp/dop853_checks.cpp; each group runs as one test.
Then, through every Python entry that integrates, tolerances that pass their
checks but leave no usable first step: an integration failure, never a
wrong argument."""

import re

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import assert_group_passes

GROUPS = ["texts", "counts", "end", "dense", "guards", "taylor", "stiffness", "allocations", "zoh"]


@pytest.mark.build_tree
@pytest.mark.parametrize("group", GROUPS)
def test_core_checks(group):
    assert_group_passes("dop853_checks", group)


# ---------------------------------------------------------------------------
# Tolerances too tight for any first step, through the Python entries.

MU = 0.0121505856
BCP = (ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN, ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY)
CR3BP6 = [0.8, 0.0, 0.05, 0.0, 0.45, 0.0]
KEPLER6 = [1.0, 0.05, 0.02, -0.03, 1.05, 0.1]
ROWS = [[0.01, 1.0, 0.0, 0.0], [0.01, 0.0, 1.0, 0.0]]
PONTRYAGIN = {
    "cartesian": [1.0, 0.1, 0.05, -0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1],
    "equinoctial": [1.1, 0.05, -0.03, 0.02, 0.03, 0.7, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1],
}
MASS = (ox.Optimality.Mass, [1.0, 0.05, 1.5, 0.1, 1.0])
TIME = (ox.Optimality.Time, [1.0, 0.05, 1.5])
LEG_CASES = [  # model, its name in texts, state, control row, constants
    (ox.ZohModel.Kepler, "Kepler", [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0], [0.01, 0.0, 1.0, 0.0], [0.1]),
    (ox.ZohModel.Cr3bp, "CR3BP", [0.8, 0.0, 0.0, 0.0, 0.2, 0.0, 1.0], [0.01, 0.0, 1.0, 0.0], [0.1, MU]),
    (ox.ZohModel.Equinoctial, "equinoctial", [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0], [0.01, 0.0, 1.0, 0.0], [0.1]),
    (ox.ZohModel.SolarSail, "solar-sail", [1.0, 0.0, 0.0, 0.0, 1.0, 0.1], [0.3, 0.1], [0.02]),
]


def pair(x):
    return np.array([x, x])


def tolerances(t):
    return {"relative_tolerance": t, "absolute_tolerance": t}


def plain(name, state, *parameters):
    single, batch = getattr(ox, f"propagate_{name}"), getattr(ox, f"propagate_{name}_batch")
    return (lambda t: single(state, 2.0, *parameters, **tolerances(t)),
            lambda t: batch(pair(state), np.array([2.0, 2.0]), *parameters, workers=2, **tolerances(t)))


def schedule(name, state, controls, *constants, backward=False):
    single, batch = getattr(ox, f"propagate_zoh_{name}"), getattr(ox, f"propagate_zoh_{name}_batch")
    grid = [0.0, 1.0, 2.0]
    return (lambda t: single(state, grid, controls, *constants, backward=backward, **tolerances(t)),
            lambda t: batch(pair(state), [grid] * 2, [controls] * 2, *constants, backward=backward, workers=2,
                            **tolerances(t)))


def leg_method(case, method, cut=0.5):
    model, _, state, row, constants = case
    single, batch = getattr(ox.ZohLeg, method), getattr(ox.ZohLeg, f"{method}_batch")

    def leg(t):
        return ox.ZohLeg(model, state, [row] * 3, state, [0.0, 0.25, 0.5, 0.75], constants, cut=cut, **tolerances(t))
    return (lambda t: single(leg(t)), lambda t: batch([leg(t)] * 2, workers=2))


STEP_SIZE = r"Step size became too small at \(t, y\) = \({start}, "
SEGMENT = r"(forward|backward) segment \d+ \[[^]]*\]: integration of {system} failed: "
TAYLOR = r"(maximum step count exceeded|Taylor step size underflow)$"

# id: (scalar call, batch call, system, what the reason is)
TIGHT_ENTRIES = {
    "kepler_stm": (*plain("kepler_dynamics_with_stm", KEPLER6, 1.0), "Kepler dynamics", STEP_SIZE),
    "cr3bp_stm": (*plain("cr3bp_with_stm", CR3BP6, MU), "CR3BP dynamics", STEP_SIZE),
    "bcp_stm": (*plain("bcp_with_stm", CR3BP6, *BCP), "BCP dynamics", STEP_SIZE),
    "zoh_kepler": (*schedule("kepler", KEPLER6 + [1.0], ROWS, 0.1), "ZOH Kepler dynamics", STEP_SIZE),
    "zoh_kepler_backward": (*schedule("kepler", KEPLER6 + [1.0], ROWS, 0.1, backward=True), "ZOH Kepler dynamics",
                            STEP_SIZE.format(start="2.0")),
    "zoh_cr3bp": (*schedule("cr3bp", CR3BP6 + [1.0], ROWS, 0.1, MU), "ZOH CR3BP dynamics", STEP_SIZE),
    "zoh_equinoctial": (*schedule("equinoctial", [1.0, 0.0, 0.0, 0.0, 0.0, 0.3, 1.0], ROWS, 0.1),
                        "ZOH equinoctial dynamics", STEP_SIZE),
    "zoh_solar_sail": (*schedule("solar_sail", KEPLER6, [[0.3, 0.1], [0.5, -0.2]], 0.02), "ZOH solar-sail dynamics",
                       STEP_SIZE),
    **{f"pontryagin_{system}_{mode}": (
        *plain(f"pontryagin_{system}", PONTRYAGIN[system], *optimality),
        f"{'Cartesian' if system == 'cartesian' else 'equinoctial'} {mode}-optimal Pontryagin dynamics", STEP_SIZE)
       for system in PONTRYAGIN for mode, optimality in (("mass", MASS), ("time", TIME))},
    **{f"leg_{case[1]}_{method}": (*leg_method(case, method), f"ZOH {case[1]} dynamics", SEGMENT + STEP_SIZE)
       for case in LEG_CASES for method in ("mismatch_constraints", "mismatch_jacobian", "state_history")},
    "leg_backward_branch": (*leg_method(LEG_CASES[1], "mismatch_constraints", cut=0.0), "ZOH CR3BP dynamics",
                            SEGMENT + STEP_SIZE.format(start="0.75")),
    # The plain propagations run on the Taylor integrator.
    "kepler_taylor": (*plain("kepler_dynamics", KEPLER6, 1.0), "Kepler dynamics", TAYLOR),
    "cr3bp_taylor": (*plain("cr3bp", CR3BP6, MU), "CR3BP dynamics", TAYLOR),
    "bcp_taylor": (*plain("bcp", CR3BP6, *BCP), "BCP dynamics", TAYLOR),
}


@pytest.mark.parametrize("tolerance", [1e-200, 1e-300, 5e-324])
@pytest.mark.parametrize("entry", TIGHT_ENTRIES)
def test_tolerances_too_tight_for_any_step_are_an_integration_failure(entry, tolerance):
    single, batch, system, reason = TIGHT_ENTRIES[entry]
    with pytest.raises(ox.IntegrationError) as info:
        single(tolerance)
    expected = f"^integration of {system} failed: " + reason.format(system=system, start="0.0")
    assert re.match(expected, str(info.value)), str(info.value)
    with pytest.raises(ox.IntegrationError) as batched:
        batch(tolerance)
    assert str(batched.value) == str(info.value)
