// Prints a plan, decoded by the viewer-side C++ decoder (tools/decoder), as
// one "path=value" line per field, for the Java tests to compare with the
// Java decoder field by field:
//   qor_plan_dump GLOBAL_INFO_FILE NODES_FILE
// Numbers print as the bits of the double they parse to ("nan" for any
// NaN), "%d" texts as the integer they hold; texts escape backslash, line
// feed and carriage return. A node listed twice prints the offset of its
// first record. Exit status 0; 1 when an array does not decode (the error
// goes to standard error); 2 for a usage or file error.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "PlanDecoder.h"

namespace {

using namespace qorplan;

// Backslash is doubled before the other escapes apply, so the output stays unambiguous: a text
// holding a backslash followed by n prints as three characters, while a real line feed prints as
// two. Other control characters pass through unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Each call prints exactly one "path=value" line to standard output, so the order of calls fixes
// the order of lines that the comparison sees.
class Printer {
public:
    // Every text value goes through escaped, which keeps a multi-line value on its single line.
    void text(const std::string& path, const std::string& value) {
        std::printf("%s=%s\n", path.c_str(), escaped(value).c_str());
    }
    void integer(const std::string& path, std::int64_t value) {
        std::printf("%s=%" PRId64 "\n", path.c_str(), value);
    }
    // A value that parses prints as the 16 hex digits of its double's bit pattern, so 1.0 prints
    // 0x3ff0000000000000 and 0.0 and -0.0 print differently. Every NaN prints "nan" whatever its
    // bits. A value that does not parse prints its raw text behind "not a number: ", so the
    // mismatch still shows up in the comparison.
    void number(const std::string& path, const std::string& value) {
        const std::optional<double> d = parseNumber(value);
        if (!d) {
            text(path, "not a number: " + value);
        } else if (std::isnan(*d)) {
            text(path, "nan");
        } else {
            std::printf("%s=0x%016" PRIx64 "\n", path.c_str(), std::bit_cast<std::uint64_t>(*d));
        }
    }
    // For fields held as texts that contain an integer: "12" prints as 12. A text that
    // parseInteger rejects prints behind "not an integer: " instead of failing the dump.
    void decimal(const std::string& path, const std::string& value) {
        const std::optional<std::int64_t> v = parseInteger(value);
        if (v) integer(path, *v);
        else text(path, "not an integer: " + value);
    }
};

// Builds an indexed path: at("record", 2) gives "record[2]".
std::string at(const std::string& path, std::size_t k) { return path + "[" + std::to_string(k) + "]"; }

// Prints the element count first and then one line per element, so an empty list prints only
// "path.count=0".
void names(Printer& p, const std::string& path, const std::vector<std::string>& list) {
    p.integer(path + ".count", static_cast<std::int64_t>(list.size()));
    for (std::size_t k = 0; k < list.size(); ++k) p.text(at(path, k), list[k]);
}

// Each predicate prints its number, its selectivity through number (as bits), and its text, under
// path[k].
void predicates(Printer& p, const std::string& path, const std::vector<Predicate>& list) {
    p.integer(path + ".count", static_cast<std::int64_t>(list.size()));
    for (std::size_t k = 0; k < list.size(); ++k) {
        p.integer(at(path, k) + ".number", list[k].number);
        p.number(at(path, k) + ".selectivity", list[k].selectivity);
        p.text(at(path, k) + ".text", list[k].text);
    }
}

// Seven lines per entry, in the order of this body; selectivity is the only numeric field here
// that goes through number.
void startStops(Printer& p, const std::string& path, const std::vector<StartStopPredicate>& list) {
    p.integer(path + ".count", static_cast<std::int64_t>(list.size()));
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string e = at(path, k);
        p.integer(e + ".number", list[k].number);
        p.text(e + ".text1", list[k].text1);
        p.integer(e + ".value2", list[k].value2);
        p.number(e + ".selectivity", list[k].selectivity);
        p.text(e + ".text2", list[k].text2);
        p.text(e + ".text3", list[k].text3);
        p.text(e + ".text4", list[k].text4);
    }
}

