"""Compare two builds of `_orvex_native` outcome by outcome.

    PYTHONPATH=path/to/old/build  .venv/bin/python tools/compare_outcomes.py record old.jsonl.gz
    PYTHONPATH=$PWD/build/dev     .venv/bin/python tools/compare_outcomes.py record new.jsonl.gz
    .venv/bin/python tools/compare_outcomes.py compare old.jsonl.gz new.jsonl.gz [--changes changes.json]

`record OUT` imports `_orvex_native` from wherever the import path finds it (the file is named on
stderr), evaluates a fixed, deterministic list of cases over the two-body and mission functions,
and writes one JSON line per case: {"f": function, "key": case id, "in": inputs, "out": outcome}
(gzipped where OUT ends in .gz). An outcome is {"v": value} or {"e": [error type, message]}.
Every float, in inputs and values, is written exactly as `float.hex()` text ("nan:" and the bit
pattern for a NaN); arrays as nested lists; objects (Lambert problems, planets) as their readable
attributes; `decode` reads them back. A scalar call's inputs are its arguments, {"args", "kw"}
where it takes keywords. A batch is called whole, its "/whole" case holding the row count or the
error that failed it; each row is a case of its own with inputs {"shared", "workers", "row"} (the
call is `fn(*row entries as one-row columns, *shared, workers=workers)`; "context" names the object
of a bound method); where the whole batch fails, each row is run as a batch of one.

`compare OLD NEW` prints per function the number of cases, how many outcomes are identical and how
many changed: value->value, value->error, error->value, error->error with another text.
`--changes FILE` writes every changed case as a JSON list of {"f", "key", "in", "old", "new"}.
The exit status is 0 whatever changed; it is nonzero only when the two records do not hold the
same cases with the same inputs (a broken run).

    .venv/bin/python tools/compare_outcomes.py judge changes.json [--workers N] [--details judged.json]

`judge CHANGES` checks every changed transition matrix and MIMA2 answer of a `--changes` file
against the high-precision references of tests/ (two_body_reference, mima_reference), old and new
alike: a matrix is right where each 3 x 3 block lies within 16 eps of the block's largest entry or
8 times the distance one rounding of the inputs moves it; a MIMA2 acceleration where it lies within
1e-9 of the reference's. It prints per function the changed cases, how many of the old and of the
new outcomes are right, wrong or errors, and how many changed for the better, the same or the
worse (an error counts as wrong; a right answer that stays right is the same). Each distinct
problem is solved once, in N processes.
"""

import argparse
import gzip
import json
import math
import multiprocessing
import os
import struct
import sys
import time
from collections import Counter, defaultdict

import numpy as np

TWO_PI = 2.0 * math.pi


# ---------------------------------------------------------------------------
# Exact encoding


def fhex(x):
    x = float(x)
    if math.isnan(x):
        return "nan:0x%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]
    return x.hex()


def enc(x):
    """Inputs and values as JSON, every float exactly."""
    if isinstance(x, bool) or x is None or isinstance(x, str):
        return x
    if isinstance(x, (int, np.integer)):
        return int(x)
    if isinstance(x, (float, np.floating)):
        return fhex(x)
    if isinstance(x, np.ndarray):
        return enc(x.tolist()) if x.dtype != object else [enc(v) for v in x]
    if isinstance(x, (list, tuple)):
        return [enc(v) for v in x]
    if isinstance(x, dict):
        return {k: enc(v) for k, v in x.items()}
    return encode_object(x)


def decode(x):
    """Inputs and values back from JSON: float.hex() texts (and "nan:" bit patterns) become floats."""
    if isinstance(x, list):
        return [decode(v) for v in x]
    if isinstance(x, dict):
        return {k: decode(v) for k, v in x.items()}
    if isinstance(x, str):
        if x.startswith("nan:"):
            return struct.unpack("<d", struct.pack("<Q", int(x[4:], 16)))[0]
        try:
            return float.fromhex(x)
        except ValueError:
            return x
    return x


def encode_object(obj):
    """An object as its readable attributes (methods skipped)."""
    fields = {"type": type(obj).__name__}
    for name in dir(obj):
        if name.startswith("_"):
            continue
        try:
            value = getattr(obj, name)
        except Exception as e:  # an attribute that refuses is part of the outcome
            fields[name] = {"e": error_of(e)}
            continue
        if not callable(value):
            fields[name] = enc(value)
    return fields


def error_of(e):
    text = str(e)
    for note in getattr(e, "__notes__", ()):
        text += "\n" + note
    return [type(e).__name__, text]


def outcome(call):
    try:
        return {"v": enc(call())}
    except Exception as e:
        return {"e": error_of(e)}


# ---------------------------------------------------------------------------
# Recording


class Recorder:
    def __init__(self):
        self.cases = []
        self.keys = set()

    def add(self, f, key, inputs, out):
        if (f, key) in self.keys:
            raise RuntimeError(f"duplicate case {f} {key}")
        self.keys.add((f, key))
        self.cases.append({"f": f, "key": key, "in": inputs, "out": out})

    def call(self, f, key, fn, *args, **kw):
        """One scalar call: the inputs are the arguments."""
        inputs = enc(list(args)) if not kw else {"args": enc(list(args)), "kw": enc(kw)}
        self.add(f, key, inputs, outcome(lambda: fn(*args, **kw)))

    def batch(self, f, key, fn, columns, shared=(), workers=1, names=None, row_inputs=None, context=None):
        """A batch call `fn(*columns, *shared, workers=workers)`, recorded row by row.

        `columns` hold one entry per row; a row's case is keyed by its name in `names` (else its
        index) and its inputs are its entries, or `row_inputs` where the entries are objects;
        `context` describes the object a bound batch method belongs to.
        """
        columns = [c if isinstance(c, list) else np.ascontiguousarray(c, dtype=np.float64) for c in columns]
        n = len(columns[0])
        common = {"shared": enc(list(shared)), "workers": workers}
        if context is not None:
            common["context"] = context
        key = f"{key}/w{workers}"
        try:
            result = rows_of(fn(*columns, *shared, workers=workers), n)
            whole = {"v": n}
            outs = [{"v": enc(r)} for r in result]
        except Exception as e:
            whole = {"e": error_of(e)}
            outs = [outcome(lambda: rows_of(fn(*[c[i:i + 1] for c in columns], *shared, workers=workers), 1)[0])
                    for i in range(n)]
        self.add(f, key + "/whole", {**common, "rows": n}, whole)
        for i in range(n):
            row = row_inputs[i] if row_inputs is not None else [enc(c[i]) for c in columns]
            self.add(f, f"{key}/{names[i] if names else i}", {**common, "row": row}, outs[i])


def rows_of(result, n):
    """Split a batch result into its rows (a tuple of arrays into tuples of rows)."""
    if isinstance(result, tuple):
        parts = [rows_of(r, n) for r in result]
        return [tuple(p[i] for p in parts) for i in range(n)]
    return [result[i] for i in range(n)]


# ---------------------------------------------------------------------------
# Inputs shared by the families


def circular(r, mu=1.0, plane="xy"):
    v = math.sqrt(mu / r)
    if plane == "xy":
        return [r, 0.0, 0.0, 0.0, v, 0.0]
    if plane == "yz":
        return [0.0, r, 0.0, 0.0, 0.0, v]
    return [0.0, 0.0, r, v, 0.0, 0.0]


def conic_state(a, e, i, raan, argp, nu, mu):
    """Cartesian state on a conic (a < 0 for hyperbolas), by the perifocal formulas."""
    p = a * (1.0 - e * e)
    r = p / (1.0 + e * math.cos(nu))
    w = math.sqrt(mu / p)
    rp = (r * math.cos(nu), r * math.sin(nu))
    vp = (-w * math.sin(nu), w * (e + math.cos(nu)))
    cO, sO, ci, si, cw, sw = math.cos(raan), math.sin(raan), math.cos(i), math.sin(i), math.cos(argp), math.sin(argp)
    m = [[cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci],
         [sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci],
         [sw * si, cw * si]]
    return [m[k][0] * rp[0] + m[k][1] * rp[1] for k in range(3)] + [m[k][0] * vp[0] + m[k][1] * vp[1] for k in range(3)]


