// Readers of the nested-loop, merge and hash joins: which fixed arguments
// each layout carries, the order of the argument runs, where each value
// lands in the operator's input arguments, and the corrupt records that
// build no operator.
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

using Case = snap::readers::ReaderCase<2>;

// Each case is checked with the big-endian byte order; a null expectation means the reader must
// build no operator.
void check(const Case& c) { snap::readers::checkReader(c, snap::Order::Big); }

// Operator type codes written into each record's header.
constexpr std::uint16_t kNlJoin = 0x02;
constexpr std::uint16_t kMsJoin = 0x03;
constexpr std::uint16_t kHsJoin = 0x0A;

TEST(JoinReaders, RecordsOfEachLayout) {
    const Case cases[] = {
        {"nested loop, length word 47: two 64-bit values", read_nljoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(
                 b, kNlJoin, 2,
                 b.values().u8(7).u16(0xBEEF).i64(5000000000LL).i64(-1).u32(1).u32(2),
                 {.lengthWord = 47});
             snap::propertyGroup(b);
             // 0x200D is the join-predicate type and 0x200A the residual type, the one the corrupt
             // cases reject for a nested-loop join.
             predicate(b, 0x200D, 4, 0.25, "Q1.A = Q2.A");
             dependency(b, "IX1", "ADMIN");
             dependency(b, "IX2", "");
             nextOperator(b);
         },
         [] {
             return Expect()
                 .u32(7)
                 .u32(0xBEEF)
                 .i64(5000000000LL)
                 .i64(-1)
                 .u32(2)
                 .dependency("IX1", "ADMIN")
                 .dependency("IX2", "")
                 .u32(1)
                 .predicate(4, 0.25, "Q1.A = Q2.A");
         },
         "NLJOIN"},
        {"nested loop, length word 39: two 32-bit values widened with their sign", read_nljoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kNlJoin, 2,
                                  b.values().u8(1).u16(2).i32(-1).i32(2147483647).u32(0).u32(0),
                                  {.lengthWord = 39});
             snap::propertyGroup(b);
             nextOperator(b);
         },
         [] { return Expect().u32(1).u32(2).i64(-1).i64(2147483647).u32(0).u32(0); },
         "NLJOIN"},
        {"merge join, counts 1 0 2 0 0: second order columns, then the join predicate",
         read_msjoin_op,
         [](snap::SnapshotBuilder& b) {
             // first byte, first short, then join predicates, first and
             // second order columns, residual predicates, dependencies,
             // last value.
             snap::operatorRecord(
                 b, kMsJoin, 2,
                 b.values().u8(0x41).u16(300).u32(1).u32(0).u32(2).u32(0).u32(0).u32(99),
                 {.lengthWord = 47});
             snap::propertyGroup(b);
             // The sub-records come in their own order: first order columns (0x200E), second order
             // columns (0x200F), join predicates, residual predicates, dependencies, not the order
             // of the counts.
             column(b, 0x200F, {3, "C3", "T2", "ADMIN   ", 'A'});
             column(b, 0x200F, {1, "C1", "T2", "ADMIN", 'D'});
             predicate(b, 0x200D, 5, 0.5, "T1.C3 = T2.C3");
             nextOperator(b);
         },
         [] {
             // Written: byte, short, last value, then residual, join, first order and second order
             // runs, then dependencies; column names become schema.table.column with trailing
             // blanks dropped, and 'A' and 'D' become Asc and Desc.
             return Expect()
                 .u32(0x41)
                 .u32(300)
                 .u32(99)
                 .u32(0)  // residual predicates
                 .u32(1)  // join predicates
                 .predicate(5, 0.5, "T1.C3 = T2.C3")
                 .u32(0)  // first order columns
                 .u32(2)  // second order columns
                 .orderColumn(3, "ADMIN.T2.C3", "Asc")
                 .orderColumn(1, "ADMIN.T2.C1", "Desc")
                 .u32(0);  // dependencies
         },
         "MSJOIN"},
        {"merge join, every run, in the order the runs come", read_msjoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(
                 b, kMsJoin, 2,
                 b.values().u8(2).u16(3).u32(1).u32(1).u32(1).u32(1).u32(1).u32(4),
                 {.lengthWord = 47});
             snap::propertyGroup(b);
             column(b, 0x200E, {1, "A", "T1", "S"});
             column(b, 0x200F, {2, "B", "T2", "S", 'D'});
             predicate(b, 0x200D, 1, 0.125, "JOIN");
             predicate(b, 0x200A, 2, 0.75, "RESIDUAL");
             dependency(b, "D1", "D2");
             nextOperator(b);
         },
         [] {
             return Expect()
                 .u32(2)
                 .u32(3)
                 .u32(4)
                 .u32(1)
                 .predicate(2, 0.75, "RESIDUAL")
                 .u32(1)
                 .predicate(1, 0.125, "JOIN")
                 .u32(1)
                 .orderColumn(1, "S.T1.A", "Asc")
                 .u32(1)
                 .orderColumn(2, "S.T2.B", "Desc")
                 .u32(1)
                 .dependency("D1", "D2");
         },
         "MSJOIN"},
        {"merge join without the last value", read_msjoin_op,
         [](snap::SnapshotBuilder& b) {
             // Length word 43 is 4 short of 47, so there is no last value and it is written as 0.
             snap::operatorRecord(b, kMsJoin, 2,
                                  b.values().u8(9).u16(8).u32(0).u32(0).u32(0).u32(0).u32(0),
                                  {.lengthWord = 43});
             snap::propertyGroup(b);
             nextOperator(b);
         },
         [] {
             return Expect().u32(9).u32(8).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
         },
         "MSJOIN"},
        {"hash join without predicates: the value goes before the short", read_hsjoin_op,
         [](snap::SnapshotBuilder& b) {
             // first byte, first short, first value, join and residual
             // predicate counts, last value.
             snap::operatorRecord(b, kHsJoin, 2,
                                  b.values().u8(5).u16(0x1234).u32(70000).u32(0).u32(0).u32(11),
                                  {.lengthWord = 39});
             snap::propertyGroup(b);
             nextOperator(b);
         },
         // Written: byte, short, value, last value.
         [] { return Expect().u32(5).u32(0x1234).u32(70000).u32(11).u32(0).u32(0); },
         "HSJOIN"},
        {"hash join, older layout, with both predicate runs", read_hsjoin_op,
         [](snap::SnapshotBuilder& b) {
             // The third argument 3 selects the older layout, which has no last value; the 3 after
             // "HSJOIN" matches it.
             snap::operatorRecord(b, kHsJoin, 3,
                                  b.values().u8(1).u16(2).u32(3).u32(2).u32(1),
                                  {.lengthWord = 35});
             snap::propertyGroup(b);
             predicate(b, 0x200D, 7, 0.5, "J1");
             predicate(b, 0x200D, 8, 0.25, "J2");
             predicate(b, 0x200A, 9, 1.0, "R1");
             nextOperator(b);
         },
         [] {
             // The missing last value is written as 0, then each predicate run follows its own
             // count, join before residual.
             return Expect()
                 .u32(1)
                 .u32(2)
                 .u32(3)
                 .u32(0)
                 .u32(2)
                 .predicate(7, 0.5, "J1")
                 .predicate(8, 0.25, "J2")
                 .u32(1)
                 .predicate(9, 1.0, "R1");
         },
         "HSJOIN", 3},
    };
    for (const Case& c : cases) check(c);
}

