"""
A Poincare section of the restricted three-body problem
=======================================================

The planar Earth-Moon problem at one value of the Jacobi constant, C = 3.25,
where a spacecraft near the Earth cannot reach the Moon: every orbit started
on the x axis between the Earth and the zero-velocity curve is followed for
a few hundred revolutions, and each upward crossing of the plane y = 0 is
recorded by a non-terminal event, in one batch of propagations. The points
(x, vx) of the crossings draw the classic picture: closed curves of
quasi-periodic orbits around the stable periodic ones, islands of resonant
orbits, and the scattered points of chaotic ones.
"""

import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

mu = ox.CR3BP_MU_EARTH_MOON
jacobi = 3.25


def start(x):
    """On the x axis at x with vx = 0 and vy > 0 from the Jacobi constant."""
    u = ox.cr3bp_effective_potential([x, 0, 0, 0, 0, 0], mu)
    return [x, 0, 0, 0, np.sqrt(2 * u - jacobi), 0]


# %%
# Orbits and their crossings
# --------------------------
# Starts between the Earth and the zero-velocity curve on its far side; the
# event is y rising through 0 (vy > 0 there). Every case of the batch gives
# its own crossings.
xs = np.linspace(0.10, 0.55, 24)
starts = np.array([start(x) for x in xs])
up = [{"kind": "linear", "coefficients": [0, 1, 0, 0, 0, 0], "direction": "rising"}]
traj = ox.propagate_cr3bp_batch(starts, np.full(len(xs), 600.0), mu, events=up)
crossings = [case[0] for case in traj.events]
total = sum(len(c.t) for c in crossings)
print(f"{len(xs)} orbits, {total} crossings of y = 0 upwards")

# Each crossing lies on the plane, moves upwards and keeps the Jacobi constant.
for c in crossings:
    assert np.all(np.abs(c.states[:, 1]) < 1e-12) and np.all(c.states[:, 4] > 0)
    drift = [abs(ox.cr3bp_jacobi_constant(s, mu) - jacobi) for s in c.states]
    assert max(drift) < 1e-9, max(drift)

# %%
# The section
# -----------
fig, ax = plt.subplots(figsize=(7, 5.5))
colours = plt.cm.twilight(np.linspace(0, 1, len(crossings)))
for c, colour in zip(crossings, colours):
    ax.plot(c.states[:, 0], c.states[:, 3], ".", color=colour, markersize=1.2)
ax.set_xlabel("x [Earth-Moon distance]")
ax.set_ylabel("vx")
ax.set_title(f"Poincare section y = 0, vy > 0 (Earth-Moon CR3BP, C = {jacobi})")
fig.tight_layout()
plt.show()