def mean_anomaly(e, nu):
    if e < 1.0:
        E = 2.0 * math.atan(math.sqrt((1 - e) / (1 + e)) * math.tan(nu / 2))
        return E - e * math.sin(E)
    H = 2.0 * math.atanh(math.sqrt((e - 1) / (e + 1)) * math.tan(nu / 2))
    return e * math.sinh(H) - H


def conic_arc(a, e, i, raan, argp, nu0, nu1, mu, turns=0):
    """Both ends of an arc and its time of flight (whole `turns` added on ellipses)."""
    n = math.sqrt(mu / abs(a) ** 3)
    dt = (mean_anomaly(e, nu1) - mean_anomaly(e, nu0)) / n + turns * TWO_PI / n
    return conic_state(a, e, i, raan, argp, nu0, mu), conic_state(a, e, i, raan, argp, nu1, mu), dt


def in_units(state, dt, mu, length, tunit):
    """The problem posed in units where a length unit is 1/`length` and a time unit 1/`tunit`."""
    speed = length / tunit
    return ([x * length for x in state[:3]] + [x * speed for x in state[3:]],
            dt * tunit, mu * length ** 3 / tunit ** 2)


# Units: powers of two in length (even and odd exponents) and time, and decimal ones.
UNITS = [("L2^2", 4.0, 1.0), ("L2^-7", 2.0 ** -7, 1.0), ("T2^5", 1.0, 32.0), ("L2^40T2^-20", 2.0 ** 40, 2.0 ** -20),
         ("L2^-301T2^-400", 2.0 ** -301, 2.0 ** -400), ("L2^200T2^33", 2.0 ** 200, 2.0 ** 33),
         ("L2^6T2^16", 64.0, 65536.0), ("L2^-9T2^-13", 2.0 ** -9, 2.0 ** -13), ("T2^-31", 1.0, 2.0 ** -31),
         ("km", 1e-3, 1.0), ("au-day", 1.0 / 1.495978707e11, 1.0 / 86400.0), ("m-s", 6378137.0, 806.8),
         ("L1e20T1e-30", 1e20, 1e-30)]

SHORT = [1e-16, 1e-13, 1e-10, 1e-7, 1e-5, 1e-3]
TIMES = [0.0, -0.0, 1.0, 2.0, 3.0, -1.0, -7.0, 0.5, 0.25, 2.0 ** -10, 2.0 ** 10, 100.0, 1e6, -2.0 ** 20]


def propagation_problems():
    """Named (state, dt, mu) problems: the structured families, then their other-unit forms."""
    out = []
    add = lambda name, s, dt, mu: out.append((name, [float(x) for x in s], float(dt), float(mu)))
    planar = {"circ": circular(1.0), "circ-yz": circular(1.0, plane="yz"), "circ-zx": circular(1.0, plane="zx"),
              "ell0.5": [1.0, 0.0, 0.0, 0.0, 0.5 ** 0.5, 0.0], "ell-1.2": [1.0, 0.0, 0.0, 0.0, 1.2, 0.0],
              "near-par-": [1.0, 0.0, 0.0, 0.0, math.sqrt(2.0) * (1 - 1e-9), 0.0],
              "near-par+": [1.0, 0.0, 0.0, 0.0, math.sqrt(2.0) * (1 + 1e-9), 0.0],
              "par": [1.0, 0.0, 0.0, 0.0, math.sqrt(2.0), 0.0], "hyp2": [1.0, 0.0, 0.0, 0.0, 2.0, 0.0],
              "hyp10": [1.0, 0.0, 0.0, 0.0, 10.0, 0.0], "radial-ell": [1.0, 0.0, 0.0, 0.5, 0.0, 0.0],
              "radial-in": [1.0, 0.0, 0.0, -0.5, 0.0, 0.0], "radial-hyp": [1.0, 0.0, 0.0, 3.0, 0.0, 0.0],
              "rest": [1.0, 0.0, 0.0, 0.0, 0.0, 0.0], "incl": [1.0, 0.0, 0.0, 0.0, 0.8, 0.6],
              "3d": [0.6, -0.7, 0.3, 0.5, 0.6, -0.4], "3d-hyp": [0.6, -0.7, 0.3, 1.5, 1.6, -0.4],
              "diag": [1.0, 1.0, 1.0, -0.5, 0.5, 0.0]}
    tilt = lambda s, c=math.cos(0.3), n=math.sin(0.3): [s[0], c * s[1] - n * s[2], n * s[1] + c * s[2],
                                                          s[3], c * s[4] - n * s[5], n * s[4] + c * s[5]]
    for name, s in planar.items():
        for k, dt in enumerate(TIMES):
            add(f"{name}/t{k}", s, dt, 1.0)
            add(f"{name}-tilted/t{k}", tilt(s), dt, 1.0)
    for k in (1, 2, 7):  # whole and half turns of the circle
        add(f"circ/turns{k}", planar["circ"], k * TWO_PI, 1.0)
        add(f"circ/half{k}", planar["circ"], (k - 0.5) * TWO_PI, 1.0)
        add(f"circ/back-turns{k}", planar["circ"], -k * TWO_PI, 1.0)
    # Elliptic, hyperbolic, near-parabolic arcs built from elements, short ones both ways.
    conics = [(1.0, 0.0), (1.0, 0.3), (2.0, 0.9), (1.0, 0.999), (-1.0, 1.001), (-1.0, 1.5), (-0.01, 30.0)]
    for a, e in conics:
        s = conic_state(a, e, 0.4, 1.1, 0.7, 0.3, 1.0)
        period = TWO_PI * abs(a) ** 1.5
        for f in SHORT + [0.01, 0.37, 1.0, 10.0]:
            add(f"conic{a},{e}/f{f}", s, f * period, 1.0)
            add(f"conic{a},{e}/f-{f}", s, -f * period, 1.0)
    # Free flight: negligible gravity, huge radii.
    for mu in (1e-40, 2.0 ** -100, 1e-300):
        for dt in (1.0, 3.5, -2.0, 1e6):
            add(f"free-mu{mu}/dt{dt}", [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], dt, mu)
            add(f"free3d-mu{mu}/dt{dt}", [0.3, -1.0, 0.2, 0.1, 0.7, -0.4], dt, mu)
    for r in (1e6, 1e9, 1e12, 1e15, 2.0 ** 40):
        for dt in (0.5, 1.0, math.pi, -3.0, 1e3):
            add(f"huge-r{r}/circ/dt{dt}", circular(r), dt, 1.0)
            add(f"huge-r{r}/unit-speed/dt{dt}", [r, 0.0, 0.0, 0.0, 1.0, 0.0], dt, 1.0)
    # Hyperbolas through a close periapsis, inbound, aimed near the centre.
    for s in (30.0, 100.0, 1e3, 1e4, 1e5, 1e6):
        for b in (1e-4, 1e-6, 1e-8, 1e-10):
            phi = math.asin(b)
            state = [1.0, 0.0, 0.0, -s * math.cos(phi), s * math.sin(phi), 0.0]
            for d in (0.5, 1.0, 2.0, 10.0, 1e3, 1e6):
                add(f"close-s{s}-b{b}/D{d}", state, d / s, 1.0)
    # Extreme hyperbolas over very long times.
    for s in (1e12, 1e15, 1e30, 1e60):
        for d in (1e10, 1e20, 1e30, 1e40, 1e81, 1e140):
            add(f"extreme-s{s}/D{d}", [1.0, 0.0, 0.0, 0.0, s, 0.0], d / s, 1.0)
            add(f"extreme-radial-s{s}/D{d}", [1.0, 0.0, 0.0, s, 0.0, 0.0], d / s, 1.0)
    # The issue-quoted arcs.
    add("quoted/backward-short", [0.059938910724548954, -0.09904790856769478, -0.018077389960555253,
                                  1.6148334296211322, 1.8383259338004758, -3.175118121267882], -3.0790992006589863e-09, 1.0)
    add("quoted/close-1e4", [1, 0, 0, -9999.999999999998, 0.00017453292711418352, 0], 100.0, 1.0)
    add("quoted/close-1e5", [1, 0, 0, -99999.99999999999, 0.0017453292711418352, 0], 0.1, 1.0)
    add("quoted/close-1e5-units", [1e6, 0, 0, -3.162277660168379, 5.5192157637697856e-08, 0], 316227766.0168379, 1.0)
    add("quoted/extreme-1e30", [1, 0, 0, 0, 1e30, 0], 1e81, 1.0)
    add("quoted/extreme-1e12", [1, 0, 0, 1e12, 0, 0], 1e18, 1.0)
    # The same problems in other units.
    base = [p for p in out if p[0].split("/")[0] in (
        "circ", "ell-1.2", "near-par+", "hyp10", "3d", "3d-hyp", "radial-ell", "conic1.0,0.3", "conic-1.0,1.5",
        "conic1.0,0.999", "close-s1000.0-b1e-08", "free3d-mu1e-40", "huge-r1000000000000.0", "extreme-s1000000000000000.0")
        or p[0].startswith("quoted")]
    for uname, length, tunit in UNITS:
        for name, s, dt, mu in base:
            add(f"{uname}:{name}", *in_units(s, dt, mu, length, tunit))
    return out


