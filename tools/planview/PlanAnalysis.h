// A decoded plan made readable: one entry per distinct node with all its
// parents, the tree in which every node is shown in full once, and where
// the cost is (each operator's self cost and its share of the plan's cost).
//
// The node array lists the nodes of a fetch's inline input twice, and a
// shared temporary result is the child of every operator that reads it: the
// analysis keeps the first record of each id and names every parent.
//
// Self cost. An operator's cost (as the optimizer estimates it) includes
// the cost of its inputs. Its self cost is its cost less the self costs of
// all operators below it, each counted once however many paths lead to it:
// a shared temporary result is paid once, by the operator that defines it,
// and not again by each consumer. Where the estimates are inconsistent (the
// inputs cost more than their consumer) the self cost is 0, never negative.
// Where nothing is shared, an operator's self cost is its cost less its
// inputs' costs, and the self costs add up to the plan's cost.
//
// Robust against damaged arrays: a child id that names no node is kept
// aside, a child that would close a cycle is not followed, and nodes that
// no root reaches become roots of their own. Every walk is iterative, and
// the work is linear in the nodes and edges (times the few shared results).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "PlanDecoder.h"

namespace qorview {

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

enum class NodeKind { Operator, Table, Index, TableFunction };

struct PlanNode {
    const qorplan::Node* record = nullptr;  // the first record with this id
    std::uint32_t id = 0;
    NodeKind kind = NodeKind::Operator;
    // Operators: the type name without its padding ("SORT"); tables and
    // table functions: the qualified name ("SHOP.ORDERS"); indexes: the name.
    std::string name;

    std::vector<std::size_t> children;         // distinct, in record order
    std::vector<std::uint32_t> missingChildren;  // child ids that name no node
    std::vector<std::size_t> parents;          // every node listing it, in node order

    // The tree: where the node is shown in full (the first parent that
    // reaches it from the roots, in record order), and its children there.
    std::size_t treeParent = kNone;
    std::vector<std::size_t> treeChildren;
    std::size_t depth = 0;  // operators above it in the tree (roots: 0)

    // Estimates. Operators: output rows and cumulative cost, when the
    // record holds a finite number; tables: the statistics' row count.
    std::optional<double> rows;
    std::optional<double> cost;
    // Operators with a cost: the self cost and its share of the plan's
    // cost in percent (no share when the plan's cost is not positive).
    std::optional<double> selfCost;
    std::optional<double> share;
    // The tree below the node, itself included: its operators and the sum
    // of their self costs.
    std::size_t subtreeOperators = 0;
    double subtreeSelfCost = 0;

    bool isOperator() const { return kind == NodeKind::Operator; }
};

// Operators are counted by node; tables, indexes and table functions by
// name, however many nodes show them.
struct PlanCounts {
    std::size_t operators = 0;
    std::size_t tables = 0;
    std::size_t indexes = 0;
    std::size_t tableFunctions = 0;
};

class PlanAnalysis {
public:
    explicit PlanAnalysis(const qorplan::Plan& plan);

    const qorplan::Plan& plan() const { return plan_; }
    const std::vector<PlanNode>& nodes() const { return nodes_; }
    const PlanNode& node(std::size_t at) const { return nodes_[at]; }
    // The roots in record order: nodes without parent, then nodes that
    // no root reaches.
    const std::vector<std::size_t>& roots() const { return roots_; }
    // The node with this id, or kNone.
    std::size_t find(std::uint32_t id) const;

    // The plan's cost: that of its root (of all roots together in a
    // damaged plan); none when no root has a cost.
    std::optional<double> totalCost() const { return totalCost_; }
    PlanCounts counts() const { return counts_; }
    // The statement text the root carries (RETURN's first text), or none.
    std::optional<std::string> statement() const;

    // The nodes from the root down to this one, along the tree.
    std::vector<std::size_t> pathFromRoot(std::size_t at) const;
    // The n operators with the largest self cost, largest first (ties in
    // node order).
    std::vector<std::size_t> costliest(std::size_t n) const;
    // Nodes whose name contains text, letter case ignored, in node order.
    std::vector<std::size_t> matching(const std::string& text) const;

private:
    void index();
    void buildTree();
    void computeCosts();

    const qorplan::Plan& plan_;
    std::unordered_map<std::uint32_t, std::size_t> byId_;
    std::vector<PlanNode> nodes_;
    std::vector<std::size_t> roots_;
    std::vector<std::size_t> preorder_;  // tree nodes in pre-order
    std::vector<std::size_t> position_;  // each node's place in preorder_
    std::vector<std::size_t> end_;       // one past the last place of its tree subtree
    std::vector<std::size_t> postorder_;
    std::vector<std::vector<std::size_t>> crossTargets_;  // children shown in full elsewhere
    std::optional<double> totalCost_;
    PlanCounts counts_;
};

// What a node is, in a few words: "NLJOIN", "table SHOP.ORDERS",
// "index ORDERS_PK", "table function MATHFN.GENROWS".
std::string nodeTitle(const PlanNode& n);
// "4 NLJOIN": id and title.
std::string nodeLabel(const PlanNode& n);
// "1 RETURN > 2 SORT > 4 NLJOIN".
std::string pathText(const PlanAnalysis& a, std::size_t at);

}  // namespace qorview
