// Ownership of what a plan build allocates (one rule for all readers):
//
//   - The walk adopts every operator a reader stores into *out, as soon as
//     the reader returns, whether or not the reader then reports an error
//     (some readers store their operator before their trailing tables). It
//     also adopts the table copies it makes below an inline fetch.
//   - A reader never adopts the operator it returns. It adopts (planOwned)
//     everything else it allocates that no other object owns: operand nodes
//     (tables, indexes, table functions) and the entries of sequences.
//   - What the operator owns (its property with the cost and the property's
//     sequences, its own sequences and texts) is released by the operator's
//     destructor; a reader that fails before constructing its operator
//     deletes those objects itself.
//
// The plan owner deletes each adopted object once at the end of the request,
// so shared temporary sub-plans and nodes listed twice are never freed twice.
#include "graph/Walk.h"

#include <cstdint>
#include <string>
#include <unordered_set>

#include "model/Operand.h"
#include "model/Operator.h"
#include "model/PlanOwner.h"
#include "platform/sqlt.h"
#include "stream/FramingRecords.h"
#include "stream/OperatorReaders.h"
#include "stream/SetupRecords.h"
#include "stream/SnapshotDamage.h"

namespace {

constexpr unsigned int kProbeWalk = 460324995u;

// Temporary-table records: what the kind byte says.
constexpr std::uint8_t kTempDefinition = 0;
constexpr std::uint8_t kTempReference = 1;

struct Walk {
    QLStream& in;
    QLSequence& flatNodes;
    int& error;
    jdbcCorvaneAnchor& anchor;
    // Temporary-table definitions whose sub-plan is being read. A reference
    // to one of them would make the definition its own descendant.
    std::unordered_set<QLxNode*> openDefinitions;

    // The plan cannot be built: error, and "SNAPSHOT_CORRUPTED" with where
    // and why.
    void fail(std::size_t offset, const std::string& reason) {
        error = 1;
        in.damaged(anchor, offset, reason);
    }

