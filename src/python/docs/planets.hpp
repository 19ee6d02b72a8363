// Reference docstrings of the Planet class (planets.cpp): its factories, its
// single-epoch and batch methods and its properties.
#pragma once

#include "references.hpp"
#include "batch_text.hpp"

namespace orvex::py::doc {

// --- Shared sections -----------------------------------------------------------------

// One epoch parameter.
inline constexpr char planet_epoch[] = R"doc(epoch_mjd2000 : float, Epoch, datetime, date, numpy.datetime64 or astropy Time
    The epoch: a real number of days since MJD2000 (2000-01-01T00:00:00)
    in the caller's time scale (an int, a float or a NumPy scalar); or an
    `Epoch`; a ``datetime.datetime`` (naive: read in the caller's scale;
    aware: shifted back by its UTC offset); a ``datetime.date`` (its
    midnight); a ``numpy.datetime64`` of any unit (a scalar or a 0-d array);
    or an object with a two-part Julian date ``jd1``, ``jd2``, such as an
    astropy ``Time`` (read in its own scale). Finite: NaN and a missing
    value (NumPy's and pandas' NaT, a masked ``Time``) are refused. A str
    is not an epoch (TypeError).)doc";

// The epochs of a batch method.
inline constexpr char planet_epochs[] = R"doc(epochs_mjd2000 : array_like of float, datetime64 array, sequence of epochs, or Time
    One-dimensional. The epochs: days since MJD2000 in the caller's time
    scale (any real array-like: a list, a tuple, an int or float array); an
    array of ``numpy.datetime64`` of any unit (or any object whose dtype is
    datetime64, such as a pandas ``DatetimeIndex``); a list or tuple of
    epochs in any form `Planet.state` takes, numbers included; or an object
    whose ``jd1`` and ``jd2`` are arrays of one length, such as an astropy
    ``Time`` array (read in its own scale; a masked entry is missing, as NaT
    is). A single epoch is not an array, and an object array is refused as
    every array argument refuses one (TypeError).)doc";

// The frames of the providers, as a Notes paragraph.
inline constexpr char planet_frames[] = R"doc(The providers do not share a frame, and no function rotates one into
another:

- JPL low-precision planets (`jpl_low_precision`) are heliocentric, in the
  mean ecliptic and equinox of J2000 (their element table's frame), in
  metres and metres per second.
- VSOP2013 planets (`vsop2013`) are heliocentric, in an equatorial frame
  (the theory's dynamical ecliptic and equinox of J2000 rotated to the
  equator), in metres and metres per second.
- Keplerian planets (`keplerian_from_state`, `keplerian_from_classical`)
  keep the frame and the units of the reference state or elements they
  were built from, relative to their central body; their time unit is the
  second.)doc";

// What an epoch means, as a Notes paragraph.
inline constexpr char planet_time_scales[] = R"doc(An epoch is a day count in the caller's time scale: the library converts no
time scales and knows no leap seconds (every day has 86400 s). An instant
(an `Epoch`, a datetime, a datetime64, a ``Time``) is held to the
microsecond (finer units rounded to the nearest, ties to even) and
evaluated at its day count since MJD2000; NaT counts as an epoch that is
not finite. The
ephemerides are meant for TDB (TT is within 2 ms of it); pass an astropy
``Time`` as ``t.tdb`` or ``t.tt``, since its own scale is read as it is.)doc";

// --- The class -------------------------------------------------------------------------

inline constexpr auto planet_class_text = join(R"doc(Thread-safe owner of an ephemeris provider.

A planet answers its body's state, osculating elements and period at any
epoch. Planets are made by the factories (`jpl_low_precision`, `vsop2013`,
`keplerian_from_state`, `keplerian_from_classical`), not by calling the
class, which raises TypeError. A planet is immutable: any number of threads
may query one at once, and the batch methods run with the interpreter lock
released.

See Also
--------
Planet.state : The state at one epoch.
Planet.states : The states at many epochs.

Notes
-----
)doc", planet_frames, R"doc(

)doc", planet_time_scales, R"doc(

Optional body constants (`central_mu`, `body_mu`, `radius`,
`safe_radius`) are None where the provider does not know them. A planet
pickles as the factory call that rebuilds it bit for bit.

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> r = float(np.linalg.norm(earth.state(0.0)[:3]))
>>> round(r / ox.ASTRONOMICAL_UNIT, 4)
0.9833)doc");
// The pointer comes from a constexpr object with static storage, so it stays valid for the whole
// program and can serve as the class docstring. The class text splices in planet_frames and
// planet_time_scales, each followed by a blank-line piece. The state docstring splices both
// paragraphs the same way, so editing either paragraph changes both texts.
inline constexpr const char* planet_class = planet_class_text.data();

