"""The Planet class over its JPL low-precision and Keplerian providers.

The JPL planets are checked against the published example values, against a
NumPy re-derivation of the model from its element table, and against ERFA's
plan94 (an independent planetary theory, rotated into the ecliptic). The
Keplerian planets are checked against the landed two-body propagation and
element conversions, against the period formula, and posed in other units.
Then the refusals with their exact texts and precedence, and the batch forms:
bit-for-bit equality with the scalar calls for every `workers`, any strides,
the lowest failing epoch, empty arrays."""

import datetime
import math
import pickle
import random
import threading
from fractions import Fraction

import mpmath
import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output
from unit_systems import CANONICAL_ELEMENTS, ELEMENTS, GM, ORBIT_BINARY_UNITS, STATE, TIME

AU = 149597870700.0
DAY = 86400.0
DEG = 0.017453292519943295
MU_EARTH = 3.986004418e14
NAN, INF = math.nan, math.inf
NAMES = ["mercury", "venus", "earth", "mars", "jupiter", "saturn", "uranus", "neptune"]
NAME_ERROR = "invalid name: supported names are mercury, venus, earth, mars, jupiter, saturn, uranus, and neptune"
RANGE_ERROR = ("invalid epoch_mjd2000: JPL low-precision ephemerides require -73048 < epoch < 18263 "
               "(approximately 1800-2050)")
REPRESENTATION_ERROR = ("representation must be classical_true, classical_mean, modified_equinoctial, or "
                        "modified_equinoctial_retrograde")
REPRESENTATIONS = ["classical_true", "classical_mean", "modified_equinoctial", "modified_equinoctial_retrograde"]
LEO = [7e6, 0.0, 0.0, 0.0, 7.5e3, 0.0]
# Elliptic, inclined, eccentric: every representation is defined.
ELLIPTIC = [7.2e6, -1.1e6, 3.0e5, 1.2e3, 7.1e3, 2.4e3]
HYPERBOLIC = [7e6, 0.0, 0.0, 0.0, 12e3, 1e3]


def jpl(name):
    return ox.Planet.jpl_low_precision(name)


def keplerian(state=ELLIPTIC, epoch=0.0, **kw):
    return ox.Planet.keplerian_from_state(epoch, state, MU_EARTH, **kw)


def raises(cls, text, call):
    with pytest.raises(cls) as info:
        call()
    assert type(info.value) is cls
    assert info.value.args == (text,)


def notes(info):
    return getattr(info.value, "__notes__", [])


# ---------------------------------------------------------------- the class


def test_planet_cannot_be_constructed_and_factories_make_planets():
    with pytest.raises(TypeError):
        ox.Planet()
    for p in [jpl("mars"), keplerian(), ox.Planet.keplerian_from_classical(0.0, [7e6, 0.1, 0.2, 0, 0, 0], MU_EARTH)]:
        assert type(p) is ox.Planet
        assert isinstance(p.state(0.5), list) and len(p.state(0.5)) == 6
        assert isinstance(p.elements(0.5), list) and len(p.elements(0.5)) == 6
        assert isinstance(p.period(0.5), float)


@pytest.mark.parametrize("planet", [jpl("earth"), keplerian(name="probe")], ids=["jpl", "keplerian"])
def test_acceleration_is_unsupported_whatever_the_epoch(planet):
    text = f"{planet.name} does not support acceleration"
    for epoch in [0.0, NAN, INF, 1e9]:
        raises(ox.UnsupportedCapabilityError, text, lambda: planet.acceleration(epoch))
    assert planet.has_acceleration() is False
    for workers in [0, 1, 3]:
        raises(ox.UnsupportedCapabilityError, text,
               lambda: planet.acceleration_batch(np.array([NAN, 0.0, 1.0]), workers=workers))
    assert planet.acceleration_batch(np.array([])).shape == (0, 3)


@pytest.mark.parametrize("text", ["Classical_true", "classical_true ", "CLASSICAL_MEAN", "", "classical"])
def test_representation_texts_are_exact(text):
    p = jpl("mars")
    raises(ValueError, REPRESENTATION_ERROR, lambda: p.elements(0.5, text))
    raises(ValueError, REPRESENTATION_ERROR, lambda: p.elements_batch(np.array([0.5]), text))


def test_representation_argument_rules():
    p = jpl("mars")
    assert p.elements(0.5) == p.elements(0.5, "classical_true") == p.elements(0.5, representation="classical_true")
    with pytest.raises(TypeError) as info:
        p.elements(0.5, None)
    assert "while processing 'representation'" in notes(info)
    # The epoch is converted before the representation is looked at.
    with pytest.raises(TypeError) as info:
        p.elements("soon", "nonsense")
    assert "while processing 'epoch_mjd2000'" in notes(info)
    # Batch: workers is converted before the text is parsed, the text parsed
    # before the workers limit is tested.
    with pytest.raises(OverflowError) as info:
        p.elements_batch(np.array([0.5]), "nonsense", workers=-1)
    assert "while processing 'workers'" in notes(info)
    raises(ValueError, REPRESENTATION_ERROR, lambda: p.elements_batch(np.array([0.5]), "nonsense", workers=5000))
    with pytest.raises(TypeError) as info:
        p.elements_batch(np.array([0.5]), 3)
    assert "while processing 'representation'" in notes(info)


def test_epoch_arguments_through_the_float_protocol():
    p = jpl("venus")
    assert p.state(1) == p.state(1.0) == p.state(np.float64(1.0)) == p.state(np.float32(1.0))
    with pytest.raises(TypeError) as info:
        p.state(None)
    assert "while processing 'epoch_mjd2000'" in notes(info)
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'epoch_mjd2000'"):
        p.period()
    with pytest.raises(TypeError, match="unexpected keyword argument 'epoch'"):
        p.state(epoch=1.0)


@pytest.mark.build_tree
def test_rules_every_provider_inherits():
    """What a provider without a central body (such as a series theory)
    answers, the period rule, and the batch rule over epochs."""
    lines = check_output("provider_rules")
    unsupported = "probe does not support central_mu"
    negative = "invalid epoch_mjd2000: negative at -3"
    assert lines == [
        "epoch_mjd2000 must be finite",
        f"{unsupported} 0",  # decided before any state is evaluated
        "invalid epoch_mjd2000: negative at -2",  # the state's error first
        "epoch_mjd2000 must be finite",
        unsupported,
        "probe does not support acceleration",
        f"{negative} 3",  # the serial form stops at the first failure
        f"{negative} 6",  # the batch forms evaluate every epoch
        f"{negative} 6",
        f"{negative} 6",
        "epoch_mjd2000 must be finite",
        unsupported,
        unsupported,
        "0 0",
        "invalid workers: must not exceed 1024",
        "6.2831853071795862",  # 2 pi to 17 digits
        "0",
        "invalid epoch_mjd2000: negative at -4",
        "100 1",
        "0", "1", "2", "3", "-1", "-1", "-1",
    ]