def random_arcs(count, seed):
    """Arcs on random conics from 1e-10 of a turn to ten turns, both ways (a hyperbola's turn: 2 pi / n)."""
    rng = np.random.default_rng(seed)
    out = []
    for k in range(count):
        kind = k % 4
        if kind < 2:
            a, e = float(rng.uniform(0.5, 3.0)), float(rng.uniform(0.0, 0.99))
        elif kind == 2:
            a, e = -float(rng.uniform(0.2, 3.0)), float(rng.uniform(1.01, 5.0))
        else:  # near-parabolic, either side
            e = 1.0 + float(rng.choice([-1.0, 1.0])) * 10.0 ** float(rng.uniform(-9, -3))
            a = float(rng.uniform(0.5, 2.0)) / (1.0 - e)
        i, raan, argp = (float(x) for x in rng.uniform(0.0, math.pi, 3))
        nu = float(rng.uniform(-1.0, 1.0)) * (math.pi if e < 1.0 else 0.9 * math.acos(-1.0 / e))
        turn = TWO_PI * abs(a) ** 1.5
        dt = float(rng.choice([-1.0, 1.0])) * 10.0 ** float(rng.uniform(-10.0, 1.0)) * turn
        out.append((f"arc{seed}/{k}", conic_state(a, e, i, raan, argp, nu, 1.0), dt, 1.0))
    return out


def random_close_passages(count, seed):
    """Inbound hyperbolas of random speed and impact parameter, through periapsis and beyond."""
    rng = np.random.default_rng(seed)
    out = []
    for k in range(count):
        speed, b = 10.0 ** float(rng.uniform(1.0, 6.0)), 10.0 ** float(rng.uniform(-10.0, -2.0))
        phi, turn = math.asin(b), float(rng.uniform(0.0, TWO_PI))
        v = [-speed * math.cos(phi), speed * math.sin(phi)]
        state = [math.cos(turn), math.sin(turn), 0.0, math.cos(turn) * v[0] - math.sin(turn) * v[1],
                 math.sin(turn) * v[0] + math.cos(turn) * v[1], 0.0]
        out.append((f"close{seed}/{k}", state, 10.0 ** float(rng.uniform(-0.5, 6.0)) / speed, 1.0))
    return out


def random_problems(count, seed):
    rng = np.random.default_rng(seed)
    out = []
    for k in range(count):
        r = rng.normal(size=3)
        v = rng.normal(size=3) * rng.choice([0.3, 0.8, 1.2])
        dt = float(rng.uniform(-20.0, 20.0)) * float(rng.choice([1e-6, 1e-2, 1.0]))
        out.append((f"random{seed}/{k}", r.tolist() + v.tolist(), dt, 1.0))
    return out


# ---------------------------------------------------------------------------
# Families


def record_propagation(rec, ox, scalar, bulk):
    states = np.array([p[1] for p in bulk])
    times = np.array([p[2] for p in bulk])
    names = [p[0] for p in bulk]
    for fname in ("propagate_lagrangian", "propagate_universal", "propagate_keplerian",
                  "propagate_lagrangian_with_stm", "state_transition_matrix_lagrangian"):
        fn = getattr(ox, fname)
        for name, s, dt, mu in scalar:
            rec.call(fname, name, fn, s, dt, mu)
    # Batches share one mu: group the problems by it, mixing every family within a group.
    by_mu = defaultdict(list)
    for i, p in enumerate(bulk):
        by_mu[p[3]].append(i)
    for fname in ("propagate_lagrangian_batch", "propagate_universal_batch", "propagate_keplerian_batch",
                  "propagate_lagrangian_with_stm_batch"):
        fn = getattr(ox, fname)
        for mu, idx in by_mu.items():
            for workers in (1, 3):
                rec.batch(fname, f"mu{fhex(mu)}", fn, [states[idx], times[idx]], [mu], workers,
                          names=[names[i] for i in idx])
    grids = [np.array([0.0, 1.0, 2.0, 4.0, -1.0, 0.5, 1e-10, 100.0]), np.array([3.0, 3.0, 2.0, 0.0, -5.0]),
             np.linspace(-10.0, 10.0, 41), np.array([0.0, TWO_PI, 2 * TWO_PI, math.pi, 1e-16, -1e-16])]
    grid_states = [p for p in scalar if p[3] == 1.0 and p[0].endswith("/t0")]
    for name, s, _, mu in grid_states:
        for g, grid in enumerate(grids):
            for workers in (1, 3):
                rec.call("propagate_lagrangian_grid", f"{name}/g{g}/w{workers}", ox.propagate_lagrangian_grid,
                         s, grid, mu, workers=workers)
    # Each family's own times as one grid from its state (close passages, extreme hyperbolas, short arcs, ...).
    families = defaultdict(list)
    for name, s, dt, mu in scalar:
        families[(tuple(s), mu)].append((name, dt))
    for (s, mu), members in families.items():
        if len(members) >= 3:
            grid = np.array([0.0] + [dt for _, dt in members])
            for workers in (1, 3):
                rec.call("propagate_lagrangian_grid", f"{members[0][0]}/own/w{workers}", ox.propagate_lagrangian_grid,
                         list(s), grid, mu, workers=workers)


def record_dynamics(rec, ox, problems):
    """The two-body right-hand side and its adaptive integration, on a structured subset."""
    for name, s, dt, mu in problems:
        rec.call("kepler_rhs", name, ox.kepler_rhs, s, mu)
        if abs(dt) <= 100.0:
            rec.call("propagate_kepler_dynamics", name, ox.propagate_kepler_dynamics, s, dt, mu)
            rec.call("propagate_kepler_dynamics_with_stm", name, ox.propagate_kepler_dynamics_with_stm, s, dt, mu)
    short = [p for p in problems if p[3] == 1.0 and abs(p[2]) <= 100.0]
    states, times = np.array([p[1] for p in short]), np.array([p[2] for p in short])
    names = [p[0] for p in short]
    for workers in (1, 3):
        rec.batch("kepler_rhs_batch", "mu1", ox.kepler_rhs_batch, [states], [1.0], workers, names=names)
        rec.batch("propagate_kepler_dynamics_batch", "mu1", ox.propagate_kepler_dynamics_batch, [states, times], [1.0],
                  workers, names=names)
        rec.batch("propagate_kepler_dynamics_with_stm_batch", "mu1", ox.propagate_kepler_dynamics_with_stm_batch,
                  [states, times], [1.0], workers, names=names)