// --- Factories -------------------------------------------------------------------------

inline constexpr auto planet_vsop2013_text = join(R"doc(vsop2013(name, threshold=1e-5)
--

Construct a VSOP2013 analytical planetary ephemeris.

Parameters
----------
name : str
    One of `vsop2013_supported_bodies` (``'mercury'``, ``'venus'``,
    ``'earth_moon'``, ``'mars'``, ``'jupiter'``, ``'saturn'``, ``'uranus'``,
    ``'neptune'``, ``'pluto'``), matched after lower-casing ASCII letters.
    ``'earth_moon'`` is the Earth-Moon barycentre.
threshold : float, default 1e-5
    The smallest amplitude hypot(S, C) of the series terms kept (au for a,
    radians for lambda, no unit for k, h, q, p); finite and at least
    `vsop2013_minimum_threshold` (1e-9). Lower thresholds keep more terms:
    more accurate, slower.

Returns
-------
Planet
    A planet whose states are heliocentric, in an equatorial frame, in
    metres and metres per second. Its name reads
    ``'vsop2013 <body>, threshold=<threshold>'``.

Raises
------
ValueError
    If ``threshold`` is not finite or below 1e-9 ("invalid threshold: must
    be at least 0.000000001; lower-threshold coefficients are not
    embedded"; checked first), or ``name`` is not supported ("invalid name:
    supported names are ...").
OrvexError
    If the embedded coefficients cannot be read ("required dataset is
    unavailable: ...").

See Also
--------
Planet.jpl_low_precision : The JPL low-precision planets (ecliptic frame).
Planet.vsop2013_supported_bodies : The names taken.

Notes
-----
The VSOP2013 theory (Simon, Francou, Fienga and Manche [1]_), its series
embedded in the module down to amplitude 1e-9. The series give the elliptic
elements in the dynamical ecliptic and equinox of J2000; a state solves
Kepler's equation and rotates the result into the equatorial frame. The
provider has no central gravitational parameter, so `Planet.period` and
`Planet.elements` raise UnsupportedCapabilityError, and its body constants
are None. No epoch range is enforced.

Accuracy against the threshold, over 1900 to 2100: the default 1e-5 is off
by up to 6e-5 to 3e-4 of the heliocentric distance (9300 km for the
Earth-Moon barycentre) against 1e-9; the lowest kept octave (1e-9 to 2e-9)
moves positions by up to 1e-7 to 2e-7 of it.

)doc", vsop2013_reference, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> emb = ox.Planet.vsop2013("earth_moon")
>>> emb.name
'vsop2013 earth_moon, threshold=0.00001'
>>> round(float(np.linalg.norm(emb.state(0.0)[:3])) / ox.ASTRONOMICAL_UNIT, 4)
0.9833)doc");
// Joined around vsop2013_reference, which sits under Notes just before Examples. The opening line,
// a line of two dashes and a blank line follow the CPython text-signature form, from which inspect
// reads the parameters. The floor 1e-9 is written three times here: in the threshold parameter, in
// the Raises message (spelled 0.000000001) and in the Notes. The example name spells the default
// 1e-5 as 0.00001.
inline constexpr const char* planet_vsop2013 = planet_vsop2013_text.data();

// A plain literal rather than a join, since no shared fragment goes into it. Its signature line
// has no $self, and the example calls it on the class itself, as it does for the other two
// vsop2013 queries below.
inline constexpr const char* planet_vsop2013_available = R"doc(vsop2013_available()
--

Return whether VSOP2013 coefficient data is compiled in.

Returns
-------
bool
    Always True: the coefficient block is part of the module image.

See Also
--------
Planet.vsop2013 : The VSOP2013 planets.

Examples
--------
>>> import orvex_native as ox
>>> ox.Planet.vsop2013_available()
True)doc";

// The 1e-9 given here is the floor that the vsop2013 docstring states for its threshold parameter
// and its Raises entry. The example shows the float as Python prints it, 1e-09.
inline constexpr const char* planet_vsop2013_minimum_threshold = R"doc(vsop2013_minimum_threshold()
--

Return the smallest embedded VSOP2013 coefficient threshold.

Returns
-------
float
    1e-9: the amplitude below which the embedded series hold no terms, and
    the smallest ``threshold`` that `vsop2013` takes.

See Also
--------
Planet.vsop2013 : The VSOP2013 planets.

Examples
--------
>>> import orvex_native as ox
>>> ox.Planet.vsop2013_minimum_threshold()
1e-09)doc";

