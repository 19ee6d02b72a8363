"""Events of the numerical propagations: the tracker from C++ on interpolants
with known roots (tests/cpp/event_checks.cpp, one test per group), then the
Python entries against independent truth."""

import pytest

from cpp_checks import assert_group_passes

GROUPS = ["roots", "terminal", "grazing", "functions"]


@pytest.mark.parametrize("group", GROUPS)
def test_tracker_checks(group):
    assert_group_passes("event_checks", group)
