// The refusals that callers act on carry a reason, and the callers read it:
// lambert_scan's status codes and MIMA2's test for a refused pivot. An error
// with the same kind and text but no reason is not taken for one.
#include <stdexcept>

#include "check_framework.hpp"
#include "core/astro/lambert_scan.hpp"
#include "core/astro/propagation/stm.hpp"
#include "core/error.hpp"

using orvex::CoreError;
using orvex::LambertScanStatus;
using orvex::Reason;

namespace {

bool refused_by_the_scan(const CoreError& error) {
    try {
        orvex::lambert_scan_status(error);
        return false;
    } catch (const std::logic_error&) {
        return true;
    }
}

}  // namespace

int main() {
    const struct {
        Reason reason;
        LambertScanStatus status;
    } table[] = {
        {Reason::NonFinitePosition, LambertScanStatus::NonFinitePosition},
        {Reason::NonFiniteTime, LambertScanStatus::NonFiniteTime},
        {Reason::NonPositiveTime, LambertScanStatus::NonPositiveTime},
        {Reason::DegeneratePositions, LambertScanStatus::DegeneratePositions},
        {Reason::CollinearPositions, LambertScanStatus::CollinearPositions},
        {Reason::PolarPlane, LambertScanStatus::PolarPlane},
        {Reason::TooManyRevolutions, LambertScanStatus::TooManyRevolutions},
    };
    for (const auto& row : table) {
        // Whatever the kind and the text: the reason decides.
        const CoreError error = CoreError::invalid("anything", "at all").because(row.reason);
        CHECK(orvex::lambert_scan_status(error) == row.status, "reason %d", static_cast<int>(row.reason));
    }
    // The names the scan used to compare no longer decide anything.
    CHECK(refused_by_the_scan(CoreError::invalid("maximum_revolutions", "must not exceed 100000")), "name");
    CHECK(refused_by_the_scan(CoreError::singular_geometry("LambertProblem::automatic_direction")), "name");
    CHECK(refused_by_the_scan(CoreError::singular_geometry("normalize")), "name");
    // Without a reason of their own: the solver's and the doubles'.
    CHECK(orvex::lambert_scan_status(CoreError::not_converged("LambertProblem::householder", 15)) ==
              LambertScanStatus::NotConverged, "not converged");
    CHECK(orvex::lambert_scan_status(CoreError::non_finite("vector")) == LambertScanStatus::Overflow, "vector");
    CHECK(orvex::lambert_scan_status(CoreError::overflow("LambertProblem::householder")) ==
              LambertScanStatus::Overflow, "overflow");

    // A reason with a message of its own is the error's whole text.
    const CoreError collinear = CoreError::refusal("LambertProblem::transfer_plane", Reason::CollinearPositions);
    CHECK(collinear.display() == "the positions lie on one line through the centre; the transfer plane is undefined",
          "%s", collinear.display().c_str());
    CHECK(collinear.kind() == orvex::ErrorKind::SingularGeometry, "kind");

    // A refused pivot is known by its reason, not by its context.
    const CoreError pivot = CoreError::singular_geometry("state_transition_matrix_reynolds").because(Reason::SingularPivot);
    CHECK(orvex::detail::refused_pivot(pivot), "pivot");
    CHECK(!orvex::detail::refused_pivot(CoreError::singular_geometry("state_transition_matrix_reynolds")), "context");
    CHECK(pivot.display() == "singular geometry in state_transition_matrix_reynolds", "%s", pivot.display().c_str());

    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
