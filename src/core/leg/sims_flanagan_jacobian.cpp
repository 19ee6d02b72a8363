// The analytic mismatch Jacobian of a fixed-duration Sims-Flanagan leg.
//
// Each half leg carries a 7 x (3n + 8) sensitivity matrix S through the walk
// of the mismatch: columns 0-6 the half leg's start state and mass, then the
// three throttle components of every segment, then the time of flight. A
// coast multiplies the position/velocity rows by the two-body
// state-transition matrix and adds the end-point rate times d(t)/d(tof); an
// impulse adds the exact partials of the velocity jump and the mass update.
//
// The throttle columns of a segment are exactly zero until its impulse, so
// each walk only touches the columns that are already live: the start-state
// block, the throttle columns of the segments walked so far and the last
// column. The skipped products would all be sums of zeros.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/astro/propagation/stm.hpp"
#include "core/leg/sims_flanagan.hpp"

namespace orvex {

namespace {

// A half-open range of columns.
struct Columns {
    std::size_t begin;
    std::size_t end;
};

// One half leg's walk: its state, its sensitivity matrix and the range
// [lo, hi) of throttle columns that are live.
struct SensitivityWalk {
    MassState state;
    double* s;              // 7 x width, row-major
    std::size_t width;      // 3n + 8
    std::size_t lo, hi;     // live throttle columns
    double* scratch;        // 6 x width, the old rows during a coast

    double* row(std::size_t i) const noexcept { return s + i * width; }
    std::size_t last() const noexcept { return width - 1; }

