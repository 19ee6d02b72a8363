"""
A gravity assist: Earth-Venus-Mars
==================================

A launch from the Earth in February 2030, a flyby of Venus and an arrival at
Mars: two Lambert legs joined at Venus. At the flyby, the incoming and
outgoing excess velocities (relative to Venus) must have the same speed and
turn by no more than a flyby above Venus's safe radius allows:
``flyby_constraints`` gives the two values (speed equality, and the turn as
cos(largest turn) - cos(turn), feasible where it is not positive), and
``flyby_delta_v`` the impulse that a powered flyby needs where they fail.
Then ``flyby_outgoing_velocity`` flies the flyby itself.

Note the conventions: ``flyby_constraints`` and ``flyby_delta_v`` take
velocities *relative to the planet* (v-infinity vectors), while
``flyby_outgoing_velocity`` takes *inertial* velocities and the planet's.
"""

import matplotlib.pyplot as plt
import numpy as np
from scipy.optimize import least_squares

import orvex_native as ox

earth, venus, mars = (ox.Planet.jpl_low_precision(name) for name in ("earth", "venus", "mars"))
launch = np.datetime64("2030-02-07")
flybys = np.datetime64("2030-06-02") + np.arange(91) * np.timedelta64(1, "D")
arrivals = np.datetime64("2031-01-08") + np.arange(76) * np.timedelta64(2, "D")


def seconds(duration):
    """A timedelta64 (or an array of them) in seconds."""
    return duration / np.timedelta64(1, "s")


# %%
# The two legs over a grid of flyby and arrival dates
# ---------------------------------------------------
# The first leg, Earth to Venus, for every flyby date; the second, Venus to
# Mars, for every (flyby, arrival) pair, in one ``lambert_scan``.
start = earth.state(launch)
at_venus = venus.states(flybys)
at_mars = mars.states(arrivals)
n, m = flybys.size, arrivals.size
leg1, arrive1, _ = ox.lambert_scan(np.tile(start[:3], (n, 1)), at_venus[:, :3], seconds(flybys - launch), ox.MU_SUN)
leg2, arrive2, status = ox.lambert_scan(np.repeat(at_venus[:, :3], m, axis=0), np.tile(at_mars[:, :3], (n, 1)),
                                        seconds(arrivals[None, :] - flybys[:, None]).ravel(), ox.MU_SUN)
assert (status == ox.CaseStatus.Answered).all()
v_in = np.repeat(arrive1 - at_venus[:, 3:], m, axis=0)       # v-infinity into Venus
v_out = leg2 - np.repeat(at_venus[:, 3:], m, axis=0)         # v-infinity out of Venus
constraints = ox.flyby_constraints_batch(v_in, v_out, venus.body_mu, venus.safe_radius)
powered = ox.flyby_delta_v_batch(v_in, v_out, venus.body_mu, venus.safe_radius).reshape(n, m)
speed_gap = (np.linalg.norm(v_in, axis=1) - np.linalg.norm(v_out, axis=1)).reshape(n, m) / 1e3
turn = constraints[:, 1].reshape(n, m)
# The first column is |v_in|^2 - |v_out|^2.
assert np.allclose(constraints[:, 0], np.sum(v_in**2, axis=1) - np.sum(v_out**2, axis=1), rtol=1e-9, atol=1e-3)

departure_v_inf = np.linalg.norm(leg1 - start[3:], axis=1) / 1e3
arrival_v_inf = np.linalg.norm(arrive2 - np.tile(at_mars[:, 3:], (n, 1)), axis=1).reshape(n, m) / 1e3
total = departure_v_inf[:, None] + powered / 1e3 + arrival_v_inf
i, j = np.unravel_index(np.argmin(total), total.shape)
print(f"launch {launch}, Venus {flybys[i]}, "
      f"Mars {arrivals[j]}: departure v_inf {departure_v_inf[i]:.2f} km/s, "
      f"powered flyby {powered[i, j]:.0f} m/s, arrival v_inf {arrival_v_inf[i, j]:.2f} km/s")
assert powered[i, j] < 200.0

