"""
VSOP2013 against JPL's low-precision planets
============================================

Two ephemerides of the planets: the VSOP2013 series and JPL's
low-precision elements (Standish's table, 1800 to 2050). They are given in
different frames: JPL's planets in the mean ecliptic and equinox of J2000,
VSOP2013's in an equatorial frame. The library rotates neither, so this
study turns VSOP2013's states to the ecliptic by the obliquity of J2000
(about the x axis) and compares the two over two centuries, as the angle
between the two directions seen from the Sun and as the difference of the
distances. VSOP2013 is taken with the terms of amplitude 1e-7 and above (its
default, 1e-5, is itself off by up to some 1e-4 of the distance). What
remains is mostly the error of JPL's short table: tens of arcseconds for the
inner planets, some hundreds for Jupiter and Saturn.
"""

import matplotlib.pyplot as plt
import numpy as np

import orvex_native as ox

OBLIQUITY = np.radians(84381.406 / 3600.0)  # the obliquity of the ecliptic at J2000 (IAU 2006)
c, s = np.cos(OBLIQUITY), np.sin(OBLIQUITY)
to_ecliptic = np.array([[1, 0, 0], [0, c, s], [0, -s, c]])

epochs = np.arange(np.datetime64("1900-01-01"), np.datetime64("2050-01-01"), np.timedelta64(27, "D"))
# JPL's name, VSOP2013's name, and a bound on the angle between them (arcsec).
pairs = [("mercury", "mercury", 60), ("venus", "venus", 60), ("earth", "earth_moon", 60), ("mars", "mars", 200),
         ("jupiter", "jupiter", 1000), ("saturn", "saturn", 1500)]

# %%
# The comparison
# --------------
fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 7), sharex=True)
for jpl_name, vsop_name, bound in pairs:
    jpl = ox.Planet.jpl_low_precision(jpl_name).states(epochs)[:, :3]
    vsop = ox.Planet.vsop2013(vsop_name, 1e-7).states(epochs)[:, :3] @ to_ecliptic.T
    cosine = np.sum(jpl * vsop, axis=1) / (np.linalg.norm(jpl, axis=1) * np.linalg.norm(vsop, axis=1))
    angle = np.degrees(np.arccos(np.clip(cosine, -1, 1))) * 3600.0
    distance = (np.linalg.norm(jpl, axis=1) - np.linalg.norm(vsop, axis=1)) / 1e3
    relative = distance * 1e3 / np.linalg.norm(vsop, axis=1) * 1e6
    print(f"{jpl_name:8s} largest angle {angle.max():7.1f} arcsec, largest distance difference "
          f"{np.abs(distance).max():9.0f} km")
    assert angle.max() < bound
    top.semilogy(epochs, angle, lw=0.8, label=jpl_name)
    bottom.plot(epochs, relative, lw=0.8, label=jpl_name)

# Without the rotation the two disagree by the obliquity itself, 23.4 degrees,
# for every planet out of the ecliptic's x axis.
earth_equatorial = ox.Planet.vsop2013("earth_moon").state(epochs[0])
earth_ecliptic = ox.Planet.jpl_low_precision("earth").state(epochs[0])
assert abs(earth_equatorial[2]) > 1e10 and abs(earth_ecliptic[2]) < 1e8

top.set_ylabel("angle between the directions [arcsec]")
top.legend(ncol=3, fontsize=8)
top.set_title("JPL low-precision minus VSOP2013 (rotated to the ecliptic)")
bottom.set_ylabel("distance difference [parts per million]")
bottom.set_xlabel("year")
fig.tight_layout()
plt.show()
