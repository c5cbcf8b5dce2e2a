// Name records, the small fixed records of operator records, and the framing
// helpers the operator readers are built from.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "model/OperatorRecords.h"
#include "model/QLSequence.h"
#include "stream/FramingRecords.h"
#include "stream/NameRecords.h"
#include "support/OperatorSnapshots.h"

namespace {

using snap::Order;
using snap::Values;

// Builds the string from the contents pointer and the length, so it does not depend on a
// terminating zero.
std::string text(const DString& s) { return std::string(s.contents(), s.length()); }
// A null name turns into the visible text "<null>", so a missing name fails the comparison instead
// of crashing the test.
std::string text(const DString* s) { return s != nullptr ? text(*s) : std::string("<null>"); }

// A snapshot whose operator stream is the given values (at least one
// record header long, so that the set-up can read and give back a header).
snap::SnapshotBuilder builder(Order order = Order::Big, const char* version = "09.07.0") {
    snap::SnapshotBuilder b(order);
    // The version string decides how wide the numbers in name records are, as the widths test
    // below shows.
    b.header.version = version;
    return b;
}

// A class-2 header that stops a test run: nothing reads past it.
void stopHeader(snap::SnapshotBuilder& b) { snap::propertySubRecord(b, 0x1001, b.values().u32(0)); }

// ---- Name records ---------------------------------------------------------------------

TEST(NameRecords, ColumnAndKeyNumberWidthsFollowTheVersion) {
    // One expected layout per snapshot version, in bytes consumed from the stream.
    struct Case {
        const char* version;
        std::size_t columnBytes;  // the record with its tags
        std::size_t keyBytes;
    };
    // Numbers are 16 bits before "09.00.0": column 3 + 3*5 + 2*2, key 3 + 3 + 3*5.
    const Case cases[] = {
        {"08.01.0", 22, 21},
        {"09.00.0", 24, 25},
        {"09.07.0", 24, 25},
    };
    // Every version is read in both byte orders, which gives six runs; the expected sizes do not
    // depend on the order.
    for (Order order : {Order::Big, Order::Little}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.version << (order == Order::Big ? " big" : " little"));
            snap::SnapshotBuilder b = builder(order, c.version);
            // Column number -2 and key number 65535 check signed and unsigned values at the edge
            // of 16 bits. The padded schemas "ADMIN   " and " S2 " come back trimmed in the joined
            // names.
            Values body = snap::columnRecord(b, {-2, "C1", "T1", "ADMIN   ", 'D', 1});
            body.append(snap::keyRecord(b, 65535, -3, "K1", "T2", " S2 "));
            b.rawBytes(body);
            stopHeader(b);
            snap::OperatorStream run(b);
            QLStream& in = *run.in;

            // The start is taken once, so the key check below expects the sum of both record
            // sizes.
            const std::size_t start = in.position();
            sqlnx_column_rec_type column;
            in >> column;
            EXPECT_EQ(in.position() - start, c.columnBytes);
            EXPECT_EQ(column.columnNumber, -2);
            EXPECT_EQ(column.direction, 'D');
            EXPECT_EQ(column.statsPresent, 1);
            // The column name is joined as schema, table and column with dots.
            EXPECT_EQ(text(qualifiedColumnName(in, column)), "ADMIN.T1.C1");

            sqlnx_key_rec_type key;
            in >> key;
            EXPECT_EQ(in.position() - start, c.columnBytes + c.keyBytes);
            EXPECT_EQ(key.keyColNum, 65535u);
            EXPECT_EQ(key.colNumber, -3);
            // The key name is a new string owned by the caller and released by the unique_ptr; the
            // key record puts its schema first, then table, then name.
            std::unique_ptr<DString> keyName(newQualifiedKeyName(in, key));
            EXPECT_EQ(text(*keyName), "S2.T2.K1");
            EXPECT_FALSE(in.failed());
        }
    }
}

