"""Pontryagin formulation: minimizing control, minimized Hamiltonian and
state/costate dynamics in Cartesian and modified-equinoctial coordinates.

The right-hand side is checked against the gradient of the Hamiltonian (by
central differences, at fixed control and through the envelope theorem on the
minimized Hamiltonian), the control against a search over admissible
controls, the state dynamics against an independent NumPy transcription of
the equations of motion, and the exact dual-number Jacobian against central
differences in a small C++ program. Then the examples, every refusal with
its text and precedence, and the batch forms."""

import math
import os

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output
from support import bits

MASS, TIME = ox.Optimality.Mass, ox.Optimality.Time
SINGULAR = ox.SingularGeometryError

# mu, maximum thrust, exhaust velocity, barrier, lambda0
MASS_PARAMETERS = [1.3, 0.2, 0.9, 0.1, 1.2]
TIME_PARAMETERS = MASS_PARAMETERS[:3]
MODES = [(MASS, MASS_PARAMETERS), (TIME, TIME_PARAMETERS)]

FUNCTIONS = {
    "cartesian": (ox.pontryagin_cartesian_rhs, ox.pontryagin_cartesian_control, ox.pontryagin_cartesian_hamiltonian),
    "equinoctial": (ox.pontryagin_equinoctial_rhs, ox.pontryagin_equinoctial_control,
                    ox.pontryagin_equinoctial_hamiltonian),
}
BATCHES = {
    "cartesian": (ox.pontryagin_cartesian_rhs_batch, ox.pontryagin_cartesian_control_batch,
                  ox.pontryagin_cartesian_hamiltonian_batch),
    "equinoctial": (ox.pontryagin_equinoctial_rhs_batch, ox.pontryagin_equinoctial_control_batch,
                    ox.pontryagin_equinoctial_hamiltonian_batch),
}

# A well-scaled Cartesian state (unit mu, radius and mass) with costates.
CARTESIAN = [1.0, 0.1, 0.2, 0.1, 1.0, 0.05, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]
EQUINOCTIAL = [1.1, 0.1, -0.05, 0.02, 0.03, 0.7, 1.0, 0.3, -0.2, 0.1, 0.5, -0.4, 0.2, 0.1]
STATES = {"cartesian": CARTESIAN, "equinoctial": EQUINOCTIAL}


# ---------------------------------------------------------------- helpers


def random_states(rng, system, n):
    """States well inside the domain, with random costates of order one."""
    costates = rng.normal(size=(n, 7))
    mass = rng.uniform(0.5, 1.5, n)
    if system == "cartesian":
        direction = rng.normal(size=(n, 3))
        position = direction / np.linalg.norm(direction, axis=1)[:, None] * rng.uniform(0.7, 1.5, n)[:, None]
        velocity = rng.normal(scale=0.7, size=(n, 3))
        states = np.column_stack([position, velocity, mass, costates])
    else:
        p = rng.uniform(0.7, 1.5, n)
        fg = rng.uniform(-0.3, 0.3, (n, 2))
        hk = rng.uniform(-0.4, 0.4, (n, 2))
        lon = rng.uniform(-math.pi, math.pi, n)
        states = np.column_stack([p, fg, hk, lon, mass, costates])
    return states


def state_dynamics(system, x, mu, thrust, c, u, d):
    """f(x, u) transcribed from the equations of motion (Gauss's equations
    for the modified equinoctial elements, in matrix form)."""
    x = np.asarray(x, dtype=float)
    d = np.asarray(d, dtype=float)
    a = thrust * u / x[6]
    if system == "cartesian":
        r = np.linalg.norm(x[:3])
        gravity = -mu * x[:3] / r**3
        return np.concatenate([x[3:6], gravity + a * d, [-u * thrust / c]])
    p, f, g, h, k, lon, m = x
    s, co = math.sin(lon), math.cos(lon)
    w = 1.0 + f * co + g * s
    s2 = 1.0 + h * h + k * k
    q = h * s - k * co
    root = math.sqrt(p / mu)
    gauss = root * np.array([
        [0.0, 2.0 * p / w, 0.0],
        [s, ((w + 1.0) * co + f) / w, -g * q / w],
        [-co, ((w + 1.0) * s + g) / w, f * q / w],
        [0.0, 0.0, s2 * co / (2.0 * w)],
        [0.0, 0.0, s2 * s / (2.0 * w)],
        [0.0, 0.0, q / w],
    ])
    elements = gauss @ (a * d)
    elements[5] += math.sqrt(mu * p) * (w / p) ** 2
    return np.concatenate([elements, [-u * thrust / c * math.exp(-1.0 / (m * 1e10))]])


