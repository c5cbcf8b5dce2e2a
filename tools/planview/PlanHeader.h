// The plan header: what a reader wants to know before the tree. Where the
// plan comes from, the statement, the total cost, what the plan holds, the
// snapshot's version and byte order, and the main settings of the global
// information block.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PlanAnalysis.h"

namespace qorview {

// What the arrays do not say about the snapshot; the caller reads it from
// the snapshot itself where it can.
struct SnapshotFacts {
    std::string source;                    // a file name, or a database and query
    std::optional<std::string> version;    // "09.07.0"
    std::optional<std::string> byteOrder;  // "big-endian" or "little-endian"
};

struct HeaderLine {
    std::string label;  // "total cost"
    std::string value;  // "412.5"
};

// The header's lines, in the order they are shown. Numbers follow
// formatQuantity; the last line says what the numbers are.
std::vector<HeaderLine> headerLines(const PlanAnalysis& analysis, const SnapshotFacts& facts);

// What the estimates are, in one sentence (for the header and the help).
inline constexpr const char* kEstimatesNote =
    "rows and costs are the optimizer's estimates; an operator's cost includes its inputs, "
    "its self cost is its own part";

}  // namespace qorview