TEST(NameRecords, TableNamesAndIndexNames) {
    snap::SnapshotBuilder b = builder();
    Values body = snap::tableNameRecord(b, "T1", "ADMIN   ");
    body.append(snap::tableNameRecord(b, "TFNUM_LINT", "ADMIN"));
    body.append(snap::tableNameRecord(b, "TFNUM_LINTX", "ADMIN"));
    body.append(snap::indexNameRecord(b, "IX1", "OWNER"));
    b.rawBytes(body);
    stopHeader(b);
    snap::OperatorStream run(b);
    QLStream& in = *run.in;

    // Three table records: a plain one, one named exactly TFNUM_LINT, and one whose name only
    // starts with it.
    sqlnx_tablename_rec_type t1, lint, notLint;
    sqlnx_indexname_rec_type index;
    in >> t1 >> lint >> notLint >> index;
    ASSERT_FALSE(in.failed());

    EXPECT_EQ(text(qualifiedTableName(in, t1)), "ADMIN.T1");
    EXPECT_EQ(text(propertyTableName(in, t1)), "ADMIN.T1");
    // The property rule drops the schema for the name TFNUM_LINT alone, and returns a new string
    // owned by the caller.
    std::unique_ptr<DString> owned(newPropertyTableName(in, lint));
    EXPECT_EQ(text(*owned), "TFNUM_LINT");
    // Only the property reader's rule knows the table-function count.
    EXPECT_EQ(text(qualifiedTableName(in, lint)), "ADMIN.TFNUM_LINT");
    // A longer name that only begins with TFNUM_LINT keeps its schema.
    EXPECT_EQ(text(propertyTableName(in, notLint)), "ADMIN.TFNUM_LINTX");

    // An index name record holds two string-table indexes, which the stream resolves.
    EXPECT_EQ(text(in.string(index.firstIndex)), "IX1");
    EXPECT_EQ(text(in.string(index.secondIndex)), "OWNER");
}

TEST(NameRecords, IndexesBeyondTheStringTableGiveEmptyParts) {
    snap::SnapshotBuilder b = builder();
    // A column record written by hand: number 1, then three name indexes, the first of them
    // 4000000000, and two one-byte fields.
    b.rawBytes(b.values().i32(1).u32(4000000000u).u32(77).u32(78).u8(0).u8(0));
    stopHeader(b);
    snap::OperatorStream run(b);
    sqlnx_column_rec_type column;
    *run.in >> column;
    ASSERT_FALSE(run.in->failed());
    // Each name part that cannot be resolved is empty, so only the two joining dots are left.
    EXPECT_EQ(text(qualifiedColumnName(*run.in, column)), "..");
}

// ---- Small fixed records ----------------------------------------------------------------