def record_reynolds(rec, ox):
    arcs = []
    for a, e in [(1.0, 0.0), (1.0, 0.1), (1.0, 0.6), (3.0, 0.95), (-1.0, 1.2), (-2.0, 3.0), (-0.5, 1.0001)]:
        for i, raan, argp in [(0.0, 0.0, 0.0), (0.5, 1.0, 2.0), (math.pi / 2, 0.0, 0.0), (3.0, -1.0, 0.4)]:
            for nu0, nu1 in [(0.0, 0.5), (0.2, 2.0), (-1.0, 1.0), (0.1, 0.1 + 1e-8), (1.5, 1.5 + 1e-4), (2.0, 0.3)]:
                if e >= 1.0 and max(abs(nu0), abs(nu1)) >= math.acos(-1.0 / e):
                    continue
                turns = [0, 1, 3] if e < 1.0 else [0]
                for k in turns:
                    arcs.append((f"a{a},e{e},i{i},O{raan},w{argp},nu{nu0}->{nu1},k{k}",
                                 *conic_arc(a, e, i, raan, argp, nu0, nu1, 1.0, k), 1.0))
    for r in (1e6, 1e12, 2.0 ** 40):
        s0 = circular(r)
        arcs.append((f"huge-r{r}/circ-quarter", s0, conic_state(r, 0.0, 0.0, 0.0, 0.0, math.pi / 2, 1.0),
                     math.pi / 2 * r ** 1.5, 1.0))
    more = []
    for name, s0, s1, dt, mu in arcs[:40]:
        for uname, length, tunit in UNITS:
            u0, udt, umu = in_units(s0, dt, mu, length, tunit)
            u1 = in_units(s1, dt, mu, length, tunit)[0]
            more.append((f"{uname}:{name}", u0, u1, udt, umu))
    for name, s0, s1, dt, mu in arcs + more:
        rec.call("state_transition_matrix_reynolds", name, ox.state_transition_matrix_reynolds, s0, s1, dt, mu)


def record_mima(rec, ox):
    rng = np.random.default_rng(44)
    unit = lambda v: (np.asarray(v) / np.linalg.norm(v)).tolist()
    pairs = {"equal": ([0.1, 0.0, 0.0], [0.1, 0.0, 0.0]), "opposite": ([0.1, 0.0, 0.0], [-0.1, 0.0, 0.0]),
             "orthogonal": ([0.1, 0.0, 0.0], [0.0, 0.1, 0.0]), "parallel": ([0.1, 0.0, 0.0], [0.3, 0.0, 0.0]),
             "equal-mag": ([0.06, 0.08, 0.0], [0.0, 0.0, 0.1]), "tangential": ([0.0, 0.1, 0.0], [0.0, 0.1, 0.0]),
             "zero": ([0.0, 0.0, 0.0], [0.0, 0.0, 0.0]), "one-zero": ([0.1, 0.0, 0.0], [0.0, 0.0, 0.0]),
             "subnormal": ([5e-324, 0.0, 0.0], [0.0, 1e-310, 0.0]), "tiny": ([1e-170, 0.0, 0.0], [0.0, 0.0, 0.0]),
             "small": ([1e-10, 0.0, 0.0], [0.0, 0.0, 0.0]), "huge": ([1e150, 0.0, 0.0], [0.0, 1e150, 0.0]),
             "huger": ([1e300, 0.0, 0.0], [0.0, 0.0, 1e300]),
             "random": (rng.normal(size=3).tolist(), rng.normal(size=3).tolist())}
    problems = []  # (name, state, dv1, dv2, T, thrust, ve, mu)
    add = lambda *p: problems.append(p)
    for r in (1.0, 1e6, 1e9, 2.0 ** 40, 1e12, 1e15):
        vc = math.sqrt(1.0 / r)
        for pname, (d1, d2) in pairs.items():
            for T in (0.5, 1.0, 2.0, math.pi):
                add(f"circ-r{r}/{pname}/T{T}", circular(r), d1, d2, T, 0.3, 3.0, 1.0)
                if r != 1.0:  # impulses in proportion to the orbit's speed
                    add(f"circ-r{r}/{pname}-scaled/T{T}", circular(r), [x * vc for x in d1], [x * vc for x in d2], T,
                        0.3, 3.0, 1.0)
    for mu in (1e-40, 2.0 ** -100, 1e-300):
        for pname in ("equal", "opposite", "orthogonal", "parallel", "random"):
            for T in (0.5, 2.0, math.pi):
                add(f"free-mu{mu}/{pname}/T{T}", [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], *pairs[pname], T, 0.3, 3.0, mu)
    # Short arcs on a curved orbit, every pair.
    s = [0.08862415318648387, -1.3789525686267714, -0.784477760944179, -0.1943120024164119, 0.6142358178612969,
         1.2301126717026638]
    for f in SHORT + [1e-2, 0.3]:
        for pname in ("equal", "opposite", "orthogonal", "parallel", "equal-mag", "random", "zero"):
            d1, d2 = pairs[pname]
            add(f"short-{f}/{pname}", s, [x * 1e-2 for x in d1], [x * 1e-2 for x in d2], f, 0.3, 3.0, 1.0)
    # Mirror-symmetric pairs on the unit circle: reflection, and reflection with reversal.
    for T in (1e-3, 0.1, 1.0, 2.0, 5.0):
        for a, b in [(0.0, 0.1), (0.1, 0.0), (0.07, 0.07), (-0.1, 0.02)]:
            d1 = [a, b, 0.0]
            rT, tT = (math.cos(T), math.sin(T)), (-math.sin(T), math.cos(T))
            refl = [a * rT[0] - b * tT[0], a * rT[1] - b * tT[1], 0.0]
            add(f"mirror/a{a},b{b}/T{T}", circular(1.0), d1, refl, T, 0.3, 3.0, 1.0)
            add(f"mirror-rev/a{a},b{b}/T{T}", circular(1.0), d1, [-x for x in refl], T, 0.3, 3.0, 1.0)
    # The quoted cases.
    add("quoted/free-1e9", [1e9, 0, 0, 0, math.sqrt(1e-9), 0], [1, 0, 0], [0, 1, 0], 2.0, 0.3, 3.0, 1.0)
    q = [-0.00023281154169519811, 0.000735935948075132, 0.0014738380748306663]
    add("quoted/equal-parallel", s, q, q, 0.00014641551392131788, 0.3, 3.0, 1.0)
    add("quoted/nan", [1e-100, 0, 0, 0, 1e50, 0], [1e-115, 0, 0], [0, 0, 0], 1e-140, 1e-200, 1.0, 1.0)
    add("quoted/inf", [1e-100, 0, 0, 0, 1e50, 0], [1e-115, 0, 0], [0, 0, 0], 1e-140, 1e-100, 1.0, 1.0)
    add("quoted/tiny", [1, 0, 0, 0, 1, 0], [1e-170, 0, 0], [0, 0, 0], 1.0, 0.1, 1.0, 1.0)
    add("quoted/small", [1, 0, 0, 0, 1, 0], [1e-10, 0, 0], [0, 0, 0], 1.0, 0.1, 1.0, 1.0)
    # Some of them in other units (thrust an acceleration, ve a speed).
    base = problems[::17]
    for uname, length, tunit in UNITS:
        for name, st, d1, d2, T, thrust, ve, mu in base:
            speed = length / tunit
            ust, uT, umu = in_units(st, T, mu, length, tunit)
            add(f"{uname}:{name}", ust, [x * speed for x in d1], [x * speed for x in d2], uT,
                thrust * length / tunit ** 2, ve * speed, umu)
    for k in range(1200):  # equal, opposite and orthogonal equal-magnitude impulses on short random arcs
        st, d = rng.normal(size=6).tolist(), (rng.normal(size=3) * 10.0 ** float(rng.uniform(-4, -1))).tolist()
        normal = np.cross(d, st[3:])
        normal = (normal * (np.linalg.norm(d) / np.linalg.norm(normal))).tolist()
        other = [d, [-x for x in d], normal][k % 3]
        add(f"random-short/{k}", st, d, other, 10.0 ** float(rng.uniform(-16, -1)), 0.3, 3.0, 1.0)
    for k in range(800):
        st = rng.normal(size=6).tolist()
        add(f"random/{k}", st, (rng.normal(size=3) * 0.05).tolist(), (rng.normal(size=3) * 0.05).tolist(),
            float(rng.uniform(0.01, 5.0)), 0.3, 3.0, 1.0)

    for p in problems:
        name, st, d1, d2, T, thrust, ve, mu = p
        rec.call("mima2", name, ox.mima2, st, d1, d2, T, thrust, ve, mu)
        rec.call("mima", name, ox.mima, d1, d2, T, thrust, ve)
    # Batches share thrust, ve and mu: group by them.
    groups = defaultdict(list)
    for p in problems:
        groups[(p[5], p[6], p[7])].append(p)
    for (thrust, ve, mu), ps in groups.items():
        cols = [np.array([p[k] for p in ps]) for k in (1, 2, 3, 4)]
        rows = [p[0] for p in ps]
        key = f"th{fhex(thrust)},ve{fhex(ve)},mu{fhex(mu)}"
        for workers in (1, 3):
            rec.batch("mima2_batch", key, ox.mima2_batch, cols, [thrust, ve, mu], workers, names=rows)
            rec.batch("mima_batch", key, ox.mima_batch, cols[1:], [thrust, ve], workers, names=rows)


