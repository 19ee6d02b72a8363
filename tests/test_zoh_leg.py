"""Zero-order-hold legs: construction checks, getters, mismatch, state history, batches."""

import math
import os
import pathlib
import re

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
        (dict(initial_state=BAD_STATE7, cut=2.0), ValueError, "initial_state: expected a sequence of length 7, got length 6"),
        (dict(controls=[[1, 0, 0, 0], [1, 0, 0]], final_state=[1.0]), ValueError,
         "controls[1]: expected a sequence of length 4, got length 3"),
        (dict(final_state=CARTESIAN7 + [1.0], constants=[1.0, 2.0]), ValueError,
         "final_state: expected a sequence of length 7, got length 8"),
        (dict(constants=[0.1, 0.2], cut=float("nan")), ValueError, "constants: expected a sequence of length 1, got length 2"),
        (dict(model=M.Cr3bp, constants=[0.1]), ValueError, "constants: expected a sequence of length 2, got length 1"),
        (dict(model=M.SolarSail, initial_state=CARTESIAN7), ValueError, "initial_state: expected a sequence of length 6, got length 7"),
        (dict(model=M.SolarSail, controls=[[0.1, 0.2, 0.3]] * 3), ValueError,
         "controls[0]: expected a sequence of length 2, got length 3"),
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
        (dict(time_grid=[0.0, 1.0, 2.0]), ValueError, "boundaries: expected a sequence of length 4 to match controls, got length 3"),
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



# ---------------------------------------------------------------------------
# Mismatch constraints.

PROPAGATE = [ox.propagate_zoh_kepler, ox.propagate_zoh_cr3bp, ox.propagate_zoh_equinoctial,
             ox.propagate_zoh_solar_sail]

# Controls that differ from segment to segment, so a segment run with the
# wrong row shows.
VARIED_ROWS = [
    [[0.02, 0.0, 1.0, 0.0], [0.01, 1.0, 0.0, 0.0], [0.0, 0.0, 0.0, 1.0], [0.03, 0.6, 0.8, 0.0]],
] * 3 + [[[0.3, 0.1], [0.0, 0.0], [-0.2, 0.5], [0.4, -0.3]]]
GRID = [0.0, 0.3, 0.7, 1.2, 1.5]


def propagate(model, state, grid, rows, backward=False):
    return PROPAGATE[int(model)](state, grid, rows, *CONSTANTS[int(model)], backward=backward)


def consistent_leg(model, cut, **changes):
    """A leg whose final state is the initial state carried through every segment."""
    rows = VARIED_ROWS[int(model)]
    final = propagate(model, STATES[int(model)], GRID, rows)
    return ox.ZohLeg(**arguments(model, n=4, controls=rows, final_state=final, time_grid=GRID, cut=cut,
                                 **changes))


@pytest.mark.parametrize("model", ALL_MODELS)
@pytest.mark.parametrize("cut", [0.0, 0.25, 0.5, 0.8, 1.0])
def test_mismatch_of_a_consistent_leg_vanishes(model, cut):
    built = consistent_leg(model, cut)
    mismatch = built.mismatch_constraints()
    assert len(mismatch) == built.state_dimension
    if cut == 1.0:
        # The forward branch is the very propagation that made the final state.
        assert mismatch == [0.0] * built.state_dimension
    else:
        assert max(abs(v) for v in mismatch) < 1e-10


@pytest.mark.parametrize("cut", [0.0, 0.5, 1.0])
def test_mismatch_branches_against_the_schedule_propagation(cut):
    # Any final state: forward end minus backward end, each a schedule
    # propagation over its own segments.
    rows = VARIED_ROWS[0]
    final = [0.1, 1.1, 0.05, -0.9, 0.1, 0.0, 0.95]
    built = leg(M.Kepler, n=4, controls=rows, final_state=final, time_grid=GRID, cut=cut)
    f = built.forward_segment_count
    x = propagate(M.Kepler, CARTESIAN7, GRID[: f + 1], rows[:f]) if f else CARTESIAN7
    y = propagate(M.Kepler, final, GRID[f:], rows[f:], backward=True) if f < 4 else final
    expected = [a - b for a, b in zip(x, y)]
    assert built.mismatch_constraints() == pytest.approx(expected, abs=1e-12)


