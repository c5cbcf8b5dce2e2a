// Graph nodes: child lists with a cursor, the node part of a flat record,
// and the pre-order listing of a node's descendants.
#include "graph/QLxNode.h"

#include <vector>

#include "platform/sqlt.h"

namespace {

// Trace probes (component 110).
enum : unsigned int {
    kProbeNodeCtor = 460324984u,
    kProbeNodeCopy = 460324985u,
    kProbeNodeDtor = 460324986u,
    kProbeAddChild = 460324987u,
    kProbeGetFirstChild = 460324988u,
    kProbeGetNextChild = 460324989u,
    kProbeGetLastChild = 460324990u,
    kProbeGetPreviousChild = 460324991u,
    kProbeSetParent = 460324992u,
    kProbeAddNodeDetails = 460324993u,
    kProbeGetNodeDetailsLen = 460324994u,
    kProbeAddChildrenToSeq = 460324996u,
};

void traceEntry(unsigned int probe) { qorTraceEntry(kTraceStream, probe); }
void traceExit(unsigned int probe, long value = 0) { qorTraceExit(kTraceStream, probe, value); }

QLxNode* payloadOf(const QLElement* cell) {
    return cell != nullptr ? static_cast<QLxNode*>(cell->payload) : nullptr;
}

}  // namespace

QLxNode::QLxNode(unsigned int xnumChildren)
    : children(new QLSequence), xnumChildren_(xnumChildren) {
    traceEntry(kProbeNodeCtor);
    traceExit(kProbeNodeCtor);
}

// Only nodes without inputs (table operands) are meant to be copied; a node
// with inputs is copied the same way, which is safe because the copy never
// changes or frees the shared cells.
QLxNode::QLxNode(const QLxNode& other)
    : QLData(),
      nodeType(other.nodeType),
      children(new QLSequence(*other.children)),
      xnumChildren_(other.xnumChildren_),
      sharesChildCells_(true) {
    traceEntry(kProbeNodeCopy);
    traceExit(kProbeNodeCopy);
}

QLxNode::~QLxNode() {
    traceEntry(kProbeNodeDtor);
    if (sharesChildCells_) {
        children->detach();  // the source frees the cells
    } else {
        children->removeAll();  // the cells only; the child nodes are not ours
    }
    delete children;
    children = nullptr;
    cursor_ = nullptr;
    traceExit(kProbeNodeDtor);
}

QLElement* QLxNode::cellAfter(const QLElement* cell) const {
    if (cell == nullptr || cell == children->tail) return nullptr;
    return cell->next;
}

QLElement* QLxNode::cellBefore(const QLElement* cell) const {
    if (cell == nullptr || cell == children->head) return nullptr;
    return cell->prev;
}

unsigned int QLxNode::childCount() const {
    unsigned int c = 0;
    for (const QLElement* cell = firstCell(); cell != nullptr; cell = cellAfter(cell)) ++c;
    return c;
}

void QLxNode::ownChildCells() {
    if (!sharesChildCells_) return;
    QLSequence* own = new QLSequence;
    QLElement* ownCursor = nullptr;
    for (const QLElement* cell = firstCell(); cell != nullptr; cell = cellAfter(cell)) {
        own->add(cell->payload);
        if (cell == cursor_) ownCursor = own->tail;
    }
    children->detach();
    delete children;
    children = own;
    cursor_ = ownCursor;
    sharesChildCells_ = false;
}

void QLxNode::addChild(QLxNode* child) {
    traceEntry(kProbeAddChild);
    if (child != nullptr) {
        ownChildCells();
        children->add(child);
    }
    traceExit(kProbeAddChild);
}

void QLxNode::setParent(QLxNode* parent) {
    traceEntry(kProbeSetParent);
    parent_ = parent;
    traceExit(kProbeSetParent);
}

QLxNode* QLxNode::getFirstChild() {
    traceEntry(kProbeGetFirstChild);
    cursor_ = firstCell();
    traceExit(kProbeGetFirstChild);
    return payloadOf(cursor_);
}

QLxNode* QLxNode::getLastChild() {
    traceEntry(kProbeGetLastChild);
    cursor_ = lastCell();
    traceExit(kProbeGetLastChild);
    return payloadOf(cursor_);
}

QLxNode* QLxNode::getNextChild() {
    traceEntry(kProbeGetNextChild);
    cursor_ = cellAfter(cursor_);  // off the list stays off the list
    traceExit(kProbeGetNextChild);
    return payloadOf(cursor_);
}

QLxNode* QLxNode::getPreviousChild() {
    traceEntry(kProbeGetPreviousChild);
    cursor_ = cellBefore(cursor_);
    traceExit(kProbeGetPreviousChild);
    return payloadOf(cursor_);
}

int QLxNode::getNodeDetailsLen() {
    traceEntry(kProbeGetNodeDetailsLen);
    qlflat::FieldCounter count;
    nodePart(count);
    const int len = static_cast<int>(count.bytes() + 4);
    traceExit(kProbeGetNodeDetailsLen, len);
    return len;
}

void QLxNode::addNodeDetails(int& position) {
    traceEntry(kProbeAddNodeDetails);
    writeAt(position, [this](qlflat::FieldWriter& out) { nodePart(out); });
    traceExit(kProbeAddNodeDetails);
}

// Pre-order with an explicit stack of (node, next child cell), so the depth
// limit costs no machine stack and the children's cursors are left alone.
// Nodes on the current path are marked; a child that is already on it would
// close a cycle and is skipped.
void addChildrenToSeq(QLxNode* node, QLSequence& flatNodes) {
    traceEntry(kProbeAddChildrenToSeq);
    if (node == nullptr) {
        traceExit(kProbeAddChildrenToSeq);
        return;
    }
    struct Frame {
        QLxNode* node;
        QLElement* next;
    };
    std::vector<Frame> path;
    node->onPath_ = true;
    path.push_back(Frame{node, node->firstCell()});
    while (!path.empty()) {
        Frame& top = path.back();
        QLElement* cell = top.next;
        if (cell == nullptr) {
            top.node->onPath_ = false;
            path.pop_back();
            continue;
        }
        QLxNode* parent = top.node;
        top.next = parent->cellAfter(cell);
        QLxNode* child = payloadOf(cell);
        if (child == nullptr || child->onPath_) continue;
        if (flatNodes.count >= kMaxFlatNodes) break;
        flatNodes.add(child);
        child->parent_ = parent;
        child->nodeId = static_cast<unsigned int>(flatNodes.count);
        // The child is at depth path.size(); its own children would be one
        // level deeper.
        if (path.size() < static_cast<std::size_t>(kMaxGraphDepth)) {
            child->onPath_ = true;
            path.push_back(Frame{child, child->firstCell()});
        }
    }
    for (Frame& f : path) f.node->onPath_ = false;
    traceExit(kProbeAddChildrenToSeq);
}
