// The damage a plan request met, as the top-level field "damage" of the
// plan's JSON (docs/plan-json.md):
//
//   "damage": {"offset": 9310, "recordType": 8208, "recordClass":
//              "ReferencedColumn", "context": "ISCAN_OP 0x10 > ...",
//              "reason": "column record (0x2008) expected, found 0x2015",
//              "message": "the snapshot is damaged at byte 9310: ..."}
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "PlanAnalysis.h"
#include "PlanHeader.h"
#include "stream/SnapshotDamage.h"

namespace qortool {

nlohmann::ordered_json damageJson(const SnapshotDamage& damage);

// writePlanJson's document with a last top-level field "damage".
void writePlanJsonWithDamage(const qorview::PlanAnalysis& analysis,
                             const qorview::SnapshotFacts& facts, bool details,
                             const SnapshotDamage& damage, std::ostream& out);

}  // namespace qortool