// Lists nine names where jpl_supported_bodies lists eight: VSOP2013 adds pluto and calls the
// barycentre earth_moon, where the JPL model uses earth. The example slices the first four, so it
// fixes only the order of the inner bodies.
inline constexpr const char* planet_vsop2013_supported_bodies = R"doc(vsop2013_supported_bodies()
--

Return the canonical names supported by VSOP2013.

Returns
-------
list of str
    The nine names `vsop2013` takes, Mercury to Pluto in order
    (``'earth_moon'`` for the Earth-Moon barycentre).

See Also
--------
Planet.vsop2013 : The VSOP2013 planets.
Planet.jpl_supported_bodies : The JPL low-precision names.

Examples
--------
>>> import orvex_native as ox
>>> ox.Planet.vsop2013_supported_bodies()[:4]
['mercury', 'venus', 'earth_moon', 'mars'])doc";

// The epoch limits in Notes are day counts. 2000 to 2050 holds 50 years of 365 days plus 13 leap
// days, which gives 18263. 1800 to 2000 holds 200 years plus 48 leap days (1800 and 1900 are not
// leap years), which gives 73048. Both bounds are open: -73048 < t < 18263. The same bounds appear
// again in the Raises of the state docstring.
inline constexpr auto planet_jpl_low_precision_text = join(R"doc(jpl_low_precision(name, safe_radius=None)
--

Construct a JPL low-precision heliocentric planetary ephemeris.

Parameters
----------
name : str
    One of `jpl_supported_bodies` (``'mercury'``, ``'venus'``, ``'earth'``,
    ``'mars'``, ``'jupiter'``, ``'saturn'``, ``'uranus'``, ``'neptune'``),
    matched after lower-casing ASCII letters. ``'earth'`` holds the
    Earth-Moon barycentre's orbit (with the Earth's own mu and radius).
safe_radius : float or None, default None
    The smallest allowed flyby radius, in metres, finite and at least the
    planet's radius; None keeps the default, 1.1 times the radius (9 times
    for Jupiter).

Returns
-------
Planet
    A planet whose states are heliocentric, in the mean ecliptic and
    equinox of J2000, in metres and metres per second. Its name reads
    ``'<body>(jpl_lp)'``; its `central_mu` is the Sun's, and `body_mu`,
    `radius` and `safe_radius` are set.

Raises
------
ValueError
    If ``name`` is not supported ("invalid name: supported names are ..."),
    or ``safe_radius`` is not finite or below the planet's radius.

See Also
--------
Planet.vsop2013 : The more accurate VSOP2013 planets (equatorial frame).
Planet.jpl_supported_bodies : The names taken.

Notes
-----
The JPL "approximate positions of the planets" table [1]_: mean Keplerian
elements varying linearly with time, valid from 1800 to 2050. Epochs
outside -73048 < t < 18263 days since MJD2000 (1800-01-01 to 2050-01-01,
both excluded) raise ValueError. The states are in the table's ecliptic
frame, not rotated. The ``'earth'`` row's inclination is negative after
J2000.0 - 42.7 days: the classical elements keep it so, while the modified
equinoctial ones describe the same orbit with inclination |i| and node and
perihelion turned by pi.

)doc", jpl_low_precision_reference, R"doc(

Examples
--------
>>> import orvex_native as ox
>>> mars = ox.Planet.jpl_low_precision("Mars")
>>> mars.name, mars.safe_radius == 1.1 * mars.radius
('mars(jpl_lp)', True))doc");
// As in the VSOP2013 text, the JPL reference sits between Notes and Examples. The example passes
// 'Mars' in mixed case to show the ASCII lower-casing. It then checks that the default safe radius
// equals exactly 1.1 times the radius, as the safe_radius parameter states.
inline constexpr const char* planet_jpl_low_precision = planet_jpl_low_precision_text.data();

// The example prints all eight names, so it fixes both the set and the order. The name parameter
// of jpl_low_precision repeats the same list.
inline constexpr const char* planet_jpl_supported_bodies = R"doc(jpl_supported_bodies()
--

Return the canonical names supported by the JPL low-precision model.

Returns
-------
list of str
    The eight names `jpl_low_precision` takes, Mercury to Neptune in order.

See Also
--------
Planet.jpl_low_precision : The JPL low-precision planets.
Planet.vsop2013_supported_bodies : The VSOP2013 names.

Examples
--------
>>> import orvex_native as ox
>>> ox.Planet.jpl_supported_bodies()
['mercury', 'venus', 'earth', 'mars', 'jupiter', 'saturn', 'uranus', 'neptune'])doc";

// The parameters the two Keplerian factories share after their six numbers.
inline constexpr char planet_keplerian_constants[] = R"doc(central_mu : float
    Gravitational parameter of the central body, finite and positive, in
    the units of the state (m^3/s^2 for SI).