# ---------------------------------------------------------------- JPL low precision


def test_jpl_names_and_supported_bodies():
    bodies = ox.Planet.jpl_supported_bodies()
    assert bodies == NAMES
    bodies.append("pluto")
    assert ox.Planet.jpl_supported_bodies() == NAMES
    for name in NAMES:
        assert jpl(name).name == f"{name}(jpl_lp)"
    assert jpl("Earth").name == jpl("EARTH").name == "earth(jpl_lp)"
    for bad in [" earth", "earth ", "earth_moon", "pluto", "", "EARTH\x00", "ｅarth"]:
        raises(ValueError, NAME_ERROR, lambda: jpl(bad))
    with pytest.raises(TypeError) as info:
        jpl(None)
    assert "while processing 'name'" in notes(info)


@pytest.mark.parametrize("name, mu, radius, safe", [
    ("jupiter", 1.26686534e17, 71492000.0, 643428000.0),
    ("earth", 3.986004418e14, 6378000.0, 7015800.000000001),
    ("mars", 4.2828e13, 3397000.0, 3736700.0000000005),
])
def test_jpl_body_constants(name, mu, radius, safe):
    p = jpl(name)
    assert (p.central_mu, p.body_mu, p.radius, p.safe_radius) == (1.3271244004127942e20, mu, radius, safe)
    assert ox.Planet.jpl_low_precision(name, None).safe_radius == safe


def test_jpl_safe_radius():
    assert ox.Planet.jpl_low_precision("earth", 6378000.0).safe_radius == 6378000.0
    assert ox.Planet.jpl_low_precision("earth", safe_radius=10**7).safe_radius == 1e7
    invalid = "invalid safe_radius: must be at least the physical radius"
    raises(ValueError, invalid, lambda: ox.Planet.jpl_low_precision("earth", 6377999.0))
    raises(ValueError, "safe_radius must be finite", lambda: ox.Planet.jpl_low_precision("earth", INF))
    raises(ValueError, "safe_radius must be finite", lambda: ox.Planet.jpl_low_precision("earth", NAN))
    # The name is checked first.
    raises(ValueError, NAME_ERROR, lambda: ox.Planet.jpl_low_precision("pluto", NAN))


def test_jpl_validity_range():
    p = jpl("earth")
    for epoch in [-73048.0, 18263.0, -1e6, 1e300]:
        for call in [p.state, p.period, p.elements]:
            raises(ValueError, RANGE_ERROR, lambda: call(epoch))
    for epoch in [-73047.999, 18262.999]:
        p.state(epoch), p.period(epoch), p.elements(epoch)
    for call in [p.state, p.period, p.elements]:
        raises(ValueError, "epoch_mjd2000 must be finite", lambda: call(NAN))
        raises(ValueError, "epoch_mjd2000 must be finite", lambda: call(-INF))


def test_jpl_published_examples_at_j2000():
    earth = jpl("earth").elements(0.5)
    assert earth == [1.00000261 * AU, 0.01671123, -0.00001531 * DEG, 0.0, 102.93768193 * DEG, earth[5]]
    examples = {
        "earth": ([-0.177171, 0.967214, 0.0], [-29.7865, -5.4788, 0.0]),
        "mars": ([1.390668, -0.013391, -0.034461], [1.1646, 26.2971, 0.5222]),
        "jupiter": ([3.998321, 2.945711, -0.101718], None),
    }
    for name, (position, velocity) in examples.items():
        s = jpl(name).state(0.5)
        assert np.allclose(np.array(s[:3]) / AU, position, rtol=0, atol=2e-6)
        if velocity:
            assert np.allclose(np.array(s[3:]) / 1e3, velocity, rtol=0, atol=2e-4)
    for name, days in [("earth", 365.2583), ("mars", 686.9926), ("mercury", 87.9695)]:
        assert jpl(name).period(0.5) / DAY == pytest.approx(days, abs=1e-4)
    mars = jpl("mars").elements(0.5)
    assert mars[4] == pytest.approx(-1.282872, abs=1e-6)
    assert mars[5] == pytest.approx(0.408010, abs=1e-6)
    mean = jpl("mars").elements(0.5, "classical_mean")
    assert mean[:5] == mars[:5]
    assert mean[5] == ox.true_to_mean_anomaly(mars[5], mars[1])
    assert -math.pi <= mean[5] <= math.pi


# 2000-2050, where the Earth row's inclination is negative, and one epoch
# before the sign change.
EARTH_EPOCHS = [-100.0, 0.5, 1234.5, 5000.0, 9131.25, 14000.0, 18262.5]
# The inclination rounds to zero here; it changes sign near -42.69.
EARTH_ZERO_INCLINATION = -42.69236669169239


def equinoctial_by_hand(c, retrograde):
    """The classical -> modified equinoctial formulas in mpmath, at the
    elements as given: tan(i/2) or cot(i/2), node and perihelion as they
    stand, so an odd function of i."""
    with mpmath.workdps(40):
        a, e, i, node, peri, nu = (mpmath.mpf(x) for x in c)
        sign = -1 if retrograde else 1
        t = mpmath.cot(i / 2) if retrograde else mpmath.tan(i / 2)
        phi = peri + sign * node
        return [a * (1 - e * e), e * mpmath.cos(phi), e * mpmath.sin(phi), t * mpmath.cos(node),
                t * mpmath.sin(node), peri + nu + sign * node]


def assert_equinoctial_close(ours, truth, rtol, turns=False):
    """p relative, (f, g) and (h, k) relative to their pair's length (k is 0
    for the Earth's fixed node), L absolute, modulo 2 pi when `turns`."""
    ours, truth = np.array(ours, dtype=float), np.array([float(x) for x in truth])
    assert abs(ours[0] - truth[0]) <= rtol * truth[0]
    for pair in (slice(1, 3), slice(3, 5)):
        assert np.max(np.abs(ours[pair] - truth[pair])) <= rtol * np.hypot(*truth[pair])
    dl = math.remainder(ours[5] - truth[5], 2 * math.pi) if turns else ours[5] - truth[5]
    assert abs(dl) <= rtol * max(1.0, abs(truth[5]))


def test_jpl_earth_classical_elements_keep_the_negative_inclination():
    p = jpl("earth")
    assert p.elements(-42.70)[2] > 0.0 > p.elements(-42.68)[2]
    for t in EARTH_EPOCHS[1:]:
        assert p.elements(t)[2] < 0.0 and p.elements(t, "classical_mean")[2] == p.elements(t)[2]
        p.state(t), p.period(t)


