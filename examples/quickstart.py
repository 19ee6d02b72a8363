"""A tour of what orvex_native can do so far."""

import math

import numpy as np

import orvex_native as ox

print("status:", ox.port_status())

# Time scales and epochs.
jd = 2451545.0
print(f"JD {jd} = MJD {ox.jd_to_mjd(jd)} = MJD2000 {ox.jd_to_mjd2000(jd)}")
launch = ox.Epoch.from_iso("2026-12-14T09:30:00")
arrival = launch + 180.25  # days
print(f"launch {launch}, arrival {arrival}, flight {arrival.seconds_since(launch) / 86400:.2f} days")

# Kepler's equation and anomalies.
E = ox.mean_to_eccentric_anomaly(1.0, 0.5)
print(f"M=1, e=0.5: E = {E:.15f}, residual {ox.elliptic_kepler_residual(E, 1.0, 0.5):.1e}")
print("true anomalies:", [round(v, 6) for v in ox.mean_to_true_anomaly_batch([0.5, 1.0, 2.0], 0.3)])

# Elements: a low Earth orbit, to Cartesian and back.
mu = ox.MU_EARTH
elements = [7.0e6, 0.01, math.radians(51.6), 0.3, 0.4, 0.5]
state = ox.classical_to_cartesian(elements, mu)
print("state [m, m/s]:", [f"{x:.3f}" for x in state])
print("back to elements:", [f"{x:.12g}" for x in ox.cartesian_to_classical(state, mu)])
jac = np.array(ox.cartesian_to_modified_equinoctial_jacobian(state, mu))
print(f"d(equinoctial)/d(cartesian): 6x6, condition number {np.linalg.cond(jac):.3g}")

# Analytic propagation with a state-transition matrix.
period = 2 * math.pi * math.sqrt(elements[0] ** 3 / mu)
final, stm = ox.propagate_lagrangian_with_stm(state, period / 3, mu)
print(f"after a third of an orbit: r = {math.dist(final[:3], [0, 0, 0]) / 1e3:.3f} km, "
      f"det(STM) = {np.linalg.det(np.array(stm)):.12f}")

# Batches release the interpreter lock and run on a worker pool.
rng = np.random.default_rng(1)
states = np.tile(np.array(state), (100_000, 1))
times = rng.uniform(0, period, size=100_000)
finals = ox.propagate_lagrangian_batch(states, times, mu, workers=0)
print(f"propagated {len(finals)} states; radii from {np.linalg.norm(finals[:, :3], axis=1).min() / 1e3:.1f} "
      f"to {np.linalg.norm(finals[:, :3], axis=1).max() / 1e3:.1f} km")

# Errors are exceptions of the module's own hierarchy or ValueError.
try:
    ox.normalize([0.0, 0.0, 0.0])
except ox.SingularGeometryError as exc:
    print("refused:", exc)
