// Registry of shared sub-plans: temporary-table definitions by identifier.
#include "graph/QLxNode.h"

#include "platform/sqlt.h"

// Registry of the plan build running on this thread; while it is null, the walk neither registers
// temporary-table definitions nor resolves references to them.
thread_local CSEHandler* pCSEHandler = nullptr;

namespace {

// Trace probes (component 103).
enum : unsigned int {
    kProbeCSEHandlerCtor = 456654966u,
    kProbeCSEHandlerDtor = 456654967u,
    kProbeGetNode = 456654968u,
    kProbeAddNode = 456654969u,
};

void traceEntry(unsigned int probe) { qorTraceEntry(kTraceDriver, probe); }
void traceExit(unsigned int probe) { qorTraceExit(kTraceDriver, probe, 0); }

// One registration. entries_ keeps every registration, duplicates included, while index_ maps each
// id only to the node registered first.
struct CSEEntry {
    unsigned int id;
    QLxNode* node;  // not owned
};

}  // namespace

CSEHandler::CSEHandler() {
    traceEntry(kProbeCSEHandlerCtor);
    traceExit(kProbeCSEHandlerCtor);
}

// Frees each entry and clears its payload before removeAll, so the list releases only its cells;
// the registered nodes stay with whoever owns them.
CSEHandler::~CSEHandler() {
    traceEntry(kProbeCSEHandlerDtor);
    for (QLElement* cell = entries_.head; cell != nullptr; cell = cell->next) {
        delete static_cast<CSEEntry*>(cell->payload);
        cell->payload = nullptr;
    }
    entries_.removeAll();
    traceExit(kProbeCSEHandlerDtor);
}

void CSEHandler::addNode(unsigned int id, QLxNode* node) {
    traceEntry(kProbeAddNode);
    entries_.add(new CSEEntry{id, node});
    index_.emplace(id, node);  // keeps an earlier entry of the same id
    traceExit(kProbeAddNode);
}

// A hash lookup in index_, so a duplicated id yields the node registered first; null when the id
// was never registered.
QLxNode* CSEHandler::getNode(unsigned int id) {
    traceEntry(kProbeGetNode);
    auto it = index_.find(id);
    QLxNode* node = it != index_.end() ? it->second : nullptr;
    traceExit(kProbeGetNode);
    return node;
}
