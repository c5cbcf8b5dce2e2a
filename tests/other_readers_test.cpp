// Readers of the sort, table-queue, temporary-table, grouping, unique,
// filter and "CMPEXP" operators: which fixed arguments each layout carries,
// the order of the argument runs, where each value lands in the operator's
// input arguments, and the corrupt records that build no operator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Operator.h"
#include "model/Operators.h"
#include "stream/FramingRecords.h"
#include "stream/OperatorReaders.h"
#include "support/ExpectedBytes.h"
#include "support/ReaderChecks.h"
#include "support/OperatorSnapshots.h"
#include "support/Utf8CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;

using snap::Expect;
using snap::readers::column;
using snap::readers::dependency;
using snap::readers::kNextOperator;
using snap::readers::nextOperator;
using snap::readers::predicate;

// The readers that do not look at the length word, in the same form.
void groupBy(QLStream& in, Operator** out, unsigned int* inputs, int, jdbcCorvaneAnchor& a) {
    // Each wrapper drops the unnamed int and passes everything else on unchanged, so these four
    // readers fit the same function slot of a Case as read_sort_op, read_tqueue_op and
    // read_temp_op, which go in as they are.
    read_groupby_op(in, out, inputs, a);
}
void unique(QLStream& in, Operator** out, unsigned int* inputs, int, jdbcCorvaneAnchor& a) {
    read_unique_op(in, out, inputs, a);
}
void filter(QLStream& in, Operator** out, unsigned int* inputs, int, jdbcCorvaneAnchor& a) {
    read_filter_op(in, out, inputs, a);
}
void mate(QLStream& in, Operator** out, unsigned int* inputs, int, jdbcCorvaneAnchor& a) {
    read_mate_op(in, out, inputs, a);
}

using Case = snap::readers::ReaderCase<1>;

// Every case in this file runs through snap::readers::checkReader with snap::Order::Little; a case
// whose expectation is nullptr stands for a record from which the reader must build no operator.
void check(const Case& c) { snap::readers::checkReader(c, snap::Order::Little); }

// Operator type codes written into each operatorRecord; the names the cases expect back are
// blank-padded to six characters, such as "SORT  ", and the kMate record reads back as "CMPEXP".
constexpr std::uint16_t kFilter = 0x04;
constexpr std::uint16_t kUnique = 0x08;
constexpr std::uint16_t kTQueue = 0x09;
constexpr std::uint16_t kSort = 0x11;
constexpr std::uint16_t kTemp = 0x14;
constexpr std::uint16_t kMate = 0x15;
constexpr std::uint16_t kGroupBy = 0x19;

