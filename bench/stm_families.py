"""The Lagrangian transition matrix on the arcs users fly, against the propagation.

For each family of realistic arcs (LEO, GEO, GTO, Molniya, HEO, lunar
transfers, comets of e 0.9 to 0.9999, planetary flybys from the sphere of
influence, heliocentric Lambert arcs, the coasts of Sims-Flanagan legs),
times state_transition_matrix_lagrangian and propagate_lagrangian on every
arc in the same run and prints, per family, the median and the 99th
percentile of the ratio matrix / propagation (goals: median at most 4, 99th
percentile at most 10), with the arcs the matrix refused and what a refusal
costs against an answer (goal: no more); then the same for refusals, on arcs
flown so far that the matrix leaves the doubles.

Both functions are timed the same way: each called through the same wrapper
(`guarded`, which turns a refusal into None), so that neither pays a Python
call the other does not.

The families are drawn here once for both this benchmark and the accuracy
tool (tools/two_body_accuracy.py, which judges the same arcs against a
high-precision reference), by Draws: the same arcs on every Python and NumPy.
"""

import math
import random
import statistics
import timeit

import numpy as np

import _orvex_native as ox
from _timing import load_note

MU_EARTH, MU_SUN, MU_MOON = ox.MU_EARTH, ox.MU_SUN, 4.9048695e12
R_EARTH = 6378137.0
DAY = 86400.0
ARCS = 120


class Draws:
    """Seeded draws that are the same on every version of Python and NumPy:
    Python's random.Random, used only through random(), whose sequence for an
    integer seed Python keeps from version to version (its other methods, and
    NumPy's generators, may change theirs); every other draw is formed from
    it here, and the geometry below is plain Python arithmetic."""

    def __init__(self, seed):
        self._random = random.Random(seed)

    def random(self):
        """In [0, 1)."""
        return self._random.random()

    def uniform(self, low, high):
        return low + (high - low) * self._random.random()

    def normal(self):
        """A standard normal draw (Box and Muller's form)."""
        radius = math.sqrt(-2.0 * math.log(1.0 - self._random.random()))
        return radius * math.cos(2.0 * math.pi * self._random.random())

    def integers(self, low, high=None):
        """An integer in [low, high), or in [0, low) when high is not given."""
        if high is None:
            low, high = 0, low
        return low + min(int(self._random.random() * (high - low)), high - low - 1)

    def choice(self, options):
        return options[self.integers(len(options))]


def rotation(draws):
    """A random rotation (rows of a matrix), from a random unit quaternion."""
    w, x, y, z = (draws.normal() for _ in range(4))
    norm = math.sqrt(((w * w + x * x) + y * y) + z * z)
    w, x, y, z = w / norm, x / norm, y / norm, z / norm
    return [[1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - z * w), 2.0 * (x * z + y * w)],
            [2.0 * (x * y + z * w), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - x * w)],
            [2.0 * (x * z - y * w), 2.0 * (y * z + x * w), 1.0 - 2.0 * (x * x + y * y)]]


def rotate(frame, vector):
    return [(row[0] * vector[0] + row[1] * vector[1]) + row[2] * vector[2] for row in frame]


def perifocal_state(frame, mu, p, e, nu):
    """The state at true anomaly nu on the conic (p, e), in the frame."""
    r = p / (1.0 + e * math.cos(nu))
    s = math.sqrt(mu / p)
    position = rotate(frame, [r * math.cos(nu), r * math.sin(nu), 0.0])
    velocity = rotate(frame, [-s * math.sin(nu), s * (e + math.cos(nu)), 0.0])
    return [float(v) for v in (*position, *velocity)]


