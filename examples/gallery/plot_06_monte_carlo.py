"""
A Monte Carlo of dispersed orbits in one batch
==============================================

Twenty thousand dispersed copies of a low Earth orbit's state, each flown a
quarter of a day in one call of ``propagate_lagrangian_batch`` (on the
worker pool, the interpreter lock released), against the linear prediction
of the state-transition matrix: the covariance carried by the matrix,
P = Phi P0 Phi^T, and the cloud's own.
"""

import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

rng = np.random.default_rng(2024)
mean = np.array([7.0e6, 0.0, 0.0, 0.0, 7.2e3, 1.5e3])  # metres, metres per second
sigma = np.array([100.0, 100.0, 100.0, 0.1, 0.1, 0.1])  # 1-sigma dispersions
initial_covariance = np.diag(sigma**2)
samples = rng.multivariate_normal(mean, initial_covariance, size=20_000)
duration = 6 * 3600.0

# %%
# The batch, and the matrix
# -------------------------
finals = ox.propagate_lagrangian_batch(samples, np.full(len(samples), duration), ox.MU_EARTH)
nominal, stm = ox.propagate_lagrangian_with_stm(mean, duration, ox.MU_EARTH)
stm = np.asarray(stm)
predicted = stm @ initial_covariance @ stm.T
sampled = np.cov(finals.T)
# The same batch on one thread gives the same bits.
assert np.array_equal(finals[:500], ox.propagate_lagrangian_batch(samples[:500], np.full(500, duration),
                                                                  ox.MU_EARTH, workers=1))

# %%
# In the orbit's own axes
# -----------------------
# Radial, along-track and cross-track offsets from the nominal orbit: the
# cloud stretches along the track, as the linear theory says.
r, v = np.asarray(nominal[:3]), np.asarray(nominal[3:])
radial = r / np.linalg.norm(r)
cross = np.cross(r, v) / np.linalg.norm(np.cross(r, v))
along = np.cross(cross, radial)
axes = np.array([radial, along, cross])
offsets = (finals[:, :3] - r) @ axes.T
sigma_sampled = np.sqrt(np.diag(axes @ sampled[:3, :3] @ axes.T))
sigma_predicted = np.sqrt(np.diag(axes @ predicted[:3, :3] @ axes.T))
for name, s, p in zip(("radial", "along-track", "cross-track"), sigma_sampled, sigma_predicted):
    print(f"{name:12s} sigma: cloud {s:8.1f} m, transition matrix {p:8.1f} m")
assert np.allclose(sigma_sampled, sigma_predicted, rtol=0.05)

fig, ax = plt.subplots(figsize=(7, 5))
ax.scatter(offsets[:, 1] / 1e3, offsets[:, 0] / 1e3, s=1, alpha=0.2, color="tab:blue")
# The predicted 3-sigma ellipse of the radial / along-track offsets.
block = (axes @ predicted[:3, :3] @ axes.T)[np.ix_([1, 0], [1, 0])]
values, vectors = np.linalg.eigh(block)
turn = np.linspace(0, 2 * np.pi, 200)
ellipse = vectors @ (3 * np.sqrt(values)[:, None] * np.array([np.cos(turn), np.sin(turn)]))
ax.plot(ellipse[0] / 1e3, ellipse[1] / 1e3, color="tab:red", lw=1.5, label="3 sigma, transition matrix")
ax.set_xlabel("along-track offset [km]")
ax.set_ylabel("radial offset [km]")
ax.set_title(f"{len(samples):,} dispersed orbits after {duration / 3600:.0f} h")
ax.legend()
fig.tight_layout()
plt.show()