def hamiltonian_at(system, state, optimality, parameters, u, d):
    """H(x, lambda, u, d) at a given control."""
    mu, thrust, c = parameters[:3]
    f = state_dynamics(system, state[:7], mu, thrust, c, u, d)
    if optimality == MASS:
        barrier, lambda0 = parameters[3], parameters[4]
        running = lambda0 * thrust / c * (u - barrier * math.log(u * (1.0 - u)))
    else:
        running = thrust / c
    return running + float(np.dot(state[7:], f)), running + np.abs(np.asarray(state[7:]) * f).sum()


def central(fn, z, k, h):
    up, down = list(z), list(z)
    up[k] += h
    down[k] -= h
    return (fn(up) - fn(down)) / (up[k] - down[k])


# ------------------------------------------------ independent truths


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
@pytest.mark.parametrize("optimality, parameters", MODES)
def test_rhs_is_the_hamiltonian_gradient(system, optimality, parameters):
    """State rates = dH/dlambda, costate rates = -dH/dx, at fixed control and
    (envelope theorem) on the minimized Hamiltonian."""
    rhs_fn, control_fn, hamiltonian_fn = FUNCTIONS[system]
    rng = np.random.default_rng(16)
    mu, thrust, c = parameters[:3]
    for state in random_states(rng, system, 12).tolist():
        rhs = np.array(rhs_fn(state, optimality, parameters))
        u, d, _ = control_fn(state, optimality, parameters)
        reference = state_dynamics(system, state[:7], mu, thrust, c, u, d)
        np.testing.assert_allclose(rhs[:7], reference, rtol=1e-13, atol=1e-14)

        def fixed(z):
            return hamiltonian_at(system, z, optimality, parameters, u, d)[0]

        def minimized(z):
            return hamiltonian_fn(z, optimality, parameters)

        gradient_fixed = np.array([central(fixed, state, k, 1e-5 * max(1.0, abs(state[k]))) for k in range(7)])
        gradient_min = np.array([central(minimized, state, k, 1e-5 * max(1.0, abs(state[k]))) for k in range(14)])
        np.testing.assert_allclose(rhs[7:], -gradient_fixed, rtol=1e-7, atol=1e-8)
        np.testing.assert_allclose(rhs[7:], -gradient_min[:7], rtol=1e-7, atol=1e-8)
        np.testing.assert_allclose(rhs[:7], gradient_min[7:], rtol=1e-7, atol=1e-8)


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
@pytest.mark.parametrize("optimality, parameters", MODES)
def test_control_minimizes_the_hamiltonian(system, optimality, parameters):
    """No admissible throttle and direction, far or near the returned control,
    gives a lower Hamiltonian; the module's H is H at its control."""
    _, control_fn, hamiltonian_fn = FUNCTIONS[system]
    rng = np.random.default_rng(1108)
    for state in random_states(rng, system, 8).tolist():
        u, d, _ = control_fn(state, optimality, parameters)
        best = hamiltonian_fn(state, optimality, parameters)
        value, scale = hamiltonian_at(system, state, optimality, parameters, u, d)
        assert best == pytest.approx(value, rel=1e-13, abs=1e-13 * scale)
        if optimality == MASS:
            throttles = np.concatenate([rng.uniform(0.0, 1.0, 200), u + np.array([-1e-4, 1e-4, -1e-6, 1e-6])])
            throttles = throttles[(throttles > 0.0) & (throttles < 1.0)]
        else:
            throttles = np.array([1.0])
        directions = rng.normal(size=(200, 3))
        nudged = np.asarray(d) + rng.normal(scale=1e-4, size=(20, 3))
        directions = np.vstack([directions, nudged])
        directions /= np.linalg.norm(directions, axis=1)[:, None]
        candidates = [(t, d) for t in throttles] + [(u, e) for e in directions]
        candidates += [(t, e) for t, e in zip(throttles, directions)]
        lowest = min(hamiltonian_at(system, state, optimality, parameters, t, e)[0] for t, e in candidates)
        assert lowest >= best - 1e-12 * scale


