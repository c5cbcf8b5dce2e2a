/*
 * Turns an analysed plan into the tool's outputs: an indented text tree, a Graphviz DOT picture,
 * the analysed JSON of planJson, and a JSON dump of the plan's node records and global record. The
 * text and the picture both walk the same PlanView and share the helpers for the header, a node's
 * figures and its detail lines, so a node reads alike in both. TreeWriter writes depth first with
 * its own stack of frames, one per shown node still open. DotWriter first collects vertices, edges
 * and the tree's shape, then writes vertices, fold summaries, edges and a colour legend in that
 * order. The record dump reads the parsed plan directly and ignores the view.
 */
#include "PlanOutput.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "NumberFormat.h"
#include "PlanJson.h"
#include "ShareColours.h"

namespace qortool {

namespace {

using qorplan::Node;
using qorplan::Plan;
using qorview::formatQuantity;
using qorview::formatShare;
using qorview::kNone;
using qorview::PlanAnalysis;
using qorview::PlanNode;
using qorview::PlanView;
using qorview::ShareClass;
using qorview::shareClass;
using qorview::ViewItem;
using Json = nlohmann::ordered_json;

// ---- Common -------------------------------------------------------------------------

// A "%.10f" text in the number format; the text itself when it is no number.
std::string readable(std::string_view text) {
    // parseNumber decides whether the text is a number; when it is, formatQuantity gives the same
    // short form the analysed figures use, and when it is not (an empty or garbled field, say) the
    // raw text is shown rather than dropped.
    const std::optional<double> v = qorplan::parseNumber(text);
    return v ? formatQuantity(*v) : std::string(text);
}

std::string withoutTrailingBlanks(std::string_view name) {
    // Only spaces are stripped, and only from the end: "ABC   " gives "ABC", a name of blanks
    // alone gives an empty string, and leading blanks stay.
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] == ' ') --end;
    return std::string(name.substr(0, end));
}

std::string qualified(const std::string& creator, const std::string& name) {
    // The creator is blank-padded in the records while the name is used as it is; "ABC  " with
    // "T1" gives "ABC.T1", and an all-blank creator leaves the bare "T1".
    const std::string c = withoutTrailingBlanks(creator);
    return c.empty() ? name : c + "." + name;
}

