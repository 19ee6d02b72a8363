"""lambert_scan: one branch of many Lambert problems into arrays, each problem
solved or refused on its own, checked cell by cell against LambertProblem."""

import inspect
import math

import numpy as np
import pytest

import _orvex_native as ox

U64_MAX = 2**64 - 1

S = ox.CaseStatus

# What LambertProblem raises for a problem, and the status the scan gives
# that cell: the code a batch's case gets for the same error.
REFUSALS = {
    (ValueError, "position must be finite"): S.NonFinitePosition,
    (ValueError, "time must be finite"): S.NonFiniteTime,
    (ValueError, "invalid time/mu: must be greater than zero"): S.NonPositiveTime,
    (ox.SingularGeometryError, "singular geometry in LambertProblem::new"): S.DegeneratePositions,
    (ox.SingularGeometryError, "the positions lie on one line through the centre; the transfer plane is undefined"):
        S.CollinearPositions,
    (ox.SingularGeometryError, "singular geometry in LambertProblem::automatic_direction"): S.PolarPlane,
    (ValueError, "invalid maximum_revolutions: must not exceed 100000"): S.TooManyRevolutions,
    (ox.ConvergenceError, "LambertProblem::householder did not converge after 15 iterations"): S.NotConverged,
    (ValueError, "vector must be finite"): S.NonFinite,
    (OverflowError, "floating-point overflow in norm"): S.Overflow,
    (OverflowError, "floating-point overflow in LambertProblem::velocity_reconstruction"): S.Overflow,
    (OverflowError, "floating-point overflow in LambertProblem::time_of_flight"): S.Overflow,
    (OverflowError, "floating-point overflow in LambertProblem::householder"): S.Overflow,
}
# A problem with fewer solutions than the index asked for.
NO_SUCH_SOLUTION = S.NoSuchSolution