@pytest.mark.build_tree
def test_dual_jacobian_split_checks_and_time_checks():
    lines = check_output("pontryagin_jacobian")
    assert lines[0] == "values same"
    assert float(lines[1].split()[1]) < 1e-9
    assert lines[2] == "quotient 0 of 1728"
    assert lines[3:] == ["time must be finite", "time must be finite", "state must be finite", "untouched",
                         "ok", "ok"]


@pytest.mark.build_tree
def test_mixed_dual_operations_keep_the_constant_rule():
    counts, signs = check_output("dual_mixed")
    mismatches, cases = map(int, counts.split(" of "))
    nan_signs, rest = signs.split(" ", 1)
    assert cases == 8000 and rest == "in NaN signs alone"
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        # The sanitizer's build passes on other NaN operands, so other signs.
        assert mismatches == int(nan_signs)
    else:
        assert mismatches == 0


# ---------------------------------------------------------------- examples


def test_mass_optimal_throttle_examples():
    # |lv| = 1, c = m = lambda0 = 1, lm = 0: S = 0 exactly, so u = 1/2.
    state = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0]
    assert ox.pontryagin_cartesian_control(state, MASS, [1.0, 0.1, 1.0, 0.3, 1.0]) == (0.5, [-0.0, -0.0, 1.0], 0.0)
    # Here S = -lm: the throttle falls as S grows, close to bang-bang for a
    # small barrier.
    switching = [-1e3, -10.0, -1.0, -1e-3, 1e-3, 1.0, 10.0, 1e3]
    throttles = []
    for s in switching:
        state[13] = -s
        u, _, got = ox.pontryagin_cartesian_control(state, MASS, [1.0, 0.1, 1.0, 0.01, 1.0])
        assert got == s
        throttles.append(u)
    assert throttles == sorted(throttles, reverse=True) and len(set(throttles)) == len(throttles)
    assert throttles[1] > 0.99 and throttles[-2] < 0.01


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
def test_time_optimal_control_is_full_unit_thrust(system):
    _, control_fn, _ = FUNCTIONS[system]
    for lm in [-5.0, 0.0, 50.0]:  # S may have either sign
        state = STATES[system][:13] + [lm]
        u, d, s = control_fn(state, TIME, TIME_PARAMETERS)
        assert u == 1.0 and isinstance(d, list) and len(d) == 3
        assert math.hypot(*d) == pytest.approx(1.0, abs=1e-15)
    # Cartesian: against the velocity costates.
    u, d, s = ox.pontryagin_cartesian_control(CARTESIAN, TIME, TIME_PARAMETERS)
    lv = np.array(CARTESIAN[10:13])
    np.testing.assert_allclose(d, -lv / np.linalg.norm(lv), rtol=1e-15)