std::string join(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string out;
    for (const std::string& p : parts) {
        // The separator goes in only once something has been written, so {"a", "b"} gives "a, b",
        // an empty list gives an empty string, and leading empty parts add no separator.
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// "rows 1.2K, cost 330.5, self 288 = 70%" for an operator, "rows 2K" for a
// table; empty for other nodes.
std::string figures(const PlanNode& n) {
    // Operators prefer the analysed numbers; where the analysis has none, the record's own
    // cardinality and total cost texts are shown through readable, so an operator always has its
    // rows and cost parts.
    if (n.isOperator()) {
        std::vector<std::string> parts;
        parts.push_back("rows " + (n.rows ? formatQuantity(*n.rows) : readable(n.record->op->property.cardinality)));
        parts.push_back("cost " + (n.cost ? formatQuantity(*n.cost) : readable(n.record->op->cost.total)));
        // The self part needs the self cost and gets its share only when that too is known, e.g.
        // "self 288" alone when no share could be worked out.
        if (n.selfCost) {
            std::string self = "self " + formatQuantity(*n.selfCost);
            if (n.share) self += " = " + formatShare(*n.share);
            parts.push_back(self);
        }
        return join(parts);
    }
    // Other nodes show rows only when known; the empty result tells callers to leave out the
    // parentheses.
    if (n.rows) return "rows " + formatQuantity(*n.rows);
    return "";
}

// ---- Details --------------------------------------------------------------------------

void predicateLines(const std::vector<qorplan::Predicate>& predicates, std::vector<std::string>& lines) {
    // Lines are appended to the caller's list, so predicates from several arguments and from the
    // operator's properties end up in one list in the order they are met.
    for (const qorplan::Predicate& p : predicates) {
        lines.push_back("predicate " + std::to_string(p.number) + ": " + p.text + "  (selectivity " +
                        readable(p.selectivity) + ")");
    }
}

// The detail lines of a node.
std::vector<std::string> detailLines(const Node& n) {
    std::vector<std::string> lines;
    if (n.op) {
        // Counts the StartStopPredicates arguments met so far: the first one's keys are labelled
        // start and every later one's stop. It counts per argument, not per key, so an empty first
        // list still makes the next list's keys stop keys.
        int keyLists = 0;
        for (const qorplan::Argument& a : n.op->inputArguments) {
            switch (a.kind) {
                case qorplan::ArgKind::Predicates: predicateLines(a.predicates, lines); break;
                case qorplan::ArgKind::StartStopPredicates:
                    // Index scans carry their start keys, then their stop keys.
                    for (const qorplan::StartStopPredicate& k : a.startStopPredicates) {
                        lines.push_back(std::string(keyLists == 0 ? "start" : "stop") + " key: " + k.text3 +
                                        "  (selectivity " + readable(k.selectivity) + ")");
                    }
                    ++keyLists;
                    break;
                case qorplan::ArgKind::OrderColumns:
                    // Empty order, key and name lists give no line at all rather than a bare
                    // label.
                    if (!a.orderColumns.empty()) {
                        std::vector<std::string> parts;
                        for (const qorplan::OrderColumn& c : a.orderColumns) parts.push_back(c.name + " " + c.direction);
                        lines.push_back("order: " + join(parts));
                    }
                    break;
                case qorplan::ArgKind::KeyColumns:
                    if (!a.keyColumns.empty()) {
                        std::vector<std::string> parts;
                        for (const qorplan::KeyColumn& c : a.keyColumns) parts.push_back(c.name);
                        lines.push_back("keys: " + join(parts));
                    }
                    break;
                case qorplan::ArgKind::Names:
                    if (!a.names.empty()) lines.push_back("columns: " + join(a.names));
                    break;
                case qorplan::ArgKind::Dependencies:
                    for (const qorplan::Dependency& d : a.dependencies) {
                        lines.push_back("dependency: " + d.text1 + " " + d.text2);
                    }
                    break;
                // Other kinds, such as single integers or texts, stay out of the detail lines;
                // writeRecords still writes them.
                default: break;
            }
        }
        // The operator's own property predicates come after all the argument lines.
        predicateLines(n.op->property.predicates, lines);
    } else if (n.table) {
        const qorplan::TableStatistics& s = n.table->statistics;
        // npages goes through formatQuantity as a double so page counts read like the other
        // figures.
        lines.push_back("pages " + formatQuantity(static_cast<double>(s.npages)) + ", table space " + s.tablespace);
        std::vector<std::string> columns;
        // Column names come from each column's statistics; a table without columns or without
        // indexes gets no such line.
        for (const qorplan::Column& c : n.table->columns) columns.push_back(c.statistics.name);
        if (!columns.empty()) lines.push_back("columns: " + join(columns));
        std::vector<std::string> indexes;
        for (const qorplan::Index& x : n.table->indexes) indexes.push_back(qualified(x.indexCreator, x.indexName));
        if (!indexes.empty()) lines.push_back("indexes: " + join(indexes));
    } else if (n.index) {
        // An index record names only its table, shown qualified by the table's creator.
        lines.push_back("on table " + qualified(n.index->tableCreator, n.index->tableName));
    }
    return lines;
}

// ---- Header ---------------------------------------------------------------------------

// The header's lines, and a line on how the view is shaped when it is.
std::vector<qorview::HeaderLine> header(const PlanView& view, const qorview::SnapshotFacts& facts,
                                        const ShowOptions& options) {
    // Starts from the shared header lines and adds one "view" line only when a start, a depth or a
    // positive fold percentage was asked for, so a plain run has no view line.
    const PlanAnalysis& a = view.analysis();
    std::vector<qorview::HeaderLine> lines = qorview::headerLines(a, facts);
    std::vector<std::string> shaping;
    if (options.view.start) {
        // A start id that names no node adds no "from" part, while a depth or fold percentage
        // still adds its own.
        const std::size_t start = a.find(*options.view.start);
        if (start != kNone) shaping.push_back("from " + qorview::pathText(a, start));
    }
    if (options.view.depth) {
        // Depth 1 reads "1 level of operators", any other value "3 levels of operators" and so on.
        shaping.push_back(std::to_string(*options.view.depth) + (*options.view.depth == 1 ? " level" : " levels") +
                          " of operators");
    }
    if (options.view.foldPercent > 0) {
        shaping.push_back("inputs below " + formatQuantity(options.view.foldPercent) + "% of the cost folded");
    }
    // The parts are joined with semicolons, e.g. "from ...; 2 levels of operators".
    if (!shaping.empty()) lines.push_back({"view", join(shaping, "; ")});
    return lines;
}

void writeHeader(const std::vector<qorview::HeaderLine>& lines, std::ostream& out) {
    // Values are lined up in one column two blanks past the longest label: with labels "plan" and
    // "snapshot" the width is 8 and "plan" is followed by 6 blanks. No label is longer than width,
    // so the subtraction cannot wrap.
    std::size_t width = 0;
    for (const qorview::HeaderLine& l : lines) width = std::max(width, l.label.size());
    for (const qorview::HeaderLine& l : lines) {
        out << l.label << std::string(width + 2 - l.label.size(), ' ') << l.value << "\n";
    }
}

// ---- Tree -----------------------------------------------------------------------------

class TreeWriter {
public:
    TreeWriter(const PlanView& view, bool details, std::ostream& out)
        : view_(view), a_(view.analysis()), details_(details), out_(out) {}

    // Each top item gets its own stack; line() pushes a frame for every node written in full, and
    // the loop writes that node's items one at a time, popping the frame once all are written. The
    // walk is depth first in view order with no recursion, so a deep plan does not deepen the call
    // stack.
    void write() {
        for (const ViewItem& item : view_.top()) {
            std::vector<Frame> stack;
            line(item, "", "", stack);
            while (!stack.empty()) {
                Frame& top = stack.back();
                const std::vector<ViewItem>& items = view_.below(top.node);
                // A frame with all its items written is done; the frame under it then resumes at
                // its own next item.
                if (top.next == items.size()) {
                    stack.pop_back();
                    continue;
                }
                // The last item of a node gets "`- " and passes no bar on to its own items, since
                // nothing further follows on that branch.
                const bool last = top.next + 1 == items.size();
                // next advances before line() runs, so the frame resumes at the following item
                // once any child frame pushed by line() is popped.
                const ViewItem& next = items[top.next++];
                // push_back in line() can reallocate the stack, which would leave top and its
                // indent dangling; the copy is taken while top is still valid.
                const std::string indent = top.indent;  // top may move below
                // With indent "|  ", a middle item is written after "|  |- " and its own items get
                // "|  |  "; a last item is written after "|  `- " and its items get "|     ".
                line(next, indent + (last ? "`- " : "|- "), indent + (last ? "   " : "|  "), stack);
            }
        }
    }

private:
    // An open node: the node whose items are being written, the index of the next one, and the
    // prefix for them.
    struct Frame {
        std::size_t node;
        std::size_t next;
        std::string indent;  // what stands before the lines below this node
    };

    // Writes one item's line (and details); a node shown here is pushed so
    // that what is below it follows.
    void line(const ViewItem& item, const std::string& branch, const std::string& below, std::vector<Frame>& stack) {
        // Missing, folded and reference items are written as one line and push no frame, so
        // nothing is written below them.
        switch (item.kind) {
            case ViewItem::Kind::Missing:
                out_ << branch << item.missingId << " (no such node)\n";
                return;
            case ViewItem::Kind::Folded:
                out_ << branch << qorview::foldedText(view_.folds()[item.folded]) << "\n";
                return;
            case ViewItem::Kind::Reference: {
                // A reference repeats only the label; the note tells whether the node is written
                // in full or sits inside a folded summary.
                const PlanNode& n = a_.node(item.node);
                out_ << branch << qorview::nodeLabel(n)
                     << (view_.shown(item.node) ? "  (shown above)\n" : "  (folded above)\n");
                return;
            }
            case ViewItem::Kind::Node: break;
        }
        const PlanNode& n = a_.node(item.node);
        out_ << branch << qorview::nodeLabel(n);
        const std::string f = figures(n);
        // Nodes with no figures, such as tables without known rows, get no parentheses.
        if (!f.empty()) out_ << "  (" << f << ")";
        out_ << "\n";
        if (details_) {
            // Detail lines keep the bar of the branch to the node's own items when it has any, so
            // they sit between the node and its first child; a node with nothing below gets three
            // blanks instead.
            const std::string detailIndent = below + (view_.below(item.node).empty() ? "   " : "|  ");
            for (const std::string& d : detailLines(*n.record)) out_ << detailIndent << d << "\n";
        }
        // The frame's indent is the continuation prefix given for this node, so its items hang
        // under it.
        stack.push_back(Frame{item.node, 0, below});
    }

    const PlanView& view_;
    const PlanAnalysis& a_;
    bool details_;
    std::ostream& out_;
};

void writeTop(const PlanAnalysis& a, std::size_t n, std::ostream& out) {
    // costliest(n) gives the operators ranked by self cost; ranks are numbered from 1 and each
    // comes with its path in the plan.
    const std::vector<std::size_t> top = a.costliest(n);
    out << "costliest operators by self cost:\n";
    // An empty list still gets the heading, followed by this note.
    if (top.empty()) out << "  (no operator has a cost)\n";
    std::size_t rank = 0;
    for (std::size_t at : top) {
        const PlanNode& node = a.node(at);
        out << "  " << ++rank << ". " << qorview::nodeLabel(node) << "  (" << figures(node) << ")\n"
            << "     at " << qorview::pathText(a, at) << "\n";
    }
}

void writeMatches(const PlanAnalysis& a, const std::string& text, std::ostream& out) {
    // Every node whose name matches is listed with its figures and path, after a count line that
    // may read 0.
    const std::vector<std::size_t> found = a.matching(text);
    out << "nodes whose name contains \"" << text << "\": " << found.size() << "\n";
    for (std::size_t at : found) {
        const PlanNode& node = a.node(at);
        out << "  " << qorview::nodeLabel(node);
        const std::string f = figures(node);
        if (!f.empty()) out << "  (" << f << ")";
        out << "\n     at " << qorview::pathText(a, at) << "\n";
        // A node with several parents is listed once; every parent other than its treeParent is
        // named on an extra line.
        if (node.parents.size() > 1) {
            std::vector<std::string> others;
            for (std::size_t p : node.parents) {
                if (p != node.treeParent) others.push_back(qorview::nodeLabel(a.node(p)));
            }
            out << "     also below " << join(others) << "\n";
        }
    }
}

// ---- Records ----------------------------------------------------------------------------

// "%.10f" texts as numbers.
Json number(const std::string& text) {
    // A parsed value that is not finite stays as the original text, since JSON has no NaN or
    // infinity; text that does not parse stays a string too, so such a field may be a number in
    // one record and a string in another.
    const std::optional<double> v = qorplan::parseNumber(text);
    if (v && std::isfinite(*v)) return *v;
    return text;
}

// "%d" texts as integers.
Json integer(const std::string& text) {
    // As with number, text that does not parse is kept as a string rather than lost.
    const std::optional<std::int64_t> v = qorplan::parseInteger(text);
    if (v) return *v;
    return text;
}

Json predicatesJson(const std::vector<qorplan::Predicate>& list) {
    Json out = Json::array();
    for (const qorplan::Predicate& p : list) {
        out.push_back({{"number", p.number}, {"selectivity", number(p.selectivity)}, {"text", p.text}});
    }
    return out;
}

Json orderColumnsJson(const std::vector<qorplan::OrderColumn>& list) {
    Json out = Json::array();
    for (const qorplan::OrderColumn& c : list) {
        out.push_back({{"number", c.number}, {"name", c.name}, {"direction", c.direction}});
    }
    return out;
}

Json dependenciesJson(const std::vector<qorplan::Dependency>& list) {
    Json out = Json::array();
    for (const qorplan::Dependency& d : list) out.push_back({{"text1", d.text1}, {"text2", d.text2}});
    return out;
}

Json argumentJson(const qorplan::Argument& a) {
    // Every argument has a name and a kind; the kind decides which of its fields becomes "value",
    // and a kind not listed below gets no "value" at all.
    Json out = {{"name", a.name}, {"kind", qorplan::argKindName(a.kind)}};
    using qorplan::ArgKind;
    switch (a.kind) {
        case ArgKind::U8:
        case ArgKind::I8:
        case ArgKind::U16:
        case ArgKind::I16:
        case ArgKind::U32:
        case ArgKind::I32:
        // All integer kinds, whatever their width, are held in the one integer field.
        case ArgKind::I64: out["value"] = a.integer; break;
        case ArgKind::Text:
        case ArgKind::OptText: out["value"] = a.text; break;
        // A Number argument keeps its value as text, converted here like every other "%.10f"
        // field.
        case ArgKind::Number: out["value"] = number(a.text); break;
        case ArgKind::Names: out["value"] = a.names; break;
        case ArgKind::Predicates: out["value"] = predicatesJson(a.predicates); break;
        case ArgKind::StartStopPredicates: {
            Json list = Json::array();
            // Each start or stop key is written with all its fields, the selectivity as a number.
            for (const qorplan::StartStopPredicate& k : a.startStopPredicates) {
                list.push_back({{"number", k.number},
                                {"text1", k.text1},
                                {"value2", k.value2},
                                {"selectivity", number(k.selectivity)},
                                {"text2", k.text2},
                                {"text3", k.text3},
                                {"text4", k.text4}});
            }
            out["value"] = list;
            break;
        }
        case ArgKind::OrderColumns: out["value"] = orderColumnsJson(a.orderColumns); break;
        case ArgKind::Dependencies: out["value"] = dependenciesJson(a.dependencies); break;
        case ArgKind::KeyColumns: {
            Json list = Json::array();
            for (const qorplan::KeyColumn& k : a.keyColumns) list.push_back({{"number", k.number}, {"name", k.name}});
            out["value"] = list;
            break;
        }
    }
    return out;
}

Json operatorJson(const qorplan::OperatorDetails& op) {
    const qorplan::Cost& c = op.cost;
    // Every cost field is a "%.10f" text and goes through number, so an unparsable one shows as a
    // string.
    Json cost = {{"total", number(c.total)},   {"cpu", number(c.cpu)},       {"io", number(c.io)},
                 {"value4", number(c.value4)}, {"extra1", number(c.extra1)}, {"extra2", number(c.extra2)},
                 {"value5", number(c.value5)}, {"value6", number(c.value6)}, {"value7", number(c.value7)},
                 {"djCost1", number(c.djCost1)}, {"djCost2", number(c.djCost2)}};
    const qorplan::Property& p = op.property;
    Json keyProperties = Json::array();
    for (const qorplan::KeyProperty& k : p.keyProperties) {
        keyProperties.push_back({{"keyColNum", k.keyColNum}, {"colNumber", k.colNumber}, {"colName", k.colName}});
    }
    Json bufferPools = Json::array();
    for (const qorplan::BufferPoolUsage& b : p.bufferPoolsUsed) {
        bufferPools.push_back({{"value1", b.value1}, {"value2", b.value2}});
    }
    Json property = {{"cardinality", number(p.cardinality)},
                     {"float1", number(p.float1)},
                     {"float2", number(p.float2)},
                     {"int1", p.int1},
                     {"int2", p.int2},
                     {"int3", p.int3},
                     {"int4", p.int4},
                     {"short1", p.short1},
                     {"tableNames", p.tableNames},
                     {"columnNames", p.columnNames},
                     {"orderColumns", orderColumnsJson(p.orderColumns)},
                     {"predicates", predicatesJson(p.predicates)},
                     {"columnNames2", p.columnNames2},
                     {"dependencies", dependenciesJson(p.dependencies)},
                     {"keyProperties", keyProperties},
                     {"bufferPoolsUsed", bufferPools}};
    Json arguments = Json::array();
    for (const qorplan::Argument& a : op.inputArguments) arguments.push_back(argumentJson(a));
    // "inputArguments" is added after the initialiser, so it comes last in the ordered object.
    Json out = {{"cost", cost}, {"property", property}, {"hasInputArguments", op.hasInputArguments}};
    out["inputArguments"] = arguments;
    return out;
}

Json tableJson(const qorplan::TableDetails& t) {
    const qorplan::TableStatistics& s = t.statistics;
    Json statistics = {{"tableName", s.tableName},
                       {"tableCreator", s.tableCreator},
                       {"createTime", s.createTime},
                       {"statsTime", s.statsTime},
                       {"tablespace", s.tablespace},
                       {"indexTablespace", s.indexTablespace},
                       {"longTablespace", s.longTablespace},
                       {"npages", s.npages},
                       {"fpages", s.fpages},
                       {"card", s.card},
                       {"colcount", s.colcount},
                       {"overflow", s.overflow},
                       {"defaultStatsFlag", s.defaultStatsFlag},
                       {"tableByte2", s.tableByte2},
                       {"activeBlocks", s.activeBlocks},
                       {"tableValue1", s.tableValue1},
                       {"tableValue2", s.tableValue2},
                       {"tableDouble1", number(s.tableDouble1)},
                       {"tableDouble2", number(s.tableDouble2)},
                       {"tableShort1", s.tableShort1},
                       {"tableText1", s.tableText1}};
    Json columns = Json::array();
    for (const qorplan::Column& c : t.columns) {
        const qorplan::ColumnStatistics& cs = c.statistics;
        Json distribution = Json::array();
        for (const qorplan::DistributionValue& d : c.distribution) {
            distribution.push_back({{"kind", d.kind}, {"count", d.count}, {"value", d.value}});
        }
        columns.push_back({{"name", cs.name},
                           {"colcard", cs.colcard},
                           {"colno", cs.colno},
                           {"typeSchema", cs.typeSchema},
                           {"typeName", cs.typeName},
                           {"length", cs.length},
                           {"scale", cs.scale},
                           {"avgcollen", cs.avgcollen},
                           {"nmostfreq", cs.nmostfreq},
                           {"nquantiles", cs.nquantiles},
                           {"high2key", cs.high2key},
                           {"low2key", cs.low2key},
                           {"partitionKeySeq", cs.partitionKeySeq},
                           {"subCount", cs.subCount},
                           {"subDelimitedLength", cs.subDelimitedLength},
                           {"distribution", distribution}});
    }
    Json indexes = Json::array();
    for (const qorplan::Index& x : t.indexes) {
        // Each IndexPair becomes a two-element array [first, second].
        auto pairs = [](const std::vector<qorplan::IndexPair>& list) {
            Json out = Json::array();
            for (const qorplan::IndexPair& p : list) out.push_back({p.first, p.second});
            return out;
        };
        Json ratios = Json::array();
        // The a17to22 texts are converted one by one, so the array may mix numbers and strings.
        for (const std::string& r : x.a17to22) ratios.push_back(number(r));
        indexes.push_back({{"indexName", x.indexName},
                           {"indexCreator", x.indexCreator},
                           {"createTime", x.createTime},
                           {"statsTime", x.statsTime},
                           {"uniqueRule", x.uniqueRule},
                           {"convertedUnique", std::string(1, x.convertedUnique)},
                           {"a4", x.a4},
                           {"a5", x.a5},
                           {"a6", x.a6},
                           {"a7", x.a7},
                           {"a8", x.a8},
                           {"a9", x.a9},
                           {"a13", x.a13},
                           {"a14", x.a14},
                           {"a15", x.a15},
                           {"a16", x.a16},
                           {"a17to22", ratios},
                           {"a23", x.a23},
                           {"a24", x.a24},
                           {"a25", x.a25},
                           {"a26", x.a26},
                           {"a27", number(x.a27)},
                           {"a28", number(x.a28)},
                           {"a29", number(x.a29)},
                           {"a33IsOne", x.a33IsOne},
                           {"firstPairs", pairs(x.firstPairs)},
                           {"secondPairs", pairs(x.secondPairs)}});
    }
    return {{"statistics", statistics}, {"columns", columns}, {"indexes", indexes}};
}

Json nodeJson(const Node& n) {
    // The fields every record has come first; the type character becomes a one-character string.
    Json out = {{"id", n.id},
                {"type", std::string(1, n.type)},
                {"name", n.name},
                {"parentId", n.parentId},
                {"children", n.children},
                {"offset", n.offset},
                {"recordSize", n.recordSize}};
    // Each detail object is written only when the record carries it.
    if (n.op) out["operator"] = operatorJson(*n.op);
    if (n.table) out["table"] = tableJson(*n.table);
    if (n.index) out["index"] = {{"tableName", n.index->tableName}, {"tableCreator", n.index->tableCreator}};
    if (n.function) out["function"] = {{"name", n.function->name}, {"schema", n.function->schema}};
    return out;
}

Json globalJson(const qorplan::GlobalInfo& g) {
    // Tablespaces, functions and bufferpools keep their record order; their number-like texts go
    // through number and integer.
    Json tablespaces = Json::array();
    for (const qorplan::Tablespace& t : g.tablespaces) {
        tablespaces.push_back({{"name", t.name},
                               {"flag", t.flag},
                               {"integer1", t.integer1},
                               {"integer2", t.integer2},
                               {"value1", number(t.value1)},
                               {"value2", number(t.value2)}});
    }
    Json functions = Json::array();
    for (const qorplan::Function& f : g.functions) {
        Json values = Json::array();
        for (const std::string& v : f.values) values.push_back(number(v));
        functions.push_back({{"first", f.first},
                             {"second", f.second},
                             {"number", integer(f.number)},
                             {"values", values},
                             {"unsignedValue", integer(f.unsignedValue)},
                             {"flag", f.flag}});
    }
    Json bufferpools = Json::array();
    for (const qorplan::Bufferpool& b : g.bufferpools) {
        bufferpools.push_back({{"name", b.name},
                               {"second", b.second},
                               {"integer1", b.integer1},
                               {"integer2", b.integer2},
                               {"integer3", b.integer3}});
    }
    return {{"machineClass", g.machineClass},
            {"queryDegree", integer(g.queryDegree)},
            {"dbHeap", integer(g.dbHeap)},
            {"commSpeed", number(g.commSpeed)},
            {"environmentSwitch", g.environmentSwitch},
            {"headerFlag", g.headerFlag},
            {"tablespaces", tablespaces},
            {"functions", functions},
            {"bufferpools", bufferpools}};
}

// ---- DOT -----------------------------------------------------------------------------

// A DOT string literal; line breaks centre the lines, or with left set
// align them to the left.
std::string dotString(std::string_view text, bool left = false) {
    // A quote or backslash is preceded by a backslash, a line break becomes Graphviz's \n
    // (centred) or \l (left-justified), and a carriage return is dropped so that CR LF line ends
    // give one break; the result includes the surrounding quotes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += left ? "\\l" : "\\n";
        } else if (c == '\r') {
            // dropped
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Text for a Graphviz HTML-like label.
std::string htmlText(std::string_view text) {
    // Escapes the four characters that would otherwise end or break an HTML-like label; used for
    // the legend texts.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string cut(const std::string& text, std::size_t most) {
    // A longer text keeps most - 3 characters and gets "...", so the result is exactly most long:
    // a 130-character value cut at 120 keeps 117. Callers pass 60 and 120, so most - 3 does not
    // wrap.
    if (text.size() <= most) return text;
    return text.substr(0, most - 3) + "...";
}

const char* shapeOf(qorview::NodeKind kind) {
    switch (kind) {
        case qorview::NodeKind::Operator: return "box";
        case qorview::NodeKind::Table: return "cylinder";
        case qorview::NodeKind::Index: return "hexagon";
        case qorview::NodeKind::TableFunction: return "parallelogram";
    }
    // Reached only for a value outside the listed kinds; such a node is drawn as a box.
    return "box";
}

// At most a few detail lines in a vertex, each cut short.
std::string detailText(const Node& n) {
    // At most six lines, each cut to 60 characters; a node with nine lines shows six and "... 3
    // more". Each line starts with a break so the text follows the vertex's last label line.
    constexpr std::size_t kLines = 6, kWidth = 60;
    const std::vector<std::string> lines = detailLines(n);
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < kLines; ++i) out += "\n" + cut(lines[i], kWidth);
    if (lines.size() > kLines) out += "\n... " + std::to_string(lines.size() - kLines) + " more";
    return out;
}

class DotWriter {
public:
    DotWriter(const PlanView& view, const qorview::SnapshotFacts& facts, const ShowOptions& options,
              std::ostream& out)
        : view_(view), a_(view.analysis()), facts_(facts), options_(options), out_(out) {
        // The matches go into a set for lookup by node; rankOf_ keeps the costliest operators with
        // ranks from 1, in rank order.
        if (options.find) {
            for (std::size_t n : a_.matching(*options.find)) matched_.insert(n);
        }
        if (options.top) {
            std::size_t rank = 0;
            for (std::size_t n : a_.costliest(*options.top)) rankOf_.emplace_back(n, ++rank);
        }
    }

    void write() {
        // collect must run first: it fills the vertices and edges written below and the leaf and
        // level counts that layout() reads.
        collect();
        out_ << "digraph plan {\n"
             << "  graph [rankdir=" << layout() << ", fontname=\"Helvetica\", fontsize=11, labelloc=t, "
             << "labeljust=l, label=" << dotString(title(), true) << "];\n"
             << "  node [fontname=\"Helvetica\", fontsize=10, style=filled, fillcolor=\"#ffffff\"];\n"
             << "  edge [fontname=\"Helvetica\", fontsize=9];\n";
        // Vertices are written before edges, and every fold gets a vertex whether or not an edge
        // leads from it.
        for (std::size_t n : vertices_) vertex(n);
        for (std::size_t f = 0; f < view_.folds().size(); ++f) foldVertex(f);
        for (const Edge& e : edges_) {
            out_ << "  " << e.from << " -> " << e.to;
            if (!e.label.empty()) out_ << " [label=" << dotString(e.label) << "]";
            out_ << ";\n";
        }
        legend();
        out_ << "}\n";
    }

private:
    // Plan nodes are named by their id and folds by their index, with different prefixes so the
    // two never clash.
    static std::string nodeName(const PlanNode& n) { return "n" + std::to_string(n.id); }
    static std::string foldName(std::size_t f) { return "f" + std::to_string(f); }

    // The shown nodes in view order, the edges, and the shape of the tree
    // (leaves and levels) that decides the layout.
    void collect() {
        // Each stack entry is a node and its level, the top nodes being at level 1; only Node
        // items at the top become vertices.
        std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, level
        for (const ViewItem& item : view_.top()) {
            if (item.kind == ViewItem::Kind::Node) stack.emplace_back(item.node, 1);
        }
        // Reversed so that the first top item is popped first; children are pushed in reverse
        // further down for the same reason, giving vertices_ the text tree's order.
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            const auto [n, level] = stack.back();
            stack.pop_back();
            vertices_.push_back(n);
            levels_ = std::max(levels_, level);
            const std::string to = nodeName(a_.node(n));
            bool leaf = true;
            std::vector<std::pair<std::size_t, std::size_t>> below;
            for (const ViewItem& item : view_.below(n)) {
                switch (item.kind) {
                    case ViewItem::Kind::Node:
                        leaf = false;
                        // Edges run from input to consumer, labelled with the input's rows.
                        edge(nodeName(a_.node(item.node)), to, inputRows(item.node));
                        below.emplace_back(item.node, level + 1);
                        break;
                    case ViewItem::Kind::Reference:
                        // A reference to a shown node links that node's vertex, one to a folded
                        // node links the summary holding it, and any other gets no edge;
                        // references neither add a vertex nor make the consumer a non-leaf.
                        if (view_.shown(item.node)) {
                            edge(nodeName(a_.node(item.node)), to, inputRows(item.node));
                        } else if (view_.foldOf(item.node) != kNone) {
                            edge(foldName(view_.foldOf(item.node)), to, "");
                        }
                        break;
                    case ViewItem::Kind::Folded:
                        leaf = false;
                        // A summary counts as a leaf of its own, one level below its consumer.
                        ++leaves_;
                        levels_ = std::max(levels_, level + 1);
                        edge(foldName(item.folded), to, "");
                        break;
                    // A missing child has no vertex and no edge, so it leaves no trace in the
                    // picture.
                    case ViewItem::Kind::Missing: break;
                }
            }
            // A node is a leaf when nothing below it is a node or a summary.
            if (leaf) ++leaves_;
            stack.insert(stack.end(), below.rbegin(), below.rend());
        }
    }

    std::string inputRows(std::size_t n) const {
        const PlanNode& node = a_.node(n);
        // Only operators with known rows label their edges; tables and indexes feeding an operator
        // get an unlabelled edge.
        return node.isOperator() && node.rows ? formatQuantity(*node.rows) : "";
    }

    void edge(const std::string& from, const std::string& to, const std::string& label) {
        // drawn_ keeps one edge per pair of ends, with the first label given: references that lead
        // from the same vertex or summary to the same consumer twice give one edge.
        if (drawn_.insert({from, to}).second) edges_.push_back(Edge{from, to, label});
    }

    // Inputs below their consumers; left to right (the root on the left)
    // when that gives a picture closer to a screen's proportions. A vertex
    // takes about 1.9 by 1.25 inches with its spacing in the first layout,
    // and 2.4 by 0.9 in the second.
    const char* layout() const {
        // The counts are at least 1 so that the divisions and logarithms stay finite for an empty
        // view.
        const double leaves = static_cast<double>(std::max<std::size_t>(leaves_, 1));
        const double levels = static_cast<double>(std::max<std::size_t>(levels_, 1));
        const double target = 1.5;
        // Each layout's width-to-height ratio is compared with the target 1.5 on a log scale, so
        // twice too wide weighs like twice too tall. With 10 leaves and 4 levels, bottom to top
        // gives 19 by 5 inches, |log(3.8 / 1.5)| ≈ 0.93, and right to left gives 9.6 by 9,
        // |log(1.07 / 1.5)| ≈ 0.34, so RL wins; a tie gives BT.
        const double tall = std::fabs(std::log((leaves * 1.9) / (levels * 1.25) / target));
        const double wide = std::fabs(std::log((levels * 2.4) / (leaves * 0.9) / target));
        return wide < tall ? "RL" : "BT";
    }

    std::string title() const {
        std::string text;
        for (const qorview::HeaderLine& l : header(view_, facts_, options_)) {
            // Every header line, the view line included, goes into the graph's title with its
            // value cut to 120 characters; the break after each line becomes \l in dotString's
            // left mode, which left-aligns it.
            text += l.label + ": " + cut(l.value, 120) + "\n";
        }
        return text;
    }

    void vertex(std::size_t n) {
        const PlanNode& node = a_.node(n);
        // The vertex reads title and id, then for operators rows and cost with "?" where the
        // analysis has none, unlike the text tree's fallback to the raw texts.
        std::string label = qorview::nodeTitle(node) + "  #" + std::to_string(node.id);
        std::string attributes = "shape=" + std::string(shapeOf(node.kind));
        if (node.isOperator()) {
            label += "\nrows " + (node.rows ? formatQuantity(*node.rows) : std::string("?")) + ", cost " +
                     (node.cost ? formatQuantity(*node.cost) : std::string("?"));
            if (node.selfCost) {
                label += "\nself " + formatQuantity(*node.selfCost);
                if (node.share) label += " = " + formatShare(*node.share);
            }
            // An operator without a share is coloured as 0%, the lowest class; from kStandOutShare
            // on its border is heavier. Other nodes keep the white fill of the node defaults.
            const ShareClass& c = shareClass(node.share.value_or(0.0));
            attributes += ", fillcolor=\"" + std::string(c.fill) + "\", fontcolor=" + c.font;
            if (node.share && *node.share >= qorview::kStandOutShare) attributes += ", penwidth=3";
        } else if (node.rows) {
            label += "\nrows " + formatQuantity(*node.rows);
        }
        // Every entry for this node in the costliest list adds a "costliest #k" line.
        for (const auto& [ranked, rank] : rankOf_) {
            if (ranked == n) label += "\ncostliest #" + std::to_string(rank);
        }
        if (options_.details) label += detailText(*node.record);
        // A matched node gets a thick blue border on top of its fill.
        if (matched_.count(n) != 0) attributes += ", color=\"#1f78b4\", penwidth=4";
        out_ << "  " << nodeName(node) << " [" << attributes << ", label=" << dotString(label) << "];\n";
    }

    void foldVertex(std::size_t f) {
        const qorview::FoldedPart& part = view_.folds()[f];
        // A summary is coloured by its own share, as if it were one operator, and drawn dashed to
        // set it apart.
        const ShareClass& c = shareClass(part.share.value_or(0.0));
        std::string label = qorview::foldedText(part);
        std::size_t matches = 0;
        // Counts the matches among all nodes folded into this summary, folded inputs and what is
        // below them alike.
        for (std::size_t n : part.nodes) matches += matched_.count(n);
        std::string attributes = "shape=box, style=\"dashed,filled\", fillcolor=\"" + std::string(c.fill) +
                                 "\", fontcolor=" + c.font;
        for (const auto& [ranked, rank] : rankOf_) {
            // A costliest operator that was folded is named on the summary holding it, so its rank
            // still shows in the picture.
            if (view_.foldOf(ranked) == f) label += "\ncostliest #" + std::to_string(rank) + " inside";
        }
        if (matches > 0) {
            label += "\n" + std::to_string(matches) + (matches == 1 ? " match" : " matches") + " inside";
            attributes += ", color=\"#1f78b4\", penwidth=4";
        }
        out_ << "  " << foldName(f) << " [" << attributes << ", label=" << dotString(label) << "];\n";
    }

    void legend() {
        // The legend is a separate plaintext vertex with an HTML-like table: a heading row, then
        // one row per share class with its fill as a swatch.
        out_ << "  legend [shape=plaintext, style=\"\", label=<<table border=\"0\" cellborder=\"1\" "
                "cellspacing=\"0\" cellpadding=\"3\">\n"
             << "    <tr><td colspan=\"2\"><b>self cost, share of the plan's cost</b></td></tr>\n";
        for (const ShareClass& c : qorview::kShareClasses) {
            out_ << "    <tr><td bgcolor=\"" << c.fill << "\" width=\"24\"></td><td align=\"left\">"
                 << htmlText(c.text) << "</td></tr>\n";
        }
        out_ << "  </table>>];\n";
    }

    const PlanView& view_;
    const PlanAnalysis& a_;
    const qorview::SnapshotFacts& facts_;
    const ShowOptions& options_;
    std::ostream& out_;
    // Nodes matching options.find, given the blue border.
    std::set<std::size_t> matched_;
    // Pairs of node and rank, in rank order.
    std::vector<std::pair<std::size_t, std::size_t>> rankOf_;
    // Shown nodes in the text tree's order.
    std::vector<std::size_t> vertices_;
    struct Edge {
        std::string from;   // the input or object
        std::string to;     // its consumer
        std::string label;  // the input's rows
    };
    std::vector<Edge> edges_;
    // Ends of the edges already added, against duplicates.
    std::set<std::pair<std::string, std::string>> drawn_;
    // Leaves (summaries included) and the deepest level, for layout().
    std::size_t leaves_ = 0;
    std::size_t levels_ = 0;
};

}  // namespace