TEST(OtherReaders, SortRecords) {
    const Case cases[] = {
        {"length word 49: a 64-bit row count", read_sort_op,
         [](snap::SnapshotBuilder& b) {
             // first and second byte, row count, first value, two shorts,
             // order-column count, column count, third byte, last value.
             snap::operatorRecord(b, kSort, 1,
                                  b.values()
                                      .u8(0xFF)
                                      .u8(2)
                                      .i64(6000000000LL)
                                      .i32(-3)
                                      .u16(40000)
                                      .u16(5)
                                      .u32(1)
                                      .u16(2)
                                      .u8(6)
                                      .u32(3000000000u),
                                  {.lengthWord = 49});
             snap::propertyGroup(b);
             // The 0x2008 records form the order-column run, where direction 'D' reads back as
             // "Desc", and the 0x2017 records form the further-column run; blank padding is
             // trimmed from the schema, so "ADMIN   " becomes the ADMIN of "ADMIN.T1.C4".
             column(b, 0x2008, {4, "C4", "T1", "ADMIN   ", 'D'});
             column(b, 0x2017, {1, "C1", "T1", "ADMIN"});
             column(b, 0x2017, {2, "C2", "T1", "ADMIN"});
             nextOperator(b);
         },
         [] {
             // The arguments do not follow record order: the two bytes (0xFF widened without sign
             // to 255), the two shorts read unsigned and the column count come first, then the row
             // count, the value, a number 0.0 that no record field supplies, the third byte and
             // the last value, and then the order-column run and the further-column run, each
             // behind its count.
             return Expect()
                 .i32(255)
                 .i32(2)
                 .u32(40000)
                 .u32(5)
                 .u32(2)  // the column count
                 .i64(6000000000LL)
                 .i32(-3)
                 .number(0.0)
                 .u32(6)
                 .u32(3000000000u)
                 .u32(1)
                 .orderColumn(4, "ADMIN.T1.C4", "Desc")
                 .u32(2)
                 .text("ADMIN.T1.C1")
                 .text("ADMIN.T1.C2");
         },
         "SORT  "},
        {"length word 45: a 32-bit row count widened with its sign", read_sort_op,
         [](snap::SnapshotBuilder& b) {
             // Length word 45 is four bytes less than 49, the width a 32-bit row count saves; the
             // reader widens it with its sign, so -5 reaches the arguments as the 64-bit -5 while
             // every other field keeps its place.
             snap::operatorRecord(
                 b, kSort, 1,
                 b.values().u8(1).u8(2).i32(-5).i32(7).u16(8).u16(9).u32(0).u16(0).u8(10).u32(11),
                 {.lengthWord = 45});
             snap::propertyGroup(b);
             nextOperator(b);
         },
         [] {
             // With both counts zero, both runs are empty, and each still leaves its count behind
             // as one of the two trailing zeros.
             return Expect()
                 .i32(1)
                 .i32(2)
                 .u32(8)
                 .u32(9)
                 .u32(0)
                 .i64(-5)
                 .i32(7)
                 .number(0.0)
                 .u32(10)
                 .u32(11)
                 .u32(0)
                 .u32(0);
         },
         "SORT  "},
        {"three further columns and no order column", read_sort_op,
         [](snap::SnapshotBuilder& b) {
             // No length word is given here, so the builder's default layout is used; the three
             // 0x2017 records meet the further-column count of 3 and each reads back as
             // schema.table.column.
             snap::operatorRecord(
                 b, kSort, 1,
                 b.values().u8(0).u8(0).i64(1).i32(0).u16(0).u16(0).u32(0).u16(3).u8(0).u32(0));
             snap::propertyGroup(b);
             column(b, 0x2017, {1, "A", "T", "S"});
             column(b, 0x2017, {2, "B", "T", "S"});
             column(b, 0x2017, {3, "C", "T", "S"});
             nextOperator(b);
         },
         [] {
             return Expect()
                 .i32(0)
                 .i32(0)
                 .u32(0)
                 .u32(0)
                 .u32(3)
                 .i64(1)
                 .i32(0)
                 .number(0.0)
                 .u32(0)
                 .u32(0)
                 .u32(0)
                 .u32(3)
                 .text("S.T.A")
                 .text("S.T.B")
                 .text("S.T.C");
         },
         "SORT  "},
        {"an order column of the further column type", read_sort_op,
         [](snap::SnapshotBuilder& b) {
             // The order-column count asks for one 0x2008 record, but a 0x2017 record stands in
             // its place, so the reader builds no operator.
             snap::operatorRecord(
                 b, kSort, 1,
                 b.values().u8(0).u8(0).i64(1).i32(0).u16(0).u16(0).u32(1).u16(0).u8(0).u32(0));
             snap::propertyGroup(b);
             column(b, 0x2017, {1, "A", "T", "S"});
             nextOperator(b);
         },
         nullptr},
    };
    for (const Case& c : cases) check(c);
}

