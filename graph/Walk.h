// The operator stream walk: reads the plan's operator records (in
// pre-order, each followed by the records of its inputs), builds the graph
// of operators and operands, and lists every node in the flat node sequence.
#pragma once

#include "graph/QLxNode.h"
#include "model/QLSequence.h"
#include "stream/QLStream.h"

// Deepest nesting of operator records the walk follows; a deeper record is
// treated as corrupt (error 1, "SNAPSHOT_CORRUPTED").
inline constexpr int kMaxWalkDepth = 1000;

// Reads one operator record and, recursively, the records of its declared
// inputs, starting at the record header the stream stands at. Returns the
// node built for it (for a temporary-table reference: the shared node of
// its definition, registered in *pCSEHandler), or null.
//
// Every node is appended to flatNodes and numbered by its position; inputs
// become children in input order. error is set to 1 (never reset) when
// the subtree cannot be built; the anchor receives "SNAPSHOT_CORRUPTED" on
// every failure the walk detects. Once error is set, or the bytes are
// exhausted, no further input is read. The operators built are handed to
// the current plan owner (model/PlanOwner.h).
QLxNode* owalkstr(QLStream& stream, QLSequence& flatNodes, int& error, jdbcCorvaneAnchor& anchor);
