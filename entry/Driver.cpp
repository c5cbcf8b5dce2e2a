// The driver of a plan request: fetch the snapshot, decode it, and hand the
// viewer the global information block and the flat node records.
#include <cstring>
#include <memory>
#include <new>

#include "entry/ExplainSnapshot.h"
#include "entry/QLMessage.h"
#include "entry/RequestDamage.h"
#include "entry/SnapshotFetch.h"
#include "model/PlanOwner.h"
#include "platform/sqlt.h"

namespace {

enum : unsigned int { kProbeProcessBLOB = 456654951u };

// The damage met by the last plan request on this thread.
thread_local SnapshotDamage lastDamage;

// Builds every node's record and concatenates them, in sequence order, into
// one array of total + 1 bytes whose last byte is zero. Each record is built
// once, when it is counted, and then copied; only a node whose record could
// not be had then is built again. A record that failed (QLData::
// recordFailed) fails the request: the viewer never gets a short array.
void assembleFlatNodes(QLSequence& flatNodes, QLMessage& msg) {
    std::uint64_t total = 0;
    for (QLElement* c = flatNodes.head; c != nullptr && c->payload != nullptr; c = c->next) {
        auto* node = static_cast<QLxNode*>(c->payload);
        total += static_cast<std::uint32_t>(node->createFlatDetails());
        if (node->recordFailed()) {
            msg.rc = -1;
            return;
        }
    }
    msg.rc = 0;
    if (total == 0) return;
    if (total >= 0xFFFFFFFFull) {
        msg.rc = -1;
        return;
    }
    unsigned char* nodes = new (std::nothrow) unsigned char[total + 1];
    if (nodes == nullptr) {
        msg.rc = -1;
        return;
    }
    // The records fill the first total bytes (or the array is dropped).
    nodes[total] = 0;
    std::uint64_t position = 0;
    // A node listed twice has the same record for each listing.
    for (QLElement* c = flatNodes.head; c != nullptr && c->payload != nullptr; c = c->next) {
        QLxNode* node = static_cast<QLxNode*>(c->payload);
        if (node->getBuffer() == nullptr) node->createFlatDetails();
        if (node->recordFailed()) {
            position = total + 1;
            break;
        }
        if (node->getLength() > 0 && node->getBuffer() != nullptr) {
            const std::uint64_t length = static_cast<std::uint64_t>(node->getLength());
            // A record whose rebuild came out otherwise than when it was
            // counted (its buffer could not be had then) does not fit.
            if (length > total - position) {
                position = total + 1;
                break;
            }
            std::memcpy(nodes + position, node->getBuffer(), static_cast<std::size_t>(length));
            position += length;
        }
    }
    if (position != total) {
        delete[] nodes;
        msg.rc = -1;
        return;
    }
    msg.pFlatNodes = nodes;
    msg.flatNodesLength = static_cast<std::uint32_t>(total);
}

// What a request holds between the fetch and its end; released on every
// path, an exception (memory running out) included, in the clean-up order:
// the second statement, the decoded snapshot, the snapshot buffer, the flat
// node sequence's cells.
struct RequestResources {
    SnapshotBuffer buffer;
    StatementHandle second;
    std::unique_ptr<ExplainSnapshot> plan;
    QLSequence flatNodes;

    RequestResources() = default;
    RequestResources(const RequestResources&) = delete;
    RequestResources& operator=(const RequestResources&) = delete;
    ~RequestResources() {
        second.reset();
        plan.reset();
        buffer.reset();
        flatNodes.removeAll();
    }
};

void processBLOB(QLMessage& msg, PlanOwner& owner) {
    RequestResources r;
    int rc = fetchSnapshot(msg, r.buffer, r.second);
    if (rc != 0) {
        msg.rc = static_cast<std::int16_t>(rc);
        return;
    }
    StringSplice splice;
    convertSnapshotStrings(msg, r.buffer, &splice);
    int error = 0;
    PlanOwner::Scope scope(owner);
    r.plan.reset(new (std::nothrow) ExplainSnapshot(r.buffer.get(), r.flatNodes, error));
    if (r.plan != nullptr && r.plan->getDamage().found) {
        // Offsets in the snapshot as it was stored, before its strings were
        // converted.
        lastDamage = r.plan->getDamage();
        lastDamage.offset = splice.storedOffset(lastDamage.offset);
    }
    if (r.plan == nullptr || error != 0) {
        msg.rc = -1;
        return;
    }
    unsigned int length = 0;
    char* global = r.plan->getGlobalInfo(length);
    if (r.plan->globalInfoFailed()) {
        msg.rc = -1;
        return;
    }
    if (global != nullptr) {
        msg.pGlobalInfo = reinterpret_cast<unsigned char*>(global);
        msg.globalInfoLength = length;
    }
    assembleFlatNodes(r.flatNodes, msg);
    if (msg.rc != 0) {
        // A request that fails has no outputs.
        delete[] msg.pGlobalInfo;
        msg.pGlobalInfo = nullptr;
        msg.globalInfoLength = 0;
    }
}

}  // namespace

void jdbc_QL_processBLOB(QLMessage& msg) {
    qorTraceEntry(kTraceDriver, kProbeProcessBLOB);
    lastDamage.clear();
    // Everything the build allocates belongs to this owner and is released
    // when the request ends.
    PlanOwner owner;
    try {
        processBLOB(msg, owner);
    } catch (...) {
        // Out of memory inside the build: no plan.
        delete[] msg.pGlobalInfo;
        delete[] msg.pFlatNodes;
        msg.pGlobalInfo = msg.pFlatNodes = nullptr;
        msg.globalInfoLength = msg.flatNodesLength = 0;
        msg.rc = -1;
    }
    owner.releaseAll();
    qorTraceExit(kTraceDriver, kProbeProcessBLOB, static_cast<std::int16_t>(msg.rc));
}

const SnapshotDamage* lastRequestDamage() { return lastDamage.found ? &lastDamage : nullptr; }