def test_cartesian_rhs_structure():
    """Position rates are the velocities, velocity costate rates minus the
    position costates, and lm' = -(T u / m^2) |primer| (mass rate has no
    partials)."""
    mu, thrust, c, _, _ = MASS_PARAMETERS
    state = np.array(CARTESIAN)
    state[6] = 1.7
    rhs = ox.pontryagin_cartesian_rhs(state.tolist(), MASS, MASS_PARAMETERS)
    u, d, _ = ox.pontryagin_cartesian_control(state.tolist(), MASS, MASS_PARAMETERS)
    assert rhs[:3] == state[3:6].tolist()
    assert rhs[10:13] == (-state[7:10]).tolist()
    assert rhs[6] == u * (-thrust / c)
    assert rhs[13] == pytest.approx(-thrust * u / state[6] ** 2 * np.linalg.norm(state[10:13]), rel=1e-14)
    r = state[:3]
    gradient = mu * (3.0 * np.outer(r, r) / np.linalg.norm(r) ** 5 - np.eye(3) / np.linalg.norm(r) ** 3)
    np.testing.assert_allclose(rhs[7:10], -gradient.T @ state[10:13], rtol=1e-13)


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
def test_zero_thrust_is_two_body_motion(system):
    rhs_fn = FUNCTIONS[system][0]
    for optimality, parameters in MODES:
        parameters = [parameters[0], 0.0, *parameters[2:]]
        rhs = rhs_fn(STATES[system], optimality, parameters)
        assert rhs[6] == 0.0
        reference = state_dynamics(system, STATES[system][:7], parameters[0], 0.0, 1.0, 0.0, [0.0, 0.0, 0.0])
        np.testing.assert_allclose(rhs[:6], reference[:6], rtol=1e-14)
    # -0.0 thrust is accepted as zero thrust.
    rhs_fn(STATES[system], TIME, [1.0, -0.0, 1.0])


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
def test_saturated_throttle_matches_time_optimal_and_overflows_the_hamiltonian(system):
    """A large negative S against a tiny barrier rounds the throttle to 1.0:
    the dynamics then equal the time-optimal ones, and log(0) makes the
    mass-optimal Hamiltonian infinite."""
    rhs_fn, control_fn, hamiltonian_fn = FUNCTIONS[system]
    state = STATES[system][:13] + [1e3]
    parameters = [1.3, 0.2, 0.9, 1e-20, 1.0]
    assert control_fn(state, MASS, parameters)[0] == 1.0
    assert rhs_fn(state, MASS, parameters) == rhs_fn(state, TIME, parameters[:3])
    name = "Cartesian" if system == "cartesian" else "equinoctial"
    with pytest.raises(OverflowError) as info:
        hamiltonian_fn(state, MASS, parameters)
    assert info.value.args == (f"floating-point overflow in {name} Pontryagin Hamiltonian",)
    # Time-optimal: T / c + lambda . f, finite.
    assert math.isfinite(hamiltonian_fn(state, TIME, parameters[:3]))


def test_equinoctial_mass_rate_carries_its_regularising_factor():
    state = list(EQUINOCTIAL)
    for mass in [1.0, 1e-9, 1e-12]:
        state[6] = mass
        rhs = ox.pontryagin_equinoctial_rhs(state, TIME, TIME_PARAMETERS)
        thrust, c = TIME_PARAMETERS[1:3]
        assert rhs[6] == math.exp(-1.0 / mass / 1e10) * -(thrust / c)
    assert -1e-40 < rhs[6] < 0.0  # the flow dies out as the mass goes to zero


# ---------------------------------------------------------------- refusals


def with_changes(state, **changes):
    out = list(state)
    for index, value in changes.items():
        out[int(index[1:])] = value
    return out


NAN, INF = math.nan, math.inf
C, E = CARTESIAN, EQUINOCTIAL
PARAMETER_ERRORS = [
    ([0.0, 0.2, 0.9, 0.1, 1.0], "invalid mu: must be greater than zero"),
    ([NAN, 0.2, 0.9, 0.1, 1.0], "mu must be finite"),
    ([-INF, 0.2, 0.9, 0.1, 1.0], "mu must be finite"),
    ([1.0, -1e-300, 0.9, 0.1, 1.0], "invalid maximum_thrust: must be greater than or equal to zero"),
    ([1.0, INF, 0.9, 0.1, 1.0], "maximum_thrust must be finite"),
    ([1.0, 0.2, 0.0, 0.1, 1.0], "invalid exhaust_velocity: must be greater than zero"),
    ([1.0, 0.2, 0.9, 0.1, -1.0], "invalid lambda0: must be greater than zero"),
    ([1.0, 0.2, 0.9, 0.1, NAN], "lambda0 must be finite"),
    ([1.0, 0.2, 0.9, 0.0, 1.0], "invalid barrier: must be greater than zero"),
    ([1.0, 0.2, 0.9, NAN, 1.0], "barrier must be finite"),
    ([0.0, 0.2, 0.9, 0.0, 1.0], "invalid mu: must be greater than zero"),  # the barrier comes last
]


@pytest.mark.parametrize("parameters, text", PARAMETER_ERRORS)
@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
def test_parameter_errors(system, parameters, text):
    for fn in FUNCTIONS[system]:
        with pytest.raises(ValueError) as info:
            fn(STATES[system], MASS, parameters)
        assert info.value.args == (text,)
    if parameters[3] == 0.1 and parameters[4] == 1.0:  # also time-optimal
        with pytest.raises(ValueError, match=f"^{text}$"):
            FUNCTIONS[system][0](STATES[system], TIME, parameters[:3])


