// Graph nodes of a plan: operators and the objects they use.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "flat/QLData.h"
#include "model/QLSequence.h"

class QLxNode : public QLData {
public:
    explicit QLxNode(unsigned int xnumChildren);
    // Copies a node without inputs (a table operand): the copy lists the
    // same child cells as its source; the source keeps owning those cells.
    // The copy's list ends where the source's ended at the time of the copy;
    // a child added to the copy first gives it cells of its own.
    QLxNode(const QLxNode& other);
    ~QLxNode() override;

    virtual const DString& getName() const = 0;
    virtual unsigned int getPopupId() = 0;
    virtual bool canShowDetails() = 0;
    virtual bool canShowStatistics() = 0;

    // Appends child (null is ignored); the child's parent is not touched.
    void addChild(QLxNode* child);
    void setParent(QLxNode* parent);
    QLxNode* getParent() const { return parent_; }

    // Stateful child cursor: one loop at a time per node.
    QLxNode* getFirstChild();
    QLxNode* getLastChild();
    QLxNode* getNextChild();
    QLxNode* getPreviousChild();

    // Node part of a flat record: type, id, the parent's id (0 without a
    // parent), name, the number of children and their ids; 17 + 2n + 4c
    // bytes for a name of n bytes and c children.
    template <class Sink>
    void nodePart(Sink& s) const;
    // Size of the node part plus the four zero bytes that close the record:
    // 21 + 2n + 4c.
    int getNodeDetailsLen();
    // Writes the node part into this node's record.
    void addNodeDetails(int& position);

    char getNodeType() const { return nodeType; }
    unsigned int getNodeId() const { return nodeId; }
    void setNodeId(unsigned int id) { nodeId = id; }
    unsigned int getXnumChildren() const { return xnumChildren_; }
    const QLSequence& getChildren() const { return *children; }

protected:
    char nodeType = ' ';
    unsigned int nodeId = 0;

private:
    QLSequence* children;
    QLxNode* parent_ = nullptr;
    QLElement* cursor_ = nullptr;
    unsigned int xnumChildren_;
    bool sharesChildCells_ = false;  // a copy: its source frees the cells
    bool onPath_ = false;            // on the path of a running addChildrenToSeq

    // Child cells in order. A copy's list ends at its own tail even when the
    // source has appended cells after it.
    QLElement* firstCell() const { return children->head; }
    QLElement* lastCell() const { return children->tail; }
    QLElement* cellAfter(const QLElement* cell) const;
    QLElement* cellBefore(const QLElement* cell) const;
    unsigned int childCount() const;
    // Gives a copy its own cells (with the same payloads) before it changes
    // its list, so that the source's cells are never modified through it.
    void ownChildCells();

    friend void addChildrenToSeq(QLxNode* node, QLSequence& flatNodes);
};

template <class Sink>
void QLxNode::nodePart(Sink& s) const {
    s.byte(static_cast<unsigned char>(nodeType));
    s.u32(nodeId);
    s.u32(parent_ != nullptr ? parent_->nodeId : 0u);
    s.text(getName());
    s.u32(childCount());
    for (const QLElement* cell = firstCell(); cell != nullptr; cell = cellAfter(cell)) {
        s.u32(static_cast<const QLxNode*>(cell->payload)->nodeId);
    }
}

// Appends node's descendants to flatNodes in pre-order, setting each one's
// parent and numbering it by its position. Recursion is bounded by
// kMaxGraphDepth; deeper levels are not listed. A child that is one of its
// own ancestors (a cyclic graph) is skipped, and listing stops once
// flatNodes holds kMaxFlatNodes nodes (shared sub-plans are listed once per
// path, which a malformed plan could multiply without end).
inline constexpr int kMaxGraphDepth = 2000;
inline constexpr std::int64_t kMaxFlatNodes = 1000000;
void addChildrenToSeq(QLxNode* node, QLSequence& flatNodes);

// Registry of shared sub-plans (temporary tables), one per plan build.
class CSEHandler {
public:
    CSEHandler();
    ~CSEHandler();
    CSEHandler(const CSEHandler&) = delete;
    CSEHandler& operator=(const CSEHandler&) = delete;

    // Registers node under id; the earliest entry of an id wins on lookup.
    void addNode(unsigned int id, QLxNode* node);
    QLxNode* getNode(unsigned int id);

private:
    QLSequence entries_;                                // payloads: registry entries
    std::unordered_map<unsigned int, QLxNode*> index_;  // id -> earliest node
};

// The registry of the plan build running on this thread, or null.
extern thread_local CSEHandler* pCSEHandler;
