// Readers of the data-change and pipe operators (target table and its name
// rule) and of the remote query, ship and return operators (fixed arguments
// by version, trailing tables with their index-or-table children, and the
// operator that stays stored when a trailing table is broken).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Operand.h"
#include "model/Operator.h"
#include "model/PlanOwner.h"
#include "stream/OperatorReaders.h"
#include "stream/SetupRecords.h"
#include "support/ExpectedBytes.h"
#include "support/FlatReader.h"
#include "support/OperatorSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

namespace {

using snap::SnapshotBuilder;
using snap::Values;
using Bytes = std::vector<unsigned char>;
using ReaderFn = void (*)(QLStream&, Operator**, unsigned int*, jdbcCorvaneAnchor&);

constexpr std::uint16_t kTrailingTable = 0x2018;
constexpr std::uint16_t kScannedTable = 0x2010;
constexpr std::uint32_t kSentinelId = 4242;

// A record header after the operator's last record: where the walk reads
// the first input's record.
void sentinel(SnapshotBuilder& b) {
    snap::RecordHeader h;
    h.cls = 1;
    h.type = 0x1B;
    h.id1 = kSentinelId;
    b.record(h, b.values().u32(0));
}

// ---- Flat records ----------------------------------------------------------------

// Decodes flat record bytes: little-endian integers, texts as a length 2n
// and n UCS-2 units (ASCII expected). A read past the end sets overrun().
using Reader = snap::FlatReader;

using snap::Expect;

// The operator's input-arguments part, read from its flat record: after the
// node part, the cost and the property (stepped over by their length
// fields), up to the four closing zero bytes.
Bytes inputArgs(Operator& op) {
    const int total = op.createFlatDetails();
    Reader r(op.getBuffer(), total);
    EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(total - 4));
    r.nodePart();
    r.skip(static_cast<int>(r.u32()));  // cost
    r.skip(static_cast<int>(r.u32()));  // property
    Bytes args = r.rest(total - 4);
    EXPECT_FALSE(r.overrun());
    return args;
}

// Runs a reader over the first operator record of a snapshot. The operator
// goes to the runner's owner, as the walk would hand it over.
struct ReaderRun {
    explicit ReaderRun(SnapshotBuilder& b) : stream(b) {
        EXPECT_FALSE(stream.anchor.hasError());
        sqlnx_rec_header h;
        *stream.in >> h;
    }
    void read(ReaderFn reader) {
        reader(*stream.in, &op, &inputs, stream.anchor);
        stream.owner.adopt(op);
    }
    // Whether the stream stands at the record that follows the operator.
    bool atSentinel() {
        sqlnx_rec_header h;
        *stream.in >> h;
        return !stream.in->failed() && h.id1 == kSentinelId;
    }
    snap::OperatorStream stream;
    Operator* op = nullptr;
    unsigned int inputs = 0;
};

// ---- Data-change and pipe operators ------------------------------------------------