def test_zero_thrust_kepler_leg_matches_two_body_propagation():
    state = [1.0, 0.1, -0.05, -0.1, 0.95, 0.2, 1.0]
    rows = [[0.0, 1.0, 0.0, 0.0]] * 5
    grid = [0.0, 0.4, 1.1, 1.9, 2.5, 3.3]
    arrival = ox.propagate_lagrangian(state[:6], 3.3, 1.0)
    for cut in (0.0, 0.6, 1.0):
        built = leg(M.Kepler, n=5, initial_state=state, controls=rows, final_state=list(arrival) + [1.0],
                    time_grid=grid, cut=cut)
        assert built.mismatch_constraints() == pytest.approx([0.0] * 7, abs=1e-10)
    # With a wrong arrival the mismatch is the analytic error.
    shifted = list(arrival) + [1.0]
    shifted[0] += 1e-3
    shifted[6] = 0.9
    built = leg(M.Kepler, n=5, initial_state=state, controls=rows, final_state=shifted, time_grid=grid, cut=1.0)
    assert built.mismatch_constraints() == pytest.approx([-1e-3, 0, 0, 0, 0, 0, 0.1], abs=1e-10)


# A radial fall from rest at r = 1 (mu = 1) reaches the centre after
# pi / (2 sqrt 2) = 1.1107 in either time direction.
FALLING = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]
QUARTERS = [0.25 * k for k in range(7)]


@pytest.mark.parametrize(
    "changes, prefix",
    [
        (dict(initial_state=FALLING, cut=1.0), "forward segment 4 [1, 1.25]: "),
        # Backward from t = 1.5 the centre is reached at t = 0.389.
        (dict(final_state=FALLING, cut=0.0), "backward segment 1 [0.5, 0.25]: "),
        # Both branches would fail: the forward one is reported.
        (dict(initial_state=FALLING, final_state=FALLING, cut=5 / 6), "forward segment 4 [1, 1.25]: "),
        # Every segment fails on its first step; the solver's own text is wrapped.
        (dict(maximum_steps=1, cut=0.5),
         "forward segment 0 [0, 0.25]: integration of ZOH Kepler dynamics failed: Maximum step count reached at"),
        (dict(maximum_steps=1, cut=0.0),
         "backward segment 5 [1.5, 1.25]: integration of ZOH Kepler dynamics failed: Maximum step count reached at"),
    ],
)
def test_mismatch_failures_name_the_segment(changes, prefix):
    built = leg(M.Kepler, n=6, controls=[[0.0, 1.0, 0.0, 0.0]] * 6, time_grid=QUARTERS, **changes)
    with pytest.raises(ox.IntegrationError) as info:
        built.mismatch_constraints()
    assert str(info.value).startswith("integration of ZOH Kepler dynamics failed: " + prefix)


@pytest.mark.parametrize("cut, interval", [(1.0, "forward segment 0 [0.0000001, 0.5]"),
                                           (0.0, "backward segment 1 [2, 0.5]")])
def test_segment_error_text_of_a_cr3bp_leg(cut, interval):
    # Times print in their shortest positional form.
    built = leg(M.Cr3bp, n=2, time_grid=[1e-7, 0.5, 2.0], maximum_steps=1, cut=cut)
    with pytest.raises(ox.IntegrationError) as info:
        built.mismatch_constraints()
    assert str(info.value).startswith(
        f"integration of ZOH CR3BP dynamics failed: {interval}: "
        "integration of ZOH CR3BP dynamics failed: Maximum step count reached at (t, y) = (")


# ---------------------------------------------------------------------------
# State history.


def test_state_history_rejects_fewer_than_two_samples():
    built = leg()
    for s in (0, 1):
        with pytest.raises(ValueError, match=r"^invalid samples_per_segment: must be at least two$"):
            built.state_history(s)
        with pytest.raises(ValueError, match="samples_per_segment"):
            ox.ZohLeg.state_history_batch([built], s)
    assert ox.ZohLeg.state_history_batch([], 0) == []
    with pytest.raises(ValueError, match="must not exceed 1024"):
        ox.ZohLeg.state_history_batch([], 0, workers=1025)
    with pytest.raises(OverflowError):
        built.state_history(-1)


