// The sources of the methods, as numpydoc References sections: each written
// once and composed into every docstring that cites it (join.hpp). A
// docstring cites its source in its Notes with "[1]_".
#pragma once

namespace orvex::py::doc {

// The Lambert solver.
inline constexpr char izzo_reference[] = R"doc(References
----------
.. [1] D. Izzo, "Revisiting Lambert's problem", Celestial Mechanics and
   Dynamical Astronomy 121(1), 1-15 (2015), doi:10.1007/s10569-014-9587-y.)doc";

// The Sims-Flanagan transcription of a low-thrust leg.
inline constexpr char sims_flanagan_reference[] = R"doc(References
----------
.. [1] J. A. Sims and S. N. Flanagan, "Preliminary design of low-thrust
   interplanetary missions", AAS/AIAA Astrodynamics Specialist Conference,
   Girdwood, Alaska, 1999, paper AAS 99-338.)doc";

// The VSOP2013 planetary theory.
inline constexpr char vsop2013_reference[] = R"doc(References
----------
.. [1] J.-L. Simon, G. Francou, A. Fienga and H. Manche, "New analytical
   planetary theories VSOP2013 and TOP2013", Astronomy & Astrophysics 557,
   A49 (2013), doi:10.1051/0004-6361/201321843.)doc";

// The JPL table of mean elements.
inline constexpr char jpl_low_precision_reference[] = R"doc(References
----------
.. [1] E. M. Standish, "Keplerian Elements for Approximate Positions of the
   Major Planets", JPL Solar System Dynamics, the table for 1800 AD to
   2050 AD.)doc";

// The Taylor-series integrator's order and step-size rule.
inline constexpr char jorba_zou_reference[] = R"doc(References
----------
.. [1] À. Jorba and M. Zou, "A software package for the numerical
   integration of ODEs by means of high-order Taylor methods",
   Experimental Mathematics 14(1), 99-117 (2005),
   doi:10.1080/10586458.2005.10128904.)doc";

}  // namespace orvex::py::doc