name : str, default "Unknown"
    The planet's name.
body_mu : float or None, default None
    The body's own gravitational parameter, finite and positive when given.
radius : float or None, default None
    The body's radius, finite and positive when given.
safe_radius : float or None, default None
    The smallest allowed flyby radius, finite and positive when given, and
    at least ``radius`` when both are given.)doc";

// The reference epoch of the two Keplerian factories.
inline constexpr char planet_reference_epoch[] = R"doc(reference_epoch_mjd2000 : float, Epoch, datetime, date, numpy.datetime64 or astropy Time
    The epoch of the reference state: days since MJD2000 in the caller's
    time scale, or any of the epoch forms `Planet.state` takes. Held to the
    microsecond (a day count is truncated towards zero to whole
    microseconds).)doc";

// What a Keplerian planet is, as a Notes paragraph.
inline constexpr char planet_keplerian_notes[] = R"doc(A Keplerian planet flies one two-body orbit about its central body for
ever: every query propagates the reference state analytically over the
elapsed time, ``(epoch - reference_epoch) * 86400`` seconds, so the time
unit of the state and of ``central_mu`` must be the second (lengths may be
in any unit). States come in the frame and units of the reference state,
relative to the central body.)doc";

// The refusals of the two Keplerian factories.
inline constexpr char planet_keplerian_raises[] = R"doc(
    The reference epoch must be finite ("mjd2000 must be finite") and within
    the epoch range ("invalid mjd2000: day count is outside the
    representable epoch range"); ``central_mu`` finite and positive; each
    given body constant finite and positive ("invalid body_mu: must be
    greater than zero when provided"), and ``safe_radius`` at least
    ``radius`` ("invalid safe_radius: must be at least the physical
    radius").)doc";

// Built from three shared fragments in order: planet_reference_epoch under Parameters before
// state, planet_keplerian_constants after state, and planet_keplerian_notes under Notes.
// planet_keplerian_raises starts with a newline and an indent, so it continues the ValueError
// entry right after the state's own sentence instead of opening a new entry. The next piece then
// starts with a newline before SingularGeometryError.
inline constexpr auto planet_keplerian_from_state_text = join(R"doc(keplerian_from_state(reference_epoch_mjd2000, state, central_mu, name="Unknown", body_mu=None, radius=None, safe_radius=None)
--

Construct a Keplerian planet from a reference Cartesian state.

Parameters
----------
)doc", planet_reference_epoch, R"doc(
state : sequence of float, length 6
    The state ``[x, y, z, vx, vy, vz]`` at the reference epoch, relative to
    the central body, in any length unit and the second (m and m/s in SI),
    in any frame: the planet keeps it.
)doc", planet_keplerian_constants, R"doc(

Returns
-------
Planet
    The Keplerian planet.

Raises
------
ValueError
    If ``state`` does not hold 6 values or a component is not finite.)doc", planet_keplerian_raises, R"doc(
SingularGeometryError
    If the reference position is zero (or its squares underflow to zero).

See Also
--------
Planet.keplerian_from_classical : The same from classical elements.
propagate_lagrangian : The analytic propagation the planet runs.

Notes
-----
)doc", planet_keplerian_notes, R"doc(

Examples
--------
>>> import math
>>> import orvex_native as ox
>>> rock = ox.Planet.keplerian_from_state(0.0, [1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 1.0)
>>> rock.period(0.0) == 2 * math.pi
True
>>> [round(x, 12) + 0.0 for x in rock.state(math.pi / 86400)]
[-1.0, 0.0, 0.0, 0.0, -1.0, 0.0])doc");
// The example traces the propagation. With central_mu 1 and state [1, 0, 0, 0, 1, 0], the orbit is
// a unit circle at unit speed, so the period is 2 pi seconds. The epoch pi / 86400 days is pi
// seconds after the reference, which is half a turn and gives [-1, 0, 0, 0, -1, 0]. Rounding to 12
// places can leave -0.0, and adding 0.0 turns it into 0.0 so the printed list matches.
inline constexpr const char* planet_keplerian_from_state = planet_keplerian_from_state_text.data();

// Uses the same three fragments and the same Raises continuation as keplerian_from_state. Only the
// elements parameter, the start of the ValueError entry and the SingularGeometryError wording
// differ. Its Notes also add a paragraph after planet_keplerian_notes: the elements become a
// Cartesian state once, at construction.
inline constexpr auto planet_keplerian_from_classical_text = join(R"doc(keplerian_from_classical(reference_epoch_mjd2000, elements, central_mu, name="Unknown", body_mu=None, radius=None, safe_radius=None)
--

Construct a Keplerian planet from classical true-anomaly elements.

Parameters
----------
)doc", planet_reference_epoch, R"doc(
elements : sequence of float, length 6
    Classical elements ``[a, e, i, Omega, omega, nu]`` at the reference
    epoch: semi-major axis (any length unit; negative for a hyperbola),
    eccentricity, inclination in [0, pi], longitude of the ascending node,
    argument of periapsis and true anomaly, angles in radians, in the frame
    the planet is to keep.
)doc", planet_keplerian_constants, R"doc(

Returns
-------
Planet
    The Keplerian planet, holding the Cartesian state the elements give.

Raises
------
ValueError
    If ``elements`` does not hold 6 values, an element is not finite or
    out of its range (for example "invalid inclination: must lie in
    0..=pi"), or ``central_mu`` is not finite and positive (checked by the
    conversion, as "mu").)doc", planet_keplerian_raises, R"doc(
SingularGeometryError
    If the elements give a zero position.

See Also
--------
Planet.keplerian_from_state : The same from a Cartesian state.
classical_to_cartesian : The conversion applied to the elements.

Notes
-----
)doc", planet_keplerian_notes, R"doc(

The elements are converted to a Cartesian state once, at construction;
`Planet.elements` gives them back from that state (up to rounding).

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> elements = [1.0, 0.1, 0.2, 0.3, 0.4, 0.5]
>>> rock = ox.Planet.keplerian_from_classical(0.0, elements, 1.0, name="Rock")
>>> rock.name, np.round(rock.elements(0.0), 9).tolist()
('Rock', [1.0, 0.1, 0.2, 0.3, 0.4, 0.5]))doc");
// The example's elements [1.0, 0.1, 0.2, 0.3, 0.4, 0.5] describe an elliptic orbit (e 0.1) that is
// inclined (i 0.2) and not circular. None of the singular cases of elements applies, so the trip
// through the stored Cartesian state and back gives them again once rounded to 9 decimals.
inline constexpr const char* planet_keplerian_from_classical = planet_keplerian_from_classical_text.data();

// --- Single-epoch methods ------------------------------------------------------------

inline constexpr auto planet_state_text = join(R"doc(state($self, epoch_mjd2000)
--

Evaluate `[x,y,z,vx,vy,vz]` at an MJD2000 epoch.

Parameters
----------
)doc", planet_epoch, R"doc(

Returns
-------
list of float, length 6
    Position and velocity of the body in the provider's frame and units
    (see Notes).

Raises
------
ValueError
    If the epoch is not finite ("epoch_mjd2000 must be finite"); for a JPL
    low-precision planet, if it lies outside -73048 < t < 18263 (1800 to
    2050); for a VSOP2013 planet, if its series give an eccentricity of 1 or
    more (epochs far from J2000).
ConvergenceError
    If a VSOP2013 planet's Kepler solve does not converge.
OverflowError
    If a Keplerian planet's propagation or a VSOP2013 evaluation leaves the
    range of doubles.

See Also
--------
Planet.states : The same at many epochs, in parallel.

Notes
-----
)doc", planet_frames, R"doc(

)doc", planet_time_scales, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> s = earth.state(0.0)
>>> len(s), round(float(np.linalg.norm(s[3:])) / 1e3, 2)
(6, 30.29))doc");
// Splices the shared epoch parameter, then the two shared Notes paragraphs in the same order as
// the class text. The example's 30.29 is the speed in km/s: the norm of the velocity half s[3:]
// divided by 1e3, since JPL states are in metres per second.
inline constexpr const char* planet_state = planet_state_text.data();

// The text says the method raises for every epoch without evaluating anything. Its example catches
// UnsupportedCapabilityError and prints the message, which begins with the planet's name property,
// here 'earth(jpl_lp)'.
inline constexpr auto planet_acceleration_text = join(R"doc(acceleration($self, epoch_mjd2000)
--

Evaluate optional Cartesian acceleration.

Parameters
----------
)doc", planet_epoch, R"doc(

Returns
-------
list of float, length 3
    The body's acceleration, where a provider has one. No provider of this
    library has: see Raises.

Raises
------
UnsupportedCapabilityError
    Always, whatever the epoch ("<name> does not support acceleration"),
    without evaluating anything.

See Also
--------
Planet.has_acceleration : Whether a provider has accelerations.

Examples
--------
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> try:
...     earth.acceleration(0.0)
... except ox.UnsupportedCapabilityError as error:
...     print(error)
earth(jpl_lp) does not support acceleration)doc");
// Only planet_epoch is spliced and there is no Notes section, since no frame or time-scale detail
// applies to a method that always raises.
inline constexpr const char* planet_acceleration = planet_acceleration_text.data();

// The representation strings are exact and case-sensitive, unlike the factory names, which are
// lower-cased. The four accepted strings also appear word for word in the ValueError message and
// in the elements_batch parameter, and the three lists match.
inline constexpr auto planet_elements_text = join(R"doc(elements($self, epoch_mjd2000, representation="classical_true")
--

Return osculating elements in the named representation.

Parameters
----------
)doc", planet_epoch, R"doc(
representation : str, default "classical_true"
    ``'classical_true'`` for ``[a, e, i, Omega, omega, nu]``,
    ``'classical_mean'`` for ``[a, e, i, Omega, omega, M]`` (elliptic orbits
    only), ``'modified_equinoctial'`` for ``[p, f, g, h, k, L]`` (prograde
    formulas) or ``'modified_equinoctial_retrograde'`` (retrograde
    formulas). Exact, case-sensitive.

Returns
-------
list of float, length 6
    The osculating elements about the provider's central body, in its frame;
    lengths in the provider's units, angles in radians.

Raises
------
ValueError
    If ``representation`` is not one of the four ("representation must be
    classical_true, classical_mean, modified_equinoctial, or
    modified_equinoctial_retrograde"); if the epoch is refused as by
    `Planet.state`; if ``'classical_mean'`` is asked of an orbit that is not
    elliptic.
UnsupportedCapabilityError
    For a VSOP2013 planet, which has no central gravitational parameter
    ("<name> does not support central_mu").
SingularGeometryError
    If a Keplerian planet's orbit has no node or periapsis for classical
    elements (equatorial or exactly circular).

See Also
--------
Planet.elements_batch : The same at many epochs.
cartesian_to_classical : The conversion of a state to classical elements.

Notes
-----
A JPL low-precision planet gives the elements of its table (mean elements
varying linearly with time, angles as the linear formulas give them, not
wrapped); the ``'earth'`` row's inclination is negative after about
J2000.0 - 42.7 days. A Keplerian planet converts its state at the epoch.

Examples
--------
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> a, e, i, node, argp, nu = earth.elements(0.0)
>>> round(a / ox.ASTRONOMICAL_UNIT, 6), round(e, 6)
(1.000003, 0.016711))doc");
// The Notes split by provider. JPL elements come straight from the linear table and are not
// wrapped, so angles can lie outside one turn. Keplerian elements come from converting the
// propagated state at the epoch. The example rounds a in astronomical units and e, giving the
// values the doctest expects at epoch 0.
inline constexpr const char* planet_elements = planet_elements_text.data();

// Returns None instead of raising when the orbit is not bound. The formula 2 pi sqrt(a^3 /
// central_mu) needs a positive a, which holds only when the specific energy is negative. For the
// JPL Earth at epoch 0, a of about 1.000003 AU under the Sun's mu gives the 365.26 days of the
// example.
inline constexpr auto planet_period_text = join(R"doc(period($self, epoch_mjd2000)
--

Return orbital period in seconds, or `None` for a hyperbolic orbit.

Parameters
----------
)doc", planet_epoch, R"doc(

Returns
-------
float or None
    The period of the osculating orbit about the central body,
    ``2 pi sqrt(a^3 / central_mu)``, in seconds; None where the orbit is not
    bound (specific energy zero or positive).

Raises
------
ValueError
    If the epoch is refused as by `Planet.state`.
UnsupportedCapabilityError
    For a VSOP2013 planet, which has no central gravitational parameter.
OverflowError
    If a bound orbit's period leaves the range of doubles.

See Also
--------
Planet.period_batch : The same at many epochs.

Examples
--------
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> round(earth.period(0.0) / 86400, 2)
365.26)doc");
// OverflowError is listed because a^3 can exceed the range of doubles for a very wide bound orbit
// even when a itself is finite.
inline constexpr const char* planet_period = planet_period_text.data();

// Takes only $self and no epoch. It documents False for every provider, in line with acceleration
// always raising and acceleration_batch raising on any epoch.
inline constexpr const char* planet_has_acceleration = R"doc(has_acceleration($self)
--

Return whether this provider has native acceleration support.

Returns
-------
bool
    False for every provider of this library: `Planet.acceleration` raises
    UnsupportedCapabilityError.

See Also
--------
Planet.acceleration : The acceleration, where supported.

Examples
--------
>>> import orvex_native as ox
>>> ox.Planet.jpl_low_precision("earth").has_acceleration()
False)doc";

// --- Batch methods -------------------------------------------------------------------

// The batch rule of the planets' methods, as a Notes paragraph.
inline constexpr char planet_batch_epochs[] = R"doc(Element ``i`` of the result equals the single-epoch method at
``epochs_mjd2000[i]``, bit for bit. The epochs are copied with the lock
held, and the planet's provider is kept alive while they are evaluated.

)doc";
// The rule of `states`, which has no statuses, and of the batches that have.
inline constexpr auto planet_states_rule = join(planet_batch_epochs, batch_fails_whole, ".");
// planet_batch_epochs ends with a blank line, so the text after it opens a new paragraph. states
// has no status parameter and uses planet_states_rule, which is batch_fails_whole plus a closing
// full stop. The three batches that take status use this rule, with batch_rule joined as it
// stands.
inline constexpr auto planet_batch_rule = join(planet_batch_epochs, batch_rule);

// Parameters splice planet_epochs and then batch_workers, with a newline piece between them so
// each parameter starts its own line. Unlike the other batch methods, it has no status fragment
// and returns a plain array.
inline constexpr auto planet_states_text = join(R"doc(states($self, epochs_mjd2000, workers=0)
--

Evaluate an epoch array in parallel while releasing the Python GIL.

Parameters
----------
)doc", planet_epochs, R"doc(
)doc", batch_workers, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    Row ``i`` is the state at ``epochs_mjd2000[i]``, in the provider's frame
    and units.

Raises
------
ValueError
    If an epoch is refused as by `Planet.state`, or ``workers`` is above
    1024.
ConvergenceError
    If a VSOP2013 Kepler solve does not converge.
OverflowError
    If a Keplerian propagation leaves the range of doubles, or ``workers`` is
    negative or too large for 64 bits.

See Also
--------
Planet.state : One epoch, with the frames.

Notes
-----
)doc", planet_states_rule, R"doc(

)doc", planet_frames, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> states = earth.states(np.linspace(0.0, 365.0, 5))
>>> states.shape
(5, 6)
>>> states[0].tolist() == earth.state(0.0)
True)doc");
// The Notes put the states rule before the frames paragraph but leave out planet_time_scales,
// which the single-epoch state text carries. The example's last check rests on the bit-for-bit
// rule: row 0 of linspace(0, 365, 5) is epoch 0.0, so its tolist() equals state(0.0) exactly.
inline constexpr const char* planet_states = planet_states_text.data();