@pytest.mark.parametrize("retrograde", [False, True], ids=["prograde", "retrograde"])
def test_jpl_earth_modified_equinoctial_at_any_inclination_sign(retrograde):
    p = jpl("earth")
    representation = "modified_equinoctial_retrograde" if retrograde else "modified_equinoctial"
    for t in EARTH_EPOCHS:
        classical = p.elements(t)
        ours = p.elements(t, representation)
        assert_equinoctial_close(ours, equinoctial_by_hand(classical, retrograde), 1e-15)
        a, e, i, node, peri, nu = classical
        if i < 0.0:
            # The same orbit written with inclination |i| and node and
            # perihelion both turned by pi, through the checked conversion,
            # which still refuses a caller's negative inclination.
            turned = [a, e, -i, node + math.pi, peri + math.pi, nu]
            assert_equinoctial_close(ours, ox.classical_to_modified_equinoctial(turned, retrograde), 1e-14,
                                     turns=True)
            raises(ValueError, "invalid inclination: must lie in 0..=pi",
                   lambda: ox.classical_to_modified_equinoctial(classical, retrograde))
        else:
            assert ours == ox.classical_to_modified_equinoctial(classical, retrograde)
        if not retrograde:
            # The planet's own state gives the same set; the retrograde set
            # is ill-conditioned from a state near i = 0.
            from_state = ox.cartesian_to_modified_equinoctial(p.state(t), ox.MU_SUN)
            assert_equinoctial_close(ours, from_state, 1e-12, turns=True)
    epochs = np.array(EARTH_EPOCHS)
    for workers in [0, 1, 3]:
        batch = p.elements_batch(epochs, representation, workers=workers)
        scalar = np.array([p.elements(t, representation) for t in EARTH_EPOCHS])
        assert batch.tobytes() == scalar.tobytes()


def test_jpl_earth_equinoctial_where_the_inclination_vanishes():
    p = jpl("earth")
    for t in [EARTH_ZERO_INCLINATION, math.nextafter(EARTH_ZERO_INCLINATION, 0.0),
              math.nextafter(EARTH_ZERO_INCLINATION, -INF)]:
        classical = p.elements(t)
        assert abs(classical[2]) < 1e-20
        assert_equinoctial_close(p.elements(t, "modified_equinoctial"), equinoctial_by_hand(classical, False), 1e-15)
        raises(ox.SingularGeometryError, "singular geometry in classical_to_modified_equinoctial",
               lambda: p.elements(t, "modified_equinoctial_retrograde"))


def standish_states(name, t):
    """The model re-derived with NumPy from the element table: linear
    elements, Kepler's equation by Newton's method, perifocal rotation."""
    index = NAMES.index(name)
    table = np.array([
        [0.38709927, 0.20563593, 7.00497902, 252.2503235, 77.45779628, 48.33076593],
        [0.72333566, 0.00677672, 3.39467605, 181.9790995, 131.60246718, 76.67984255],
        [1.00000261, 0.01671123, -0.00001531, 100.46457166, 102.93768193, 0.0],
        [1.52371034, 0.0933941, 1.84969142, -4.55343205, -23.94362959, 49.55953891],
        [5.202887, 0.04838624, 1.30439695, 34.39644051, 14.72847983, 100.47390909],
        [9.53667594, 0.05386179, 2.48599187, 49.95424423, 92.59887831, 113.66242448],
        [19.18916464, 0.04725744, 0.77263783, 313.23810451, 170.9542763, 74.01692503],
        [30.06992276, 0.00859048, 1.77004347, -55.12002969, 44.96476227, 131.78422574],
    ])[index]
    rates = np.array([
        [0.00000037, 0.00001906, -0.00594749, 149472.67411175, 0.16047689, -0.12534081],
        [0.0000039, -0.00004107, -0.0007889, 58517.81538729, 0.00268329, -0.27769418],
        [0.00000562, -0.00004392, -0.01294668, 35999.37244981, 0.32327364, 0.0],
        [0.00001847, 0.00007882, -0.00813131, 19140.30268499, 0.44441088, -0.29257343],
        [-0.00011607, -0.00013253, -0.00183714, 3034.74612775, 0.21252668, 0.20469106],
        [-0.0012506, -0.00050991, 0.00193609, 1222.49362201, -0.41897216, -0.28867794],
        [-0.00196176, -0.00004397, -0.00242939, 428.48202785, 0.40805281, 0.04240589],
        [0.00026291, 0.00005105, 0.00035372, 218.45945325, -0.32241464, -0.00508664],
    ])[index]
    T = (t - 0.5) / 36525.0
    a, e, inc, lon, peri, node = (table[:, None] + rates[:, None] * T).reshape(6, -1)
    a, inc, node, argp = a * AU, np.radians(inc), np.radians(node), np.radians(peri - node)
    m = np.remainder(np.radians(lon - peri) + np.pi, 2 * np.pi) - np.pi
    E = m + e * np.sin(m)
    for _ in range(30):
        E = E - (E - e * np.sin(E) - m) / (1 - e * np.cos(E))
    n = np.sqrt(ox.MU_SUN / a**3)
    x, y = a * (np.cos(E) - e), a * np.sqrt(1 - e * e) * np.sin(E)
    edot = n / (1 - e * np.cos(E))
    vx, vy = -a * np.sin(E) * edot, a * np.sqrt(1 - e * e) * np.cos(E) * edot
    co, so, cw, sw, ci, si = np.cos(node), np.sin(node), np.cos(argp), np.sin(argp), np.cos(inc), np.sin(inc)
    r1 = np.stack([co * cw - so * sw * ci, -co * sw - so * cw * ci])
    r2 = np.stack([so * cw + co * sw * ci, -so * sw + co * cw * ci])
    r3 = np.stack([sw * si, cw * si])
    rows = [r[0] * u + r[1] * w for u, w in [(x, y), (vx, vy)] for r in (r1, r2, r3)]
    return np.stack(rows, axis=1)


@pytest.mark.parametrize("name", NAMES)
def test_jpl_agrees_with_the_model_rederived(name):
    t = np.linspace(-73047.5, 18262.5, 2001)
    ours = jpl(name).states(t)
    theirs = standish_states(name, t)
    scale = np.linalg.norm(theirs[:, :3], axis=1)[:, None], np.linalg.norm(theirs[:, 3:], axis=1)[:, None]
    assert np.max(np.abs(ours[:, :3] - theirs[:, :3]) / scale[0]) < 1e-12
    assert np.max(np.abs(ours[:, 3:] - theirs[:, 3:]) / scale[1]) < 1e-12


# Largest direction error in arcminutes: the model's own published error
# (Standish: up to 400" for Jupiter, 600" for Saturn over 1800-2050) plus
# plan94's (up to 87"), with a margin.
PLAN94_DIRECTION = {"mercury": 1.5, "venus": 1.5, "earth": 1.5, "mars": 3.0, "jupiter": 10.0, "saturn": 13.0,
                    "uranus": 3.5, "neptune": 2.0}