TEST(FixedRecords, FieldsInStreamOrderAndSizes) {
    // Little-endian order checks that these fixed records are also read in the stream's byte
    // order.
    snap::SnapshotBuilder b = builder(Order::Little);
    snap::PropertyValues pv;
    Values body = snap::propertyRecordBody(b, pv);                      // 63
    body.append(snap::peRecord(b, -5, 3, "0 1 2"));                     // 13
    const double dj[6] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    body.append(snap::djRecord(b, dj));                                 // 54
    body.append(snap::bufferUsedRecord(b, 7, -8));                      // 10
    body.append(snap::predicateRecord(b, 12, 0.125, "Q1.C1 = 5"));      // 19
    // The key predicate record is written field by field, in the order its reader consumes them.
    body.u16(0xBEEF).i16(-4).u32(b.str("COL")).u32(b.str("TAB")).u32(b.str("SCH"))
        .u8('<').u32(b.str("COL2")).u32(b.str("SCH2")).i32(-9).f64(0.75).u32(b.str("K < 3"));  // 52
    body.u32(11).u32(b.str("xid"));                                     // 10
    body.u32(12).u32(b.str("/a/b"));                                    // 10
    b.rawBytes(body);
    stopHeader(b);
    snap::OperatorStream run(b);
    QLStream& in = *run.in;

    std::size_t at = in.position();
    // Checks how many bytes the last read consumed, then moves the mark so the next check counts
    // from there.
    auto consumed = [&](std::size_t expected) {
        EXPECT_EQ(in.position() - at, expected);
        at = in.position();
    };

    sqlnx_op_properties_rec_type p;
    in >> p;
    consumed(63);
    EXPECT_EQ(p.counters[0], 1);
    EXPECT_EQ(p.counters[3], 4);
    EXPECT_FLOAT_EQ(p.cardinality, 250.0f);
    EXPECT_FLOAT_EQ(p.estimate1, 0.5f);
    EXPECT_FLOAT_EQ(p.estimate2, 0.25f);
    EXPECT_EQ(p.unused[6], 1006u);
    EXPECT_EQ(p.int5, 9u);

    sqlnx_pe_properties_rec_type pe;
    in >> pe;
    consumed(13);
    EXPECT_EQ(pe.short1, -5);
    EXPECT_EQ(pe.nodeCount, 3);
    EXPECT_EQ(text(in.string(pe.nodesListIndex)), "0 1 2");

    sqlnx_dj_properties_rec_type djr;
    in >> djr;
    consumed(54);
    EXPECT_DOUBLE_EQ(djr.values[2], 3.5);
    EXPECT_DOUBLE_EQ(djr.values[5], 6.5);

    sqlnx_buff_used_rec_type bu;
    in >> bu;
    consumed(10);
    EXPECT_EQ(bu.value1, 7);
    EXPECT_EQ(bu.value2, -8);

    sqlnx_predicate_rec_type pr;
    in >> pr;
    consumed(19);
    // The predicate takes its number, selectivity and text, the text resolved through the stream's
    // string table.
    Predicate* predicate = makePredicate(in, pr);
    EXPECT_EQ(predicate->getPredNumber(), 12);
    EXPECT_DOUBLE_EQ(predicate->getSelectivity(), 0.125);
    EXPECT_EQ(text(predicate->getPredText()), "Q1.C1 = 5");
    EXPECT_EQ(predicate->getFlatLength(), 0);

    sqlnx_key_predicate_rec_type kp;
    in >> kp;
    consumed(52);
    EXPECT_EQ(kp.unused, 0xBEEF);
    EXPECT_EQ(kp.number, -4);
    EXPECT_EQ(text(in.string(kp.columnIndex)), "COL");
    EXPECT_EQ(text(in.string(kp.tableIndex)), "TAB");
    EXPECT_EQ(text(in.string(kp.schemaIndex)), "SCH");
    EXPECT_EQ(kp.character, '<');
    EXPECT_EQ(text(in.string(kp.secondNameIndex)), "COL2");
    EXPECT_EQ(text(in.string(kp.secondSchemaIndex)), "SCH2");
    EXPECT_EQ(kp.value2, -9);
    EXPECT_DOUBLE_EQ(kp.selectivity, 0.75);
    EXPECT_EQ(text(in.string(kp.textIndex)), "K < 3");

    sqlnx_xid_rec_type xid;
    sqlnx_xpath_rec_type xpath;
    in >> xid;
    consumed(10);
    in >> xpath;
    consumed(10);
    EXPECT_EQ(xid.first, 11u);
    EXPECT_EQ(text(in.string(xid.second)), "xid");
    EXPECT_EQ(xpath.first, 12u);
    EXPECT_EQ(text(in.string(xpath.second)), "/a/b");
    EXPECT_FALSE(in.failed());
}

// ---- Counted runs ---------------------------------------------------------------------------

// A predicate argument record with the given header class and type.
void predicate(snap::SnapshotBuilder& b, std::uint8_t cls, std::uint16_t type,
               std::uint32_t number) {
    // Builds a header with the given class and type around a predicate whose text is "P" plus its
    // number, so entries of a run can be told apart.
    snap::RecordHeader h;
    h.cls = cls;
    h.type = type;
    b.record(h, snap::predicateRecord(b, number, 0.5, "P" + std::to_string(number)));
}

TEST(CountedRun, CountZeroReadsNoHeader) {
    snap::SnapshotBuilder b = builder();
    // Reading any header here would make the run fail, so the success shows that a count of zero
    // reads nothing.
    stopHeader(b);  // would break any run
    snap::OperatorStream run(b);
    const std::size_t start = run.in->position();
    PredicateSeq seq;
    EXPECT_TRUE(readPredicateRun(*run.in, 0, kArgPredicate1, seq, run.anchor));
    EXPECT_EQ(run.in->position(), start);
    EXPECT_EQ(seq.numberOfElements(), 0);
    EXPECT_FALSE(run.anchor.hasError());
}

TEST(CountedRun, ReadsExactlyCountRecords) {
    snap::SnapshotBuilder b = builder();
    predicate(b, 3, kArgPredicate1, 1);
    predicate(b, 3, kArgPredicate1, 2);
    // The third record is left over, so the run must stop after the count and not at the end of
    // the bytes.
    predicate(b, 3, kArgPredicate1, 3);  // not part of the run
    snap::OperatorStream run(b);
    PredicateSeq seq;
    ASSERT_TRUE(readPredicateRun(*run.in, 2, kArgPredicate1, seq, run.anchor));
    ASSERT_EQ(seq.numberOfElements(), 2);
    // Entries are numbered from 1: at(1) is the first record read.
    EXPECT_EQ(seq.at(1)->getPredNumber(), 1);
    EXPECT_EQ(text(seq.at(2)->getPredText()), "P2");
    EXPECT_FALSE(run.anchor.hasError());
    // The header after the run is still to be read.
    sqlnx_rec_header next;
    ASSERT_TRUE(readRecordHeader(*run.in, next));
    EXPECT_EQ(next.type, kArgPredicate1);
}

