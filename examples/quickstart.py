"""A tour of what orvex_native can do so far."""

import orvex_native as ox

print("status:", ox.port_status())

# Time scales: exact day-count offsets.
jd = 2451545.0
print(f"JD {jd} = MJD {ox.jd_to_mjd(jd)} = MJD2000 {ox.jd_to_mjd2000(jd)}")

# Constants are plain floats.
print(f"1 AU = {ox.ASTRONOMICAL_UNIT:.0f} m, mu_earth = {ox.MU_EARTH:.6e} m^3/s^2")

# Errors are exceptions of the module's own hierarchy or ValueError.
try:
    ox.mjd_to_jd(float("nan"))
except ValueError as exc:
    print("refused:", exc)