void writeTree(const PlanView& view, const qorview::SnapshotFacts& facts, const ShowOptions& options,
               std::ostream& out) {
    // The header, then a blank line; asking for the costliest list or for matches writes those
    // lists in place of the tree.
    writeHeader(header(view, facts, options), out);
    out << "\n";
    if (options.top || options.find) {
        if (options.top) writeTop(view.analysis(), *options.top, out);
        // With both, the costliest list comes first and a blank line parts the two.
        if (options.top && options.find) out << "\n";
        if (options.find) writeMatches(view.analysis(), *options.find, out);
        return;
    }
    // A view with nothing at the top gets a note instead of an empty tree.
    if (view.top().empty()) {
        out << "(the plan has no nodes)\n";
        return;
    }
    TreeWriter(view, options.details, out).write();
}

void writeDot(const PlanView& view, const qorview::SnapshotFacts& facts, const ShowOptions& options,
              std::ostream& out) {
    DotWriter(view, facts, options, out).write();
}

void writePlanJson(const PlanAnalysis& analysis, const qorview::SnapshotFacts& facts, bool details,
                   std::ostream& out) {
    // Texts come from UCS-2 and are valid UTF-8; replace rather than throw
    // should one not be.
    out << qorview::planJson(analysis, facts, details).dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

void writeRecords(const Plan& plan, std::ostream& out) {
    // Every node record of the plan in record order, whatever the view shows, after the global
    // record.
    Json nodes = Json::array();
    for (const Node& n : plan.nodes) nodes.push_back(nodeJson(n));
    Json document = {{"global", globalJson(plan.global)}, {"nodes", nodes}};
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace qortool
