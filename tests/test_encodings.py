"""Eta and alpha encodings of leg times: published examples, round trips over
random vectors, every refusal with its text, and the batch forms."""

import functools
import math
import operator

import numpy as np
import pytest

import _orvex_native as ox

LIMIT = "invalid workers: must not exceed 1024"
ETA_TIMES = "invalid times: durations must be non-negative and sum to at most maximum_time"
ETA_ETAS = "invalid etas: etas must be in [0, 1] and maximum_time must be positive"
ALPHAS = "invalid alphas: alphas must satisfy 0 < alpha < 1 and total_time must be positive"
POSITIVE = "invalid times: all durations must be greater than zero"


def left_sum(values):
    """Plain left-to-right float sum (Python's sum() compensates since 3.12)."""
    return functools.reduce(operator.add, values, 0.0)


def test_eta_examples():
    assert ox.direct_to_eta([1, 2, 3], 10) == [1 / 10, 2 / 9, 3 / 7]
    assert ox.eta_to_direct([1 / 10, 2 / 9, 3 / 7], 10) == pytest.approx([1, 2, 3], rel=1e-15)
    # Once the time left is exactly zero, further zero durations encode as 0.
    assert ox.direct_to_eta([4, 6, 0], 10) == [0.4, 1.0, 0.0]
    assert ox.eta_to_direct([0.0, 1.0], 5.0) == [0.0, 5.0]


def test_eta_rounding_above_one_is_clamped():
    # Repeated subtraction leaves slightly less than the last duration.
    times = [0.1, 0.15, 0.15, 0.1, 0.45]
    etas = ox.direct_to_eta(times, 0.95)
    assert etas[-1] == 1.0
    assert ox.eta_to_direct(etas, 0.95) == pytest.approx(times, rel=1e-14)


def test_eta_round_trip_random():
    rng = np.random.default_rng(7)
    for _ in range(2000):
        n = int(rng.integers(1, 12))
        times = rng.uniform(0.0, 1.0, n) * 10.0 ** rng.uniform(-3, 6)
        if rng.uniform() < 0.3:
            times[rng.integers(0, n)] = 0.0
        slack = rng.choice([0.0, 0.0, 1e-3, 0.5])
        total = math.fsum(times) * (1 + slack)
        total = max(total, left_sum(times.tolist()))
        if total == 0.0:
            continue
        etas = ox.direct_to_eta(times.tolist(), total)
        assert all(0.0 <= e <= 1.0 for e in etas)
        back = ox.eta_to_direct(etas, total)
        assert np.allclose(back, times, rtol=1e-12, atol=1e-14 * total)


def test_alpha_examples():
    alphas, total = ox.direct_to_alpha([1, 1])
    assert alphas == [math.exp(-0.5)] * 2 and total == 2.0
    # A duration negligible next to the total encodes as an alpha of exactly 1.
    assert ox.direct_to_alpha([1e-17, 1])[0][0] == 1.0


def test_alpha_round_trip_random():
    rng = np.random.default_rng(11)
    for _ in range(2000):
        n = int(rng.integers(1, 12))
        times = rng.uniform(0.01, 1.0, n) * 10.0 ** rng.uniform(-3, 6)
        alphas, total = ox.direct_to_alpha(times.tolist())
        assert total == left_sum(times.tolist())
        assert all(0.0 < a < 1.0 for a in alphas)
        assert np.allclose(ox.alpha_to_direct(alphas, total), times, rtol=1e-12)
        # The durations scale with the total time.
        assert np.allclose(ox.alpha_to_direct(alphas, 2 * total), 2 * times, rtol=1e-12)