// Adds batch_status_parameter after workers and batch_status_returns after the Returns entry;
// elements_batch and period_batch repeat this pattern. In the signature, status follows a bare
// star, so Python takes it only by keyword.
inline constexpr auto planet_acceleration_batch_text = join(R"doc(acceleration_batch($self, epochs_mjd2000, workers=0, *, status=False)
--

Evaluate an acceleration epoch batch while releasing the Python GIL.

Parameters
----------
)doc", planet_epochs, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 3)
    The accelerations, where a provider has them. No provider of this
    library has: any epoch raises (an empty batch returns shape (0, 3)).
)doc", batch_status_returns, R"doc(

Raises
------
UnsupportedCapabilityError
    For any epoch ("<name> does not support acceleration").
ValueError
    If ``workers`` is above 1024.
OverflowError
    If ``workers`` is negative or too large for 64 bits.

See Also
--------
Planet.acceleration : One epoch.
Planet.has_acceleration : Whether a provider has accelerations.

Notes
-----
)doc", planet_batch_rule, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> ox.Planet.jpl_low_precision("earth").acceleration_batch(np.array([])).shape
(0, 3))doc");
// The example passes an empty array. No epoch is evaluated, so nothing raises, and the result
// keeps its three columns with shape (0, 3).
inline constexpr const char* planet_acceleration_batch = planet_acceleration_batch_text.data();

