// Reference docstrings of the enumerations ZohModel and Optimality (enums.cpp).
#pragma once

namespace orvex::py::doc {

// Raw string with the delimiter doc, so quotes, backslashes and reST markup such as
// ``ZohModel.Kepler`` reach Python verbatim, and inline constexpr gives every translation unit
// that includes this header one shared definition. The variant table is a reST simple table, so a
// row that grows wider than its ==== column rules breaks rendering. The listed integers (Kepler 0,
// Cr3bp 1, Equinoctial 2, SolarSail 3) must agree with the bound enumeration, because the doctest
// output (3, True) holds only when SolarSail is 3 and Kepler is 0.
inline constexpr const char* zoh_model_class = R"doc(Built-in dynamics for a generic ZOH leg.

Selects the dynamical model a `ZohLeg` integrates; pass one of the four
variants, which are the class's attributes:

========================  ==============================  ==================  =========
variant                   state                           control             constants
========================  ==============================  ==================  =========
``ZohModel.Kepler``       x, y, z, vx, vy, vz, m          T, dx, dy, dz       c
``ZohModel.Cr3bp``        x, y, z, vx, vy, vz, m          T, dx, dy, dz       c, mu
``ZohModel.Equinoctial``  p, f, g, h, k, L, m             T, dr, dt, dn       c
``ZohModel.SolarSail``    x, y, z, vx, vy, vz             alpha, beta         lightness
========================  ==============================  ==================  =========

See Also
--------
ZohLeg : The leg the model drives.
Optimality : The other enumeration of the library.

Notes
-----
Kepler is two-body motion about a central body with mu = 1; Cr3bp the
circular restricted three-body problem in its rotating frame and units
(mass ratio mu in [0, 1]); Equinoctial the same two-body motion written in
modified equinoctial elements with the thrust direction in the radial,
transverse, normal frame; SolarSail an ideal sail (mu = 1) whose cone and
clock angles alpha and beta steer it. The thrust T acts along the
direction (dx, dy, dz) as passed (it is not normalised); the mass flows as
m' = -c T times exp(-1 / (1e16 m)), a factor of 1 for any ordinary m.
The control is held constant over each segment of the leg.

The variants compare equal to each other and to their integer values
(Kepler 0, Cr3bp 1, Equinoctial 2, SolarSail 3), convert with ``int()``,
and are not hashable. The class cannot be instantiated: use the variants,
which pickle and copy as the very same objects. Functions that take a
model refuse a plain int.

Examples
--------
>>> import orvex_native as ox
>>> ox.ZohModel.Cr3bp
ZohModel.Cr3bp
>>> int(ox.ZohModel.SolarSail), ox.ZohModel.Kepler == 0
(3, True))doc";

// Carries no signature header, so Python reports no text signature for the class. The two
// parameter lists fix positions. Mass takes five entries, with index 3 the barrier and index 4
// lambda0, while Time takes only the first three. The stated values Mass 0 and Time 1 produce the
// doctest line (0, True). The names under See Also must be functions the module exports, or
// renderers that link them find nothing.
inline constexpr const char* optimality_class = R"doc(Indirect low-thrust optimality criterion.

Selects the cost that the Pontryagin functions (the ``pontryagin_*`` and
``propagate_pontryagin_*`` functions) minimise; pass one of the two
variants, which are the class's attributes:

- ``Optimality.Mass``: minimum propellant. The parameter list is
  [mu, maximum thrust, exhaust velocity, barrier, lambda0], the barrier
  weight smoothing the bang-bang throttle.
- ``Optimality.Time``: minimum time of flight, at full thrust. The
  parameter list is [mu, maximum thrust, exhaust velocity].

See Also
--------
pontryagin_cartesian_rhs : The state and costate dynamics under a criterion.
propagate_pontryagin_cartesian : Their propagation.
ZohModel : The other enumeration of the library.

Notes
-----
The variants compare equal to each other and to their integer values
(Mass 0, Time 1), convert with ``int()``, and are not hashable. The class
cannot be instantiated: use the variants, which pickle and copy as the
very same objects. Functions that take a criterion refuse a plain int.

Examples
--------
>>> import orvex_native as ox
>>> ox.Optimality.Time
Optimality.Time
>>> int(ox.Optimality.Mass), ox.Optimality.Time == 1
(0, True))doc";

}  // namespace orvex::py::doc