TEST(ChangeReaders, TargetNamesArgumentsAndBrokenTargets) {
    struct Case {
        const char* label;
        ReaderFn reader;
        std::uint16_t opType;
        std::optional<std::uint8_t> pipeByte;  // the pipe's fixed argument
        std::string table, creator;
        std::uint16_t argType;        // 0x2006 expected
        bool cutShort;                // the table-name record ends with the bytes
        const char* typeName;         // null: no operator
        Bytes args;
    };
    const std::string admin = "ADMIN   ";
    const Case cases[] = {
        {"delete of cse", read_delete_op, 0x13, {}, "cse", admin, 0x2006, false, "DELETE",
         Expect().text("cse").withLength()},
        {"delete of ADMIN.T1", read_delete_op, 0x13, {}, "T1", admin, 0x2006, false, "DELETE",
         Expect().text("ADMIN.T1").withLength()},
        {"delete of dt", read_delete_op, 0x13, {}, "dt", admin, 0x2006, false, "DELETE",
         Expect().text("dt").withLength()},
        {"insert", read_insert_op, 0x06, {}, "T1", admin, 0x2006, false, "INSERT",
         Expect().text("ADMIN.T1").withLength()},
        {"update", read_update_op, 0x17, {}, "T1", " ADMIN ", 0x2006, false, "UPDATE",
         Expect().text("ADMIN.T1").withLength()},
        {"pipe names the table alone", read_pipe_op, 0x16, 250, "T1", admin, 0x2006, false,
         "PIPE  ", Expect().u32(250).text("T1").withLength()},
        {"pipe of cse", read_pipe_op, 0x16, 3, "cse", admin, 0x2006, false, "PIPE  ",
         Expect().u32(3).text("cse").withLength()},
        {"delete whose target header has another type", read_delete_op, 0x13, {}, "T1", admin,
         kScannedTable, false, nullptr, {}},
        {"insert whose target record is cut short", read_insert_op, 0x06, {}, "T1", admin,
         0x2006, true, nullptr, {}},
        {"pipe whose target header has another type", read_pipe_op, 0x16, 1, "T1", admin,
         0x2011, false, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SnapshotBuilder b(snap::Order::Big);
        Values fixed = b.values();
        if (c.pipeByte) fixed.u8(*c.pipeByte);
        snap::operatorRecord(b, c.opType, 2, fixed);
        snap::propertyGroup(b);
        if (c.cutShort) {
            snap::RecordHeader h;
            h.type = c.argType;
            b.record(h, b.values().u32(b.str(c.table)));  // the creator is missing
        } else {
            snap::argumentRecord(b, c.argType, snap::tableNameRecord(b, c.table, c.creator));
            sentinel(b);
        }

        ReaderRun run(b);
        run.read(c.reader);
        EXPECT_EQ(run.inputs, 2u);
        if (c.typeName == nullptr) {
            EXPECT_EQ(run.op, nullptr);
            EXPECT_STREQ(run.stream.anchor.text(), "SNAPSHOT_CORRUPTED");
            continue;
        }
        ASSERT_NE(run.op, nullptr);
        EXPECT_FALSE(run.stream.anchor.hasError());
        EXPECT_STREQ(run.op->getName().contents(), c.typeName);
        EXPECT_EQ(run.op->getXnumChildren(), 2u);
        EXPECT_EQ(run.op->getCost(), run.op->getProperty()->getCost());
        EXPECT_EQ(run.op->getCost()->getTotalCostValue(), 100.0f);
        EXPECT_EQ(run.op->getProperty()->getCardinalityValue(), 250.0);
        EXPECT_EQ(run.op->getChildren().count, 0);
        EXPECT_EQ(inputArgs(*run.op), c.args);
        EXPECT_TRUE(run.atSentinel());
    }
}

// ---- Remote query, ship and return -------------------------------------------------

struct IndexDef {
    std::string name;
    bool referenced;
};

struct TableDef {
    std::string name;
    std::vector<IndexDef> indexes;
    std::uint16_t type = kTrailingTable;
};

// A trailing table in the "09.07.0" layout: the table record (no columns,
// no column groups) and its index records, without cluster curves.
void trailingTable(SnapshotBuilder& b, const TableDef& t) {
    Values table = b.values();
    table.u32(b.str(t.name)).u32(b.str("ADMIN")).i32(2);
    table.i64(10).i64(11).i64(12).i64(13).i32(40).u8(0);
    table.u32(0).u32(0).u32(0).u32(0).u32(0);
    table.u32(0).u32(0).u32(static_cast<std::uint32_t>(t.indexes.size()));
    table.u8('1').i64(0).u32(0).i32(0);
    snap::RecordHeader h;
    h.type = t.type;
    b.record(h, table);
    for (const IndexDef& index : t.indexes) {
        Values r = b.values();
        r.u32(b.str(index.name)).u32(b.str("ADMIN")).u8('U').u8(index.referenced ? 1 : 0);
        r.u8(0).u8(0);  // flag byte B, no first cluster curve
        r.i32(4).i64(5).i32(6).i64(7).i64(8).i32(9).f64(0.5);
        r.u32(0).u32(0).u64(1);
        r.i64(13).i64(14).i64(15).i64(16);
        for (int i = 0; i < 6; ++i) r.f64(0.25);
        r.i64(23).i64(24).i64(25).i32(26).f64(0.75).f64(0.125).u8(0);
        snap::argumentRecord(b, 0x2005, r);
    }
}

// An operand child as the test expects it: its node type and name, and
// for an index node the table below it.
struct ExpectedChild {
    char type;
    std::string name;
    std::string table;  // index nodes only
};

// The table in an index node's record, after its node part.
std::string indexRecordTable(QLxNode& node) {
    const int total = node.createFlatDetails();
    Reader r(node.getBuffer(), total);
    r.u32();
    r.nodePart();
    std::string table = r.text();
    EXPECT_FALSE(r.overrun());
    return table;
}

void expectChildren(QLxNode& op, const std::vector<ExpectedChild>& expected) {
    const QLSequence& children = op.getChildren();
    ASSERT_EQ(children.count, static_cast<std::int64_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "child " << i + 1);
        auto* child = static_cast<QLxNode*>(children.elementAtPosition(static_cast<int>(i) + 1));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getNodeType(), expected[i].type);
        EXPECT_STREQ(child->getName().contents(), expected[i].name.c_str());
        if (expected[i].type != 'I') {
            EXPECT_EQ(child->getChildren().count, 0);
            continue;
        }
        EXPECT_EQ(child->getXnumChildren(), 1u);
        ASSERT_EQ(child->getChildren().count, 1);
        auto* table = static_cast<QLxNode*>(child->getChildren().elementAtPosition(1));
        EXPECT_EQ(table->getNodeType(), 'T');
        EXPECT_STREQ(table->getName().contents(), expected[i].table.c_str());
        EXPECT_EQ(indexRecordTable(*child), expected[i].table);
    }
}

