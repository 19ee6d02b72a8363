// The refusals that callers act on carry a reason, and the callers read it:
// the status codes of batches and of the Lambert scan, and MIMA2's test for a
// refused pivot. An error with the same kind and text but no reason is not
// taken for one: it gets its kind's code.
#include "check_framework.hpp"
#include "core/case_status.hpp"
#include "core/astro/propagation/stm.hpp"
#include "core/error.hpp"

using orvex::CoreError;
using orvex::CaseStatus;
using orvex::Reason;

int main() {
    const struct {
        Reason reason;
        CaseStatus status;
    } table[] = {
        {Reason::NonFinitePosition, CaseStatus::NonFinitePosition},
        {Reason::NonFiniteTime, CaseStatus::NonFiniteTime},
        {Reason::NonPositiveTime, CaseStatus::NonPositiveTime},
        {Reason::DegeneratePositions, CaseStatus::DegeneratePositions},
        {Reason::CollinearPositions, CaseStatus::CollinearPositions},
        {Reason::PolarPlane, CaseStatus::PolarPlane},
        {Reason::TooManyRevolutions, CaseStatus::TooManyRevolutions},
    };
    for (const auto& row : table) {
        // Whatever the kind and the text: the reason decides.
        const CoreError error = CoreError::invalid("anything", "at all").because(row.reason);
        CHECK(orvex::case_status(error) == row.status, "reason %d", static_cast<int>(row.reason));
    }
    // Names decide nothing: without a reason, the kind's code.
    CHECK(orvex::case_status(CoreError::invalid("maximum_revolutions", "must not exceed 100000")) ==
              CaseStatus::Invalid, "name");
    CHECK(orvex::case_status(CoreError::singular_geometry("LambertProblem::automatic_direction")) ==
              CaseStatus::SingularGeometry, "name");
    // A reason without a code of its own gives its kind's.
    CHECK(orvex::case_status(CoreError::singular_geometry("state_transition_matrix_reynolds")
                                 .because(Reason::SingularPivot)) == CaseStatus::SingularGeometry, "pivot");
    // Without a reason of their own: the solver's and the doubles'.
    CHECK(orvex::case_status(CoreError::not_converged("LambertProblem::householder", 15)) ==
              CaseStatus::NotConverged, "not converged");
    CHECK(orvex::case_status(CoreError::non_finite("vector")) == CaseStatus::NonFinite, "vector");
    CHECK(orvex::case_status(CoreError::overflow("LambertProblem::householder")) ==
              CaseStatus::Overflow, "overflow");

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
