"""
A checked tour
==============

An Earth-to-Mars transfer, then the numerical integrators and the low-thrust
legs, in a few lines each. Every line prints a result together with an
independent check of it; a failing check stops the tour (and the build) with
exit status 1.
"""


import math
import sys
from collections.abc import Callable
from typing import SupportsFloat

import numpy as np
from numpy.typing import ArrayLike, NDArray

import orvex_native as ox

DAY = 86400.0
AU = ox.ASTRONOMICAL_UNIT


def check(name: str, error: SupportsFloat, bound: float) -> float:
    """Stop the tour, loudly, unless error <= bound (NaN fails too)."""
    value = float(error)
    if not value <= bound:
        sys.exit(f"tour: check failed: {name} is {value:.3g}, expected at most {bound:.0e}")
    return value


def relative(got: ArrayLike, want: ArrayLike) -> float:
    """The largest difference, relative to the largest entry of `want`."""
    g, w = np.asarray(got, float), np.asarray(want, float)
    return float(np.abs(g - w).max() / np.abs(w).max())


def central_difference(function: Callable[[NDArray[np.float64]], ArrayLike], x: ArrayLike,
                       step: float = 1e-6) -> NDArray[np.float64]:
    """d function / dx by central differences, one column per entry of x."""
    at = np.asarray(x, float)
    columns = []
    for j in range(at.size):
        h = step * max(1.0, abs(at[j]))
        e = np.zeros_like(at)
        e[j] = h
        columns.append((np.asarray(function(at + e)) - np.asarray(function(at - e))) / (2 * h))
    return np.column_stack(columns)


# Epochs: microsecond calendar arithmetic, in MJD2000 days at the boundary.
launch = ox.Epoch.from_iso("2026-11-20T12:00:00")
arrival = launch + 250.0
tof = arrival.seconds_since(launch)
check("flight time [s]", abs(tof - 250 * DAY), 0.0)
check("ISO round trip [s]", abs(ox.Epoch.from_iso(arrival.to_iso()).seconds_since(arrival)), 0.0)
check("MJD2000 round trip [s]", abs(ox.Epoch(arrival.mjd2000).seconds_since(arrival)), 0.0)
check("JD of J2000", abs(ox.Epoch.from_iso("2000-01-01T12:00:00").jd - 2451545.0), 0.0)
print(f"epoch    {launch} + 250 d = {arrival}; ISO and MJD2000 round trips exact, J2000 is JD 2451545.0")

# Planets: JPL low-precision ephemerides; Mars cross-checked with VSOP2013
# (another frame, so compare distance and speed).
earth, mars = ox.Planet.jpl_low_precision("earth"), ox.Planet.jpl_low_precision("mars")
earth0 = np.array(earth.state(launch))
mars1 = np.array(mars.state(arrival))
vsop = np.array(ox.Planet.vsop2013("mars").state(arrival))
r, v = np.linalg.norm(mars1[:3]), np.linalg.norm(mars1[3:])
agree = check("JPL vs VSOP2013 Mars",
              max(abs(r / np.linalg.norm(vsop[:3]) - 1), abs(v / np.linalg.norm(vsop[3:]) - 1)), 1e-3)
print(f"planet   Mars at arrival: {r / AU:.5f} au from the Sun at {v / 1e3:.3f} km/s "
      f"(VSOP2013 agrees on both to {agree:.0e})")

# Lambert: the transfer arc, checked by propagating its departure velocity.
solution = ox.LambertProblem(earth0[:3], mars1[:3], tof, ox.MU_SUN).solutions[0]
departure = np.concatenate([earth0[:3], solution.departure_velocity])
reached = np.array(ox.propagate_universal(departure, tof, ox.MU_SUN))
miss = check("Lambert miss [m]", np.linalg.norm(reached[:3] - mars1[:3]), 1.0)
check("Lambert arrival velocity", relative(reached[3:], solution.arrival_velocity), 1e-10)
print(f"lambert  launch v_inf {np.linalg.norm(departure[3:] - earth0[3:]) / 1e3:.3f} km/s, "
      f"arrival v_inf {np.linalg.norm(reached[3:] - mars1[3:]) / 1e3:.3f} km/s; "
      f"propagated, it misses Mars by {miss:.1e} m")

# Two-body tools: elements, and a batch on the worker pool (bit for bit the
# scalar results) that keeps the orbit's energy -mu / 2a.
elements = ox.cartesian_to_classical(departure, ox.MU_SUN)
check("elements round trip", relative(ox.classical_to_cartesian(elements, ox.MU_SUN), departure), 1e-13)
a, e, i = elements[:3]
times = np.linspace(0.0, tof, 100_000)
arc = ox.propagate_universal_batch(np.tile(departure, (times.size, 1)), times, ox.MU_SUN, workers=0)
check("batch vs scalar", max(np.abs(arc[k] - ox.propagate_universal(departure, times[k], ox.MU_SUN)).max()
                             for k in range(0, times.size, 997)), 0.0)
energy = np.sum(arc[:, 3:] ** 2, axis=1) / 2 - ox.MU_SUN / np.linalg.norm(arc[:, :3], axis=1)
drift = check("batch energy drift", np.abs(energy / (-ox.MU_SUN / (2 * a)) - 1).max(), 1e-12)
print(f"2-body   transfer a = {a / AU:.4f} au, e = {e:.4f}, i = {math.degrees(i):.3f} deg; "
      f"{times.size} states in one batch keep -mu/2a to {drift:.0e}")

