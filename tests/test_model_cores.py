"""The dynamical-model cores from C++: variational equations against central
differences of the right-hand sides (state block and parameter columns, the
bicircular model at t != 0), the zero-order-hold Jacobians against the
analytic matrices at zero thrust with their steps and evaluation counts, the
bicircular model's test of a point during a run against its whole test, and
no heap allocation on any success path. The checks live in
tests/cpp/dynamics_checks.cpp; each group runs as one test here. And the model
contract over all eleven models (tests/cpp/model_contract.cpp)."""

import pytest

from cpp_checks import assert_group_passes, check_output


@pytest.mark.build_tree
@pytest.mark.parametrize("group", ["variational", "zoh_jacobians", "allocations", "point_checks"])
def test_core_checks(group):
    assert_group_passes("dynamics_checks", group)


# The singular geometries each model reports, by the name its error carries.
GEOMETRY = {
    "Kepler dynamics": {"Kepler dynamics radius"},
    "CR3BP dynamics": {"CR3BP primary-one distance", "CR3BP primary-two distance"},
    "BCP dynamics": {"BCP primary-one distance", "BCP primary-two distance", "BCP Sun distance"},
    "ZOH Kepler dynamics": {"ZOH Kepler radius", "mass"},
    "ZOH CR3BP dynamics": {"ZOH CR3BP primary-one distance", "ZOH CR3BP primary-two distance", "mass"},
    "ZOH equinoctial dynamics": {"ZOH equinoctial radial denominator", "semilatus_rectum", "mass"},
    "ZOH solar-sail dynamics": {"ZOH solar-sail radius", "ZOH solar-sail angular momentum"},
    "Cartesian mass-optimal Pontryagin dynamics": {"Cartesian Pontryagin radius", "Cartesian Pontryagin primer norm",
                                                   "Pontryagin minimizing control", "mass"},
    "Cartesian time-optimal Pontryagin dynamics": {"Cartesian Pontryagin radius", "Cartesian Pontryagin primer norm",
                                                   "Pontryagin minimizing control", "mass"},
    "equinoctial mass-optimal Pontryagin dynamics": {"equinoctial Pontryagin radial denominator",
                                                     "equinoctial Pontryagin primer norm",
                                                     "Pontryagin minimizing control", "semilatus_rectum", "mass"},
    "equinoctial time-optimal Pontryagin dynamics": {"equinoctial Pontryagin radial denominator",
                                                     "equinoctial Pontryagin primer norm",
                                                     "Pontryagin minimizing control", "semilatus_rectum", "mass"},
}


@pytest.mark.build_tree
def test_model_contract_holds_for_every_model():
    # Whenever the constants pass their check, the whole check and the point's
    # check on the built constants report the same first failure, and the
    # run's rhs reports it with its output untouched; failing constants fail
    # the whole check. Every kind of failure each model has is reached.
    lines = check_output("model_contract")
    assert [line.split(": ")[0] for line in lines] == list(GEOMETRY)
    for line in lines:
        name, counts, failures = line.split(": ")
        mismatches, rest = counts.split(" of ")
        cases, passing, failing = (int(part.split()[0]) for part in rest.split(", "))
        assert int(mismatches) == 0, line
        assert passing > cases // 4 and failing > cases // 10, line
        names = set(failures.split(", "))
        assert {"state", "time"} | GEOMETRY[name] <= names, line
