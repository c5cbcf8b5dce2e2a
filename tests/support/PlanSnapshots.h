// Writers of whole operator records as an optimizer writes them: fixed
// arguments, a property group with its sub-records, and every argument
// record the operator's reader asks for (tables with their column groups,
// columns, statistics, distribution values, indexes and cluster curves;
// predicates, start and stop keys, order and key columns, dependencies,
// trailing tables). For end-to-end tests, sample plans and benchmarks.
//
// A plan is written in pre-order, each operator followed by its inputs:
//
//   snap::SnapshotBuilder b(snap::Order::Big);
//   snap::plan::statementObjects(b);                     // before any operator
//   snap::plan::returnOp(b, {1});                        // RETURN, one input
//   snap::plan::nestedLoopJoin(b, {});                   // NLJOIN, two inputs
//   snap::plan::tableScan(b, {.table = {.name = "CUSTOMER"}});
//   snap::plan::indexScan(b, {.table = {.name = "ORDERS", .indexes = 3}});
//   std::vector<std::uint8_t> snapshot = b.bytes();
//
// The first member of every operator's description is `inputs`, the number
// of operator records that follow as its inputs; the caller writes exactly
// that many.
//
// Layouts. Records follow the builder's version (b.header.version): fields
// that a version lacks are not written, widths change where the version
// changes them, and an operator whose reader compares its length word gets
// the newest layout the version can hold (64-bit row counts and the trailing
// fields from "09.00.0" on, from "08.01.0" on for FETCH; always for the
// joins, SORT, TQUEUE, TEMP and RIDSCN). A table gets the 136-byte extended
// layout when `extended` is set and the version is "09.01.0" or later.
//
// Names. Tables show their name without the creator; index nodes show the
// index name, which is `indexName(table, k)`: the table's name, "_IX" and k.
// An index scan's index node shows the table's first referenced index
// (`firstReferencedIndex`); a trailing table with a referenced index is
// listed below that index's node, one without alone.
//
// Size. Every count below is written as given, and each record is appended
// once: the bytes grow linearly with the counts. Distribution values are
// distinct strings (table, column and value number), so large tables make
// large string tables. allOperatorsPlan() with Scale{} writes about 55 KB;
// with 100 columns of 20 values per table each copy takes about 1.3 MB, so
// some 75 copies make a plan of 100 MB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/SnapshotBuilder.h"