// The Raises list gathers the single-epoch ValueError cases into one sentence and adds the workers
// bound. The limit of 1024 and the OverflowError for negative workers are repeated in each batch
// docstring.
inline constexpr auto planet_elements_batch_text = join(R"doc(elements_batch($self, epochs_mjd2000, representation="classical_true", workers=0, *, status=False)
--

Evaluate an orbital-element epoch batch while releasing the GIL.

Parameters
----------
)doc", planet_epochs, R"doc(
representation : str, default "classical_true"
    As in `Planet.elements`: ``'classical_true'``, ``'classical_mean'``,
    ``'modified_equinoctial'`` or ``'modified_equinoctial_retrograde'``.
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
numpy.ndarray of float64, shape (N, 6)
    Row ``i`` holds the elements at ``epochs_mjd2000[i]``.
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If ``representation`` is not one of the four, an epoch is refused, a
    mean anomaly is asked of an orbit that is not elliptic, or ``workers``
    is above 1024.
UnsupportedCapabilityError
    For a VSOP2013 planet.
SingularGeometryError
    If a Keplerian planet's orbit has no node or periapsis.
OverflowError
    If ``workers`` is negative or too large for 64 bits.

See Also
--------
Planet.elements : One epoch, with the representations.

Notes
-----
)doc", planet_batch_rule, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> earth.elements_batch(np.array([0.0, 100.0]), "modified_equinoctial").shape
(2, 6))doc");
// The example passes 'modified_equinoctial' positionally, which works because representation comes
// before workers in the signature. Two epochs give shape (2, 6): one row of six elements per
// epoch.
inline constexpr const char* planet_elements_batch = planet_elements_batch_text.data();

