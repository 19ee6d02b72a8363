"""Zero-order-hold legs: the mismatch Jacobian against central differences,
its exact structure at the cut extremes, the analytic two-body matrix, failures
and the batch form."""

import math

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import run_check

M = ox.ZohModel
ALL_MODELS = [M.Kepler, M.Cr3bp, M.Equinoctial, M.SolarSail]
MU_EM = 0.0121505856

# Per model (indexed by int(model)): a nominal start state, the leg's
# duration, its constants and the schedule propagation. The CR3BP arc keeps
# 0.4 away from both primaries: near a close flyby the central-difference
# model Jacobians, and so the sensitivities, lose several digits.
START = [
    [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0],
    [0.5, 0.1, 0.02, 0.0, 0.8, 0.0, 1.0],
    [1.0, 0.05, 0.02, 0.01, 0.0, 0.3, 1.0],
    [1.0, 0.0, 0.0, 0.0, 1.0, 0.1],
]
DURATION = [2.0, 1.5, 2.0, 2.0]
CONSTANTS = [[0.1], [0.05, MU_EM], [0.1], [0.02]]
PROPAGATE = [ox.propagate_zoh_kepler, ox.propagate_zoh_cr3bp, ox.propagate_zoh_equinoctial,
             ox.propagate_zoh_solar_sail]


def rate(model, state, row, constants):
    if model == M.SolarSail:
        return ox.zoh_solar_sail_rhs(state, row[0], row[1], *constants)
    rhs = [ox.zoh_kepler_rhs, ox.zoh_cr3bp_rhs, ox.zoh_equinoctial_rhs][int(model)]
    return rhs(state, row[0], row[1:], *constants)


def random_case(model, n, rng, thrust=0.03):
    """A leg close to feasible: the final state is the propagated initial
    state, slightly moved; the grid is uneven."""
    start = np.array(START[int(model)])
    start[:6] += rng.uniform(-0.01, 0.01, 6)
    steps = rng.uniform(0.5, 1.5, n)
    grid = np.concatenate([[0.0], np.cumsum(steps) / steps.sum() * DURATION[int(model)]]).tolist()
    if model == M.SolarSail:
        rows = rng.uniform(-0.5, 0.5, (n, 2))
    else:
        direction = rng.normal(size=(n, 3))
        direction /= np.linalg.norm(direction, axis=1)[:, None]
        rows = np.column_stack([rng.uniform(0.0, thrust, n), direction])
    rows = rows.tolist()
    constants = CONSTANTS[int(model)]
    final = np.array(PROPAGATE[int(model)](start.tolist(), grid, rows, *constants))
    final[:6] += rng.uniform(-1e-3, 1e-3, 6)
    return dict(model=model, initial_state=start.tolist(), controls=rows, final_state=final.tolist(),
                time_grid=grid, constants=constants)


def build(case, cut, **options):
    return ox.ZohLeg(**case, cut=cut, **options)


def central_differences(case, cut):
    """The four Jacobians by central differences of mismatch_constraints over
    every decision variable, with a relative step of 1e-5."""
    initial = np.array(case["initial_state"])
    final = np.array(case["final_state"])
    controls = np.array(case["controls"])
    grid = np.array(case["time_grid"])
    variables = [("initial_state", initial), ("final_state", final), ("controls", controls), ("time_grid", grid)]
    legs, steps = [], []
    for name, values in variables:
        for index in np.ndindex(values.shape):
            h = 1e-5 * max(1.0, abs(values[index]))
            steps.append(h)
            for sign in (1.0, -1.0):
                moved = values.copy()
                moved[index] += sign * h
                legs.append(build({**case, name: moved.tolist()}, cut))
    values = np.array(ox.ZohLeg.mismatch_constraints_batch(legs))
    columns = (values[0::2] - values[1::2]) / (2.0 * np.array(steps))[:, None]
    blocks, start = [], 0
    for _, v in variables:
        blocks.append(columns[start:start + v.size].T)
        start += v.size
    return blocks


@pytest.mark.parametrize("model", ALL_MODELS)
@pytest.mark.parametrize("n", [1, 3, 10])
@pytest.mark.parametrize("cut", [0.0, 0.5, 1.0])
def test_every_block_agrees_with_central_differences(model, n, cut):
    rng = np.random.default_rng(1000 * int(model) + 10 * n + int(4 * cut))
    case = random_case(model, n, rng)
    jacobian = build(case, cut).mismatch_jacobian()
    d, c = (6, 2) if model == M.SolarSail else (7, 4)
    assert isinstance(jacobian, tuple) and len(jacobian) == 4
    for block, columns in zip(jacobian, (d, d, c * n, n + 1)):
        assert isinstance(block, list) and len(block) == d
        assert all(isinstance(row, list) and len(row) == columns for row in block)
    for block, reference in zip(jacobian, central_differences(case, cut)):
        # The bound scales with the block's largest entry.
        error = np.abs(np.array(block) - reference).max()
        assert error <= 3e-5 * max(1.0, np.abs(reference).max()), error
    # Shifting the whole grid leaves the mismatch of these autonomous models alone.
    times = np.array(jacobian[3])
    assert np.abs(times.sum(axis=1)).max() <= 1e-12 * max(1.0, np.abs(times).max())


