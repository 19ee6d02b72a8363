"""The Taylor integrator's core from C++: the recorded CR3BP and BCP tapes node
by node and the recording rules, the coefficient rules on known series, the
straight-line evaluations against the generic tape evaluation bit for bit
(also through the fallback when a coefficient overflows), the Kepler
recurrences, and the two-body, CR3BP and BCP steppers with their axes in vector
lanes against the coefficient table's path (series, step sizes, sums and whole
propagations, bit for bit), the option and request checks, the order table and step rules
with the integrator's counts, a step's sums at given times and its bounds (dense output,
events) against their formulas written out, and no heap allocation while integrating. The
checks live in tests/cpp/taylor_checks.cpp; each group runs as one test here,
against the kernels the module would choose for this processor and against
the baseline kernels."""

import pytest

from cpp_checks import assert_group_passes

# taylor_checks_baseline is built with ORVEX_NO_LANE_CLONES (tests/cpp/CMakeLists.txt).
PROGRAMS = {"dispatched": "taylor_checks", "baseline": "taylor_checks_baseline"}


@pytest.mark.build_tree
@pytest.mark.parametrize("build", list(PROGRAMS))
@pytest.mark.parametrize("group", ["tapes", "evaluation", "kepler", "integrator", "allocations"])
def test_core_checks(build, group):
    assert_group_passes(PROGRAMS[build], group)
