"""MIMA2's residual at 40 digits, the reference its answers are checked
against: two-body transition matrices from a universal-variable propagation
differentiated exactly (dual numbers, chi's derivative by one Newton step
from the converged root), Simpson's nodes as MIMA2 places them, the root by
the same walk and bisection and a faster bracketing solve in high
precision."""

import mpmath


class Dual:
    """A number with its gradient in the six initial-state components."""

    __slots__ = ("v", "d")

    def __init__(self, v, d=None):
        self.v, self.d = v, d if d is not None else [mpmath.mpf(0)] * 6

    def __add__(self, o):
        o = lift(o)
        return Dual(self.v + o.v, [a + b for a, b in zip(self.d, o.d)])

    __radd__ = __add__

    def __neg__(self):
        return Dual(-self.v, [-a for a in self.d])

    def __sub__(self, o):
        return self + -lift(o)

    def __rsub__(self, o):
        return lift(o) - self

    def __mul__(self, o):
        o = lift(o)
        return Dual(self.v * o.v, [self.v * b + o.v * a for a, b in zip(self.d, o.d)])

    __rmul__ = __mul__

    def __truediv__(self, o):
        o = lift(o)
        q = self.v / o.v
        return Dual(q, [(a - q * b) / o.v for a, b in zip(self.d, o.d)])

    def __rtruediv__(self, o):
        return lift(o) / self


def lift(x):
    return x if isinstance(x, Dual) else Dual(mpmath.mpf(x))


def dual_sqrt(x):
    s = mpmath.sqrt(x.v)
    return Dual(s, [a / (2 * s) for a in x.d])


def stumpff(z):
    """c2(z), c3(z) by their series, with their derivatives for a Dual z."""
    zv = z.v if isinstance(z, Dual) else z
    c2 = c3 = d2 = d3 = mpmath.mpf(0)
    power, previous, f2, f3, k = mpmath.mpf(1), 0, mpmath.mpf(2), mpmath.mpf(6), 0
    while k < 5 or abs(power) * k > mpmath.eps * f2:
        c2, c3 = c2 + power / f2, c3 + power / f3
        d2, d3 = d2 - k * previous / f2, d3 - k * previous / f3
        previous, power, k = power, -power * zv, k + 1
        f2 = f3 * (2 * k + 2)
        f3 = f2 * (2 * k + 3)
    if not isinstance(z, Dual):
        return c2, c3
    return Dual(c2, [d2 * a for a in z.d]), Dual(c3, [d3 * a for a in z.d])


def exact_stm(state, t, mu):
    """The two-body transition matrix over t >= 0 at the working precision."""
    x = [Dual(mpmath.mpf(state[i]), [mpmath.mpf(i == j) for j in range(6)]) for i in range(6)]
    r0, v0 = x[:3], x[3:]
    root_mu = mpmath.sqrt(mu)
    r0n = dual_sqrt(sum((c * c for c in r0), Dual(0)))
    sigma0 = sum((a * b for a, b in zip(r0, v0)), Dual(0)) / root_mu
    alpha = 2 / r0n - sum((c * c for c in v0), Dual(0)) / mu

    def kepler(chi, r0n, sigma0, alpha):
        z = alpha * chi * chi
        c2, c3 = stumpff(z)
        f = sigma0 * chi * chi * c2 + (1 - alpha * r0n) * chi * chi * chi * c3 + r0n * chi
        return f, chi * chi * c2 + sigma0 * chi * (1 - z * c3) + r0n * (1 - z * c2)

    # chi by Newton's method kept inside a bracket (F grows with chi), then one
    # Newton step in dual numbers for its derivatives.
    target = root_mu * t
    lo, hi = mpmath.mpf(0), target / r0n.v
    while kepler(hi, r0n.v, sigma0.v, alpha.v)[0] < target:
        lo, hi = hi, 2 * hi
    chi = (lo + hi) / 2
    for _ in range(300):
        f, df = kepler(chi, r0n.v, sigma0.v, alpha.v)
        lo, hi = (chi, hi) if f < target else (lo, chi)
        step = chi - (f - target) / df
        if abs(step - chi) <= mpmath.eps * 1e3 * abs(chi):
            break
        chi = step if lo <= step <= hi else (lo + hi) / 2
    f, df = kepler(Dual(chi), r0n, sigma0, alpha)
    chi = Dual(chi) - (f - target) / df
    z = alpha * chi * chi
    c2, c3 = stumpff(z)
    f, g = 1 - chi * chi * c2 / r0n, t - chi * chi * chi * c3 / root_mu
    r = [f * a + g * b for a, b in zip(r0, v0)]
    rn = dual_sqrt(sum((c * c for c in r), Dual(0)))
    df, dg = root_mu / (rn * r0n) * chi * (z * c3 - 1), 1 - chi * chi * c2 / rn
    return mpmath.matrix([c.d for c in r + [df * a + dg * b for a, b in zip(r0, v0)]])