@pytest.mark.parametrize(
    "system, state, cls, text",
    [
        ("cartesian", with_changes(C, i6=0.0), ValueError, "invalid mass: must be greater than zero"),
        ("equinoctial", with_changes(E, i6=-1.0), ValueError, "invalid mass: must be greater than zero"),
        ("cartesian", with_changes(C, i0=0.0, i1=0.0, i2=0.0), SINGULAR,
         "singular geometry in Cartesian Pontryagin radius"),
        ("cartesian", with_changes(C, i0=1e200), OverflowError, "floating-point overflow in Cartesian Pontryagin radius"),
        ("cartesian", with_changes(C, i10=0.0, i11=0.0, i12=0.0), SINGULAR,
         "singular geometry in Cartesian Pontryagin primer norm"),
        ("cartesian", with_changes(C, i10=1e-170, i11=-1e-170, i12=1e-170), SINGULAR,
         "singular geometry in Cartesian Pontryagin primer norm"),
        ("equinoctial", with_changes(E, i0=-1.0), ValueError, "invalid semilatus_rectum: must be greater than zero"),
        ("equinoctial", with_changes(E, i1=-1.0, i2=0.0, i5=0.0), SINGULAR,
         "singular geometry in equinoctial Pontryagin radial denominator"),
        ("equinoctial", with_changes(E, i7=0.0, i8=0.0, i9=0.0, i10=0.0, i11=0.0, i12=0.0), SINGULAR,
         "singular geometry in equinoctial Pontryagin primer norm"),
    ],
)
def test_state_and_control_errors(system, state, cls, text):
    for fn in FUNCTIONS[system]:
        for optimality, parameters in MODES:
            with pytest.raises(cls) as info:
                fn(state, optimality, parameters)
            assert type(info.value) is cls and info.value.args == (text,)


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
def test_validation_order(system):
    rhs_fn, control_fn, hamiltonian_fn = FUNCTIONS[system]
    state = with_changes(STATES[system], i3=NAN, i6=0.0)
    bad_mu = [0.0, *MASS_PARAMETERS[1:]]
    # rhs: state values before parameter values; control and Hamiltonian:
    # parameters first; then the mass before the geometry.
    with pytest.raises(ValueError, match="^state must be finite$"):
        rhs_fn(state, MASS, bad_mu)
    for fn in (control_fn, hamiltonian_fn):
        with pytest.raises(ValueError, match="^invalid mu: must be greater than zero$"):
            fn(state, MASS, bad_mu)
        with pytest.raises(ValueError, match="^state must be finite$"):
            fn(state, MASS, MASS_PARAMETERS)
    origin = with_changes(STATES[system], i0=0.0, i1=0.0, i2=0.0, i6=0.0)
    with pytest.raises(ValueError, match="^invalid mass"):
        rhs_fn(origin, TIME, TIME_PARAMETERS)
    # lengths before everything, the state's before the parameters'
    with pytest.raises(ValueError, match="^state: expected a sequence of length 14, got length 13$"):
        rhs_fn(STATES[system][:13], MASS, [1.0])
    for fn in FUNCTIONS[system]:
        with pytest.raises(ValueError, match="^parameters: expected a sequence of length 5, got length 3$"):
            fn(state, MASS, [NAN, NAN, NAN])
        with pytest.raises(ValueError, match="^parameters: expected a sequence of length 3, got length 5$"):
            fn(state, TIME, MASS_PARAMETERS)
        with pytest.raises(TypeError, match="not an instance of 'Optimality'"):
            fn(STATES[system], 1, TIME_PARAMETERS)