namespace snap::plan {

// ---- Objects that records name -------------------------------------------------------

// A table record and everything that follows it.
struct TableSpec {
    std::string name = "ORDERS";
    std::string creator = "ADMIN   ";        // padded as written; shown stripped
    std::uint32_t columns = 4;               // column records C1 to Cn
    std::uint32_t columnsWithoutStatistics = 1;  // the last ones have no statistics record
    std::uint32_t valuesPerColumn = 3;       // distribution values of a column with statistics
    std::uint32_t columnGroups = 1;          // groups of two columns (from "08.01.0"), dropped
    std::uint32_t indexes = 3;               // index records
    std::uint32_t unreferencedIndexes = 1;   // the first ones are not used by the plan
    std::uint32_t curvePoints = 3;           // points of each cluster curve; 0: none
    bool extended = true;                    // the 136-byte layout, from "09.01.0"
};

// Name of the k-th (1-based) index of a table.
std::string indexName(const TableSpec& t, std::uint32_t k);
// The index that an index scan over the table shows; empty when the table
// has no referenced index.
std::string firstReferencedIndex(const TableSpec& t);

// The property group of an operator. Its sub-records name the operator's
// table: the one it scans, or its `table` member, else ORDERS.
struct Properties {
    float cardinality = 1200.0f;
    float totalCost = 150.25f;        // the other cost values are parts of it
    std::uint32_t tableNames = 1;     // 0x1002
    std::uint32_t columns = 2;        // 0x1003
    std::uint32_t predicates = 1;     // 0x1004
    std::uint32_t orderColumns = 1;   // 0x1005
    std::uint32_t keys = 1;           // 0x1006
    std::uint32_t dependencies = 1;   // 0x1007
    std::uint32_t columns2 = 1;       // 0x1008
    std::uint32_t buffersUsed = 1;    // 0x1009
    bool nodes = true;                // the node list record (0x100C)
    bool djCost = true;               // the six further costs (0x100D)
};

// Statement-wide objects, written right after the strings: they must come
// before the first operator record.
struct StatementObjects {
    std::uint32_t tablespaces = 2;
    std::uint32_t functions = 1;
    std::uint32_t bufferpools = 1;
};
void statementObjects(SnapshotBuilder& b, const StatementObjects& s = {});

// ---- Scans -------------------------------------------------------------------------------

enum class Scanned { Table, Function, Nothing };

// TBSCAN (0x01): the scanned table, table function or nothing, then its
// column run and three predicate runs (the third from "08.01.0").
struct TableScanSpec {
    std::uint32_t inputs = 0;
    Scanned object = Scanned::Table;
    TableSpec table = {};
    std::string function = "GENROWS";   // Scanned::Function: its name (schema MATHFN)
    std::uint32_t columns = 2;
    std::uint32_t sargablePredicates = 1;  // 0x2009
    std::uint32_t residualPredicates = 1;  // 0x200A
    std::uint32_t thirdPredicates = 1;     // 0x2019
    Properties properties = {};
};
void tableScan(SnapshotBuilder& b, const TableScanSpec& s = {});

// IXSCAN (0x10) and EISCAN (0x0C): the table (required), the column run with
// cluster curves among it, start keys, stop keys and two predicate runs.
struct IndexScanSpec {
    std::uint32_t inputs = 0;
    TableSpec table = {};
    std::string index = {};            // empty: firstReferencedIndex(table)
    std::uint32_t columns = 2;
    std::uint32_t curvesAmongColumns = 1;  // after the first column
    std::uint32_t startKeys = 1;
    std::uint32_t stopKeys = 1;
    std::uint32_t sargablePredicates = 1;  // 0x2009
    std::uint32_t residualPredicates = 1;  // 0x200A
    Properties properties = {};
};
void indexScan(SnapshotBuilder& b, const IndexScanSpec& s = {});
void extendedIndexScan(SnapshotBuilder& b, const IndexScanSpec& s = {});

// XISCAN (0x20): start and stop keys, the table, columns and predicates.
// Its index node is the table's referenced index named `index`; none when
// no referenced index has that name.
struct XmlIndexScanSpec {
    std::uint32_t inputs = 0;
    TableSpec table = {.name = "DOCS"};
    std::string index = {};            // empty: firstReferencedIndex(table)
    std::uint32_t columns = 1;
    std::uint32_t predicates = 1;      // 0x2009
    std::uint32_t startKeys = 1;
    std::uint32_t stopKeys = 1;
    Properties properties = {};
};
void xmlIndexScan(SnapshotBuilder& b, const XmlIndexScanSpec& s = {});

// XSCAN (0x12): XML identifiers, XPaths, predicates and two column runs;
// no operand nodes.
struct XmlScanSpec {
    std::uint32_t inputs = 0;
    std::string table = "DOCS";
    std::uint32_t identifiers = 1;
    std::uint32_t xpaths = 1;
    std::uint32_t predicates = 1;
    std::uint32_t columns = 1;
    std::uint32_t columns2 = 1;
    Properties properties = {};
};
void xmlScan(SnapshotBuilder& b, const XmlScanSpec& s = {});

// FETCH (0x05): the table when `withTable`, then its column run and three
// predicate runs. With `inlineInput` the walk reads the first input before
// the fetch and repeats the table at that input's bottom below the fetch.
struct FetchSpec {
    std::uint32_t inputs = 1;
    bool withTable = true;
    bool inlineInput = false;
    TableSpec table = {};
    std::uint32_t columns = 2;
    std::uint32_t sargablePredicates = 1;
    std::uint32_t residualPredicates = 1;
    std::uint32_t thirdPredicates = 1;  // from "08.01.0"
    Properties properties = {};
};
void fetch(SnapshotBuilder& b, const FetchSpec& s = {});

// RIDSCN (0x1C): a row count.
struct RidScanSpec {
    std::uint32_t inputs = 1;
    std::int64_t rows = 5000000000;
    Properties properties = {};
};
void ridScan(SnapshotBuilder& b, const RidScanSpec& s = {});

// UNION (0x1B), IXAND (0x1A), XANDOR (0x18): inputs and properties only.
struct CombineSpec {
    std::uint32_t inputs = 2;
    Properties properties = {};
};
void unionOp(SnapshotBuilder& b, const CombineSpec& s = {});
void indexAnd(SnapshotBuilder& b, const CombineSpec& s = {});
void xandor(SnapshotBuilder& b, const CombineSpec& s = {});

// ---- Remote data, remote queries, shipping and the plan's root -----------------------

// RPD (0x0E), RQUERY (0x0B), SHIP (0x1E) and RETURN (0x07): texts, then the
// trailing tables after the property group. RETURN in a snapshot up to
// "07.01.0" carries neither texts nor trailing tables.
struct RemoteSpec {
    std::uint32_t inputs = 0;
    std::string server = "REMOTE1";
    std::string statement = "SELECT C1, C2 FROM ADMIN.ORDERS";
    std::vector<TableSpec> tables = {};
    Properties properties = {};
};
void remoteData(SnapshotBuilder& b, const RemoteSpec& s = {});
void remoteQuery(SnapshotBuilder& b, const RemoteSpec& s = {});
void ship(SnapshotBuilder& b, const RemoteSpec& s = {});

struct ReturnSpec {
    std::uint32_t inputs = 1;
    std::string statement = "SELECT * FROM ADMIN.ORDERS";
    std::vector<TableSpec> tables = {};
    Properties properties = {};
};
void returnOp(SnapshotBuilder& b, const ReturnSpec& s = {});

// ---- Joins ------------------------------------------------------------------------------
// Column and predicate texts name `table` (schema ADMIN).

struct NestedLoopJoinSpec {
    std::uint32_t inputs = 2;
    std::string table = "ORDERS";
    std::uint32_t joinPredicates = 1;
    std::uint32_t dependencies = 1;
    Properties properties = {};
};
void nestedLoopJoin(SnapshotBuilder& b, const NestedLoopJoinSpec& s = {});

struct MergeJoinSpec {
    std::uint32_t inputs = 2;
    std::string table = "ORDERS";
    std::uint32_t joinPredicates = 1;
    std::uint32_t outerOrderColumns = 1;
    std::uint32_t innerOrderColumns = 1;
    std::uint32_t residualPredicates = 1;
    std::uint32_t dependencies = 1;
    Properties properties = {};
};
void mergeJoin(SnapshotBuilder& b, const MergeJoinSpec& s = {});

struct HashJoinSpec {
    std::uint32_t inputs = 2;
    std::string table = "ORDERS";
    std::uint32_t joinPredicates = 1;
    std::uint32_t residualPredicates = 1;
    Properties properties = {};
};
void hashJoin(SnapshotBuilder& b, const HashJoinSpec& s = {});

// ---- Other operators ----------------------------------------------------------------------

struct SortSpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::uint32_t orderColumns = 2;  // 0x2008
    std::uint16_t columns = 3;       // 0x2017
    Properties properties = {};
};
void sort(SnapshotBuilder& b, const SortSpec& s = {});

