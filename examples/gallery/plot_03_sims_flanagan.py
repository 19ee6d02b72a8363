"""
A Sims-Flanagan leg solved with SciPy
=====================================

A low-thrust rendezvous from the Earth to Mars, as a Sims-Flanagan leg:
the flight is cut into segments, each a coast with an impulse at its middle
no larger than the thruster gives over the segment; half the segments are
flown forward from the departure, half backward from the arrival, and the
leg's mismatch at the cut must vanish. ``scipy.optimize.minimize`` (SLSQP)
finds the throttles of least sum of squares (a smooth stand-in for the fuel
used) that close the leg, on the leg's own analytic Jacobians
(``mismatch_jacobian``, ``throttle_jacobian``).

The leg works in any consistent units; it is solved here in the
heliocentric canonical units (astronomical unit, mu = 1), where every
variable is near 1.
"""

import matplotlib.pyplot as plt
import numpy as np
from scipy.optimize import minimize

import orvex_native as ox

AU = ox.ASTRONOMICAL_UNIT
SPEED = np.sqrt(ox.MU_SUN / AU)        # canonical speed unit, m/s
TIME = AU / SPEED                      # canonical time unit, s
scale = np.array([AU] * 3 + [SPEED] * 3)

earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
launch = ox.Epoch.from_iso("2028-12-02T00:00:00")
arrival = launch + 330.0
departure_state = np.array(earth.state(launch)) / scale
arrival_state = np.array(mars.state(arrival)) / scale
time_of_flight = arrival.seconds_since(launch) / TIME

# A 1,000 kg spacecraft with 0.6 N of thrust at 3,000 s of specific impulse,
# in canonical units (mass unit 1,000 kg).
thrust = 0.6 / 1000.0 / (SPEED / TIME)
exhaust_velocity = 3000.0 * ox.STANDARD_GRAVITY / SPEED
segments = 10


def leg(z):
    """The leg for the decision vector z = (throttles (3 per segment), arrival mass)."""
    return ox.SimsFlanaganLeg(departure_state, 1.0, z[:-1].reshape(segments, 3), arrival_state, z[-1],
                              time_of_flight, thrust, exhaust_velocity, 1.0)


# %%
# The problem
# -----------
# Minimise the sum of the squared throttles, with the mismatch (position, velocity, mass) at
# zero and every throttle within the unit ball; the Jacobians are the leg's:
# the throttle columns of ``mismatch_jacobian``'s third block, the arrival
# mass column of its second.
def mismatch_jacobian(z):
    _, arrival_rows, control_rows = leg(z).mismatch_jacobian()
    return np.column_stack([np.asarray(control_rows)[:, :-1], np.asarray(arrival_rows)[:, 6]])


def throttle_jacobian(z):
    return np.column_stack([-np.asarray(leg(z).throttle_jacobian()), np.zeros(segments)])


constraints = [
    {"type": "eq", "fun": lambda z: leg(z).mismatch_constraints(), "jac": mismatch_jacobian},
    {"type": "ineq", "fun": lambda z: -np.asarray(leg(z).throttle_constraints()), "jac": throttle_jacobian},
]
start = np.concatenate([np.full(3 * segments, 0.1), [0.9]])
def energy(z):
    return float(np.dot(z[:-1], z[:-1])), np.append(2.0 * z[:-1], 0.0)


result = minimize(energy, start, jac=True, method="SLSQP",
                  constraints=constraints, bounds=[(-1, 1)] * (3 * segments) + [(0.1, 1.0)],
                  options={"maxiter": 300, "ftol": 1e-12})
solved = leg(result.x)
gap = np.abs(solved.mismatch_constraints()).max()
throttles = np.linalg.norm(result.x[:-1].reshape(segments, 3), axis=1)
print(f"{result.message} after {result.nit} iterations: arrival mass {result.x[-1] * 1000:.1f} kg "
      f"of 1000 kg, mismatch {gap:.1e}, largest throttle {throttles.max():.6f}")
assert result.success and gap < 1e-8 and throttles.max() < 1 + 1e-8

# %%
# The Jacobian against central differences
# -----------------------------------------
h = 1e-7
numeric = np.column_stack([(np.subtract(leg(result.x + h * e).mismatch_constraints(),
                                        leg(result.x - h * e).mismatch_constraints())) / (2 * h)
                           for e in np.eye(result.x.size)])
assert np.allclose(mismatch_jacobian(result.x), numeric, atol=1e-6)

# %%
# The solution
# ------------
# The throttle of each segment (1 is the thruster at full power), and the
# forward half of the path, segment by segment: coast, impulse, coast.
fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5))
days = (np.arange(segments) + 0.5) * time_of_flight / segments * TIME / ox.DAY_TO_SECONDS
left.bar(days, throttles, width=0.8 * days[0] * 2, color="tab:orange")
left.set_xlabel("days after launch")
left.set_ylabel("throttle |u|")
left.set_ylim(0, 1.05)
left.set_title("throttle per segment")

# Walk the segments: coast half a segment, impulse, coast half a segment.
dt = time_of_flight / segments
state, mass = departure_state.copy(), 1.0
points = [state[:3]]
for u in result.x[:-1].reshape(segments, 3)[: segments // 2]:
    state = np.array(ox.propagate_lagrangian(state, dt / 2, 1.0))
    points.append(state[:3])
    impulse = thrust * dt / mass * u
    state[3:] += impulse
    mass *= np.exp(-np.linalg.norm(impulse) / exhaust_velocity)
    state = np.array(ox.propagate_lagrangian(state, dt / 2, 1.0))
    points.append(state[:3])
points = np.array(points)
theta = np.linspace(0, 2 * np.pi, 200)
for body, colour in ((earth, "tab:blue"), (mars, "tab:red")):
    orbit = body.states(launch.to_datetime64() + np.arange(0, 700, 2) * np.timedelta64(1, "D")) / AU
    right.plot(orbit[:, 0], orbit[:, 1], color=colour, lw=0.8)
right.plot(points[:, 0], points[:, 1], "k.-", lw=1, markersize=3, label="forward half")
right.plot(*departure_state[:2], "bo")
right.plot(*arrival_state[:2], "ro")
right.plot(0, 0, "y*", markersize=14)
right.set_aspect("equal")
right.set_xlabel("x [au]")
right.set_ylabel("y [au]")
right.set_title("the forward half of the leg")
fig.tight_layout()
plt.show()
