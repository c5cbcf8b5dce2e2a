/*
 * Turns a plan analysis into one ordered JSON document holding the schema tag, a header, the
 * global information block, the root ids and one object per node. Small converters at the top turn
 * the snapshot's number texts into JSON numbers or null and trim padded schema names. Per-kind
 * builders then render operator arguments, costs and properties, as well as table statistics,
 * columns and indexes. Operator input arguments are renamed through a static table keyed by
 * operator and argument name and nested into sub-objects by dotted paths. Nodes refer to one
 * another by id, not by position.
 */
#include "PlanJson.h"

#include <cmath>
#include <string_view>

namespace qorview {

namespace {

using Json = nlohmann::ordered_json;

// ---- Values -------------------------------------------------------------------------------

// A "%.10f" text as a number; null when it holds no finite number.
Json number(const std::string& text) {
    // Unparsable text and non-finite values both become null, since JSON has no literal for
    // infinity or NaN.
    const std::optional<double> v = qorplan::parseNumber(text);
    if (v && std::isfinite(*v)) return *v;
    return nullptr;
}

// A "%d" text as an integer; null when it is none.
Json integer(const std::string& text) {
    const std::optional<std::int64_t> v = qorplan::parseInteger(text);
    // The value stays a 64-bit integer, so the JSON keeps it exact instead of turning it into a
    // double.
    if (v) return *v;
    return nullptr;
}

// An absent value becomes null, not a missing key, so the field is present in every document.
Json optionalNumber(const std::optional<double>& v) {
    if (v) return *v;
    return nullptr;
}

Json optionalText(const std::optional<std::string>& v) {
    if (v) return *v;
    return nullptr;
}

std::string withoutTrailingBlanks(std::string_view text) {
    // Only spaces are stripped, not tabs or other white space; "SYSIBM  " becomes "SYSIBM".
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return std::string(text.substr(0, end));
}

std::string qualified(const std::string& schema, const std::string& name) {
    // The padded schema is trimmed first: "SYSIBM  " and "T1" give "SYSIBM.T1", and a schema of
    // nothing but blanks gives just "T1".
    const std::string s = withoutTrailingBlanks(schema);
    return s.empty() ? name : s + "." + name;
}

// Sets obj[a][b] for the path "a.b" (one level of nesting at most).
void put(Json& obj, std::string_view path, Json value) {
    // Only the first dot splits, so "a.b.c" would set obj["a"]["b.c"]. operator[] creates the
    // outer object when it is missing, and a later value written to the same path replaces the
    // earlier one.
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        obj[std::string(path)] = std::move(value);
    } else {
        obj[std::string(path.substr(0, dot))][std::string(path.substr(dot + 1))] = std::move(value);
    }
}

// ---- Lists an operator carries ------------------------------------------------------------

Json predicates(const std::vector<qorplan::Predicate>& list) {
    // The selectivity goes through number, so a blank or unparsable selectivity shows as null,
    // while the predicate text stays as stored.
    Json out = Json::array();
    for (const qorplan::Predicate& p : list) {
        out.push_back({{"number", p.number}, {"selectivity", number(p.selectivity)}, {"text", p.text}});
    }
    return out;
}

Json keyPredicates(const std::vector<qorplan::StartStopPredicate>& list) {
    Json out = Json::array();
    for (const qorplan::StartStopPredicate& k : list) {
        // Of the record's fields, only text1 and text3 get a meaning here; text2, text4 and value2
        // are grouped under other.
        out.push_back({{"number", k.number},
                       {"column", k.text1},
                       {"selectivity", number(k.selectivity)},
                       {"text", k.text3},
                       {"other", {{"name", k.text2}, {"character", k.text4}, {"value", k.value2}}}});
    }
    return out;
}

Json orderColumns(const std::vector<qorplan::OrderColumn>& list) {
    Json out = Json::array();
    for (const qorplan::OrderColumn& c : list) {
        out.push_back({{"number", c.number}, {"name", c.name}, {"direction", c.direction}});
    }
    return out;
}

Json keyColumns(const std::vector<qorplan::KeyColumn>& list) {
    Json out = Json::array();
    for (const qorplan::KeyColumn& k : list) out.push_back({{"number", k.number}, {"name", k.name}});
    return out;
}

Json dependencies(const std::vector<qorplan::Dependency>& list) {
    Json out = Json::array();
    for (const qorplan::Dependency& d : list) out.push_back({{"first", d.text1}, {"second", d.text2}});
    return out;
}

// ---- Input arguments, named ---------------------------------------------------------------
//
// Each operator's arguments under the names of what they hold. Values whose
// meaning the snapshot does not fix go into "other", named by their kind in
// record order (byte1, short1, value1, text...); lock modes into
// "lockModes".

struct FieldName {
    // The argument's name as it appears in the record.
    const char* argument;
    // The output path that put writes; a dotted path nests one level deep.
    const char* field;
};

struct OperatorFields {
    const char* op;  // the operator's name without padding
    std::vector<FieldName> fields;
};

const std::vector<OperatorFields>& operatorFields() {
    // A function-local static, built once on first use and shared by every later lookup. A field
    // prefixed with "other." or "lockModes." lands inside that sub-object, so TBSCAN's a7 and a8
    // end up as lockModes.table and lockModes.row next to each other.
    static const std::vector<OperatorFields> kFields = {
        {"TBSCAN",
         {{"a1", "other.objectCode"}, {"a2", "table"}, {"a3", "columns"}, {"a4", "other.byte1"},
          {"a5", "residualPredicates"}, {"a6", "predicates"}, {"a7", "lockModes.table"},
          {"a8", "lockModes.row"}, {"a9", "other.value1"}, {"a10", "rowCount"}, {"a11", "other.short1"},
          {"a12", "other.short2"}, {"a13", "other.value2"}, {"a14", "other.byte2"}, {"a15", "other.byte3"},
          {"a16", "lockModes.block"}, {"a17", "extraPredicates"}, {"a18", "lockModes.global"},
          {"a19", "other.value3"}, {"a20", "other.byte4"}, {"a21", "other.text"}}},
        {"IXSCAN",
         {{"a1", "index"}, {"a2", "table"}, {"a3", "columns"}, {"a4", "residualPredicates"},
          {"a5", "predicates"}, {"a6", "startKeys"}, {"a7", "stopKeys"}, {"a8", "lockModes.table"},
          {"a9", "lockModes.row"}, {"a10", "other.value1"}, {"a11", "rowCount"}, {"a12", "other.short1"},
          {"a13", "other.short2"}, {"a14", "other.value2"}, {"a15", "other.byte1"}, {"a16", "other.byte2"},
          {"a17", "other.byte3"}, {"a18", "lockModes.block"}, {"a19", "lockModes.global"},
          {"a20", "other.value3"}, {"a21", "other.byte4"}, {"a22", "other.text"}}},
        {"EISCAN",
         {{"a1", "index"}, {"a2", "table"}, {"a3", "columns"}, {"a4", "residualPredicates"},
          {"a5", "predicates"}, {"a6", "startKeys"}, {"a7", "stopKeys"}, {"a8", "lockModes.table"},
          {"a9", "lockModes.row"}, {"a10", "other.value1"}, {"a11", "rowCount"}, {"a12", "other.short1"},
          {"a13", "other.short2"}, {"a14", "other.value2"}, {"a15", "other.byte1"}, {"a16", "other.byte2"},
          {"a17", "other.byte3"}, {"a18", "other.qualifiedName"}, {"a19", "lockModes.block"},
          {"a20", "lockModes.global"}, {"a21", "other.value3"}, {"a22", "other.byte4"}, {"a23", "other.text"}}},
        {"XISCAN",
         {{"a1", "index"}, {"a2", "other.qualifiedName"}, {"a3", "table"}, {"a4", "columns"},
          {"a5", "predicates"}, {"a6", "startKeys"}, {"a7", "stopKeys"}, {"a8", "other.value1"},
          {"a9", "other.numberText"}, {"a10", "other.short1"}, {"a11", "other.short2"},
          {"a12", "other.short3"}, {"a13", "other.byte1"}, {"a14", "lockModes.global"}}},
        {"XSCAN",
         {{"a1", "xmlIdentifier"}, {"a2", "xpath"}, {"a3", "columns"}, {"a4", "secondColumns"},
          {"a5", "predicates"}}},
        {"FETCH",
         {{"a1", "table"}, {"a2", "columns"}, {"a3", "residualPredicates"}, {"a4", "predicates"},
          {"a5", "hasTableRecord"}, {"a6", "lockModes.table"}, {"a7", "lockModes.row"}, {"a8", "other.value1"},
          {"a9", "other.text"}, {"a10", "rowCount"}, {"a11", "other.byte1"}, {"a12", "other.byte2"},
          {"a13", "lockModes.block"}, {"a14", "extraPredicates"}, {"a15", "lockModes.global"}}},
        {"RPD", {{"a1", "other.text"}}},
        {"RETURN", {{"a1", "statement"}, {"a2", "other.text2"}, {"a3", "other.text3"}}},
        {"RQUERY",
         {{"a1", "other.text1"}, {"a2", "other.text2"}, {"a3", "other.text3"}, {"a4", "other.value1"},
          {"a5", "other.value2"}}},
        {"SHIP",
         {{"a1", "other.text1"}, {"a2", "other.text2"}, {"a3", "other.text3"}, {"a4", "other.text4"},
          {"a5", "other.value1"}, {"a6", "other.value2"}}},
        {"NLJOIN",
         {{"a1", "dependencies"}, {"a2", "other.byte1"}, {"a3", "joinPredicates"}, {"a4", "other.short1"},
          {"a5", "other.value1"}, {"a6", "other.value2"}}},
        {"MSJOIN",
         {{"a1", "residualPredicates"}, {"a2", "joinPredicates"}, {"a3", "outerOrderColumns"},
          {"a4", "innerOrderColumns"}, {"a5", "dependencies"}, {"a6", "other.byte1"}, {"a7", "other.short1"},
          {"a8", "other.value1"}}},
        {"HSJOIN",
         {{"a1", "joinPredicates"}, {"a2", "residualPredicates"}, {"a3", "other.byte1"}, {"a4", "other.value1"},
          {"a5", "other.short1"}, {"a6", "other.value2"}}},
        {"SORT",
         {{"a1", "other.byte1"}, {"a2", "other.byte2"}, {"a3", "other.short1"}, {"a4", "other.short2"},
          {"a5", "other.columnCount"}, {"a6", "rowCount"}, {"a7", "other.value1"}, {"a8", "other.byte3"},
          {"a9", "other.value2"}, {"a10", "orderColumns"}, {"a11", "columns"}, {"a12", "other.number"}}},
        {"TQUEUE",
         {{"a1", "other.byte1"}, {"a2", "other.byte2"}, {"a3", "other.byte3"}, {"a4", "other.short1"},
          {"a5", "other.short2"}, {"a6", "other.short3"}, {"a7", "other.value1"}, {"a8", "other.columnCount"},
          {"a9", "other.orderColumnCount"}, {"a10", "other.short4"}, {"a11", "columns"},
          {"a12", "orderColumns"}}},
        {"TEMP",
         {{"a1", "other.byte1"}, {"a2", "other.byte2"}, {"a3", "other.byte3"}, {"a4", "other.byte4"},
          {"a5", "other.value1"}, {"a6", "columns"}}},
        {"GRPBY",
         {{"a1", "other.keyColumnCount"}, {"a2", "other.byte1"}, {"a3", "other.byte2"}, {"a4", "other.short1"},
          {"a5", "dependencies"}, {"a6", "keyColumns"}}},
        {"UNIQUE", {{"a1", "keyColumns"}}},
        {"FILTER", {{"a1", "residualPredicates"}, {"a2", "filterPredicates"}}},
        {"CMPEXP", {{"a1", "dependencies"}}},
        {"INSERT", {{"a1", "targetTable"}}},
        {"UPDATE", {{"a1", "targetTable"}}},
        {"DELETE", {{"a1", "targetTable"}}},
        {"PIPE", {{"a1", "other.byte1"}, {"a2", "table"}}},
        {"RIDSCN", {{"a1", "rowCount"}}},
    };
    return kFields;
}

const char* fieldOf(const std::string& op, const std::string& argument) {
    // A linear scan in which op must match exactly, so a name that still carries padding finds
    // nothing. nullptr stands both for an unknown operator and for an argument the operator's
    // entry does not list.
    for (const OperatorFields& o : operatorFields()) {
        if (op != o.op) continue;
        for (const FieldName& f : o.fields) {
            if (argument == f.argument) return f.field;
        }
    }
    return nullptr;
}

Json argumentValue(const qorplan::Argument& a) {
    using qorplan::ArgKind;
    // All integer widths share the integer member, and the Number kind carries text that is parsed
    // like any other number text, giving null when it does not parse.
    switch (a.kind) {
        case ArgKind::U8:
        case ArgKind::I8:
        case ArgKind::U16:
        case ArgKind::I16:
        case ArgKind::U32:
        case ArgKind::I32:
        case ArgKind::I64: return a.integer;
        case ArgKind::Text:
        case ArgKind::OptText: return a.text;
        case ArgKind::Number: return number(a.text);
        case ArgKind::Names: return a.names;
        case ArgKind::Predicates: return predicates(a.predicates);
        case ArgKind::StartStopPredicates: return keyPredicates(a.startStopPredicates);
        case ArgKind::OrderColumns: return orderColumns(a.orderColumns);
        case ArgKind::Dependencies: return dependencies(a.dependencies);
        case ArgKind::KeyColumns: return keyColumns(a.keyColumns);
    }
    // Reached only for a kind value outside the listed enumerators, which becomes null.
    return nullptr;
}

Json arguments(const std::string& op, const qorplan::OperatorDetails& d) {
    Json out = Json::object();
    for (const qorplan::Argument& a : d.inputArguments) {
        const char* field = fieldOf(op, a.name);
        // An argument the table does not name still appears under other with its own name, so an
        // unlisted argument x lands at other.x and nothing in the record is dropped.
        const std::string path = field != nullptr ? std::string(field) : "other." + a.name;
        put(out, path, argumentValue(a));
    }
    return out;
}

Json operatorDetails(const std::string& op, const qorplan::OperatorDetails& d) {
    const qorplan::Cost& c = d.cost;
    const qorplan::Property& p = d.property;
    // Each key property is written with its key column number, column number and column name.
    Json keys = Json::array();
    for (const qorplan::KeyProperty& k : p.keyProperties) {
        keys.push_back({{"keyColumn", k.keyColNum}, {"columnNumber", k.colNumber}, {"column", k.colName}});
    }
    Json pools = Json::array();
    for (const qorplan::BufferPoolUsage& b : p.bufferPoolsUsed) {
        pools.push_back({{"first", b.value1}, {"second", b.value2}});
    }
    // Cost and property fields with no fixed meaning are grouped under other, and every array
    // keeps its record order.
    return {{"arguments", arguments(op, d)},
            {"cost",
             {{"cpu", number(c.cpu)},
              {"io", number(c.io)},
              {"other",
               {{"further", {number(c.value4), number(c.value5), number(c.value6), number(c.value7)}},
                {"extra", {number(c.extra1), number(c.extra2)}},
                {"dj", {number(c.djCost1), number(c.djCost2)}}}}}},
            {"properties",
             {{"tables", p.tableNames},
              {"columns", p.columnNames},
              {"orderColumns", orderColumns(p.orderColumns)},
              {"predicates", predicates(p.predicates)},
              {"secondColumns", p.columnNames2},
              {"dependencies", dependencies(p.dependencies)},
              {"keys", keys},
              {"bufferPools", pools},
              {"other",
               {{"counters", {p.int1, p.int2, p.int3, p.int4}},
                {"furtherEstimates", {number(p.float1), number(p.float2)}},
                {"short", p.short1}}}}}};
}

// ---- Tables -----------------------------------------------------------------------------------

Json pairs(const std::vector<qorplan::IndexPair>& list) {
    Json out = Json::array();
    // Each pair becomes a two-element array [first, second].
    for (const qorplan::IndexPair& p : list) out.push_back({p.first, p.second});
    return out;
}

// The unique rule is a letter; any other byte stays its number.
Json uniqueRule(std::uint8_t rule) {
    // 0x21 through 0x7E is printable ASCII without the space, so 'U' (0x55) becomes "U", while 0
    // or 0x20 stays a number.
    if (rule >= 0x21 && rule <= 0x7E) return std::string(1, static_cast<char>(rule));
    return rule;
}

Json tableDetails(const qorplan::TableDetails& t) {
    const qorplan::TableStatistics& s = t.statistics;
    // Schema texts lose their trailing blanks while names are kept as stored, and the
    // default-statistics byte becomes a boolean by comparing it with zero.
    Json statistics = {{"schema", withoutTrailingBlanks(s.tableCreator)},
                       {"name", s.tableName},
                       {"rows", s.card},
                       {"pages", s.npages},
                       {"filePages", s.fpages},
                       {"overflow", s.overflow},
                       {"columnCount", s.colcount},
                       {"createTime", s.createTime},
                       {"statisticsTime", s.statsTime},
                       {"defaultStatistics", s.defaultStatsFlag != 0},
                       {"tablespace", s.tablespace},
                       {"indexTablespace", s.indexTablespace},
                       {"longTablespace", s.longTablespace},
                       {"activeBlocks", s.activeBlocks},
                       {"columnGroups", s.tableValue1},
                       {"other",
                        {{"flag", s.tableByte2},
                         {"value", s.tableValue2},
                         {"extendedValues", {number(s.tableDouble1), number(s.tableDouble2)}},
                         {"extendedShort", s.tableShort1},
                         {"extendedText", s.tableText1}}}};
    Json columns = Json::array();
    for (const qorplan::Column& c : t.columns) {
        const qorplan::ColumnStatistics& cs = c.statistics;
        Json distribution = Json::array();
        for (const qorplan::DistributionValue& d : c.distribution) {
            distribution.push_back({{"kind", d.kind}, {"count", d.count}, {"value", d.value}});
        }
        columns.push_back({{"name", cs.name},
                           {"number", cs.colno},
                           {"cardinality", cs.colcard},
                           {"typeSchema", withoutTrailingBlanks(cs.typeSchema)},
                           {"typeName", cs.typeName},
                           {"length", cs.length},
                           {"scale", cs.scale},
                           {"averageLength", cs.avgcollen},
                           {"mostFrequentValues", cs.nmostfreq},
                           {"quantiles", cs.nquantiles},
                           {"secondHighestKey", cs.high2key},
                           {"secondLowestKey", cs.low2key},
                           {"partitionKeySequence", cs.partitionKeySeq},
                           {"subElements", cs.subCount},
                           {"subElementDelimiterLength", cs.subDelimitedLength},
                           {"distribution", distribution}});
    }
    Json indexes = Json::array();
    for (const qorplan::Index& x : t.indexes) {
        // The ratios array is ordered a29, then each entry of a17to22 in turn, then a27 and a28.
        // Each goes through number, so an unparsable text is null.
        Json ratios = {number(x.a29)};
        for (const std::string& r : x.a17to22) ratios.push_back(number(r));
        ratios.push_back(number(x.a27));
        ratios.push_back(number(x.a28));
        // convertedUnique is true only for the byte 'Y'; any other byte gives false.
        indexes.push_back({{"name", x.indexName},
                           {"schema", withoutTrailingBlanks(x.indexCreator)},
                           {"uniqueRule", uniqueRule(x.uniqueRule)},
                           {"convertedUnique", x.convertedUnique == 'Y'},
                           {"createTime", x.createTime},
                           {"statisticsTime", x.statsTime},
                           {"clusterCurve", pairs(x.firstPairs)},
                           {"secondClusterCurve", pairs(x.secondPairs)},
                           {"other",
                            {{"integers", {x.a4, x.a6, x.a9, x.a26}},
                             {"values", {x.a5, x.a7, x.a8, x.a13, x.a14, x.a15, x.a16, x.a23, x.a24, x.a25}},
                             {"ratios", ratios},
                             {"flag", x.a33IsOne}}}});
    }
    return {{"statistics", statistics}, {"columns", columns}, {"indexes", indexes}};
}

// ---- Nodes ------------------------------------------------------------------------------------

const char* kindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::Operator: return "operator";
        case NodeKind::Table: return "table";
        case NodeKind::Index: return "index";
        case NodeKind::TableFunction: return "tableFunction";
    }
    // The fallback for a value outside the enumeration.
    return "operator";
}

