#include "entry/ExplainSnapshot.h"

#include <cstring>
#include <istream>

#include "flat/GlobalInfo.h"
#include "graph/Walk.h"
#include "platform/sqlt.h"
#include "stream/QLStream.h"
#include "stream/QLStreamBuf.h"

namespace {
enum : unsigned int {
    kProbeExplainSnapshot = 460324883u,
    kProbeExplainSnapshotDtor = 460324884u,
};

// Empties and frees the three object sequences (their payloads belong to
// the build's PlanOwner).
void releaseSequences(QLSequence*& a, QLSequence*& b, QLSequence*& c) {
    for (QLSequence** s : {&a, &b, &c}) {
        if (*s == nullptr) continue;
        (*s)->removeAll();
        delete *s;
        *s = nullptr;
    }
}
}

ExplainSnapshot::ExplainSnapshot(char* buffer, QLSequence& flatNodes, int& error) {
    qorTraceEntry(kTraceStream, kProbeExplainSnapshot);
    jdbcCorvaneAnchor anchor;
    std::uint32_t n;
    std::memcpy(&n, buffer, 4);
    // The stream buffer takes an int length: a larger snapshot is cut there,
    // which the reader then sees as a snapshot that ends early.
    const int length = n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(n);
    QLStreamBuf streamBuf(buffer + 4, length);
    std::iostream stream(&streamBuf);

    CSEHandler registry;
    DamageScope damageScope(damage);
    try {
        refTablespaces = new QLSequence;
        refFunctions = new QLSequence;
        refBufferpools = new QLSequence;
        pCSEHandler = &registry;
        QLStream reader(stream, *refFunctions, *refTablespaces, *refBufferpools, &dbHeap,
                        &commSpeed, &machineClass, &queryDegree, &headerFlag, anchor);
        root = owalkstr(reader, flatNodes, error, anchor);
    } catch (...) {
        // Memory ran out while decoding: the registry must not outlive this
        // frame, and the destructor will not run for the sequences.
        pCSEHandler = nullptr;
        releaseSequences(refTablespaces, refFunctions, refBufferpools);
        throw;
    }
    pCSEHandler = nullptr;
    qorTraceExit(kTraceStream, kProbeExplainSnapshot, 0);
}

ExplainSnapshot::~ExplainSnapshot() {
    qorTraceEntry(kTraceStream, kProbeExplainSnapshotDtor);
    releaseSequences(refTablespaces, refFunctions, refBufferpools);
    qorTraceExit(kTraceStream, kProbeExplainSnapshotDtor, 0);
}

char* ExplainSnapshot::getGlobalInfo(unsigned int& length) {
    GlobalValues values;
    values.machineClass = machineClass;
    values.queryDegree = queryDegree;
    values.dbHeap = dbHeap;
    values.commSpeed = commSpeed;
    values.headerFlag = static_cast<signed char>(headerFlag);
    return buildGlobalInfo(values, *refTablespaces, *refFunctions, *refBufferpools, length,
                           &globalInfoFailed_);
}
