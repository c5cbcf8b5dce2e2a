/*
 * Checks the global-information block that buildGlobalInfo writes, by reading it back field by
 * field. Reader walks the bytes as little-endian 32-bit words and length-prefixed UCS-2 texts, and
 * Block takes ownership of the buffer together with its length. The first test fixes the layout
 * with no statement objects. The second checks how the QOR_ENV_87 environment variable sets the
 * switch word and that the header flag keeps its sign. The last checks that each object record is
 * copied in after its length and that a zero fill of the same total size follows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "flat/GlobalInfo.h"
#include "model/StatementObjects.h"
#include "support/Utf8CodePage.h"

namespace {

// Reads the block the way the viewer does.
struct Reader {
    // Start of the buffer under test; at is the read offset, which every read advances.
    const unsigned char* p;
    std::size_t size;
    std::size_t at = 0;
    // Reads a little-endian word; a read past size only fails the expectation and still reads, so
    // later checks in that test are not meaningful.
    std::uint32_t u32() {
        EXPECT_LE(at + 4, size);
        std::uint32_t v = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | std::uint32_t(p[at + 3]) << 24;
        at += 4;
        return v;
    }
    // A text of ASCII characters: length 2n, then UCS-2 big-endian units.
    std::string text() {
        // The length counts bytes, two per character, so "LINUX" is stored as 10 followed by ten
        // bytes.
        std::uint32_t length = u32();
        EXPECT_EQ(length % 2, 0u);
        std::string s;
        for (std::uint32_t k = 0; k < length; k += 2) {
            // Only the low byte of each unit is kept, so the high byte must be zero for an ASCII
            // text.
            EXPECT_EQ(p[at + k], 0);
            s.push_back(static_cast<char>(p[at + k + 1]));
        }
        at += length;
        return s;
    }
};

struct Block {
    // Held as char[] so the block is released with delete[] when the Block goes out of scope.
    std::unique_ptr<char[]> bytes;
    unsigned int length = 0;
};

Block build(const GlobalValues& values, const QLSequence& ts, const QLSequence& fn,
            const QLSequence& bp) {
    Block b;
    // buildGlobalInfo returns the buffer and reports its size through the length argument.
    b.bytes.reset(buildGlobalInfo(values, ts, fn, bp, b.length));
    return b;
}

GlobalValues sampleValues() {
    GlobalValues v;
    v.machineClass = DString("LINUX");
    v.queryDegree = 4;
    v.dbHeap = -12;
    // 1.5 comes out with ten decimals, "1.5000000000", which is twelve characters.
    v.commSpeed = 1.5;
    v.headerFlag = 0;
    return v;
}

TEST(GlobalInfo, NoStatementObjects) {
    // Unset so the switch word reads 0 whatever the surrounding environment holds.
    unsetenv("QOR_ENV_87");
    QLSequence none;
    Block b = build(sampleValues(), none, none, none);
    // 40 + 2 * (m + q + d + c): "LINUX", "4", "-12", "1.5000000000".
    const unsigned int expected = 40 + 2 * (5 + 1 + 3 + 12);
    ASSERT_EQ(b.length, expected);
    Reader r{reinterpret_cast<const unsigned char*>(b.bytes.get()), b.length};
    // The leading word counts the bytes after itself: 82 - 4 = 78.
    EXPECT_EQ(r.u32(), expected - 4);
    EXPECT_EQ(r.text(), "LINUX");
    EXPECT_EQ(r.text(), "4");
    EXPECT_EQ(r.text(), "-12");
    EXPECT_EQ(r.text(), "1.5000000000");
    EXPECT_EQ(r.u32(), 0u);  // switch
    EXPECT_EQ(r.u32(), 0u);  // header flag
    // These three words are the table-space, function and buffer-pool record lengths, all zero for
    // empty sequences.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.at, b.length);
}

TEST(GlobalInfo, EnvironmentSwitchAndHeaderFlag) {
    struct Case {
        const char* value;  // null: not set
        std::uint32_t expected;
    };
    // The switch is 1 only when the value starts with exactly "yes" or "YES"; mixed case, shorter
    // values, empty and unset all give 0.
    const Case cases[] = {{"yes", 1}, {"YESTERDAY", 1}, {"YES", 1}, {"ye", 0},
                          {"Yes", 0}, {"", 0},          {nullptr, 0}};
    QLSequence none;
    for (const Case& c : cases) {
        if (c.value != nullptr) setenv("QOR_ENV_87", c.value, 1);
        else unsetenv("QOR_ENV_87");
        GlobalValues v = sampleValues();
        // 0x80 as a signed char is -128, and the next check shows it widened to a 32-bit -128.
        v.headerFlag = static_cast<signed char>(0x80);
        Block b = build(v, none, none, none);
        Reader r{reinterpret_cast<const unsigned char*>(b.bytes.get()), b.length};
        r.u32();
        for (int i = 0; i < 4; ++i) r.text();
        EXPECT_EQ(r.u32(), c.expected) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(static_cast<std::int32_t>(r.u32()), -128);
    }
    // Left unset so later tests do not see the last value.
    unsetenv("QOR_ENV_87");
}

TEST(GlobalInfo, ObjectRecordsAndTheZeroFill) {
    auto* ts = new ReferencedTablespace;
    ts->name = new DString("DATASPACE1");
    ts->value1 = 0.5f;
    ts->integer1 = 7;
    ts->flag = 'Y';
    double values[6] = {1, 2, 3, 4, 5, 6};
    DString* first = new DString("BASICS");
    DString* second = new DString("LENGTH");
    auto* fn = new ReferencedFunction({.first = first,
                                       .second = second,
                                       .number = 42,
                                       .v1 = values[0],
                                       .v2 = values[1],
                                       .v3 = values[2],
                                       .v4 = values[3],
                                       .v5 = values[4],
                                       .v6 = values[5],
                                       .unsignedValue = 4000000000u,
                                       .flag = 1});
    auto* bp = new ReferencedBufferpool;
    bp->name = new DString("BP1");
    bp->integer3 = 9;
    QLSequence tss, fns, bps;
    tss.add(ts);
    fns.add(fn);
    bps.add(bp);
    Block b = build(sampleValues(), tss, fns, bps);

    const unsigned int t = static_cast<unsigned int>(ts->getLength());
    const unsigned int f = static_cast<unsigned int>(fn->getLength());
    const unsigned int p = static_cast<unsigned int>(bp->getLength());
    // Record sizes from their layouts.
    EXPECT_EQ(t, 25u + 2 * (10 + 12 + 12));
    // The unsigned value goes out as "%d" text, so 4000000000 reads "-294967296".
    EXPECT_EQ(f, 45u + 2 * (6 + 6 + 2 + 6 * 12 + 10));
    EXPECT_EQ(p, 24u + 2 * 3);
    // Each record appears once after its length word, and a zero fill of t + f + p bytes follows,
    // hence 2 * (t + f + p).
    ASSERT_EQ(b.length, 40 + 2 * (5 + 1 + 3 + 12) + 2 * (t + f + p));
    Reader r{reinterpret_cast<const unsigned char*>(b.bytes.get()), b.length};
    r.u32();
    for (int i = 0; i < 4; ++i) r.text();
    r.u32();
    r.u32();
    // The block stores the full record size here, while the record's own first word is t - 4.
    EXPECT_EQ(r.u32(), t);
    EXPECT_EQ(std::memcmp(b.bytes.get() + r.at, ts->getBuffer(), t), 0);
    r.at += t;
    EXPECT_EQ(r.u32(), f);
    r.at += f;
    EXPECT_EQ(r.u32(), p);
    r.at += p;
    // Only the table-space record is compared byte for byte; the other two are skipped by their
    // lengths before the zero fill is checked.
    ASSERT_EQ(b.length - r.at, t + f + p);
    for (std::size_t k = r.at; k < b.length; ++k) ASSERT_EQ(b.bytes[k], 0) << k;

    // The table-space record itself: name, flag, the two integers, the numbers.
    Reader rec{reinterpret_cast<const unsigned char*>(ts->getBuffer()), t};
    EXPECT_EQ(rec.u32(), t - 4);
    EXPECT_EQ(rec.text(), "DATASPACE1");
    EXPECT_EQ(rec.p[rec.at++], 'Y');
    EXPECT_EQ(rec.u32(), 7u);
    // The second integer was never set and comes out as 0, and likewise the second number text
    // below.
    EXPECT_EQ(rec.u32(), 0u);
    EXPECT_EQ(rec.text(), "0.5000000000");
    EXPECT_EQ(rec.text(), "0.0000000000");
    EXPECT_EQ(rec.at, t);

    // The test deletes the two name strings itself after the function object, then empties the
    // three sequences.
    delete ts;
    delete fn;
    delete bp;
    delete first;
    delete second;
    tss.removeAll();
    fns.removeAll();
    bps.removeAll();
}

}  // namespace