Json ids(const PlanAnalysis& a, const std::vector<std::size_t>& nodes) {
    Json out = Json::array();
    // Maps positions in the analysis to node ids, so parents, children and roots all refer to the
    // id field of node objects.
    for (std::size_t n : nodes) out.push_back(a.node(n).id);
    return out;
}

Json nodeJson(const PlanAnalysis& a, const PlanNode& n, bool details) {
    Json out = {{"id", n.id}, {"kind", kindName(n.kind)}, {"name", n.name}};
    out["parents"] = ids(a, n.parents);
    out["children"] = ids(a, n.children);
    if (!n.missingChildren.empty()) out["missingChildren"] = n.missingChildren;
    // Rows appear for operators and tables only, and cost, self cost and share for operators only.
    // An absent estimate is null, while a field that does not apply to the node's kind is left out
    // altogether.
    if (n.kind == NodeKind::Operator || n.kind == NodeKind::Table) out["rows"] = optionalNumber(n.rows);
    if (n.isOperator()) {
        out["cost"] = optionalNumber(n.cost);
        out["selfCost"] = optionalNumber(n.selfCost);
        out["share"] = optionalNumber(n.share);
    }
    // The record is dereferenced only when details are asked for, so every node must then have
    // one.
    if (!details) return out;
    const qorplan::Node& r = *n.record;
    // The first of op, table, index and function that is set decides the details; a record with
    // none of them gets no details key.
    if (r.op) {
        out["details"] = operatorDetails(n.name, *r.op);
    } else if (r.table) {
        out["details"] = tableDetails(*r.table);
    } else if (r.index) {
        // Index details hold only the qualified name of the indexed table, for example "SYSIBM.T1"
        // from a padded creator "SYSIBM  ".
        out["details"] = {{"table", qualified(r.index->tableCreator, r.index->tableName)}};
    } else if (r.function) {
        out["details"] = {{"schema", withoutTrailingBlanks(r.function->schema)}, {"name", r.function->name}};
    }
    return out;
}

