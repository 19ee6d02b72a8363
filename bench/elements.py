"""Element conversions against vectorised NumPy versions of the same formulas.

Prints, for 10^6 random orbits, the time of
  - cartesian_to_classical_batch,
  - cartesian_to_modified_equinoctial_jacobian_batch (NumPy side: the same
    forward-mode evaluation on arrays of values and partials),
at workers 1 and 8, and of one scalar classical_to_cartesian call, each as the
NumPy time divided by ours (above 1: we are faster).
"""

import math
import os
import time
import timeit

# NumPy's BLAS threads would compete with our worker pool; nothing here
# needs them.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

from _timing import best_of, per_call  # noqa: E402

import numpy as np  # noqa: E402

import _orvex_native as ox  # noqa: E402

N = 1_000_000
TWO_PI = 2.0 * math.pi






# ------------------------------------------------------------------ NumPy side


def np_cartesian_to_classical(s, mu):
    x, y, z, vx, vy, vz = s.T
    hx, hy, hz = y * vz - z * vy, z * vx - x * vz, x * vy - y * vx
    node2 = hx * hx + hy * hy
    h = np.sqrt(hz * hz + node2)
    n = np.sqrt(node2)
    r = np.sqrt((x * x + y * y) + z * z)
    ex = (vy * hz - vz * hy) / mu - x / r
    ey = (vz * hx - vx * hz) / mu - y / r
    ez = (vx * hy - vy * hx) / mu - z / r
    e = np.sqrt(ez * ez + (ex * ex + ey * ey))
    nx, ny = -hy / n, hx / n
    a = (h * h / mu) / (1.0 - e * e)
    i = np.arccos(np.clip(hz / h, -1.0, 1.0))
    argp = np.arccos(np.clip((nx * ex + ny * ey) / e, -1.0, 1.0))
    argp = np.where(ez < 0.0, TWO_PI - argp, argp)
    raan = np.arccos(np.clip(nx, -1.0, 1.0))
    raan = np.where(ny < 0.0, TWO_PI - raan, raan)
    rv = (x * vx + y * vy) + z * vz
    nu = np.arctan2(rv * h / (mu * (r * e)), (z * ez + (x * ex + y * ey)) / (r * e))
    nu = np.where(nu < 0.0, nu + TWO_PI, nu)
    return np.column_stack([a, e, i, raan, argp, nu])


def np_classical_to_cartesian(k, mu):
    a, e, i, raan, argp, nu = k
    p = (1.0 - e * e) * a
    cn, sn = np.cos(nu), np.sin(nu)
    r = p / (e * cn + 1.0)
    q = np.sqrt(mu / p)
    per_r = np.array([r * cn, r * sn, 0.0])
    per_v = np.array([-q * sn, q * (e + cn), 0.0])
    cO, sO, cw, sw, ci, si = np.cos(raan), np.sin(raan), np.cos(argp), np.sin(argp), np.cos(i), np.sin(i)
    rot = np.array([
        [cO * cw - ci * sO * sw, -cO * sw - ci * sO * cw, si * sO],
        [sO * cw + ci * cO * sw, ci * cO * cw - sO * sw, -cO * si],
        [si * sw, si * cw, ci],
    ])
    return np.concatenate([rot @ per_r, rot @ per_v])


class D:
    """A dual number over arrays: value (N,) and partials (6, N)."""

    __slots__ = ("v", "d")

    def __init__(self, v, d):
        self.v, self.d = v, d

    def __add__(self, o):
        return D(self.v + o.v, self.d + o.d) if isinstance(o, D) else D(self.v + o, self.d)

    __radd__ = __add__

    def __sub__(self, o):
        return D(self.v - o.v, self.d - o.d) if isinstance(o, D) else D(self.v - o, self.d)

    def __rsub__(self, o):
        return D(o - self.v, -self.d)

    def __neg__(self):
        return D(-self.v, -self.d)

    def __mul__(self, o):
        if isinstance(o, D):
            return D(self.v * o.v, self.d * o.v + o.d * self.v)
        return D(self.v * o, self.d * o)

    __rmul__ = __mul__

    def __truediv__(self, o):
        if isinstance(o, D):
            return D(self.v / o.v, (self.d * o.v - o.d * self.v) / (o.v * o.v))
        return D(self.v / o, self.d / o)

    def __rtruediv__(self, o):
        return D(o / self.v, -o * self.d / (self.v * self.v))


def dsqrt(a):
    s = np.sqrt(a.v)
    return D(s, a.d * (0.5 / s))


def datan2(y, x):
    return D(np.arctan2(y.v, x.v), (x.v * y.d - y.v * x.d) / (x.v * x.v + y.v * y.v))