TEST(CountedRun, AHeaderOfAnotherClassOrTypeIsCorrupt) {
    struct Case {
        const char* name;
        std::uint8_t cls;
        std::uint16_t type;
    };
    const Case cases[] = {
        {"class 2", 2, kArgPredicate1},
        {"other type", 3, kArgPredicate2},
    };
    // The second header has the wrong class or type: the run fails, keeps the entry read before it
    // and marks the snapshot corrupt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snap::SnapshotBuilder b = builder();
        predicate(b, 3, kArgPredicate1, 1);
        predicate(b, c.cls, c.type, 2);
        snap::OperatorStream run(b);
        PredicateSeq seq;
        EXPECT_FALSE(readPredicateRun(*run.in, 2, kArgPredicate1, seq, run.anchor));
        EXPECT_EQ(seq.numberOfElements(), 1);
        EXPECT_STREQ(run.anchor.text(), kSnapshotCorrupted);
    }
}

TEST(CountedRun, AHugeCountEndsWithTheBytes) {
    snap::SnapshotBuilder b = builder();
    predicate(b, 3, kArgPredicate1, 1);
    predicate(b, 3, kArgPredicate1, 2);
    snap::OperatorStream run(b);
    PredicateSeq seq;
    const auto started = std::chrono::steady_clock::now();
    // The count is far larger than the two records present; the time bound checks that reading
    // stops when the bytes run out.
    EXPECT_FALSE(readPredicateRun(*run.in, 4000000000u, kArgPredicate1, seq, run.anchor));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(seq.numberOfElements(), 2);
    EXPECT_STREQ(run.anchor.text(), kSnapshotCorrupted);
}

TEST(CountedRun, ARecordCutShortByTheEndIsNotAdded) {
    snap::SnapshotBuilder b = builder();
    predicate(b, 3, kArgPredicate1, 1);
    std::vector<std::uint8_t> bytes = b.bytes();
    // Cutting three bytes ends the stream inside the predicate's last field.
    bytes.resize(bytes.size() - 3);  // inside the text index
    snap::OperatorStream run(std::move(bytes));
    PredicateSeq seq;
    EXPECT_FALSE(readPredicateRun(*run.in, 1, kArgPredicate1, seq, run.anchor));
    // The partly read record is not added, and the run reports corruption.
    EXPECT_EQ(seq.numberOfElements(), 0);
    EXPECT_STREQ(run.anchor.text(), kSnapshotCorrupted);
}

TEST(CountedRun, ColumnKeyOrderAndDependencyEntries) {
    snap::SnapshotBuilder b = builder();
    // Four column records feed three runs in turn: C1 for the name run, C2 and C3 for the order
    // run, C4 for the key run.
    snap::argumentRecord(b, kArgColumn, snap::columnRecord(b, {7, "C1", "T1", "S1  ", 'D'}));
    snap::argumentRecord(b, kArgColumn, snap::columnRecord(b, {8, "C2", "T1", "S1", 'A'}));
    snap::argumentRecord(b, kArgColumn, snap::columnRecord(b, {9, "C3", "T1", "S1", 'X'}));
    snap::argumentRecord(b, kArgColumn, snap::columnRecord(b, {10, "C4", "T1", "S1"}));
    snap::argumentRecord(b, kArgDependency, snap::indexNameRecord(b, "FIRST", "SECOND"));
    snap::OperatorStream run(b);
    QLStream& in = *run.in;

    ColNameSeq names;
    OrderColSeq orders;
    KeyColSeq keys;
    DependencySeq dependencies;
    ASSERT_TRUE(readColumnNameRun(in, 1, kArgColumn, names, run.anchor));
    ASSERT_TRUE(readOrderColumnRun(in, 2, kArgColumn, orders, run.anchor));
    ASSERT_TRUE(readKeyColumnRun(in, 1, kArgColumn, keys, run.anchor));
    ASSERT_TRUE(readDependencyRun(in, 1, kArgDependency, dependencies, run.anchor));

    EXPECT_EQ(text(names.at(1)->getName()), "S1.T1.C1");
    EXPECT_EQ(orders.at(1)->getColumnNumber(), 8);
    EXPECT_EQ(text(orders.at(1)->getName()), "S1.T1.C2");
    // Direction 'A' reads as "Asc"; an unknown letter such as 'X' reads as "None".
    EXPECT_EQ(text(orders.at(1)->getDirection()), "Asc");
    EXPECT_EQ(text(orders.at(2)->getDirection()), "None");
    EXPECT_EQ(keys.at(1)->getNumber(), 10);
    EXPECT_EQ(text(keys.at(1)->getName()), "S1.T1.C4");
    EXPECT_EQ(text(dependencies.at(1)->getText1()), "FIRST");
    EXPECT_EQ(text(dependencies.at(1)->getText2()), "SECOND");
}