@pytest.mark.parametrize("model", ALL_MODELS)
@pytest.mark.parametrize("cut", [0.0, 0.5, 1.0])
def test_state_history_shape_and_continuity(model, cut):
    built = consistent_leg(model, cut)
    forward, backward = built.state_history(5)
    f, n, d = built.forward_segment_count, built.segment_count, built.state_dimension
    assert len(forward) == f and len(backward) == n - f
    for branch in (forward, backward):
        for segment in branch:
            assert len(segment) == 5 and all(len(state) == d for state in segment)
        for before, after in zip(branch, branch[1:]):
            assert after[0] == before[-1]
    if forward:
        assert forward[0][0] == STATES[int(model)]
    if backward:
        assert backward[0][0] == propagate(model, STATES[int(model)], GRID, VARIED_ROWS[int(model)])
    if forward and backward:
        # Both branches end at the cut time, on the same trajectory.
        assert forward[-1][-1] == pytest.approx(backward[-1][-1], abs=1e-9)


@pytest.mark.parametrize("model", ALL_MODELS)
def test_state_history_samples_match_the_schedule_propagation(model):
    rows = VARIED_ROWS[int(model)]
    built = consistent_leg(model, 0.5)
    forward, backward = built.state_history(4)
    state = STATES[int(model)]
    # Forward samples: propagate from t[0] to each sample time.
    for k in range(2):
        for j in range(4):
            t = GRID[k] + ((GRID[k + 1] - GRID[k]) * j) / 3
            if t == GRID[0]:
                continue
            grid = GRID[: k + 1] + [t] if t > GRID[k] else GRID[: k + 1]
            expected = propagate(model, state, grid, rows[: len(grid) - 1])
            assert forward[k][j] == pytest.approx(expected, abs=1e-10, rel=1e-10)
    # The forward branch's last state is the forward propagation itself.
    assert forward[-1][-1] == propagate(model, state, GRID[:3], rows[:2])
    # Backward samples: the final state carried back to each sample time.
    final = propagate(model, state, GRID, rows)
    for i, k in enumerate((3, 2)):
        for j in range(1, 4):
            t = GRID[k + 1] + ((GRID[k] - GRID[k + 1]) * j) / 3
            grid = [t] + GRID[k + 1:] if j < 3 else GRID[k:]
            expected = propagate(model, final, grid, rows[len(rows) - len(grid) + 1:], backward=True)
            assert backward[i][j] == pytest.approx(expected, abs=1e-10, rel=1e-10)


@pytest.mark.parametrize("grid, samples", [([0.0, 0.3, 0.9], 2), ([0.0, 0.1], 4), ([0.0, 0.1, 0.7], 7)])
@pytest.mark.parametrize("cut", [0.0, 1.0])
def test_state_history_last_sample_is_the_segment_end(grid, samples, cut):
    # 0.3 + (0.9 - 0.3) * 1 / 1 and (0.1 * 3) / 3 both round past the
    # segment end: the last sample is the segment end itself.
    n = len(grid) - 1
    rows = [[0.01, 0.0, 1.0, 0.0]] * n
    final = propagate(M.Kepler, CARTESIAN7, grid, rows)
    built = leg(M.Kepler, n=n, controls=rows, final_state=final, time_grid=grid, cut=cut)
    forward, backward = built.state_history(samples)
    if cut == 1.0:
        assert forward[-1][-1] == final
        assert [len(s) for s in forward] == [samples] * n
    else:
        assert backward[-1][-1] == pytest.approx(CARTESIAN7, abs=1e-10)
        assert [len(s) for s in backward] == [samples] * n


@pytest.mark.parametrize("cut, prefix", [(1.0, "forward segment 0 [10000000000000000, 10000000000000002]"),
                                         (0.0, "backward segment 0 [10000000000000002, 10000000000000000]")])
def test_state_history_of_a_segment_too_short_for_its_times(cut, prefix):
    built = leg(n=1, time_grid=[1e16, 1e16 + 2], cut=cut)
    with pytest.raises(ox.IntegrationError) as info:
        built.state_history(10)
    assert str(info.value) == (
        "integration of ZOH Kepler dynamics failed: " + prefix
        + ": invalid evaluation_times: times must be strictly monotone in the propagation direction")