void orderColumns(Printer& p, const std::string& path, const std::vector<OrderColumn>& list) {
    p.integer(path + ".count", static_cast<std::int64_t>(list.size()));
    for (std::size_t k = 0; k < list.size(); ++k) {
        p.integer(at(path, k) + ".number", list[k].number);
        p.text(at(path, k) + ".name", list[k].name);
        p.text(at(path, k) + ".direction", list[k].direction);
    }
}

void dependencies(Printer& p, const std::string& path, const std::vector<Dependency>& list) {
    p.integer(path + ".count", static_cast<std::int64_t>(list.size()));
    for (std::size_t k = 0; k < list.size(); ++k) {
        p.text(at(path, k) + ".text1", list[k].text1);
        p.text(at(path, k) + ".text2", list[k].text2);
    }
}

void keyColumns(Printer& p, const std::string& path, const std::vector<KeyColumn>& list) {
    p.integer(path + ".count", static_cast<std::int64_t>(list.size()));
    for (std::size_t k = 0; k < list.size(); ++k) {
        p.integer(at(path, k) + ".number", list[k].number);
        p.text(at(path, k) + ".name", list[k].name);
    }
}

// Prints the operator's cost, its property, and its input arguments under the record path r, for
// example record[0].cost.total.
void operatorDetails(Printer& p, const std::string& r, const OperatorDetails& op) {
    const Cost& c = op.cost;
    // The cost fields paired with their printed names, in print order; each one goes through
    // number.
    const std::pair<const char*, const std::string*> costs[] = {
        {"total", &c.total},   {"cpu", &c.cpu},         {"io", &c.io},         {"value4", &c.value4},
        {"extra1", &c.extra1}, {"extra2", &c.extra2},   {"value5", &c.value5}, {"value6", &c.value6},
        {"value7", &c.value7}, {"djCost1", &c.djCost1}, {"djCost2", &c.djCost2}};
    for (const auto& [name, value] : costs) p.number(r + ".cost." + name, *value);
    const Property& pr = op.property;
    const std::string q = r + ".property";
    p.number(q + ".cardinality", pr.cardinality);
    p.number(q + ".float2", pr.float2);
    p.number(q + ".float1", pr.float1);
    p.integer(q + ".int1", pr.int1);
    p.integer(q + ".int2", pr.int2);
    p.integer(q + ".int3", pr.int3);
    p.integer(q + ".int4", pr.int4);
    p.integer(q + ".short1", pr.short1);
    names(p, q + ".tableNames", pr.tableNames);
    names(p, q + ".columnNames", pr.columnNames);
    orderColumns(p, q + ".orderColumns", pr.orderColumns);
    predicates(p, q + ".predicates", pr.predicates);
    names(p, q + ".columnNames2", pr.columnNames2);
    dependencies(p, q + ".dependencies", pr.dependencies);
    // The printed names keyColumnNumber and columnNumber differ from the member names; the
    // comparison uses the printed path.
    p.integer(q + ".keyProperties.count", static_cast<std::int64_t>(pr.keyProperties.size()));
    for (std::size_t k = 0; k < pr.keyProperties.size(); ++k) {
        const std::string e = at(q + ".keyProperties", k);
        p.integer(e + ".keyColumnNumber", pr.keyProperties[k].keyColNum);
        p.integer(e + ".columnNumber", pr.keyProperties[k].colNumber);
        p.text(e + ".columnName", pr.keyProperties[k].colName);
    }
    // Each buffer-pool entry prints its two integers under path[k].
    p.integer(q + ".bufferPoolsUsed.count", static_cast<std::int64_t>(pr.bufferPoolsUsed.size()));
    for (std::size_t k = 0; k < pr.bufferPoolsUsed.size(); ++k) {
        p.integer(at(q + ".bufferPoolsUsed", k) + ".value1", pr.bufferPoolsUsed[k].value1);
        p.integer(at(q + ".bufferPoolsUsed", k) + ".value2", pr.bufferPoolsUsed[k].value2);
    }
    // Printed as 1 or 0. The argument loop below runs over inputArguments whether or not this flag
    // is set.
    p.integer(r + ".hasInputArguments", op.hasInputArguments ? 1 : 0);
    // Arguments are addressed by name, not by index, and no count is printed; two arguments with
    // the same name would print under the same path. Each argument prints its kind at ".kind" and
    // then its value at the argument's own path.
    for (const Argument& a : op.inputArguments) {
        const std::string e = r + ".arg." + a.name;
        p.text(e + ".kind", argKindName(a.kind));
        // Scalar kinds print a single line at e; list kinds go through the list printers, which
        // add e.count and e[k] lines.
        switch (a.kind) {
        case ArgKind::Text:
        case ArgKind::OptText: p.text(e, a.text); break;
        case ArgKind::Number: p.number(e, a.text); break;
        case ArgKind::Names: names(p, e, a.names); break;
        case ArgKind::Predicates: predicates(p, e, a.predicates); break;
        case ArgKind::StartStopPredicates: startStops(p, e, a.startStopPredicates); break;
        case ArgKind::OrderColumns: orderColumns(p, e, a.orderColumns); break;
        case ArgKind::Dependencies: dependencies(p, e, a.dependencies); break;
        case ArgKind::KeyColumns: keyColumns(p, e, a.keyColumns); break;
        // Every other kind prints the argument's integer value.
        default: p.integer(e, a.integer); break;
        }
    }
}

