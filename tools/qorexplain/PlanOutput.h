// The ways the tool shows a decoded plan: an indented tree under a plan
// header, a Graphviz picture, the JSON for scripts, and the records as the
// viewer receives them.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "PlanAnalysis.h"
#include "PlanDecoder.h"
#include "PlanHeader.h"
#include "PlanView.h"

namespace qortool {

struct ShowOptions {
    bool details = false;              // predicates, keys, columns, statistics
    qorview::ViewOptions view;         // start node, depth, folding
    std::optional<std::size_t> top;    // list the N costliest operators
    std::optional<std::string> find;   // list (or mark) the nodes whose name matches
};

// The plan header, then one line per node: id, operator or object, rows,
// cost, self cost and share; below each node its inputs and objects,
// indented. A node reached again (a shared temporary result, a node listed
// twice) is shown in full once and named again where it is reached later.
// With top or find the header is followed by those lists instead of the
// tree. The view must be ok().
void writeTree(const qorview::PlanView& view, const qorview::SnapshotFacts& facts, const ShowOptions& options,
               std::ostream& out);

// A Graphviz digraph of the view: operators as boxes filled on a colour
// scale by their share of the plan's cost (with a legend), tables as
// cylinders, indexes as hexagons, table functions as parallelograms,
// folded parts as dashed boxes; an edge from each input or object to the
// node that uses it, labelled with the input's rows. The plan header is the
// graph's title. Wide plans are laid out left to right. Nodes that find
// matches are outlined in blue, the top N costliest are numbered.
void writeDot(const qorview::PlanView& view, const qorview::SnapshotFacts& facts, const ShowOptions& options,
              std::ostream& out);

// The JSON for scripts (qorview::planJson).
void writePlanJson(const qorview::PlanAnalysis& analysis, const qorview::SnapshotFacts& facts, bool details,
                   std::ostream& out);

// The records as the viewer receives them: {"global": {...}, "nodes":
// [...]}, every node record of the array in array order, fields named as in
// the records. Numbers that travel as "%.10f" text are JSON numbers (the
// text itself when it is not a finite number).
void writeRecords(const qorplan::Plan& plan, std::ostream& out);

}  // namespace qortool