# Taylor integrator: Arenstorf's periodic orbit of the restricted three-body
# problem closes after one period and keeps its Jacobi constant.
mu_arenstorf, period = 0.012277471, 17.0652165601579625588917206249
arenstorf = [0.994, 0.0, 0.0, 0.0, -2.00158510637908252240537862224, 0.0]
once_round = ox.propagate_cr3bp(arenstorf, period, mu_arenstorf)
closure = check("Arenstorf closure", np.abs(np.subtract(once_round, arenstorf)).max(), 1e-9)
drift = check("Jacobi drift", abs(ox.cr3bp_jacobi_constant(once_round, mu_arenstorf)
                                  - ox.cr3bp_jacobi_constant(arenstorf, mu_arenstorf)), 1e-12)
print(f"taylor   Arenstorf orbit: closes to {closure:.1e}, Jacobi constant drifts {drift:.1e}")

# DOP853 integrator with variational equations: the transfer arc's
# state-transition matrix against the analytic (Lagrangian) one.
state, stm = ox.propagate_kepler_dynamics_with_stm(departure, tof, ox.MU_SUN)
_, analytic = ox.propagate_lagrangian_with_stm(departure, tof, ox.MU_SUN)
state_error = check("DOP853 state", relative(state, reached), 1e-10)
stm_error = check("DOP853 STM", relative(stm, analytic), 1e-8)
check("det(STM) - 1", abs(np.linalg.det(stm) - 1), 1e-8)
print(f"dop853   transfer arc with its STM: state within {state_error:.0e}, "
      f"STM within {stm_error:.0e} of the analytic ones, det = {np.linalg.det(stm):.10f}")

# Low-thrust legs, in canonical units (au, mu = 1) for well-scaled differences.
scale = np.array([AU] * 3 + [math.sqrt(ox.MU_SUN / AU)] * 3)
time_unit = AU / scale[3]
start = np.append(departure / scale, 1.0)  # state and mass
end = np.append(np.concatenate([mars1[:3], solution.arrival_velocity]) / scale, 1.0)
duration = tof / time_unit
rng = np.random.default_rng(7)

# Sims-Flanagan: coasting on the Lambert arc the leg closes; with thrust on,
# its Jacobian against central differences of the mismatch.
n = 8


def sims_flanagan(x: NDArray[np.float64]) -> ox.SimsFlanaganLeg:
    """The leg from one vector: departure (7), arrival (7), throttles (3n), time of flight."""
    return ox.SimsFlanaganLeg(x[0:6], x[6], np.reshape(x[14:14 + 3 * n], (n, 3)), x[7:13], x[13], x[-1],
                              maximum_thrust=0.01, exhaust_velocity=1.0, mu=1.0)


coasting = sims_flanagan(np.concatenate([start, end, np.zeros(3 * n), [duration]]))
gap = check("Sims-Flanagan coasting mismatch", np.abs(coasting.mismatch_constraints()).max(), 1e-10)
x = np.concatenate([start, end, rng.uniform(-0.6, 0.6, 3 * n), [duration]])
leg = sims_flanagan(x)
jacobian = np.hstack(leg.mismatch_jacobian())
error = check("Sims-Flanagan Jacobian",
              relative(jacobian, central_difference(lambda y: sims_flanagan(y).mismatch_constraints(), x)), 1e-6)
print(f"sf leg   {n} segments: coasting on the Lambert arc it closes to {gap:.0e}; thrusting, "
      f"Jacobian {jacobian.shape[0]}x{jacobian.shape[1]} within {error:.0e} of central differences")

# Zero-order-hold leg: thrust held constant per segment; a leg whose arrival
# is the propagated schedule closes; Jacobian against central differences.
n = 4
directions = rng.normal(size=(n, 3))
controls = np.column_stack([np.full(n, 0.01), directions / np.linalg.norm(directions, axis=1)[:, None]])
grid = np.linspace(0.0, duration, n + 1)
mass_flow = 0.1  # dm/dt = -mass_flow * thrust
final = ox.propagate_zoh_kepler(start, grid, controls, mass_flow)


def zoh(x: NDArray[np.float64]) -> ox.ZohLeg:
    """The leg from one vector: initial (7), final (7), controls (4n), time grid (n + 1)."""
    return ox.ZohLeg(ox.ZohModel.Kepler, x[0:7], np.reshape(x[14:14 + 4 * n], (n, 4)), x[7:14],
                     x[14 + 4 * n:], [mass_flow])


x = np.concatenate([start, final, controls.ravel(), grid])
zoh_leg = zoh(x)
gap = check("ZOH mismatch", np.abs(zoh_leg.mismatch_constraints()).max(), 1e-9)
jacobian = np.hstack(zoh_leg.mismatch_jacobian())
error = check("ZOH Jacobian",
              relative(jacobian, central_difference(lambda y: zoh(y).mismatch_constraints(), x, 1e-5)), 1e-6)
print(f"zoh leg  {n} segments: the propagated schedule closes to {gap:.0e}; "
      f"Jacobian {jacobian.shape[0]}x{jacobian.shape[1]} within {error:.0e} of central differences")
