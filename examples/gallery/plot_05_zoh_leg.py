"""
A zero-order-hold low-thrust leg
================================

A spacecraft spirals out from a circular orbit under a thrust held constant
over each segment (a zero-order hold) and steered in the orbit's plane. The
``ZohLeg`` propagates its segments forward from the start and backward from
the end (DOP853) and gives the mismatch where they meet, with its Jacobian
with respect to the start, the end, the controls and the time grid.

Given an end state, a Newton iteration on the steering angles (minimum-norm
steps through the pseudo-inverse of the Jacobian) finds a steering that
closes the leg, starting from a guess up to 0.8 radian off.

Units: the starting radius, mu = 1 and the starting mass; the state is
``[x, y, z, vx, vy, vz, m]`` and a control ``[thrust, ux, uy, uz]``, with a
mass flow of ``mass_flow * thrust``.
"""

import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

segments = 12
grid = np.linspace(0.0, 4 * np.pi, segments + 1)      # two revolutions of the first orbit
thrust, mass_flow = 0.02, 0.05
start = np.array([1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0])


def controls(angles):
    """Constant thrust along the in-plane direction at each segment's angle."""
    return np.column_stack([np.full(segments, thrust), np.cos(angles), np.sin(angles), np.zeros(segments)])


# The end to reach: where a steering that leads the velocity a little takes
# the spacecraft (the velocity's direction at the middle of each segment of the
# first orbit, plus a tenth of a radian).
middles = (grid[:-1] + grid[1:]) / 2
wanted_angles = middles + np.pi / 2 + 0.1
end = np.array(ox.propagate_zoh_kepler(start, grid, controls(wanted_angles), mass_flow))


def leg(angles):
    return ox.ZohLeg(ox.ZohModel.Kepler, start, controls(angles), end, grid, [mass_flow])


# %%
# Newton on the steering angles
# -----------------------------
# The mismatch's derivative with respect to each angle is the chain rule on
# the control columns of ``mismatch_jacobian`` (four per segment: thrust, ux,
# uy, uz). The mass does not depend on the steering: its row is dropped.
angles = wanted_angles + np.random.default_rng(1).uniform(-0.8, 0.8, segments)
first = leg(angles)
history = []
for iteration in range(12):
    current = leg(angles)
    mismatch = np.asarray(current.mismatch_constraints())[:6]
    history.append(np.abs(mismatch).max())
    if history[-1] < 1e-10:
        break
    control_rows = np.asarray(current.mismatch_jacobian()[2])[:6]
    d_angles = control_rows[:, 1::4] * -np.sin(angles) + control_rows[:, 2::4] * np.cos(angles)
    angles = angles - np.linalg.pinv(d_angles) @ mismatch
print("largest mismatch per iteration: " + ", ".join(f"{m:.1e}" for m in history))
assert history[-1] < 1e-10

# %%
# The Jacobian against central differences
# -----------------------------------------
h = 1e-6
numeric = np.column_stack([
    (np.subtract(leg(angles + h * e).mismatch_constraints(), leg(angles - h * e).mismatch_constraints()))[:6] / (2 * h)
    for e in np.eye(segments)])
control_rows = np.asarray(leg(angles).mismatch_jacobian()[2])[:6]
analytic = control_rows[:, 1::4] * -np.sin(angles) + control_rows[:, 2::4] * np.cos(angles)
print(f"Jacobian against central differences: {np.abs(analytic - numeric).max():.1e}")
assert np.allclose(analytic, numeric, atol=1e-5)

# %%
# The legs
# --------
# ``state_history`` samples every segment, forward from the start and
# backward from the end; the guess's two halves miss each other at the cut,
# the solution's meet.
fig, axes = plt.subplots(1, 2, figsize=(11, 5))
for ax, this, title in ((axes[0], first, "the guess"), (axes[1], leg(angles), "the solution")):
    forward, backward = this.state_history(20)
    for half, colour in ((forward, "tab:blue"), (backward, "tab:orange")):
        for segment in half:
            path = np.asarray(segment)
            ax.plot(path[:, 0], path[:, 1], color=colour, lw=1.2)
    ax.plot(*start[:2], "ko")
    ax.plot(*end[:2], "k^")
    circle = np.linspace(0, 2 * np.pi, 200)
    ax.plot(np.cos(circle), np.sin(circle), color="0.7", lw=0.6, ls="--")
    ax.set_aspect("equal")
    ax.set_title(f"{title}: forward (blue), backward (orange)")
    ax.set_xlabel("x")
    ax.set_ylabel("y")
fig.tight_layout()
plt.show()