def symplectic_inverse(m):
    """The inverse of a transition matrix: [[Dvv^T, -Drv^T], [-Dvr^T, Drr^T]]."""
    r = mpmath.matrix(6, 6)
    for i in range(3):
        for j in range(3):
            r[i, j], r[i, 3 + j] = m[3 + j, 3 + i], -m[j, 3 + i]
            r[3 + i, j], r[3 + i, 3 + j] = -m[3 + j, i], m[j, i]
    return r


def mima2_residual(state, dv1, dv2, time, mu):
    """MIMA2's residual as a function of its switching parameter p, at the
    working precision: (a2 - a1, a1), the two arcs' accelerations."""
    t, mu = mpmath.mpf(time), mpmath.mpf(mu)
    phi_t = exact_stm(state, t, mu)
    w = phi_t * mpmath.matrix([0, 0, 0] + list(dv1)) + mpmath.matrix([0, 0, 0] + list(dv2))

    def residual(p):
        s = mpmath.sqrt(p * p + 1)
        short = 1 / (2 * s * (s + abs(p)))
        tau, c = (1 - short, short) if p >= 0 else (short, 1 - short)
        inverse = [symplectic_inverse(exact_stm(state, node, mu)) for node in (tau * t / 2, tau * t, t - c * t / 2)]
        g1 = phi_t * (mpmath.eye(6) + 4 * inverse[0] + inverse[1]) / 6
        g2 = (mpmath.eye(6) + phi_t * (4 * inverse[2] + inverse[1])) / 6
        k = mpmath.matrix([[g1[r, j] for j in range(3, 6)] + [g2[r, j] for j in range(3, 6)] for r in range(6)])
        u = mpmath.lu_solve(k, w)
        a1 = mpmath.norm(u[:3]) / (tau * t)
        return mpmath.norm(u[3:]) / (c * t) - a1, a1

    return residual


def exact_mima2(state, dv1, dv2, time, mu):
    """The acceleration at MIMA2's root, walked to and solved for at 40 digits."""
    with mpmath.workdps(40):
        residual = mima2_residual(state, dv1, dv2, time, mu)
        # The walk: away from p = 0 in doubling steps, against the sign at 0,
        # and where that side has no sign change up to 2^30, on the other.
        g_zero = residual(mpmath.mpf(0))[0]
        for first in (-0.5, 0.5) if g_zero > 0 else (0.5, -0.5):
            near, g_near, far = mpmath.mpf(0), g_zero, mpmath.mpf(first)
            g_far = residual(far)[0]
            while (g_near > 0) == (g_far > 0) and abs(far) < 2**30:
                near, g_near, far = far, g_far, 2 * far
                g_far = residual(far)[0]
            if (g_near > 0) != (g_far > 0):
                break
        else:
            raise AssertionError("no root on the walk")
        # Bisection, as MIMA2's, until the root it converges to is told from
        # any other in the bracket; then the Illinois method.
        while abs(far - near) > 1e-6 * max(1, abs(far)):
            mid = (near + far) / 2
            g = residual(mid)[0]
            near, g_near, far, g_far = (mid, g, far, g_far) if (g > 0) == (g_near > 0) else (near, g_near, mid, g)
        side = 0
        while abs(far - near) > 1e-30 * max(1, abs(far)):
            p = (near * g_far - far * g_near) / (g_far - g_near)
            g = residual(p)[0]
            if g == 0:
                break
            if (g > 0) == (g_far > 0):
                far, g_far = p, g
                g_near, side = g_near / 2 if side == -1 else g_near, -1
            else:
                near, g_near = p, g
                g_far, side = g_far / 2 if side == 1 else g_far, 1
        return float(residual(p)[1])
