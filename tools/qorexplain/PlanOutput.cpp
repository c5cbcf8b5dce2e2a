#include "PlanOutput.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qortool {

namespace {

using qorplan::Node;
using qorplan::Plan;
using Json = nlohmann::ordered_json;

// ---- Common -------------------------------------------------------------------------

// A "%.10f" text for people: integral values without decimals, others with
// up to six significant digits; a text that is no number stays as it is.
std::string readable(std::string_view text) {
    const std::optional<double> v = qorplan::parseNumber(text);
    if (!v || !std::isfinite(*v)) return std::string(text);
    char out[64];
    if (std::fabs(*v) < 1e15 && *v == std::floor(*v)) {
        std::snprintf(out, sizeof out, "%.0f", *v);
    } else {
        std::snprintf(out, sizeof out, "%.6g", *v);
    }
    return out;
}

std::string withoutTrailingBlanks(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] == ' ') --end;
    return std::string(name.substr(0, end));
}

std::string qualified(const std::string& creator, const std::string& name) {
    const std::string c = withoutTrailingBlanks(creator);
    return c.empty() ? name : c + "." + name;
}

// The nodes of the array with one entry per id (the first record of a node
// listed twice), and where to find each id.
class NodeIndex {
public:
    explicit NodeIndex(const Plan& plan) {
        for (const Node& n : plan.nodes) {
            if (byId_.emplace(n.id, nodes_.size()).second) nodes_.push_back(&n);
        }
    }
    const std::vector<const Node*>& nodes() const { return nodes_; }
    const Node* find(std::uint32_t id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : nodes_[it->second];
    }
    std::size_t position(const Node* n) const { return byId_.at(n->id); }

private:
    std::vector<const Node*> nodes_;
    std::unordered_map<std::uint32_t, std::size_t> byId_;
};

// What a node is, in a few words: "NLJOIN", "table SHOP.ORDERS", ...
std::string title(const Node& n) {
    switch (n.type) {
        case 'O': return withoutTrailingBlanks(n.name);
        case 'T':
            return "table " + (n.table ? qualified(n.table->statistics.tableCreator, n.name) : n.name);
        case 'I': return "index " + n.name;
        case 'F':
            return "table function " + (n.function ? qualified(n.function->schema, n.function->name) : n.name);
        default: return n.name;
    }
}

// "rows 1200, cost 412.5" for an operator, "rows 2000" for a table.
std::string figures(const Node& n) {
    if (n.op) return "rows " + readable(n.op->property.cardinality) + ", cost " + readable(n.op->cost.total);
    if (n.table) return "rows " + std::to_string(n.table->statistics.card);
    return "";
}

// ---- Tree ----------------------------------------------------------------------------

std::string join(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

void predicateLines(const std::vector<qorplan::Predicate>& predicates, std::vector<std::string>& lines) {
    for (const qorplan::Predicate& p : predicates) {
        lines.push_back("predicate " + std::to_string(p.number) + ": " + p.text + "  (selectivity " +
                        readable(p.selectivity) + ")");
    }
}

// The detail lines of a node.
std::vector<std::string> detailLines(const Node& n) {
    std::vector<std::string> lines;
    if (n.op) {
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
                default: break;
            }
        }
        predicateLines(n.op->property.predicates, lines);
    } else if (n.table) {
        const qorplan::TableStatistics& s = n.table->statistics;
        lines.push_back("pages " + std::to_string(s.npages) + ", table space " + s.tablespace);
        std::vector<std::string> columns;
        for (const qorplan::Column& c : n.table->columns) columns.push_back(c.statistics.name);
        if (!columns.empty()) lines.push_back("columns: " + join(columns));
        std::vector<std::string> indexes;
        for (const qorplan::Index& x : n.table->indexes) indexes.push_back(qualified(x.indexCreator, x.indexName));
        if (!indexes.empty()) lines.push_back("indexes: " + join(indexes));
    } else if (n.index) {
        lines.push_back("on table " + qualified(n.index->tableCreator, n.index->tableName));
    }
    return lines;
}

class TreeWriter {
public:
    TreeWriter(const Plan& plan, bool details, std::ostream& out)
        : index_(plan), details_(details), out_(out), shown_(index_.nodes().size(), false) {}

    void write() {
        // Roots first (nodes without a parent), then whatever they do not
        // reach.
        for (const Node* n : index_.nodes()) {
            if (n->parentId == 0 || index_.find(n->parentId) == nullptr) subtree(*n);
        }
        for (const Node* n : index_.nodes()) {
            if (!shown_[index_.position(n)]) subtree(*n);
        }
    }

private:
    struct Frame {
        const Node* node;
        std::size_t next;    // the next child to show
        std::string indent;  // what stands before the lines below this node
    };

    // Shows a node and everything below it, iteratively: the children lists
    // come from the arrays and may be long or deep.
    void subtree(const Node& root) {
        std::vector<Frame> stack;
        if (enter(root, "", "", stack)) {
            while (!stack.empty()) {
                Frame& top = stack.back();
                if (top.next >= top.node->children.size()) {
                    stack.pop_back();
                    continue;
                }
                const bool last = top.next + 1 == top.node->children.size();
                const std::uint32_t childId = top.node->children[top.next++];
                const std::string indent = top.indent;
                const std::string branch = indent + (last ? "`- " : "|- ");
                const std::string below = indent + (last ? "   " : "|  ");
                const Node* child = index_.find(childId);
                if (child == nullptr) {
                    out_ << branch << childId << " (no such node)\n";
                    continue;
                }
                enter(*child, branch, below, stack);
            }
        }
    }