struct TableQueueSpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::uint32_t columns = 2;       // 0x2017
    std::uint32_t orderColumns = 1;  // 0x2008
    Properties properties = {};
};
void tableQueue(SnapshotBuilder& b, const TableQueueSpec& s = {});

// TEMP (0x14) definition, registered under `id`; later references to it
// (snap::tempReference, OperatorSnapshots.h) share its node.
struct TempSpec {
    std::uint32_t inputs = 1;
    std::uint32_t id = 1;
    std::string table = "ORDERS";
    std::uint32_t columns = 2;
    Properties properties = {};
};
void temp(SnapshotBuilder& b, const TempSpec& s = {});

struct GroupBySpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::uint32_t keyColumns = 2;
    std::uint32_t dependencies = 1;
    Properties properties = {};
};
void groupBy(SnapshotBuilder& b, const GroupBySpec& s = {});

struct UniqueSpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::uint32_t keyColumns = 2;
    Properties properties = {};
};
void unique(SnapshotBuilder& b, const UniqueSpec& s = {});

struct FilterSpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::uint32_t residualPredicates = 1;  // 0x200A
    std::uint32_t filterPredicates = 1;    // 0x2012
    Properties properties = {};
};
void filter(SnapshotBuilder& b, const FilterSpec& s = {});