def expected_cell(r1, r2, t, mu, clockwise, solution):
    """(departure, arrival, status) of one cell, from LambertProblem."""
    try:
        p = ox.LambertProblem(list(r1), list(r2), float(t), mu, clockwise, (solution + 1) // 2)
    except (ValueError, ArithmeticError, ox.OrvexError) as e:
        return None, None, REFUSALS[(type(e), e.args[0])]
    if solution >= len(p.solutions):
        return None, None, NO_SUCH_SOLUTION
    s = p.solutions[solution]
    return s.departure_velocity, s.arrival_velocity, 0


def assert_cells_match(r1, r2, times, mu=1.0, clockwise=False, solution=0, workers=0):
    """Every cell of the scan equals LambertProblem's, bit for bit; returns the statuses."""
    v1, v2, status = ox.lambert_scan(r1, r2, times, mu, clockwise, solution, workers)
    n = len(times)
    assert v1.shape == v2.shape == (n, 3) and status.shape == (n,)
    assert v1.dtype == v2.dtype == np.float64 and status.dtype.kind == "i"
    for i in range(n):
        d, a, code = expected_cell(r1[i], r2[i], times[i], mu, clockwise, solution)
        assert status[i] == code, (i, r1[i], r2[i], times[i])
        if code == 0:
            assert v1[i].tobytes() == np.array(d).tobytes() and v2[i].tobytes() == np.array(a).tobytes(), i
        else:
            assert np.isnan(v1[i]).all() and np.isnan(v2[i]).all(), i
    return status


def random_problems(rng, n, radius=(0.3, 5.0), time=(0.05, 60.0)):
    """Positions in any direction and times of flight spanning several revolutions."""
    r1 = rng.normal(size=(n, 3))
    r2 = rng.normal(size=(n, 3))
    r1 *= (rng.uniform(*radius, n) / np.linalg.norm(r1, axis=1))[:, None]
    r2 *= (rng.uniform(*radius, n) / np.linalg.norm(r2, axis=1))[:, None]
    return r1, r2, rng.uniform(*time, n)


@pytest.mark.parametrize("clockwise", [False, True])
@pytest.mark.parametrize("solution", [0, 1, 2, 3, 4])
def test_random_cells_equal_lambert_problem(solution, clockwise):
    rng = np.random.default_rng(10 * solution + clockwise)
    r1, r2, times = random_problems(rng, 1500)
    status = assert_cells_match(r1, r2, times, 1.0, clockwise, solution)
    assert (status == 0).sum() > 250
    if solution > 0:
        assert (status == NO_SUCH_SOLUTION).sum() > 50


def test_cells_far_from_their_own_units_and_at_the_extremes():
    # Solved in units of the problem's own (SI and astronomical scales), and
    # problems beyond what the solver takes: radii twelve orders apart,
    # times from 1e-14 to 1e14, where it fails to converge or overflows.
    rng = np.random.default_rng(5)
    r1, r2, times = random_problems(rng, 600, radius=(1e10, 3e11), time=(1e6, 3e8))
    status = assert_cells_match(r1, r2, times, ox.MU_SUN, solution=1)
    assert (status == 0).sum() > 100
    r1, r2, _ = random_problems(rng, 3000, radius=(1.0, 1.0))
    r2 *= (10.0 ** rng.uniform(-12, 12, 3000))[:, None]
    times = 10.0 ** rng.uniform(-14, 14, 3000)
    statuses = set()
    for solution in (0, 4):
        statuses |= set(assert_cells_match(r1, r2, times, 1.0, solution=solution).tolist())
    assert {S.Answered, S.NoSuchSolution, S.NotConverged, S.Overflow} <= statuses


def porkchop_grid(departures, arrivals):
    earth = ox.Planet.jpl_low_precision("earth")
    mars = ox.Planet.jpl_low_precision("mars")
    e = earth.states(departures)
    m = mars.states(arrivals)
    n, k = len(departures), len(arrivals)
    r1 = np.repeat(e[:, :3], k, axis=0)
    r2 = np.tile(m[:, :3], (n, 1))
    times = (arrivals[None, :] - departures[:, None]).ravel() * ox.DAY_TO_SECONDS
    return r1, r2, times


@pytest.mark.parametrize("solution, clockwise", [(0, False), (0, True), (1, False), (2, False)])
def test_porkchop_grid(solution, clockwise):
    # Arrival dates before, at and after the departure dates: negative and zero
    # times are refused cell by cell, the rest solved.
    departures = np.linspace(9000.0, 9400.0, 30)
    arrivals = np.linspace(9000.0, 10400.0, 36)
    arrivals[3] = departures[2]
    r1, r2, times = porkchop_grid(departures, arrivals)
    status = assert_cells_match(r1, r2, times, ox.MU_SUN, clockwise, solution)
    assert (status == S.NonPositiveTime).sum() > 10 and (status == S.Answered).sum() > 200


# One cell of each refusal, and the solved cell beside them.
CELLS = [
    ([1, 0, 0], [0, 1, 0.1], 1.0, 1.0, 0, S.Answered),
    ([1, math.nan, 0], [0, 1, 0], -1.0, 1.0, 0, S.NonFinitePosition),
    ([1, 0, 0], [0, 1, math.inf], 1.0, 1.0, 0, S.NonFinitePosition),
    ([1, 0, 0], [0, 1, 0], math.nan, 1.0, 0, S.NonFiniteTime),
    ([1, 0, 0], [0, 1, 0], -math.inf, 1.0, 0, S.NonFiniteTime),
    ([1, 0, 0], [0, 1, 0], 0.0, 1.0, 0, S.NonPositiveTime),
    ([1, 0, 0], [0, 1, 0], -1.0, 1.0, 2, S.NonPositiveTime),
    ([0, 0, 0], [1, 0, 0], 1.0, 1.0, 0, S.DegeneratePositions),
    ([1, 0, 0], [1, 0, 0], 1.0, 1.0, 0, S.DegeneratePositions),
    ([1, 0, 0], [2, 0, 0], 1.0, 1.0, 0, S.CollinearPositions),
    ([1, 0, 0], [-1, 0, 0], 1.0, 1.0, 0, S.CollinearPositions),
    ([1, 0, 0], [0, 0, 1], 1.0, 1.0, 0, S.PolarPlane),
    ([1, 0, 0], [0, 1, 0], 1e9, 1.0, U64_MAX, S.TooManyRevolutions),
    ([1, 0, 0], [0, 1, 0], 1e9, 1.0, 200_001, S.TooManyRevolutions),
    ([1, 0, 0], [0, 1, 0], 1.0, 1.0, 1, S.NoSuchSolution),
    ([1, 0, 0], [0, 1, 0], 1.0, 1.0, U64_MAX, S.NoSuchSolution),
    ([1, 0, 0], [0, 1, 0], 8.0, 1.0, 4, S.NoSuchSolution),
    ([0.16578270486439806, 0.8950463416341337, 0.4140146628987882],
     [-243639997.63456714, -3588994011.259461, 2477597998.1124296], 3.749941772165973e-11, 1.0, 0, S.NotConverged),
    ([-1e308, 1, 0], [1e308, 1, 0], 1.0, 1.0, 0, S.NonFinite),  # a chord beyond the doubles
    ([1.5e308, 1.5e308, 0], [0, 1, 0], 1.0, 1.0, 0, S.Overflow),
    ([1e300, 0.0, 0.0], [0.0, 1e300, 1e299], 1e-10, 1e300, 0, S.Overflow),
]


@pytest.mark.parametrize("r1, r2, t, mu, solution, code", CELLS)
def test_each_refusal_has_its_code(r1, r2, t, mu, solution, code):
    # Between two solved cells, which it leaves alone.
    good = ([1.0, 0.0, 0.0], [0.0, 1.0, 0.1], 30.0)
    rows = [good, (r1, r2, t), good]
    status = assert_cells_match(np.array([r[0] for r in rows], dtype=float), np.array([r[1] for r in rows], dtype=float),
                                np.array([r[2] for r in rows], dtype=float), mu, solution=solution)
    assert status.tolist() == [status[0], code, status[0]]
    assert expected_cell(*rows[1], mu, False, solution)[2] == code


def test_status_codes_are_documented():
    doc = ox.lambert_scan.__doc__
    assert ox.lambert_scan.__text_signature__ == (
        "(initial_positions, final_positions, times, mu, clockwise=False, solution=0, workers=0)")
    assert str(inspect.signature(ox.lambert_scan)).startswith("(initial_positions, final_positions, times, mu")
    assert doc.splitlines()[0] == "Solve one branch of `N` Lambert problems into arrays, each problem refused on its own."
    # The Notes list every code a cell can get, by its member's name.
    listed = [line.split()[:2] for line in doc.splitlines() if line[:4].strip().isdigit()]
    assert [S(int(code)).name + ":" for code, _ in listed] == [name for _, name in listed]
    assert {S(int(code)) for code, _ in listed} == set(REFUSALS.values()) | {NO_SUCH_SOLUTION}
    assert ox.__all__[-2:] == ["lambert_scan", "CaseStatus"]


@pytest.mark.parametrize("workers", [1, 3])
def test_the_scan_and_the_batch_give_one_code_for_one_refusal(workers):
    # Every cell the batch can pose (the zero-revolution branch), refused or
    # not: the scan's status is the batch's, and both are the member whose
    # exception LambertProblem raises for the problem.
    cells = [(r1, r2, t, mu) for r1, r2, t, mu, solution, _ in CELLS if solution == 0]
    r1 = np.array([c[0] for c in cells], dtype=float)
    r2 = np.array([c[1] for c in cells], dtype=float)
    times = np.array([c[2] for c in cells], dtype=float)
    for mu in sorted({c[3] for c in cells}):
        rows = [i for i, c in enumerate(cells) if c[3] == mu]
        _, _, scanned = ox.lambert_scan(r1[rows], r2[rows], times[rows], mu, workers=workers)
        _, batched = ox.lambert_problem_batch(r1[rows], r2[rows], times[rows], mu, maximum_revolutions=0,
                                              workers=workers, status=True)
        expected = [expected_cell(r1[i], r2[i], times[i], mu, False, 0)[2] for i in rows]
        assert scanned.tolist() == batched.tolist() == expected


def mixed_cells(n, seed):
    """Random problems with every kind of refusal scattered among them."""
    rng = np.random.default_rng(seed)
    r1, r2, times = random_problems(rng, n)
    for k, (a, b, t, _, _, _) in enumerate(CELLS):
        rows = rng.choice(n, n // 200, replace=False)
        r1[rows], r2[rows] = a, b
        if k % 2:
            times[rows] = t
    return r1, r2, times


@pytest.mark.parametrize("solution", [0, 3])
def test_results_do_not_depend_on_workers(solution):
    r1, r2, times = mixed_cells(40_000, solution)
    first = [a.tobytes() for a in ox.lambert_scan(r1, r2, times, 1.0, solution=solution, workers=1)]
    for workers in (0, 3, 8):
        got = ox.lambert_scan(r1, r2, times, 1.0, solution=solution, workers=workers)
        assert [a.tobytes() for a in got] == first, workers
    # Any strides give the rows NumPy shows.
    views = (np.asfortranarray(r1), np.repeat(r2, 2, axis=0)[::2], np.repeat(times, 3)[::3])
    assert [a.tobytes() for a in ox.lambert_scan(*views, 1.0, solution=solution, workers=3)] == first
    statuses = set(np.frombuffer(first[2], dtype=np.int8).tolist())
    assert {S.Answered, S.NonFinitePosition, S.NonFiniteTime, S.NonPositiveTime, S.DegeneratePositions,
            S.CollinearPositions, S.PolarPlane} <= statuses


def test_empty_scan():
    empty = np.empty((0, 3))
    for workers in (0, 1, 5):
        v1, v2, status = ox.lambert_scan(empty, empty, np.empty(0), 1.0, workers=workers)
        assert v1.shape == v2.shape == (0, 3) and status.shape == (0,)
        assert v1.dtype == np.float64 and status.dtype == np.int8


ONE = np.array([[1.0, 0.0, 0.0]])
TWO = np.array([[0.0, 1.0, 0.0]])
T1 = np.array([1.0])


@pytest.mark.parametrize("args, kwargs", [
    ((ONE[:, :2], TWO, T1, 1.0), {}),
    ((ONE, np.zeros((1, 4)), T1, 1.0), {}),
    ((ONE, np.vstack([TWO, TWO]), T1, 1.0), {}),
    ((ONE, TWO, np.ones(2), 1.0), {}),
    ((ONE, TWO, T1, 1.0), {"workers": 1025}),
    ((np.zeros((0, 2)), np.zeros((0, 3)), np.zeros(0), 1.0), {}),
    ((ONE.astype(complex), TWO, T1, 1.0), {}),
    ((ONE.astype(bool), TWO, T1, 1.0), {}),
    ((ONE.astype(str).tolist(), TWO, T1, 1.0), {}),
    ((ONE, b"\x01\x00\x00", T1, 1.0), {}),
    ((ONE, TWO, np.array([[1.0]]), 1.0), {}),
    ((ONE[0], TWO, T1, 1.0), {}),
    ((ONE, TWO, [1j], 1.0), {}),
    ((ONE, TWO, T1, "1"), {}),
    ((ONE, TWO, T1, 1.0), {"clockwise": 1}),
    ((ONE, TWO, T1, math.nan), {}),
    ((ONE, TWO, T1, math.inf), {}),
    ((ONE, TWO, T1, 0.0), {}),
    ((ONE, TWO, T1, -1.0), {}),
    ((ONE, TWO, T1, 1.0), {"solution": -1}),
    ((ONE, TWO, T1, 1.0), {"solution": 2**64}),
    ((ONE, TWO, T1, 1.0), {"solution": 1.0}),
    ((ONE, TWO, T1, 1.0), {"workers": -1}),
    ((ONE, TWO, T1), {}),
])
def test_bad_arguments_raise_as_the_batch_form_does(args, kwargs):
    # The exception lambert_problem_batch raises for the same arguments
    # (solution standing for maximum_revolutions): the scan refuses no cell
    # for them, it refuses the call.
    batch_kwargs = {("maximum_revolutions" if k == "solution" else k): v for k, v in kwargs.items()}
    with pytest.raises(Exception) as batch:
        ox.lambert_problem_batch(*args, **batch_kwargs)
    with pytest.raises(type(batch.value)) as scan:
        ox.lambert_scan(*args, **kwargs)
    def text(error):
        return repr((error.args, getattr(error, "__notes__", None))).replace(
            "lambert_problem_batch", "lambert_scan").replace("maximum_revolutions", "solution")

    assert type(scan.value) is type(batch.value)
    assert text(scan.value) == text(batch.value)


def test_a_bad_mu_is_refused_without_cells():
    with pytest.raises(ValueError, match="^mu must be finite$"):
        ox.lambert_scan(np.empty((0, 3)), np.empty((0, 3)), np.empty(0), math.nan)


def test_keyword_arguments():
    r1, r2, times = random_problems(np.random.default_rng(3), 50)
    by_position = ox.lambert_scan(r1, r2, times, 2.0, True, 2, 2)
    by_keyword = ox.lambert_scan(times=times, final_positions=r2, initial_positions=r1, mu=2.0, solution=2,
                                 clockwise=True, workers=2)
    assert [a.tobytes() for a in by_keyword] == [a.tobytes() for a in by_position]