    // Writes a node's line (and details); true when its children are to be
    // shown (the first time it is reached).
    bool enter(const Node& n, const std::string& branch, const std::string& below,
               std::vector<Frame>& stack) {
        const std::size_t at = index_.position(&n);
        if (shown_[at]) {
            out_ << branch << n.id << " " << title(n) << "  (shown above)\n";
            return false;
        }
        shown_[at] = true;
        out_ << branch << n.id << " " << title(n);
        const std::string f = figures(n);
        if (!f.empty()) out_ << "  (" << f << ")";
        out_ << "\n";
        if (details_) {
            const std::string detailIndent = below + (n.children.empty() ? "   " : "|  ");
            for (const std::string& line : detailLines(n)) out_ << detailIndent << line << "\n";
        }
        stack.push_back(Frame{&n, 0, below});
        return true;
    }

    NodeIndex index_;
    bool details_;
    std::ostream& out_;
    std::vector<bool> shown_;
};

// ---- JSON ----------------------------------------------------------------------------

// "%.10f" texts as numbers.
Json number(const std::string& text) {
    const std::optional<double> v = qorplan::parseNumber(text);
    if (v && std::isfinite(*v)) return *v;
    return text;
}

// "%d" texts as integers.
Json integer(const std::string& text) {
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
    Json out = {{"name", a.name}, {"kind", qorplan::argKindName(a.kind)}};
    using qorplan::ArgKind;
    switch (a.kind) {
        case ArgKind::U8:
        case ArgKind::I8:
        case ArgKind::U16:
        case ArgKind::I16:
        case ArgKind::U32:
        case ArgKind::I32:
        case ArgKind::I64: out["value"] = a.integer; break;
        case ArgKind::Text:
        case ArgKind::OptText: out["value"] = a.text; break;
        case ArgKind::Number: out["value"] = number(a.text); break;
        case ArgKind::Names: out["value"] = a.names; break;
        case ArgKind::Predicates: out["value"] = predicatesJson(a.predicates); break;
        case ArgKind::StartStopPredicates: {
            Json list = Json::array();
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
        auto pairs = [](const std::vector<qorplan::IndexPair>& list) {
            Json out = Json::array();
            for (const qorplan::IndexPair& p : list) out.push_back({p.first, p.second});
            return out;
        };
        Json ratios = Json::array();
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
    Json out = {{"id", n.id},
                {"type", std::string(1, n.type)},
                {"name", n.name},
                {"parentId", n.parentId},
                {"children", n.children},
                {"offset", n.offset},
                {"recordSize", n.recordSize}};
    if (n.op) out["operator"] = operatorJson(*n.op);
    if (n.table) out["table"] = tableJson(*n.table);
    if (n.index) out["index"] = {{"tableName", n.index->tableName}, {"tableCreator", n.index->tableCreator}};
    if (n.function) out["function"] = {{"name", n.function->name}, {"schema", n.function->schema}};
    return out;
}

Json globalJson(const qorplan::GlobalInfo& g) {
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

// A DOT string literal.
std::string dotString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            // dropped
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* shapeOf(char type) {
    switch (type) {
        case 'O': return "box";
        case 'T': return "cylinder";
        case 'I': return "hexagon";
        case 'F': return "parallelogram";
        default: return "ellipse";
    }
}

}  // namespace

void writeTree(const Plan& plan, bool details, std::ostream& out) {
    if (plan.nodes.empty()) {
        out << "(the plan has no nodes)\n";
        return;
    }
    TreeWriter(plan, details, out).write();
}

void writeJson(const Plan& plan, std::ostream& out) {
    Json nodes = Json::array();
    for (const Node& n : plan.nodes) nodes.push_back(nodeJson(n));
    Json document = {{"global", globalJson(plan.global)}, {"nodes", nodes}};
    // Texts come from UCS-2 and are valid UTF-8; replace rather than throw
    // should one not be.
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

void writeDot(const Plan& plan, std::ostream& out) {
    const NodeIndex index(plan);
    out << "digraph plan {\n"
        << "  rankdir=BT;\n"
        << "  node [fontname=\"Helvetica\", fontsize=10];\n"
        << "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    for (const Node* n : index.nodes()) {
        std::string label = title(*n) + "\n#" + std::to_string(n->id);
        if (n->op) {
            label += "\nrows " + readable(n->op->property.cardinality) + "\ncost " + readable(n->op->cost.total);
        } else if (n->table) {
            label += "\nrows " + std::to_string(n->table->statistics.card);
        }
        out << "  n" << n->id << " [shape=" << shapeOf(n->type) << ", label=" << dotString(label) << "];\n";
    }
    std::set<std::pair<std::uint32_t, std::uint32_t>> drawn;
    for (const Node* n : index.nodes()) {
        for (std::uint32_t childId : n->children) {
            const Node* child = index.find(childId);
            if (child == nullptr || !drawn.emplace(childId, n->id).second) continue;
            out << "  n" << childId << " -> n" << n->id;
            if (child->op) out << " [label=" << dotString(readable(child->op->property.cardinality)) << "]";
            out << ";\n";
        }
    }
    out << "}\n";
}

}  // namespace qortool