// Prints a table operand's statistics, then its columns with their distributions, then its
// indexes, each list preceded by a count.
void tableDetails(Printer& p, const std::string& r, const TableDetails& t) {
    const TableStatistics& s = t.statistics;
    const std::string q = r + ".table.statistics";
    p.text(q + ".tableName", s.tableName);
    p.text(q + ".tableCreator", s.tableCreator);
    p.text(q + ".createTime", s.createTime);
    p.text(q + ".statsTime", s.statsTime);
    p.text(q + ".tablespace", s.tablespace);
    p.text(q + ".indexTablespace", s.indexTablespace);
    p.text(q + ".longTablespace", s.longTablespace);
    p.integer(q + ".npages", s.npages);
    p.integer(q + ".fpages", s.fpages);
    p.integer(q + ".card", s.card);
    p.integer(q + ".colcount", s.colcount);
    p.integer(q + ".overflow", s.overflow);
    p.integer(q + ".defaultStatsFlag", s.defaultStatsFlag);
    p.integer(q + ".tableByte2", s.tableByte2);
    p.integer(q + ".activeBlocks", s.activeBlocks);
    p.integer(q + ".tableValue1", s.tableValue1);
    p.integer(q + ".tableValue2", s.tableValue2);
    p.number(q + ".tableDouble1", s.tableDouble1);
    p.number(q + ".tableDouble2", s.tableDouble2);
    p.integer(q + ".tableShort1", s.tableShort1);
    p.text(q + ".tableText1", s.tableText1);
    p.integer(r + ".table.columns.count", static_cast<std::int64_t>(t.columns.size()));
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
        const ColumnStatistics& c = t.columns[k].statistics;
        const std::string e = at(r + ".table.columns", k);
        p.text(e + ".name", c.name);
        p.integer(e + ".colcard", c.colcard);
        p.integer(e + ".colno", c.colno);
        p.text(e + ".typeSchema", c.typeSchema);
        p.text(e + ".typeName", c.typeName);
        p.integer(e + ".length", c.length);
        p.integer(e + ".scale", c.scale);
        p.integer(e + ".avgcollen", c.avgcollen);
        p.integer(e + ".nmostfreq", c.nmostfreq);
        p.integer(e + ".nquantiles", c.nquantiles);
        p.text(e + ".high2key", c.high2key);
        p.text(e + ".low2key", c.low2key);
        p.integer(e + ".partitionKeySeq", c.partitionKeySeq);
        p.integer(e + ".subCount", c.subCount);
        p.integer(e + ".subDelimitedLength", c.subDelimitedLength);
        // The distribution entries are printed nested under their column's path, with their own
        // count.
        const std::vector<DistributionValue>& d = t.columns[k].distribution;
        p.integer(e + ".distribution.count", static_cast<std::int64_t>(d.size()));
        for (std::size_t j = 0; j < d.size(); ++j) {
            p.integer(at(e + ".distribution", j) + ".kind", d[j].kind);
            p.integer(at(e + ".distribution", j) + ".count", d[j].count);
            p.text(at(e + ".distribution", j) + ".value", d[j].value);
        }
    }
    p.integer(r + ".table.indexes.count", static_cast<std::int64_t>(t.indexes.size()));
    for (std::size_t k = 0; k < t.indexes.size(); ++k) {
        const Index& x = t.indexes[k];
        const std::string e = at(r + ".table.indexes", k);
        p.text(e + ".indexName", x.indexName);
        p.text(e + ".indexCreator", x.indexCreator);
        p.text(e + ".createTime", x.createTime);
        p.text(e + ".statsTime", x.statsTime);
        p.integer(e + ".a9", x.a9);
        p.number(e + ".a29", x.a29);
        p.integer(e + ".a5", x.a5);
        p.integer(e + ".a6", x.a6);
        p.integer(e + ".a7", x.a7);
        p.integer(e + ".a14", x.a14);
        p.integer(e + ".a15", x.a15);
        p.integer(e + ".a16", x.a16);
        p.integer(e + ".a8", x.a8);
        p.integer(e + ".uniqueRule", x.uniqueRule);
        p.integer(e + ".a4", x.a4);
        // A single character, printed as a one-character text.
        p.text(e + ".convertedUnique", std::string(1, x.convertedUnique));
        p.integer(e + ".a13", x.a13);
        p.integer(e + ".a33IsOne", x.a33IsOne ? 1 : 0);
        // Both pair lists share one loop body; the name is appended to the index path, giving
        // e.firstPairs.count and then e.firstPairs[j].first and so on.
        for (const auto& [name, list] : {std::pair{".firstPairs", &x.firstPairs},
                                         std::pair{".secondPairs", &x.secondPairs}}) {
            p.integer(e + name + ".count", static_cast<std::int64_t>(list->size()));
            for (std::size_t j = 0; j < list->size(); ++j) {
                p.integer(at(e + name, j) + ".first", (*list)[j].first);
                p.integer(at(e + name, j) + ".second", (*list)[j].second);
            }
        }
        // Printed without a count line; an empty list prints nothing.
        for (std::size_t j = 0; j < x.a17to22.size(); ++j) p.number(at(e + ".a17to22", j), x.a17to22[j]);
        p.integer(e + ".a23", x.a23);
        p.integer(e + ".a24", x.a24);
        p.integer(e + ".a25", x.a25);
        p.integer(e + ".a26", x.a26);
        p.number(e + ".a27", x.a27);
        p.number(e + ".a28", x.a28);
    }
}