TEST(JoinReaders, CorruptRecordsBuildNoOperator) {
    const Case cases[] = {
        {"join predicate of the residual type", read_nljoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kNlJoin, 2,
                                  b.values().u8(0).u16(0).i64(0).i64(0).u32(1).u32(1));
             snap::propertyGroup(b);
             // A residual-type predicate where a join predicate is due builds no operator.
             predicate(b, 0x200A, 1, 0.5, "P");
             dependency(b, "IX1", "ADMIN");
             nextOperator(b);
         },
         nullptr},
        {"dependency run broken by a property sub-record", read_nljoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kNlJoin, 2,
                                  b.values().u8(0).u16(0).i64(0).i64(0).u32(1).u32(2));
             snap::propertyGroup(b);
             predicate(b, 0x200D, 1, 0.5, "P");
             dependency(b, "IX1", "ADMIN");
             // The second counted dependency arrives as a property sub-record, which ends the run
             // one short.
             snap::propertySubRecord(b, 0x1007, snap::indexNameRecord(b, "IX2", "ADMIN"));
         },
         nullptr},
        {"merge join runs in the order of their counts", read_msjoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(
                 b, kMsJoin, 2, b.values().u8(0).u16(0).u32(1).u32(0).u32(1).u32(0).u32(0).u32(0));
             snap::propertyGroup(b);
             predicate(b, 0x200D, 1, 0.5, "P");
             column(b, 0x200F, {1, "C", "T", "S"});
             nextOperator(b);
         },
         nullptr},
        {"no property group after the fixed arguments", read_hsjoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(b, kHsJoin, 2,
                                  b.values().u8(0).u16(0).u32(0).u32(1).u32(0).u32(0));
             // The predicate comes straight after the fixed arguments, with no property group
             // first.
             predicate(b, 0x200D, 1, 0.5, "P");
             nextOperator(b);
         },
         nullptr},
        {"join predicate count far beyond the bytes", read_hsjoin_op,
         [](snap::SnapshotBuilder& b) {
             snap::operatorRecord(
                 b, kHsJoin, 2, b.values().u8(0).u16(0).u32(0).u32(0xFFFFFFFFu).u32(0).u32(0));
             snap::propertyGroup(b);
             predicate(b, 0x200D, 1, 0.5, "P");
             predicate(b, 0x200D, 2, 0.5, "Q");
         },
         nullptr},
        {"record cut short inside the fixed arguments", read_msjoin_op,
         [](snap::SnapshotBuilder& b) {
             // Length word 47 promises the full merge layout, but only three values follow.
             snap::operatorRecord(b, kMsJoin, 2, b.values().u8(0).u16(0).u32(1),
                                  {.lengthWord = 47});
         },
         nullptr},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