def orbit(rng, mu, a, e, fraction_low, fraction_high):
    """An arc of the conic (a, e) from a random anomaly, randomly oriented,
    flown for the given fractions of a period (of the time unit for a
    hyperbola), either way."""
    frame = rotation(rng)
    p = a * (1.0 - e * e)
    nu = rng.uniform(-math.pi, math.pi)
    if e > 1.0:
        limit = math.acos(-1.0 / e)
        nu = rng.uniform(-0.95, 0.95) * limit
    unit = 2.0 * math.pi * math.sqrt(abs(a) ** 3 / mu)
    dt = unit * math.exp(rng.uniform(math.log(fraction_low), math.log(fraction_high)))
    return perifocal_state(frame, mu, p, e, nu), float(dt * rng.choice([-1.0, 1.0])), mu


def family(rng, draw):
    return [draw(rng) for _ in range(ARCS)]


def leo(rng):
    return orbit(rng, MU_EARTH, R_EARTH + rng.uniform(300e3, 1200e3), rng.uniform(0.0, 0.01), 0.01, 20.0)


def geo(rng):
    return orbit(rng, MU_EARTH, 42164e3, rng.uniform(0.0, 1e-3), 0.01, 10.0)


def gto(rng):
    return orbit(rng, MU_EARTH, 24396e3, 0.7283, 0.01, 10.0)


def molniya(rng):
    return orbit(rng, MU_EARTH, 26554e3, 0.72, 0.01, 10.0)


def heo(rng):
    return orbit(rng, MU_EARTH, rng.uniform(60e6, 150e6), rng.uniform(0.8, 0.95), 0.01, 5.0)


def lunar_transfer(rng):
    perigee = R_EARTH + rng.uniform(200e3, 600e3)
    apogee = rng.uniform(380e6, 450e6)
    a = 0.5 * (perigee + apogee)
    return orbit(rng, MU_EARTH, a, (apogee - perigee) / (apogee + perigee), 0.01, 1.0)


def comet(rng):
    e = 1.0 - 10.0 ** rng.uniform(-4.0, -1.0)
    q = rng.uniform(0.3, 3.0) * 1.495978707e11
    return orbit(rng, MU_SUN, q / (1.0 - e), e, 1e-4, 1.0)


def flyby(rng):
    # Mars and Jupiter: a hyperbola from the sphere of influence through the
    # periapsis and out, at 1 to 10 km/s of v-infinity.
    mu, radius, soi = [(4.282837e13, 3.3895e6, 5.77e8), (1.26686534e17, 7.1492e7, 4.82e10)][rng.integers(2)]
    v_inf = rng.uniform(1e3, 10e3)
    q = radius * rng.uniform(1.05, 5.0)
    a = -mu / v_inf**2
    e = 1.0 - q / a
    frame = rotation(rng)
    p = a * (1.0 - e * e)
    cos_nu = (p / soi - 1.0) / e
    nu = -math.acos(max(-1.0, min(1.0, cos_nu)))
    dt = 2.0 * soi / v_inf * rng.uniform(0.2, 1.2)
    return perifocal_state(frame, mu, p, e, nu), float(dt), mu


def lambert_arc(rng):
    earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
    departure = rng.uniform(9000.0, 12000.0)
    days = rng.uniform(100.0, 500.0)
    r1 = earth.state(departure)[:3]
    r2 = mars.state(departure + days)[:3]
    arc = ox.LambertProblem(r1, r2, days * DAY, MU_SUN).solutions[0]
    return [*r1, *arc.departure_velocity], days * DAY, MU_SUN


def sims_flanagan_coast(rng):
    # A leg's coasts: a heliocentric orbit between 0.7 and 5 au, flown for a
    # segment of a leg of 100 to 2,000 days in 10 to 40 segments.
    a = rng.uniform(0.7, 5.0) * 1.495978707e11
    e = rng.uniform(0.0, 0.6)
    segment = rng.uniform(100.0, 2000.0) * DAY / rng.integers(10, 41) / 2.0
    state, _, mu = orbit(rng, MU_SUN, a, e, 0.1, 0.1)
    return state, float(segment * rng.choice([-1.0, 1.0])), mu


FAMILIES = {
    "LEO": leo, "GEO": geo, "GTO": gto, "Molniya": molniya, "HEO": heo, "lunar transfers": lunar_transfer,
    "comets (e 0.9 to 0.9999)": comet, "flybys from the sphere of influence": flyby,
    "heliocentric Lambert arcs": lambert_arc, "Sims-Flanagan coasts": sims_flanagan_coast,
}