def np_cartesian_to_mee_jacobian(s, mu, retro=False):
    n = s.shape[0]
    I = -1.0 if retro else 1.0
    seeds = []
    for j in range(6):
        d = np.zeros((6, n))
        d[j] = 1.0
        seeds.append(D(s[:, j], d))
    x, y, z, vx, vy, vz = seeds
    hx, hy, hz = y * vz - z * vy, z * vx - x * vz, x * vy - y * vx
    h2 = hz * hz + (hx * hx + hy * hy)
    hn = dsqrt(h2)
    r2 = (x * x + y * y) + z * z
    r = dsqrt(r2)
    vv = (vx * vx + vy * vy) + vz * vz
    rv = (x * vx + y * vy) + z * vz
    d = hn + I * hz
    p = h2 / mu
    h = (-hy) / d
    k = hx / d
    s2 = (h * h + 1.0) + k * k
    rad = vv / mu - 1.0 / r
    ex = rad * x - (rv * vx) / mu
    ey = rad * y - (rv * vy) / mu
    pp = (r2 * vv - rv * rv) / mu
    qx = ((pp - r) * vx + (rv * x) / r) / hn
    qy = ((pp - r) * vy + (rv * y) / r) / hn
    f = ((ex + qy * I) * s2) / 2.0
    g = ((I * ey - qx) * s2) / 2.0
    ux, uy, uz = x / r, y / r, z / r
    cx = ((ux * ((h * h + 1.0) - k * k) + uy * (2.0 * k * h)) + uz * (-2.0 * I * k)) / s2
    cy = ((ux * (2.0 * I * k * h) + uy * (I * ((1.0 - h * h) + k * k))) + uz * (2.0 * h)) / s2
    L = datan2(cy, cx)
    jac = np.stack([o.d for o in (p, f, g, h, k, L)])  # (6 rows, 6 cols, N)
    return np.ascontiguousarray(jac.transpose(2, 0, 1))


# ------------------------------------------------------------------ inputs


def random_states(n, mu, seed=1):
    rng = np.random.default_rng(seed)
    a = 7e6 * rng.uniform(1.0, 3.0, n)
    e = rng.uniform(0.01, 0.9, n)
    i = rng.uniform(0.05, 1.5, n)
    raan, argp, nu = (rng.uniform(0.0, TWO_PI, n) for _ in range(3))
    return ox.classical_to_cartesian_batch(np.column_stack([a, e, i, raan, argp, nu]), mu, workers=0)


def main():
    mu = ox.MU_EARTH
    states = random_states(N, mu)

    # Same answers before timing anything.
    ours = ox.cartesian_to_classical_batch(states[:1000], mu)
    np.testing.assert_allclose(np_cartesian_to_classical(states[:1000], mu), ours, rtol=1e-9, atol=1e-9)
    ours = ox.cartesian_to_modified_equinoctial_jacobian_batch(states[:1000], mu)
    np.testing.assert_allclose(np_cartesian_to_mee_jacobian(states[:1000], mu), ours, rtol=1e-9, atol=1e-18)
    one = [7.2e6, 0.05, 0.9, 0.3, 1.2, 2.0]
    np.testing.assert_allclose(np_classical_to_cartesian(np.array(one), mu),
                               ox.classical_to_cartesian(one, mu), rtol=1e-12)

    print(f"element conversions, {N:,} states (NumPy time / our time; above 1 = faster)")
    t_np = best_of(lambda: np_cartesian_to_classical(states, mu), 3)
    for w in (1, 8):
        t = best_of(lambda: ox.cartesian_to_classical_batch(states, mu, workers=w), 3)
        print(f"  cartesian_to_classical_batch                     workers={w}: "
              f"{t * 1e3:8.1f} ms  NumPy {t_np * 1e3:8.1f} ms  ratio {t_np / t:6.2f}")

    t_np = best_of(lambda: np_cartesian_to_mee_jacobian(states, mu), 2)
    for w in (1, 8):
        t = best_of(lambda: ox.cartesian_to_modified_equinoctial_jacobian_batch(states, mu, workers=w), 3)
        print(f"  cartesian_to_modified_equinoctial_jacobian_batch workers={w}: "
              f"{t * 1e3:8.1f} ms  NumPy {t_np * 1e3:8.1f} ms  ratio {t_np / t:6.2f}")

    k = np.array(one)
    namespace = {"np_c2c": np_classical_to_cartesian, "c2c": ox.classical_to_cartesian, "k": k,
                 "one": one, "mu": mu}
    t_np = per_call("np_c2c(k, mu)", namespace)
    t = per_call("c2c(one, mu)", namespace)
    print(f"  classical_to_cartesian, one state (scalar):                "
          f"{t * 1e6:8.2f} us  NumPy {t_np * 1e6:8.2f} us  ratio {t_np / t:6.2f}")


if __name__ == "__main__":
    main()
