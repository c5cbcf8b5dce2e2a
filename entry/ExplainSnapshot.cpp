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

    refTablespaces = new QLSequence;
    refFunctions = new QLSequence;
    refBufferpools = new QLSequence;

    CSEHandler registry;
    pCSEHandler = &registry;
    {
        QLStream reader(stream, *refFunctions, *refTablespaces, *refBufferpools, &dbHeap,
                        &commSpeed, &machineClass, &queryDegree, &headerFlag, anchor);
        root = owalkstr(reader, flatNodes, error, anchor);
    }
    pCSEHandler = nullptr;
    qorTraceExit(kTraceStream, kProbeExplainSnapshot, 0);
}

ExplainSnapshot::~ExplainSnapshot() {
    qorTraceEntry(kTraceStream, kProbeExplainSnapshotDtor);
    for (QLSequence* s : {refTablespaces, refFunctions, refBufferpools}) {
        s->removeAll();
        delete s;
    }
    qorTraceExit(kTraceStream, kProbeExplainSnapshotDtor, 0);
}

char* ExplainSnapshot::getGlobalInfo(unsigned int& length) {
    GlobalValues values;
    values.machineClass = machineClass;
    values.queryDegree = queryDegree;
    values.dbHeap = dbHeap;
    values.commSpeed = commSpeed;
    values.headerFlag = static_cast<signed char>(headerFlag);
    return buildGlobalInfo(values, *refTablespaces, *refFunctions, *refBufferpools, length);
}