@pytest.mark.parametrize("index, name", list(enumerate(NAMES)))
def test_jpl_agrees_with_erfa_plan94(index, name):
    erfa = pytest.importorskip("erfa")
    t = np.linspace(-73047.9, 18262.9, 4001)
    ours = jpl(name).states(t)
    pv = erfa.plan94(2451544.5, t, index + 1)  # Earth: the Earth-Moon barycentre, as in the table
    eps = 84381.406 / 3600.0 * DEG  # mean obliquity of J2000: equator to ecliptic
    rot = np.array([[1.0, 0.0, 0.0], [0.0, math.cos(eps), math.sin(eps)], [0.0, -math.sin(eps), math.cos(eps)]])
    r = pv["p"] @ rot.T * AU
    v = pv["v"] @ rot.T * (AU / DAY)
    rn, on = np.linalg.norm(r, axis=1), np.linalg.norm(ours[:, :3], axis=1)
    cos = np.clip(np.sum(r * ours[:, :3], axis=1) / (rn * on), -1.0, 1.0)
    assert np.degrees(np.arccos(cos)).max() * 60.0 < PLAN94_DIRECTION[name]
    assert np.abs(on / rn - 1.0).max() < 2e-3
    assert (np.linalg.norm(ours[:, 3:] - v, axis=1) / np.linalg.norm(v, axis=1)).max() < 5e-3


@pytest.mark.parametrize("name", ["mercury", "mars", "jupiter", "neptune"])
def test_jpl_representations_round_trip(name):
    p = jpl(name)
    for t in [-70000.0, -20000.0, 0.5, 9000.0, 18000.0]:
        state = np.array(p.state(t))
        classical = p.elements(t)
        assert ox.classical_to_cartesian(classical, ox.MU_SUN) == list(state)
        mean = p.elements(t, "classical_mean")
        assert mean[:5] == classical[:5]
        assert ox.mean_to_true_anomaly(mean[5], mean[1]) == pytest.approx(classical[5], abs=1e-13)
        for retrograde in [False, True]:
            mee = p.elements(t, "modified_equinoctial_retrograde" if retrograde else "modified_equinoctial")
            back = np.array(ox.modified_equinoctial_to_cartesian(mee, ox.MU_SUN, retrograde))
            assert np.allclose(back, state, rtol=1e-13, atol=0)
        assert p.period(t) == pytest.approx(2 * math.pi * math.sqrt(classical[0] ** 3 / ox.MU_SUN), rel=1e-12)


# ---------------------------------------------------------------- Keplerian


def test_keplerian_from_state_defaults_and_reference_state():
    p = keplerian(LEO)
    assert p.name == "Unknown"
    assert (p.central_mu, p.body_mu, p.radius, p.safe_radius) == (MU_EARTH, None, None, None)
    assert p.state(0.0) == LEO
    q = keplerian(LEO, name="Unknown")
    assert q.name == p.name and q.state(1.0) == p.state(1.0)
    r = keplerian(LEO, name="my Sat \u00e9", body_mu=1.0, radius=2.0, safe_radius=2.0)
    assert r.name == "my Sat \u00e9"
    assert (r.body_mu, r.radius, r.safe_radius) == (1.0, 2.0, 2.0)
    assert keplerian(LEO, safe_radius=5.0).safe_radius == 5.0  # without a radius: not compared
    with pytest.raises(TypeError) as info:
        keplerian(LEO, name=None)
    assert "while processing 'name'" in notes(info)


@pytest.mark.parametrize("state", [LEO, ELLIPTIC, HYPERBOLIC])
def test_keplerian_matches_lagrangian_propagation(state):
    reference = 123.25
    p = keplerian(state, epoch=reference)
    assert p.state(reference) == state
    # Hours to years for the ellipses; the hyperbola within a day of periapsis.
    spans = [-0.9, 0.01, 0.6] if state is HYPERBOLIC else [-3.7, 0.01, 40.0, -5000.0]
    for t in [reference + span for span in spans]:
        assert p.state(t) == ox.propagate_lagrangian(state, (t - reference) * DAY, MU_EARTH)


def test_keplerian_reference_epoch_is_whole_microseconds():
    p = keplerian(LEO, epoch=1e-12)
    assert p.state(0.0) == LEO
    assert p.state(1e-12) == ox.propagate_lagrangian(LEO, 1e-12 * DAY, MU_EARTH)
    assert p.state(1e-12) != LEO
    # Truncation toward zero: -1.5e-11 days is -1.296 microseconds, kept as -1.
    q = keplerian(LEO, epoch=-1.5e-11)
    assert q.state(-1 / 8.64e10) == LEO
    assert q.state(0.0) == ox.propagate_lagrangian(LEO, (0.0 + 1 / 8.64e10) * DAY, MU_EARTH)


def test_keplerian_period_and_elements():
    p = keplerian(ELLIPTIC)
    a = ox.cartesian_to_classical(ELLIPTIC, MU_EARTH)[0]
    period = 2 * math.pi * math.sqrt(a**3 / MU_EARTH)
    for t in [0.0, 0.3, -10.0, 365.0]:
        assert p.period(t) == pytest.approx(period, rel=1e-12)
        state = p.state(t)
        classical = p.elements(t)
        assert classical == ox.cartesian_to_classical(state, MU_EARTH)
        assert all(0.0 <= x < 2 * math.pi for x in classical[3:])
        assert np.allclose(ox.classical_to_cartesian(classical, MU_EARTH), state, rtol=1e-12, atol=1e-6)
        mean = p.elements(t, "classical_mean")
        assert mean[:5] == classical[:5] and -math.pi <= mean[5] <= math.pi
        assert ox.mean_to_true_anomaly(mean[5], mean[1]) % (2 * math.pi) == pytest.approx(classical[5], abs=1e-12)
        for retrograde in [False, True]:
            mee = p.elements(t, "modified_equinoctial_retrograde" if retrograde else "modified_equinoctial")
            back = ox.modified_equinoctial_to_cartesian(mee, MU_EARTH, retrograde)
            assert np.allclose(back, state, rtol=1e-12, atol=1e-6)


# A fall from rest at 1e150: a = 5e149, and a period of 2 pi sqrt(a^3 / mu).
FALL_FROM_REST = [1e150, -1.0, -1.1, 0.0, 0.0, 0.0]


def fall_period(mu):
    with mpmath.workdps(40):
        a = mpmath.sqrt(mpmath.fsum(mpmath.mpf(x) ** 2 for x in FALL_FROM_REST[:3])) / 2
        return 2 * mpmath.pi * mpmath.sqrt(a**3 / mpmath.mpf(mu))