REFUSALS = (ValueError, OverflowError, ArithmeticError, ox.OrvexError)


def guarded(fn):
    """fn, with a refusal returned as None: the one wrapper both timed
    functions are called through."""
    def call(*arc):
        try:
            return fn(*arc)
        except REFUSALS:
            return None
    return call


def per_call(fn, arc, number=100, repeat=3):
    return min(timeit.repeat(lambda: fn(*arc), number=number, repeat=repeat)) / number


def far_flown(rng):
    """An ellipse or hyperbola about mu = 1 flown 1e250 to 1e308 time units
    either way: where the matrix is refused (its entries, or what it is
    made of, leave the doubles)."""
    speed = math.sqrt(rng.uniform(0.05, 3.5))
    angle = rng.uniform(0.0, 2.0 * math.pi)
    state = [1.0, 0.0, 0.0, speed * math.cos(angle), speed * math.sin(angle), rng.uniform(-0.2, 0.2)]
    return state, 10.0 ** rng.uniform(250.0, 308.0) * rng.choice([-1.0, 1.0]), 1.0


def far_flown_costs():
    """The mean cost of the matrix's own refusals (the propagation answering)
    and of its answers, on far-flown arcs."""
    refusals, answers = [], []
    for arc in family(Draws(353), far_flown):
        def matrix():
            try:
                ox.state_transition_matrix_lagrangian(*arc)
            except OverflowError as error:
                return "state_transition_matrix_lagrangian" in str(error)
            return False

        try:
            ox.propagate_lagrangian(*arc)
        except (ValueError, OverflowError, ArithmeticError, ox.OrvexError):
            continue
        (refusals if matrix() else answers).append(per_call(lambda *_: matrix(), arc, number=10))
    return refusals, answers


def main():
    rng = Draws(59)
    print(f"state_transition_matrix_lagrangian / propagate_lagrangian per arc ({load_note()})")
    print(f"{'family':38s} {'arcs':>5s} {'refused':>8s} {'median':>8s} {'p99':>8s} {'matrix us':>10s}  goals")
    failed = []
    refusal_costs, answer_costs = [], []
    for name, draw in FAMILIES.items():
        ratios, matrix_times = [], []
        refused = 0
        for arc in family(rng, draw):
            propagation = per_call(guarded(ox.propagate_lagrangian), arc)
            matrix = guarded(ox.state_transition_matrix_lagrangian)
            answered = matrix(*arc) is not None
            t = per_call(matrix, arc)
            (answer_costs if answered else refusal_costs).append(t)
            refused += not answered
            ratios.append(t / propagation)
            matrix_times.append(t)
        median = statistics.median(ratios)
        p99 = float(np.percentile(ratios, 99))
        ok = median <= 4.0 and p99 <= 10.0
        if not ok:
            failed.append(name)
        print(f"{name:38s} {len(ratios):5d} {refused:8d} {median:8.2f} {p99:8.2f} "
              f"{statistics.median(matrix_times) * 1e6:10.2f}  {'met' if ok else 'MISSED'} (<= 4, <= 10)")
    if refusal_costs:
        print(f"a refusal: median {statistics.median(refusal_costs) * 1e6:.1f} us against an answer's "
              f"{statistics.median(answer_costs) * 1e6:.1f} us (goal: no more)")
    else:
        print("no arc refused")
    refused, answered = far_flown_costs()
    print(f"far-flown arcs, {len(refused)} refused by the matrix: mean {statistics.mean(refused) * 1e6:.1f} us "
          f"against {statistics.mean(answered) * 1e6:.1f} us for the {len(answered)} answered and "
          f"{statistics.mean(answer_costs) * 1e6:.1f} us for the families' answers (goal: no more)")
    print("goals missed: " + (", ".join(failed) if failed else "none"))


if __name__ == "__main__":
    main()
