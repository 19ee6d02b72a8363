// CaseStatus: why a case of a batch asked for statuses, or a cell of a Lambert
// scan, has no result (or that it has one). One table for every batch and for
// the scan, so that one code means one thing everywhere; the module's
// `CaseStatus` enumeration, the docstrings' lists of codes and the guide's
// table are all made from `case_statuses` below.
//
// The codes are stored by users (status arrays of int8): a code, once given,
// keeps its meaning. 1 to 9 follow ErrorKind's order; the Lambert solver's
// refusals, which tell apart what their kinds lump together, come after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "error.hpp"

namespace orvex {

enum class CaseStatus : std::int8_t {
    Answered = 0,
    Invalid = 1,
    NonFinite = 2,
    SingularGeometry = 3,
    NotConverged = 4,
    DimensionMismatch = 5,
    Unsupported = 6,
    Overflow = 7,
    Integration = 8,
    DatasetUnavailable = 9,
    NonFinitePosition = 10,
    NonFiniteTime = 11,
    NonPositiveTime = 12,
    DegeneratePositions = 13,
    CollinearPositions = 14,
    PolarPlane = 15,
    TooManyRevolutions = 16,
    NoSuchSolution = 17,
};

// Where a code can be given: to a case of any batch, to a case of a batch
// that solves Lambert problems, to a cell of the Lambert scan. A code given
// nowhere (a capability the provider lacks, a missing dataset) is raised for
// the whole call; it keeps its number so that no other refusal takes it.
enum StatusScope : unsigned {
    ForBatches = 1,
    ForLambert = 2,
    ForScan = 4,
};

struct CaseStatusInfo {
    CaseStatus status;
    const char* name;     // the enumeration member's name
    const char* meaning;  // what the code says of the case, and what the scalar form raises for it
    unsigned scopes;      // StatusScope bits
};

// In code order: case_statuses[c].status has the value c.
inline constexpr CaseStatusInfo case_statuses[] = {
    {CaseStatus::Answered, "Answered",
     "the case was answered: its values are the scalar form's, bit for bit", ForBatches | ForScan},
    {CaseStatus::Invalid, "Invalid",
     "an argument outside its domain: ValueError \"invalid <name>: <reason>\"", ForBatches},
    {CaseStatus::NonFinite, "NonFinite",
     "a value that must be finite is not: ValueError \"<name> must be finite\"", ForBatches | ForScan},
    {CaseStatus::SingularGeometry, "SingularGeometry", "a singular geometry: SingularGeometryError", ForBatches},
    {CaseStatus::NotConverged, "NotConverged", "an iteration that did not converge: ConvergenceError",
     ForBatches | ForScan},
    {CaseStatus::DimensionMismatch, "DimensionMismatch",
     "a length that does not fit: ValueError \"dimension mismatch: ...\"", ForBatches},
    {CaseStatus::Unsupported, "Unsupported",
     "a capability the provider lacks: UnsupportedCapabilityError, raised for the whole call", 0},
    {CaseStatus::Overflow, "Overflow", "a value beyond the doubles: OverflowError", ForBatches | ForScan},
    {CaseStatus::Integration, "Integration", "a numerical integration that failed: IntegrationError", ForBatches},
    {CaseStatus::DatasetUnavailable, "DatasetUnavailable",
     "a dataset that is not there: OrvexError, raised for the whole call", 0},
    {CaseStatus::NonFinitePosition, "NonFinitePosition",
     "a Lambert position is not finite: ValueError \"position must be finite\"", ForLambert | ForScan},
    {CaseStatus::NonFiniteTime, "NonFiniteTime",
     "a Lambert time of flight is not finite: ValueError \"time must be finite\"", ForLambert | ForScan},
    {CaseStatus::NonPositiveTime, "NonPositiveTime",
     "a Lambert time of flight is zero or negative: ValueError \"invalid time/mu: ...\"", ForLambert | ForScan},
    {CaseStatus::DegeneratePositions, "DegeneratePositions",
     "a Lambert position is zero, or the two are the same: SingularGeometryError", ForLambert | ForScan},
    {CaseStatus::CollinearPositions, "CollinearPositions",
     "the Lambert positions lie on one line through the centre (a transfer angle of 0 or 180 degrees, or "
     "within a few roundings of it), so the transfer plane is undefined: SingularGeometryError",
     ForLambert | ForScan},
    {CaseStatus::PolarPlane, "PolarPlane",
     "the Lambert transfer plane holds the z axis, so there is no prograde sense: SingularGeometryError",
     ForLambert | ForScan},
    {CaseStatus::TooManyRevolutions, "TooManyRevolutions",
     "the Lambert branch would need more than 100000 revolutions solved: ValueError "
     "\"invalid maximum_revolutions: ...\"",
     ForLambert | ForScan},
    {CaseStatus::NoSuchSolution, "NoSuchSolution",
     "no such Lambert branch: the time of flight allows fewer revolutions (a shorter `solutions` list)",
     ForScan},
};

inline constexpr std::size_t case_status_count = sizeof(case_statuses) / sizeof(case_statuses[0]);

constexpr bool case_statuses_in_order() {
    for (std::size_t i = 0; i < case_status_count; ++i) {
        if (static_cast<std::size_t>(case_statuses[i].status) != i) return false;
    }
    return true;
}
static_assert(case_statuses_in_order(), "case_statuses[c] must describe the code c");

// The status that `error` gives a case: its reason's where the reason has a
// code of its own, else its kind's. Never for Interrupted: a stopped batch
// has no statuses.
inline CaseStatus case_status(const CoreError& error) noexcept {
    switch (error.reason()) {
        case Reason::NonFinitePosition: return CaseStatus::NonFinitePosition;
        case Reason::NonFiniteTime: return CaseStatus::NonFiniteTime;
        case Reason::NonPositiveTime: return CaseStatus::NonPositiveTime;
        case Reason::DegeneratePositions: return CaseStatus::DegeneratePositions;
        case Reason::CollinearPositions: return CaseStatus::CollinearPositions;
        case Reason::PolarPlane: return CaseStatus::PolarPlane;
        case Reason::TooManyRevolutions: return CaseStatus::TooManyRevolutions;
        default: break;
    }
    return static_cast<CaseStatus>(static_cast<int>(error.kind()) + 1);
}
static_assert(static_cast<int>(ErrorKind::DatasetUnavailable) + 1 == static_cast<int>(CaseStatus::DatasetUnavailable),
              "the kinds' codes follow ErrorKind's order");

}  // namespace orvex