@pytest.mark.parametrize("mu", [1.0, 1e-300, 5e-324])
def test_keplerian_period_beyond_the_doubles_overflows(mu):
    """About mu = 1 the period, 2.2e225 s, is held; about the lightest
    bodies (1e374 s and 1e387 s) no double holds it: an OverflowError, as
    from the batch, and never infinity."""
    planet = ox.Planet.keplerian_from_state(0.0, FALL_FROM_REST, mu)
    exact = fall_period(mu)
    if exact < 1e308:
        assert planet.period(0.0) == pytest.approx(float(exact), rel=1e-14, abs=0.0)
        assert planet.period_batch(np.array([0.0, 0.5])) == [planet.period(0.0), planet.period(0.5)]
        return
    for call in (lambda: planet.period(0.0), lambda: planet.period_batch(np.array([0.0, 0.5]))):
        with pytest.raises(OverflowError) as info:
            call()
        assert type(info.value) is OverflowError


def test_keplerian_hyperbolic_orbit():
    p = keplerian(HYPERBOLIC)
    assert p.period(0.0) is None and p.period(0.7) is None
    assert p.period_batch(np.linspace(-0.9, 0.9, 50), workers=3) == [None] * 50
    # Days to decades from periapsis, both ways: every epoch has a state and
    # no period.
    epochs = np.array([10.0, -10.0, 365.25, -3652.5, 10957.5])
    states = p.states(epochs, workers=3)
    assert states.tolist() == [p.state(t) for t in epochs]
    assert p.period_batch(epochs, workers=3) == [p.period(t) for t in epochs] == [None] * len(epochs)
    for t, state in zip(epochs, states):
        assert state.tolist() == ox.propagate_lagrangian(HYPERBOLIC, t * DAY, MU_EARTH)
        universal = ox.propagate_universal(HYPERBOLIC, t * DAY, MU_EARTH)
        assert np.abs(state - universal).max() <= 1e-13 * np.abs(universal).max()
        assert p.elements(t)[0] < 0.0
    raises(ValueError, "invalid representation: mean anomaly elements require an elliptic orbit",
           lambda: p.elements(1.0, "classical_mean"))
    assert p.elements(1.0)[0] < 0.0
    parabolic = ox.Planet.keplerian_from_state(0.0, [2.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)  # energy exactly zero
    assert parabolic.period(0.0) is None
    assert parabolic.period_batch(np.array([0.0, 1e-5])) == [None, None]


def test_keplerian_from_classical_edge_inclinations():
    flat = ox.Planet.keplerian_from_classical(0.0, [7e6, 0.1, 0.0, 0.2, 0.3, 0.4], MU_EARTH)
    for t in [0.0, 0.37]:
        s = flat.state(t)
        assert s[2] == 0.0 and s[5] == 0.0
    raises(ox.SingularGeometryError, "singular geometry in cartesian_to_classical", lambda: flat.elements(0.1))
    flat.elements(0.1, "modified_equinoctial")
    retro = ox.Planet.keplerian_from_classical(0.0, [7e6, 0.1, math.pi, 0.2, 0.3, 0.4], MU_EARTH)
    raises(ox.SingularGeometryError, "singular geometry in cartesian_to_modified_equinoctial",
           lambda: retro.elements(0.1, "modified_equinoctial"))
    retro.elements(0.1, "modified_equinoctial_retrograde")
    elements = [7e6, 0.1, 0.5, 0.2, 0.3, 0.4]
    planet = ox.Planet.keplerian_from_classical(10.0, elements, MU_EARTH, name="x")
    assert planet.state(10.0) == ox.classical_to_cartesian(elements, MU_EARTH)
    assert np.allclose(planet.elements(10.0), elements, rtol=1e-12)


@pytest.mark.parametrize("units", ORBIT_BINARY_UNITS, ids=lambda u: u.name)
@pytest.mark.parametrize("orbit", ["elliptic_orbit", "hyperbolic_orbit"])
def test_keplerian_planet_in_power_of_two_units(orbit, units):
    """The same orbit posed in other units (epochs in days of either unit of
    time) gives the canonical states, elements and period exactly scaled."""
    state = ox.classical_to_cartesian(CANONICAL_ELEMENTS[orbit], 1.0)
    canonical = ox.Planet.keplerian_from_state(0.0, state, 1.0)
    planet = ox.Planet.keplerian_from_state(0.0, units.scale_all(state, STATE), units.scale(1.0, GM))
    epoch = 2.5 / DAY  # 2.5 canonical time units
    later = units.scale(epoch, TIME)
    assert planet.state(later) == units.scale_all(canonical.state(epoch), STATE)
    for representation in ("classical_true", "modified_equinoctial"):
        assert planet.elements(later, representation) == units.scale_all(canonical.elements(epoch, representation),
                                                                          ELEMENTS)
    period = canonical.period(epoch)
    assert planet.period(later) == (None if period is None else units.scale(period, TIME))


MJD_RANGE = "invalid mjd2000: day count is outside the representable epoch range"
SAFE = "invalid safe_radius: must be at least the physical radius"
STATE_CASES = [
    (dict(epoch=NAN), ValueError, "mjd2000 must be finite"),
    (dict(epoch=2e8), ValueError, MJD_RANGE),
    (dict(epoch=2e8, values=[1.0] * 5), ValueError, MJD_RANGE),
    (dict(values=[1.0] * 5), ValueError, "state: expected a sequence of length 6, got length 5"),
    (dict(values=[1.0] * 7, mu=-1.0), ValueError, "state: expected a sequence of length 6, got length 7"),
    (dict(mu=NAN), ValueError, "central_mu must be finite"),
    (dict(mu=-1.0), ValueError, "invalid central_mu: must be greater than zero"),
    (dict(mu=0.0, body_mu=NAN), ValueError, "invalid central_mu: must be greater than zero"),
    (dict(body_mu=0.0), ValueError, "invalid body_mu: must be greater than zero when provided"),
    (dict(body_mu=INF), ValueError, "body_mu must be finite"),
    (dict(radius=-1.0, body_mu=1.0), ValueError, "invalid radius: must be greater than zero when provided"),
    (dict(safe_radius=NAN, radius=1.0), ValueError, "safe_radius must be finite"),
    (dict(radius=2.0, safe_radius=1.0), ValueError, SAFE),
    (dict(radius=2.0, safe_radius=1.0, values=[NAN, 0, 0, 0, 1, 0]), ValueError, SAFE),
    (dict(values=[NAN, 0, 0, 0, 1, 0]), ValueError, "state must be finite"),
    (dict(values=[0, 0, 0, 0, 1, 0]), ox.SingularGeometryError, "singular geometry in two_body_propagation"),
]
CLASSICAL_CASES = [
    (dict(epoch=NAN, values=[1.0] * 5), ValueError, "mjd2000 must be finite"),
    (dict(values=[1.0] * 5), ValueError, "elements: expected a sequence of length 6, got length 5"),
    (dict(values=[7e6, 0.1, NAN, 0, 0, 0]), ValueError, "elements must be finite"),
    (dict(values=[7e6, -0.1, 0, 0, 0, 0]), ValueError, "invalid eccentricity: must be non-negative"),
    (dict(values=[7e6, 1.0, 0, 0, 0, 0]), ValueError,
     "invalid elements: parabolic classical elements require a different representation"),
    (dict(values=[-7e6, 0.5, 0, 0, 0, 0]), ValueError,
     "invalid elements: the convention requires a > 0 for e < 1 and a < 0 for e > 1"),
    (dict(values=[7e6, 0.1, -1e-12, 0, 0, 0]), ValueError, "invalid inclination: must lie in 0..=pi"),
    (dict(values=[7e6, 0.1, 3.2, 0, 0, 0], mu=-1.0), ValueError, "invalid inclination: must lie in 0..=pi"),
    (dict(mu=-1.0), ValueError, "invalid mu: must be greater than zero"),
    (dict(mu=NAN, body_mu=0.0), ValueError, "mu must be finite"),
    (dict(values=[-7e6, 2.0, 0, 0, 0, 3.0]), ValueError, "invalid true_anomaly: lies at or beyond a hyperbolic asymptote"),
    (dict(values=[1e308, 0.9, 0, 0, 0, math.pi]), OverflowError, "floating-point overflow in classical_to_cartesian"),
    (dict(body_mu=0.0), ValueError, "invalid body_mu: must be greater than zero when provided"),
    (dict(radius=2.0, safe_radius=1.0), ValueError, SAFE),
]


@pytest.mark.parametrize("factory, case", [("state", c) for c in STATE_CASES] + [("classical", c) for c in CLASSICAL_CASES])
def test_keplerian_constructor_refusals(factory, case):
    kw, cls, text = case
    kw = dict(kw)
    epoch = kw.pop("epoch", 0.0)
    mu = kw.pop("mu", MU_EARTH)
    values = kw.pop("values", ELLIPTIC if factory == "state" else [7e6, 0.1, 0.5, 0.2, 0.3, 0.4])
    make = ox.Planet.keplerian_from_state if factory == "state" else ox.Planet.keplerian_from_classical
    raises(cls, text, lambda: make(epoch, values, mu, **kw))


def test_keplerian_argument_conversion():
    with pytest.raises(TypeError) as info:
        ox.Planet.keplerian_from_state(0.0, "123456", MU_EARTH)
    assert "while processing 'state'" in notes(info)
    with pytest.raises(TypeError) as info:
        ox.Planet.keplerian_from_classical(0.0, LEO, MU_EARTH, radius="big")
    assert "while processing 'radius'" in notes(info)
    p = ox.Planet.keplerian_from_state(0, np.array(LEO), 398600441800000, "n", None, None, None)
    assert p.state(0) == LEO and p.body_mu is None


# ---------------------------------------------------------------- batches

EPOCHS = np.linspace(-20000.0, 18000.0, 1001)
PLANETS = [("jpl-mercury", lambda: jpl("mercury")), ("jpl-saturn", lambda: jpl("saturn")),
           ("keplerian", lambda: keplerian(ELLIPTIC, epoch=3.0))]


@pytest.mark.parametrize("make", [m for _, m in PLANETS], ids=[n for n, _ in PLANETS])
@pytest.mark.parametrize("workers", [0, 1, 2, 4])
def test_batches_equal_scalar_calls_bit_for_bit(make, workers):
    p = make()
    states = p.states(EPOCHS, workers=workers)
    assert states.shape == (len(EPOCHS), 6) and states.dtype == np.float64 and states.flags.c_contiguous
    assert states.tolist() == [p.state(t) for t in EPOCHS]
    assert p.period_batch(EPOCHS, workers=workers) == [p.period(t) for t in EPOCHS]
    for representation in ["classical_true", "classical_mean", "modified_equinoctial_retrograde"]:
        rows = p.elements_batch(EPOCHS, representation, workers)
        assert rows.tolist() == [p.elements(t, representation) for t in EPOCHS]
    assert p.elements_batch(EPOCHS, workers=workers).tolist() == p.elements_batch(EPOCHS, "classical_true").tolist()


def test_batches_read_any_strides():
    p = jpl("mars")
    base = np.linspace(-1000.0, 1000.0, 201)
    for view in [base[::2], base[::-1], base[::-3], np.linspace(0, 1, 12).reshape(3, 4)[:, 1]]:
        assert not view.flags.c_contiguous or view.size == 1 or view.strides[0] < 0
        copy = np.ascontiguousarray(view)
        assert np.array_equal(p.states(view), p.states(copy))
        assert np.array_equal(p.elements_batch(view, "classical_mean"), p.elements_batch(copy, "classical_mean"))
        assert p.period_batch(view, workers=2) == p.period_batch(copy)


def test_batches_report_the_lowest_failing_epoch():
    p = jpl("jupiter")
    epochs = np.zeros(50)
    epochs[3], epochs[7] = 20000.0, NAN
    for workers in [0, 1, 4]:
        for call in [p.states, p.period_batch, p.elements_batch]:
            raises(ValueError, RANGE_ERROR, lambda: call(epochs, workers=workers))
    epochs[3] = 0.0
    raises(ValueError, "epoch_mjd2000 must be finite", lambda: p.states(epochs, workers=4))
    earth = jpl("earth")
    mixed = np.array([-100.0, 0.5, EARTH_ZERO_INCLINATION, NAN])
    for workers in [0, 1, 3]:
        raises(ox.SingularGeometryError, "singular geometry in classical_to_modified_equinoctial",
               lambda: earth.elements_batch(mixed, "modified_equinoctial_retrograde", workers=workers))
        raises(ValueError, "epoch_mjd2000 must be finite",
               lambda: earth.elements_batch(mixed, "modified_equinoctial", workers=workers))


@pytest.mark.parametrize("make", [m for _, m in PLANETS], ids=[n for n, _ in PLANETS])
def test_empty_batches(make):
    p = make()
    empty = np.array([], dtype=np.float64)
    assert p.states(empty).shape == (0, 6)
    assert p.elements_batch(empty, "modified_equinoctial").shape == (0, 6)
    assert p.acceleration_batch(empty).shape == (0, 3)
    assert p.period_batch(empty) == []
    limit = "invalid workers: must not exceed 1024"
    for call in [p.states, p.elements_batch, p.acceleration_batch, p.period_batch]:
        raises(ValueError, limit, lambda: call(empty, workers=1025))
        raises(ValueError, limit, lambda: call(np.array([0.0]), workers=1025))


@pytest.mark.parametrize("bad, error", [(0.5, ValueError), (np.zeros((3, 1)), ValueError), (None, TypeError),
                                        ("9000.0", TypeError), (np.zeros(3, dtype=complex), TypeError)])
def test_batches_refuse_what_is_not_a_1d_real_array(bad, error):
    p = jpl("venus")
    for call in [p.states, p.period_batch, p.acceleration_batch, p.elements_batch]:
        with pytest.raises(error) as info:
            call(bad)
        assert str(info.value).startswith("epochs_mjd2000: expected an array of ")
        assert "while processing 'epochs_mjd2000'" in notes(info)


def test_planets_shared_between_threads():
    """Planets used from several threads at once, and dropped by their
    creator while batches run, give the same results as alone."""
    epochs = np.linspace(-5000.0, 5000.0, 20001)
    planets = [jpl("mercury"), keplerian(ELLIPTIC)]
    expected = [p.states(epochs, workers=1) for p in planets]
    failures = []

    def run(p, want):
        try:
            for workers in [0, 2, 1, 3]:
                if not np.array_equal(p.states(epochs, workers=workers), want):
                    failures.append("states")
                if p.state(epochs[7]) != want[7].tolist():
                    failures.append("state")
        except Exception as error:  # pragma: no cover - reported below
            failures.append(repr(error))

    threads = [threading.Thread(target=run, args=(planets[i % 2], expected[i % 2])) for i in range(6)]
    for thread in threads:
        thread.start()
    del planets[:]
    for thread in threads:
        thread.join()
    assert failures == []


# ---------------------------------------------------------------- epochs in every form


class JulianDate:
    """What the library reads of astropy's Time: a two-part Julian date."""

    def __init__(self, jd1, jd2):
        self.jd1, self.jd2 = jd1, jd2


J2000_JD = 2451544.5  # 2000-01-01T00:00 as a Julian date


def instant_forms(e):
    """The forms of the instant `e` (whole microseconds, within datetime's
    years) that the library reads, each naming itself."""
    d = e.to_datetime()
    plus_two = datetime.timezone(datetime.timedelta(hours=2))
    return {
        "Epoch": e,
        "datetime": d,
        "aware datetime": (d + datetime.timedelta(hours=2)).replace(tzinfo=plus_two),
        "datetime64[us]": e.to_datetime64(),
        "datetime64[ns]": e.to_datetime64().astype("M8[ns]"),
        "julian date": JulianDate(J2000_JD, e.microseconds_since_mjd2000 / 86_400_000_000),
    }


FORM_EPOCHS = [ox.Epoch.from_iso("2026-11-01T12:34:56.789012"), ox.Epoch.from_iso("1969-07-20T20:17:40"),
               ox.Epoch(1.0 / 3.0), ox.Epoch.from_iso("2000-01-01")]
FORM_PLANETS = [("jpl", lambda: jpl("mars")), ("keplerian", lambda: keplerian(ELLIPTIC, epoch=-1234.5678))]


@pytest.mark.parametrize("make", [m for _, m in FORM_PLANETS], ids=[n for n, _ in FORM_PLANETS])
def test_every_form_of_an_epoch_gives_the_bits_of_its_day_count(make):
    p = make()
    for e in FORM_EPOCHS:
        days = e.mjd2000
        for name, form in instant_forms(e).items():
            assert p.state(form) == p.state(days), name
            assert p.period(form) == p.period(days), name
            for representation in REPRESENTATIONS[:3]:
                assert p.elements(form, representation) == p.elements(days, representation), name
            raises(ox.UnsupportedCapabilityError, f"{p.name} does not support acceleration",
                   lambda: p.acceleration(form))
    midnight = ox.Epoch.from_iso("2026-11-01")
    assert p.state(datetime.date(2026, 11, 1)) == p.state(np.datetime64("2026-11-01")) == p.state(midnight.mjd2000)


def test_a_julian_date_is_read_exactly_and_rounded_half_to_even():
    """Against exact rational arithmetic (Python's round() of a Fraction
    rounds ties to even), through a Keplerian planet's reference epoch,
    which holds the instant to the microsecond."""
    def reference_us(time):
        return keplerian(LEO, epoch=time).__reduce__()[1][0]

    def truth(jd1, jd2):
        return round((Fraction(jd1) + Fraction(jd2) - Fraction(J2000_JD)) * 86_400_000_000)

    # One day is 2^13 * 10546875 microseconds, so j / 2^14 days, j odd, is a
    # tie; the least part beyond it breaks the tie.
    tiny = 5e-324
    cases = [(J2000_JD, 1 / 2**14), (J2000_JD, 3 / 2**14), (J2000_JD + 3 / 2**14, tiny),
             (J2000_JD + 3 / 2**14, -tiny), (J2000_JD + 1 / 2**14, -tiny), (3 / 2**14, J2000_JD),
             (J2000_JD - 3 / 2**14, 0.0), (0.0, 0.0), (-1e7, 1e7 + J2000_JD), (J2000_JD, 0.1), (2451545.0, -0.5)]
    rng = random.Random(2)
    for _ in range(3000):
        whole = rng.randrange(-10**6, 10**7) + 0.5 * rng.randrange(2)
        fraction = rng.uniform(-1.0, 1.0) * rng.choice([1.0, 1e-6, 1e-12, 1e3])
        cases.append((whole, fraction) if rng.random() < 0.8 else (fraction, whole))
    for jd1, jd2 in cases:
        assert reference_us(JulianDate(jd1, jd2)) == truth(jd1, jd2), (jd1, jd2)
    assert truth(J2000_JD, 1 / 2**14) == 5273438 and truth(J2000_JD, 3 / 2**14) == 15820312


def test_julian_date_refusals():
    p = jpl("earth")
    raises(ValueError, "jd1 must be finite", lambda: p.state(JulianDate(NAN, 0.0)))
    raises(ValueError, "jd2 must be finite", lambda: p.state(JulianDate(J2000_JD, INF)))
    range_epoch = "invalid epoch: value is outside the signed microsecond representation"
    for jd1, jd2 in [(2.0**45, 0.0), (1e9, 0.0), (-1e9, 0.0), (2.0**45, -(2.0**45))]:
        raises(ValueError, range_epoch, lambda: p.state(JulianDate(jd1, jd2)))
    with pytest.raises(TypeError) as info:
        p.state(JulianDate("x", 0.0))
    assert "while processing 'epoch_mjd2000'" in notes(info)


@pytest.mark.filterwarnings("ignore:ERFA function")  # UTC dates beyond the leap-second table
def test_astropy_time_is_read_in_its_own_scale():
    time = pytest.importorskip("astropy.time")
    rng = random.Random(3)
    p = jpl("venus")
    base = datetime.datetime(1950, 1, 1)
    for _ in range(200):
        d = base + datetime.timedelta(microseconds=rng.randrange(0, 100 * 365 * 86_400_000_000))
        e = ox.Epoch.from_datetime(d)
        for scale in ["tdb", "tt", "utc"]:
            t = time.Time(d, scale=scale)
            assert keplerian(LEO, epoch=t).__reduce__()[1][0] == e.microseconds_since_mjd2000
            assert p.state(t) == p.state(e.mjd2000)
    # A TT time read as TT: the library converts no scales.
    t = time.Time("2026-11-01T00:00:00", scale="utc")
    assert p.state(t.tt) == p.state(ox.Epoch.from_iso("2026-11-01T00:01:09.184"))
    many = time.Time([d.to_datetime() for d in FORM_EPOCHS], scale="tdb")
    assert np.array_equal(p.states(many), p.states(np.array([e.mjd2000 for e in FORM_EPOCHS])))


@pytest.mark.parametrize("factory", ["state", "classical"])
def test_keplerian_reference_epochs_in_every_form(factory):
    make = ox.Planet.keplerian_from_state if factory == "state" else ox.Planet.keplerian_from_classical
    values = ELLIPTIC if factory == "state" else [7.2e6, 0.1, 0.3, 0.2, 0.4, 0.5]
    for e in FORM_EPOCHS:
        record = None
        for name, form in instant_forms(e).items():
            p = make(form, values, MU_EARTH, name="probe")
            # The instant goes in to the microsecond: the planet is the one
            # its record rebuilds, and pickles as it.
            assert p.__reduce__()[1][0] == e.microseconds_since_mjd2000, name
            same = ox.Planet._keplerian_from_record(*p.__reduce__()[1])
            assert p.state(e) == same.state(e) == pickle.loads(pickle.dumps(p)).state(e)
            record = record or p.__reduce__()
            assert p.__reduce__() == record and p.state(5.5) == make(e, values, MU_EARTH, name="probe").state(5.5)
        # A day count is truncated to the microsecond as ever.
        assert make(e.mjd2000, values, MU_EARTH).__reduce__()[1][0] == ox.Epoch(e.mjd2000).microseconds_since_mjd2000
    raises(ValueError, "mjd2000 must be finite", lambda: make(np.datetime64("NaT", "s"), values, MU_EARTH))
    with pytest.raises(TypeError) as info:
        make("2026-11-01", values, MU_EARTH)
    assert "while processing 'reference_epoch_mjd2000'" in notes(info)


def test_nat_is_an_epoch_that_is_not_finite():
    p = jpl("earth")
    for nat in [np.datetime64("NaT", "s"), np.datetime64("NaT", "ns")]:
        raises(ValueError, "epoch_mjd2000 must be finite", lambda: p.state(nat))
    raises(ValueError, "epoch_mjd2000 must be finite",
           lambda: p.states(np.array(["2000-01-01", "NaT", "3000-01-01"], "M8[D]"), workers=2))
    # Before: a datetime64 in nanoseconds was read as its count, in days.
    assert p.state(np.datetime64("2000-01-02T00:00:00.000000000")) == p.state(1.0)


def epoch_arrays(epochs):
    """The array forms of a list of Epochs, each naming itself."""
    counts = np.array([e.microseconds_since_mjd2000 for e in epochs])
    as_us = (counts + 946_684_800_000_000).astype("M8[us]")

    class DatetimeIndex:  # what a pandas index shows: a datetime64 dtype and __array__
        dtype = np.dtype("M8[ns]")

        def __array__(self, dtype=None, copy=None):
            return as_us.astype("M8[ns]")

    return {
        "datetime64[us]": as_us,
        "datetime64[ns]": as_us.astype("M8[ns]"),
        "big-endian datetime64": as_us.astype(">M8[us]"),
        "strided datetime64": np.repeat(as_us, 2)[::2],
        "reversed datetime64": as_us[::-1].copy()[::-1],
        "list of Epochs": list(epochs),
        "tuple of datetimes": tuple(e.to_datetime() for e in epochs),
        "mixed list": [epochs[0].mjd2000, *epochs[1:]],
        "julian dates": JulianDate(np.full(len(epochs), J2000_JD), counts / 86_400_000_000),
        "datetime index": DatetimeIndex(),
    }


@pytest.mark.parametrize("make", [m for _, m in PLANETS], ids=[n for n, _ in PLANETS])
def test_arrays_of_epochs_in_every_form(make):
    p = make()
    rng = random.Random(4)
    epochs = [ox.Epoch._from_microseconds(rng.randrange(-6 * 10**15, 15 * 10**14)) for _ in range(60)] + FORM_EPOCHS
    days = np.array([e.mjd2000 for e in epochs])
    states, periods = p.states(days), p.period_batch(days)
    elements = p.elements_batch(days, "classical_mean")
    for name, form in epoch_arrays(epochs).items():
        for workers in [1, 3]:
            assert np.array_equal(p.states(form, workers=workers), states), name
        assert p.period_batch(form) == periods, name
        assert np.array_equal(p.elements_batch(form, "classical_mean"), elements), name
        raises(ox.UnsupportedCapabilityError, f"{p.name} does not support acceleration",
               lambda: p.acceleration_batch(form))
    for unit in ["D", "h", "s", "ms"]:
        coarse = np.arange(-50, 50, dtype=np.int64).astype(f"M8[{unit}]")
        mjd2000 = [ox.Epoch.from_datetime64(v).mjd2000 for v in coarse]
        assert np.array_equal(p.states(coarse), p.states(np.array(mjd2000)))
    assert p.states(np.array([], "M8[s]")).shape == (0, 6)


def test_arrays_of_epochs_refusals():
    p = jpl("venus")
    with pytest.raises(ValueError, match=r"expected a one-dimensional array of epochs, got shape \(2, 2\)") as info:
        p.states(np.zeros((2, 2), "M8[D]"))
    assert "while processing 'epochs_mjd2000'" in notes(info)
    raises(ValueError, "jd1 and jd2 differ in length: 2 and 3",
           lambda: p.states(JulianDate(np.zeros(2), np.zeros(3))))
    for bad in [[ox.Epoch(), "2026-11-01"], [datetime.date(2000, 1, 1), None], ox.Epoch(),
                datetime.datetime(2000, 1, 1)]:
        with pytest.raises(TypeError) as info:
            p.states(bad)
        assert "while processing 'epochs_mjd2000'" in notes(info)
    raises(ValueError, "invalid epoch: value is outside the signed microsecond representation",
           lambda: p.period_batch(np.array([0, 2**62], "M8[ms]")))
    # The lowest failing epoch, whatever its form.
    raises(ValueError, RANGE_ERROR, lambda: p.states([ox.Epoch(0.0), ox.Epoch(19000.0), datetime.date(1700, 1, 1)]))
