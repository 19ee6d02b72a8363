"""Accuracy of the analytic two-body propagation against a high-precision reference.

A developer's measurement, not a test. It draws a seeded set of arcs
(elliptic, hyperbolic and nearly parabolic; from 1e-10 of a turn to ten
turns; forwards and backwards; half with mu = 1, half in Earth SI units),
solves each by the universal variable at 60 digits with the tests'
reference (tests/two_body_reference.py), which differentiates that solution
by central differences for the transition matrix, and estimates the
conditioning of every block: how far the worst rounding of the inputs
(state, dt, mu; each moved by half an ulp) moves the exact answer, to first
order (through the exact matrix for the state, by moving each input alone
for the matrix).

A block (position, velocity; the four 3x3 blocks of the matrix) misses when
its largest error exceeds both 16 eps of its largest entry and 8 times its
conditioning. The build measured is the `_orvex_native` that Python imports
(PYTHONPATH chooses it):

    PYTHONPATH=/work/baseline python tools/two_body_accuracy.py
    PYTHONPATH=build/dev python tools/two_body_accuracy.py --show 10

The references are cached (see --cache); the first run takes about ten
minutes on eight cores.
"""

import argparse
import math
import multiprocessing
import os
import pathlib
import sys

import mpmath
import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
import two_body_reference as ref  # noqa: E402

EPS = 2.0**-52
UNIT_ROUNDING = 2.0**-53
DIGITS = 60
KINDS = ["elliptic", "hyperbolic", "near-parabolic"]
STATE_BLOCKS = ["r", "v"]
STM_BLOCKS = ["rr", "rv", "vr", "vv"]
BLOCK_SLICES = {
    "r": (slice(0, 3),),
    "v": (slice(3, 6),),
    "rr": (slice(0, 3), slice(0, 3)),
    "rv": (slice(0, 3), slice(3, 6)),
    "vr": (slice(3, 6), slice(0, 3)),
    "vv": (slice(3, 6), slice(3, 6)),
}
MU_EARTH = 3.986004418e14


# ----------------------------------------------------------------- the arcs


def rotation(rng):
    """A random rotation (orthonormal columns)."""
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    return q * np.sign(np.diag(r))


def conic_state(p, e, nu, mu, frame):
    """Position and velocity at true anomaly nu on the conic of semi-latus
    rectum p and eccentricity e, in the rotated frame."""
    radius = p / (1.0 + e * math.cos(nu))
    position = radius * np.array([math.cos(nu), math.sin(nu), 0.0])
    speed = math.sqrt(mu / p)
    velocity = speed * np.array([-math.sin(nu), e + math.cos(nu), 0.0])
    return [float(c) for c in np.concatenate([frame @ position, frame @ velocity])]


def draw_arcs(seed, count):
    """`count` arcs (a multiple of 12): (kind, state, dt, mu, turns)."""
    rng = np.random.default_rng(seed)
    arcs = []
    per_group = count // 12
    for kind in KINDS:
        for direction in (1.0, -1.0):
            for si in (False, True):
                for _ in range(per_group):
                    mu = MU_EARTH if si else 1.0
                    length = 7.0e6 * 10 ** rng.uniform(-0.1, 0.8) if si else 10 ** rng.uniform(-0.5, 0.5)
                    frame = rotation(rng)
                    if kind == "elliptic":
                        e = rng.uniform(0.0, 0.97)
                        a = length
                        p = a * (1.0 - e * e)
                        mean = rng.uniform(-math.pi, math.pi)
                        ecc = float(mpmath.findroot(lambda x: x - e * mpmath.sin(x) - mean, mean))
                        nu = 2.0 * math.atan2(math.sqrt(1 + e) * math.sin(ecc / 2), math.sqrt(1 - e) * math.cos(ecc / 2))
                        unit = math.sqrt(a**3 / mu)
                    elif kind == "hyperbolic":
                        e = 1.0 + 10 ** rng.uniform(-1.0, 1.0)
                        a = -length
                        p = -a * (e * e - 1.0)
                        limit = math.acos(-1.0 / e)
                        nu = rng.uniform(-0.9, 0.9) * limit
                        unit = math.sqrt(-(a**3) / mu)
                    else:
                        e = 1.0 + rng.choice([-1.0, 1.0]) * 10 ** rng.uniform(-9.0, -3.0)
                        periapsis = length
                        p = periapsis * (1.0 + e)
                        nu = rng.uniform(-2.0, 2.0)
                        unit = math.sqrt(periapsis**3 / mu)
                    state = conic_state(p, e, nu, mu, frame)
                    turns = 10 ** rng.uniform(-10.0, 1.0)
                    dt = float(direction * turns * 2.0 * math.pi * unit)
                    arcs.append((kind, state, dt, mu, turns * direction))
    return arcs