// Prints the global header fields first, then the tablespaces, functions and buffer pools, then
// one block per node record in list order.
void dump(const Plan& plan) {
    Printer p;
    const GlobalInfo& g = plan.global;
    p.text("header.machineClass", g.machineClass);
    p.decimal("header.queryDegree", g.queryDegree);
    p.decimal("header.databaseHeap", g.dbHeap);
    p.number("header.communicationSpeed", g.commSpeed);
    p.integer("header.environmentSwitch", g.environmentSwitch);
    p.integer("header.headerFlag", g.headerFlag);
    // The global lists print no count line, so an empty list prints no lines at all.
    for (std::size_t k = 0; k < g.tablespaces.size(); ++k) {
        const Tablespace& t = g.tablespaces[k];
        const std::string e = at("tablespace", k);
        p.text(e + ".name", t.name);
        p.integer(e + ".flag", t.flag);
        p.integer(e + ".integer1", t.integer1);
        p.integer(e + ".integer2", t.integer2);
        p.number(e + ".value1", t.value1);
        p.number(e + ".value2", t.value2);
    }
    for (std::size_t k = 0; k < g.functions.size(); ++k) {
        const Function& f = g.functions[k];
        const std::string e = at("function", k);
        p.text(e + ".first", f.first);
        p.text(e + ".second", f.second);
        p.decimal(e + ".number", f.number);
        for (std::size_t j = 0; j < f.values.size(); ++j) p.number(at(e + ".values", j), f.values[j]);
        p.decimal(e + ".unsignedValue", f.unsignedValue);
        p.integer(e + ".flag", f.flag);
    }
    for (std::size_t k = 0; k < g.bufferpools.size(); ++k) {
        const Bufferpool& b = g.bufferpools[k];
        const std::string e = at("bufferpool", k);
        p.text(e + ".name", b.name);
        p.text(e + ".second", b.second);
        p.integer(e + ".integer1", b.integer1);
        p.integer(e + ".integer2", b.integer2);
        p.integer(e + ".integer3", b.integer3);
    }
    // Maps each node id to the offset of the first record that carried it. emplace never replaces
    // an earlier entry, so if id 5 appears at offsets 100 and 340, both records print offset 100.
    std::map<std::uint32_t, std::size_t> firstOffset;
    for (std::size_t k = 0; k < plan.nodes.size(); ++k) {
        const Node& n = plan.nodes[k];
        const std::string r = at("record", k);
        firstOffset.emplace(n.id, n.offset);
        p.text(r + ".type", std::string(1, n.type));
        p.integer(r + ".id", n.id);
        p.integer(r + ".parentId", n.parentId);
        p.text(r + ".name", n.name);
        std::string children;
        // Child ids joined by commas, for example "3,4"; a node without children prints an empty
        // text.
        for (std::uint32_t c : n.children) children += (children.empty() ? "" : ",") + std::to_string(c);
        p.text(r + ".children", children);
        p.integer(r + ".offset", static_cast<std::int64_t>(firstOffset[n.id]));
        p.integer(r + ".size", static_cast<std::int64_t>(n.recordSize));
        // Each detail block prints only when the decoder filled it in, and a node that has more
        // than one prints them in this order.
        if (n.op) operatorDetails(p, r, *n.op);
        if (n.table) tableDetails(p, r, *n.table);
        if (n.index) {
            p.text(r + ".index.tableName", n.index->tableName);
            p.text(r + ".index.tableCreator", n.index->tableCreator);
        }
        if (n.function) {
            p.text(r + ".function.name", n.function->name);
            p.text(r + ".function.schema", n.function->schema);
        }
    }
}

// Reads the whole file as raw bytes. It returns false when the file cannot be opened or a read
// error leaves the stream bad; an empty file gives an empty vector and true.
bool readFile(const char* path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// Exit status 2 for a wrong argument count or an unreadable file, 1 when decoding fails, and 0
// after a full dump.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GLOBAL_INFO_FILE NODES_FILE\n", argv[0]);
        return 2;
    }
    std::vector<std::uint8_t> global, nodes;
    // The global array is read first; if either file fails, the tool stops with status 2 before
    // decoding anything.
    if (!readFile(argv[1], global) || !readFile(argv[2], nodes)) {
        std::fprintf(stderr, "%s: cannot read the arrays\n", argv[0]);
        return 2;
    }
    Plan plan;
    // Both arrays are decoded together into plan before anything is printed.
    const DecodeResult result = decodePlan(global.data(), global.size(), nodes.data(), nodes.size(), plan);
    // On a failed decode only the error text goes to standard error, so standard output never
    // holds a partial dump.
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    dump(plan);
    return 0;
}