// Returns a list rather than an array, as the text says, because an entry can be None for an
// unbound orbit, and a float64 array cannot hold None.
inline constexpr auto planet_period_batch_text = join(R"doc(period_batch($self, epochs_mjd2000, workers=0, *, status=False)
--

Evaluate an orbital-period epoch batch while releasing the GIL.

Parameters
----------
)doc", planet_epochs, R"doc(
)doc", batch_workers, R"doc(
)doc", batch_status_parameter, R"doc(

Returns
-------
list of float or None
    The period at each epoch in seconds, None where the osculating orbit is
    not bound (a list, since an element may be None).
)doc", batch_status_returns, R"doc(

Raises
------
ValueError
    If an epoch is refused, or ``workers`` is above 1024.
UnsupportedCapabilityError
    For a VSOP2013 planet.
OverflowError
    If a period leaves the range of doubles, or ``workers`` is negative or
    too large for 64 bits.

See Also
--------
Planet.period : One epoch.

Notes
-----
)doc", planet_batch_rule, R"doc(

Examples
--------
>>> import numpy as np
>>> import orvex_native as ox
>>> earth = ox.Planet.jpl_low_precision("earth")
>>> [round(p / 86400, 2) for p in earth.period_batch(np.array([0.0, 3650.0]))]
[365.26, 365.26])doc");
// In the example, both epochs, 0 and 3650 days, round to 365.26 days once the periods in seconds
// are divided by 86400.
inline constexpr const char* planet_period_batch = planet_period_batch_text.data();

