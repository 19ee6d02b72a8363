// The assembly of the zero-order-hold mismatch Jacobian from hand-made segment
// records: which block a non-finite entry is reported for, that the state
// blocks pass unchecked, and the exact values at the cut extremes.
//
// Prints one line per failed check and exits 1 if any failed.
#include <cmath>
#include <string>
#include <vector>

#include "core/leg/zoh_jacobian_assembly.hpp"

#include "check_framework.hpp"

using namespace orvex;

namespace {

using Sail = ZohSegmentSensitivity<ZohSolarSailDynamics>;
using Thrusted = ZohSegmentSensitivity<ZohKeplerDynamics>;

// A record with s times the identity as its matrix, every control entry g and
// every rate entry r.
template <class Record>
Record record(double s, double g, double r) {
    Record out{};
    for (std::size_t i = 0; i < Record::d; ++i) out.state_transition_matrix[i * Record::d + i] = s;
    out.control_sensitivity.fill(g);
    out.rate.fill(r);
    return out;
}

std::string error_text(const Result<ZohMismatchJacobian>& result) {
    return result.ok() ? std::string("(no error)") : result.error().display();
}

bool all_finite(const std::vector<double>& v) {
    for (double x : v) {
        if (!std::isfinite(x)) return false;
    }
    return true;
}

void check_overflow_reports() {
    const auto huge = record<Sail>(1e200, 1e200, 0.0);
    // Pf_1 G_0 = 1e400: the control block.
    auto controls = assemble_zoh_mismatch_jacobian<ZohSolarSailDynamics>(2, {huge, huge}, {});
    CHECK(error_text(controls) == "floating-point overflow in ZOH leg control Jacobian", "%s",
          error_text(controls).c_str());

    // Zero control sensitivities, rates of 1e200: time column 0 = -Pf_1 r_0.
    const auto fast = record<Sail>(1e200, 0.0, 1e200);
    auto times = assemble_zoh_mismatch_jacobian<ZohSolarSailDynamics>(3, {fast, fast}, {fast});
    CHECK(error_text(times) == "floating-point overflow in ZOH leg time-grid Jacobian", "%s",
          error_text(times).c_str());

    // Both overflow: the control block is reported.
    const auto both = record<Sail>(1e200, 1e200, 1e200);
    auto first = assemble_zoh_mismatch_jacobian<ZohSolarSailDynamics>(2, {}, {both, both});
    CHECK(error_text(first) == "floating-point overflow in ZOH leg control Jacobian", "%s",
          error_text(first).c_str());

    // Infinite state blocks pass: Pf_0 = 1e400 I, -Pb_n = -1e400 I.
    const auto still = record<Thrusted>(1e200, 0.0, 0.0);
    auto states = assemble_zoh_mismatch_jacobian<ZohKeplerDynamics>(4, {still, still}, {still, still});
    CHECK(states.ok(), "%s", error_text(states).c_str());
    if (states.ok()) {
        CHECK(std::isinf(states->initial[0]) && states->initial[0] > 0.0, "initial %g", states->initial[0]);
        CHECK(std::isinf(states->final[0]) && states->final[0] < 0.0, "final %g", states->final[0]);
        CHECK(all_finite(states->controls) && all_finite(states->time_grid), "blocks not finite");
    }
}

void check_cut_extremes() {
    // Segment records a (2 I, controls 0.5, rates 3) and b (0.5 I, 0.25, -1).
    // F = n = 2: a is segment 0, b segment 1; Pf_1 = 0.5 I, Pf_0 = I.
    auto a = record<Thrusted>(2.0, 0.5, 3.0);
    auto b = record<Thrusted>(0.5, 0.25, -1.0);
    auto forward = assemble_zoh_mismatch_jacobian<ZohKeplerDynamics>(2, {a, b}, {});
    CHECK(forward.ok(), "%s", error_text(forward).c_str());
    if (forward.ok()) {
        bool exact = true;
        for (std::size_t i = 0; i < 7; ++i) {
            for (std::size_t j = 0; j < 7; ++j) {
                const double v = forward->final[i * 7 + j];
                exact &= i == j ? v == -1.0 : (v == 0.0 && std::signbit(v));
            }
        }
        CHECK(exact, "final block of F = n");
        // Time columns: -Pf_1 r_0, Phi_1 r_0 - r_1, and r_1 at the cut.
        CHECK(forward->initial[0] == 1.0 && forward->initial[1] == 0.0, "initial %g", forward->initial[0]);
        const double* row = &forward->time_grid[0];
        CHECK(row[0] == -1.5 && row[1] == 1.5 + 1.0 && row[2] == -1.0, "time row %g %g %g", row[0], row[1], row[2]);
        // Control row 0: Phi_1 G_0 = 0.25 in segment 0, G_1 = 0.25 in segment 1.
        CHECK(forward->controls[0] == 0.25 && forward->controls[4] == 0.25, "controls");
    }
    // F = 0, n = 2: a is segment 1 (the first backward record), b segment 0;
    // Pb_1 = Psi_0 = 0.5 I, Pb_2 = Psi_0 Psi_1 = I.
    auto backward = assemble_zoh_mismatch_jacobian<ZohKeplerDynamics>(2, {}, {a, b});
    CHECK(backward.ok(), "%s", error_text(backward).c_str());
    if (backward.ok()) {
        bool identity = true;
        for (std::size_t i = 0; i < 7; ++i) {
            for (std::size_t j = 0; j < 7; ++j) {
                const double v = backward->initial[i * 7 + j];
                identity &= v == (i == j ? 1.0 : 0.0) && !std::signbit(v);
            }
        }
        CHECK(identity, "initial block of F = 0");
        const double* row = &backward->time_grid[0];
        // t[2]: Pb_1 q_1 = 0.5 * 3; t[1]: -Pb_0 (Psi_0 q_1 - q_0) = -(1.5 + 1); t[0]: -q_0 = 1.
        CHECK(row[2] == 1.5 && row[1] == -2.5 && row[0] == 1.0, "time row %g %g %g", row[0], row[1], row[2]);
        // Controls: segment 1 block -Pb_1 H_1 = -0.5 * 0.5, segment 0 block -H_0 = -0.25.
        CHECK(backward->controls[4] == -0.25 && backward->controls[0] == -0.25, "controls %g %g",
              backward->controls[4], backward->controls[0]);
        CHECK(backward->final[0] == -1.0, "final %g", backward->final[0]);
    }
}

}  // namespace

int main() {
    check_overflow_reports();
    check_cut_extremes();
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
