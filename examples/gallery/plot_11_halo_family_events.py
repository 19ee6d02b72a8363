"""
A halo orbit family by events
=============================

Halo orbits about the Earth-Moon L1 point, each
found by differential correction on the crossing of the plane y = 0: a
terminal event stops every propagation exactly where the orbit meets the
plane, and gives the state-transition matrix there. A halo orbit leaves the
plane perpendicularly (x0, 0, z0, 0, vy0, 0) and, by the symmetry of the
problem, is periodic when it crosses it perpendicularly again (vx = vz = 0)
half a period later. Newton's method on (x0, vy0) at fixed z0 needs the
derivatives of vx and vz at the crossing, whose time moves with the start:

    d(vx, vz) = (Phi - (ax, az) Phi_y / vy) d(x0, vy0)

with Phi the matrix at the event and (ax, az, vy) the flow there. No half
period is guessed and no Newton loop on the crossing time is written: the
event is the crossing. Continuation in z0 then gives the family.
"""

import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

mu = 0.012150585609624
crossing = [{"kind": "linear", "coefficients": [0, 1, 0, 0, 0, 0], "direction": "falling", "terminal": True}]


def correct(x0, z0, vy0):
    """Newton on (x0, vy0) until vx and vz vanish at the first y = 0 crossing."""
    for iteration in range(25):
        traj = ox.propagate_cr3bp_with_stm([x0, 0, z0, 0, vy0, 0], 10.0, mu, events=crossing)
        state, stm = traj.final
        stm = np.asarray(stm)
        residual = np.array([state[3], state[5]])
        if np.abs(residual).max() < 1e-11:
            return x0, vy0, traj.events[0].t[0]
        flow = ox.cr3bp_rhs(state, mu)
        jacobian = stm[np.ix_([3, 5], [0, 4])] - np.outer([flow[3], flow[5]], stm[1, [0, 4]]) / state[4]
        dx0, dvy0 = np.linalg.solve(jacobian, -residual)
        x0, vy0 = x0 + dx0, vy0 + dvy0
    raise RuntimeError("differential correction did not converge")


# %%
# The family
# ----------
# From a known member (z0 = -0.0223), the magnitude of z0 grows in small steps; each start
# is extrapolated from the last two solutions (larger steps let Newton jump
# to another family).
family = []
guess = (0.8234, 0.1342)
for z0 in np.arange(-0.0223, -0.16, -0.004):
    x0, vy0, half = correct(guess[0], z0, guess[1])
    family.append((x0, z0, vy0, 2 * half))
    guess = (x0, vy0) if len(family) < 2 else (2 * x0 - family[-2][0], 2 * vy0 - family[-2][2])
for x0, z0, vy0, period in family[::8]:
    print(f"z0 = {z0:+.4f}: x0 = {x0:.6f}, vy0 = {vy0:.6f}, period {period:.5f}")

# Each orbit closes after its period, and its Jacobi constant is kept.
for x0, z0, vy0, period in family:
    start = [x0, 0, z0, 0, vy0, 0]
    end = ox.propagate_cr3bp(start, period, mu)
    assert np.abs(np.subtract(end, start)).max() < 1e-7, (z0, np.subtract(end, start))
# One family: x0 and vy0 grow steadily with the amplitude.
assert all(np.diff([f[0] for f in family]) > 0) and all(np.diff([f[2] for f in family]) > 0)

# %%
# The orbits
# ----------
fig = plt.figure(figsize=(7, 6))
ax = fig.add_subplot(projection="3d")
colours = plt.cm.plasma(np.linspace(0, 0.9, len(family[::2])))
for (x0, z0, vy0, period), colour in zip(family[::2], colours):
    states = ox.propagate_cr3bp([x0, 0, z0, 0, vy0, 0], period, mu, t_eval=np.linspace(0.0, period, 200)).states
    ax.plot(states[:, 0], states[:, 1], states[:, 2], color=colour, lw=1)
ax.plot([1 - mu], [0], [0], "o", color="0.5", label="Moon")
ax.set_xlabel("x")
ax.set_ylabel("y")
ax.set_zlabel("z")
ax.legend()
ax.set_title("L1 halo orbits, corrected on the y = 0 event")
fig.tight_layout()
plt.show()
