// The uniform form of the transition matrix when its root search runs out of
// evaluations: built here with the search cut to one evaluation (the
// stm_uniform.cpp of this program is compiled with
// ORVEX_MATRIX_ROOT_EVALUATIONS=1), ordinary arcs of every conic, from the
// propagation's anomaly and without it, must be refused as a search that did
// not converge, not as an overflow.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/astro/propagation/stm_uniform.hpp"

#include "check_framework.hpp"

using namespace orvex;

int main() {
    struct Arc {
        CartesianState state;
        double dt, mu, anomaly;
    };
    const Arc arcs[] = {
        // A circle of radius 1 (mu = 1), a quarter turn, with and without the anomaly.
        {{1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, 1.5707963267948966, 1.0, 1.5707963267948966},
        {{1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, 1.5707963267948966, 1.0, NAN},
        // An inclined ellipse, several turns.
        {{1.0, 0.2, 0.1, -0.1, 1.1, 0.3}, 40.0, 1.0, NAN},
        // A hyperbola flown outwards.
        {{1.0, 0.0, 0.0, 0.3, 1.6, 0.0}, 5.0, 1.0, NAN},
    };
    const std::string want = "state_transition_matrix_lagrangian did not converge after 1 iterations";
    for (const Arc& a : arcs) {
        const Result<Matrix6x6> phi = detail::uniform_transition_matrix(a.state, a.dt, a.mu, a.anomaly, NAN);
        CHECK(!phi.ok(), "an answer at dt = %g from one evaluation", a.dt);
        if (phi.ok()) continue;
        CHECK(phi.error().kind() == ErrorKind::NotConverged, "dt = %g refused as \"%s\"", a.dt,
              phi.error().display().c_str());
        CHECK(phi.error().display() == want, "dt = %g: \"%s\"", a.dt, phi.error().display().c_str());
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