// How a case writes its fixed arguments; n is the trailing-table count.
using Fixed = Values (*)(SnapshotBuilder&, std::uint32_t n);

Values rqueryArgs(SnapshotBuilder& b, std::uint32_t n) {
    return b.values().u32(b.str("SRV1")).u32(b.str("SELECT 1")).u32(b.str("Q3")).u8(1).u8(200).u32(n);
}
Values shipArgs(SnapshotBuilder& b, std::uint32_t n) {
    return b.values().u32(b.str("A")).u32(b.str("B")).u32(b.str("C")).u32(b.str("D")).u8(7).u8(255).u32(n);
}
// t1, t2, the count, then t3.
Values returnArgs(SnapshotBuilder& b, std::uint32_t n) {
    return b.values().u32(b.str("X")).u32(b.str("Y")).u32(n).u32(b.str("Z"));
}
Values returnEmptyTexts(SnapshotBuilder& b, std::uint32_t n) {
    return b.values().u32(0).u32(0).u32(n).u32(0);
}
Values noFixedArgs(SnapshotBuilder& b, std::uint32_t) { return b.values(); }

TEST(RemoteReaders, FixedArgumentsTrailingTablesAndBrokenTables) {
    const Bytes rqueryBytes = Expect().text("SRV1").text("SELECT 1").text("Q3").u32(1).u32(200).withLength();
    const Bytes shipBytes = Expect().text("A").text("B").text("C").text("D").u32(7).u32(255).withLength();
    const Bytes returnBytes = Expect().text("X").text("Y").text("Z").withLength();
    const Bytes threeEmpty = Expect().u32(0).u32(0).u32(0).withLength();

    struct Case {
        const char* label;
        const char* version;
        std::uint16_t opType;
        ReaderFn reader;
        Fixed fixed;
        std::vector<TableDef> tables;
        std::optional<std::uint32_t> count;  // default: the number of tables
        const char* typeName;
        Bytes args;
        std::vector<ExpectedChild> children;
        bool corrupt;  // the trailing tables end in "SNAPSHOT_CORRUPTED"
    };
    const TableDef t1Referenced{"T1", {{"IX1", true}}};
    const Case cases[] = {
        {"remote query", "09.07.0", 0x0B, read_rquery_op, rqueryArgs, {}, {}, "RQUERY", rqueryBytes,
         {}, false},
        {"ship with its four texts", "09.07.0", 0x1E, read_ship_op, shipArgs, {}, {}, "SHIP",
         shipBytes, {}, false},
        {"return", "09.07.0", 0x07, read_return_op, returnArgs, {}, {}, "RETURN", returnBytes, {},
         false},
        {"return of 07.01.0 reads no fixed arguments", "07.01.0", 0x07, read_return_op, noFixedArgs,
         {}, {}, "RETURN", threeEmpty, {}, false},
        {"return with three empty texts", "09.07.0", 0x07, read_return_op, returnEmptyTexts, {},
         {}, "RETURN", threeEmpty, {}, false},
        {"referenced index: index node over the table", "09.07.0", 0x07, read_return_op,
         returnArgs, {t1Referenced}, {}, "RETURN", returnBytes, {{'I', "IX1", "T1"}}, false},
        {"unreferenced index before the referenced one", "09.07.0", 0x07, read_return_op,
         returnArgs, {{"T1", {{"IX0", false}, {"IX2", true}}}}, {}, "RETURN", returnBytes,
         {{'I', "IX2", "T1"}}, false},
        {"unreferenced index after the referenced one", "09.07.0", 0x0B, read_rquery_op,
         rqueryArgs, {{"T1", {{"IX1", true}, {"IX9", false}}}}, {}, "RQUERY", rqueryBytes,
         {{'I', "IX1", "T1"}}, false},
        {"two referenced indexes: the first", "09.07.0", 0x1E, read_ship_op, shipArgs,
         {{"T1", {{"IX1", true}, {"IX2", true}}}}, {}, "SHIP", shipBytes, {{'I', "IX1", "T1"}},
         false},
        {"no referenced index: the table itself", "09.07.0", 0x07, read_return_op, returnArgs,
         {{"T1", {{"IX0", false}}}, {"T2", {}}}, {}, "RETURN", returnBytes,
         {{'T', "T1", ""}, {'T', "T2", ""}}, false},
        {"two tables in stream order", "09.07.0", 0x0B, read_rquery_op, rqueryArgs,
         {t1Referenced, {"T2", {{"IX5", true}}}}, {}, "RQUERY", rqueryBytes,
         {{'I', "IX1", "T1"}, {'I', "IX5", "T2"}}, false},
        {"second trailing header of type 0x2010", "09.07.0", 0x0B, read_rquery_op, rqueryArgs,
         {t1Referenced, {"T2", {{"IX5", true}}, kScannedTable}}, {}, "RQUERY", rqueryBytes,
         {{'I', "IX1", "T1"}}, true},
        {"more trailing tables announced than the bytes hold", "09.07.0", 0x1E, read_ship_op,
         shipArgs, {{"T1", {}}}, 0xFFFFFFFFu, "SHIP", shipBytes, {{'T', "T1", ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SnapshotBuilder b(snap::Order::Little);
        b.header.version = c.version;
        const std::uint32_t n = c.count.value_or(static_cast<std::uint32_t>(c.tables.size()));
        snap::operatorRecord(b, c.opType, 1, c.fixed(b, n));
        snap::propertyGroup(b);
        for (const TableDef& t : c.tables) trailingTable(b, t);
        if (!c.corrupt) sentinel(b);

        ReaderRun run(b);
        run.read(c.reader);
        EXPECT_EQ(run.inputs, 1u);
        // Built before the trailing tables: stored even when they are broken.
        ASSERT_NE(run.op, nullptr);
        EXPECT_STREQ(run.op->getName().contents(), c.typeName);
        EXPECT_EQ(run.op->getXnumChildren(), 1u);
        EXPECT_EQ(run.op->getCost(), run.op->getProperty()->getCost());
        EXPECT_EQ(run.op->getCost()->getTotalCostValue(), 100.0f);
        expectChildren(*run.op, c.children);
        EXPECT_EQ(inputArgs(*run.op), c.args);
        if (c.corrupt) {
            EXPECT_STREQ(run.stream.anchor.text(), "SNAPSHOT_CORRUPTED");
        } else {
            EXPECT_FALSE(run.stream.anchor.hasError());
            EXPECT_TRUE(run.atSentinel());
        }
    }
}

TEST(RemoteReaders, NoOperatorWithoutAPropertyGroup) {
    struct Case {
        ReaderFn reader;
        std::uint16_t opType;
        Fixed fixed;
    };
    const Case cases[] = {
        {read_rquery_op, 0x0B, rqueryArgs},
        {read_ship_op, 0x1E, shipArgs},
        {read_return_op, 0x07, returnArgs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operator type " << c.opType);
        SnapshotBuilder b(snap::Order::Big);
        // A trailing table where the property group should open.
        snap::operatorRecord(b, c.opType, 1, c.fixed(b, 1));
        trailingTable(b, {"T1", {}});
        ReaderRun run(b);
        run.read(c.reader);
        EXPECT_EQ(run.op, nullptr);
        EXPECT_STREQ(run.stream.anchor.text(), "SNAPSHOT_CORRUPTED");
    }
}

}  // namespace