@pytest.mark.parametrize(
    "call, exc, text",
    [
        (lambda: ox.direct_to_eta([], 1.0), ValueError, "invalid times: must be non-empty"),
        (lambda: ox.direct_to_eta([1, math.nan], math.nan), ValueError, "times must be finite"),
        (lambda: ox.direct_to_eta([1.0], math.nan), ValueError, "maximum_time must be finite"),
        (lambda: ox.direct_to_eta([1.0, -1.0], 10.0), ValueError, ETA_TIMES),
        (lambda: ox.direct_to_eta([6.0, 5.0], 10.0), ValueError, ETA_TIMES),
        (lambda: ox.direct_to_eta([0.0], 0.0), ValueError, ETA_TIMES),
        (lambda: ox.direct_to_eta([0.5, 0.5, 1e-17], 1.0), ox.SingularGeometryError,
         "singular geometry in direct_to_eta"),
        (lambda: ox.eta_to_direct([], 1.0), ValueError, "invalid etas: must be non-empty"),
        (lambda: ox.eta_to_direct([math.inf], -1.0), ValueError, "etas must be finite"),
        (lambda: ox.eta_to_direct([0.5], math.inf), ValueError, "maximum_time must be finite"),
        (lambda: ox.eta_to_direct([1.0000000000000002], 1.0), ValueError, ETA_ETAS),
        (lambda: ox.eta_to_direct([-0.1], 1.0), ValueError, ETA_ETAS),
        (lambda: ox.eta_to_direct([0.5], 0.0), ValueError, ETA_ETAS),
        (lambda: ox.alpha_to_direct([], 1.0), ValueError, "invalid alphas: must be non-empty"),
        (lambda: ox.alpha_to_direct([math.nan], 1.0), ValueError, "alphas must be finite"),
        (lambda: ox.alpha_to_direct([0.5], math.nan), ValueError, "total_time must be finite"),
        (lambda: ox.alpha_to_direct([0.0], 1.0), ValueError, ALPHAS),
        (lambda: ox.alpha_to_direct([1.0], 1.0), ValueError, ALPHAS),
        (lambda: ox.alpha_to_direct([0.5], -1.0), ValueError, ALPHAS),
        (lambda: ox.alpha_to_direct([1e-300, 0.5], 1e308), OverflowError,
         "floating-point overflow in alpha_to_direct"),
        (lambda: ox.direct_to_alpha([]), ValueError, "invalid times: must be non-empty"),
        (lambda: ox.direct_to_alpha([1.0, math.inf]), ValueError, "times must be finite"),
        (lambda: ox.direct_to_alpha([1.0, 0.0]), ValueError, POSITIVE),
        (lambda: ox.direct_to_alpha([1e308, 1e308]), OverflowError, "floating-point overflow in direct_to_alpha"),
    ],
)
def test_refusals(call, exc, text):
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc and info.value.args == (text,)


@pytest.mark.parametrize("fn", [ox.direct_to_eta, ox.eta_to_direct, ox.alpha_to_direct])
def test_vector_argument_conversions(fn):
    assert fn((0.25, 0.5), 1.0) == fn([0.25, 0.5], 1.0) == fn(np.array([0.25, 0.5]), 1.0)
    with pytest.raises(TypeError) as info:
        fn("0.5", 1.0)
    assert info.value.__notes__[-1].startswith("while processing '")


# ---------------------------------------------------------------- batches

ROWS = [[0.1, 0.2], [0.3], [0.05, 0.05, 0.4, 0.1], [0.25] * 4]
BATCHES = [
    (ox.direct_to_eta, ox.direct_to_eta_batch, (1.0,), "times"),
    (ox.eta_to_direct, ox.eta_to_direct_batch, (3.0,), "etas"),
    (ox.alpha_to_direct, ox.alpha_to_direct_batch, (3.0,), "alphas"),
    (ox.direct_to_alpha, ox.direct_to_alpha_batch, (), "times"),
]


@pytest.mark.parametrize("scalar, batch, extra, name", BATCHES)
def test_batch_equals_scalar(scalar, batch, extra, name):
    rows = ROWS * 50
    expected = [scalar(row, *extra) for row in rows]
    for workers in (0, 1, 3):
        assert batch(rows, *extra, workers=workers) == expected
    assert batch([], *extra) == []
    assert batch(tuple(np.array(r) for r in rows[:3]), *extra) == expected[:3]


@pytest.mark.parametrize("scalar, batch, extra, name", BATCHES)
def test_batch_errors(scalar, batch, extra, name):
    # The empty second row fails before the NaN row after it.
    bad = [ROWS[0], [], ROWS[1], [math.nan]]
    for workers in (0, 1, 3):
        with pytest.raises(ValueError) as info:
            batch(bad * 20, *extra, workers=workers)
        assert info.value.args == (f"invalid {name}: must be non-empty",)
    with pytest.raises(ValueError) as info:
        batch(ROWS, *extra, workers=1025)
    assert info.value.args == (LIMIT,)
    with pytest.raises(TypeError) as info:
        batch([ROWS[0], "12"], *extra)
    assert info.value.__notes__ == [f"while processing '{name}'"]


def test_direct_to_alpha_batch_result_form():
    result = ox.direct_to_alpha_batch([[1.0, 1.0], [2.0]])
    assert result == [([math.exp(-0.5)] * 2, 2.0), ([math.exp(-1.0)], 2.0)]
    assert all(type(item) is tuple for item in result)