    // The live columns as at most three ranges (adjacent ones merged).
    int live(Columns (&out)[3]) const noexcept {
        int count = 0;
        auto add = [&](std::size_t b, std::size_t e) {
            if (b == e) return;
            if (count > 0 && out[count - 1].end == b) {
                out[count - 1].end = e;
            } else {
                out[count++] = {b, e};
            }
        };
        add(0, 7);
        add(lo, hi);
        add(last(), width);
        return count;
    }
};

// out[j] = ((((p0 o0[j] + p1 o1[j]) + p2 o2[j]) + p3 o3[j]) + p4 o4[j]) + p5 o5[j],
// two columns at a time: element-wise, so every entry is summed in exactly
// the order written.
typedef double Pair __attribute__((vector_size(16)));

inline void combine_rows(double* __restrict out, const double* __restrict old, std::size_t width,
                         const double* phi, std::size_t begin, std::size_t end) {
    const double* o0 = old;
    const double* o1 = old + width;
    const double* o2 = old + 2 * width;
    const double* o3 = old + 3 * width;
    const double* o4 = old + 4 * width;
    const double* o5 = old + 5 * width;
    std::size_t j = begin;
    if (end - begin >= 2) {
        const Pair p0 = {phi[0], phi[0]}, p1 = {phi[1], phi[1]}, p2 = {phi[2], phi[2]};
        const Pair p3 = {phi[3], phi[3]}, p4 = {phi[4], phi[4]}, p5 = {phi[5], phi[5]};
        auto load = [](const double* p) {
            Pair v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        for (; j + 2 <= end; j += 2) {
            const Pair v = ((((p0 * load(o0 + j) + p1 * load(o1 + j)) + p2 * load(o2 + j)) +
                             p3 * load(o3 + j)) +
                            p4 * load(o4 + j)) +
                           p5 * load(o5 + j);
            std::memcpy(out + j, &v, sizeof v);
        }
    }
    for (; j < end; ++j) {
        out[j] = ((((phi[0] * o0[j] + phi[1] * o1[j]) + phi[2] * o2[j]) + phi[3] * o3[j]) +
                  phi[4] * o4[j]) +
                 phi[5] * o5[j];
    }
}

// A coast of time t, whose derivative with respect to the time of flight is tau.
Status arc_sensitivities(SensitivityWalk& w, double t, double tau, double mu) {
    const CartesianState start{w.state[0], w.state[1], w.state[2], w.state[3], w.state[4], w.state[5]};
    ORVEX_TRY(const LagrangianStm stm, state_transition_matrix_lagrangian(start, t, mu));
    const CartesianState& e = stm.final_state;
    const double c = -mu / std::pow((e[0] * e[0] + e[1] * e[1]) + e[2] * e[2], 1.5);
    const double rate[6] = {e[3], e[4], e[5], c * e[0], c * e[1], c * e[2]};

    Columns ranges[3];
    const int count = w.live(ranges);
    for (int r = 0; r < count; ++r) {
        for (std::size_t i = 0; i < 6; ++i) {
            std::memcpy(w.scratch + i * w.width + ranges[r].begin, w.row(i) + ranges[r].begin,
                        (ranges[r].end - ranges[r].begin) * sizeof(double));
        }
    }
    for (std::size_t i = 0; i < 6; ++i) {
        for (int r = 0; r < count; ++r) {
            combine_rows(w.row(i), w.scratch, w.width, stm.stm.data() + 6 * i, ranges[r].begin,
                         ranges[r].end);
        }
        double& last = w.row(i)[w.last()];
        last = tau * rate[i] + last;
    }
    for (int i = 0; i < 6; ++i) w.state[i] = e[i];
    return ok_status();
}

// The impulse of segment k; s = +1 forward, -1 backward. dt is the segment
// duration, dw its derivative with respect to the time of flight.
Status impulse_sensitivities(SensitivityWalk& w, const Vector3& u, std::size_t k, double dt,
                             double dw, const LegParameters& p, double s) {
    const double thrust = p.maximum_thrust;
    const double m = w.state[6];
    const double a = (dt * thrust) / m;
    const double dvx = a * u[0], dvy = a * u[1], dvz = a * u[2];
    const double dv2 = (dvx * dvx + dvy * dvy) + dvz * dvz;
    const double dv = std::sqrt(dv2);
    const double q = (dt * thrust) / (m * m);
    const double e = std::exp(-(s * dv) / p.exhaust_velocity);
    const double m_new = m * e;
    const double h = (-s / p.exhaust_velocity) * m_new;

    double* vx = w.row(3);
    double* vy = w.row(4);
    double* vz = w.row(5);
    double* mass = w.row(6);
    // One column: g is the derivative of a, `own` the throttle component
    // (0, 1, 2) whose column this is, or -1.
    auto column = [&](std::size_t j, double g_numerator, int own) {
        const double sm = mass[j];
        const double g = g_numerator / m - q * sm;
        double d[3] = {u[0] * g, u[1] * g, u[2] * g};
        if (own >= 0) d[own] = u[own] * g + a;
        vx[j] = s * d[0] + vx[j];
        vy[j] = s * d[1] + vy[j];
        vz[j] = s * d[2] + vz[j];
        if (dv2 != 0.0) {
            mass[j] = h * (((dvx * d[0] + dvy * d[1]) + dvz * d[2]) / dv) + e * sm;
        } else {
            mass[j] = h * 0.0 + e * sm;
        }
    };

    const std::size_t own = 7 + 3 * k;
    for (std::size_t j = 0; j < 7; ++j) column(j, 0.0, -1);
    for (std::size_t j = w.lo; j < w.hi; ++j) column(j, 0.0, -1);
    for (int c = 0; c < 3; ++c) column(own + c, 0.0, c);
    column(w.last(), dw * thrust, -1);
    if (own < w.lo) w.lo = own;
    if (own + 3 > w.hi) w.hi = own + 3;

    w.state[3] = s * dvx + w.state[3];
    w.state[4] = s * dvy + w.state[4];
    w.state[5] = s * dvz + w.state[5];
    w.state[6] = m_new;
    if (!all_finite(w.state)) return CoreError::overflow("Sims-Flanagan impulse sensitivities");
    return ok_status();
}

// The sensitivity walk of one half leg with every segment lasting dt.
Status half_leg_sensitivities(SensitivityWalk& w, std::span<const Vector3> throttles,
                              const LegParameters& p, std::size_t f, ShootingDirection direction,
                              double dt, double dw) {
    const std::size_t n = throttles.size();
    if (direction == ShootingDirection::Forward) {
        if (f == 0) return ok_status();
        ORVEX_CHECK(arc_sensitivities(w, (1.0 * dt) * 0.5, (1.0 * dw) * 0.5, p.mu));
        for (std::size_t k = 0; k < f; ++k) {
            ORVEX_CHECK(impulse_sensitivities(w, throttles[k], k, dt, dw, p, 1.0));
            const double lambda = k + 1 == f ? 0.5 : 1.0;
            ORVEX_CHECK(arc_sensitivities(w, dt * lambda, dw * lambda, p.mu));
        }
    } else {
        if (f >= n) return ok_status();
        ORVEX_CHECK(arc_sensitivities(w, (-1.0 * dt) * 0.5, (-1.0 * dw) * 0.5, p.mu));
        for (std::size_t k = n; k-- > f;) {
            ORVEX_CHECK(impulse_sensitivities(w, throttles[k], k, dt, dw, p, -1.0));
            const double lambda = k == f ? 0.5 : 1.0;
            ORVEX_CHECK(arc_sensitivities(w, lambda * -dt, lambda * -dw, p.mu));
        }
    }
    return ok_status();
}

// The Jacobian of a leg given by its parts, computed in the units they are in.
Result<SimsFlanaganJacobian> jacobian_as_given(const LegEndpoint& departure, const LegEndpoint& arrival,
                                               std::span<const Vector3> throttles,
                                               const LegParameters& parameters, std::uint64_t forward_count) {
    const std::size_t n = throttles.size();
    const std::size_t f = static_cast<std::size_t>(forward_count);
    const double dt = parameters.time_of_flight / static_cast<double>(n);
    const double dw = 1.0 / static_cast<double>(n);
    const std::size_t width = 3 * n + 8;
    if (width / 3 < n || width > std::vector<double>().max_size() / 20) throw std::bad_alloc();

    // Both sensitivity matrices and the scratch rows in one block.
    std::vector<double> storage(20 * width, 0.0);
    SensitivityWalk forward{departure, storage.data(), width, 7, 7, storage.data() + 14 * width};
    SensitivityWalk backward{arrival, storage.data() + 7 * width, width, 7 + 3 * n, 7 + 3 * n,
                             storage.data() + 14 * width};
    for (std::size_t i = 0; i < 7; ++i) {
        forward.row(i)[i] = 1.0;
        backward.row(i)[i] = 1.0;
    }
    ORVEX_CHECK(half_leg_sensitivities(forward, throttles, parameters, f, ShootingDirection::Forward, dt, dw));
    ORVEX_CHECK(half_leg_sensitivities(backward, throttles, parameters, f, ShootingDirection::Backward, dt, dw));

    SimsFlanaganJacobian out;
    const std::size_t columns = 3 * n + 1;
    out.controls.resize(7 * columns);
    for (std::size_t i = 0; i < 7; ++i) {
        const double* sf = forward.row(i);
        const double* sb = backward.row(i);
        for (std::size_t j = 0; j < 7; ++j) {
            out.departure[7 * i + j] = sf[j];
            out.arrival[7 * i + j] = -sb[j];
        }
        double* row = out.controls.data() + i * columns;
        for (std::size_t c = 0; c < columns; ++c) row[c] = sf[7 + c] - sb[7 + c];
    }
    if (!all_finite(out.controls.data(), out.controls.size())) {
        return CoreError::overflow("Sims-Flanagan mismatch Jacobian");
    }
    return out;
}

// The dimensions of the mismatch's components and of an endpoint's: three
// positions, three velocities, the mass.
constexpr detail::Dimensions<7> ENDPOINT_DIMENSIONS{detail::LENGTH, detail::LENGTH, detail::LENGTH, detail::SPEED,
                                                    detail::SPEED,  detail::SPEED,  detail::NO_DIMENSION};

// The dimensions of the control columns: throttle components, then the time
// of flight.
struct ControlColumns {
    std::size_t count;
    std::size_t size() const { return count; }
    detail::Dimension operator[](std::size_t c) const { return c + 1 < count ? detail::NO_DIMENSION : detail::TIME; }
};

// A Jacobian made in the leg's own units, each entry brought back by its
// row's unit over its column's, and tested as in the caller's units.
struct JacobianOut {
    Result<SimsFlanaganJacobian> operator()(const detail::OwnUnits& units, SimsFlanaganJacobian out) const {
        detail::jacobian_out(units, out.departure, ENDPOINT_DIMENSIONS, ENDPOINT_DIMENSIONS);
        detail::jacobian_out(units, out.arrival, ENDPOINT_DIMENSIONS, ENDPOINT_DIMENSIONS);
        detail::jacobian_out(units, out.controls, ENDPOINT_DIMENSIONS, ControlColumns{out.control_columns()});
        if (!all_finite(out.controls.data(), out.controls.size())) {
            return CoreError::overflow("Sims-Flanagan mismatch Jacobian");
        }
        return out;
    }
};

}  // namespace

// In units far from the leg's own, the walk's products of lengths and inverse
// times (a radius cubed, mu over it) leave the doubles where neither the leg
// nor its Jacobian does, failing or losing terms. The leg is then walked in
// its own units (masses, throttles and the cut as they are). The length unit
// follows the larger endpoint radius: the two walks start from either end,
// and so neither end's radius, nor its square or cube, exceeds the unit's
// order.
Result<SimsFlanaganJacobian> mismatch_jacobian(const SimsFlanaganLeg& leg) {
    const LegEndpoint& a = leg.departure;
    const LegEndpoint& b = leg.arrival;
    const LegParameters& p = leg.parameters;
    const auto walk = [&](const LegEndpoint& departure, const LegEndpoint& arrival, double time_of_flight,
                          double maximum_thrust, double exhaust_velocity, double mu) {
        return jacobian_as_given(departure, arrival, leg.throttles,
                                 LegParameters{time_of_flight, maximum_thrust, exhaust_velocity, mu},
                                 leg.forward_segment_count);
    };
    using namespace detail;
    const auto in_units = [&](const OwnUnits& units) {
        return in_own_units(units, walk, JacobianOut{}, given(a, ENDPOINT_DIMENSIONS), given(b, ENDPOINT_DIMENSIONS),
                            given(p.time_of_flight, TIME), given(p.maximum_thrust, ACCELERATION),
                            given(p.exhaust_velocity, SPEED), given(p.mu, GRAVITATIONAL_PARAMETER));
    };
    const OwnUnits units = own_units(std::max(std::hypot(a[0], a[1], a[2]), std::hypot(b[0], b[1], b[2])), p.mu);
    Result<SimsFlanaganJacobian> out = in_units(units);
    // Where gravity is negligible over the flight (the orbit's time unit
    // hundreds of binary orders beyond the time of flight), the thrust and
    // the speeds of the walk leave the doubles in that unit: the walk again
    // with the time of flight's.
    const int flight = binary_exponent(p.time_of_flight);
    if (out.ok() || !(out.error() == CoreError::overflow("Sims-Flanagan mismatch Jacobian")) ||
        flight >= units.exponent(TIME)) {
        return out;
    }
    return in_units(units.with_time(flight));
}

}  // namespace orvex