// --- Properties ----------------------------------------------------------------------

inline constexpr const char* planet_name = R"doc(Provider/body name.

A str: ``'<body>(jpl_lp)'`` for a JPL low-precision planet,
``'vsop2013 <body>, threshold=<threshold>'`` for a VSOP2013 planet, the
name given (default ``'Unknown'``) for a Keplerian planet.

See Also
--------
Planet.jpl_low_precision, Planet.vsop2013, Planet.keplerian_from_state)doc";

// Property docstrings carry no signature header, since a property is read, not called. Each one
// states, per provider, what the value is or that it is None. VSOP2013 gives None here, which
// matches period and elements raising for it.
inline constexpr const char* planet_central_mu = R"doc(Central-body gravitational parameter when available.

A float or None: the Sun's (m^3/s^2) for a JPL low-precision planet, the
given one for a Keplerian planet, None for a VSOP2013 planet.

See Also
--------
Planet.period : The period about the central body.)doc";

// For a Keplerian planet, the value is the body_mu passed to the factory, None by default. The
// factories accept it only when it is finite and positive.
inline constexpr const char* planet_body_mu = R"doc(Provider-body gravitational parameter when available.

A float or None: the planet's own (m^3/s^2) for a JPL low-precision planet,
the given one (or None) for a Keplerian planet, None for a VSOP2013
planet.

See Also
--------
Planet.central_mu : The central body's.)doc";

// The JPL value is in metres. For a Keplerian planet it is the value passed to the factory, None
// by default, and must be finite and positive when given.
inline constexpr const char* planet_radius = R"doc(Physical radius when available.

A float or None: the planet's radius in metres for a JPL low-precision
planet, the given one (or None) for a Keplerian planet, None for a VSOP2013
planet.

See Also
--------
Planet.safe_radius : The smallest allowed flyby radius.)doc";

// The JPL default of 1.1 times the radius, or 9 times for Jupiter, is stated both here and in the
// safe_radius parameter of jpl_low_precision. In both kinds of factory, a given safe_radius must
// be at least the radius.
inline constexpr const char* planet_safe_radius = R"doc(Safe encounter radius when available.

A float or None: the smallest allowed flyby radius. For a JPL
low-precision planet the one given, else 1.1 times the radius (9 times for
Jupiter); the given one (or None) for a Keplerian planet; None for a
VSOP2013 planet.

See Also
--------
flyby_constraints : Flyby constraints at a safe radius.)doc";

}  // namespace orvex::py::doc