def record_lambert(rec, ox):
    rng = np.random.default_rng(7)
    problems = []
    for r2 in ([0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [-1.0, 1e-8, 0.0], [1.0, 0.0, 0.0], [2.0, 0.0, 0.0],
               [0.0, 0.0, 1.5], [0.3, 0.9, 0.2], [1e6, 1e6, 0.0], [-0.5, -0.5, 0.7]):
        for t in (0.1, 1.0, 2.0, math.pi, 10.0, 30.0, 1e-6):
            problems.append((f"r2{r2}/t{t}", [1.0, 0.0, 0.0], r2, t, 1.0))
    for k in range(60):
        problems.append((f"random/{k}", rng.normal(size=3).tolist(), rng.normal(size=3).tolist(),
                         float(rng.uniform(0.1, 20.0)), 1.0))
    base = problems[::9]
    for uname, length, tunit in UNITS:
        for name, r1, r2, t, mu in base:
            problems.append((f"{uname}:{name}", [x * length for x in r1], [x * length for x in r2], t * tunit,
                             mu * length ** 3 / tunit ** 2))
    for name, r1, r2, t, mu in problems:
        for cw in (False, True):
            for revs in (0, 2):
                rec.call("LambertProblem", f"{name}/cw{cw}/n{revs}", ox.LambertProblem, r1, r2, t, mu,
                         clockwise=cw, maximum_revolutions=revs)
    groups = defaultdict(list)
    for p in problems:
        groups[p[4]].append(p)
    for mu, ps in groups.items():
        cols = [np.array([p[k] for p in ps]) for k in (1, 2, 3)]
        for workers in (1, 3):
            for cw, revs in ((False, 2), (True, 0)):
                rec.batch("lambert_problem_batch", f"mu{fhex(mu)}/cw{cw}/n{revs}", ox.lambert_problem_batch, cols,
                          [mu, cw, revs], workers, names=[p[0] for p in ps])


def record_elements(rec, ox):
    rng = np.random.default_rng(11)
    states = [(n, s, mu) for n, s, dt, mu in propagation_problems() if "/t0" in n or n.startswith("free")]
    states += [(f"random/{k}", rng.normal(size=6).tolist(), 1.0) for k in range(100)]
    elements = []
    for a in (1.0, 7e6, -2.0, 1e15):
        for e in ((0.0, 1e-12, 0.3, 0.99) if a > 0 else (1.5, 1.0000001, 50.0)):
            for i in (0.0, 1e-12, 0.5, math.pi / 2, math.pi, 3.0):
                for nu in (0.0, 1.0, -2.0, math.pi):
                    elements.append((f"a{a},e{e},i{i},nu{nu}", [a, e, i, 1.0, 0.5, nu], 1.0))
    mees = [(f"mee{k}", [float(rng.uniform(0.5, 3.0)), *rng.uniform(-0.5, 0.5, 4).tolist(), float(rng.uniform(-7, 7))], 1.0)
            for k in range(80)]
    mees += [("mee-axis", [1.0, 0.0, 0.0, 0.0, 0.0, 0.0], 1.0), ("mee-pole", [1.0, 0.1, 0.0, 1e300, 0.0, 1.0], 1.0)]
    # (function, rows, whether it takes mu, whether it takes the retrograde flag)
    plan = [("cartesian_to_classical", states, True, False), ("cartesian_to_modified_equinoctial", states, True, True),
            ("cartesian_to_modified_equinoctial_jacobian", states, True, True),
            ("classical_to_cartesian", elements, True, False), ("classical_to_modified_equinoctial", elements, False, True),
            ("modified_equinoctial_to_classical", mees, False, True), ("modified_equinoctial_to_cartesian", mees, True, True),
            ("modified_equinoctial_to_cartesian_jacobian", mees, True, True)]
    for fname, rows, takes_mu, takes_flag in plan:
        fn, batch = getattr(ox, fname), getattr(ox, fname + "_batch")
        for retro in ((False, True) if takes_flag else (None,)):
            flag = () if retro is None else (retro,)
            suffix = "/retro" if retro else ""
            groups = defaultdict(list)
            for name, x, mu in rows:
                mus = (mu,) if takes_mu else ()
                rec.call(fname, name + suffix, fn, x, *mus, *flag)
                groups[mus].append((name, x))
            for mus, rs in groups.items():
                for workers in (1, 3):
                    rec.batch(fname + "_batch", f"{enc(list(mus))}{suffix}", batch, [np.array([r[1] for r in rs])],
                              [*mus, *flag], workers, names=[r[0] for r in rs])


def record_anomalies(rec, ox):
    angles = [0.0, -0.0, 1e-300, 1e-16, 1e-8, 0.5, 1.0, math.pi / 2, math.pi, -math.pi, 3.0, TWO_PI, -TWO_PI, 10.0,
              -100.0, 1e6, 1e15, 50.0, -50.0, 700.0]
    elliptic = [0.0, 1e-12, 0.1, 0.5, 0.9, 0.99, 0.999999, 1.0 - 2.0 ** -52]
    hyperbolic = [1.0 + 2.0 ** -52, 1.000001, 1.01, 1.5, 3.0, 10.0, 1e6]
    fnames = [n for n in dir(ox) if n.endswith("_anomaly") or n.endswith("_mean") or n.endswith("_true")]
    fnames = sorted(n for n in fnames if callable(getattr(ox, n)))
    for fname in fnames:
        hyper = "hyperbolic" in fname or "gudermannian" in fname
        eccs = hyperbolic + [0.5] if hyper else elliptic + [1.5]
        fn = getattr(ox, fname)
        for e in eccs:
            for x in angles:
                rec.call(fname, f"e{fhex(e)}/x{fhex(x)}", fn, x, e)
            for workers in (1, 3):
                rec.batch(fname + "_batch", f"e{fhex(e)}", getattr(ox, fname + "_batch"), [np.array(angles)], [e], workers)


def record_kepler_equations(rec, ox):
    anomalies = [0.0, 1e-8, 0.5, -1.0, math.pi, 3.0, 10.0, -40.0]
    for kind, eccs in (("elliptic", [0.0, 0.3, 0.99, 1.0 - 2.0 ** -52, 1.5]), ("hyperbolic", [1.0 + 2.0 ** -52, 1.5, 10.0, 0.5])):
        for x in anomalies:
            for e in eccs:
                for m in dict.fromkeys((0.0, 1.0, -x)):
                    rec.call(f"{kind}_kepler_residual", f"{fhex(x)},{fhex(m)},{fhex(e)}",
                             getattr(ox, f"{kind}_kepler_residual"), x, m, e)
                rec.call(f"{kind}_kepler_derivative", f"{fhex(x)},{fhex(e)}", getattr(ox, f"{kind}_kepler_derivative"), x, e)
                rec.call(f"{kind}_kepler_second_derivative", f"{fhex(x)},{fhex(e)}",
                         getattr(ox, f"{kind}_kepler_second_derivative"), x, e)
    # The difference and universal forms take an orbit's quantities: (a, r0, sigma0 = r0.v0 / sqrt(mu), mu).
    orbits = [(1.0, 1.0, 0.0, 1.0), (2.0, 1.0, 0.3, 1.0), (1.0, 0.5, -0.2, 1.0), (-1.0, 1.0, 0.5, 1.0),
              (-0.01, 1.0, -3.0, 1.0), (1e12, 1e12, 0.0, 1.0), (7e6, 7e6, 1e3, 3.986004418e14), (0.0, 1.0, 0.0, 1.0)]
    deltas = [0.0, 1e-12, 1e-4, 0.5, 2.0, -1.0, TWO_PI, 30.0]
    for a, r0, sigma0, mu in orbits:
        kind = "elliptic" if a > 0 else "hyperbolic"
        root = math.sqrt(abs(a))
        for d in deltas:
            tag = f"a{fhex(a)},r{fhex(r0)},s{fhex(sigma0)}/d{fhex(d)}"
            for m in dict.fromkeys((0.0, d, 1.0)):
                rec.call(f"{kind}_difference_residual", f"{tag}/m{fhex(m)}", getattr(ox, f"{kind}_difference_residual"),
                         d, m, sigma0, root, a, r0)
            for part in ("derivative", "second_derivative"):
                rec.call(f"{kind}_difference_{part}", tag, getattr(ox, f"{kind}_difference_{part}"), d, sigma0, root, a, r0)
            alpha = 1.0 / a if a != 0.0 else 0.0
            vr0 = sigma0 * math.sqrt(mu) / r0
            for t in (0.0, 1.0, -2.0):
                rec.call("universal_kepler_residual", f"{tag}/t{fhex(t)}", ox.universal_kepler_residual,
                         d * root, t, r0, vr0, alpha, mu)
            for part in ("derivative", "second_derivative"):
                rec.call(f"universal_kepler_{part}", tag, getattr(ox, f"universal_kepler_{part}"), d * root, r0, vr0, alpha, mu)
    values = [0.0, -0.0, 1e-300, -1e-300, 1e-10, -1e-10, 0.1, -0.1, 1.0, -1.0, (TWO_PI) ** 2, (2 * TWO_PI) ** 2,
              math.pi ** 2, 50.0, -50.0, 1e4, -1e4, 1e6, -1e6, 1e300, -1e300, 2.0 ** -20, 4.0 * math.pi ** 2 * 9]
    for fname in ("stumpff_c", "stumpff_s"):
        for x in values:
            rec.call(fname, fhex(x), getattr(ox, fname), x)
        for workers in (1, 3):
            rec.batch(fname + "_batch", "values", getattr(ox, fname + "_batch"), [np.array(values)], [], workers)


def record_transfers(rec, ox):
    radii = [1.0, 2.0, 0.5, 1.0 + 1e-12, 11.94, 15.58, 100.0, 1e-300, 1e300, 7e6]
    pairs = [(a, b) for a in radii for b in radii]
    for a, b in pairs:
        rec.call("hohmann", f"{fhex(a)},{fhex(b)}", ox.hohmann, a, b, 1.0)
        for rb in (3.0, 20.0, a, 1e6):
            rec.call("bielliptic", f"{fhex(a)},{fhex(b)},{fhex(rb)}", ox.bielliptic, a, b, rb, 1.0)
    for workers in (1, 3):
        cols = [np.array([p[0] for p in pairs]), np.array([p[1] for p in pairs])]
        rec.batch("hohmann_batch", "pairs", ox.hohmann_batch, cols, [1.0], workers)
        rec.batch("bielliptic_batch", "pairs", ox.bielliptic_batch, cols + [np.full(len(pairs), 20.0)], [1.0], workers)
    vin = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.6, 0.8, 0.0], [1.0, 1e-9, 0.0], [0.0, 0.0, 0.0],
           [3.0, -4.0, 12.0]]
    combos = [(a, b) for a in vin for b in vin]
    for fname in ("flyby_constraints", "flyby_constraints_jacobian", "flyby_delta_v"):
        fn = getattr(ox, fname)
        for a, b in combos:
            for mu, rp in ((1.0, 1.0), (1.0, 0.1), (1e-300, 1.0)):
                rec.call(fname, f"{a}->{b}/mu{mu},rp{rp}", fn, a, b, mu, rp)
        for workers in (1, 3):
            rec.batch(fname + "_batch", "combos", getattr(ox, fname + "_batch"),
                      [np.array([c[0] for c in combos]), np.array([c[1] for c in combos])], [1.0, 1.0], workers)
    rows = [(a, b, rp, beta) for a in vin for b in vin[:3] for rp, beta in ((2.0, 0.3), (1.0, -1.0), (1e3, 3.0))]
    for a, b, rp, beta in rows:
        rec.call("flyby_outgoing_velocity", f"{a},{b},{rp},{beta}", ox.flyby_outgoing_velocity, a, b, rp, beta, 1.0)
    for workers in (1, 3):
        rec.batch("flyby_outgoing_velocity_batch", "rows", ox.flyby_outgoing_velocity_batch,
                  [np.array([r[k] for r in rows]) for k in range(4)], [1.0], workers)


