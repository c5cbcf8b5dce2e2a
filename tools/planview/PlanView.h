// The part of a plan that is shown, and how: the tree below a start node,
// cut at a depth, with the subtrees that cost little folded into summaries.
// The tree writer and the picture draw the same view.
//
// Folding. Below a shown operator, every input whose cost (which includes
// its own inputs) is below the given percentage of the plan's cost is
// folded, and so is every input beyond the depth limit; the folded inputs of
// one operator become one summary ("... 37 operators, 0.4% of cost") at the
// place of the first of them. Tables, indexes and table functions that an
// operator uses are shown with it. The start node is never folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlanAnalysis.h"

namespace qorview {

struct ViewOptions {
    std::optional<std::uint32_t> start = {};  // the node to start at; none: the whole plan
    std::optional<std::size_t> depth = {};    // levels of operators shown, at least 1
    double foldPercent = 0;              // fold inputs below this share of the plan's cost
};

// Inputs folded into one summary.
struct FoldedPart {
    std::size_t parent = kNone;      // the shown node they are inputs of
    std::vector<std::size_t> nodes = {};  // the nodes folded, the folded inputs first
    std::size_t operators = 0;
    double selfCost = 0;             // of the operators folded
    std::optional<double> share = {};     // of the plan's cost, percent
};

// One line below a shown node (or at the top of the view).
struct ViewItem {
    enum class Kind {
        Node,       // shown in full here
        Reference,  // shown in full (or folded) elsewhere
        Missing,    // a child id that names no node
        Folded,     // a summary of folded inputs
    };
    Kind kind = Kind::Node;
    std::size_t node = kNone;      // Node, Reference
    std::uint32_t missingId = 0;   // Missing
    std::size_t folded = kNone;    // Folded: index into folds()
};

class PlanView {
public:
    // An unknown start id gives an empty view: check ok() first.
    PlanView(const PlanAnalysis& analysis, const ViewOptions& options);

    bool ok() const { return ok_; }
    const PlanAnalysis& analysis() const { return analysis_; }
    const std::vector<ViewItem>& top() const { return top_; }
    // What is below a node that is shown in full.
    const std::vector<ViewItem>& below(std::size_t node) const { return below_[node]; }
    const std::vector<FoldedPart>& folds() const { return folds_; }
    bool shown(std::size_t node) const { return placed_[node] == kShown; }
    // The summary a node was folded into, or kNone.
    std::size_t foldOf(std::size_t node) const { return foldOf_[node]; }
    // Levels of operators above a shown node within the view (start: 0).
    std::size_t depthOf(std::size_t node) const { return depth_[node]; }

private:
    enum : unsigned char { kUnplaced, kShown, kFolded };
    void build(const std::vector<std::size_t>& starts);
    bool foldable(std::size_t child, std::size_t parentDepth, bool parentIsOperator) const;
    void fold(std::size_t part, std::size_t child);

    const PlanAnalysis& analysis_;
    ViewOptions options_;
    bool ok_ = true;
    std::vector<ViewItem> top_;
    std::vector<std::vector<ViewItem>> below_;
    std::vector<FoldedPart> folds_;
    std::vector<unsigned char> placed_;
    std::vector<std::size_t> foldOf_;
    std::vector<std::size_t> depth_;
};

// The summary line of a folded part: "... 37 operators, 0.4% of cost".
std::string foldedText(const FoldedPart& f);

}  // namespace qorview