    QLxNode* walk(int depth);
    Operator* readOperator(const sqlnx_rec_header& h, unsigned int& inputs);
    QLxNode* resolveReference();
    void addInlineInput(Operator* fetch, int depth);
    void list(QLxNode* node);
};

bool isOperatorType(std::uint16_t type) {
    if (type == 0 || type > kOpXIScan) return false;
    return type != 0x0D && type != 0x0F && type != 0x1D && type != 0x1F;
}

// Calls the reader of the operator type (neither TEMP nor FETCH, which the
// walk handles itself); the type is a valid operator type.
Operator* Walk::readOperator(const sqlnx_rec_header& h, unsigned int& inputs) {
    Operator* op = nullptr;
    const int length = static_cast<int>(h.length);
    switch (h.type) {
        case kOpScan: read_scan_op(in, &op, &inputs, length, anchor); break;
        case kOpNlJoin: read_nljoin_op(in, &op, &inputs, length, anchor); break;
        case kOpMsJoin: read_msjoin_op(in, &op, &inputs, length, anchor); break;
        case kOpFilter: read_filter_op(in, &op, &inputs, anchor); break;
        case kOpInsert: read_insert_op(in, &op, &inputs, anchor); break;
        case kOpReturn: read_return_op(in, &op, &inputs, anchor); break;
        case kOpUnique: read_unique_op(in, &op, &inputs, anchor); break;
        case kOpTQueue: read_tqueue_op(in, &op, &inputs, length, anchor); break;
        case kOpHsJoin: read_hsjoin_op(in, &op, &inputs, length, anchor); break;
        case kOpRQuery: read_rquery_op(in, &op, &inputs, anchor); break;
        case kOpEIScan: read_eiscan_op(in, &op, &inputs, length, anchor); break;
        case kOpRpd: read_rpd_op(in, &op, &inputs, anchor); break;
        case kOpIScan: read_iscan_op(in, &op, &inputs, length, anchor); break;
        case kOpSort: read_sort_op(in, &op, &inputs, length, anchor); break;
        case kOpXScan: read_xscan_op(in, &op, &inputs, anchor); break;
        case kOpDelete: read_delete_op(in, &op, &inputs, anchor); break;
        case kOpMate: read_mate_op(in, &op, &inputs, anchor); break;
        case kOpPipe: read_pipe_op(in, &op, &inputs, anchor); break;
        case kOpUpdate: read_update_op(in, &op, &inputs, anchor); break;
        case kOpXAndOr: read_xandor_op(in, &op, &inputs, anchor); break;
        case kOpGroupBy: read_groupby_op(in, &op, &inputs, anchor); break;
        case kOpIxa: read_ixa_op(in, &op, &inputs, anchor); break;
        case kOpUnion: read_union_op(in, &op, &inputs, anchor); break;
        case kOpIoa: read_ioa_op(in, &op, &inputs, length, anchor); break;
        case kOpShip: read_ship_op(in, &op, &inputs, anchor); break;
        case kOpXIScan: read_xiscan_op(in, &op, &inputs, anchor); break;
        default: break;
    }
    return planOwned(op);
}

// A temporary-table reference: the identifier record, then the node
// registered under it. Null (and "SNAPSHOT_CORRUPTED", error unchanged) when
// no definition came before, or the definition is still being read.
QLxNode* Walk::resolveReference() {
    const std::size_t at = in.headerAt();
    sqlnx_xref_type ref;
    in >> ref;
    if (in.failed()) {
        in.damaged(anchor, in.failedAt(), "the snapshot ends inside a temporary table reference");
        return nullptr;
    }
    QLxNode* node = pCSEHandler != nullptr ? pCSEHandler->getNode(ref.id) : nullptr;
    if (node == nullptr) {
        in.damaged(anchor, at,
                   "reference to temporary table " + std::to_string(ref.id) +
                       ", which no record before defines");
        return nullptr;
    }
    if (openDefinitions.count(node) != 0) {
        in.damaged(anchor, at,
                   "reference to temporary table " + std::to_string(ref.id) +
                       " inside its own definition");
        return nullptr;
    }
    return node;
}

// A fetch whose first input follows at once: the input is read and listed
// now, becomes the fetch's first child, and the table at its bottom (reached
// by first children) is repeated as the fetch's second child.
void Walk::addInlineInput(Operator* fetch, int depth) {
    QLxNode* first = walk(depth + 1);
    if (error != 0 || first == nullptr) return;
    first->setParent(fetch);
    fetch->addChild(first);

    QLxNode* leaf = first;
    bool bottom = false;
    for (int level = 0; level < kMaxGraphDepth; ++level) {
        QLxNode* child = leaf->getFirstChild();
        if (child == nullptr) {
            bottom = true;
            break;
        }
        leaf = child;
    }
    // Only a table without inputs can be repeated; anything else at the
    // bottom means the snapshot is damaged, and the fetch keeps one child.
    auto* table = dynamic_cast<Referenced_Table*>(leaf);
    if (!bottom || table == nullptr || table->getXnumChildren() != 0) {
        in.damaged(anchor, in.position(),
                   "the inline input of a fetch does not end at a table to repeat");
        return;
    }
    auto* copy = planOwned(new Referenced_Table(*table));
    copy->setParent(fetch);
    fetch->addChild(copy);
}

void Walk::list(QLxNode* node) {
    flatNodes.add(node);
    node->setNodeId(static_cast<unsigned int>(flatNodes.count));
    addChildrenToSeq(node, flatNodes);
}

QLxNode* Walk::walk(int depth) {
    qorTraceEntry(kTraceStream, kProbeWalk);
    if (depth > kMaxWalkDepth) {
        fail(in.position(), "operator records nested deeper than " + std::to_string(kMaxWalkDepth));
        qorTraceExit(kTraceStream, kProbeWalk, 0);
        return nullptr;
    }

    // A header cut short by the end of the bytes reads as type 0: corrupt.
    sqlnx_rec_header h;
    if (!readRecordHeader(in, h)) {
        fail(in.failedAt(), "operator record expected, the snapshot ends");
        qorTraceExit(kTraceStream, kProbeWalk, 0);
        return nullptr;
    }
    if (!isOperatorType(h.type)) {
        QLStream::Reading reading(in, h.type, "operator record");
        fail(in.headerAt(), "operator record of unknown type " + hexType(h.type));
        qorTraceExit(kTraceStream, kProbeWalk, 0);
        return nullptr;
    }

    Operator* node = nullptr;
    unsigned int inputs = 0;
    std::uint64_t start = 1;
    bool definition = false;

    if (h.type == kOpTemp) {
        QLStream::Reading reading(in, h.type, operatorClassName(h.type));
        if (h.kind == kTempReference) {
            QLxNode* shared = resolveReference();
            qorTraceExit(kTraceStream, kProbeWalk, 0);
            return shared;
        }
        if (h.kind != kTempDefinition) {
            in.damaged(anchor, in.headerAt(),
                       "temporary table record of kind " + std::to_string(h.kind));
            qorTraceExit(kTraceStream, kProbeWalk, 0);
            return nullptr;
        }
        read_temp_op(in, &node, &inputs, static_cast<int>(h.length), anchor);
        planOwned(node);
        if (pCSEHandler != nullptr) pCSEHandler->addNode(h.id1, node);
        if (node != nullptr) {
            openDefinitions.insert(node);
            definition = true;
        }
    } else if (h.type == kOpFetch) {
        unsigned char inlineInput = 0;
        {
            QLStream::Reading reading(in, h.type, operatorClassName(h.type));
            read_fetch_op(in, &node, &inputs, static_cast<int>(h.length), &inlineInput, anchor);
        }
        planOwned(node);
        if (node != nullptr && inlineInput != 0) {
            addInlineInput(node, depth);
            if (error != 0) {
                qorTraceExit(kTraceStream, kProbeWalk, 0);
                return node;  // not listed, and not linked by its parent
            }
            start = 3;
        }
    } else {
        QLStream::Reading reading(in, h.type, operatorClassName(h.type));
        node = readOperator(h, inputs);
    }

    if (node == nullptr) {
        error = 1;
        qorTraceExit(kTraceStream, kProbeWalk, 0);
        return nullptr;
    }

    list(node);

    // Each input takes at least a record header, so the loop cannot outrun
    // the bytes; it stops as soon as the plan has failed.
    for (std::uint64_t i = start; i <= inputs && error == 0; ++i) {
        if (in.exhausted()) {
            fail(in.failedAt(), "the snapshot ends before input " + std::to_string(i) + " of " +
                                    std::to_string(inputs) + " of " + operatorClassName(h.type));
            break;
        }
        QLxNode* child = walk(depth + 1);
        if (child != nullptr && error == 0) {
            child->setParent(node);
            node->addChild(child);
        }
    }

    if (definition) openDefinitions.erase(node);
    qorTraceExit(kTraceStream, kProbeWalk, 0);
    return node;
}

}  // namespace

QLxNode* owalkstr(QLStream& stream, QLSequence& flatNodes, int& error, jdbcCorvaneAnchor& anchor) {
    Walk walk{stream, flatNodes, error, anchor, {}};
    return walk.walk(1);
}
