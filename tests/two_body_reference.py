"""A high-precision two-body reference: the universal-variable solution of an
arc from the exact doubles given, its transition matrix, and how far one
rounding of an input moves either.

Kepler's equation in the universal anomaly chi,
    F(chi) = r0 chi + sigma0 chi^2 C(psi) + (1 - alpha r0) chi^3 S(psi) - sqrt(mu) t,
psi = alpha chi^2, increases with chi at the rate of the radius from
-sqrt(mu) t at 0. It is bracketed by doubling and halving (so any scale of
chi is reached), bisected and finished by Newton's method at the working
precision (70 digits unless asked otherwise). The transition matrix is the
central difference of that solution (step 1e-30 of the position's or the
velocity's norm: truncation and round-off far below 1e-50 of its entries)."""

import math

import mpmath
import numpy as np

DIGITS = 70


def stumpff(psi):
    """S(psi), C(psi): the series inside |psi| < 1, the closed forms beyond."""
    if abs(psi) < 1:
        s = c = mpmath.mpf(0)
        ts, tc, k = mpmath.mpf(1) / 6, mpmath.mpf(1) / 2, 0
        while k == 0 or abs(tc) > mpmath.eps * abs(c) / 2**8:
            s, c = s + ts, c + tc
            ts = -ts * psi / ((2 * k + 4) * (2 * k + 5))
            tc = -tc * psi / ((2 * k + 3) * (2 * k + 4))
            k += 1
        return s, c
    u = mpmath.sqrt(abs(psi))
    if psi > 0:
        return (u - mpmath.sin(u)) / (u * psi), (1 - mpmath.cos(u)) / psi
    return (mpmath.sinh(u) - u) / (u * -psi), (mpmath.cosh(u) - 1) / -psi


class _Arc:
    """An arc at the working precision: values are mpf, t may be negative."""

    def __init__(self, state, t, mu):
        self.r0v, self.v0v, self.t, self.mu = state[:3], state[3:], t, mu
        self.r0 = mpmath.sqrt(mpmath.fdot(self.r0v, self.r0v))
        self.root_mu = mpmath.sqrt(mu)
        self.sigma = mpmath.fdot(self.r0v, self.v0v) / self.root_mu
        self.alpha = 2 / self.r0 - mpmath.fdot(self.v0v, self.v0v) / mu

    def residual(self, chi):
        s, c = stumpff(self.alpha * chi * chi)
        return (self.r0 * chi + self.sigma * chi**2 * c + (1 - self.alpha * self.r0) * chi**3 * s
                - self.root_mu * self.t)

    def radius(self, chi):
        s, c = stumpff(self.alpha * chi * chi)
        return (self.r0 + self.sigma * chi * (1 - self.alpha * chi**2 * s)
                + (1 - self.alpha * self.r0) * chi**2 * c)

    def root(self, chi=None):
        if chi is None:
            chi = self._bracketed()
        # Quadratic convergence: once a step is below the root of the
        # working precision, two more fix the last digits.
        for _ in range(200):
            step = self.residual(chi) / self.radius(chi)
            chi -= step
            if abs(step) <= abs(chi) * mpmath.sqrt(mpmath.eps):
                for _ in range(2):
                    chi -= self.residual(chi) / self.radius(chi)
                return chi
        raise AssertionError("the reference did not converge")

    def _bracketed(self):
        # The root has the sign of t; F(0) = -sqrt(mu) t.
        sign = 1 if self.t > 0 else -1
        f = lambda chi: sign * self.residual(sign * chi)  # noqa: E731
        hi = abs(self.root_mu * self.t) / self.r0
        if self.alpha < 0:
            # A hyperbola sweeps chi = u / sqrt(-alpha), u its anomaly: far
            # below the straight-line bound on a fast one.
            hi = min(hi, 64 / mpmath.sqrt(-self.alpha))
        while f(hi) < 0:
            hi *= 2
        lo = hi / 2
        while f(lo) >= 0:
            lo, hi = lo / 2, lo
        while hi > 2 * lo:
            mid = mpmath.sqrt(lo * hi)
            lo, hi = (mid, hi) if f(mid) < 0 else (lo, mid)
        for _ in range(40):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if f(mid) < 0 else (lo, mid)
        return sign * (lo + hi) / 2

    def state(self, chi):
        s, c = stumpff(self.alpha * chi * chi)
        f = 1 - chi**2 / self.r0 * c
        g = self.t - chi**3 / self.root_mu * s
        position = [f * a + g * b for a, b in zip(self.r0v, self.v0v)]
        r = mpmath.sqrt(mpmath.fdot(position, position))
        f_dot = self.root_mu / (r * self.r0) * chi * (self.alpha * chi**2 * s - 1)
        g_dot = 1 - chi**2 / r * c
        return position + [f_dot * a + g_dot * b for a, b in zip(self.r0v, self.v0v)]


def digits_for(state, mu):
    """Working digits for the matrix of an arc: 70, and 7/4 times as many
    more as gravity is weak beside the speed (v^2 r0 / mu): the central
    differences keep 4/7 of the digits, and must resolve the blocks that
    gravity alone forms."""
    r0 = math.sqrt(sum(float(c) ** 2 for c in state[:3]))
    v2 = sum(float(c) ** 2 for c in state[3:])
    ratio = math.log10(v2) + math.log10(r0) - math.log10(mu) if v2 > 0 else 0.0
    return DIGITS + max(0, math.ceil(1.75 * ratio))


