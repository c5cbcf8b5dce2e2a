// Writes the sample snapshots of samples/ with the snapshot builder.
//
//   make_samples DIRECTORY
//
// Every sample is built from the plan described next to its writer below;
// the output is the same on every run and every host, so the files in
// samples/ can be regenerated and compared byte for byte.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/OperatorSnapshots.h"
#include "support/SnapshotBuilder.h"

namespace {

using snap::SnapshotBuilder;
using snap::Values;

// ---- Record writers ---------------------------------------------------------------------
//
// Version rules follow the reader: a few fields exist only from a version
// on, and the row counts are 64-bit from "09.00.0" on.

constexpr std::uint16_t kReturn = 0x07, kSort = 0x11, kHashJoin = 0x0A, kNestedLoop = 0x02,
                        kTableScan = 0x01, kFetch = 0x05, kIndexScan = 0x10, kTemp = 0x14,
                        kGroupBy = 0x19, kUnion = 0x1B, kFilter = 0x04;

bool atLeast(const SnapshotBuilder& b, const char* version) { return b.header.version >= version; }
bool wide(const SnapshotBuilder& b) { return atLeast(b, "09.00.0"); }

void rowCount(const SnapshotBuilder& b, Values& v, std::int64_t value) {
    if (wide(b)) {
        v.i64(value);
    } else {
        v.i32(static_cast<std::int32_t>(value));
    }
}

// Estimates of one operator: output rows, total, CPU and I/O cost.
snap::PropertyValues estimates(float rows, float total, float cpu, float io) {
    snap::PropertyValues v;
    v.cardinality = rows;
    v.estimate1 = 0.0f;
    v.estimate2 = 0.0f;
    v.int5 = 0;
    v.cost[0] = total;
    v.cost[1] = cpu;
    v.cost[2] = io;
    v.cost[3] = total;
    v.cost[4] = io;
    v.cost[5] = 0.0f;
    v.cost[6] = 0.0f;
    return v;
}

struct Column {
    std::string name;
    std::int32_t number;
};

struct Index {
    std::string name;
    bool usedByPlan;  // the index an index scan of this table takes
};

struct Table {
    std::string schema;
    std::string name;
    std::int64_t rows;
    std::int64_t pages;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

// An index record in the layout of "09.07.0" (the only one these samples
// write indexes in), without cluster curves.
void indexRecord(SnapshotBuilder& b, const Table& t, const Index& x) {
    Values r = b.values();
    r.u32(b.str(x.name)).u32(b.str(t.schema)).u8('U').u8(x.usedByPlan ? 1 : 0).u8(0).u8(0);
    r.i32(2).i64(t.pages / 4).i32(1).i64(t.rows).i64(t.rows).i32(0).f64(0.95);
    r.u32(b.str("2024-03-01-10.00.00.000000")).u32(b.str("2024-03-02-02.00.00.000000")).u64(1);
    for (int i = 0; i < 4; ++i) r.i64(0);
    for (int i = 0; i < 6; ++i) r.f64(0);
    for (int i = 0; i < 3; ++i) r.i64(0);
    r.i32(0).f64(0).f64(0).u8(0);
    snap::argumentRecord(b, 0x2005, r);
}

// A table record (type 0x2010 for a scanned table) with its columns (no
// statistics) and indexes.
void tableRecord(SnapshotBuilder& b, const Table& t, std::uint16_t type = 0x2010) {
    Values body = b.values();
    body.u32(b.str(t.name)).u32(b.str(t.schema)).i32(static_cast<std::int32_t>(t.columns.size()));
    rowCount(b, body, t.pages);
    rowCount(b, body, t.pages);
    rowCount(b, body, t.rows);
    rowCount(b, body, 0);
    body.i32(64).u8(0);
    body.u32(b.str("2024-03-01-10.00.00.000000")).u32(b.str("2024-03-02-02.00.00.000000"));
    body.u32(b.str("TS_DATA")).u32(b.str("TS_INDEX")).u32(0);
    body.u32(static_cast<std::uint32_t>(t.columns.size())).u32(0);
    body.u32(static_cast<std::uint32_t>(t.indexes.size()));
    if (atLeast(b, "07.01.0")) body.u8('N');
    if (atLeast(b, "08.01.0")) {
        rowCount(b, body, 0);  // active blocks
        body.u32(0);           // column groups
    }
    if (atLeast(b, "09.01.0")) body.i32(0);
    snap::argumentRecord(b, type, body);

    for (const Column& c : t.columns) {
        snap::argumentRecord(b, 0x2008, snap::columnRecord(b, {c.number, c.name, t.name, t.schema}));
    }
    for (const Index& x : t.indexes) indexRecord(b, t, x);
}

void columnArgument(SnapshotBuilder& b, std::uint16_t type, const Table& t, const Column& c,
                    std::uint8_t direction = 'A') {
    snap::argumentRecord(b, type, snap::columnRecord(b, {c.number, c.name, t.name, t.schema, direction}));
}

void predicate(SnapshotBuilder& b, std::uint16_t type, std::uint32_t number, double selectivity,
               const std::string& text) {
    snap::argumentRecord(b, type, snap::predicateRecord(b, number, selectivity, text));
}

// A start or stop key of an index scan on one column.
void keyPredicate(SnapshotBuilder& b, std::uint16_t type, const Table& t, const Column& c,
                  char comparison, double selectivity, const std::string& text) {
    Values body = b.values();
    body.u16(0).i16(1).u32(b.str(c.name)).u32(b.str(t.name)).u32(b.str(t.schema));
    body.u8(static_cast<std::uint8_t>(comparison)).u32(0).u32(0);
    body.i32(0).f64(selectivity).u32(b.str(text));
    snap::argumentRecord(b, type, body);
}

// RETURN: after "07.01.0" three texts, the first the statement, and no
// trailing tables.
void returnOperator(SnapshotBuilder& b, const snap::PropertyValues& v, const std::string& statement) {
    Values fixed = b.values();
    if (b.header.version > "07.01.0") fixed.u32(b.str(statement)).u32(0).u32(0).u32(0);
    snap::operatorRecord(b, kReturn, 1, fixed);
    snap::propertyGroup(b, v);
}

// SORT on the given order columns, newest layout.
void sortOperator(SnapshotBuilder& b, const snap::PropertyValues& v, const Table& t,
                  const std::vector<std::pair<Column, std::uint8_t>>& order) {
    Values fixed = b.values();
    fixed.u8(0).u8(1);
    rowCount(b, fixed, static_cast<std::int64_t>(v.cardinality));
    fixed.i32(0).u16(0).u16(0).u32(static_cast<std::uint32_t>(order.size())).u16(0).u8(0).u32(0);
    snap::operatorRecord(b, kSort, 1, fixed);
    snap::propertyGroup(b, v);
    for (const auto& [column, direction] : order) columnArgument(b, 0x2008, t, column, direction);
}

void nestedLoopJoin(SnapshotBuilder& b, const snap::PropertyValues& v, const std::string& join) {
    snap::operatorRecord(b, kNestedLoop, 2, b.values().u8(0).u16(0).i64(0).i64(0).u32(1).u32(0));
    snap::propertyGroup(b, v);
    predicate(b, 0x200D, 2, 0.025, join);
}

void hashJoin(SnapshotBuilder& b, const snap::PropertyValues& v, const std::string& join) {
    snap::operatorRecord(b, kHashJoin, 2, b.values().u8(0).u16(0).u32(4096).u32(1).u32(0).u32(0));
    snap::propertyGroup(b, v);
    predicate(b, 0x200D, 3, 0.002, join);
}

// A table scan of a table, or of the temporary table below it when table
// is null. Locks on a table: intent share on the table, next-key share on
// its rows. The newest layout (64-bit row count and three more fields) is
// written from "09.07.0" on; the length word tells the reader which it is.
struct ScanPredicate {
    std::uint32_t number;
    double selectivity;
    std::string text;
};

void tableScan(SnapshotBuilder& b, const snap::PropertyValues& v, const Table* table,
               std::uint32_t inputs, const std::vector<ScanPredicate>& sargable) {
    const bool newest = atLeast(b, "09.07.0");
    const std::size_t columns = table != nullptr ? table->columns.size() : 0;
    Values f = b.values();
    f.i32(0).i16(table != nullptr ? 1 : -1).i16(table != nullptr ? 1 : -1);
    const std::int64_t rows = table != nullptr ? table->rows : 0;
    if (newest) {
        f.i64(rows);
    } else {
        f.i32(static_cast<std::int32_t>(rows));
    }
    f.u8(0).u8(0).u16(0).u16(0).i32(0);
    f.u32(static_cast<std::uint32_t>(columns)).u32(static_cast<std::uint32_t>(sargable.size())).u32(0);
    if (atLeast(b, "07.01.0")) f.u8(0).u8(0);
    if (atLeast(b, "08.01.0")) f.u32(0).i16(-1);
    if (atLeast(b, "09.00.0")) f.i16(-1);
    if (newest) f.u32(0).u8(0).u32(0);
    snap::operatorRecord(b, kTableScan, inputs, f);
    snap::propertyGroup(b, v);
    if (table == nullptr) return;
    tableRecord(b, *table);
    for (const Column& c : table->columns) columnArgument(b, 0x2008, *table, c);
    for (const ScanPredicate& p : sargable) predicate(b, 0x2009, p.number, p.selectivity, p.text);
}

// An index scan ("09.07.0" layout) with one column equal to a value as its
// start and stop key.
void indexScan(SnapshotBuilder& b, const snap::PropertyValues& v, const Table& t,
               const std::string& index, const Column& key, const std::string& keyText) {
    Values f = b.values();
    f.i32(0).i16(1).i16(1).i64(t.rows);
    f.u32(b.str(index)).u32(b.str(t.schema)).u16(0).u16(0).i32(0);
    f.u32(1).u32(0).u32(1).u32(1).u32(0);  // columns, predicates, start keys, stop keys, predicates
    f.u8(0).u8(0).u8(0).i16(-1).i16(-1).u32(0).u8(0).u32(0);
    snap::operatorRecord(b, kIndexScan, 0, f);
    snap::propertyGroup(b, v);
    tableRecord(b, t);
    columnArgument(b, 0x2008, t, key);
    keyPredicate(b, 0x200B, t, key, '=', 0.001, keyText);
    keyPredicate(b, 0x200C, t, key, '=', 0.001, keyText);
}

// A fetch of the rows of a table that its input names by row identifier.
// With inlineInput the input is the fetch's own index scan and the fetch
// carries no table record of its own.
void fetch(SnapshotBuilder& b, const snap::PropertyValues& v, const Table& t, bool inlineInput,
           const std::vector<Column>& columns) {
    Values f = b.values();
    f.i32(0).i16(1).i16(1).i64(t.rows).u8(inlineInput ? 0 : 1).u8(inlineInput ? 1 : 0).u32(0);
    f.u32(static_cast<std::uint32_t>(columns.size())).u32(0).u32(0);
    f.u8(0).u8(0).u32(0).i16(-1).i16(-1);
    snap::operatorRecord(b, kFetch, 1, f);
    snap::propertyGroup(b, v);
    if (!inlineInput) tableRecord(b, t);
    for (const Column& c : columns) columnArgument(b, 0x2008, t, c);
}

// A temporary table defined here (id), newest layout, with its columns.
void tempDefinition(SnapshotBuilder& b, const snap::PropertyValues& v, std::uint32_t id,
                    const Table& t, const std::vector<Column>& columns) {
    snap::OperatorOptions o;
    o.id1 = id;
    snap::operatorRecord(b, kTemp, 1,
                         b.values().u8(0).u8(0).u8(0).u32(static_cast<std::uint32_t>(columns.size())).u8(0).u32(0),
                         o);
    snap::propertyGroup(b, v);
    for (const Column& c : columns) columnArgument(b, 0x2008, t, c);
}

void groupBy(SnapshotBuilder& b, const snap::PropertyValues& v, const Table& t, const Column& key) {
    snap::operatorRecord(b, kGroupBy, 1, b.values().u8(0).u8(0).u16(0).u32(1).u32(0));
    snap::propertyGroup(b, v);
    columnArgument(b, 0x2008, t, key);
}

void filter(SnapshotBuilder& b, const snap::PropertyValues& v, std::uint32_t number,
            double selectivity, const std::string& text) {
    snap::operatorRecord(b, kFilter, 1, b.values().u32(1).u32(0));
    snap::propertyGroup(b, v);
    predicate(b, 0x200A, number, selectivity, text);
}

// Statement-wide objects: two table spaces and a buffer pool.
void statementObjects(SnapshotBuilder& b) {
    b.record(0x2002, b.values().u32(b.str("TS_DATA")).f32(7.5f).f32(0.9f).i32(32).i32(16).u8(1).u32(0).i32(0));
    b.record(0x2002, b.values().u32(b.str("TS_INDEX")).f32(7.5f).f32(0.9f).i32(32).i32(16).u8(1).u32(0).i32(0));
    b.record(0x2016, b.values().u32(b.str("DEFAULTBP")).u32(b.str("")).i32(1000).i32(4096).i32(0));
}

// ---- The sample plans -------------------------------------------------------------------

const Table kCustomers{"SHOP", "CUSTOMERS", 2000, 80,
                       {{"ID", 1}, {"NAME", 2}, {"REGION", 3}}, {{"CUSTOMERS_PK", false}}};
const Table kOrders{"SHOP", "ORDERS", 60000, 1500,
                    {{"ID", 1}, {"CUSTOMER_ID", 2}, {"PRODUCT_ID", 3}, {"AMOUNT", 4}},
                    {{"ORDERS_PK", false}, {"ORDERS_CUSTOMER_IX", true}}};
const Table kProducts{"SHOP", "PRODUCTS", 500, 20, {{"ID", 1}, {"TITLE", 2}}, {{"PRODUCTS_PK", true}}};

// SELECT C.NAME, O.AMOUNT, P.TITLE
//   FROM SHOP.CUSTOMERS C, SHOP.ORDERS O, SHOP.PRODUCTS P
//  WHERE C.REGION = 'EU' AND O.CUSTOMER_ID = C.ID AND O.PRODUCT_ID = P.ID
//  ORDER BY C.NAME
//
//   RETURN
//    SORT (C.NAME)
//     HSJOIN (O.PRODUCT_ID = P.ID)
//      NLJOIN (O.CUSTOMER_ID = C.ID)
//       TBSCAN CUSTOMERS (C.REGION = 'EU')
//       FETCH ORDERS
//        IXSCAN ORDERS_CUSTOMER_IX (CUSTOMER_ID = C.ID)
//      IXSCAN PRODUCTS_PK
void threeTableJoin(SnapshotBuilder& b) {
    statementObjects(b);
    returnOperator(b, estimates(1200, 412.5f, 96.0f, 310.0f),
                   "SELECT C.NAME, O.AMOUNT, P.TITLE FROM SHOP.CUSTOMERS C, SHOP.ORDERS O, SHOP.PRODUCTS P "
                   "WHERE C.REGION = 'EU' AND O.CUSTOMER_ID = C.ID AND O.PRODUCT_ID = P.ID ORDER BY C.NAME");
    sortOperator(b, estimates(1200, 405.25f, 90.0f, 310.0f), kCustomers, {{kCustomers.columns[1], 'A'}});
    hashJoin(b, estimates(1200, 380.75f, 70.0f, 310.0f), "Q2.PRODUCT_ID = Q3.ID");
    nestedLoopJoin(b, estimates(1200, 330.5f, 55.0f, 275.0f), "Q2.CUSTOMER_ID = Q1.ID");
    tableScan(b, estimates(40, 42.5f, 12.0f, 30.0f), &kCustomers, 0, {{1, 0.02, "Q1.REGION = 'EU'"}});
    fetch(b, estimates(30, 7.25f, 1.0f, 6.0f), kOrders, false,
          {kOrders.columns[2], kOrders.columns[3]});
    indexScan(b, estimates(30, 3.5f, 0.5f, 3.0f), kOrders, "ORDERS_CUSTOMER_IX",
              kOrders.columns[1], "Q2.CUSTOMER_ID = Q1.ID");
    indexScan(b, estimates(500, 35.0f, 5.0f, 30.0f), kProducts, "PRODUCTS_PK", kProducts.columns[0],
              "Q3.ID = Q2.PRODUCT_ID");
}

const Table kSales{"SHOP", "SALES", 100000, 2500,
                   {{"REGION", 1}, {"AMOUNT", 2}}, {}};
// A grouped result computed once into a temporary table and read twice:
//
//   RETURN
//    UNION
//     TBSCAN            (reads the temporary table)
//      TEMP #1          (defined here)
//       GRPBY (REGION)
//        TBSCAN SALES
//     FILTER (TOTAL > 1000)
//      TEMP #1          (the same node again)
void sharedTemp(SnapshotBuilder& b) {
    statementObjects(b);
    returnOperator(b, estimates(12, 2650.0f, 400.0f, 2250.0f),
                   "WITH T AS (SELECT REGION, SUM(AMOUNT) AS TOTAL FROM SHOP.SALES GROUP BY REGION) "
                   "SELECT * FROM T UNION ALL SELECT * FROM T WHERE TOTAL > 1000");
    snap::simpleOperator(b, kUnion, 2, estimates(12, 2649.0f, 399.0f, 2250.0f));
    tableScan(b, estimates(8, 2600.0f, 380.0f, 2220.0f), nullptr, 1, {});
    tempDefinition(b, estimates(8, 2590.0f, 375.0f, 2215.0f), 1, kSales, {kSales.columns[0], kSales.columns[1]});
    groupBy(b, estimates(8, 2580.0f, 370.0f, 2210.0f), kSales, kSales.columns[0]);
    tableScan(b, estimates(100000, 2500.0f, 300.0f, 2200.0f), &kSales, 0, {});
    filter(b, estimates(4, 2595.0f, 376.0f, 2215.0f), 1, 0.5, "Q4.TOTAL > 1000");
    snap::tempReference(b, 1);
}

// A fetch whose index scan is written inline, right after the fetch:
//
//   RETURN
//    FETCH ORDERS (inline)
//     IXSCAN ORDERS_CUSTOMER_IX (CUSTOMER_ID = 42)
//     ORDERS            (the table at the bottom of the index scan, again)
void fetchInline(SnapshotBuilder& b) {
    statementObjects(b);
    returnOperator(b, estimates(30, 7.5f, 1.25f, 6.0f),
                   "SELECT AMOUNT FROM SHOP.ORDERS WHERE CUSTOMER_ID = 42");
    fetch(b, estimates(30, 7.25f, 1.0f, 6.0f), kOrders, true, {kOrders.columns[3]});
    indexScan(b, estimates(30, 3.5f, 0.5f, 3.0f), kOrders, "ORDERS_CUSTOMER_IX", kOrders.columns[1],
              "Q1.CUSTOMER_ID = 42");
}

const Table kStaff{"HR", "STAFF", 350, 12, {{"ID", 1}, {"DEPT", 2}, {"SALARY", 3}}, {}};
const Table kDepartments{"HR", "DEPARTMENTS", 25, 1, {{"ID", 1}, {"NAME", 2}}, {}};

// A plan written by an older release: 32-bit row counts, 16-bit column
// numbers and the shorter table-scan layout.
//
//   RETURN
//    SORT (D.NAME)
//     NLJOIN (S.DEPT = D.ID)
//      TBSCAN DEPARTMENTS
//      TBSCAN STAFF (S.SALARY > 50000)
void olderVersion(SnapshotBuilder& b) {
    b.header.version = "08.01.0";
    b.header.headerLength = 58;
    b.header.machineClass = "AIX64";
    statementObjects(b);
    returnOperator(b, estimates(120, 95.5f, 20.0f, 75.0f),
                   "SELECT D.NAME, S.ID FROM HR.STAFF S, HR.DEPARTMENTS D WHERE S.DEPT = D.ID AND "
                   "S.SALARY > 50000 ORDER BY D.NAME DESC");
    sortOperator(b, estimates(120, 94.0f, 19.0f, 75.0f), kDepartments, {{kDepartments.columns[1], 'D'}});
    nestedLoopJoin(b, estimates(120, 90.25f, 15.0f, 75.0f), "Q1.DEPT = Q2.ID");
    tableScan(b, estimates(25, 5.0f, 1.0f, 4.0f), &kDepartments, 0, {});
    tableScan(b, estimates(5, 3.25f, 0.25f, 3.0f), &kStaff, 0, {{1, 0.3, "Q1.SALARY > 50000"}});
}

struct Sample {
    const char* file;
    snap::Order order;
    void (*write)(SnapshotBuilder&);
};

const Sample kSamples[] = {
    {"three-table-join.snap", snap::Order::Little, threeTableJoin},
    {"shared-temp.snap", snap::Order::Little, sharedTemp},
    {"fetch-inline.snap", snap::Order::Little, fetchInline},
    {"big-endian.snap", snap::Order::Big, threeTableJoin},
    {"older-version.snap", snap::Order::Little, olderVersion},
};

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "make_samples: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: make_samples DIRECTORY\n"
                     "Writes the sample snapshots into DIRECTORY (which must exist).\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string directory = argv[1];
    for (const Sample& s : kSamples) {
        SnapshotBuilder b(s.order);
        s.write(b);
        const std::string path = directory + "/" + s.file;
        if (!writeFile(path, b.bytes())) return 1;
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
