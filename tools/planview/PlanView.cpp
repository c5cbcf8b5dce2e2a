/*
 * Lays the analysed plan out as a tree for display, starting from the roots or from one node the
 * options name. The constructor sizes the per-node arrays and runs build, a depth-first walk that
 * shows each node once and turns later meetings into references. Children that are too deep or too
 * cheap go to fold, which gathers them and their unplaced descendants into one summary per parent.
 * foldedText words such a summary.
 */
#include "PlanView.h"

#include "NumberFormat.h"

namespace qorview {

PlanView::PlanView(const PlanAnalysis& analysis, const ViewOptions& options)
    : analysis_(analysis), options_(options) {
    const std::size_t count = analysis.nodes().size();
    below_.assign(count, {});
    placed_.assign(count, kUnplaced);
    foldOf_.assign(count, kNone);
    depth_.assign(count, 0);
    // When the named start node does not exist, ok_ is cleared and nothing is built, which leaves
    // every node unplaced.
    if (options.start) {
        const std::size_t start = analysis.find(*options.start);
        if (start == kNone) {
            ok_ = false;
            return;
        }
        build({start});
    } else {
        build(analysis.roots());
    }
}

bool PlanView::foldable(std::size_t child, std::size_t parentDepth, bool parentIsOperator) const {
    const PlanNode& c = analysis_.node(child);
    if (!c.isOperator()) return false;
    // Only operator parents add a level, so with a depth limit of 2 the operator children of an
    // operator at depth 1 fold.
    const std::size_t depth = parentDepth + (parentIsOperator ? 1 : 0);
    if (options_.depth && depth >= *options_.depth) return true;
    const std::optional<double> total = analysis_.totalCost();
    if (options_.foldPercent > 0 && c.cost && total && *total > 0) {
        // A child costing 4 out of a total of 412.5 is about 0.97 percent, so it folds under a
        // fold percent of 1. Without a cost or a positive total, this rule is skipped.
        return *c.cost / *total * 100.0 < options_.foldPercent;
    }
    return false;
}

// Folds a child and whatever below it is not placed yet.
void PlanView::fold(std::size_t part, std::size_t child) {
    FoldedPart& f = folds_[part];
    std::vector<std::size_t> stack = {child};
    placed_[child] = kFolded;
    while (!stack.empty()) {
        const std::size_t n = stack.back();
        stack.pop_back();
        const PlanNode& node = analysis_.node(n);
        foldOf_[n] = part;
        f.nodes.push_back(n);
        if (node.isOperator()) ++f.operators;
        f.selfCost += node.selfCost.value_or(0.0);
        for (std::size_t c : node.children) {
            // Nodes already shown or folded elsewhere are skipped, so a shared input is never
            // counted twice in a part's operators or self cost.
            if (placed_[c] != kUnplaced) continue;
            placed_[c] = kFolded;
            stack.push_back(c);
        }
    }
    const std::optional<double> total = analysis_.totalCost();
    // The share is recomputed from the running self cost on each call, because several children of
    // one parent add to the same part.
    if (total && *total > 0) f.share = f.selfCost / *total * 100.0;
}

void PlanView::build(const std::vector<std::size_t>& starts) {
    struct Frame {
        std::size_t node;
        std::size_t next;
        std::size_t fold;  // this node's summary of folded inputs, once there is one
    };
    std::vector<Frame> stack;
    for (std::size_t start : starts) {
        // A start already reached from an earlier root shows only as a reference at the top level.
        if (placed_[start] != kUnplaced) {
            top_.push_back(ViewItem{.kind = ViewItem::Kind::Reference, .node = start});
            continue;
        }
        placed_[start] = kShown;
        top_.push_back(ViewItem{.kind = ViewItem::Kind::Node, .node = start});
        stack.push_back(Frame{start, 0, kNone});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::size_t p = top.node;
            const PlanNode& parent = analysis_.node(p);
            // Missing child ids are listed once, after all real children, as the frame is left.
            if (top.next == parent.children.size()) {
                for (std::uint32_t id : parent.missingChildren) {
                    below_[p].push_back(ViewItem{.kind = ViewItem::Kind::Missing, .missingId = id});
                }
                stack.pop_back();
                continue;
            }
            const std::size_t c = parent.children[top.next++];
            if (placed_[c] != kUnplaced) {
                below_[p].push_back(ViewItem{.kind = ViewItem::Kind::Reference, .node = c});
            } else if (foldable(c, depth_[p], parent.isOperator())) {
                // Each parent gets at most one folded part, created at its first foldable child,
                // so the summary sits where that child would have been and later foldable siblings
                // join it.
                if (top.fold == kNone) {
                    top.fold = folds_.size();
                    folds_.emplace_back();
                    folds_.back().parent = p;
                    below_[p].push_back(ViewItem{.kind = ViewItem::Kind::Folded, .folded = top.fold});
                }
                fold(top.fold, c);
            } else {
                placed_[c] = kShown;
                depth_[c] = depth_[p] + (parent.isOperator() ? 1 : 0);
                below_[p].push_back(ViewItem{.kind = ViewItem::Kind::Node, .node = c});
                stack.push_back(Frame{c, 0, kNone});  // invalidates top
            }
        }
    }
}

std::string foldedText(const FoldedPart& f) {
    std::string text = "... " + std::to_string(f.operators) + (f.operators == 1 ? " operator" : " operators");
    // Without a positive total cost there is no share, and the text gives only the count, as in
    // "... 1 operator".
    if (f.share) text += ", " + formatShare(*f.share) + " of cost";
    return text;
}

}  // namespace qorview