// ---- Headers ----------------------------------------------------------------------------------

TEST(OptionalRecord, AbsentRecordLeavesThePositionUnchanged) {
    snap::SnapshotBuilder b = builder();
    snap::argumentRecord(b, kArgPredicate2, snap::predicateRecord(b, 1, 0.5, "P"));
    snap::OperatorStream run(b);
    QLStream& in = *run.in;
    const std::size_t start = in.position();

    struct Case {
        std::uint8_t cls;
        std::uint16_t type;
    };
    // A wrong type with class 3, or the right type with class 2, is not the optional record:
    // nothing is consumed and no error is set.
    for (const Case c : {Case{3, kArgPredicate1}, Case{2, kArgPredicate2}}) {
        sqlnx_rec_header h;
        EXPECT_FALSE(readOptionalHeader(in, c.cls, c.type, run.anchor, &h));
        EXPECT_EQ(in.position(), start);
    }
    sqlnx_rec_header h;
    // A matching header is consumed and handed back through the pointer.
    ASSERT_TRUE(readOptionalHeader(in, 3, kArgPredicate2, run.anchor, &h));
    EXPECT_EQ(in.position(), start + kRecordHeaderBytes);
    EXPECT_EQ(h.length, 16u + 16u);
    EXPECT_FALSE(run.anchor.hasError());
}

TEST(OptionalRecord, AbsentAtTheEndOfTheBytes) {
    snap::SnapshotBuilder b = builder();
    snap::argumentRecord(b, kArgPredicate2, snap::predicateRecord(b, 1, 0.5, "P"));
    snap::OperatorStream run(b);
    QLStream& in = *run.in;
    sqlnx_rec_header h;
    // The header pointer may be left out when the caller does not need the header.
    ASSERT_TRUE(readOptionalHeader(in, 3, kArgPredicate2, run.anchor));
    sqlnx_predicate_rec_type p;
    in >> p;
    ASSERT_TRUE(in.exhausted());
    // At the end of the bytes an optional record is just absent, not an error.
    EXPECT_FALSE(readOptionalHeader(in, 3, kArgPredicate2, run.anchor, &h));
    EXPECT_FALSE(run.anchor.hasError());
}

TEST(PropertyGroupHeader, MustHaveClassTwo) {
    struct Case {
        std::uint8_t cls;
        bool ok;
    };
    // Only class 2 is accepted; class 3 and class 0 fail and leave an error on the anchor.
    for (const Case c : {Case{2, true}, Case{3, false}, Case{0, false}}) {
        SCOPED_TRACE(static_cast<int>(c.cls));
        snap::SnapshotBuilder b = builder();
        snap::RecordHeader h;
        h.cls = c.cls;
        h.type = 0x1234;  // not examined
        b.record(h, b.values().u32(0));
        snap::OperatorStream run(b);
        EXPECT_EQ(readPropertyGroupHeader(*run.in, run.anchor), c.ok);
        EXPECT_EQ(run.anchor.hasError(), !c.ok);
    }
}

TEST(ArgumentHeader, HandsOutTheHeaderAndFailsAtTheEnd) {
    snap::SnapshotBuilder b = builder();
    snap::RecordHeader h;
    h.type = kArgTable;
    // The length word is handed back unchanged as the header length.
    h.lengthWord = 136;
    b.record(h, b.values().u32(0));
    snap::OperatorStream run(b);
    sqlnx_rec_header got;
    ASSERT_TRUE(readArgumentHeader(*run.in, kArgTable, run.anchor, &got));
    EXPECT_EQ(got.length, 136u);
    unsigned int skip = 0;
    *run.in >> skip;
    // No header is left, so the required argument header fails and marks the snapshot corrupt.
    EXPECT_FALSE(readArgumentHeader(*run.in, kArgTable, run.anchor));
    EXPECT_STREQ(run.anchor.text(), kSnapshotCorrupted);
}

}  // namespace
