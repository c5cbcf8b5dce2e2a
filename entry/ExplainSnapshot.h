// A decoded plan: the root of its graph, the statement-wide objects and the
// values of the snapshot header.
#pragma once

#include "graph/QLxNode.h"
#include "model/QLSequence.h"
#include "platform/DString.h"
#include "stream/SnapshotDamage.h"

class ExplainSnapshot {
public:
    // Decodes the snapshot in buffer (its length in host order, then the
    // bytes). Every node of the graph is listed in flatNodes in walk order;
    // error becomes 1 when the operator stream could not be turned into a
    // graph. The buffer is not kept.
    ExplainSnapshot(char* buffer, QLSequence& flatNodes, int& error);
    // Releases the three object lists (their cells; the objects belong to
    // the plan's owner).
    ~ExplainSnapshot();
    ExplainSnapshot(const ExplainSnapshot&) = delete;
    ExplainSnapshot& operator=(const ExplainSnapshot&) = delete;

    QLxNode* getRootPtr() const { return root; }
    QLSequence* getReferencedTablespaces() const { return refTablespaces; }
    QLSequence* getReferencedFunction() const { return refFunctions; }
    QLSequence* getReferencedBufferpools() const { return refBufferpools; }
    int getDbHeap() const { return dbHeap; }
    double getCommSpeed() const { return commSpeed; }
    DString getMachineClass() const { return machineClass; }
    int getQueryDegree() const { return queryDegree; }

    // The global information block: a new array the caller frees with
    // delete[]; length receives its size. Null when memory could not be had
    // or the block failed (globalInfoFailed()).
    char* getGlobalInfo(unsigned int& length);
    // Where the snapshot was found damaged while it was decoded, and why:
    // the first failure (found is false when there was none). A snapshot
    // can be damaged and still give a plan, as far as it could be read.
    const SnapshotDamage& getDamage() const { return damage; }

    // Whether the last getGlobalInfo() failed because a record in the block
    // failed (QLData::recordFailed): the request must fail, not go on
    // without the block.
    bool globalInfoFailed() const { return globalInfoFailed_; }

private:
    QLxNode* root = nullptr;
    QLSequence* refTablespaces = nullptr;
    QLSequence* refFunctions = nullptr;
    QLSequence* refBufferpools = nullptr;
    int dbHeap = 0;
    double commSpeed = 0;
    DString machineClass;
    int queryDegree = 0;
    char headerFlag = 0;
    SnapshotDamage damage;
    bool globalInfoFailed_ = false;
};
