"""MIMA2's latency on structured and ordinary inputs.

Prints, for about 1,500 structured cases (free flight, whole periods and
their neighbours, close passages, extreme units) and 1,000 ordinary ones
(low-Earth to geostationary transfers), the median, 99th percentile and worst
CPU time of one scalar call (the calling thread's, the best of three: other
processes on a shared machine lengthen its wall time, far less its CPU
time), against the goals: 99th percentile under 5 ms and no call over 50 ms
on a quiet machine. The worst call is named, and the load average printed.

    python bench/mima.py              the table
    python bench/mima.py --record F   also writes each case's outcome (the
                                      answer's bits or the error) to F, JSON
    python bench/mima.py --calls      one pass over every case, untimed (for
                                      instruction counts under callgrind)
    python bench/mima.py --digest     one pass, untimed: the digest of every
                                      case's outcome (the first 16 hex digits
                                      of the SHA-256 of their JSON list), which
                                      changes with any answer's bits
    python bench/mima.py --module-dir D   times the module built in D (say a
                                      copy of another build's), for a
                                      comparison in the same session
"""

import json
import math
import os
import sys
import time

import numpy as np

if "--module-dir" in sys.argv:
    sys.path.insert(0, sys.argv[sys.argv.index("--module-dir") + 1])

import _orvex_native as ox  # noqa: E402

P99_GOAL = 5e-3
WORST_GOAL = 50e-3
H = math.sqrt(0.5)


def circular(radius, mu, angle=0.0, incline=0.0):
    speed = math.sqrt(mu / radius)
    c, s = math.cos(incline), math.sin(incline)
    return [radius * math.cos(angle), radius * math.sin(angle), 0.0,
            -speed * math.sin(angle), speed * math.cos(angle) * c, speed * math.cos(angle) * s]


def structured_cases():
    """(name, state, dv1, dv2, time, thrust, veff, mu) rows."""
    rng = np.random.default_rng(59)
    cases = []
    pairs = [([1.0, 0.0, 0.0], [0.0, 0.0, 0.0]), ([0.0, 0.0, 0.0], [1.0, 0.0, 0.0]),
             ([0.3, -0.4, 1.2], [1.2, 0.3, -0.4]), ([0.0, 1.0, 0.0], [0.0, 0.0, 1.0]),
             ([0.1, 0.0, 0.05], [0.0, -0.1, 0.02])]
    # Free flight: far out, a negligible mu, and very short arcs.
    for r in (1e6, 1e9, 1e12, 1e15):
        for dv1, dv2 in pairs:
            for t in (0.5, 1.0, math.pi):
                cases.append((f"free r={r:g}", circular(r, 1.0), dv1, dv2, t, 1.0, 1.0, 1.0))
    for t in (1e-16, 1e-12, 1e-9, 1e-6):
        for dv1, dv2 in pairs:
            cases.append((f"short t={t:g}", circular(1.0, 1.0, 0.7), dv1, dv2, t, 1.0, 1.0, 1.0))
    # Whole periods of circular and elliptic orbits, and their neighbours.
    states = [("circ", [1, 0, 0, 0, H, H]), ("circ_plane", [1, 0, 0, 0, 1, 0]),
              ("ellipse", [1.0, 0.0, 0.0, 0.0, 1.2, 0.3])]
    for label, state in states:
        r = math.sqrt(sum(x * x for x in state[:3]))
        v2 = sum(x * x for x in state[3:])
        a = 1.0 / (2.0 / r - v2)
        period = 2 * math.pi * a**1.5
        for k in (1, 2, 3, 4, 6):
            for shift in (0.0, 1e-12, -1e-12, 1e-8, -1e-8, 1e-4, -1e-4):
                for dv1, dv2 in pairs:
                    t = k * period * (1 + shift)
                    cases.append((f"periods {label} k={k} shift={shift:g}", state, dv1, dv2, t, 0.2, 2.5, 1.0))
    # Close passages: high eccentricities flown through periapsis, hyperbolas.
    for e in (0.9, 0.99, 0.999, 0.9999, 1.5, 3.0, 30.0):
        q = 1.0
        v = math.sqrt((1 + e) / q)
        for flight in (0.01, 0.1, 1.0, 3.0):
            for dv1, dv2 in pairs:
                # Start a little before periapsis: back-propagate by half the flight.
                s = ox.propagate_lagrangian([q, 0, 0, 0, v, 0.01], -flight / 2, 1.0)
                cases.append((f"close e={e} t={flight}", list(s), dv1, dv2, flight, 0.2, 2.5, 1.0))
    # Extreme units: the same problems in scaled units (length L, time T).
    base = [([1.0, 0.1, 0.05, 0.0, 1.02, 0.1], [0.1, 0, 0.05], [0, -0.1, 0.02], 3.0),
            ([1.2, -0.3, 0.1, 0.2, 0.85, -0.1], [0.002, 0.0, 0.0], [0.0, 0.05, 0.0], 1.5),
            ([1, 0, 0, 0, 1, 0], [1e-4, 2e-4, 0.0], [-1e-4, 5e-5, 3e-5], 1e-3)]
    for length in (1e-150, 1e-50, 1e-10, 1e10, 1e50, 1e150):
        for tunit in (1e-100, 1e-5, 1e5, 1e100):
            for state, dv1, dv2, t in base:
                speed = length / tunit
                st = [x * length for x in state[:3]] + [x * speed for x in state[3:]]
                try:
                    mu = length**3 / tunit**2
                except OverflowError:
                    continue
                if not (0 < mu < 1e300) or not all(math.isfinite(x) for x in st):
                    continue
                cases.append((f"units L={length:g} T={tunit:g}", st, [x * speed for x in dv1],
                              [x * speed for x in dv2], t * tunit, 1.0, 1.0, mu))
    # The slow calls named when the double-double residual came in.
    cases.append(("issue 1", [1.0, 0.1, 0.05, 1e-150, 1.02, 1.73e226], [0.1, 0, 0.05], [0, -0.1, 0.02],
                  3.0, 0.1, 1e150, 1.0))
    cases.append(("issue 2", [1, 0, 0, -999.9999999999999, 1e-5, 0], [1, 0, 0], [0, 1, 0], 0.003, 1, 1, 1))
    # Random structured fill: circular orbits over random multiples of
    # their periods near whole numbers, with random impulses.
    while len(cases) < 1500:
        k = int(rng.integers(1, 7))
        shift = float(rng.choice([0.0, 1e-13, 1e-10, 1e-7, 1e-5])) * float(rng.choice([-1, 1]))
        incline = float(rng.uniform(0, math.pi / 2))
        state = circular(1.0, 1.0, float(rng.uniform(0, 2 * math.pi)), incline)
        dv1, dv2 = rng.normal(size=3).tolist(), rng.normal(size=3).tolist()
        cases.append((f"periods random k={k}", state, dv1, dv2, 2 * math.pi * k * (1 + shift), 0.2, 2.5, 1.0))
    return cases


