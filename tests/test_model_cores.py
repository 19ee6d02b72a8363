"""The dynamical-model cores from C++: variational equations against central
differences of the right-hand sides (state block and parameter columns, the
bicircular model at t != 0), the zero-order-hold Jacobians against the
analytic matrices at zero thrust with their steps and evaluation counts, and
no heap allocation on any success path. The checks live in
tests/cpp/dynamics_checks.cpp; each group runs as one test here."""

import pytest

from cpp_checks import assert_group_passes


@pytest.mark.parametrize("group", ["variational", "zoh_jacobians", "allocations"])
def test_core_checks(group):
    assert_group_passes("dynamics_checks", group)