// ---- Header and global block ----------------------------------------------------------------

Json headerJson(const PlanAnalysis& a, const SnapshotFacts& facts) {
    // Carries the same facts as the text header, but with null for whatever is unknown and plain
    // counts in place of worded ones.
    const PlanCounts c = a.counts();
    const qorplan::GlobalInfo& g = a.plan().global;
    return {{"source", facts.source},
            {"statement", optionalText(a.statement())},
            {"snapshotVersion", optionalText(facts.version)},
            {"byteOrder", optionalText(facts.byteOrder)},
            {"totalCost", optionalNumber(a.totalCost())},
            {"counts",
             {{"operators", c.operators},
              {"tables", c.tables},
              {"indexes", c.indexes},
              {"tableFunctions", c.tableFunctions},
              {"tablespaces", g.tablespaces.size()},
              {"functions", g.functions.size()},
              {"bufferpools", g.bufferpools.size()}}}};
}

Json globalJson(const qorplan::GlobalInfo& g) {
    Json tablespaces = Json::array();
    for (const qorplan::Tablespace& t : g.tablespaces) {
        tablespaces.push_back({{"name", t.name},
                               {"other",
                                {{"flag", t.flag},
                                 {"integers", {t.integer1, t.integer2}},
                                 {"values", {number(t.value1), number(t.value2)}}}}});
    }
    Json functions = Json::array();
    for (const qorplan::Function& f : g.functions) {
        Json values = Json::array();
        for (const std::string& v : f.values) values.push_back(number(v));
        functions.push_back({{"number", integer(f.number)},
                             {"other",
                              {{"texts", {f.first, f.second}},
                               {"values", values},
                               {"unsignedValue", integer(f.unsignedValue)},
                               {"flag", f.flag}}}});
    }
    Json bufferpools = Json::array();
    for (const qorplan::Bufferpool& b : g.bufferpools) {
        bufferpools.push_back(
            {{"name", b.name},
             {"other", {{"text", b.second}, {"integers", {b.integer1, b.integer2, b.integer3}}}}});
    }
    // Query degree and database heap are kept as integers and communication speed as a number,
    // each null when its text does not parse; the text header shows such text unchanged instead.
    return {{"machineClass", g.machineClass},
            {"queryDegree", integer(g.queryDegree)},
            {"databaseHeap", integer(g.dbHeap)},
            {"communicationSpeed", number(g.commSpeed)},
            {"environmentSwitch", g.environmentSwitch != 0},
            {"headerFlag", g.headerFlag},
            {"tablespaces", tablespaces},
            {"functions", functions},
            {"bufferpools", bufferpools}};
}

}  // namespace

nlohmann::ordered_json planJson(const PlanAnalysis& analysis, const SnapshotFacts& facts, bool details) {
    Json nodes = Json::array();
    // Nodes are listed in the analysis's own order, each once, and roots are given by id.
    for (const PlanNode& n : analysis.nodes()) nodes.push_back(nodeJson(analysis, n, details));
    // ordered_json keeps keys in insertion order, so the schema tag comes first in the written
    // document.
    return {{"schema", kPlanJsonSchema},
            {"header", headerJson(analysis, facts)},
            {"global", globalJson(analysis.plan().global)},
            {"roots", ids(analysis, analysis.roots())},
            {"nodes", nodes}};
}

}  // namespace qorview