TEST(OtherReaders, QueueAndTemporaryTableRecords) {
    const Case cases[] = {
        {"table queue, length word 43: the fourth short", read_tqueue_op,
         [](snap::SnapshotBuilder& b) {
             // three bytes, three shorts, value, column count, order-column
             // count, fourth short.
             snap::operatorRecord(b, kTQueue, 1,
                                  b.values()
                                      .u8(1)
                                      .u8(2)
                                      .u8(3)
                                      .u16(4)
                                      .u16(5)
                                      .u16(6)
                                      .i32(-7)
                                      .u32(1)
                                      .u32(2)
                                      .u16(77),
                                  {.lengthWord = 43});
             snap::propertyGroup(b);
             // In the stream the further column comes before the order columns, yet the arguments
             // list the order-column run first; direction 'A' reads as "Asc" and another byte, 'X'
             // here, as "None".
             column(b, 0x2017, {9, "C9", "T", "S"});
             column(b, 0x2008, {1, "C1", "T", "S", 'A'});
             column(b, 0x2008, {2, "C2", "T", "S", 'X'});
             nextOperator(b);
         },
         [] {
             return Expect()
                 .u32(1)
                 .u32(2)
                 .u32(3)
                 .u32(4)
                 .u32(5)
                 .u32(6)
                 .i32(-7)
                 .u32(1)   // column count
                 .u32(77)  // fourth short, written before the order-column count
                 .u32(2)
                 .u32(2)
                 .orderColumn(1, "S.T.C1", "Asc")
                 .orderColumn(2, "S.T.C2", "None")
                 .u32(1)
                 .text("S.T.C9");
         },
         "TQUEUE"},
        {"table queue without the fourth short", read_tqueue_op,
         [](snap::SnapshotBuilder& b) {
             // Length word 41 is two bytes short of 43, the width of the fourth short, and the
             // reader puts 0 where that short would go in the arguments.
             snap::operatorRecord(
                 b, kTQueue, 2,
                 b.values().u8(1).u8(2).u8(3).u16(4).u16(5).u16(6).i32(7).u32(0).u32(0),
                 {.lengthWord = 41});
             snap::propertyGroup(b);
             nextOperator(b);
         },
         [] {
             return Expect()
                 .u32(1)
                 .u32(2)
                 .u32(3)
                 .u32(4)
                 .u32(5)
                 .u32(6)
                 .i32(7)
                 .u32(0)
                 .u32(0)
                 .u32(0)
                 .u32(0)
                 .u32(0);
         },
         "TQUEUE", 2},
        {"temporary table, length word 32: fourth byte and value", read_temp_op,
         [](snap::SnapshotBuilder& b) {
             // Length word 32 is five bytes more than 27: the fourth byte and a 32-bit value. The
             // first byte 0xF0 comes back as 240, not sign-extended, and 4000000000 keeps its
             // unsigned value.
             snap::operatorRecord(b, kTemp, 1,
                                  b.values().u8(0xF0).u8(2).u8(3).u32(1).u8(4).u32(4000000000u),
                                  {.lengthWord = 32});
             snap::propertyGroup(b);
             column(b, 0x2008, {1, "C1", "T1", "ADMIN  "});
             nextOperator(b);
         },
         [] {
             return Expect()
                 .i32(0xF0)
                 .i32(2)
                 .u32(3)
                 .u32(4)
                 .u32(4000000000u)
                 .u32(1)
                 .text("ADMIN.T1.C1");
         },
         "TEMP  "},
        {"temporary table, length word 27: neither", read_temp_op,
         [](snap::SnapshotBuilder& b) {
             // Without those five bytes the reader puts 0 where the fourth byte and the value
             // would go, followed by the empty column run's count of 0.
             snap::operatorRecord(b, kTemp, 1, b.values().u8(1).u8(2).u8(3).u32(0),
                                  {.lengthWord = 27});
             snap::propertyGroup(b);
             nextOperator(b);
         },
         [] { return Expect().i32(1).i32(2).u32(3).u32(0).u32(0).u32(0); },
         "TEMP  "},
        {"temporary table whose column count runs past the bytes", read_temp_op,
         [](snap::SnapshotBuilder& b) {
             // A column count of 1000000000 against a single column record, with no next-operator
             // marker after it, must end in no operator rather than a read past the bytes.
             snap::operatorRecord(b, kTemp, 1, b.values().u8(1).u8(2).u8(3).u32(1000000000u),
                                  {.lengthWord = 27});
             snap::propertyGroup(b);
             column(b, 0x2008, {1, "C1", "T1", "S"});
         },
         nullptr},
        {"table queue without a property group", read_tqueue_op,
         [](snap::SnapshotBuilder& b) {
             // No propertyGroup comes before the column record, so even a well-formed argument run
             // leaves the reader without an operator.
             snap::operatorRecord(
                 b, kTQueue, 1,
                 b.values().u8(1).u8(2).u8(3).u16(4).u16(5).u16(6).i32(7).u32(1).u32(0).u16(0),
                 {.lengthWord = 43});
             column(b, 0x2017, {9, "C9", "T", "S"});
             nextOperator(b);
         },
         nullptr},
    };
    for (const Case& c : cases) check(c);
}