def test_derivative_overflow():
    # A huge velocity costate near the centre: the gravity gradient term of
    # the position costate rates overflows while everything else is finite.
    state = with_changes(C, i0=1e-60, i1=0.0, i2=0.0, i10=1e150, i11=1e150, i12=0.0)
    with pytest.raises(OverflowError) as info:
        ox.pontryagin_cartesian_rhs(state, TIME, TIME_PARAMETERS)
    assert info.value.args == ("floating-point overflow in Cartesian Pontryagin dynamics",)
    # p^3 underflows: the Keplerian drift of L is infinite.
    state = with_changes(E, i0=1e-110)
    with pytest.raises(OverflowError) as info:
        ox.pontryagin_equinoctial_rhs(state, TIME, TIME_PARAMETERS)
    assert info.value.args == ("floating-point overflow in equinoctial Pontryagin dynamics",)


def test_keywords_and_docstrings():
    assert ox.pontryagin_cartesian_rhs(state=C, optimality=TIME, parameters=TIME_PARAMETERS) == \
        ox.pontryagin_cartesian_rhs(C, TIME, TIME_PARAMETERS)
    assert ox.pontryagin_equinoctial_rhs.__doc__.startswith(
        "Evaluate modified-equinoctial Pontryagin state/costate dynamics.\n\n"
        "State order is `[p,f,g,h,k,L,m,lp,lf,lg,lh,lk,lL,lm]`. Parameter\n"
        "order follows [`pontryagin_cartesian_rhs`].\n\n")
    assert ox.pontryagin_cartesian_control_batch.__text_signature__ == \
        "(states, optimality, parameters, workers=0, *, status=False)"


# ---------------------------------------------------------------- batches


def assert_same_bits(batch_result, scalar_results, kind):
    if kind == 1:  # controls: lists of tuples
        assert len(batch_result) == len(scalar_results)
        for got, want in zip(batch_result, scalar_results):
            assert type(got) is tuple and np.array_equal(bits(np.hstack(got[:3])), bits(np.hstack(want[:3])))
    else:
        assert np.asarray(batch_result).dtype == np.float64
        assert np.array_equal(bits(batch_result), bits(scalar_results))


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
@pytest.mark.parametrize("kind", [0, 1, 2], ids=["rhs", "control", "hamiltonian"])
@pytest.mark.parametrize("optimality, parameters", MODES)
def test_batch_equals_scalar(system, kind, optimality, parameters):
    states = random_states(np.random.default_rng(4110 + kind), system, 257)
    scalar = FUNCTIONS[system][kind]
    batch = BATCHES[system][kind]
    expected = [scalar(row, optimality, parameters) for row in states.tolist()]
    for workers in (0, 1, 3):
        assert_same_bits(batch(states, optimality, parameters, workers=workers), expected, kind)
    strided = np.asfortranarray(states)
    assert_same_bits(batch(strided, optimality, parameters), expected, kind)
    if kind == 0:
        assert batch(states, optimality, parameters).shape == (257, 14)


@pytest.mark.parametrize("system", ["cartesian", "equinoctial"])
def test_batch_shapes_and_errors(system):
    rhs, control, hamiltonian = BATCHES[system]
    empty = np.empty((0, 14))
    bad_values = [-1.0, NAN, 0.0, 0.0, -5.0]
    assert rhs(empty, MASS, bad_values).shape == (0, 14)
    assert control(empty, MASS, bad_values) == []
    assert hamiltonian(empty, MASS, bad_values).shape == (0,)
    for fn in BATCHES[system]:
        with pytest.raises(ValueError, match=r"^states: expected an array of shape \(N, 14\), got shape \(3, 13\)$"):
            fn(np.zeros((3, 13)), MASS, [1.0], workers=1025)
        with pytest.raises(ValueError, match="^parameters: expected a sequence of length 3, got length 5$"):
            fn(empty, TIME, MASS_PARAMETERS, workers=1025)
        with pytest.raises(ValueError, match="^invalid workers: must not exceed 1024$"):
            fn(empty, TIME, TIME_PARAMETERS, workers=1025)
        with pytest.raises(TypeError):
            fn(empty, 0, MASS_PARAMETERS)
    # Rows 2 and 5 fail with different errors: row 2's is raised, whatever
    # the number of workers.
    states = np.tile(STATES[system], (8, 1))
    states[2, 6] = 0.0
    states[5, 3] = NAN
    for fn in BATCHES[system]:
        for workers in (0, 1, 3):
            with pytest.raises(ValueError, match="^invalid mass: must be greater than zero$"):
                fn(states, MASS, MASS_PARAMETERS, workers=workers)
