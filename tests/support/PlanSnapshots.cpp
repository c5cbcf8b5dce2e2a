/*
 * Builds test snapshots of query plans in a SnapshotBuilder that every function appends to in
 * turn. A writer appends its operator record through operatorRecord, then its property group
 * through propertyGroupOf, then argument records for tables, columns, predicates, keys and
 * indexes. The counts in the operator's fixed fields match the records that follow, so a reader
 * can use those counts to walk the runs. Which fields appear depends on b.header.version, compared
 * as text, and on b.header.machineClass. samplePlan and allOperatorsPlan write statement objects
 * first, then the root, then each operator followed by its inputs.
 */
#include "support/PlanSnapshots.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "support/OperatorSnapshots.h"

namespace snap::plan {

namespace {

// Schema of the columns named by operators that read no table of their own.
const std::string kSchema = "ADMIN   ";

// Operator record types.
enum : std::uint16_t {
    // Operator record types passed to operatorRecord. samplePlan switches on them after checking
    // the requested type against kOperatorTypes.
    kScan = 0x01, kNlJoin = 0x02, kMsJoin = 0x03, kFilter = 0x04, kFetch = 0x05,
    kInsert = 0x06, kReturn = 0x07, kUnique = 0x08, kTQueue = 0x09, kHsJoin = 0x0A,
    kRQuery = 0x0B, kEIScan = 0x0C, kRpd = 0x0E, kIScan = 0x10, kSort = 0x11, kXScan = 0x12,
    kDelete = 0x13, kTemp = 0x14, kMate = 0x15, kPipe = 0x16, kUpdate = 0x17, kXAndOr = 0x18,
    kGroupBy = 0x19, kIxa = 0x1A, kUnion = 0x1B, kIoa = 0x1C, kShip = 0x1E, kXIScan = 0x20,
};

// Argument record types (class 3).
enum : std::uint16_t {
    // Types given to argumentRecord, except the tablespace, function and bufferpool types, which
    // statementObjects writes through b.record as statement-wide records.
    kTablespaceRecord = 0x2002,
    kFunctionRecord = 0x2003,
    kDistribution = 0x2004,
    kIndexRecord = 0x2005,
    kTargetTable = 0x2006,
    kColumn = 0x2008,
    kSargable = 0x2009,     // first predicate list of the scans
    kResidual = 0x200A,     // second predicate list; residual predicates
    kStartKey = 0x200B,
    kStopKey = 0x200C,
    kJoinPredicate = 0x200D,
    kOuterOrder = 0x200E,
    kInnerOrder = 0x200F,
    kScannedTable = 0x2010,
    kDependency = 0x2011,
    kFilterPredicate = 0x2012,
    kTableFunction = 0x2013,
    kColumnStats = 0x2014,
    kClusterCurve = 0x2015,
    kBufferpoolRecord = 0x2016,
    kSortColumn = 0x2017,
    kTrailingTable = 0x2018,
    kThirdPredicate = 0x2019,
    kColumnGroup = 0x201A,
    kXPath = 0x201C,
    kXid = 0x201D,
};

// Versions have a fixed width ("09.07.0"), so text order is version order.
bool atLeast(const SnapshotBuilder& b, const char* version) { return b.header.version >= version; }
// Strict comparison, unlike atLeast. With version "07.01.0", atLeast(b, "07.01.0") is true but
// later(b, "07.01.0") is false, which is why returnOp writes no arguments for that version.
bool later(const SnapshotBuilder& b, const char* version) { return b.header.version > version; }

// 64 bits when wide, else 32.
void wideOrNarrow(Values& v, bool wide, std::int64_t value) {
    // Callers pass wide as atLeast "09.00.0" (fetch uses "08.01.0"). A field therefore takes 8
    // bytes from that version on and 4 bytes before it.
    if (wide) {
        v.i64(value);
    } else {
        v.i32(static_cast<std::int32_t>(value));
    }
}

// Trims spaces at both ends: "ADMIN   " gives first 0 and last 4, so substr(0, 5) is "ADMIN". An
// empty or all-space string returns empty, because find_first_not_of gives npos and the length sum
// is never computed.
std::string stripped(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// numbered("KEY", 3) is "KEY3" and columnName(3) is "C3"; these are the names shared by column,
// key and predicate runs.
std::string numbered(const std::string& base, std::uint32_t k) { return base + std::to_string(k); }
std::string columnName(std::uint32_t k) { return numbered("C", k); }

// ---- Small argument records ------------------------------------------------------------

// `count` column records C1 to Cn of a table.
void columnRun(SnapshotBuilder& b, std::uint16_t type, std::uint32_t count,
               const std::string& table, const std::string& schema) {
    // Numbers columns from 1, alternating direction so odd k is 'A' and even k is 'D': a count of
    // 3 writes C1 A, C2 D, C3 A. A count of 0 writes nothing, which matches a zero count in the
    // operator's fixed fields.
    for (std::uint32_t k = 1; k <= count; ++k) {
        const std::uint8_t direction = k % 2 == 1 ? 'A' : 'D';
        argumentRecord(b, type,
                       columnRecord(b, {static_cast<std::int32_t>(k), columnName(k), table, schema,
                                        direction, 0}));
    }
}

// `count` predicates over a table's columns; `relation` tells the runs of
// one operator apart.
void predicateRun(SnapshotBuilder& b, std::uint16_t type, std::uint32_t count,
                  const std::string& table, const char* relation) {
    for (std::uint32_t k = 1; k <= count; ++k) {
        // With table "ORDERS", k 2 and relation " > ?", this gives "(Q1.ORDERS.C2 > ?)".
        const std::string text = "(Q1." + table + "." + columnName(k) + relation + ")";
        // The selectivity cycles every 50 predicates and stays within 0.04 to 0.53: k 1 gives
        // 0.05, k 49 gives 0.53 and k 50 gives 0.04.
        argumentRecord(b, type, predicateRecord(b, k, 0.04 + 0.01 * (k % 50), text));
    }
}

// `count` start or stop keys of an index scan over a table.
void keyPredicateRun(SnapshotBuilder& b, std::uint16_t type, std::uint32_t count,
                     const std::string& table, const std::string& schema) {
    // Only kStartKey counts as a start key; any other type is written with the stop key's '<',
    // 0.25 and "<= ?" text.
    const bool start = type == kStartKey;
    for (std::uint32_t k = 1; k <= count; ++k) {
        Values body = b.values();
        // Fields in order: a zero, the key number, then the column, table and schema names as
        // string references.
        body.u16(0).i16(static_cast<std::int16_t>(k));
        body.u32(b.str(columnName(k))).u32(b.str(table)).u32(b.str(schema));
        // Names the key KEYk under the same schema and sets its comparison to '>' or '<' by kind.
        body.u8(start ? '>' : '<').u32(b.str(numbered("KEY", k))).u32(b.str(schema));
        body.i32(static_cast<std::int32_t>(k)).f64(start ? 0.75 : 0.25);
        // For a start key on C1 of ORDERS this gives "(Q1.ORDERS.C1 >= ?)".
        body.u32(b.str("(Q1." + table + "." + columnName(k) + (start ? " >= ?)" : " <= ?)")));
        argumentRecord(b, type, body);
    }
}

// `count` dependencies: index names of a table.
void dependencyRun(SnapshotBuilder& b, std::uint16_t type, std::uint32_t count,
                   const std::string& table, const std::string& schema) {
    for (std::uint32_t k = 1; k <= count; ++k) {
        // Uses the same name pattern as indexName, so dependency 2 on ORDERS refers to
        // "ORDERS_IX2".
        argumentRecord(b, type, indexNameRecord(b, table + "_IX" + std::to_string(k), schema));
    }
}

// ---- Property group ----------------------------------------------------------------------

void propertyGroupOf(SnapshotBuilder& b, const Properties& p, const std::string& table,
                     const std::string& schema) {
    // Writes the group's values first, then its sub-records in the fixed type order 0x1002 to
    // 0x100D. Each run's length comes from the matching count in Properties, so zero counts write
    // nothing.
    PropertyValues v;
    v.cardinality = p.cardinality;
    // estimate1 is a tenth of the cardinality: 50000 rows give 5000.
    v.estimate1 = p.cardinality / 10;
    v.estimate2 = 1.0f;
    const float parts[7] = {1.0f, 0.25f, 0.75f, 0.1f, 0.05f, 0.5f, 2.0f};
    // Splits the total cost by fixed factors: a totalCost of 100 gives 100, 25, 75, 10, 5, 50 and
    // 200.
    for (int i = 0; i < 7; ++i) v.cost[i] = p.totalCost * parts[i];
    const std::string& machine = b.header.machineClass;
    // Only machine classes "CU" and "CS" carry the extra cost, set to a quarter of the total cost
    // paired with 0.5.
    if (machine == "CU" || machine == "CS") v.extraCost = std::make_pair(p.totalCost / 4, 0.5f);
    propertyGroup(b, v);

    for (std::uint32_t k = 1; k <= p.tableNames; ++k) {
        // The first table name is the table itself and later ones get a suffix: ORDERS, then
        // ORDERS_2 and ORDERS_3.
        const std::string name = k == 1 ? table : table + "_" + std::to_string(k);
        propertySubRecord(b, 0x1002, tableNameRecord(b, name, schema));
    }
    for (std::uint32_t k = 1; k <= p.columns; ++k) {
        propertySubRecord(b, 0x1003, columnRecord(b, {static_cast<std::int32_t>(k),
                                                      columnName(k), table, schema, 'A', 0}));
    }
    for (std::uint32_t k = 1; k <= p.predicates; ++k) {
        const std::string text = "(Q1." + table + "." + columnName(k) + " IS NOT NULL)";
        propertySubRecord(b, 0x1004, predicateRecord(b, k, 0.9, text));
    }
    for (std::uint32_t k = 1; k <= p.orderColumns; ++k) {
        const std::uint8_t direction = k % 2 == 1 ? 'A' : 'D';
        propertySubRecord(b, 0x1005, columnRecord(b, {static_cast<std::int32_t>(k),
                                                      columnName(k), table, schema, direction, 0}));
    }
    for (std::uint32_t k = 1; k <= p.keys; ++k) {
        propertySubRecord(b, 0x1006, keyRecord(b, k, static_cast<std::int32_t>(k), columnName(k),
                                               table, schema));
    }
    for (std::uint32_t k = 1; k <= p.dependencies; ++k) {
        propertySubRecord(b, 0x1007,
                          indexNameRecord(b, table + "_IX" + std::to_string(k), schema));
    }
    for (std::uint32_t k = 1; k <= p.columns2; ++k) {
        propertySubRecord(b, 0x1008, columnRecord(b, {static_cast<std::int32_t>(k),
                                                      columnName(k), table, schema, 'A', 0}));
    }
    for (std::uint32_t k = 1; k <= p.buffersUsed; ++k) {
        const auto pool = static_cast<std::int32_t>(k);
        // Pool k is given 4096 * k, so pool 2 reports 8192.
        propertySubRecord(b, 0x1009, bufferUsedRecord(b, pool, 4096 * pool));
    }
    // nodes is a flag, not a count: it adds at most one record.
    if (p.nodes) propertySubRecord(b, 0x100C, peRecord(b, 1, 2, "(0, 1)"));
    if (p.djCost) {
        // Two of the six values follow the total cost: a cost of 100 puts 50 third and 25 last.
        const double dj[6] = {1.5, 2.5, p.totalCost * 0.5, 4.5, 5.5, p.totalCost * 0.25};
        propertySubRecord(b, 0x100D, djRecord(b, dj));
    }
}

// ---- Tables --------------------------------------------------------------------------------

// A cluster curve record of `points` points.
void clusterCurve(SnapshotBuilder& b, std::uint32_t points) {
    // The point count comes first, then one pair per point, (100p, 37p). Points of 2 give 2, (100,
    // 37), (200, 74), as 64-bit values from "09.00.0" and 32-bit values before it.
    const bool wide = atLeast(b, "09.00.0");
    Values body = b.values();
    body.i32(static_cast<std::int32_t>(points));
    for (std::uint32_t p = 1; p <= points; ++p) {
        if (wide) {
            body.u64(p * 100u).u64(p * 37u);
        } else {
            body.i32(static_cast<std::int32_t>(p * 100)).i32(static_cast<std::int32_t>(p * 37));
        }
    }
    // Always written as a cluster curve argument. tableIndex and writeIndexScan decide where it
    // falls among the other records.
    argumentRecord(b, kClusterCurve, body);
}

// Indexed by k % 4, so C1 is VARCHAR, C2 DATE, C3 DECIMAL and C4 INTEGER.
const char* const kTypeNames[4] = {"INTEGER", "VARCHAR", "DATE", "DECIMAL"};

// Column k of a table, with its statistics and distribution values.
void tableColumn(SnapshotBuilder& b, const TableSpec& t, std::uint32_t k, bool statistics) {
    // The column record carries the statistics flag. Without statistics, the column record is the
    // only one written for it.
    const bool wide = atLeast(b, "09.00.0");
    const std::uint8_t statsPresent = statistics ? 1 : 0;
    argumentRecord(b, kColumn, columnRecord(b, {static_cast<std::int32_t>(k), columnName(k),
                                                t.name, t.creator, 'A', statsPresent}));
    if (!statistics) return;
    // A quoted value prefix, e.g. "'ORDERS.C2.", which the high, low and distribution values
    // complete with a closing quote.
    const std::string prefix = "'" + t.name + "." + columnName(k) + ".";
    Values stats = b.values();
    stats.u32(b.str("BASICS  ")).u32(b.str(kTypeNames[k % 4]));
    // The length follows the type slot: C1 gives 12 and C4 gives 4.
    stats.i32(4 + static_cast<std::int32_t>(k % 4) * 8);  // length
    stats.i16(static_cast<std::int16_t>(k % 3));
    wideOrNarrow(stats, wide, 1000 * static_cast<std::int64_t>(k));
    // The two counts split the distribution records written below: valuesPerColumn 5 gives 2
    // frequent values and 3 quantiles.
    stats.i32(6).i32(static_cast<std::int32_t>(t.valuesPerColumn / 2));
    stats.i32(static_cast<std::int32_t>(t.valuesPerColumn - t.valuesPerColumn / 2));
    stats.u32(b.str(prefix + "HIGH2'")).u32(b.str(prefix + "LOW2'"));
    // The flag is 1 only for C1. The total number of distribution values follows it.
    stats.i16(k == 1 ? 1 : -1).u32(t.valuesPerColumn);
    // Versions after "07.01.0" carry two more 16-bit fields.
    if (later(b, "07.01.0")) stats.i16(0).i16(0);
    argumentRecord(b, kColumnStats, stats);

    // With valuesPerColumn 5, v 1 and 2 are written as 'F' and v 3 to 5 as 'Q', the same split as
    // the counts at the statistics record.
    for (std::uint32_t v = 1; v <= t.valuesPerColumn; ++v) {
        Values value = b.values();
        // Frequent values first, then quantiles.
        value.u8(v <= t.valuesPerColumn / 2 ? 'F' : 'Q').i32(static_cast<std::int32_t>(v));
        value.u32(b.str(prefix + std::to_string(v) + "'"));
        // Each distribution value's count is 10v, for example 30 for v 3.
        wideOrNarrow(value, wide, 10 * static_cast<std::int64_t>(v));
        argumentRecord(b, kDistribution, value);
    }
}

// Index k of a table, in the layout of the builder's version, with its
// cluster curves.
void tableIndex(SnapshotBuilder& b, const TableSpec& t, std::uint32_t k) {
    // layoutB holds from "09.00.0" up to, but not including, "09.07.0". It only changes how the
    // flag at the end of the fixed part is sized.
    const bool wide = atLeast(b, "09.00.0");
    const bool layoutB = wide && !atLeast(b, "09.07.0");
    // The first unreferencedIndexes indexes are unreferenced: with 3 indexes and 1 unreferenced,
    // IX1 is not referenced while IX2 and IX3 are.
    const bool referenced = k > t.unreferencedIndexes;
    const bool curves = t.curvePoints > 0;
    Values r = b.values();
    // The creator is written without its padding spaces, as in firstReferencedIndex lookups
    // elsewhere in this file.
    r.u32(b.str(indexName(t, k))).u32(b.str(stripped(t.creator)));
    // Index 1 is marked 'P' and the others 'D'. The last byte says whether cluster curves follow
    // this record.
    r.u8(k == 1 ? 'P' : 'D').u8(referenced ? 1 : 0).u8(0).u8(curves ? 1 : 0);
    r.i32(static_cast<std::int32_t>(k));
    wideOrNarrow(r, wide, 120);  // leaf pages
    r.i32(2);
    wideOrNarrow(r, wide, 400);
    wideOrNarrow(r, wide, 5000);
    r.i32(80).f64(0.95);
    r.u32(b.str("2024-01-15-10.20.30.000000")).u32(b.str("2024-03-01-08.00.00.000000"));
    // In layoutB the flag takes one byte. Older narrow versions and versions from "09.07.0" use
    // eight bytes.
    if (layoutB) {
        r.u8(k == 1 ? 1 : 0);
    } else {
        r.u64(k == 1 ? 1 : 0);
    }
    for (int i = 0; i < 4; ++i) wideOrNarrow(r, wide, 10 + i);
    // Versions after "07.01.0" add six fractions (0.1 to 0.6) and three more counts.
    if (later(b, "07.01.0")) {
        for (int i = 0; i < 6; ++i) r.f64(0.1 * (i + 1));
        for (int i = 0; i < 3; ++i) wideOrNarrow(r, wide, 20 + i);
    }
    // Wide versions repeat the curve flag at the end. It must agree with the curves written below.
    if (wide) r.i32(1).f64(0.5).f64(0.25).u8(curves ? 1 : 0);
    argumentRecord(b, kIndexRecord, r);
    // One curve follows each index that has curves, and wide versions add a second one of the same
    // size.
    if (curves) clusterCurve(b, t.curvePoints);
    if (curves && wide) clusterCurve(b, t.curvePoints);
}

// A table record of the given type and everything that belongs to it.
void tableRecord(SnapshotBuilder& b, std::uint16_t type, const TableSpec& t) {
    // cardinality is 10000 plus the column count, for example 10003 for three columns. Column
    // groups reuse half of it.
    const bool wide = atLeast(b, "09.00.0");
    const bool groups = atLeast(b, "08.01.0");
    const std::int64_t cardinality = 10000 + static_cast<std::int64_t>(t.columns);
    Values body = b.values();
    body.u32(b.str(t.name)).u32(b.str(t.creator)).i32(static_cast<std::int32_t>(t.columns));
    wideOrNarrow(body, wide, 250);          // pages
    wideOrNarrow(body, wide, 260);          // pages in use
    wideOrNarrow(body, wide, cardinality);
    wideOrNarrow(body, wide, 0);            // overflow
    // The row length grows by 8 per column: 3 columns give 64.
    body.i32(40 + 8 * static_cast<std::int32_t>(t.columns)).u8(0);
    body.u32(b.str("2024-01-15-10.20.30.000000")).u32(b.str("2024-03-01-08.00.00.000000"));
    body.u32(b.str("DATASPACE1")).u32(b.str("IXSPACE1")).u32(b.str("LONGSPACE1"));
    // The column and index counts here are the lengths of the column and index runs written after
    // this record.
    body.u32(t.columns).u32(0).u32(t.indexes);
    if (atLeast(b, "07.01.0")) body.u8('Y');
    // From "08.01.0" the record carries a column group count, and that many group records follow
    // it.
    if (groups) {
        wideOrNarrow(body, wide, 0);  // active blocks
        body.u32(t.columnGroups);
    }
    if (atLeast(b, "09.01.0")) body.i32(0);
    // Extended fields are written only when the table asks for them and the version is at least
    // "09.01.0".
    if (t.extended && atLeast(b, "09.01.0")) {
        body.f64(0.5).f64(1.25).i16(3).u32(b.str("EXTENDED"));
    }
    argumentRecord(b, type, body);

    if (groups) {
        for (std::uint32_t g = 1; g <= t.columnGroups; ++g) {
            Values group = b.values();
            // Each group claims two columns, and the run of two column records right after it
            // supplies them.
            group.u32(g).u32(0).i64(cardinality / 2).u16(2).i32(0).i32(0);
            argumentRecord(b, kColumnGroup, group);
            columnRun(b, kColumn, 2, t.name, t.creator);
        }
    }
    // Clamped so the unsigned subtraction below cannot wrap. The last columns are the ones without
    // statistics: 5 columns with 2 without gives statistics for C1 to C3 only.
    const std::uint32_t withoutStatistics = std::min(t.columnsWithoutStatistics, t.columns);
    for (std::uint32_t k = 1; k <= t.columns; ++k) {
        tableColumn(b, t, k, k <= t.columns - withoutStatistics);
    }
    // Indexes follow all columns, each with its own cluster curves.
    for (std::uint32_t k = 1; k <= t.indexes; ++k) tableIndex(b, t, k);
}

// A table function record with schema "MATHFN  ". Its estimate field is 64-bit from "09.00.0".
void tableFunctionRecord(SnapshotBuilder& b, const std::string& name) {
    Values body = b.values();
    body.u32(b.str(name)).u32(b.str("MATHFN  ")).u8(0).i32(1);
    wideOrNarrow(body, atLeast(b, "09.00.0"), 1000);
    body.i32(0).u32(0);
    argumentRecord(b, kTableFunction, body);
}

// ---- Shared operator shapes -----------------------------------------------------------------

void writeIndexScan(SnapshotBuilder& b, std::uint16_t type, const IndexScanSpec& s) {
    // Shared by the plain and extended index scans, whose fixed fields differ only in the range
    // block.
    const TableSpec& t = s.table;
    const bool newest = atLeast(b, "09.00.0");
    // With no index named, the scan uses the table's first referenced index. A table without one
    // yields an empty name.
    const std::string index = s.index.empty() ? firstReferencedIndex(t) : s.index;
    Values f = b.values();
    f.i32(0).i16(1).i16(0);  // not used; table lock IS, row lock
    wideOrNarrow(f, newest, 10000);
    f.u32(b.str(index)).u32(b.str(t.creator)).u16(1).u16(0).i32(1);
    // The counts come in the order columns, sargable, start keys, stop keys, residual. The runs
    // below are written in the order columns, start keys, stop keys, sargable, residual.
    f.u32(s.columns).u32(s.sargablePredicates).u32(s.startKeys).u32(s.stopKeys);
    f.u32(s.residualPredicates);
    // The extended scan carries a range name and the stripped creator. Other scans get
    // version-gated flag bytes instead.
    if (type == kEIScan) {
        f.u8(1).u8(0).u8(0).u32(b.str("RANGE1")).u32(b.str(stripped(t.creator)));
    } else {
        if (atLeast(b, "06.01.0")) f.u8(1);
        if (atLeast(b, "07.01.0")) f.u8(0).u8(0);
    }
    if (atLeast(b, "08.01.0")) f.i16(1);  // block lock
    if (atLeast(b, "09.00.0")) f.i16(0);  // global lock
    if (newest) f.u32(0).u8(0).u32(b.str("INDEX ONLY"));
    operatorRecord(b, type, s.inputs, f);
    propertyGroupOf(b, s.properties, t.name, t.creator);

    // The scanned table, with its own columns and indexes, comes before the operator's column run.
    tableRecord(b, kScannedTable, t);
    // Cluster curves stand before the last column record, so that the run
    // reads them before its count is reached.
    for (std::uint32_t k = 1; k <= s.columns; ++k) {
        // With zero columns the loop never runs, so no cluster curves are written either.
        if (k == s.columns) {
            for (std::uint32_t c = 0; c < s.curvesAmongColumns; ++c) clusterCurve(b, 2);
        }
        argumentRecord(b, kColumn, columnRecord(b, {static_cast<std::int32_t>(k), columnName(k),
                                                    t.name, t.creator, 'A', 0}));
    }
    keyPredicateRun(b, kStartKey, s.startKeys, t.name, t.creator);
    keyPredicateRun(b, kStopKey, s.stopKeys, t.name, t.creator);
    predicateRun(b, kSargable, s.sargablePredicates, t.name, " > ?");
    predicateRun(b, kResidual, s.residualPredicates, t.name, " <> ?");
}

// Combining operators have no fixed fields. Their property group names ORDERS under kSchema.
void writeCombine(SnapshotBuilder& b, std::uint16_t type, const CombineSpec& s) {
    operatorRecord(b, type, s.inputs);
    propertyGroupOf(b, s.properties, "ORDERS", kSchema);
}

// Only a pipe gets a fixed field. Every change operator ends with its target table after the
// property group.
void writeChange(SnapshotBuilder& b, std::uint16_t type, const ChangeSpec& s) {
    Values f = b.values();
    if (type == kPipe) f.u8(1);
    operatorRecord(b, type, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, s.creator);
    argumentRecord(b, kTargetTable, tableNameRecord(b, s.table, s.creator));
}

// Writes a full table record of the trailing type for each entry. Its table count is written
// earlier in the operator's fixed fields.
void trailingTables(SnapshotBuilder& b, const std::vector<TableSpec>& tables) {
    for (const TableSpec& t : tables) tableRecord(b, kTrailingTable, t);
}

}  // namespace

// ---- Names ---------------------------------------------------------------------------------

std::string indexName(const TableSpec& t, std::uint32_t k) {
    // indexName of ORDERS and 2 is "ORDERS_IX2", the name tableIndex writes.
    return t.name + "_IX" + std::to_string(k);
}

std::string firstReferencedIndex(const TableSpec& t) {
    // Customer's 1 index with 1 unreferenced gives an empty name. ORDERS with 1 unreferenced of 2
    // would give ORDERS_IX2.
    if (t.unreferencedIndexes >= t.indexes) return {};
    return indexName(t, t.unreferencedIndexes + 1);
}

// ---- Statement-wide objects -----------------------------------------------------------------

void statementObjects(SnapshotBuilder& b, const StatementObjects& s) {
    // Statement-wide records go through b.record rather than argumentRecord, so they belong to no
    // operator. Names run USERSPACE1, GENROWS1 and BUFFERPOOL1 upward.
    for (std::uint32_t k = 1; k <= s.tablespaces; ++k) {
        Values r = b.values();
        r.u32(b.str(numbered("USERSPACE", k))).f32(4.0f).f32(0.5f);
        r.i32(4096).i32(32).u8(1).u32(0).i32(0);
        b.record(kTablespaceRecord, r);
    }
    for (std::uint32_t k = 1; k <= s.functions; ++k) {
        Values r = b.values();
        r.u32(b.str("MATHFN  ")).u32(b.str(numbered("GENROWS", k)));
        r.i32(static_cast<std::int32_t>(k));
        // Six cost values from 1.5 to 9.0 in steps of 1.5.
        for (int i = 1; i <= 6; ++i) r.f64(i * 1.5);
        r.u32(7).u8(0);
        b.record(kFunctionRecord, r);
    }
    for (std::uint32_t k = 1; k <= s.bufferpools; ++k) {
        Values r = b.values();
        r.u32(b.str(numbered("BUFFERPOOL", k))).u32(b.str("")).i32(1000).i32(4096).i32(0);
        b.record(kBufferpoolRecord, r);
    }
}

// ---- Scans -------------------------------------------------------------------------------------

void tableScan(SnapshotBuilder& b, const TableScanSpec& s) {
    // The subject is the function name when a function is scanned and the table name otherwise,
    // including Scanned::Nothing.
    const bool newest = atLeast(b, "09.00.0");
    const bool thirdRun = atLeast(b, "08.01.0");
    const std::string subject = s.object == Scanned::Function ? s.function : s.table.name;
    const std::string& schema = s.table.creator;
    Values f = b.values();
    f.i32(1).i16(2).i16(3);  // first value, table lock, row lock
    wideOrNarrow(f, newest, 10000);
    f.u8(0).u8(0).u16(1).u16(0).i32(0);
    // The counts come in the same order as the runs below.
    f.u32(s.columns).u32(s.sargablePredicates).u32(s.residualPredicates);
    if (atLeast(b, "07.01.0")) f.u8(1).u8(0);
    // From "08.01.0" a third predicate count joins the fixed fields, and the third run at the end
    // is written only then.
    if (thirdRun) f.u32(s.thirdPredicates).i16(1);  // block lock
    if (atLeast(b, "09.00.0")) f.i16(0);            // global lock
    if (newest) f.u32(0).u8(0).u32(b.str("PREFETCH"));
    operatorRecord(b, kScan, s.inputs, f);
    propertyGroupOf(b, s.properties, subject, schema);

    // Scanned::Nothing writes neither a table nor a function record, only the column and predicate
    // runs.
    if (s.object == Scanned::Table) tableRecord(b, kScannedTable, s.table);
    if (s.object == Scanned::Function) tableFunctionRecord(b, s.function);
    columnRun(b, kColumn, s.columns, subject, schema);
    predicateRun(b, kSargable, s.sargablePredicates, subject, " > ?");
    predicateRun(b, kResidual, s.residualPredicates, subject, " <> ?");
    if (thirdRun) predicateRun(b, kThirdPredicate, s.thirdPredicates, subject, " LIKE ?");
}

void indexScan(SnapshotBuilder& b, const IndexScanSpec& s) { writeIndexScan(b, kIScan, s); }

void extendedIndexScan(SnapshotBuilder& b, const IndexScanSpec& s) {
    writeIndexScan(b, kEIScan, s);
}

// The XML index scan writes its counts first, ahead of the names.
void xmlIndexScan(SnapshotBuilder& b, const XmlIndexScanSpec& s) {
    const TableSpec& t = s.table;
    const std::string index = s.index.empty() ? firstReferencedIndex(t) : s.index;
    Values f = b.values();
    f.u32(s.columns).u32(s.predicates).u32(s.startKeys).u32(s.stopKeys).u32(0).u32(8).f32(1.5f);
    // The index is looked up by name and creator as written here.
    f.u32(b.str(index)).u32(b.str(stripped(t.creator)));
    f.u32(b.str("/DOC/ITEM")).u32(b.str(t.creator));
    f.i16(0).i16(1).i16(2).u8(0).i16(0);
    // Versions from "09.07.0" carry three more fields.
    if (atLeast(b, "09.07.0")) f.u32(0).u8(0).u32(0);
    operatorRecord(b, kXIScan, s.inputs, f);
    propertyGroupOf(b, s.properties, t.name, t.creator);

    // Here the key runs come before the scanned table record, unlike writeIndexScan where the
    // table comes first.
    keyPredicateRun(b, kStartKey, s.startKeys, t.name, t.creator);
    keyPredicateRun(b, kStopKey, s.stopKeys, t.name, t.creator);
    tableRecord(b, kScannedTable, t);
    columnRun(b, kColumn, s.columns, t.name, t.creator);
    predicateRun(b, kSargable, s.predicates, t.name, " = ?");
}

void xmlScan(SnapshotBuilder& b, const XmlScanSpec& s) {
    Values f = b.values();
    // The counts come in the order columns, second columns, identifiers, XPaths, predicates. The
    // runs are written identifiers, XPaths, predicates, then both column runs.
    f.u32(s.columns).u32(s.columns2).u32(s.identifiers).u32(s.xpaths).u32(s.predicates);
    operatorRecord(b, kXScan, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);

    for (std::uint32_t k = 1; k <= s.identifiers; ++k) {
        // Identifier k is named XIDk, and the XPath at 543 is /DOC/ITEM/k.
        argumentRecord(b, kXid, b.values().u32(k).u32(b.str(numbered("XID", k))));
    }
    for (std::uint32_t k = 1; k <= s.xpaths; ++k) {
        argumentRecord(b, kXPath, b.values().u32(k).u32(b.str(numbered("/DOC/ITEM/", k))));
    }
    predicateRun(b, kSargable, s.predicates, s.table, " = ?");
    columnRun(b, kColumn, s.columns, s.table, kSchema);
    columnRun(b, kColumn, s.columns2, s.table, kSchema);
}

void fetch(SnapshotBuilder& b, const FetchSpec& s) {
    const TableSpec& t = s.table;
    // Fetch widens its estimate from "08.01.0", where scans widen from "09.00.0". Its global lock
    // field also starts at "08.01.0".
    const bool newest = atLeast(b, "08.01.0");
    const bool thirdRun = atLeast(b, "08.01.0");
    Values f = b.values();
    f.i32(0).i16(1).i16(0);  // table lock, row lock
    wideOrNarrow(f, newest, 10000);
    // The withTable byte must match whether the scanned table record is written below.
    f.u8(s.withTable ? 1 : 0).u8(s.inlineInput ? 1 : 0).u32(b.str("PREFETCH"));
    f.u32(s.columns).u32(s.sargablePredicates).u32(s.residualPredicates);
    if (atLeast(b, "07.01.0")) f.u8(1).u8(0);
    if (thirdRun) f.u32(s.thirdPredicates).i16(1);  // block lock
    if (newest) f.i16(0);                           // global lock
    operatorRecord(b, kFetch, s.inputs, f);
    propertyGroupOf(b, s.properties, t.name, t.creator);

    if (s.withTable) tableRecord(b, kScannedTable, t);
    columnRun(b, kColumn, s.columns, t.name, t.creator);
    predicateRun(b, kSargable, s.sargablePredicates, t.name, " > ?");
    predicateRun(b, kResidual, s.residualPredicates, t.name, " <> ?");
    if (thirdRun) predicateRun(b, kThirdPredicate, s.thirdPredicates, t.name, " LIKE ?");
}

void ridScan(SnapshotBuilder& b, const RidScanSpec& s) {
    // The only fixed field is the 64-bit row count. No argument records follow the property group.
    operatorRecord(b, kIoa, s.inputs, b.values().i64(s.rows));
    propertyGroupOf(b, s.properties, "ORDERS", kSchema);
}

// Union, index AND and XANDOR differ only in their operator type.
void unionOp(SnapshotBuilder& b, const CombineSpec& s) { writeCombine(b, kUnion, s); }
void indexAnd(SnapshotBuilder& b, const CombineSpec& s) { writeCombine(b, kIxa, s); }
void xandor(SnapshotBuilder& b, const CombineSpec& s) { writeCombine(b, kXAndOr, s); }

// ---- Remote data, remote queries, shipping and the plan's root ---------------------------

void remoteData(SnapshotBuilder& b, const RemoteSpec& s) {
    Values f = b.values();
    // The statement text is followed by the number of trailing tables written after the property
    // group.
    f.u32(b.str(s.statement)).u32(static_cast<std::uint32_t>(s.tables.size()));
    operatorRecord(b, kRpd, s.inputs, f);
    propertyGroupOf(b, s.properties, "ORDERS", kSchema);
    trailingTables(b, s.tables);
}

void remoteQuery(SnapshotBuilder& b, const RemoteSpec& s) {
    Values f = b.values();
    // Server and statement come before the fixed "NATIVE" text, then two flags and the trailing
    // table count.
    f.u32(b.str(s.server)).u32(b.str(s.statement)).u32(b.str("NATIVE"));
    f.u8(1).u8(0).u32(static_cast<std::uint32_t>(s.tables.size()));
    operatorRecord(b, kRQuery, s.inputs, f);
    propertyGroupOf(b, s.properties, "ORDERS", kSchema);
    trailingTables(b, s.tables);
}

void ship(SnapshotBuilder& b, const RemoteSpec& s) {
    Values f = b.values();
    // Like remoteQuery, but with an extra "STREAM" text before the flags.
    f.u32(b.str(s.server)).u32(b.str(s.statement)).u32(b.str("NATIVE")).u32(b.str("STREAM"));
    f.u8(1).u8(0).u32(static_cast<std::uint32_t>(s.tables.size()));
    operatorRecord(b, kShip, s.inputs, f);
    propertyGroupOf(b, s.properties, "ORDERS", kSchema);
    trailingTables(b, s.tables);
}

void returnOp(SnapshotBuilder& b, const ReturnSpec& s) {
    // Up to "07.01.0" the record has no fixed arguments, so no trailing tables.
    const bool arguments = later(b, "07.01.0");
    Values f = b.values();
    if (arguments) {
        f.u32(b.str(s.statement)).u32(b.str("ADMIN"));
        // The table count, then "OPTIMIZED", and the trailing tables follow the property group.
        f.u32(static_cast<std::uint32_t>(s.tables.size())).u32(b.str("OPTIMIZED"));
    }
    operatorRecord(b, kReturn, s.inputs, f);
    propertyGroupOf(b, s.properties, "ORDERS", kSchema);
    if (arguments) trailingTables(b, s.tables);
}

// ---- Joins ------------------------------------------------------------------------------------

void nestedLoopJoin(SnapshotBuilder& b, const NestedLoopJoinSpec& s) {
    Values f = b.values();
    // The join predicate and dependency counts close the fixed fields, and the two runs below
    // follow in that order.
    f.u8(1).u16(0).i64(5000000000).i64(-1).u32(s.joinPredicates).u32(s.dependencies);
    operatorRecord(b, kNlJoin, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    // Join predicates read, for example, "(Q1.ORDERS.C1 = Q2.C1)".
    predicateRun(b, kJoinPredicate, s.joinPredicates, s.table, " = Q2.C1");
    dependencyRun(b, kDependency, s.dependencies, s.table, kSchema);
}

void mergeJoin(SnapshotBuilder& b, const MergeJoinSpec& s) {
    Values f = b.values();
    // The counts come in another order than their runs.
    f.u8(1).u16(0).u32(s.joinPredicates).u32(s.outerOrderColumns).u32(s.innerOrderColumns);
    f.u32(s.residualPredicates).u32(s.dependencies).u32(2);
    operatorRecord(b, kMsJoin, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    // The runs are written outer order, inner order, join predicates, residual predicates, then
    // dependencies.
    columnRun(b, kOuterOrder, s.outerOrderColumns, s.table, kSchema);
    columnRun(b, kInnerOrder, s.innerOrderColumns, s.table, kSchema);
    predicateRun(b, kJoinPredicate, s.joinPredicates, s.table, " = Q2.C1");
    predicateRun(b, kResidual, s.residualPredicates, s.table, " <> Q2.C2");
    dependencyRun(b, kDependency, s.dependencies, s.table, kSchema);
}

void hashJoin(SnapshotBuilder& b, const HashJoinSpec& s) {
    Values f = b.values();
    // The join predicate and residual counts match the two runs below, which follow in that order.
    f.u8(1).u16(0).u32(4096).u32(s.joinPredicates).u32(s.residualPredicates).u32(3);
    operatorRecord(b, kHsJoin, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    predicateRun(b, kJoinPredicate, s.joinPredicates, s.table, " = Q2.C1");
    predicateRun(b, kResidual, s.residualPredicates, s.table, " <> Q2.C2");
}

// ---- Other operators -------------------------------------------------------------------------

void sort(SnapshotBuilder& b, const SortSpec& s) {
    Values f = b.values();
    // orderColumns is written as 32 bits and columns as 16 bits. The order columns become plain
    // column records and the sort columns use kSortColumn.
    f.u8(0).u8(1).i64(10000).i32(0).u16(1).u16(0).u32(s.orderColumns).u16(s.columns);
    f.u8(0).u32(0);
    operatorRecord(b, kSort, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    columnRun(b, kColumn, s.orderColumns, s.table, kSchema);
    columnRun(b, kSortColumn, s.columns, s.table, kSchema);
}

void tableQueue(SnapshotBuilder& b, const TableQueueSpec& s) {
    Values f = b.values();
    // Here the columns count goes to the kSortColumn run, which is written first. The reverse of
    // sort, where the order columns come first.
    f.u8(1).u8(0).u8(0).u16(1).u16(2).u16(0).i32(4).u32(s.columns).u32(s.orderColumns).u16(0);
    operatorRecord(b, kTQueue, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    columnRun(b, kSortColumn, s.columns, s.table, kSchema);
    columnRun(b, kColumn, s.orderColumns, s.table, kSchema);
}

void temp(SnapshotBuilder& b, const TempSpec& s) {
    OperatorOptions o;
    // kind 0 with id1 marks this temporary result as the definition that tempReference(b, id)
    // reads elsewhere in the plan.
    o.kind = 0;  // a definition
    o.id1 = s.id;
    Values f = b.values();
    // The column count is the only count. It matches the single column run below.
    f.u8(0).u8(1).u8(0).u32(s.columns).u8(0).u32(0);
    operatorRecord(b, kTemp, s.inputs, f, o);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    columnRun(b, kColumn, s.columns, s.table, kSchema);
}

void groupBy(SnapshotBuilder& b, const GroupBySpec& s) {
    Values f = b.values();
    // The key column and dependency counts match the two runs below.
    f.u8(0).u8(1).u16(0).u32(s.keyColumns).u32(s.dependencies);
    operatorRecord(b, kGroupBy, s.inputs, f);
    propertyGroupOf(b, s.properties, s.table, kSchema);
    columnRun(b, kColumn, s.keyColumns, s.table, kSchema);
    dependencyRun(b, kDependency, s.dependencies, s.table, kSchema);
}

void unique(SnapshotBuilder& b, const UniqueSpec& s) {
    // The key column count is the only fixed field.
    operatorRecord(b, kUnique, s.inputs, b.values().u32(s.keyColumns));
    propertyGroupOf(b, s.properties, s.table, kSchema);
    columnRun(b, kColumn, s.keyColumns, s.table, kSchema);
}

void filter(SnapshotBuilder& b, const FilterSpec& s) {
    operatorRecord(b, kFilter, s.inputs,
                   b.values().u32(s.residualPredicates).u32(s.filterPredicates));
    propertyGroupOf(b, s.properties, s.table, kSchema);
    predicateRun(b, kResidual, s.residualPredicates, s.table, " <> ?");
    predicateRun(b, kFilterPredicate, s.filterPredicates, s.table, " IN (?, ?)");
}

void compareExpression(SnapshotBuilder& b, const CompareSpec& s) {
    // The type is kMate; the dependency count matches the dependency run.
    operatorRecord(b, kMate, s.inputs, b.values().u32(s.dependencies));
    propertyGroupOf(b, s.properties, s.table, kSchema);
    dependencyRun(b, kDependency, s.dependencies, s.table, kSchema);
}

// Insert, update, delete and pipe share writeChange and differ only in type.
void insert(SnapshotBuilder& b, const ChangeSpec& s) { writeChange(b, kInsert, s); }
void update(SnapshotBuilder& b, const ChangeSpec& s) { writeChange(b, kUpdate, s); }
void deleteOp(SnapshotBuilder& b, const ChangeSpec& s) { writeChange(b, kDelete, s); }
void pipe(SnapshotBuilder& b, const ChangeSpec& s) { writeChange(b, kPipe, s); }

// ---- Whole plans -----------------------------------------------------------------------------

namespace {

// The tables of the sample plans. ORDERS, DOCS and RORDERS show their
// second index (the first of their two referenced ones); CUSTOMER has no
// referenced index.
TableSpec orders() { return {}; }
// CUSTOMER's single index is unreferenced, so its scans name no index.
TableSpec customer() {
    return {.name = "CUSTOMER", .columns = 3, .indexes = 1, .unreferencedIndexes = 1};
}
// DOCS has two columns with two distribution values each: one frequent value and one quantile.
TableSpec docs() { return {.name = "DOCS", .columns = 2, .valuesPerColumn = 2}; }
TableSpec remoteOrders() { return {.name = "RORDERS", .columns = 2}; }

}  // namespace

// A type not listed in kOperatorTypes returns false before anything is written. Otherwise the plan
// begins with the statement objects and the root.
bool samplePlan(SnapshotBuilder& b, std::uint16_t type) {
    if (std::find(std::begin(kOperatorTypes), std::end(kOperatorTypes), type) ==
        std::end(kOperatorTypes)) {
        return false;
    }
    statementObjects(b);
    // The return case gives the root one input and two trailing tables, then the scan that feeds
    // it.
    if (type == kReturn) {
        // The root itself, with a trailing table below its index and one alone.
        returnOp(b, {.inputs = 1, .tables = {orders(), customer()}});
        tableScan(b);
        return true;
    }
    // Every other case uses the default root, then writes the operator for the type followed by
    // its inputs, each parent before its children.
    returnOp(b);
    switch (type) {
        case kScan:
            tableScan(b);
            break;
        case kNlJoin:
            nestedLoopJoin(b);
            tableScan(b, {.table = customer()});
            indexScan(b);
            break;
        case kMsJoin:
            mergeJoin(b);
            sort(b);
            tableScan(b);
            sort(b, {.table = "CUSTOMER"});
            tableScan(b, {.table = customer()});
            break;
        case kFilter:
            filter(b);
            tableScan(b);
            break;
        case kFetch:
            fetch(b);
            indexScan(b);
            break;
        case kInsert:
            insert(b);
            tableScan(b, {.object = Scanned::Function});
            break;
        case kUnique:
            unique(b);
            sort(b);
            tableScan(b);
            break;
        case kTQueue:
            tableQueue(b);
            tableScan(b);
            break;
        case kHsJoin:
            hashJoin(b);
            tableScan(b);
            tableScan(b, {.table = customer()});
            break;
        case kRQuery:
            remoteQuery(b, {.tables = {remoteOrders()}});
            break;
        case kEIScan:
            extendedIndexScan(b);
            break;
        case kRpd:
            remoteData(b, {.tables = {remoteOrders()}});
            break;
        case kIScan:
            indexScan(b);
            break;
        case kSort:
            sort(b);
            tableScan(b);
            break;
        case kXScan:
            nestedLoopJoin(b, {.table = "DOCS"});
            tableScan(b, {.table = docs()});
            xmlScan(b);
            break;
        case kDelete:
            deleteOp(b);
            tableScan(b);
            break;
        // Defines temporary result 1 under the union, scans the table into it, then reads it back
        // through a reference as the union's second input.
        case kTemp:
            // One temporary result read twice.
            unionOp(b);
            temp(b, {.id = 1});
            tableScan(b);
            tempReference(b, 1);
            break;
        case kMate:
            compareExpression(b);
            tableScan(b);
            break;
        case kPipe:
            pipe(b);
            tableScan(b);
            break;
        case kUpdate:
            update(b);
            tableScan(b);
            break;
        case kXAndOr:
            xandor(b);
            xmlIndexScan(b, {.table = docs()});
            xmlIndexScan(b, {.table = docs()});
            break;
        case kGroupBy:
            groupBy(b);
            sort(b);
            tableScan(b);
            break;
        case kIxa:
            // List prefetch over two index scans ANDed.
            fetch(b);
            ridScan(b);
            indexAnd(b);
            indexScan(b);
            indexScan(b, {.index = "ORDERS_IX3"});
            break;
        case kUnion:
            unionOp(b);
            tableScan(b);
            tableScan(b, {.table = customer()});
            break;
        // A list prefetch whose row IDs pass through a sort over an index scan.
        case kIoa:
            fetch(b);
            ridScan(b);
            sort(b);
            indexScan(b);
            break;
        case kShip:
            ship(b, {.tables = {remoteOrders()}});
            break;
        case kXIScan:
            xmlIndexScan(b, {.table = docs()});
            break;
        // A type that passes the check but has no case here gets only the statement objects and
        // the root.
        default:
            break;
    }
    return true;
}

namespace {

// A copy's weight: most copies are cheap, a few cost tens of times more, as
// the branches of a real union do. The same on every run.
float copyWeight(std::uint32_t copy) {
    const std::uint32_t h = copy * 2654435761u;
    // Takes 16 bits of the product as u in [0, 1).
    const double u = static_cast<double>((h >> 8) & 0xFFFFu) / 65536.0;
    // Raising u to the sixth power keeps most weights near 0.5: u 0.5 gives about 1.44, while u
    // 0.9 gives about 32.4, and the largest possible is just under 60.5.
    return static_cast<float>(0.5 + 60.0 * u * u * u * u * u * u);
}

// Estimates of one operator: its output rows and its cost, which includes
// the cost of its inputs (a shared temporary result counted once); the
// defaults of Properties unless real ones are wanted.
Properties estimate(bool real, double rows, double cost) {
    // With real false, the Properties defaults stand and the rows and cost given are ignored.
    Properties p;
    if (real) {
        p.cardinality = static_cast<float>(rows);
        p.totalCost = static_cast<float>(cost);
    }
    return p;
}

}  // namespace

void allOperatorsPlan(SnapshotBuilder& b, const Scale& scale) {
    // Each copy gives the union seven inputs: group by, filter, delete, XANDOR, ship, remote query
    // and remote data.
    constexpr std::uint32_t kBranches = 7;
    const std::uint32_t n = scale.predicates;
    const bool real = scale.realEstimates;

    // Every table of a copy, scaled. A table with a referenced index keeps
    // one (the second, or the only one); a table without keeps none.
    auto table = [&](TableSpec t, const std::string& suffix) {
        // Read before indexes is overwritten. With scale.indexes 3, a referenced table marks one
        // index unreferenced, so IX2 becomes the first referenced one; with 1 it marks none, so
        // IX1. An unreferenced table marks all of them unreferenced.
        const bool referenced = t.unreferencedIndexes < t.indexes;
        t.name += suffix;
        t.columns = scale.columns;
        t.valuesPerColumn = scale.valuesPerColumn;
        t.indexes = scale.indexes;
        t.unreferencedIndexes = referenced ? (scale.indexes > 1 ? 1 : 0) : scale.indexes;
        t.curvePoints = scale.curvePoints;
        return t;
    };

    // Own costs of the operators of one copy (times the copy's weight) and
    // the cumulative costs they add up to, from the leaves up.
    struct CopyCosts {
        double functionScan, temp, mergeJoin, ordersScan, hashJoin, sort, groupBy;
        double indexScan, extendedIndexScan, indexAnd, ridScan, fetch, xmlScan, nestedLoop, filter;
        double emptyScan, compare, pipe, update, deleteOp;
        double xmlIndexScan, xandor, ship, remoteQuery, remoteData;
    };
    // For weight 1: functionScan 4, temp 6, mergeJoin 14, hashJoin 69, sort 79, groupBy 82, fetch
    // 29, nestedLoop 47, filter 49, deleteOp 13 and xandor 7.
    auto copyCosts = [](double w) {
        CopyCosts c{};
        c.functionScan = 4 * w;
        c.temp = c.functionScan + 2 * w;
        c.mergeJoin = c.temp + 8 * w;  // reads the temporary result twice, computed once
        c.ordersScan = 40 * w;
        c.hashJoin = c.ordersScan + c.mergeJoin + 15 * w;
        c.sort = c.hashJoin + 10 * w;
        c.groupBy = c.sort + 3 * w;
        c.indexScan = 3 * w;
        c.extendedIndexScan = 4 * w;
        c.indexAnd = c.indexScan + c.extendedIndexScan + 1 * w;
        c.ridScan = c.indexAnd + 1 * w;
        c.fetch = c.ridScan + 20 * w;
        c.xmlScan = 6 * w;
        c.nestedLoop = c.fetch + c.xmlScan + 12 * w;
        c.filter = c.nestedLoop + 2 * w;
        c.emptyScan = 1 * w;
        c.compare = c.emptyScan + 1 * w;
        c.pipe = c.compare + 1 * w;
        c.update = c.pipe + 5 * w;
        c.deleteOp = c.update + 5 * w;
        c.xmlIndexScan = 3 * w;
        c.xandor = 2 * c.xmlIndexScan + 1 * w;
        c.ship = 25 * w;
        c.remoteQuery = 30 * w;
        c.remoteData = 10 * w;
        return c;
    };
    // The union's own cost of 5 plus every copy's seven branch totals. For weight 1 the branches
    // add 82 + 49 + 13 + 7 + 25 + 30 + 10 = 216.
    double unionCost = 5;
    for (std::uint32_t copy = 1; copy <= scale.copies; ++copy) {
        const CopyCosts c = copyCosts(copyWeight(copy));
        unionCost += c.groupBy + c.filter + c.deleteOp + c.xandor + c.ship + c.remoteQuery + c.remoteData;
    }
    // Each operator above the union adds its own cost: a union of 221 gives a queue of 241, unique
    // 256 and insert 286. The root gets one more.
    const double queueCost = unionCost + 20, uniqueCost = queueCost + 15, insertCost = uniqueCost + 30;

    statementObjects(b);
    returnOp(b, {.inputs = 1, .tables = {table(customer(), "")},
                 .properties = estimate(real, 1, insertCost + 1)});
    insert(b, {.table = "ORDERS_HISTORY", .properties = estimate(real, 1, insertCost)});
    unique(b, {.properties = estimate(real, 50000, uniqueCost)});
    tableQueue(b, {.properties = estimate(real, 60000, queueCost)});
    // The union's input count must equal the seven branches written for each copy below.
    unionOp(b, {.inputs = kBranches * scale.copies, .properties = estimate(real, 60000, unionCost)});
    for (std::uint32_t copy = 1; copy <= scale.copies; ++copy) {
        // Copy 1 keeps the plain table names and copy 2 gets "_2", so each copy's tables and
        // indexes are distinct.
        const std::string suffix = copy == 1 ? "" : "_" + std::to_string(copy);
        const TableSpec ordersTable = table(orders(), suffix);
        const TableSpec customerTable = table(customer(), suffix);
        const TableSpec docsTable = table(docs(), suffix);
        const TableSpec remoteTable = table(remoteOrders(), suffix);
        // The same deterministic weight as the summing loop above, so the branch costs written
        // here add up to the union's cost.
        const double w = copyWeight(copy);
        const CopyCosts c = copyCosts(w);

        // Grouping over a hash join of a table with a self merge join of a
        // temporary result.
        groupBy(b, {.table = ordersTable.name, .properties = estimate(real, 40 * w, c.groupBy)});
        sort(b, {.table = ordersTable.name, .properties = estimate(real, 900 * w, c.sort)});
        hashJoin(b, {.table = ordersTable.name, .joinPredicates = n, .residualPredicates = n,
                     .properties = estimate(real, 900 * w, c.hashJoin)});
        tableScan(b, {.table = ordersTable, .sargablePredicates = n, .residualPredicates = n,
                      .thirdPredicates = n, .properties = estimate(real, 12000 * w, c.ordersScan)});
        mergeJoin(b, {.joinPredicates = n, .residualPredicates = n,
                      .properties = estimate(real, 300 * w, c.mergeJoin)});
        // Each copy defines its own temporary result with its copy number. The reference at 994
        // reads it back as the merge join's second input.
        temp(b, {.id = copy, .properties = estimate(real, 150 * w, c.temp)});
        tableScan(b, {.object = Scanned::Function, .sargablePredicates = n,
                      .residualPredicates = n, .thirdPredicates = n,
                      .properties = estimate(real, 150 * w, c.functionScan)});
        tempReference(b, copy);

        // A filter over a nested-loop join of a list prefetch and an XML scan.
        filter(b, {.residualPredicates = n, .filterPredicates = n,
                   .properties = estimate(real, 20 * w, c.filter)});
        nestedLoopJoin(b, {.joinPredicates = n, .properties = estimate(real, 60 * w, c.nestedLoop)});
        fetch(b, {.table = ordersTable, .sargablePredicates = n, .residualPredicates = n,
                  .thirdPredicates = n, .properties = estimate(real, 60 * w, c.fetch)});
        ridScan(b, {.properties = estimate(real, 60 * w, c.ridScan)});
        indexAnd(b, {.properties = estimate(real, 60 * w, c.indexAnd)});
        indexScan(b, {.table = ordersTable, .sargablePredicates = n, .residualPredicates = n,
                      .properties = estimate(real, 400 * w, c.indexScan)});
        extendedIndexScan(b, {.table = ordersTable, .sargablePredicates = n,
                              .residualPredicates = n,
                              .properties = estimate(real, 500 * w, c.extendedIndexScan)});
        // The XML scan's row estimate is fixed at 2.5 and is not scaled by the copy's weight.
        xmlScan(b, {.predicates = n, .properties = estimate(real, 2.5, c.xmlScan)});

        // Data changes over a table scan of nothing.
        deleteOp(b, {.properties = estimate(real, 10 * w, c.deleteOp)});
        update(b, {.properties = estimate(real, 10 * w, c.update)});
        pipe(b, {.properties = estimate(real, 10 * w, c.pipe)});
        compareExpression(b, {.properties = estimate(real, 10 * w, c.compare)});
        // Scanned::Nothing writes only the column and predicate runs under the four change
        // operators above it.
        tableScan(b, {.object = Scanned::Nothing, .sargablePredicates = n,
                      .residualPredicates = n, .thirdPredicates = n,
                      .properties = estimate(real, 10 * w, c.emptyScan)});

        xandor(b, {.properties = estimate(real, 5 * w, c.xandor)});
        xmlIndexScan(b, {.table = docsTable, .predicates = n,
                         .properties = estimate(real, 8 * w, c.xmlIndexScan)});
        xmlIndexScan(b, {.table = docsTable, .predicates = n,
                         .properties = estimate(real, 8 * w, c.xmlIndexScan)});

        ship(b, {.tables = {remoteTable}, .properties = estimate(real, 700 * w, c.ship)});
        // The remote query trails the copy's CUSTOMER table, while ship and remote data trail
        // RORDERS.
        remoteQuery(b, {.tables = {customerTable}, .properties = estimate(real, 800 * w, c.remoteQuery)});
        remoteData(b, {.tables = {remoteTable}, .properties = estimate(real, 200 * w, c.remoteData)});
    }
}

}  // namespace snap::plan