def ordinary_cases(n=1000):
    """Low-Earth to geostationary, as bench/mission.py draws them."""
    rng = np.random.default_rng(918)
    mu = ox.MU_EARTH
    out = []
    for _ in range(n):
        radius = rng.uniform(6.8e6, 4.2e7)
        speed = math.sqrt(mu / radius) * rng.uniform(0.95, 1.05)
        angle = rng.uniform(0.0, 2.0 * math.pi)
        state = [radius * math.cos(angle), radius * math.sin(angle), rng.normal() * 1e5,
                 -speed * math.sin(angle), speed * math.cos(angle), rng.normal() * 50.0]
        t = 2.0 * math.pi * math.sqrt(radius**3 / mu) * rng.uniform(0.1, 3.0)
        out.append(("ordinary", state, (rng.normal(size=3) * 150).tolist(), (rng.normal(size=3) * 150).tolist(),
                    t, 0.5, 30000.0, mu))
    return out


def all_cases():
    return structured_cases() + ordinary_cases()


def outcome(case):
    try:
        mass, a = ox.mima2(*case[1:])
        return [mass.hex(), a.hex()]
    except Exception as e:  # noqa: BLE001 - every outcome is recorded
        return [type(e).__name__, str(e)]


def timed(case, repeat=3):
    best = math.inf
    for _ in range(repeat):
        t0 = time.thread_time()
        outcome(case)
        best = min(best, time.thread_time() - t0)
    return best


def main(argv):
    cases = all_cases()
    if "--calls" in argv:
        for c in cases:
            outcome(c)
        return 0
    if "--digest" in argv:
        import hashlib
        outcomes = json.dumps([outcome(c) for c in cases]).encode()
        print(f"mima2 outcomes of {len(cases)} cases: digest {hashlib.sha256(outcomes).hexdigest()[:16]}")
        return 0
    if "--record" in argv:
        path = argv[argv.index("--record") + 1]
        with open(path, "w") as f:
            json.dump([[c[0], list(c[1:]), outcome(c)] for c in cases], f)
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else math.nan
    print(f"mima2 on {len(cases)} cases (best of 3 CPU times per call; load average {load:.1f})")
    print(f"{'set':12} {'n':>5} {'median ms':>10} {'p99 ms':>8} {'worst ms':>9}  goal: p99 < 5, worst < 50")
    for label, subset in (("structured", [c for c in cases if c[0] != "ordinary"]),
                          ("ordinary", [c for c in cases if c[0] == "ordinary"]), ("all", cases)):
        times = np.array([timed(c) for c in subset])
        worst = int(np.argmax(times))
        p99 = float(np.percentile(times, 99))
        ok = "met" if p99 < P99_GOAL and times[worst] < WORST_GOAL else "MISSED"
        print(f"{label:12} {len(subset):5d} {np.median(times) * 1e3:10.3f} {p99 * 1e3:8.3f} {times[worst] * 1e3:9.3f}"
              f"  {ok}  worst: {subset[worst][0]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