def identity(d):
    return [[1.0 if i == j else 0.0 for j in range(d)] for i in range(d)]


@pytest.mark.parametrize("model", ALL_MODELS)
def test_cut_extremes_are_exact(model):
    case = random_case(model, 3, np.random.default_rng(5))
    d = len(case["initial_state"])
    rows, constants, grid = case["controls"], case["constants"], case["time_grid"]

    # No forward segment: exact identity, the cut column is minus the backward
    # rate at t[0].
    leg = build(case, 0.0)
    initial, _, _, times = leg.mismatch_jacobian()
    assert initial == identity(d)
    backward_start = np.array(case["initial_state"]) - np.array(leg.mismatch_constraints())
    q0 = rate(model, backward_start.tolist(), rows[0], constants)
    # (the branch states of the plain and the variational runs differ within
    # the integration tolerance)
    assert [row[0] for row in times] == pytest.approx([-v for v in q0], rel=1e-7, abs=1e-10)

    # No backward segment: -1.0 on the diagonal and -0.0 elsewhere; the cut
    # column is the forward rate at t[n].
    leg = build(case, 1.0)
    _, final, _, times = leg.mismatch_jacobian()
    assert final == [[-v for v in row] for row in identity(d)]
    assert all(math.copysign(1.0, v) == -1.0 for row in final for v in row)
    forward_end = np.array(case["final_state"]) + np.array(leg.mismatch_constraints())
    r = rate(model, forward_end.tolist(), rows[-1], constants)
    assert [row[3] for row in times] == pytest.approx(r, rel=1e-7, abs=1e-10)
    assert len(grid) == 4


@pytest.mark.parametrize("model", ALL_MODELS)
def test_one_segment_leg_is_all_backward(model):
    case = random_case(model, 1, np.random.default_rng(9))
    leg = build(case, 0.5)
    assert leg.forward_segment_count == 0
    initial, _, controls, times = leg.mismatch_jacobian()
    assert initial == identity(len(initial))
    # The two time columns are -q0 and +q0, to the bit.
    assert [row[0] for row in times] == [-row[1] for row in times]
    # The control block is minus the backward sensitivity: compare signs with
    # a one-sided look at the backward state.
    h = 1e-6
    moved = [list(case["controls"][0])]
    moved[0][0] += h
    shifted = build({**case, "controls": moved}, 0.5).mismatch_constraints()
    nominal = leg.mismatch_constraints()
    slope = [(a - b) / h for a, b in zip(shifted, nominal)]
    assert [row[0] for row in controls] == pytest.approx(slope, rel=1e-3, abs=1e-6)


@pytest.mark.parametrize("model", [M.Kepler, M.Cr3bp, M.Equinoctial])
@pytest.mark.parametrize("cut", [0.0, 0.5, 1.0])
def test_zero_thrust_segments_have_zero_direction_columns(model, cut):
    case = random_case(model, 4, np.random.default_rng(3))
    for k in (1, 2):
        case["controls"][k][0] = 0.0
    _, _, controls, _ = build(case, cut).mismatch_jacobian()
    for row in controls:
        for k in (1, 2):
            assert row[4 * k + 1:4 * k + 4] == [0.0, 0.0, 0.0]
    # The thrusting segments do steer the position and velocity, not the mass.
    assert all(any(v != 0.0 for v in row[1:4] + row[13:16]) for row in controls[:6])
    assert controls[6][1:4] + controls[6][13:16] == [0.0] * 6


@pytest.mark.parametrize("cut", [0.0, 1.0])
def test_coasting_kepler_leg_matches_the_lagrangian_matrix(cut):
    state = [1.0, 0.05, 0.0, -0.1, 1.1, 0.2, 1.0]
    grid = [0.0, 0.4, 1.1, 2.0]
    rows = [[0.0, 1.0, 0.0, 0.0]] * 3
    final = ox.propagate_zoh_kepler(state, grid, rows, 0.1)
    leg = ox.ZohLeg(M.Kepler, state, rows, final, grid, [0.1], cut=cut)
    initial, final_block, _, _ = leg.mismatch_jacobian()
    if cut == 1.0:
        expected = np.array(ox.state_transition_matrix_lagrangian(state[:6], 2.0, 1.0))
        got = np.array(initial)
    else:
        expected = -np.array(ox.state_transition_matrix_lagrangian(final[:6], -2.0, 1.0))
        got = np.array(final_block)
    expected = expected.reshape(6, 6)
    assert got[:6, :6] == pytest.approx(expected, rel=1e-8, abs=1e-9)
    # Without thrust the mass neither moves nor moves anything.
    assert np.all(got[6, :6] == 0.0) and np.all(got[:6, 6] == 0.0) and abs(got[6, 6]) == 1.0