def test_state_history_failure_names_the_segment():
    built = leg(M.Kepler, n=6, controls=[[0.0, 1.0, 0.0, 0.0]] * 6, time_grid=QUARTERS, final_state=FALLING,
                cut=0.0)
    with pytest.raises(ox.IntegrationError) as info:
        built.state_history(3)
    assert str(info.value).startswith("integration of ZOH Kepler dynamics failed: backward segment 1 [0.5, 0.25]: ")


def overcommit_refuses_huge_blocks():
    try:
        return pathlib.Path("/proc/sys/vm/overcommit_memory").read_text().strip() in ("0", "2")
    except OSError:
        return False


HUGE_BLOCK = pytest.param(2**40, marks=[
    pytest.mark.skipif(not overcommit_refuses_huge_blocks(), reason="the kernel grants any allocation"),
    pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                       reason="the sanitizer's allocator aborts instead of failing the allocation")])


# 2**62 samples are more than any buffer can count; 2**40 need 56 TB.
@pytest.mark.parametrize("samples", [2**62, HUGE_BLOCK])
def test_state_history_too_many_samples_is_a_memory_error(samples):
    with pytest.raises(MemoryError):
        leg().state_history(samples)
    with pytest.raises(MemoryError):
        ox.ZohLeg.state_history_batch([leg(), leg()], samples, workers=2)


def physical_memory():
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")


@pytest.fixture
def address_space_headroom():
    """The address space capped near its current size: a history computed
    after all fails fast instead of filling the machine."""
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    size = int(re.search(r"VmSize:\s+(\d+)", pathlib.Path("/proc/self/status").read_text()).group(1)) * 1024
    resource.setrlimit(resource.RLIMIT_AS, (size + (1 << 30), hard))
    yield
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))


REFUSED = re.compile(r"the sampled states need at least (\d+) bytes, more than the machine's (\d+) bytes of physical memory")


