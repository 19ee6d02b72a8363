"""
Apsides and the exit from the Moon's sphere of influence
========================================================

A spacecraft on a wide retrograde orbit about the Moon (periapsis 15,000 km,
apoapsis 48,000 km from its centre), in the Earth-Moon restricted problem:
the Earth's pull reshapes the orbit from one revolution to the next until
the spacecraft leaves. Two kinds of event follow it: the apsides about the Moon (where the radial velocity with
respect to the Moon, (r - r_moon) . v, changes sign: periapsis rising,
apoapsis falling), recorded as they come, and the distance from the Moon
reaching the radius of its sphere of influence (about 66,100 km), terminal:
the propagation stops exactly there, and its final state is the exit state.
"""

import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

mu = ox.CR3BP_MU_EARTH_MOON
moon = [1 - mu, 0.0, 0.0]
km = 1 / 384_400.0
soi = 66_100 * km

# Start at periapsis, on the far side of the Moon, retrograde; the speed is
# the two-body one for that apoapsis, less the frame's rotation.
r_p, r_a = 15_000 * km, 48_000 * km
e = (r_a - r_p) / (r_a + r_p)
state = [moon[0] + r_p, 0.0, 0.0, 0.0, -np.sqrt(mu * (1 + e) / r_p) - r_p, 0.0]
events = [
    {"kind": "radial_velocity", "point": moon},                                     # apsides
    {"kind": "distance", "point": moon, "radius": soi, "direction": "rising", "terminal": True},
]
traj = ox.propagate_cr3bp(state, 30.0, mu, events=events, t_eval=np.linspace(0, 8.0, 2000))
apsides, exit_ = traj.events
exit_time = exit_.t[0]
print(f"exit from the sphere of influence after {exit_time * 4.3425:.2f} days, "
      f"{len(apsides.t)} apsides before it")
for t, s, d in zip(apsides.t, apsides.states, apsides.directions):
    r = np.linalg.norm(np.subtract(s[:3], moon)) / km
    print(f"  t = {t * 4.3425:6.3f} d: {'periapsis' if d > 0 else 'apoapsis '} at {r:9.1f} km from the Moon")

# The exit state is the final state, on the sphere; every apsis has no
# radial velocity; apsides alternate.
assert traj.final == list(exit_.states[0])
assert abs(np.linalg.norm(np.subtract(traj.final[:3], moon)) - soi) < 1e-12
for s in apsides.states:
    assert abs(np.dot(np.subtract(s[:3], moon), s[3:])) < 1e-12
assert len(apsides.t) >= 4 and all(np.diff(apsides.directions) != 0)
# Never closer to the Moon's centre than its radius (1,737 km).
assert min(np.linalg.norm(np.subtract(s[:3], moon)) for s in apsides.states) > 1_737 * km

# %%
# The arc
# -------
# Drawn from the dense output up to the exit; samples after the terminal
# event are NaN.
fig, ax = plt.subplots(figsize=(6.5, 6))
ax.plot(traj.states[:, 0], traj.states[:, 1], lw=1, label="arc")
ax.plot(apsides.states[:, 0], apsides.states[:, 1], "o", markersize=4, label="apsides")
ax.plot(exit_.states[:, 0], exit_.states[:, 1], "x", color="k", markersize=8, label="exit")
angle = np.linspace(0, 2 * np.pi, 200)
ax.plot(moon[0] + soi * np.cos(angle), soi * np.sin(angle), "--", color="0.6", lw=1, label="sphere of influence")
ax.plot(*moon[:2], "o", color="0.5", markersize=6)
ax.set_aspect("equal")
ax.set_xlabel("x [Earth-Moon distance]")
ax.set_ylabel("y")
ax.legend(loc="upper left")
ax.set_title("Leaving the Moon: apsides and exit by events")
fig.tight_layout()
plt.show()