# %%
# The constraints' Jacobian
# -------------------------
# ``flyby_constraints_jacobian`` gives the 2 x 6 derivatives of the two
# values with respect to the incoming and outgoing vectors, as an optimiser
# needs them; here against central differences.
k = i * m + j
jacobian = np.array(ox.flyby_constraints_jacobian(v_in[k], v_out[k], venus.body_mu, venus.safe_radius))
x = np.concatenate([v_in[k], v_out[k]])
h = 1e-3
numeric = np.column_stack([
    (np.subtract(ox.flyby_constraints(*np.split(x + h * e, 2), venus.body_mu, venus.safe_radius),
                 ox.flyby_constraints(*np.split(x - h * e, 2), venus.body_mu, venus.safe_radius))) / (2 * h)
    for e in np.eye(6)])
assert np.allclose(jacobian, numeric, rtol=1e-6, atol=1e-12 * np.abs(numeric).max())

# %%
# Flying the flyby
# ----------------
# Where the speeds match, an unpowered flyby of some periapsis radius and
# plane angle beta turns the incoming velocity onto the outgoing one. Find
# them by least squares on ``flyby_outgoing_velocity`` (inertial velocities
# in and out), aiming at the direction the second leg needs.
planet_velocity = at_venus[i, 3:]
incoming = arrive1[i]
wanted = v_out[k] / np.linalg.norm(v_out[k])


def miss(x):
    out = np.subtract(ox.flyby_outgoing_velocity(incoming, planet_velocity, venus.safe_radius * np.exp(x[0]),
                                                 x[1], venus.body_mu), planet_velocity)
    return out / np.linalg.norm(out) - wanted


fit = least_squares(miss, [0.5, 0.0])
periapsis = venus.safe_radius * np.exp(fit.x[0])
flown = np.subtract(ox.flyby_outgoing_velocity(incoming, planet_velocity, periapsis, fit.x[1], venus.body_mu),
                    planet_velocity)
assert np.isclose(np.linalg.norm(flown), np.linalg.norm(v_in[k]), rtol=1e-12)  # an unpowered flyby keeps |v_inf|
print(f"unpowered flyby: periapsis {(periapsis - venus.radius) / 1e3:.0f} km above Venus, beta "
      f"{np.degrees(fit.x[1]):.1f} deg; direction missed by {np.degrees(np.linalg.norm(fit.fun)):.2e} deg, "
      f"speed by {abs(np.linalg.norm(flown) - np.linalg.norm(v_out[k])):.1f} m/s")

# %%
# The plots
# ---------
fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.8))
days = np.timedelta64(1, "D")
F, A = np.meshgrid((flybys - launch) / days, (arrivals - launch) / days, indexing="ij")
shade = left.contourf(F, A, np.minimum(powered, 3000.0), levels=np.arange(0, 3001, 200), cmap="magma_r")
fig.colorbar(shade, ax=left, label="powered-flyby $\\Delta v$ [m/s]")
left.contour(F, A, speed_gap, levels=[0.0], colors="tab:blue", linewidths=1.5)
left.contour(F, A, turn, levels=[0.0], colors="tab:green", linewidths=1.5, linestyles="dashed")
left.plot(F[i, j], A[i, j], "c*", markersize=12, markeredgecolor="k")
left.set_xlabel("Venus flyby [days after launch]")
left.set_ylabel("Mars arrival [days after launch]")
left.set_title("speeds equal (blue), turn at its limit (green)")

AU = ox.ASTRONOMICAL_UNIT
year = launch + np.arange(0, 700, 2) * np.timedelta64(1, "D")
for planet, colour in ((earth, "tab:blue"), (venus, "tab:orange"), (mars, "tab:red")):
    orbit = planet.states(year)
    right.plot(orbit[:, 0] / AU, orbit[:, 1] / AU, color=colour, lw=0.8, label=planet.name)
for r0, v0, t0, t1, colour in ((start[:3], leg1[i], launch, flybys[i], "k"),
                               (at_venus[i, :3], leg2[k], flybys[i], arrivals[j], "0.3")):
    arc = ox.propagate_lagrangian_grid(np.concatenate([r0, v0]), np.linspace(0.0, seconds(t1 - t0), 200), ox.MU_SUN)
    right.plot(arc[:, 0] / AU, arc[:, 1] / AU, color=colour, lw=1.6)
right.plot(0, 0, "y*", markersize=14)
right.set_aspect("equal")
right.set_xlabel("x [au]")
right.set_ylabel("y [au]")
right.legend(loc="lower left", fontsize=8)
right.set_title("the transfer (ecliptic frame)")
fig.tight_layout()
plt.show()
