"""
A periodic orbit of the restricted three-body problem
=====================================================

Planar Lyapunov orbits about the Earth-Moon L1 point, found by differential
correction with the state-transition matrix: an orbit that leaves the x axis
perpendicularly and crosses it again perpendicularly half a period later is
periodic, by the symmetry of the problem. Newton's method on the starting
speed and the half period, with the derivatives from
``propagate_cr3bp_with_stm`` (the transition matrix) and ``cr3bp_rhs`` (the
flow), then continuation in amplitude gives a family of orbits.

Units are the Earth-Moon ones: the distance between the two bodies, their
total mass and the time unit that makes their angular velocity 1; the frame
rotates with them (the synodic frame), the Earth at -mu and the Moon at
1 - mu on the x axis.
"""

import matplotlib.pyplot as plt
import numpy as np
from scipy.optimize import brentq

import orvex_native as ox

mu = ox.CR3BP_MU_EARTH_MOON

# %%
# The L1 point and the linear guess
# ---------------------------------
# L1 is where the x-derivative of the effective potential vanishes between
# the two bodies; about it, the linearised flow oscillates in the plane at
# the frequency ``omega``, which gives the first guess.
x_l1 = brentq(lambda x: ox.cr3bp_rhs([x, 0, 0, 0, 0, 0], mu)[3], 0.5, 1 - mu - 1e-3)
c2 = mu / abs(x_l1 - 1 + mu) ** 3 + (1 - mu) / abs(x_l1 + mu) ** 3
omega = np.sqrt((2 - c2 + np.sqrt(9 * c2**2 - 8 * c2)) / 2)
k = (omega**2 + 1 + 2 * c2) / (2 * omega)
print(f"L1 at x = {x_l1:.6f}; in-plane frequency {omega:.4f}")


def correct(x0, vy0, half_period):
    """Newton on (vy0, half period) until y and vx vanish at the half period."""
    for iteration in range(20):
        state, stm = ox.propagate_cr3bp_with_stm([x0, 0, 0, 0, vy0, 0], half_period, mu)
        residual = np.array([state[1], state[3]])
        if np.abs(residual).max() < 1e-11:
            return vy0, half_period, iteration
        flow = ox.cr3bp_rhs(state, mu)
        jacobian = np.array([[stm[1][4], flow[1]], [stm[3][4], flow[3]]])
        step = np.linalg.solve(jacobian, -residual)
        vy0, half_period = vy0 + step[0], half_period + step[1]
    raise RuntimeError("differential correction did not converge")


# %%
# The family
# ----------
# Start on the Earth's side of L1 at growing amplitudes; each solution is
# extrapolated from the last two (the first from the linear guess), so that
# Newton stays on this family.
family = []
amplitudes = np.linspace(0.004, 0.06, 15)
guess = (k * amplitudes[0] * omega, np.pi / omega)
for n, amplitude in enumerate(amplitudes):
    vy0, half_period, iterations = correct(x_l1 - amplitude, *guess)
    family.append((x_l1 - amplitude, vy0, 2 * half_period))
    if n == 0:
        guess = (vy0 * amplitudes[1] / amplitude, half_period)
    else:
        guess = tuple(2 * np.array([vy0, half_period]) - [family[-2][1], family[-2][2] / 2])
x0, vy0, period = family[-1]
start = [x0, 0, 0, 0, vy0, 0]
closed, monodromy = ox.propagate_cr3bp_with_stm(start, period, mu)
eigenvalues = np.linalg.eigvals(np.array(monodromy))
closure = np.abs(np.subtract(closed, start)).max()
jacobi = ox.cr3bp_jacobi_constant(start, mu)
print(f"largest orbit: x0 = {x0:.6f}, vy0 = {vy0:.6f}, period {period:.5f} "
      f"({period * 27.32 / (2 * np.pi):.2f} days), Jacobi constant {jacobi:.6f}; closes to {closure:.1e}")
print(f"monodromy eigenvalues: {np.round(np.sort(np.abs(eigenvalues)), 4)}")
assert closure < 1e-8
assert np.isclose(np.prod(eigenvalues).real, 1.0, rtol=1e-6)          # the flow keeps volume
assert np.sort(np.abs(np.abs(eigenvalues) - 1))[:2].max() < 1e-5       # the periodic orbit's pair at 1
assert np.abs(eigenvalues).max() > 10                                 # and unstable, as Lyapunov orbits are

# %%
# The orbits
# ----------
# Each orbit drawn from one integration over its period: dense output
# (``t_eval``) gives the states at 200 times along it from the integrator's
# own steps, and one batch runs the whole family, one row of times per orbit.
starts = np.array([[x0, 0, 0, 0, vy0, 0] for x0, vy0, _ in family])
periods = np.array([period for _, _, period in family])
times = np.linspace(0.0, periods, 200, axis=1)                       # (orbits, 200)
trajectories = ox.propagate_cr3bp_batch(starts, periods, mu, t_eval=times)
assert trajectories.states.shape == (len(family), 200, 6)
assert np.array_equal(trajectories.states[:, -1], trajectories.final)  # the last sample is the final state
fig, ax = plt.subplots(figsize=(7, 5.5))
colours = plt.cm.viridis(np.linspace(0, 1, len(family)))
for states, colour in zip(trajectories.states, colours):
    ax.plot(states[:, 0], states[:, 1], color=colour, lw=1)
ax.plot(x_l1, 0, "k+", markersize=10, label="L1")
ax.plot(1 - mu, 0, "o", color="0.5", markersize=6, label="Moon")
ax.set_aspect("equal")
ax.set_xlabel("x [Earth-Moon distance]")
ax.set_ylabel("y")
ax.legend()
ax.set_title("Lyapunov orbits about Earth-Moon L1 (synodic frame)")
fig.tight_layout()
plt.show()
