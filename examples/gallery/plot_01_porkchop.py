"""
Earth-Mars porkchop
===================

A porkchop plot of the 2028-29 Earth-Mars window: for every pair of
departure and arrival dates, the zero-revolution Lambert arc between the
planets (JPL low-precision ephemerides), its departure energy C3 and its
arrival excess speed. ``lambert_scan`` solves the whole grid in one call and
refuses the impossible cells (arrival before departure) one by one instead of
failing the scan.
"""

# %%
# The grid
# --------
# Departure and arrival dates are the dates a mission plan holds: NumPy
# datetime64 arrays, which ``Planet.states`` takes as they are, evaluating a
# planet at many epochs at once.
import sys

import matplotlib.dates as mdates
import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

earth = ox.Planet.jpl_low_precision("earth")
mars = ox.Planet.jpl_low_precision("mars")
departures = np.datetime64("2028-08-11") + np.arange(201) * np.timedelta64(1, "D")
arrivals = np.datetime64("2029-01-08") + np.arange(201) * np.timedelta64(2, "D")
leave, reach = earth.states(departures), mars.states(arrivals)

n, m = departures.size, arrivals.size
flight = arrivals[None, :] - departures[:, None]                # timedelta64, days
times = (flight / np.timedelta64(1, "s")).ravel()
v1, v2, status = ox.lambert_scan(np.repeat(leave[:, :3], m, axis=0), np.tile(reach[:, :3], (n, 1)),
                                 times, ox.MU_SUN)
c3 = ((np.linalg.norm(v1 - np.repeat(leave[:, 3:], m, axis=0), axis=1) / 1e3) ** 2).reshape(n, m)
v_arrival = (np.linalg.norm(v2 - np.tile(reach[:, 3:], (n, 1)), axis=1) / 1e3).reshape(n, m)
print(f"{status.size} cells: {np.count_nonzero(status == ox.CaseStatus.Answered)} solved, "
      f"{np.count_nonzero(status == ox.CaseStatus.NonPositiveTime)} refused (arrival not after departure)")
assert set(np.unique(status)) <= {ox.CaseStatus.Answered, ox.CaseStatus.NonPositiveTime}

# %%
# The best departure
# ------------------
# The least C3 of the window, and a check of that arc: flown from the Earth
# with its departure velocity, it reaches Mars.
i, j = np.unravel_index(np.nanargmin(c3), c3.shape)
best = np.concatenate([leave[i, :3], v1[i * m + j]])
reached = ox.propagate_lagrangian(best, times[i * m + j], ox.MU_SUN)
miss = np.linalg.norm(np.subtract(reached[:3], reach[j, :3]))
print(f"least C3 {c3[i, j]:.2f} km^2/s^2: leave {departures[i]}, arrive {arrivals[j]} "
      f"({flight[i, j] / np.timedelta64(1, 'D'):.0f} days), arrival v_inf {v_arrival[i, j]:.2f} km/s; "
      f"propagated, the arc misses Mars by {miss:.1e} m")
assert 8.0 < c3[i, j] < 10.0 and miss < 10.0

# %%
# The plot
# --------
# C3 and arrival v-infinity contours, with lines of equal time of flight,
# on the dates themselves.
D, A = np.meshgrid(departures.astype("datetime64[s]").tolist(), arrivals.astype("datetime64[s]").tolist(),
                   indexing="ij")
fig, ax = plt.subplots(figsize=(8, 6.5))
filled = ax.contourf(D, A, c3, levels=np.arange(8, 31, 1.5), cmap="viridis_r")
fig.colorbar(filled, ax=ax, label="departure C3 [km$^2$/s$^2$]")
lines = ax.contour(D, A, v_arrival, levels=[3, 3.5, 4, 5, 6], colors="tab:red", linewidths=0.9)
ax.clabel(lines, fmt="%.1f km/s", fontsize=8)
tof = ax.contour(D, A, flight / np.timedelta64(1, "D"), levels=np.arange(150, 500, 50),
                 colors="0.4", linestyles="dotted", linewidths=0.8)
ax.clabel(tof, fmt="%d d", fontsize=7)
ax.plot(D[i, j], A[i, j], "w*", markersize=12, markeredgecolor="k")
for axis in (ax.xaxis, ax.yaxis):
    axis.set_major_locator(mdates.MonthLocator(interval=1))
    axis.set_major_formatter(mdates.DateFormatter("%b %Y"))
ax.tick_params(axis="x", rotation=30)
ax.set_xlabel("departure")
ax.set_ylabel("arrival")
ax.set_title("Earth-Mars 2028-29: C3 (filled), arrival $v_\\infty$ (red), days of flight (dotted)")
fig.tight_layout()

# A path given on the command line receives the figure (the README's is made so).
if len(sys.argv) > 1:
    fig.savefig(sys.argv[1], dpi=72)
plt.show()