TEST(OtherReaders, KeyPredicateAndDependencyRecords) {
    const Case cases[] = {
        {"group-by: key columns, then dependencies", groupBy,
         [](snap::SnapshotBuilder& b) {
             // two bytes, short, key-column count, dependency count.
             snap::operatorRecord(b, kGroupBy, 1,
                                  b.values().u8(0xFE).u8(3).u16(65535).u32(2).u32(1));
             snap::propertyGroup(b);
             column(b, 0x2008, {2, "DEPT", "EMP", "HR  "});
             // A key column numbered -1 with empty names still counts toward the run; it reads
             // back as "..", the two dots joining an empty schema, table and column.
             column(b, 0x2008, {-1, "", "", ""});
             dependency(b, "IXD", "HR");
             nextOperator(b);
         },
         [] {
             // A value equal to the key-column count leads the arguments; then come the two bytes
             // (0xFE as 254), the short, the dependency run with its count, and last the
             // key-column run, although the key columns come first in the stream.
             return Expect()
                 .u32(2)
                 .i32(0xFE)
                 .i32(3)
                 .u32(65535)
                 .u32(1)
                 .dependency("IXD", "HR")
                 .u32(2)
                 .keyColumn(2, "HR.EMP.DEPT")
                 .keyColumn(-1, "..");
         },
         "GRPBY "},
        {"unique: key columns", unique,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kUnique, 1, b.values().u32(2));
             snap::propertyGroup(b);
             column(b, 0x2008, {1, "A", "T", "S"});
             column(b, 0x2008, {5, "B", "T", "S"});
             nextOperator(b);
         },
         [] { return Expect().u32(2).keyColumn(1, "S.T.A").keyColumn(5, "S.T.B"); },
         "UNIQUE"},
        {"filter with two empty predicate runs", filter,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kFilter, 1, b.values().u32(0).u32(0));
             snap::propertyGroup(b);
             nextOperator(b);
         },
         [] { return Expect().u32(0).u32(0); },
         "FILTER"},
        {"filter: residual predicates first, then the filter's own", filter,
         [](snap::SnapshotBuilder& b) {
             // Residual predicates are the 0x200A records, counted by the first word; the filter's
             // own are the 0x2012 records, counted by the second; in the arguments each run
             // follows its own count.
             snap::operatorRecord(b, kFilter, 1, b.values().u32(1).u32(2));
             snap::propertyGroup(b);
             predicate(b, 0x200A, 1, 0.5, "R1");
             predicate(b, 0x2012, 2, 0.25, "F1");
             predicate(b, 0x2012, 3, 0.125, "F2");
             nextOperator(b);
         },
         [] {
             return Expect()
                 .u32(1)
                 .predicate(1, 0.5, "R1")
                 .u32(2)
                 .predicate(2, 0.25, "F1")
                 .predicate(3, 0.125, "F2");
         },
         "FILTER"},
        {"mate: dependencies, first and second string in stream order", mate,
         [](snap::SnapshotBuilder& b) {
             // An empty first string in a dependency is kept as an empty text, not dropped, so the
             // second entry still holds "" and then "ONLY".
             snap::operatorRecord(b, kMate, 2, b.values().u32(2));
             snap::propertyGroup(b);
             dependency(b, "FIRST", "SECOND");
             dependency(b, "", "ONLY");
             nextOperator(b);
         },
         [] { return Expect().u32(2).dependency("FIRST", "SECOND").dependency("", "ONLY"); },
         "CMPEXP", 2},
        {"group-by dependency run broken by a class-2 header", groupBy,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kGroupBy, 1, b.values().u8(0).u8(0).u16(0).u32(1).u32(1));
             snap::propertyGroup(b);
             column(b, 0x2008, {1, "A", "T", "S"});
             // The dependency count asks for one dependency, but the record after the key column
             // is framed with snap::propertySubRecord instead of the dependency helper, so the
             // reader builds no operator.
             snap::propertySubRecord(b, 0x2011, snap::indexNameRecord(b, "IX", "S"));
             nextOperator(b);
         },
         nullptr},
        {"filter predicates in the wrong order", filter,
         [](snap::SnapshotBuilder& b) {
             // The 0x2012 record comes before the 0x200A one, so the reader refuses the swapped
             // runs even though each count matches.
             snap::operatorRecord(b, kFilter, 1, b.values().u32(1).u32(1));
             snap::propertyGroup(b);
             predicate(b, 0x2012, 2, 0.25, "F1");
             predicate(b, 0x200A, 1, 0.5, "R1");
             nextOperator(b);
         },
         nullptr},
        {"unique key count far beyond the bytes", unique,
         [](snap::SnapshotBuilder& b) {
             // A key count of 0xFFFFFFFF against one key-column record, with no next-operator
             // marker after it, must end in no operator.
             snap::operatorRecord(b, kUnique, 1, b.values().u32(0xFFFFFFFFu));
             snap::propertyGroup(b);
             column(b, 0x2008, {1, "A", "T", "S"});
         },
         nullptr},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