# ---------------------------------------------------------------------------
# Failures.

FALLING = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]  # reaches the centre after 1.11
CIRCULAR = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0]
QUARTERS = [0.25 * k for k in range(7)]


def kepler_leg(initial=CIRCULAR, final=CIRCULAR, rows=None, grid=QUARTERS, constants=(0.1,), **options):
    n = len(grid) - 1
    rows = rows or [[0.0, 1.0, 0.0, 0.0]] * n
    return ox.ZohLeg(M.Kepler, initial, rows, final, grid, list(constants), **options)


@pytest.mark.parametrize(
    "options, prefix",
    [
        # (a step limit keeps the solver from grinding towards the centre)
        (dict(initial=FALLING, cut=1.0, maximum_steps=3000), "forward segment 4 [1, 1.25]: "),
        (dict(final=FALLING, cut=0.0, maximum_steps=3000), "backward segment 1 [0.5, 0.25]: "),
        # Both branches would fail: the forward one is reported.
        (dict(initial=FALLING, final=FALLING, cut=5 / 6, maximum_steps=3000), "forward segment 4 [1, 1.25]: "),
        (dict(maximum_steps=1, cut=0.5), "forward segment 0 [0, 0.25]: integration of ZOH Kepler dynamics failed: "),
        (dict(maximum_steps=1, cut=0.0),
         "backward segment 5 [1.5, 1.25]: integration of ZOH Kepler dynamics failed: "),
    ],
)
def test_failures_name_the_first_failing_segment(options, prefix):
    leg = kepler_leg(**options)
    with pytest.raises(ox.IntegrationError) as info:
        leg.mismatch_jacobian()
    assert str(info.value).startswith("integration of ZOH Kepler dynamics failed: " + prefix)
    with pytest.raises(ox.IntegrationError) as batch_info:
        ox.ZohLeg.mismatch_jacobian_batch([leg, leg], workers=2)
    assert str(batch_info.value) == str(info.value)


# ---------------------------------------------------------------------------
# Batches.


def mixed_legs():
    rng = np.random.default_rng(11)
    return [build(random_case(model, 3, rng), cut) for model in ALL_MODELS for cut in (0.0, 0.5, 1.0)]


@pytest.mark.parametrize("workers", [0, 1, 2, 3, 8])
def test_batch_equals_the_single_method(workers):
    legs = mixed_legs()
    assert ox.ZohLeg.mismatch_jacobian_batch(legs, workers) == [leg.mismatch_jacobian() for leg in legs]
    assert ox.ZohLeg.mismatch_jacobian_batch(legs=tuple(legs[:1]), workers=workers) == [legs[0].mismatch_jacobian()]


def test_batch_reports_the_first_failing_leg_and_checks_its_arguments():
    good = mixed_legs()[1]
    bad1 = kepler_leg(initial=FALLING, cut=1.0, maximum_steps=3000)
    bad3 = kepler_leg(maximum_steps=1)
    for workers in (0, 1, 2, 4):
        with pytest.raises(ox.IntegrationError, match=r"forward segment 4 \[1, 1.25\]"):
            ox.ZohLeg.mismatch_jacobian_batch([good, bad1, good, bad3], workers)
    assert ox.ZohLeg.mismatch_jacobian_batch([]) == []
    with pytest.raises(ValueError, match=r"^invalid workers: must not exceed 1024$"):
        ox.ZohLeg.mismatch_jacobian_batch([], workers=2000)
    with pytest.raises(TypeError):
        ox.ZohLeg.mismatch_jacobian_batch([good, 1])
    with pytest.raises(TypeError):
        ox.ZohLeg.mismatch_jacobian_batch("legs")


# ---------------------------------------------------------------------------
# The assembly on hand-made records (non-finite blocks cannot be reached
# through legs: the solver refuses such segments first).


@pytest.mark.build_tree
def test_assembly_reports_non_finite_blocks_and_exact_extremes():
    run = run_check("zoh_jacobian_assembly")
    assert run.returncode == 0, run.stdout + run.stderr


def test_cr3bp_leg_refuses_a_mass_ratio_the_model_differences_cannot_straddle():
    # mu = 1e-6 is a valid leg (the mismatch evaluates), but the model
    # Jacobians step mu by 3e-6 and leave [0, 1].
    state = START[int(M.Cr3bp)]
    leg = ox.ZohLeg(M.Cr3bp, state, [[0.01, 1.0, 0.0, 0.0]] * 2, state, [0.0, 0.5, 1.0], [0.05, 1e-6])
    assert len(leg.mismatch_constraints()) == 7
    with pytest.raises(ox.IntegrationError, match=r"^integration of ZOH CR3BP dynamics failed: forward segment 0 "
                       r"\[0, 0\.5\]: invalid mu: must lie in the closed interval \[0, 1\]$"):
        leg.mismatch_jacobian()