def _mp(values):
    return [mpmath.mpf(v) for v in values]


def final_state(state, dt, mu, digits=DIGITS):
    """The final state (six mpf at `digits`) of the exact double inputs."""
    with mpmath.workdps(digits):
        arc = _Arc(_mp(state), mpmath.mpf(dt), mpmath.mpf(mu))
        return arc.state(arc.root())


def solution(state, dt, mu, digits=DIGITS):
    """The final state and its transition matrix (6 x 6 lists of mpf), and the
    derivatives of the final state with respect to dt and mu."""
    with mpmath.workdps(digits):
        s, t, m = _mp(state), mpmath.mpf(dt), mpmath.mpf(mu)
        arc = _Arc(s, t, m)
        chi = arc.root()
        end = arc.state(chi)
        h = mpmath.mpf(10) ** -(digits * 3 // 7)
        scales = [mpmath.sqrt(mpmath.fdot(s[:3], s[:3]))] * 3 + [mpmath.sqrt(mpmath.fdot(s[3:], s[3:]))] * 3

        def column(moved):
            ends = []
            for sign in (1, -1):
                arc = _Arc(*moved(sign))
                ends.append(arc.state(arc.root(chi)))
            return ends

        columns = []
        for j in range(6):
            step = h * scales[j]

            def moved(sign, j=j, step=step):
                x = list(s)
                x[j] += sign * step
                return x, t, m

            plus, minus = column(moved)
            columns.append([(a - b) / (2 * step) for a, b in zip(plus, minus)])
        stm = [[columns[j][i] for j in range(6)] for i in range(6)]
        plus, minus = column(lambda sign: (s, t, m * (1 + sign * h)))
        d_mu = [(a - b) / (2 * h * m) for a, b in zip(plus, minus)]
        r3 = mpmath.fdot(end[:3], end[:3]) ** mpmath.mpf(1.5)
        d_t = end[3:] + [-m * x / r3 for x in end[:3]]
        return end, stm, d_t, d_mu


def conditioning(state, dt, mu, stm, d_t, d_mu):
    """How far one rounding (half an ulp) of each input together moves the
    final position and the final velocity, to first order: the norms of
    sum_j |d(block)/d(input j)| ulp(input j) / 2."""
    inputs = list(state) + [dt, mu]
    derivatives = [[stm[i][j] for i in range(6)] for j in range(6)] + [d_t, d_mu]
    moves = [0.0] * 6
    for value, column in zip(inputs, derivatives):
        for i in range(6):
            moves[i] += float(abs(column[i])) * math.ulp(value) / 2
    return math.hypot(*moves[:3]), math.hypot(*moves[3:])


def matrix_conditioning(state, dt, mu, stm, digits=DIGITS):
    """How far one rounding (half an ulp) of each input together moves each
    3 x 3 block of the transition matrix, to first order: the largest entry
    of sum_j |stm(input j rounded) - stm|, per block (as stm_block_errors)."""
    moves = np.zeros((6, 6))
    inputs = list(state) + [dt, mu]
    with mpmath.workdps(digits):
        for j, value in enumerate(inputs):
            if value == 0:
                continue
            moved = _mp(inputs)
            moved[j] *= 1 + mpmath.mpf(2) ** -53
            _, moved_stm, _, _ = solution(moved[:6], moved[6], moved[7], digits)
            moves += np.array([[float(abs(a - b)) for a, b in zip(row, ref_row)] for row, ref_row in zip(moved_stm, stm)])
    return {name: float(moves[rows, cols].max()) for name, rows, cols in _BLOCKS}


def matrix_reference(state, dt, mu):
    """The transition matrix of an arc and how far one rounding of the
    inputs moves each of its blocks, at as many digits as the weakest pull
    needs (digits_for)."""
    digits = digits_for(state, mu)
    _, stm, _, _ = solution(state, dt, mu, digits)
    return stm, matrix_conditioning(state, dt, mu, stm, digits)


_BLOCKS = (("rr", slice(0, 3), slice(0, 3)), ("rv", slice(0, 3), slice(3, 6)),
           ("vr", slice(3, 6), slice(0, 3)), ("vv", slice(3, 6), slice(3, 6)))


def block_errors(got, reference):
    """The errors of a double state against its reference: of the position and
    of the velocity, each the norm of the difference."""
    with mpmath.workdps(DIGITS):
        diff = [mpmath.mpf(a) - b for a, b in zip(got, reference)]
        return (float(mpmath.sqrt(mpmath.fdot(diff[:3], diff[:3]))),
                float(mpmath.sqrt(mpmath.fdot(diff[3:], diff[3:]))))


def stm_block_errors(got, reference):
    """Each 3 x 3 block's largest error, and the block's largest entry."""
    with mpmath.workdps(DIGITS):
        out = {}
        for name, row_slice, column_slice in _BLOCKS:
            rows, cols = range(6)[row_slice], range(6)[column_slice]
            error = max(abs(mpmath.mpf(float(got[i][j])) - reference[i][j]) for i in rows for j in cols)
            size = max(abs(reference[i][j]) for i in rows for j in cols)
            out[name] = (float(error), float(size))
        return out

