/*
 * These tests check how QLStream reads bytes built by the snapshot helpers in both byte orders:
 * tagged primitive values, length-prefixed strings, relative seeks and skips, a string table and
 * version comparisons. Each test wraps its bytes in a Reader, whose QLStream reads through a
 * std::iostream and a QLStreamBuf over the Reader's own copy of the bytes. Calls that take a
 * jdbcCorvaneAnchor record their error text there, and the tests check that text along with the
 * stream's position and failed or exhausted state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <thread>

#include "platform/sqlo.h"
#include "stream/QLStream.h"
#include "stream/QLStreamBuf.h"
#include "support/SnapshotBuilder.h"

namespace {

using snap::Order;
using snap::Values;

// A reader over a copy of some bytes, swapping when they were written in the
// other byte order.
struct Reader {
    // Members are built in declaration order, so buf is created only after the vector has been
    // moved into bytes and points at storage the Reader owns. The swap flag is set only when the
    // writer's order differs from the host's.
    explicit Reader(std::vector<std::uint8_t> data, Order written = snap::hostOrder())
        : bytes(std::move(data)),
          buf(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size())),
          io(&buf),
          in(io) {
        in.setSwap(written != snap::hostOrder());
    }
    std::vector<std::uint8_t> bytes;
    QLStreamBuf buf;
    std::iostream io;
    QLStream in;
    // The tests pass this to calls that report errors, then check hasError() and text() on it.
    jdbcCorvaneAnchor anchor;
};

// Tests loop over both writer orders so that reading is checked with and without byte swapping.
const Order kOrders[] = {Order::Little, Order::Big};

// Each value takes a one-byte tag plus its width. Positions trace as 1+1=2; 2+2+3=7; 7+3+5=15;
// 15+5+9=29; 29+9+5+9=52. long and unsigned long are read from the 8-byte i64 and u64 values.
TEST(QLStreamPrimitives, EveryTypeInBothByteOrdersConsumesWidthPlusOne) {
    for (Order order : kOrders) {
        SCOPED_TRACE(order == Order::Big ? "big-endian writer" : "little-endian writer");
        Values v(order);
        v.i8(-5).u8(250).i16(-12345).u16(54321).i32(-123456789).u32(4000000000u)
            .i64(-1234567890123LL).u64(18000000000000000000ULL).f32(1.5f).f64(-2.25);
        Reader r(v.bytes(), order);
        signed char a = 0; unsigned char b = 0; short c = 0; unsigned short d = 0;
        int e = 0; unsigned int f = 0; long g = 0; unsigned long h = 0; float i = 0; double j = 0;
        r.in >> a;
        EXPECT_EQ(r.in.position(), 2u);
        r.in >> b >> c;
        EXPECT_EQ(r.in.position(), 7u);
        r.in >> d >> e;
        EXPECT_EQ(r.in.position(), 15u);
        r.in >> f >> g;
        EXPECT_EQ(r.in.position(), 29u);
        r.in >> h >> i >> j;
        EXPECT_EQ(r.in.position(), 52u);
        EXPECT_EQ(a, -5);
        EXPECT_EQ(b, 250);
        EXPECT_EQ(c, -12345);
        EXPECT_EQ(d, 54321);
        EXPECT_EQ(e, -123456789);
        EXPECT_EQ(f, 4000000000u);
        EXPECT_EQ(g, -1234567890123LL);
        EXPECT_EQ(h, 18000000000000000000ULL);
        EXPECT_EQ(i, 1.5f);
        EXPECT_EQ(j, -2.25);
        EXPECT_FALSE(r.in.failed());
    }
}

TEST(QLStreamPrimitives, BigEndianBytesReadWithSwap) {
    // Hand-written big-endian bytes, read on this host with the swap flag
    // set as a little-endian host would set it.
    if (snap::hostOrder() != Order::Little) GTEST_SKIP() << "written for a little-endian host";
    // Each value is a 0x01 tag followed by its bytes, most significant first. The long's last two
    // bytes give 0x01*256 + 0x02 = 258.
    Reader r({0x01, 0, 0, 0, 0, 0, 0, 0x01, 0x02,            // long 258
              0x01, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0,            // double 1.0
              0x01, 0x00, 0x01},                             // unsigned short 1
             Order::Big);
    long l = 0;
    double d = 0;
    unsigned short s = 0;
    r.in >> l >> d >> s;
    EXPECT_EQ(l, 258);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(s, 1);
}

// For 0 and -1 the expected result flips with the host byte order, while 0x12345678 gives 1 on
// either host.
TEST(QLStreamPrimitives, CheckMemoryModel) {
    const bool little = snap::hostOrder() == Order::Little;
    EXPECT_EQ(QLStream::checkMemoryModel(0), little ? 0 : 1);
    EXPECT_EQ(QLStream::checkMemoryModel(-1), little ? 1 : 0);
    EXPECT_EQ(QLStream::checkMemoryModel(0x12345678), 1);
}

// The bytes are the int 7 (5 bytes), the u8 9 (2 bytes) and then 0x01, 0xAA, for 9 bytes in all.
TEST(QLStreamPrimitives, ReadPastEndTransfersNothingAndStaysFailed) {
    Values v(snap::hostOrder());
    v.i32(7).u8(9);
    std::vector<std::uint8_t> bytes = v.bytes();
    bytes.push_back(0x01);  // tag of an int whose value is cut off
    bytes.push_back(0xAA);
    Reader r(bytes);
    int first = 0, cut = 42;
    r.in >> first;
    EXPECT_EQ(first, 7);
    r.in >> cut >> cut;  // the u8 is read as the tag plus one byte of an int
    // cut keeps 42 because the first read finds only three of the four value bytes after the tag,
    // and the second read comes after the stream has already failed.
    EXPECT_EQ(cut, 42);
    EXPECT_TRUE(r.in.failed());
    EXPECT_TRUE(r.in.exhausted());
    EXPECT_TRUE(r.io.fail());
    // Even after a seek back, a failed stream transfers nothing.
    EXPECT_TRUE(r.in.seekg(-2, std::ios_base::cur, r.anchor));
    unsigned char b = 3;
    r.in >> b;
    EXPECT_EQ(b, 3);
}

// With no bytes the first read fails, x keeps its value and the buffer reports end of file at
// once.
TEST(QLStreamPrimitives, EmptyBytes) {
    Reader r({});
    int x = 5;
    r.in >> x;
    EXPECT_EQ(x, 5);
    EXPECT_TRUE(r.in.failed());
    EXPECT_EQ(r.buf.sgetc(), std::char_traits<char>::eof());
}

// Bytes consumed are one tag byte, the length field and the text: kTag1 gives 1+1+0=2 and
// 1+1+255=257, kTag2 gives 1+2+3=6 and 1+2+300=303, and kTag4 gives 1+4+70000=70005.
TEST(QLStreamStrings, TagsAndLengths) {
    struct Case {
        std::uint8_t tag;
        std::size_t length;
        std::size_t consumed;
    };
    const Case cases[] = {
        {snap::kTag1, 0, 2},
        {snap::kTag1, 255, 257},
        {snap::kTag2, 3, 6},
        {snap::kTag2, 300, 303},
        {snap::kTag4, 70000, 70005},
    };
    for (Order order : kOrders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "tag " << int(c.tag) << " length " << c.length);
            std::string text(c.length, 'x');
            for (std::size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char>('a' + k % 26);
            Values v(order);
            v.str(text, c.tag).u8(0x5A);
            Reader r(v.bytes(), order);
            // getString returns a new DString that the caller owns, so unique_ptr deletes it.
            std::unique_ptr<DString> s(r.in.getString(r.anchor));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->length(), c.length);
            EXPECT_EQ(std::string(s->contents(), s->length()), text);
            EXPECT_EQ(r.in.position(), c.consumed);
            EXPECT_FALSE(r.anchor.hasError());
            unsigned char after = 0;
            // The trailing 0x5A shows that getString stopped exactly at the end of the text.
            r.in >> after;
            EXPECT_EQ(after, 0x5A);
        }
    }
}

// An unrecognised tag fails before any length is read, so only the tag byte is consumed.
TEST(QLStreamStrings, UnknownTagIsCorruptAndConsumesOneByte) {
    Reader r({0x0B, 0x03, 'a', 'b', 'c'});
    EXPECT_EQ(r.in.getString(r.anchor), nullptr);
    EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
    EXPECT_EQ(r.in.position(), 1u);
}

TEST(QLStreamStrings, LengthRunningPastTheEndIsCorrupt) {
    for (std::uint8_t tag : {snap::kTag1, snap::kTag2, snap::kTag4}) {
        Values v(snap::hostOrder());
        v.str("abcdef", tag);
        std::vector<std::uint8_t> bytes = v.bytes();
        bytes.resize(bytes.size() - 1);  // one byte short
        Reader r(bytes);
        EXPECT_EQ(r.in.getString(r.anchor), nullptr) << int(tag);
        EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
        EXPECT_TRUE(r.in.failed());
    }
    // A 4-byte length of four billion does not allocate or read anything.
    Reader huge({snap::kTag4, 0xFF, 0xFF, 0xFF, 0xF0, 'a'});
    EXPECT_EQ(huge.in.getString(huge.anchor), nullptr);
    EXPECT_STREQ(huge.anchor.text(), "SNAPSHOT_CORRUPTED");
}

TEST(QLStreamStrings, ScratchMemoryFailureIsRecorded) {
    // The scratch buffer belongs to the thread: a fresh thread has none yet.
    std::thread([] {
        Values v(snap::hostOrder());
        v.str("abc").str("de");
        Reader r(v.bytes());
        // Allocation failure is switched on only around the first getString and reset to 0 before
        // the later reads.
        sqloTestFailAllocations(1);
        EXPECT_EQ(r.in.getString(r.anchor), nullptr);
        EXPECT_STREQ(r.anchor.text(), "DBA_API_FAILED");
        // Position 2 is the tag plus a one-byte length field. The three text bytes are still
        // unread.
        EXPECT_EQ(r.in.position(), 2u);  // after the length field
        sqloTestFailAllocations(0);
        // The text was not consumed: skip it and read the next string.
        r.in.stream_skip(3);
        std::unique_ptr<DString> s(r.in.getString(r.anchor));
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->contents(), "de");
    }).join();
}

// A fresh anchor for each case means hasError reflects only that seek. Starting from 0: +25 gives
// 25, -22 gives 3, -3 gives 0, -1 fails, +30 reaches the end at 30, +1 fails, -30 gives 0, +31
// fails, 0 succeeds and -1000000 fails. A failed move leaves the position where it was.
TEST(QLStreamSeek, RelativeMovesStayInsideTheBytes) {
    std::vector<std::uint8_t> bytes(30);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    Reader r(bytes);
    struct Case {
        long offset;
        bool moves;
        std::size_t position;  // afterwards
    };
    const Case cases[] = {
        {25, true, 25}, {-22, true, 3},   {-3, true, 0},  {-1, false, 0},
        {30, true, 30}, {1, false, 30},   {-30, true, 0}, {31, false, 0},
        {0, true, 0},   {-1000000, false, 0},
    };
    for (const Case& c : cases) {
        jdbcCorvaneAnchor anchor;
        std::size_t before = r.in.position();
        EXPECT_EQ(r.in.seekg(c.offset, std::ios_base::cur, anchor), c.moves)
            << "offset " << c.offset << " from " << before;
        EXPECT_EQ(r.in.position(), c.position) << "offset " << c.offset;
        EXPECT_EQ(anchor.hasError(), !c.moves);
        if (!c.moves) {
            EXPECT_STREQ(anchor.text(), "SNAPSHOT_CORRUPTED");
        }
    }
    // After a move back of 22 bytes the next read starts 22 bytes earlier.
    jdbcCorvaneAnchor anchor;
    // From 0, +24 then -22 lands on 2. Since bytes[i] == i, the buffer's next byte is also 2, so
    // the buffer moved along with the position.
    r.in.seekg(24, std::ios_base::cur, anchor);
    r.in.seekg(-22, std::ios_base::cur, anchor);
    EXPECT_EQ(r.buf.sgetc(), 2);
}

// The unknown direction is rejected with its own message, and the position stays at 1 after the
// skip.
TEST(QLStreamSeek, UnknownDirectionIsRecorded) {
    Reader r({1, 2, 3});
    r.in.stream_skip(1);
    EXPECT_FALSE(r.in.seekg(1, static_cast<std::ios_base::seekdir>(77), r.anchor));
    EXPECT_STREQ(r.anchor.text(), "UNDEFINED STREAM OPERATION");
    EXPECT_EQ(r.in.position(), 1u);
}

TEST(QLStreamSeek, SkipStopsAtTheEnd) {
    Reader r({1, 2, 3});
    r.in.stream_skip(2);
    EXPECT_EQ(r.in.position(), 2u);
    // A skip far past the end stops at the last byte (3) instead of wrapping or failing.
    r.in.stream_skip(4000000000u);
    EXPECT_EQ(r.in.position(), 3u);
    EXPECT_TRUE(r.in.exhausted());
}

// The null entry still takes index 2, so "T3" stays at 3. Indexes for null or out-of-range entries
// give an empty string, and count includes the null.
TEST(QLStreamStringTable, IndexesResolveAndOutOfRangeIsEmpty) {
    Reader r({});
    r.in.addString(new DString(""));
    r.in.addString(new DString("T1"));
    r.in.addString(nullptr);  // a corrupt string record keeps its place
    r.in.addString(new DString("T3"));
    EXPECT_STREQ(r.in.string(0).contents(), "");
    EXPECT_STREQ(r.in.string(1).contents(), "T1");
    EXPECT_STREQ(r.in.string(2).contents(), "");
    EXPECT_STREQ(r.in.string(3).contents(), "T3");
    EXPECT_STREQ(r.in.string(4).contents(), "");
    EXPECT_STREQ(r.in.string(0xFFFFFFFFu).contents(), "");
    EXPECT_EQ(r.in.stringTable().count, 4);
    // newString returns a separate copy that the caller owns, not the table's entry.
    std::unique_ptr<DString> copy(r.in.newString(1));
    EXPECT_NE(copy.get(), &r.in.string(1));
    EXPECT_STREQ(copy->contents(), "T1");
}

// compareVersion gives 0 when equal, 1 when the stream's version is later and 2 when it is
// earlier. An empty version compares as earlier.
TEST(QLStreamVersion, Comparisons) {
    Reader r({});
    struct Case {
        const char* version;
        const char* literal;
        int expected;
    };
    const Case cases[] = {
        {"09.07.0", "09.00.0", 1}, {"08.01.0", "09.00.0", 2}, {"09.00.0", "09.00.0", 0},
        {"06.01.0", "07.01.0", 2}, {"", "07.01.0", 2},
    };
    for (const Case& c : cases) {
        r.in.setVersion(DString(c.version));
        EXPECT_EQ(r.in.compareVersion(c.literal), c.expected) << c.version << " vs " << c.literal;
    }
    // At the boundary, equality counts for AtLeast and AtMost but not for Before or After.
    r.in.setVersion(DString("09.00.0"));
    EXPECT_FALSE(r.in.versionBefore("09.00.0"));
    EXPECT_TRUE(r.in.versionAtLeast("09.00.0"));
    EXPECT_FALSE(r.in.versionAfter("09.00.0"));
    EXPECT_TRUE(r.in.versionAtMost("09.00.0"));
    EXPECT_TRUE(r.in.versionBefore("09.07.0"));
    EXPECT_TRUE(r.in.versionAfter("08.01.0"));
}

// The payload widths sum to 42, which is what packed() reports. Adding ten tag bytes gives at ==
// size() == 52.
TEST(SnapshotBuilder, NumericTagsAreNeverStringTags) {
    Values v(Order::Big);
    v.u8(1).i8(1).u16(1).i16(1).u32(1).i32(1).u64(1).i64(1).f32(1).f64(1);
    const std::size_t widths[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    std::size_t at = 0;
    for (std::size_t w : widths) {
        std::uint8_t tag = v.bytes()[at];
        EXPECT_NE(tag, snap::kTag1);
        EXPECT_NE(tag, snap::kTag2);
        EXPECT_NE(tag, snap::kTag4);
        at += 1 + w;
    }
    EXPECT_EQ(at, v.size());
    EXPECT_EQ(v.packed(), 42u);
}

TEST(SnapshotBuilder, RecordLengthWordIsThePackedLength) {
    snap::SnapshotBuilder b(Order::Little);
    Values body = b.values();
    // The body's packed length is 4 + 8 + (1 + 3) = 16.
    body.u32(1).f64(2).str("abc");  // 4 + 8 + (1 + 3)
    b.record(0x2010, body);
    std::vector<std::uint8_t> bytes = b.bytes();
    // Header (74 bytes), two string records (version, machine class), then
    // the record: its length word is the u32 at offset 7 + 1 of the header.
    std::size_t at = 74;
    // Each string record has its tag at at+22 and a one-byte length at at+23, so a record spans 22
    // + 2 + length bytes.
    for (int i = 0; i < 2; ++i) {
        std::uint8_t tag = bytes[at + 22];
        ASSERT_EQ(tag, snap::kTag1);
        at += 22 + 2 + bytes[at + 23];
    }
    std::uint16_t type;
    std::memcpy(&type, &bytes[at + 5], 2);
    std::uint32_t lengthWord;
    std::memcpy(&lengthWord, &bytes[at + 8], 4);
    EXPECT_EQ(type, 0x2010);
    // The expected length word is the body's packed 16 plus 16 more, so 32.
    EXPECT_EQ(lengthWord, 16u + 16u);
}

}  // namespace