# Sample counts from the buffer of 7 doubles per state on the 3 segments of
# `leg()`: 4 times physical memory, and half of it, which the Python lists
# of floats (several times the buffer) push past it. A batch adds its legs up:
# 5 legs whose results take about 0.6 times physical memory each.
@pytest.mark.parametrize("legs, buffer", [(1, 4.0), (1, 0.5), (5, 0.1)])
def test_state_history_larger_than_the_machine_is_refused_before_integrating(address_space_headroom, legs, buffer):
    samples = int(buffer * physical_memory()) // (3 * 7 * 8)
    with pytest.raises(MemoryError) as info:
        if legs == 1:
            leg().state_history(samples)
        else:
            ox.ZohLeg.state_history_batch([leg()] * legs, samples, workers=2)
    refused = REFUSED.fullmatch(str(info.value))
    assert refused, str(info.value)
    needed, physical = map(int, refused.groups())
    assert physical == physical_memory() and needed > physical
    assert needed > legs * samples * 3 * (7 * 8 + 7 * 24)  # the buffer and at least the floats
    with pytest.raises(ValueError, match="workers"):  # the workers limit comes first
        ox.ZohLeg.state_history_batch([leg()] * legs, samples, workers=10**6)


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizer's allocator adds its own")
@pytest.mark.parametrize("name", ["Kepler", "SolarSail"])
def test_state_history_size_is_what_a_built_history_takes(address_space_headroom, name):
    # The size quoted on refusal, per sample, against the memory a history
    # of 100,000 samples per segment takes at its peak in a fresh process
    # (the core's buffer and the lists of floats). The sail's states have no
    # zero component; the planar Kepler leg's z and vz are +0.0 throughout,
    # shared, and take less.
    #
    # The peak is the kernel's high-water mark of the resident set, taken
    # for the history alone: a small history first maps the code it runs,
    # the mark is then reset to the resident set (clear_refs), and pages of
    # files that come or go meanwhile are left out. What stays is the
    # process's state before the call, which moves the mark by up to a
    # megabyte: free memory of the allocators that the history reuses (more
    # with 3.11's smaller arenas), and the kernel's unsummed per-processor
    # counts, from which it records the mark (more where a loaded machine
    # moves the process among processors). The history is large enough for
    # that to stay within a percent.
    import subprocess
    import sys

    huge = 4 * physical_memory() // (3 * 7 * 8)
    with pytest.raises(MemoryError) as info:
        leg(getattr(M, name)).state_history(huge)
    per_sample = int(REFUSED.fullmatch(str(info.value)).group(1)) / huge
    code = (
        "import gc, re, sys, _orvex_native as ox\n"
        f"sys.path.insert(0, {os.path.dirname(__file__)!r})\n"
        "from test_zoh_leg import leg, M\n"
        f"built = leg(M.{name})\n"
        "def status():\n"
        "    text = open('/proc/self/status').read()\n"
        "    return {key: int(kb) * 1024 for key, kb in re.findall(r'(\\w+):\\s+(\\d+) kB', text)}\n"
        "gc.disable()\n"
        "built.state_history(2)\n"
        "with open('/proc/self/clear_refs', 'w') as marks:\n"
        "    marks.write('5')\n"
        "before = status()\n"
        "history = built.state_history(100_000)\n"
        "after = status()\n"
        "files = sum(after[key] - before[key] for key in ('RssFile', 'RssShmem'))\n"
        "print(after['VmHWM'] - before['VmRSS'] - files)\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    ratio = per_sample * 100_000 / int(out.stdout)
    assert (0.95 < ratio < 1.05) if name == "SolarSail" else (1.0 < ratio < 1.25)


# ---------------------------------------------------------------------------
# Batches.


def mixed_legs():
    return [consistent_leg(model, cut) for model in ALL_MODELS for cut in (0.0, 0.5, 1.0)]


@pytest.mark.parametrize("workers", [0, 1, 2, 3])
def test_batches_equal_the_single_methods(workers):
    legs = mixed_legs()
    assert ox.ZohLeg.mismatch_constraints_batch(legs, workers) == [x.mismatch_constraints() for x in legs]
    assert ox.ZohLeg.state_history_batch(legs, 3, workers) == [x.state_history(3) for x in legs]
    assert ox.ZohLeg.state_history_batch(legs=legs[:2], workers=workers) == [x.state_history() for x in legs[:2]]


def test_batch_reports_the_first_failing_leg():
    good = consistent_leg(M.Kepler, 0.5)
    bad1 = leg(M.Kepler, n=6, controls=[[0.0, 1.0, 0.0, 0.0]] * 6, time_grid=QUARTERS, initial_state=FALLING,
               cut=1.0)
    bad3 = leg(maximum_steps=1)
    legs = (good, bad1, good, bad3)
    for workers in (0, 1, 2, 4):
        with pytest.raises(ox.IntegrationError, match=r"forward segment 4 \[1, 1.25\]"):
            ox.ZohLeg.mismatch_constraints_batch(legs, workers)
        with pytest.raises(ox.IntegrationError, match=r"forward segment 4 \[1, 1.25\]"):
            ox.ZohLeg.state_history_batch(list(legs), 2, workers)


def test_batch_arguments():
    assert ox.ZohLeg.mismatch_constraints_batch([]) == []
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.ZohLeg.mismatch_constraints_batch([], workers=2000)
    one = consistent_leg(M.Cr3bp, 0.5)
    assert ox.ZohLeg.mismatch_constraints_batch([one], workers=1024) == [one.mismatch_constraints()]
    for bad in ("legs", [one, 1], [ox.SimsFlanaganLeg], None):
        with pytest.raises(TypeError):
            ox.ZohLeg.mismatch_constraints_batch(bad)
    with pytest.raises(TypeError) as info:
        ox.ZohLeg.state_history_batch([one, "x"])
    assert "while processing 'legs'" in info.value.__notes__
    with pytest.raises(OverflowError):
        ox.ZohLeg.mismatch_constraints_batch([one], workers=-1)


def test_methods_run_concurrently_from_python_threads():
    import concurrent.futures

    legs = mixed_legs()
    expected = [x.mismatch_constraints() for x in legs]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda x: x.mismatch_constraints(), legs * 4))
        batches = list(pool.map(lambda w: ox.ZohLeg.mismatch_constraints_batch(legs, w), [0, 1, 2, 3]))
    assert results == expected * 4
    assert batches == [expected] * 4
