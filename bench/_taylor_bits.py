"""The exact bits of many Taylor propagations, to check that a change of the
integrator keeps them: propagate_kepler_dynamics and its batch (GTO and
Molniya in SI and normalized units, random and structured orbits over mu from
1e-10 to 1e20, tolerances 1e-15 to 1e-9, forward, backward, with an initial
time and a maximum step, workers 1 to 8), propagate_cr3bp, propagate_bcp and
their batches, and the error texts of failing cases.

Usage: _taylor_bits.py save FILE | compare FILE | digest
`digest` prints the SHA-256 of all the results; DIGEST below is that of the
integrator before its two-body series were interleaved and put in lanes
(glibc's libm on x86-64; run with ORVEX_KEPLER_LANES=4 and 0 too).
"""
import hashlib
import json
import math
import sys
import numpy as np
import _orvex_native as ox

MU = ox.MU_EARTH
DU = 6378136.3
TU = math.sqrt(DU ** 3 / MU)


def elements_state(a, e, i, raan, argp, nu, mu):
    p = a * (1 - e * e)
    r = p / (1 + e * math.cos(nu))
    rp = np.array([r * math.cos(nu), r * math.sin(nu), 0.0])
    vp = math.sqrt(mu / p) * np.array([-math.sin(nu), e + math.cos(nu), 0.0])
    def rot(ax, ang):
        c, s = math.cos(ang), math.sin(ang)
        if ax == 3:
            return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])
        return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    R = rot(3, raan) @ rot(1, i) @ rot(3, argp)
    return np.concatenate([R @ rp, R @ vp])


GTO = elements_state(24396e3, 0.7283, math.radians(27), 0.3, 0.4, 0.0, MU)
MOL = elements_state(26554e3, 0.72, math.radians(63.4), 1.1, math.radians(270), 0.2, MU)
TEN_DAYS = 864000.0


def normalized(s):
    return np.concatenate([s[:3] / DU, s[3:] / (DU / TU)])


def run(fn, *a, **k):
    try:
        return [float(v).hex() for v in np.ravel(fn(*a, **k))]
    except Exception as exc:  # error texts are part of the result
        return [type(exc).__name__ + ": " + str(exc)]


def random_orbits(rng, count, mu, scale):
    states = []
    for i in range(count):
        r = rng.normal(size=3); r *= scale / np.linalg.norm(r)
        v = rng.normal(size=3); v -= v @ r / (r @ r) * r
        factor = rng.uniform(0.3, 1.25) if i % 2 == 0 else rng.uniform(1.7, 2.5)
        v += rng.normal(scale=0.1, size=3) * np.linalg.norm(v)
        v *= factor * math.sqrt(mu / scale) / np.linalg.norm(v)
        states.append(np.concatenate([r, v]))
    return np.array(states)


