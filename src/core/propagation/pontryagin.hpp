// Numerical integration of the four Pontryagin state/costate systems
// between two times, in either direction, on the DOP853 solver: what
// indirect shooting runs in its inner loop.
//
// The driver checks, in this order, the request's times, state and
// parameters for finiteness, the options, and the system at the initial
// state (parameter values, mass, geometry, a defined minimizing control);
// answers a zero-length interval with the initial state; and otherwise
// integrates with a right-hand side that keeps the first model error, which
// wins over whatever the solver then reports. The driver is the one every
// model shares: dop853_propagate<M> over the four systems of PontryaginModels.
#pragma once

#include "core/dynamics/models.hpp"
#include "dop853_propagate.hpp"