# ------------------------------------------------------------ the reference


def split(values):
    """Doubles and residuals of a nested list of mpf."""
    high = np.array([[float(v) for v in row] for row in values]) if isinstance(values[0], list) else np.array(
        [float(v) for v in values]
    )
    flat_values = [v for row in values for v in row] if isinstance(values[0], list) else list(values)
    low = np.array([float(v - mpmath.mpf(h)) for v, h in zip(flat_values, high.ravel())]).reshape(high.shape)
    return high, low


def reference(arc):
    """Final state and matrix (doubles and residuals) and the conditioning of
    every block, in absolute terms."""
    kind, state, dt, mu, turns = arc
    final, stm, d_t, d_mu = ref.solution(state, dt, mu, DIGITS)
    with mpmath.workdps(DIGITS):
        s = [mpmath.mpf(c) for c in state]
        # The state: first order through the exact matrix, worst case over
        # the signs of the half-ulp roundings of state, dt and mu.
        state_move = []
        for i in range(6):
            total = (sum(abs(stm[i][j]) * abs(s[j]) for j in range(6)) + abs(d_mu[i]) * abs(mpmath.mpf(mu))
                     + abs(d_t[i] * mpmath.mpf(dt)))
            state_move.append(float(total * UNIT_ROUNDING))
        state_cond = {"r": max(state_move[:3]), "v": max(state_move[3:])}
        final_high, final_low = split(final)
        stm_high, stm_low = split(stm)
    # The matrix: to first order, its movement under the worst rounding of
    # the inputs, the sum of the movements under each input rounded alone.
    stm_cond = ref.matrix_conditioning(state, dt, mu, stm, DIGITS)
    cond = np.array([state_cond[b] for b in STATE_BLOCKS] + [stm_cond[b] for b in STM_BLOCKS])
    return final_high, final_low, stm_high, stm_low, cond


def references(arcs, cache, seed):
    key = f"{seed}-{len(arcs)}-shared"
    if cache.exists():
        data = np.load(cache)
        if str(data["key"]) == key:
            return data["fh"], data["fl"], data["sh"], data["sl"], data["cond"]
    with multiprocessing.Pool(os.cpu_count()) as pool:
        out = pool.map(reference, arcs, chunksize=4)
    fh, fl, sh, sl, cond = (np.array(x) for x in zip(*out))
    np.savez(cache, key=key, fh=fh, fl=fl, sh=sh, sl=sl, cond=cond)
    return fh, fl, sh, sl, cond


# ------------------------------------------------------------ the measuring


def block_error(value, high, low, block):
    """(largest error, largest reference entry) of one block."""
    sl = BLOCK_SLICES[block]
    error = np.abs((np.asarray(value, dtype=float) - high) - low)[sl]
    return float(error.max()), float(np.abs(high[sl]).max())


