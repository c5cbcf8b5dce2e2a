/*
 * Builds the "damage" object from a SnapshotDamage, adding a readable message from describeDamage,
 * and writes the plan document from planJson with that object as its last top-level field,
 * indented by two spaces.
 */
#include "DamageJson.h"

#include "PlanJson.h"
#include "PlanRequest.h"

namespace qortool {

nlohmann::ordered_json damageJson(const SnapshotDamage& damage) {
    return {{"offset", damage.offset},
            {"recordType", damage.recordType},
            {"recordClass", damage.recordClass},
            {"context", damage.context},
            {"reason", damage.reason},
            {"message", describeDamage(damage)}};
}

void writePlanJsonWithDamage(const qorview::PlanAnalysis& analysis,
                             const qorview::SnapshotFacts& facts, bool details,
                             const SnapshotDamage& damage, std::ostream& out) {
    nlohmann::ordered_json document = qorview::planJson(analysis, facts, details);
    // Assigned after planJson has built the document, so the ordered object keeps "damage" after
    // every field planJson set.
    document["damage"] = damageJson(damage);
    // As writePlanJson writes it.
    out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace qortool
