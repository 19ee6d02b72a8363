// Impulsive transfers between two coplanar circular orbits of radii r1 and r2
// about one body: Hohmann (two impulses) and bi-elliptic through an
// intermediate apsis radius rb (three impulses). Any positive radii are
// accepted, in any order; the impulses are magnitudes, in application order.
// Transfers in units far from their own are computed in units of their own
// and brought back, so that only answers beyond the double range overflow.
#pragma once

#include <array>
#include <cstddef>

#include "core/error.hpp"

namespace orvex {

template <std::size_t N>
struct Transfer {
    double total_delta_v;
    double transfer_time;
    std::array<double, N> impulses;
};

Result<Transfer<2>> hohmann(double r1, double r2, double mu);
Result<Transfer<3>> bielliptic(double r1, double r2, double rb, double mu);

}  // namespace orvex