def record_encodings(rec, ox):
    directs = [[1.0, 2.0, 3.0], [1.0, 1.0], [0.5], [1e-300, 1.0, 1e300], [0.0, 1.0], [2.0 ** -10, 2.0 ** 10, 7.0]]
    for k, d in enumerate(directs):
        rec.call("direct_to_alpha", f"d{k}", ox.direct_to_alpha, d)
        for tmax in (10.0, 6.0, 1.0):
            rec.call("direct_to_eta", f"d{k}/max{tmax}", ox.direct_to_eta, d, tmax)
    alphas = [[0.1, 0.5], [0.0, 1.0], [-2.0, 3.0], [0.5, 0.5, 0.5], [1e-300, 700.0]]
    etas = [[0.2, 0.5], [0.0, 1.0], [1.0, 1.0], [0.5, 0.5, 0.5], [1e-16, 0.999]]
    for k, a in enumerate(alphas):
        for total in (3.0, 1.0, 0.0):
            rec.call("alpha_to_direct", f"a{k}/T{total}", ox.alpha_to_direct, a, total)
    for k, e in enumerate(etas):
        for tmax in (5.0, 1.0):
            rec.call("eta_to_direct", f"e{k}/max{tmax}", ox.eta_to_direct, e, tmax)
    rng = np.random.default_rng(5)
    for workers in (1, 3):
        d = rng.uniform(0.1, 3.0, (20, 3))
        rec.batch("direct_to_alpha_batch", "r", ox.direct_to_alpha_batch, [d], [], workers)
        rec.batch("direct_to_eta_batch", "r", ox.direct_to_eta_batch, [d], [10.0], workers)
        rec.batch("alpha_to_direct_batch", "r", ox.alpha_to_direct_batch, [rng.uniform(-1, 1, (20, 3))], [5.0], workers)
        rec.batch("eta_to_direct_batch", "r", ox.eta_to_direct_batch, [rng.uniform(0, 1, (20, 3))], [5.0], workers)


