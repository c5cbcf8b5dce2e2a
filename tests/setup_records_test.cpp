/*
 * Tests what the QLStream constructor reads before the first operator record. Each test builds
 * snapshot bytes with snap::SnapshotBuilder; the constructor fills the header values through the
 * pointers it is given, builds the string table, and collects table-space, function and
 * buffer-pool records into three sequences, leaving the stream at the first operator's record
 * header. Damage ends the set-up and is reported through the anchor as SNAPSHOT_CORRUPTED.
 * SetupRun holds every object the constructor needs and tears them down in a fixed order.
 * RecordSizes reads single records through a one-argument QLStream to check how many bytes each
 * one consumes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/PlanOwner.h"
#include "model/StatementObjects.h"
#include "stream/QLStreamBuf.h"
#include "stream/SetupRecords.h"
#include "support/SnapshotBuilder.h"

namespace {

using snap::Order;
using snap::Values;

// Runs the reader set-up over the bytes of a builder and keeps its outputs.
struct SetupRun {
    // Members are built in declaration order: bytes before buf, which points into them, and owner
    // before scope. The QLStream is made last, in the body, once every output it writes exists; it
    // does its whole set-up in the constructor, so the outputs can be checked right after.
    explicit SetupRun(snap::SnapshotBuilder& b)
        : bytes(b.bytes()),
          buf(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size())),
          io(&buf),
          scope(owner) {
        in = std::make_unique<QLStream>(io, functions, tablespaces, bufferpools, &dbHeap,
                                        &commSpeed, &machineClass, &queryDegree, &flag, anchor);
    }
    // The stream goes first, then the elements of the three sequences; owner and scope are
    // destroyed only after this body, so they outlive both.
    ~SetupRun() {
        in.reset();
        tablespaces.removeAll();
        functions.removeAll();
        bufferpools.removeAll();
    }
    // Must stay above buf, which is built over bytes.data().
    std::vector<std::uint8_t> bytes;
    QLStreamBuf buf;
    std::iostream io;
    PlanOwner owner;
    PlanOwner::Scope scope;
    jdbcCorvaneAnchor anchor;
    QLSequence functions, tablespaces, bufferpools;
    // Sentinels (-7, 99) that no case expects, so an output the set-up never writes shows.
    int dbHeap = -7;
    double commSpeed = -7;
    DString machineClass;
    int queryDegree = -7;
    char flag = 99;
    std::unique_ptr<QLStream> in;
};

// An operator record header that begins the operator stream.
void firstOperator(snap::SnapshotBuilder& b) {
    // The tests read this header back to prove the set-up stopped in front of it.
    snap::RecordHeader h;
    h.kind = 1;
    h.type = 0x1001;
    h.id1 = 77;
    b.record(h, b.values().u32(1));
}

TEST(ReaderSetup, HeaderValuesAndTheTrailingFlag) {
    struct Case {
        Order order;
        std::uint32_t headerLength;
        std::uint8_t flag;
        char expectedFlag;
    };
    // Header length 59 gives a 74-byte header and reads the flag; 58 and 60 give 72 bytes and
    // leave the flag 0. Both byte orders are covered, and 0x80 checks the flag byte reaches the
    // char bit for bit.
    const Case cases[] = {
        {Order::Little, 59, 0x80, static_cast<char>(0x80)},
        {Order::Big, 59, 5, 5},
        {Order::Big, 58, 5, 0},
        {Order::Little, 60, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "header length " << c.headerLength);
        snap::SnapshotBuilder b(c.order);
        b.header.headerLength = c.headerLength;
        b.header.flag = c.flag;
        b.header.dbHeap = 4096;
        b.header.commSpeed = 1.5;
        b.header.queryDegree = -1;
        b.header.machineClass = "AIX64";
        b.header.version = "08.01.0";
        firstOperator(b);
        SetupRun s(b);
        EXPECT_EQ(s.dbHeap, 4096);
        EXPECT_EQ(s.commSpeed, 1.5);
        EXPECT_EQ(s.queryDegree, -1);
        EXPECT_EQ(s.flag, c.expectedFlag);
        EXPECT_STREQ(s.machineClass.contents(), "AIX64");
        EXPECT_STREQ(s.in->version().contents(), "08.01.0");
        EXPECT_FALSE(s.anchor.hasError());
        // The stream stands at the first operator's header.
        const std::size_t headerBytes = c.headerLength == 59 ? 74 : 72;
        // Each string costs 22 bytes plus a 2-byte length and its characters ("08.01.0" 7, "AIX64"
        // 5): 44 + 9 + 7 = 60, so 59 stops at 134 and the other lengths at 132.
        const std::size_t strings = 2 * 22 + (2 + 7) + (2 + 5);
        EXPECT_EQ(s.in->position(), headerBytes + strings);
        sqlnx_rec_header h;
        *s.in >> h;
        // The next header read is the one firstOperator wrote.
        EXPECT_EQ(h.type, 0x1001);
        EXPECT_EQ(h.id1, 77u);
    }
}

TEST(ReaderSetup, StringTableAndIndexesOutsideIt) {
    snap::SnapshotBuilder b(Order::Big);
    // An index past the table (4000) and index 0 both read as the empty string.
    b.header.versionIndex = 4000;  // beyond the table: empty
    b.header.machineClassIndex = 0;
    std::uint32_t t1 = b.str("T1");
    // A string record tagged 0x0B; the set-up flags it and stops, so t3 is never read and is only
    // voided below.
    std::uint32_t bad = b.rawStringRecord(b.values().str("xyz", 0x0B));
    std::uint32_t t3 = b.str("T3");
    firstOperator(b);
    SetupRun s(b);
    EXPECT_STREQ(s.in->string(0).contents(), "");
    EXPECT_STREQ(s.in->string(t1).contents(), "T1");
    // The corrupt record keeps its index; later strings keep theirs. The
    // bytes after a corrupt tag are not strings, so the set-up ends there.
    EXPECT_STREQ(s.in->string(bad).contents(), "");
    EXPECT_STREQ(s.anchor.text(), "SNAPSHOT_CORRUPTED");
    (void)t3;
    EXPECT_STREQ(s.in->version().contents(), "");
    EXPECT_STREQ(s.machineClass.contents(), "");
}

TEST(ReaderSetup, NoStringRecords) {
    snap::SnapshotBuilder b(Order::Little);
    b.header.versionIndex = 0;
    b.header.machineClassIndex = 0;
    firstOperator(b);
    SetupRun s(b);
    // With no string records the table holds only entry 0, the empty string, and the stream stops
    // right after the 74-byte header.
    EXPECT_EQ(s.in->stringCount(), 1u);
    EXPECT_STREQ(s.in->string(0).contents(), "");
    EXPECT_EQ(s.in->position(), 74u);
}

TEST(ReaderSetup, StatementWideObjects) {
    // Both byte orders must yield the same objects.
    for (Order order : {Order::Little, Order::Big}) {
        snap::SnapshotBuilder b(order);
        // The fields map in order to name, value1, value2, integer1, integer2 and flag; the last
        // two values are not checked.
        b.record(0x2002, b.values().u32(b.str("TS1")).f32(1.5f).f32(2.5f).i32(3).i32(4).u8(5).u32(6).i32(7));
        b.record(0x2002, b.values().u32(b.str("TS2")).f32(0).f32(0).i32(0).i32(0).u8(0).u32(0).i32(0));
        Values fn = b.values();
        fn.u32(b.str("MATHFN")).u32(b.str("ABS")).i32(42);
        // Six doubles from 0.5 to 3.0; the sixth, 6 * 0.5 = 3.0, is getValues()[5].
        for (int i = 1; i <= 6; ++i) fn.f64(i * 0.5);
        fn.u32(9).u8(1);
        b.record(0x2003, fn);
        b.record(0x2016, b.values().u32(b.str("DEFAULTPOOL1")).u32(b.str("X")).i32(1).i32(2).i32(3));
        firstOperator(b);
        SetupRun s(b);
        EXPECT_FALSE(s.anchor.hasError());
        // Sequences count from 1: elementAtPosition(1) is the first record read.
        ASSERT_EQ(s.tablespaces.count, 2);
        ASSERT_EQ(s.functions.count, 1);
        ASSERT_EQ(s.bufferpools.count, 1);
        auto* ts = static_cast<ReferencedTablespace*>(s.tablespaces.elementAtPosition(1));
        EXPECT_STREQ(ts->name->contents(), "TS1");
        EXPECT_EQ(ts->value1, 1.5f);
        EXPECT_EQ(ts->value2, 2.5f);
        EXPECT_EQ(ts->integer1, 3);
        EXPECT_EQ(ts->integer2, 4);
        EXPECT_EQ(ts->flag, 5);
        auto* fnObj = static_cast<ReferencedFunction*>(s.functions.elementAtPosition(1));
        EXPECT_STREQ(fnObj->getFirst().contents(), "MATHFN");
        EXPECT_STREQ(fnObj->getSecond().contents(), "ABS");
        // The integer 42 comes back as the text "42".
        EXPECT_STREQ(fnObj->getNumberText().contents(), "42");
        EXPECT_EQ(fnObj->getValues()[5], 3.0);
        EXPECT_EQ(fnObj->getUnsignedValue(), 9u);
        auto* bp = static_cast<ReferencedBufferpool*>(s.bufferpools.elementAtPosition(1));
        EXPECT_STREQ(bp->name->contents(), "DEFAULTPOOL1");
        EXPECT_EQ(bp->integer3, 3);
        sqlnx_rec_header h;
        *s.in >> h;
        EXPECT_EQ(h.type, 0x1001);

        Referenced_Function_Snapshot holder;
        holder.getRefFunSeq()->add(fnObj);
        // duplFuncName matches the whole number text: "42" is found, its prefix "4" is not; an
        // empty tablespace snapshot finds nothing.
        EXPECT_EQ(holder.duplFuncName(DString("42")), 1);
        EXPECT_EQ(holder.duplFuncName(DString("4")), 0);
        ReferencedTablespaceSnapshot empty;
        char name[] = "TS1";
        EXPECT_EQ(empty.duplTbspName(name), 0);
    }
}

TEST(ReaderSetup, RecordSizes) {
    // Each record's fields consume exactly its documented size.
    struct Case {
        const char* what;
        std::size_t size;
        std::function<void(QLStream&)> read;
    };
    const Case cases[] = {
        {"table space", 37, [](QLStream& in) { sqlnx_tablespace_rec_type r; in >> r; }},
        {"function", 76, [](QLStream& in) { sqlnx_function_rec_type r; in >> r; }},
        {"buffer pool", 25, [](QLStream& in) { sqlnx_buffpool_rec_type r; in >> r; }},
        {"record header", 22, [](QLStream& in) { sqlnx_rec_header r; in >> r; }},
        {"reference", 5, [](QLStream& in) { sqlnx_xref_type r; in >> r; }},
    };
    // 200 bytes of 0x01 give each read something to consume; each case gets a fresh copy and
    // stream starting at 0, so the position after one read is that record's size. The one-argument
    // QLStream does no set-up.
    std::vector<std::uint8_t> bytes(200, 0x01);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> copy = bytes;
        QLStreamBuf buf(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()));
        std::iostream io(&buf);
        QLStream in(io);
        c.read(in);
        EXPECT_EQ(in.position(), c.size) << c.what;
    }
    // The table-function record depends on the version set: 32 bytes for 08.01.0, 36 for 09.00.0.
    for (const char* version : {"08.01.0", "09.00.0"}) {
        std::vector<std::uint8_t> copy = bytes;
        QLStreamBuf buf(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()));
        std::iostream io(&buf);
        QLStream in(io);
        in.setVersion(DString(version));
        sqlnx_tablefunc_rec_type r;
        in >> r;
        EXPECT_EQ(in.position(), std::string(version) == "08.01.0" ? 32u : 36u) << version;
    }
}

TEST(ReaderSetup, UnexpectedRecordTypeStopsTheSetUp) {
    // The header promises two table spaces but a function record follows the first: the set-up
    // keeps the one read, takes no function and reports corruption.
    snap::SnapshotBuilder b(Order::Little);
    b.header.tablespaceCount = 2;
    b.record(0x2002, b.values().u32(b.str("TS1")).f32(0).f32(0).i32(0).i32(0).u8(0).u32(0).i32(0));
    Values fn = b.values();
    fn.u32(0).u32(0).i32(1);
    for (int i = 0; i < 6; ++i) fn.f64(0);
    fn.u32(0).u8(0);
    b.record(0x2003, fn);
    firstOperator(b);
    SetupRun s(b);
    EXPECT_EQ(s.tablespaces.count, 1);
    EXPECT_EQ(s.functions.count, 0);
    EXPECT_STREQ(s.anchor.text(), "SNAPSHOT_CORRUPTED");
}

TEST(ReaderSetup, HugeCountsOnTruncatedBytesEndAtOnce) {
    // All-ones counts over bytes that end after one table space and no operator: the set-up must
    // stop where the bytes end, keep the one table space and report corruption.
    snap::SnapshotBuilder b(Order::Big);
    b.header.tablespaceCount = 0xFFFFFFFFu;
    b.header.functionCount = 0xFFFFFFFFu;
    b.record(0x2002, b.values().u32(b.str("TS1")).f32(0).f32(0).i32(0).i32(0).u8(0).u32(0).i32(0));
    SetupRun s(b);  // the bytes end after one table space
    EXPECT_EQ(s.tablespaces.count, 1);
    EXPECT_STREQ(s.anchor.text(), "SNAPSHOT_CORRUPTED");
}

TEST(ReaderSetup, TruncatedInsideTheStrings) {
    // Cuts at 0, at 10, at 74 (the header's size in NoStringRecords) and 3 bytes before the end,
    // inside "ABCDEFGH"; each stream must be exhausted after the set-up. The outputs are locals
    // here, as SetupRun is not used.
    snap::SnapshotBuilder b(Order::Little);
    b.str("ABCDEFGH");
    std::vector<std::uint8_t> bytes = b.bytes();
    for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(74), bytes.size() - 3}) {
        // The cast to long only suits the iterator arithmetic.
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        QLStreamBuf buf(reinterpret_cast<char*>(part.data()), static_cast<int>(part.size()));
        std::iostream io(&buf);
        PlanOwner owner;
        PlanOwner::Scope scope(owner);
        jdbcCorvaneAnchor anchor;
        QLSequence f, t, p;
        int heap = 0, degree = 0;
        double speed = 0;
        DString mc;
        char flag = 0;
        QLStream in(io, f, t, p, &heap, &speed, &mc, &degree, &flag, anchor);
        EXPECT_TRUE(in.exhausted()) << cut;
    }
}

}  // namespace