// CMPEXP (0x15).
struct CompareSpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::uint32_t dependencies = 1;
    Properties properties = {};
};
void compareExpression(SnapshotBuilder& b, const CompareSpec& s = {});

// INSERT (0x06), UPDATE (0x17), DELETE (0x13) and PIPE (0x16): the target
// table's name record.
struct ChangeSpec {
    std::uint32_t inputs = 1;
    std::string table = "ORDERS";
    std::string creator = "ADMIN   ";
    Properties properties = {};
};
void insert(SnapshotBuilder& b, const ChangeSpec& s = {});
void update(SnapshotBuilder& b, const ChangeSpec& s = {});
void deleteOp(SnapshotBuilder& b, const ChangeSpec& s = {});
void pipe(SnapshotBuilder& b, const ChangeSpec& s = {});

// ---- Whole plans --------------------------------------------------------------------------

// Record types of the 28 operators, in type order.
inline constexpr std::uint16_t kOperatorTypes[28] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0E, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1E, 0x20};

// A plan built around one operator of the given type, as an optimizer
// would place it: statement objects, RETURN over the operator over its
// usual inputs. False (nothing written) for a type that is no operator.
bool samplePlan(SnapshotBuilder& b, std::uint16_t type);

// Sizes of allOperatorsPlan(). Each copy is the whole tree below the top
// UNION once more, with tables of its own names (suffix "_2", "_3", ...).
struct Scale {
    std::uint32_t copies = 1;
    std::uint32_t columns = 4;           // of every table
    std::uint32_t valuesPerColumn = 3;
    // Indexes of every table; of two or more, the first is not referenced.
    std::uint32_t indexes = 3;
    std::uint32_t curvePoints = 3;
    std::uint32_t predicates = 1;        // of every predicate run
    // Estimates as a real plan has them (below); otherwise every operator
    // estimates 1200 rows at a cost of 150.25.
    bool realEstimates = false;
};

// One plan that uses all 28 operator types: RETURN (with a trailing table)
// over INSERT, UNIQUE, TQUEUE and a UNION of seven branches per copy that
// hold the other 23 (among them a TEMP result that a merge join reads twice,
// a table scan of a table function and one of nothing, and a fetch over a
// row-identifier scan over an index ANDing).
//
// With realEstimates, estimates are those of a real plan: every operator's
// cost includes the cost of its inputs (the temporary result read twice
// counts once), and the copies differ in weight, most of them cheap and a
// few costing tens of times more, so that a handful of branches carry most
// of the cost.
void allOperatorsPlan(SnapshotBuilder& b, const Scale& scale = {});

// Generated plans of the sizes people read with the tool: "1MB" (about
// 1 MB, some 400 operators) and "10MB" (about 10 MB, some 1,800 operators).
struct GeneratedPlan {
    const char* label;
    Scale scale;
};
inline constexpr GeneratedPlan kGeneratedPlans[] = {
    {"1MB", {.copies = 15, .columns = 7, .valuesPerColumn = 5, .indexes = 3,
             .curvePoints = 3, .predicates = 1, .realEstimates = true}},
    {"10MB", {.copies = 70, .columns = 19, .valuesPerColumn = 8, .indexes = 4,
              .curvePoints = 3, .predicates = 1, .realEstimates = true}},
};

}  // namespace snap::plan