def record_planets(rec, ox):
    leo = [7e6, 0.0, 0.0, 0.0, 7.5e3, 0.0]
    ell = [7.2e6, -1.1e6, 3.0e5, 1.2e3, 7.1e3, 2.4e3]
    hyp = [7e6, 0.0, 0.0, 0.0, 12e3, 1e3]
    makers = [("state-leo", "keplerian_from_state", (0.0, leo, ox.MU_EARTH)),
              ("state-ell", "keplerian_from_state", (123.25, ell, ox.MU_EARTH)),
              ("state-hyp", "keplerian_from_state", (-3.0, hyp, ox.MU_EARTH)),
              ("state-unit", "keplerian_from_state", (0.0, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)),
              ("state-free", "keplerian_from_state", (0.0, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1e-300)),
              ("state-huge", "keplerian_from_state", (0.5, circular(1e15, ox.MU_SUN), ox.MU_SUN)),
              ("state-close", "keplerian_from_state", (0.0, [1.0, 0.0, 0.0, -9999.999999999998, 0.00017453292711418352, 0.0], 1.0)),
              ("state-extreme", "keplerian_from_state", (0.0, [1.0, 0.0, 0.0, 0.0, 1e30, 0.0], 1.0)),
              ("state-short", "keplerian_from_state", (0.0, [0.059938910724548954, -0.09904790856769478,
                                                            -0.018077389960555253, 1.6148334296211322,
                                                            1.8383259338004758, -3.175118121267882], 1.0)),
              ("elements-ell", "keplerian_from_classical", (0.0, [7e6, 0.1, 0.2, 0.0, 0.0, 0.0], ox.MU_EARTH)),
              ("elements-incl", "keplerian_from_classical", (10.0, [1.5e11, 0.3, 3.0, 1.0, 2.0, 4.0], ox.MU_SUN)),
              ("elements-hyp", "keplerian_from_classical", (0.0, [-7e6, 1.5, 0.2, 0.3, 0.4, 0.5], ox.MU_EARTH)),
              ("elements-circ", "keplerian_from_classical", (0.0, [7e6, 0.0, 0.0, 0.0, 0.0, 0.0], ox.MU_EARTH))]
    epochs = np.array([0.0, -0.0, 1e-12, 0.5, 1.0, -1.0, 0.01, 40.0, -5000.0, 365.25, 1e4, 123.25, 2.0 ** -20])
    for name, factory, args in makers:
        make = getattr(ox.Planet, factory)
        rec.call("Planet." + factory, name, make, *args)
        try:
            p = make(*args)
        except Exception:
            continue
        ctx = [factory, enc(list(args))]
        for t in epochs:
            rec.call("Planet.state", f"{name}/{fhex(t)}", p.state, t)
            rec.call("Planet.period", f"{name}/{fhex(t)}", p.period, t)
            for rep in ("classical_true", "classical_mean", "modified_equinoctial", "modified_equinoctial_retrograde"):
                rec.call("Planet.elements", f"{name}/{fhex(t)}/{rep}", p.elements, t, rep)
        for workers in (1, 3):
            rec.batch("Planet.states", name, p.states, [epochs], [], workers, context=ctx)
            rec.batch("Planet.period_batch", name, p.period_batch, [epochs], [], workers, context=ctx)
            rec.batch("Planet.elements_batch", name, p.elements_batch, [epochs], ["classical_mean"], workers, context=ctx)


def record_legs(rec, ox):
    base = dict(departure_state=[1.0, 0.0, 0.0, 0.0, 1.0, 0.0], departure_mass=1.0,
                throttles=[[0.1, 0.2, 0.3], [0.5, -0.2, 0.1], [0.0, 0.0, 0.0]],
                arrival_state=[-0.2, 1.3, 0.05, -0.85, -0.1, 0.02], arrival_mass=0.9,
                time_of_flight=3.0, maximum_thrust=0.05, exhaust_velocity=1.5, mu=1.0, cut=0.5)
    rng = np.random.default_rng(9)
    variants = [("base", {})]
    for cut in (0.0, 0.25, 1.0):
        variants.append((f"cut{cut}", {"cut": cut}))
    variants += [("tof0", {"time_of_flight": 0.0}), ("free", {"mu": 1e-300}), ("huge-r", {
        "departure_state": circular(1e12), "arrival_state": circular(1e12, plane="yz")}),
        ("unit-throttles", {"throttles": [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, -1.0]]}),
        ("impulse", {"maximum_thrust": 1e300, "departure_mass": 1e-10, "cut": 1.0}),
        ("parabolic", {"departure_state": [2.0, 0.0, 0.0, 0.0, 1.0, 0.0], "throttles": [[0.0, 0.0, 0.0]], "cut": 1.0}),
        ("close-passage", {"departure_state": [1.0, 0.0, 0.0, -9999.999999999998, 0.00017453292711418352, 0.0],
                           "time_of_flight": 2e-4, "throttles": [[0.0, 0.0, 0.0], [0.1, 0.0, 0.0]]}),
        ("short", {"time_of_flight": 1e-9}), ("short-backward-cut", {"time_of_flight": 1e-6, "cut": 0.0})]
    for k in range(12):
        n = 1 + k % 5
        variants.append((f"random{k}", {"throttles": rng.uniform(-0.8, 0.8, (n, 3)).tolist(),
                                        "cut": float(rng.uniform()), "time_of_flight": float(rng.uniform(0.5, 6))}))
    for uname, length, tunit in UNITS:
        speed = length / tunit
        scale = lambda s: [x * length for x in s[:3]] + [x * speed for x in s[3:]]
        variants.append((uname, {"departure_state": scale(base["departure_state"]),
                                 "arrival_state": scale(base["arrival_state"]), "time_of_flight": 3.0 * tunit,
                                 "maximum_thrust": 0.05 * length / tunit ** 2, "exhaust_velocity": 1.5 * speed,
                                 "mu": length ** 3 / tunit ** 2}))
    methods = ["mismatch_constraints", "mismatch_jacobian", "throttle_constraints", "throttle_jacobian"]
    for cls_name in ("SimsFlanaganLeg", "SimsFlanaganAlphaLeg"):
        cls = getattr(ox, cls_name)
        legs, names, rows = [], [], []
        for name, change in variants:
            kw = {**base, **change}
            if cls_name == "SimsFlanaganAlphaLeg":
                n = len(kw["throttles"])
                kw["segment_durations"] = [kw["time_of_flight"] * (j + 1) / (n * (n + 1) / 2) for j in range(n)]
            rec.call(cls_name, name, cls, **kw)
            try:
                leg = cls(**kw)
            except Exception:
                continue
            legs.append(leg)
            names.append(name)
            rows.append(enc(kw))
            for m in methods:
                if hasattr(leg, m):
                    rec.call(f"{cls_name}.{m}", name, getattr(leg, m))
        for m in methods:
            if hasattr(cls, m + "_batch"):
                for workers in (1, 3):
                    rec.batch(f"{cls_name}.{m}_batch", "legs", getattr(cls, m + "_batch"), [legs], [], workers,
                              names=names, row_inputs=rows)
    for k in range(4):
        kw = {**base, "time_weights": [1.0 + j for j in range(3)], "cut": 0.25 * k}
        rec.call("SimsFlanaganAlphaLeg.from_time_weights", f"w{k}", ox.SimsFlanaganAlphaLeg.from_time_weights, **kw)


def record(out_path):
    import _orvex_native as ox
    print(f"_orvex_native from {ox.__file__}", file=sys.stderr)
    start = time.perf_counter()
    rec = Recorder()
    problems = propagation_problems()
    randoms = random_problems(4000, 1) + random_arcs(6000, 2) + random_close_passages(2000, 3)
    record_propagation(rec, ox, problems, problems + randoms)
    record_dynamics(rec, ox, [p for p in problems if ":" not in p[0] and "close" not in p[0]])
    record_reynolds(rec, ox)
    record_mima(rec, ox)
    record_lambert(rec, ox)
    record_elements(rec, ox)
    record_anomalies(rec, ox)
    record_kepler_equations(rec, ox)
    record_transfers(rec, ox)
    record_encodings(rec, ox)
    record_planets(rec, ox)
    record_legs(rec, ox)
    opener = gzip.open if out_path.endswith(".gz") else open
    with opener(out_path, "wt") as f:
        f.write(json.dumps({"module": ox.__file__, "cases": len(rec.cases)}) + "\n")
        for case in rec.cases:
            f.write(json.dumps(case, separators=(",", ":")) + "\n")
    print(f"{len(rec.cases)} cases in {time.perf_counter() - start:.1f} s -> {out_path}", file=sys.stderr)


# ---------------------------------------------------------------------------
# Comparing


