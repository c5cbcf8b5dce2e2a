// The plan as JSON for people's scripts: one object per distinct node with
// fields named by what they mean, all parents of a shared node, self cost
// and share, the plan header and the global information block. The layout
// is versioned by the document's "schema" field and described in
// docs/plan-json.md; docs/plan.schema.json is its JSON Schema.
#pragma once

#include <nlohmann/json.hpp>

#include "PlanAnalysis.h"
#include "PlanHeader.h"

namespace qorview {

// The value of the "schema" field. A change that can break a script (a
// field removed, renamed or given another type) takes a new number.
inline constexpr const char* kPlanJsonSchema = "qorexplain-plan/1";

// The document. Without details each node carries what it is, its place in
// the graph and its estimates; with details also everything its record
// holds (predicates, columns, statistics, indexes and the like).
nlohmann::ordered_json planJson(const PlanAnalysis& analysis, const SnapshotFacts& facts, bool details);

}  // namespace qorview
