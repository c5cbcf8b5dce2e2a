/*
 * Turns a decoded Plan into analysed nodes in three steps, which the constructor runs in order
 * because each step reads the one before. index() keeps one PlanNode per id and links children and
 * parents by position in nodes_. buildTree() walks those links depth first, fixing each node's
 * tree parent, its pre-order interval and the children it only reaches as shown elsewhere.
 * computeCosts() goes through the post-order to derive self costs, subtree sums and shares. plan_
 * is a reference and each PlanNode::record points into plan_.nodes, so the Plan must outlive the
 * analysis and its node vector must not change.
 */
#include "PlanAnalysis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <utility>

namespace qorview {

namespace {

// Only spaces are removed, and only at the end.
std::string withoutTrailingBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return std::string(text.substr(0, end));
}

// The schema is trimmed but the name is not: "SHOP    " and "ORDERS" give "SHOP.ORDERS". A blank
// schema gives the bare name.
std::string qualified(const std::string& schema, const std::string& name) {
    const std::string s = withoutTrailingBlanks(schema);
    return s.empty() ? name : s + "." + name;
}

// NaN and infinities are dropped along with non-numbers, so a damaged estimate counts as missing
// and never enters a sum.
std::optional<double> finiteNumber(const std::string& text) {
    const std::optional<double> v = qorplan::parseNumber(text);
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

PlanAnalysis::PlanAnalysis(const qorplan::Plan& plan) : plan_(plan) {
    index();
    buildTree();
    computeCosts();
}

std::size_t PlanAnalysis::find(std::uint32_t id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? kNone : it->second;
}

// One entry per id (the first record), its children and its parents.
void PlanAnalysis::index() {
    std::vector<std::size_t> recordOf;
    for (std::size_t r = 0; r < plan_.nodes.size(); ++r) {
        const qorplan::Node& record = plan_.nodes[r];
        // emplace fails on an id already present, so a later record with the same id is skipped
        // and the first one wins. nodes_.size() is the new entry's index before the push.
        if (!byId_.emplace(record.id, nodes_.size()).second) continue;
        PlanNode n;
        n.record = &record;
        n.id = record.id;
        switch (record.type) {
            case 'T':
                n.kind = NodeKind::Table;
                n.name = record.table ? qualified(record.table->statistics.tableCreator, record.name) : record.name;
                if (record.table) n.rows = static_cast<double>(record.table->statistics.card);
                break;
            case 'I':
                n.kind = NodeKind::Index;
                n.name = record.name;
                break;
            case 'F':
                n.kind = NodeKind::TableFunction;
                n.name = record.function ? qualified(record.function->schema, record.function->name) : record.name;
                break;
            default:
                n.kind = NodeKind::Operator;
                n.name = withoutTrailingBlanks(record.name);
                if (record.op) {
                    n.rows = finiteNumber(record.op->property.cardinality);
                    n.cost = finiteNumber(record.op->cost.total);
                }
                ++counts_.operators;
                break;
        }
        nodes_.push_back(std::move(n));
    }
    // Objects by name: a table below a fetch and below its index is one table.
    std::set<std::pair<NodeKind, std::string>> objects;
    for (const PlanNode& n : nodes_) {
        if (!n.isOperator()) objects.emplace(n.kind, n.name);
    }
    for (const auto& [kind, name] : objects) {
        if (kind == NodeKind::Table) ++counts_.tables;
        if (kind == NodeKind::Index) ++counts_.indexes;
        if (kind == NodeKind::TableFunction) ++counts_.tableFunctions;
    }
    // A child listed twice by one node is one child.
    std::vector<std::size_t> lastParent(nodes_.size(), kNone);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        for (std::uint32_t childId : nodes_[i].record->children) {
            const std::size_t c = find(childId);
            if (c == kNone) {
                nodes_[i].missingChildren.push_back(childId);
                continue;
            }
            if (lastParent[c] == i) continue;
            lastParent[c] = i;
            nodes_[i].children.push_back(c);
            nodes_[c].parents.push_back(i);
        }
    }
}

// The tree: a depth-first walk from the roots along the children in record
// order. A child met again is shown in full where it was met first; a
// child that is still being walked (a cycle) is not followed.
void PlanAnalysis::buildTree() {
    const std::size_t count = nodes_.size();
    position_.assign(count, kNone);
    end_.assign(count, kNone);
    crossTargets_.assign(count, {});
    // kOpen marks nodes on the current path: meeting one again is a cycle.
    enum : unsigned char { kUnseen, kOpen, kDone };
    std::vector<unsigned char> state(count, kUnseen);
    struct Frame {
        std::size_t node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](std::size_t n) {
        state[n] = kOpen;
        position_[n] = preorder_.size();
        preorder_.push_back(n);
        stack.push_back(Frame{n, 0});
    };
    auto walkFrom = [&](std::size_t root) {
        roots_.push_back(root);
        enter(root);
        while (!stack.empty()) {
            Frame& top = stack.back();
            PlanNode& n = nodes_[top.node];
            // Once all children are handled the node closes. end_ is set to one past its last
            // pre-order place, so its subtree is the range [position_, end_).
            if (top.next == n.children.size()) {
                state[top.node] = kDone;
                end_[top.node] = preorder_.size();
                postorder_.push_back(top.node);
                stack.pop_back();
                continue;
            }
            const std::size_t c = n.children[top.next++];
            if (state[c] == kUnseen) {
                nodes_[c].treeParent = top.node;
                // Depth counts only operator ancestors, so a child of a table node has the same
                // depth as that table.
                nodes_[c].depth = n.depth + (n.isOperator() ? 1 : 0);
                n.treeChildren.push_back(c);
                enter(c);  // invalidates top and n
            } else if (state[c] == kDone) {
                crossTargets_[top.node].push_back(c);
            }
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (nodes_[i].parents.empty()) walkFrom(i);
    }
    // This second pass roots nodes that are reachable only through a cycle: in 3→4→3 with no
    // parentless node, 3 becomes a root.
    for (std::size_t i = 0; i < count; ++i) {
        if (state[i] == kUnseen) walkFrom(i);
    }
}

// Self costs from the leaves up. The operators below a node are those of its
// tree subtree and, through children shown elsewhere (shared results), the
// tree subtrees of those nodes, each counted once: `outside[n]` holds the
// nodes shown elsewhere that n reaches, outside n's own tree subtree.
void PlanAnalysis::computeCosts() {
    const std::size_t count = nodes_.size();
    std::vector<std::vector<std::size_t>> outside(count);
    auto inSubtree = [&](std::size_t t, std::size_t of) {
        return position_[t] >= position_[of] && position_[t] < end_[of];
    };
    // In post-order every tree child and every cross target, which was already kDone when it was
    // met, is finished before n, so their outside lists and subtree sums are ready.
    for (std::size_t n : postorder_) {
        PlanNode& node = nodes_[n];
        std::vector<std::size_t> reached;
        for (std::size_t c : node.treeChildren) {
            reached.insert(reached.end(), outside[c].begin(), outside[c].end());
        }
        for (std::size_t t : crossTargets_[n]) {
            reached.push_back(t);
            reached.insert(reached.end(), outside[t].begin(), outside[t].end());
        }
        // Nodes inside n's own tree subtree are removed here because the treeChildren loop below
        // already counts them.
        std::erase_if(reached, [&](std::size_t t) { return inSubtree(t, n); });
        // Sorting by pre-order position lets unique remove repeats and puts each outer subtree
        // before the subtrees nested in it.
        std::sort(reached.begin(), reached.end(),
                  [&](std::size_t a, std::size_t b) { return position_[a] < position_[b]; });
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());

        double below = 0;
        std::size_t operators = node.isOperator() ? 1 : 0;
        for (std::size_t c : node.treeChildren) {
            below += nodes_[c].subtreeSelfCost;
            operators += nodes_[c].subtreeOperators;
        }
        // Of nested tree subtrees, the outermost holds the others.
        std::size_t coveredUntil = 0;
        // If reached holds node 7 with range [10, 15) and node 9 at position 12, only 7 is added,
        // because 9's cost is already part of 7's subtree sum.
        for (std::size_t t : reached) {
            if (position_[t] < coveredUntil) continue;
            below += nodes_[t].subtreeSelfCost;
            coveredUntil = end_[t];
        }
        // A cost of 100 over inputs of 60 gives 40. Over inputs of 120 it gives 0.
        if (node.cost) node.selfCost = std::max(0.0, *node.cost - below);
        node.subtreeSelfCost = node.selfCost.value_or(0.0);
        // Nodes shown elsewhere are left out, so each self cost is summed in exactly one tree
        // subtree.
        for (std::size_t c : node.treeChildren) node.subtreeSelfCost += nodes_[c].subtreeSelfCost;
        node.subtreeOperators = operators;
        outside[n] = std::move(reached);
    }

    for (std::size_t r : roots_) {
        const PlanNode& root = nodes_[r];
        // A root with no cost and no operators, such as a lone table, adds nothing. A root without
        // a cost but with operators adds its subtree's self costs.
        if (!root.cost && root.subtreeOperators == 0) continue;
        totalCost_ = totalCost_.value_or(0.0) + root.cost.value_or(root.subtreeSelfCost);
    }
    // A share is given only for a plan cost that is positive and finite.
    if (!totalCost_ || !(*totalCost_ > 0) || !std::isfinite(*totalCost_)) return;
    for (PlanNode& n : nodes_) {
        if (n.selfCost) n.share = *n.selfCost / *totalCost_ * 100.0;
    }
}

std::optional<std::string> PlanAnalysis::statement() const {
    for (std::size_t r : roots_) {
        const PlanNode& n = nodes_[r];
        // Only roots named exactly RETURN that carry operator details are checked. The first one
        // with a non-empty a1 text wins.
        if (!n.isOperator() || n.name != "RETURN" || !n.record->op) continue;
        const qorplan::Argument* text = n.record->op->argument("a1");
        if (text != nullptr && !text->text.empty()) return text->text;
    }
    return std::nullopt;
}

std::vector<std::size_t> PlanAnalysis::pathFromRoot(std::size_t at) const {
    std::vector<std::size_t> path;
    // The walk stops at a root, whose treeParent is kNone.
    for (std::size_t n = at; n != kNone; n = nodes_[n].treeParent) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::size_t> PlanAnalysis::costliest(std::size_t n) const {
    std::vector<std::size_t> operators;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        // Only operators with a cost have a self cost, so only they are ranked. If n is larger
        // than that number, all of them are returned.
        if (nodes_[i].selfCost) operators.push_back(i);
    }
    const std::size_t take = std::min(n, operators.size());
    std::partial_sort(operators.begin(), operators.begin() + static_cast<std::ptrdiff_t>(take), operators.end(),
                      [&](std::size_t a, std::size_t b) {
                          if (*nodes_[a].selfCost != *nodes_[b].selfCost) {
                              return *nodes_[a].selfCost > *nodes_[b].selfCost;
                          }
                          // Equal self costs are ordered by node index, so the result does not
                          // vary.
                          return a < b;
                      });
    operators.resize(take);
    return operators;
}

std::vector<std::size_t> PlanAnalysis::matching(const std::string& text) const {
    const std::string wanted = lower(text);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        // An empty text matches every node.
        if (lower(nodes_[i].name).find(wanted) != std::string::npos) out.push_back(i);
    }
    return out;
}

std::string nodeTitle(const PlanNode& n) {
    switch (n.kind) {
        case NodeKind::Table: return "table " + n.name;
        case NodeKind::Index: return "index " + n.name;
        case NodeKind::TableFunction: return "table function " + n.name;
        case NodeKind::Operator: break;
    }
    return n.name;
}

std::string nodeLabel(const PlanNode& n) { return std::to_string(n.id) + " " + nodeTitle(n); }

std::string pathText(const PlanAnalysis& a, std::size_t at) {
    std::string out;
    for (std::size_t n : a.pathFromRoot(at)) {
        if (!out.empty()) out += " > ";
        out += nodeLabel(a.node(n));
    }
    return out;
}

}  // namespace qorview