def load(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        header = json.loads(f.readline())
        cases = {}
        for line in f:
            c = json.loads(line)
            cases[(c["f"], c["key"])] = c
    return header, cases


def kind_of_change(old, new):
    if "v" in old:
        return "value->value" if "v" in new else "value->error"
    return "error->value" if "v" in new else "error->error"


def compare(old_path, new_path, changes_path):
    old_header, old = load(old_path)
    new_header, new = load(new_path)
    print(f"old: {old_header['module']}\nnew: {new_header['module']}")
    if old.keys() != new.keys():
        missing, extra = len(old.keys() - new.keys()), len(new.keys() - old.keys())
        print(f"broken run: the records hold different cases ({missing} only in old, {extra} only in new)",
              file=sys.stderr)
        return 2
    kinds = ["value->value", "value->error", "error->value", "error->error"]
    counts = defaultdict(Counter)
    changes = []
    for k, o in old.items():
        n = new[k]
        if o["in"] != n["in"]:
            print(f"broken run: inputs differ for {k}", file=sys.stderr)
            return 2
        counts[k[0]]["cases"] += 1
        if o["out"] == n["out"]:
            counts[k[0]]["identical"] += 1
        else:
            counts[k[0]][kind_of_change(o["out"], n["out"])] += 1
            changes.append({"f": k[0], "key": k[1], "in": o["in"], "old": o["out"], "new": n["out"]})
    width = max(len(f) for f in counts)
    print(f"{'function':<{width}}  {'cases':>6} {'same':>6} {'changed':>7}  " + " ".join(f"{k:>13}" for k in kinds))
    total = Counter()
    for f in sorted(counts):
        c = counts[f]
        total.update(c)
        changed = c["cases"] - c["identical"]
        print(f"{f:<{width}}  {c['cases']:>6} {c['identical']:>6} {changed:>7}  " + " ".join(f"{c[k]:>13}" for k in kinds))
    changed = total["cases"] - total["identical"]
    print(f"{'total':<{width}}  {total['cases']:>6} {total['identical']:>6} {changed:>7}  "
          + " ".join(f"{total[k]:>13}" for k in kinds))
    if changes_path:
        with open(changes_path, "w") as f:
            json.dump(changes, f, indent=1)
        print(f"{len(changes)} changed cases -> {changes_path}")
    return 0


# ---------------------------------------------------------------------------
# Judging changed outcomes against the references

MATRIX_FUNCTIONS = ("state_transition_matrix_lagrangian", "propagate_lagrangian_with_stm",
                    "propagate_lagrangian_with_stm_batch")
MIMA2_FUNCTIONS = ("mima2", "mima2_batch")
MIMA2_TOLERANCE = 1e-9


def judged_problem(change):
    """The problem a changed case poses, as a hashable key, and how to read its matrix or
    acceleration out of an outcome; None for a case this judge does not read."""
    f, inputs = change["f"], decode(change["in"])
    if f.endswith("/whole") or change["key"].endswith("/whole"):
        return None
    if f == "state_transition_matrix_lagrangian":
        state, dt, mu = inputs
        return ("matrix", tuple(state), dt, mu), lambda v: v
    if f == "propagate_lagrangian_with_stm":
        state, dt, mu = inputs
        return ("matrix", tuple(state), dt, mu), lambda v: v[1]
    if f == "propagate_lagrangian_with_stm_batch":
        (state, dt), (mu,) = inputs["row"], inputs["shared"]
        return ("matrix", tuple(state), dt, mu), lambda v: v[1]
    if f == "mima2":
        state, dv1, dv2, time_, _, _, mu = inputs
        return ("mima2", tuple(state), tuple(dv1), tuple(dv2), time_, mu), lambda v: v[1]
    if f == "mima2_batch":
        (state, dv1, dv2, time_), (_, _, mu) = inputs["row"], inputs["shared"]
        return ("mima2", tuple(state), tuple(dv1), tuple(dv2), time_, mu), lambda v: v[1]
    return None


def tests_on_path():
    """The references live beside the tests."""
    tests = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
    if tests not in sys.path:
        sys.path.insert(0, tests)


def reference_of(problem):
    """The reference of one problem: (matrix, the blocks' one-rounding moves) or an acceleration;
    the error's text where the reference itself fails."""
    tests_on_path()
    try:
        if problem[0] == "matrix":
            import two_body_reference as ref
            _, state, dt, mu = problem
            stm, moves = ref.matrix_reference(list(state), dt, mu)
            return {"stm": stm, "moves": moves}
        from mima_reference import exact_mima2
        _, state, dv1, dv2, time_, mu = problem
        return {"acceleration": exact_mima2(list(state), list(dv1), list(dv2), time_, mu)}
    except Exception as e:  # a reference that fails is reported, not judged
        return {"failed": f"{type(e).__name__}: {e}"}


def verdict(problem, reference, out, read):
    """("error", text), ("right", measure) or ("wrong", measure): the measure is the worst block's
    error over its bound, or the relative error of an acceleration over its tolerance."""
    if "e" in out:
        return "error", out["e"][0]
    value = read(decode(out["v"]))
    if problem[0] == "matrix":
        import two_body_reference as ref
        eps = 2.0 ** -52
        worst = 0.0
        for block, (error, size) in ref.stm_block_errors(value, reference["stm"]).items():
            bound = max(16 * eps * size, 8 * reference["moves"][block])
            worst = max(worst, error / bound if bound > 0 else (0.0 if error == 0 else math.inf))
    else:
        want = reference["acceleration"]
        worst = abs(value - want) / (abs(want) * MIMA2_TOLERANCE) if want != 0 else (0.0 if value == 0 else math.inf)
    return ("right" if worst <= 1.0 else "wrong"), worst


def judge(changes_path, workers, details_path):
    with open(changes_path) as f:
        changes = json.load(f)
    judged, skipped = [], Counter()
    for c in changes:
        p = judged_problem(c)
        if p is None:
            skipped[c["f"]] += 1
        else:
            judged.append((c, *p))
    problems = sorted({p for _, p, _ in judged}, key=repr)
    print(f"{len(judged)} changed cases over {len(problems)} distinct problems; not judged here: "
          + (", ".join(f"{f} {n}" for f, n in sorted(skipped.items())) or "none"), file=sys.stderr)
    start = time.perf_counter()
    with multiprocessing.Pool(workers) as pool:
        references = dict(zip(problems, pool.map(reference_of, problems, chunksize=1)))
    print(f"references in {time.perf_counter() - start:.0f} s", file=sys.stderr)
    tests_on_path()
    rows, counts = [], defaultdict(Counter)
    for c, problem, read in judged:
        reference = references[problem]
        tally = counts[c["f"]]
        tally["changed"] += 1
        if "failed" in reference:
            tally["reference failed"] += 1
            rows.append({"f": c["f"], "key": c["key"], "reference failed": reference["failed"]})
            continue
        old = verdict(problem, reference, c["old"], read)
        new = verdict(problem, reference, c["new"], read)
        tally["old " + old[0]] += 1
        tally["new " + new[0]] += 1
        # An error counts as wrong without measure; two right outcomes are the same.
        measure_old, measure_new = (math.inf if v[0] == "error" else v[1] for v in (old, new))
        if old[0] == new[0] == "right" or measure_old == measure_new:
            change = "same"
        else:
            change = "better" if measure_new < measure_old else "worse"
        tally[change] += 1
        rows.append({"f": c["f"], "key": c["key"], "old": list(old), "new": list(new), "change": change})
    columns = ["changed", "old right", "old wrong", "old error", "new right", "new wrong", "new error",
               "better", "same", "worse", "reference failed"]
    width = max([len(f) for f in counts] + [8])
    print(f"{'function':<{width}}  " + " ".join(f"{k:>9}" for k in columns))
    for f in sorted(counts):
        print(f"{f:<{width}}  " + " ".join(f"{counts[f][k]:>9}" for k in columns))
    for r in rows:
        if r.get("change") == "worse":
            print(f"worse: {r['f']} {r['key']}: old {r['old']}, new {r['new']}")
    if details_path:
        with open(details_path, "w") as f:
            json.dump(rows, f, indent=1)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("record", help="evaluate the cases with the importable _orvex_native")
    r.add_argument("out")
    c = sub.add_parser("compare", help="compare two records")
    c.add_argument("old")
    c.add_argument("new")
    c.add_argument("--changes", help="write every changed case to this JSON file")
    j = sub.add_parser("judge", help="check changed matrices and MIMA2 answers against the references")
    j.add_argument("changes")
    j.add_argument("--workers", type=int, default=4)
    j.add_argument("--details", help="write every judged case (its errors old and new) to this JSON file")
    args = parser.parse_args()
    if args.command == "record":
        record(args.out)
        return 0
    if args.command == "judge":
        return judge(args.changes, args.workers, args.details)
    return compare(args.old, args.new, args.changes)


if __name__ == "__main__":
    sys.exit(main())