def measure(arcs, refs, show):
    import _orvex_native as ox

    print(f"module: {ox.__file__}")
    fh, fl, sh, sl, cond = refs
    functions = {
        "propagate_lagrangian": lambda st, dt, mu: (ox.propagate_lagrangian(st, dt, mu), None),
        "propagate_lagrangian_with_stm": lambda st, dt, mu: ox.propagate_lagrangian_with_stm(st, dt, mu),
        "propagate_universal": lambda st, dt, mu: (ox.propagate_universal(st, dt, mu), None),
    }
    for name, function in functions.items():
        misses = {}
        worst = []
        errors_eps = {b: [] for b in STATE_BLOCKS + STM_BLOCKS}
        # Per block, by arc length (below or from a hundredth of a turn) and
        # conic: (error in eps of the block's largest entry, error over the
        # conditioning, this taken as at least the rounding of the block's
        # largest entry itself).
        by_length = {}
        failures = 0
        for i, (kind, state, dt, mu, turns) in enumerate(arcs):
            try:
                final, stm = function(state, dt, mu)
            except Exception as exc:  # a refusal counts as a miss of every block
                failures += 1
                worst.append((math.inf, i, "raised", repr(exc)))
                continue
            direction = "forwards" if dt > 0 else "backwards"
            blocks = [(b, final, fh[i], fl[i], cond[i][k]) for k, b in enumerate(STATE_BLOCKS)]
            if stm is not None:
                blocks += [(b, stm, sh[i], sl[i], cond[i][2 + k]) for k, b in enumerate(STM_BLOCKS)]
            for block, value, high, low, c in blocks:
                error, scale = block_error(value, high, low, block)
                errors_eps[block].append(error / (EPS * scale) if scale else 0.0)
                length = "short" if abs(turns) < 1e-2 else "long"
                entry = by_length.setdefault((block, kind, length), ([], []))
                entry[0].append(error / (EPS * scale) if scale else 0.0)
                entry[1].append(error / max(c, UNIT_ROUNDING * scale) if scale else 0.0)
                allowed = max(16 * EPS * scale, 8 * c)
                if error > allowed:
                    key = (kind, direction, block)
                    misses[key] = misses.get(key, 0) + 1
                    worst.append((error / allowed, i, block, f"{error / (EPS * scale):.1f} eps of scale, "
                                  f"cond {c / (EPS * scale):.2f} eps"))
        total = sum(misses.values())
        print(f"\n{name}: {total} misses in {len(arcs)} arcs ({failures} raised)")
        for key in sorted(misses):
            print(f"  {key[0]:15s} {key[1]:9s} {key[2]:3s} {misses[key]}")
        for block, values in errors_eps.items():
            if values:
                v = np.array(values)
                print(f"  {block:3s} error/eps of scale: median {np.median(v):.2f}, 99% {np.quantile(v, 0.99):.1f},"
                      f" max {v.max():.1f}")
        print("  by block, conic and length (below / from 1e-2 of a turn): max error in eps of the block's")
        print("  largest entry; error over conditioning (at least half an ulp of that entry), median / 99% / max")
        for (block, kind, length), (eps_values, cond_values) in sorted(by_length.items()):
            e, c = np.array(eps_values), np.array(cond_values)
            print(f"    {block:3s} {kind:15s} {length:5s} max {e.max():8.1f} eps; /cond {np.median(c):.2f} "
                  f"{np.quantile(c, 0.99):.2f} {c.max():.2f}")
        for ratio, i, block, text in sorted(worst, reverse=True)[:show]:
            kind, state, dt, mu, turns = arcs[i]
            print(f"  #{i} {kind} {turns:+.3g} turns {block}: {ratio:.2f} x allowed; {text}\n"
                  f"      state={state!r} dt={dt!r} mu={mu!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=45)
    parser.add_argument("--count", type=int, default=1800)
    parser.add_argument("--cache", type=pathlib.Path, default=None)
    parser.add_argument("--show", type=int, default=5, help="worst misses printed per function")
    args = parser.parse_args()
    cache = args.cache or pathlib.Path(f"/tmp/two_body_accuracy-{args.seed}-{args.count}.npz")
    arcs = draw_arcs(args.seed, args.count)
    refs = references(arcs, cache, args.seed)
    measure(arcs, refs, args.show)


if __name__ == "__main__":
    sys.exit(main())