def cases():
    out = {}
    for name, s, mu, T in (("gto_si", GTO, MU, TEN_DAYS), ("mol_si", MOL, MU, TEN_DAYS),
                           ("gto_n", normalized(GTO), 1.0, TEN_DAYS / TU), ("mol_n", normalized(MOL), 1.0, TEN_DAYS / TU)):
        for tol in (1e-15, 1e-12, 1e-9):
            for sign in (1, -1):
                out[f"{name} {tol} {sign}"] = run(ox.propagate_kepler_dynamics, list(s), sign * T, mu, 0.0, tol, tol)
            out[f"{name} {tol} mixed"] = run(ox.propagate_kepler_dynamics, list(s), T / 3, mu, 5.0, tol, tol * 10)
            out[f"{name} {tol} maxstep"] = run(ox.propagate_kepler_dynamics, list(s), T / 7, mu, 0.0, tol, tol, T / 500)
    rng = np.random.default_rng(11)
    for mu, scale in ((1.0, 1.0), (MU, 7e6), (1e-10, 3.0), (1e20, 1e9)):
        st = random_orbits(rng, 64, mu, scale)
        per = 2 * math.pi * math.sqrt(scale ** 3 / mu)
        times = rng.uniform(-3, 3, 64) * per
        for tol in (1e-15, 1e-12, 1e-9):
            scal = []
            for s, t in zip(st, times):
                scal += run(ox.propagate_kepler_dynamics, list(s), t, mu, 0.0, tol, tol)
            out[f"rand {mu} {tol} scalar"] = scal
            for w in (1, 2, 3, 8):
                out[f"rand {mu} {tol} batch w{w}"] = run(ox.propagate_kepler_dynamics_batch, st, times, mu, 0.0, tol, tol, None, workers=w)
    # structured
    st = np.array([[1, 0, 0, 0, 1, 0], [0, 1, 0, 0, 0, 1], [0, 0, 1, 1, 0, 0], [1, 0, 0, 0, -1, 0],
                   [1, 0, 0, 0, 0.5, 0], [1, 0, 0, 0, 1.5, 0], [1, 0, 0, 0.1, 0, 0], [1, 1, 1, -0.3, 0.3, 0.2]], float)
    for mu in (1.0, 1e-8, 1e8):
        sm = st * np.array([1, 1, 1] + [math.sqrt(mu)] * 3)
        for T in (50.0, -7.0):
            for j, row in enumerate(sm):
                out[f"struct {mu} {T} {j}"] = run(ox.propagate_kepler_dynamics, list(row), T, mu)
            out[f"struct {mu} {T} batch"] = run(ox.propagate_kepler_dynamics_batch, sm[:6], np.full(6, T / 10), mu, workers=1)
    # errors
    out["err radial"] = run(ox.propagate_kepler_dynamics, [1, 0, 0, -1, 0, 0], 10.0, 1.0)
    out["err zero"] = run(ox.propagate_kepler_dynamics, [0, 0, 0, 1, 0, 0], 10.0, 1.0)
    out["err batch"] = run(ox.propagate_kepler_dynamics_batch, np.array([[1, 0, 0, 0, 1, 0], [1, 0, 0, -1, 0, 0]], float), np.array([3.0, 10.0]), 1.0)
    out["err steps"] = run(ox.propagate_kepler_dynamics, [1, 0, 0, 0, 1, 0], 1e7, 1.0)
    # CR3BP / BCP
    aren = [0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0]
    for tol in (1e-15, 1e-12, 1e-9):
        out[f"aren {tol}"] = run(ox.propagate_cr3bp, aren, 17.0652165601579625588917206249, 0.012277471, 0.0, tol, tol)
        out[f"bcp {tol}"] = run(ox.propagate_bcp, [0.82, 0.0, 0.05, 0.0, 0.17, 0.0], 6.0, ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN,
                                ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY, 0.0, tol, tol)
    st = np.array([0.82, 0.0, 0.05, 0.0, 0.17, 0.0]) + rng.normal(scale=0.005, size=(40, 6))
    tt = rng.uniform(-3, 3, 40)
    out["cr3bp batch"] = run(ox.propagate_cr3bp_batch, st, tt, ox.CR3BP_MU_EARTH_MOON, workers=2)
    out["bcp batch"] = run(ox.propagate_bcp_batch, st, tt, ox.BCP_MU_EARTH_MOON, ox.BCP_MU_SUN,
                           ox.BCP_SUN_DISTANCE, ox.BCP_SUN_ANGULAR_VELOCITY, workers=2)
    # dispersed GTO batch as in the benchmark
    disp = GTO * (1 + rng.normal(scale=1e-3, size=(256, 6)))
    out["gto disp batch"] = run(ox.propagate_kepler_dynamics_batch, disp, np.full(256, TEN_DAYS), MU, 0.0, 1e-15, 1e-15, workers=1)
    return out


DIGEST = "51d1f1e98a4a2fff383f48f45bcc814751c8b67c369443170caa6b0c549da179"


def digest(results):
    return hashlib.sha256(json.dumps(results, sort_keys=True).encode()).hexdigest()


if __name__ == "__main__":
    mode = sys.argv[1]
    got = cases()
    if mode == "digest":
        d = digest(got)
        print(d, "(the same as before)" if d == DIGEST else "(DIFFERS from before)")
        sys.exit(0 if d == DIGEST else 1)
    path = sys.argv[2]
    if mode == "save":
        json.dump(got, open(path, "w"), indent=0)
        print(len(got), "groups,", sum(len(v) for v in got.values()), "values saved")
    else:
        ref = json.load(open(path))
        bad = [k for k in ref if ref[k] != got.get(k)]
        print(f"{len(ref)} groups, {sum(len(v) for v in ref.values())} values;", "IDENTICAL" if not bad else f"DIFFER: {bad[:10]}")
        sys.exit(1 if bad else 0)
