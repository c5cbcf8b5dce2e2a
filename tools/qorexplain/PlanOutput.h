// The three ways the tool shows a decoded plan: an indented tree, JSON, and
// a Graphviz graph.
#pragma once

#include <ostream>

#include "PlanDecoder.h"

namespace qortool {

// One line per node: id, operator or object name, cardinality and total
// cost (operators), below each node its children indented. With details,
// each node's predicates, keys, order and columns (operators) or
// statistics, columns and indexes (tables) follow its line.
//
// The node array may list a node twice (a fetch's inline input) and a
// node may be the input of several operators (a shared temporary table):
// every node is shown in full once, where it is first reached, and later
// occurrences are one line that points back to it.
void writeTree(const qorplan::Plan& plan, bool details, std::ostream& out);

// The whole decoded plan: {"global": {...}, "nodes": [...]}, every node
// record of the array in array order. Numbers that travel as "%.10f" text
// are JSON numbers (the text itself when it is not a finite number).
void writeJson(const qorplan::Plan& plan, std::ostream& out);

// A Graphviz digraph: one vertex per node id (operators as boxes, tables as
// cylinders, indexes as hexagons, table functions as parallelograms), an
// edge from each input or object to the node that uses it, labelled with
// the input's cardinality; the consumer's vertex label carries its
// cardinality and cost. Inputs are drawn below their consumers.
void writeDot(const qorplan::Plan& plan, std::ostream& out);

}  // namespace qortool
