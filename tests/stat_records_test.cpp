// Statistics records and operator sub-records: their own rules (fixed-width
// texts, converted-unique, directions, page-fetch pairs), copies that share
// cells, and the byte layout of their flat records, decoded here field by
// field from the documented layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flat/QLData.h"
#include "model/Operand.h"
#include "model/OperatorRecords.h"
#include "model/QLSequence.h"
#include "model/StatRecords.h"
#include "support/Utf8CodePage.h"

namespace {

// ---- Decoding flat bytes -----------------------------------------------------

// Reads flat-record values in order; any read past the end fails the test.
class Cursor {
public:
    // Takes its own copy of the bytes, so a cursor built from a temporary such as
    // bytes.substr(...) stays valid.
    explicit Cursor(std::string bytes) : bytes_(std::move(bytes)) {}

    // Little-endian: the loop starts at the last of the four bytes, so that byte ends up most
    // significant; bytes 01 00 00 00 give 1. On a short read take() has already failed the test
    // and 0 is returned.
    std::uint32_t u32() {
        std::uint32_t v = 0;
        if (!take(4)) return 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | at(pos_ - 4 + i);
        return v;
    }
    // Reinterprets the same four bytes as signed, so FF FF FF FF reads as -1.
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // The same little-endian assembly over eight bytes; 1L << 40 arrives as 00 00 00 00 00 01 00
    // 00.
    std::int64_t i64() {
        std::uint64_t v = 0;
        if (!take(8)) return 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | at(pos_ - 8 + i);
        return static_cast<std::int64_t>(v);
    }
    // A short read gives 0 after the failure is recorded.
    unsigned char byte() { return take(1) ? static_cast<unsigned char>(at(pos_ - 1)) : 0; }

    // A text: length L, then L bytes of UCS-2 units, most significant byte
    // first. Returns the text as UTF-8 without trailing zero units, and
    // checks that L is twice the text's UTF-8 byte count.
    std::string text() {
        // The length prefix is little-endian like every number, while the units after it are
        // big-endian; an odd length or one running past the end fails the test and yields an empty
        // text.
        const std::uint32_t length = u32();
        if (length % 2 != 0 || !take(length)) {
            ADD_FAILURE() << "bad text length " << length;
            return {};
        }
        std::vector<unsigned> units;
        // Each unit is two bytes with the high byte first, so "A" arrives as 00 41.
        for (std::size_t i = pos_ - length; i < pos_; i += 2) units.push_back((at(i) << 8) | at(i + 1));
        while (!units.empty() && units.back() == 0) units.pop_back();
        std::string out;
        for (unsigned u : units) {
            // Each unit becomes one to three UTF-8 bytes by its range; surrogate units are not
            // paired, each becomes its own three-byte form.
            if (u < 0x80) {
                out += static_cast<char>(u);
            } else if (u < 0x800) {
                out += static_cast<char>(0xC0 | (u >> 6));
                out += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (u >> 12));
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        // Holds only when every kept unit is below 0x80 and no zero units were trimmed: "T1" must
        // arrive with L = 4, and a padded or non-ASCII text fails here.
        EXPECT_EQ(length, 2 * out.size()) << "text \"" << out << "\"";
        return out;
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    // Returns the byte unsigned so the shifts in u32 and i64 never spread a sign bit from bytes of
    // 0x80 and up.
    unsigned at(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
    // On overrun the position jumps to the end, so every later read also fails and remaining()
    // reports 0 instead of wrapping around.
    bool take(std::size_t n) {
        if (n > remaining()) {
            ADD_FAILURE() << "read of " << n << " bytes at " << pos_ << " past the end ("
                          << bytes_.size() << ")";
            pos_ = bytes_.size();
            return false;
        }
        pos_ += n;
        return true;
    }

    std::string bytes_;
    std::size_t pos_ = 0;
};

// A record with room for one sub-record after its own length field.
class Target : public QLData {
public:
    // Starts a record of 4 + room bytes; the local position only serves the call, and sub-records
    // go after the first 4 bytes, where subRecordBytes starts writing.
    explicit Target(int room) {
        int position = 0;
        beginRecord(4 + room, position);
    }
    // Returns the length beginRecord set, so building a Target adds nothing of its own.
    int createFlatDetails() override { return length; }
};

// Runs the size pass and the write pass of a sub-record into a record of
// exactly its size and returns the sub-record's bytes.
template <class Sub>
std::string subRecordBytes(Sub& sub) {
    // The size pass comes first, as WriteWithoutRoomWritesNothing shows the write pass needs it;
    // getFlatLength must then report the same size.
    const int size = sub.getFlatDetailsLen();
    EXPECT_EQ(sub.getFlatLength(), size);
    Target target(size);
    int position = 4;
    // The write pass starts just after the 4-byte prefix and must advance position by exactly the
    // measured size, e.g. 4 + 12 = 16 for a 12-byte sub-record.
    sub.addFlatDetails(target, position);
    EXPECT_EQ(position, 4 + size) << "the write pass and the size pass disagree";
    // Only the sub-record's bytes, without the Target's own 4-byte prefix.
    return std::string(target.getBuffer() + 4, static_cast<std::size_t>(size));
}

// Builds a whole record and returns its bytes.
std::string recordBytes(QLData& record) {
    // The whole record, its leading length field included; createFlatDetails must return the same
    // total getLength reports.
    const int total = record.createFlatDetails();
    EXPECT_EQ(total, record.getLength());
    return std::string(record.getBuffer(), static_cast<std::size_t>(record.getLength()));
}

// Opens a sub-record: checks its leading length against its size.
Cursor openSubRecord(const std::string& bytes) {
    // A sub-record's first u32 counts the bytes after itself: a 12-byte sub-record starts with 8.
    Cursor c(bytes);
    EXPECT_EQ(c.u32(), bytes.size() - 4);
    return c;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// ---- Operator sub-records -------------------------------------------------------

TEST(OperatorSubRecords, PredicateCarriesNumberSelectivityAndText) {
    Predicate p(7, 0.25, DString("Q1.C1 = 5"));
    const std::string bytes = subRecordBytes(p);
    // Fixed part 16 is the length, the number and two text prefixes at 4 bytes each;
    // "0.2500000000" adds 12 units and "Q1.C1 = 5" 9, so 16 + 42 = 58 bytes. The record carries
    // ten decimals while getPredSelect gives scientific form.
    EXPECT_EQ(bytes.size(), 16u + 2 * (12 + 9));
    Cursor c = openSubRecord(bytes);
    EXPECT_EQ(c.i32(), 7);
    EXPECT_EQ(c.text(), "0.2500000000");
    EXPECT_EQ(c.text(), "Q1.C1 = 5");
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_STREQ(p.getPredSelect().contents(), "2.500000e-01");
}

TEST(OperatorSubRecords, StartStopPredWritesItsSevenFields) {
    StartStopPred p({.number = -3,
                     .text1 = new DString("S.T.C1"),
                     .value2 = -9,
                     .selectivity = 0.0015,
                     .text2 = new DString("S.T"),
                     .text3 = nullptr,
                     .text4 = new DString("=")});
    const std::string bytes = subRecordBytes(p);
    // Fixed part 32 is the length, the two integers and five text prefixes at 4 bytes each; the
    // texts have 6, 12, 3, 0 and 1 characters, 0.0015 being written as "0.0015000000".
    EXPECT_EQ(bytes.size(), 32u + 2 * (6 + 12 + 3 + 0 + 1));
    Cursor c = openSubRecord(bytes);
    EXPECT_EQ(c.i32(), -3);
    EXPECT_EQ(c.text(), "S.T.C1");
    EXPECT_EQ(c.i32(), -9);
    EXPECT_EQ(c.text(), "0.0015000000");
    EXPECT_EQ(c.text(), "S.T");
    EXPECT_EQ(c.text(), "");  // a null text is written empty
    EXPECT_EQ(c.text(), "=");
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_STREQ(p.getPredSelect().contents(), "1.500000e-03");
}

TEST(OperatorSubRecords, OrderColDirectionFromItsByte) {
    struct Case {
        unsigned char byte;
        const char* direction;
    };
    // Only the upper-case bytes 'A' and 'D' give a direction; lower case, other letters and 0 give
    // "None". Fixed part 16: length, number and two text prefixes.
    const Case cases[] = {{'A', "Asc"}, {'D', "Desc"}, {'X', "None"},
                          {0, "None"},  {'a', "None"}, {'d', "None"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "direction byte " << int(k.byte));
        DString name("S.T.C2");
        OrderCol col(12, &name, k.byte);
        // Changing the caller's DString after construction leaves the written name "S.T.C2".
        name = "changed";  // the column keeps its own copy
        EXPECT_STREQ(col.getDirection().contents(), k.direction);
        const std::string bytes = subRecordBytes(col);
        EXPECT_EQ(bytes.size(), 16u + 2 * (6 + std::strlen(k.direction)));
        Cursor c = openSubRecord(bytes);
        EXPECT_EQ(c.i32(), 12);
        EXPECT_EQ(c.text(), "S.T.C2");
        EXPECT_EQ(c.text(), k.direction);
        EXPECT_EQ(c.remaining(), 0u);
    }
}

TEST(OperatorSubRecords, KeyColAndKeyProp) {
    KeyCol key(4, new DString("S.T.K"));
    Cursor c = openSubRecord(subRecordBytes(key));
    EXPECT_EQ(c.i32(), 4);
    EXPECT_EQ(c.text(), "S.T.K");
    EXPECT_EQ(c.remaining(), 0u);

    // A null name is written as a zero-length text, 4 + 4 + 4 = 12 bytes in all.
    KeyCol unnamed(5, nullptr);
    Cursor u = openSubRecord(subRecordBytes(unnamed));
    EXPECT_EQ(u.i32(), 5);
    EXPECT_EQ(u.text(), "");
    EXPECT_EQ(u.remaining(), 0u);

    // keyColNum comes first in the record although it is the last argument.
    DString name("S.T.K2");
    // The third argument, keyColNum, is written first; 0xFFFFFFF0 checks it keeps all 32 unsigned
    // bits. Size 16 + 2 * 6 = 28.
    KeyProp prop(-1, name, 0xFFFFFFF0u);
    const std::string bytes = subRecordBytes(prop);
    EXPECT_EQ(bytes.size(), 16u + 2 * 6);
    Cursor p = openSubRecord(bytes);
    EXPECT_EQ(p.u32(), 0xFFFFFFF0u);
    EXPECT_EQ(p.i32(), -1);
    EXPECT_EQ(p.text(), "S.T.K2");
    EXPECT_EQ(p.remaining(), 0u);
}

TEST(OperatorSubRecords, DependencyNullOrEmptyTextsWriteZeroLengths) {
    struct Case {
        const char* text1;  // null: no text
        const char* text2;
    };
    // Fixed part 12 is the length and two text prefixes; a null text and an empty one both give a
    // zero prefix, so {"", nullptr} and {nullptr, nullptr} each come to 12 bytes.
    const Case cases[] = {{"IX1", "SCHEMA1"}, {nullptr, "B"}, {"", nullptr}, {nullptr, nullptr}};
    for (const Case& k : cases) {
        const std::string t1 = k.text1 ? k.text1 : "";
        const std::string t2 = k.text2 ? k.text2 : "";
        SCOPED_TRACE("\"" + t1 + "\" / \"" + t2 + "\"");
        Dependency d(k.text1 ? new DString(k.text1) : nullptr,
                     k.text2 ? new DString(k.text2) : nullptr);
        const std::string bytes = subRecordBytes(d);
        EXPECT_EQ(bytes.size(), 12u + 2 * (t1.size() + t2.size()));
        Cursor c = openSubRecord(bytes);
        EXPECT_EQ(c.text(), t1);
        EXPECT_EQ(c.text(), t2);
        EXPECT_EQ(c.remaining(), 0u);
    }
}

TEST(OperatorSubRecords, BufferPoolUsedAndItsCopy) {
    auto source = std::make_unique<BufferPoolUsed>(-1, 70000);
    // The copy is taken before the source is destroyed and must still write the same 12 bytes
    // afterwards: length, -1 and 70000.
    BufferPoolUsed copy(*source);
    const std::string expected = subRecordBytes(*source);
    source.reset();
    EXPECT_EQ(expected.size(), 12u);
    Cursor c = openSubRecord(expected);
    EXPECT_EQ(c.i32(), -1);
    EXPECT_EQ(c.i32(), 70000);
    EXPECT_EQ(subRecordBytes(copy), expected);
}

TEST(OperatorSubRecords, KeyPropCopyOutlivesItsSource) {
    // Built from a temporary DString, so the name must be held by the KeyProp itself; the copy's
    // getters and bytes are checked after the source is gone.
    auto source = std::make_unique<KeyProp>(3, DString("S.T.C"), 2u);
    KeyProp copy(*source);
    const std::string expected = subRecordBytes(*source);
    source.reset();
    EXPECT_EQ(copy.getKeyColNum(), 2u);
    EXPECT_EQ(copy.getColNumber(), 3);
    EXPECT_STREQ(copy.getColName().contents(), "S.T.C");
    EXPECT_EQ(subRecordBytes(copy), expected);
}

// A sub-record is written only into the room its size pass measured: without
// a size pass, or into a record too small for it, nothing is written and the
// position stays where it was.
TEST(OperatorSubRecords, WriteWithoutRoomWritesNothing) {
    // Never sized: the write leaves position at 4 and every byte of the 200-byte room zero.
    Predicate unsized(1, 0.5, DString("A = B"));
    Target big(200);
    int position = 4;
    unsized.addFlatDetails(big, position);
    EXPECT_EQ(position, 4);
    for (int i = 4; i < big.getLength(); ++i) ASSERT_EQ(big.getBuffer()[i], 0) << "byte " << i;

    Predicate sized(1, 0.5, DString("A = B"));
    const int size = sized.getFlatDetailsLen();
    // One byte less than measured: again nothing is written, not even a partial prefix.
    Target small(size - 1);
    position = 4;
    sized.addFlatDetails(small, position);
    EXPECT_EQ(position, 4);
    for (int i = 4; i < small.getLength(); ++i) ASSERT_EQ(small.getBuffer()[i], 0) << "byte " << i;
}

// ---- Table and column statistics --------------------------------------------------

struct TableStatTexts {
    // Both are 26 characters, the most a time text keeps (see
    // TimeTextsKeepTheirFirst26Characters).
    std::string createTime = "2024-01-02-03.04.05.123456";
    std::string statsTime = "2024-02-03-04.05.06.654321";
};

std::unique_ptr<RefTableStat> makeTableStat(const TableStatTexts& t = {}) {
    // These DStrings die when makeTableStat returns, so tests that read texts afterwards rely on
    // RefTableStat keeping its own. Every value differs from the others so a field written in the
    // wrong place shows.
    DString name("T1"), creator("ADMIN   "), create(t.createTime.c_str()),
        stats(t.statsTime.c_str()), ts("DATASPACE1"), lts("LONGS"), text1("EXT");
    return std::make_unique<RefTableStat>(
        RefTableStat::Args{.tableName = &name,
                           .tableCreator = &creator,
                           .colcount = 17,
                           .npages = 1L << 40,
                           .fpages = -2L,
                           .card = 123456789012L,
                           .overflow = 3L,
                           .width = 99,
                           .createTime = &create,
                           .statsTime = &stats,
                           .tablespace = &ts,
                           .indexTablespace = nullptr /* index table space */,
                           .longTablespace = &lts,
                           .defaultStatsFlag = static_cast<unsigned char>(1),
                           .tableByte2 = static_cast<unsigned char>(0x30),
                           .activeBlocks = -7L,
                           .tableValue1 = 0xFFFFFFF0u,
                           .tableValue2 = -8,
                           .tableDouble1 = 0.5,
                           .tableDouble2 = -1234.5,
                           .tableShort1 = static_cast<short>(-2),
                           .tableText1 = &text1});
}

TEST(TableStatistics, SubRecordLayout) {
    auto stat = makeTableStat();
    const std::string bytes = subRecordBytes(*stat);
    // Fixed part 105: length 4, ten text prefixes 40, five 64-bit values 40 (npages, fpages, card,
    // overflow, active blocks), then colcount, the flag, the second flag byte, tableValue1,
    // tableValue2 and the short at 4+4+1+4+4+4. Texts of 2, 8, 26, 26, 10, 0, 5, 3 characters plus
    // 12 and 16 for the doubles make 108 units, so 105 + 216 = 321 bytes.
    EXPECT_EQ(bytes.size(), 105u + 2 * (2 + 8 + 26 + 26 + 10 + 0 + 5 + 3 + 12 + 16));
    Cursor c = openSubRecord(bytes);
    // The record order differs from the Args order: seven texts come first and colcount follows
    // card.
    EXPECT_EQ(c.text(), "T1");
    EXPECT_EQ(c.text(), "ADMIN   ");
    EXPECT_EQ(c.text(), "2024-01-02-03.04.05.123456");
    EXPECT_EQ(c.text(), "2024-02-03-04.05.06.654321");
    EXPECT_EQ(c.text(), "DATASPACE1");
    EXPECT_EQ(c.text(), "");
    EXPECT_EQ(c.text(), "LONGS");
    EXPECT_EQ(c.i64(), 1L << 40);          // npages
    EXPECT_EQ(c.i64(), -2);                // fpages
    EXPECT_EQ(c.i64(), 123456789012L);     // card
    EXPECT_EQ(c.i32(), 17);                // colcount
    EXPECT_EQ(c.i64(), 3);                 // overflow
    EXPECT_EQ(c.u32(), 1u);                // default-statistics flag
    EXPECT_EQ(c.byte(), 0x30);             // second flag byte
    EXPECT_EQ(c.i64(), -7);                // active blocks
    EXPECT_EQ(c.u32(), 0xFFFFFFF0u);
    EXPECT_EQ(c.i32(), -8);
    EXPECT_EQ(c.text(), "0.5000000000");
    EXPECT_EQ(c.text(), "-1234.5000000000");
    // tableShort1 = -2 is widened with its sign to four bytes.
    EXPECT_EQ(c.u32(), 0xFFFFFFFEu);       // short, sign-extended
    EXPECT_EQ(c.text(), "EXT");
    EXPECT_EQ(c.remaining(), 0u);          // the width is not written
    EXPECT_EQ(stat->getExplainedWidth(), 99);
    EXPECT_EQ(stat->getDefaultStatsFlag(), 1u);
}

TEST(TableStatistics, TimeTextsKeepTheirFirst26Characters) {
    // The lengths straddle the limit: up to 26 stay whole, 27 and 40 become 26; the getters and
    // the written texts agree.
    for (std::size_t n : {0u, 1u, 25u, 26u, 27u, 40u}) {
        SCOPED_TRACE(testing::Message() << n << " characters");
        TableStatTexts t;
        t.createTime = repeat('c', n);
        t.statsTime = repeat('s', n);
        auto stat = makeTableStat(t);
        const std::size_t kept = n < 26 ? n : 26;
        EXPECT_EQ(std::string(stat->getExplainedCreateTime()), repeat('c', kept));
        EXPECT_EQ(std::string(stat->getExplainedStatstime()), repeat('s', kept));
        Cursor c = openSubRecord(subRecordBytes(*stat));
        // Skips the name and creator texts to reach the two times.
        c.text();
        c.text();
        EXPECT_EQ(c.text(), repeat('c', kept));
        EXPECT_EQ(c.text(), repeat('s', kept));
    }
}

TEST(TableStatistics, NullTextsAreEmpty) {
    // Every text pointer is null: each is written as a zero-length text and read back as empty.
    RefTableStat stat({.tableName = nullptr,
                       .tableCreator = nullptr,
                       .colcount = 0,
                       .npages = 0,
                       .fpages = 0,
                       .card = 0,
                       .overflow = 0,
                       .width = 0,
                       .createTime = nullptr,
                       .statsTime = nullptr,
                       .tablespace = nullptr,
                       .indexTablespace = nullptr,
                       .longTablespace = nullptr,
                       .defaultStatsFlag = 0,
                       .tableByte2 = 0,
                       .activeBlocks = 0,
                       .tableValue1 = 0,
                       .tableValue2 = 0,
                       .tableDouble1 = 0.0,
                       .tableDouble2 = 0.0,
                       .tableShort1 = 0,
                       .tableText1 = nullptr});
    const std::string bytes = subRecordBytes(stat);
    // Only the two doubles give text, "0.0000000000" each, so 105 + 2 * 24 = 153 bytes.
    EXPECT_EQ(bytes.size(), 105u + 2 * (12 + 12));  // only the two numbers have text
    EXPECT_STREQ(stat.getTableName().contents(), "");
    EXPECT_STREQ(stat.getExplainedCreateTime(), "");
}

TEST(TableStatistics, CopyIsIndependentOfItsSource) {
    auto source = makeTableStat();
    // The copy is written after its source is destroyed; the bytes must match and the 64-bit
    // npages must survive.
    RefTableStat copy(*source);
    const std::string expected = subRecordBytes(*source);
    source.reset();
    EXPECT_EQ(subRecordBytes(copy), expected);
    EXPECT_EQ(copy.getExplainedNpages(), 1L << 40);
    EXPECT_STREQ(copy.getTableCreator().contents(), "ADMIN   ");
}

struct ColumnTexts {
    std::string high2key = "ZZZ";
    std::string low2key = "1";
};

std::unique_ptr<RefColumnStat> makeColumnStat(const ColumnTexts& t = {}) {
    // As in makeTableStat the DStrings are locals, so RefColumnStat must keep its own copies;
    // colno 65535 and scale -1 tell zero-extension from sign-extension.
    DString name("C1"), schema("BASICS  "), type("INTEGER"), high(t.high2key.c_str()),
        low(t.low2key.c_str());
    return std::make_unique<RefColumnStat>(
        RefColumnStat::Args{.name = &name,
                            .colno = static_cast<unsigned short>(65535),
                            .statsAvailable = static_cast<unsigned char>(1),
                            .typeSchema = &schema,
                            .typeName = &type,
                            .length = 4,
                            .scale = static_cast<short>(-1),
                            .avgcollen = 5,
                            .nmostfreq = 10,
                            .nquantiles = 20,
                            .partitionKeySeq = static_cast<short>(-3),
                            .colcard = 1L << 33,
                            .high2key = &high,
                            .low2key = &low,
                            .subCount = static_cast<short>(-4),
                            .subDelimitedLength = static_cast<short>(6)});
}

TEST(ColumnStatistics, SubRecordLayout) {
    auto stat = makeColumnStat();
    const std::string bytes = subRecordBytes(*stat);
    // Fixed part 68: length 4, five text prefixes 20, colcard 8, then colno, length, scale,
    // avgcollen, nmostfreq, nquantiles, partitionKeySeq, subCount and subDelimitedLength at 4
    // each. Texts of 2, 8, 7, 3 and 1 characters give 68 + 42 = 110 bytes.
    EXPECT_EQ(bytes.size(), 68u + 2 * (2 + 8 + 7 + 3 + 1));
    Cursor c = openSubRecord(bytes);
    EXPECT_EQ(c.text(), "C1");
    EXPECT_EQ(c.i64(), 1L << 33);      // colcard
    // colno is an unsigned short widened without sign and scale a short widened with it, hence
    // 65535 but 0xFFFFFFFF.
    EXPECT_EQ(c.u32(), 65535u);        // colno, zero-extended
    EXPECT_EQ(c.text(), "BASICS  ");
    EXPECT_EQ(c.text(), "INTEGER");
    EXPECT_EQ(c.i32(), 4);             // length
    EXPECT_EQ(c.u32(), 0xFFFFFFFFu);   // scale, sign-extended
    EXPECT_EQ(c.i32(), 5);
    EXPECT_EQ(c.i32(), 10);
    EXPECT_EQ(c.i32(), 20);
    EXPECT_EQ(c.text(), "ZZZ");
    EXPECT_EQ(c.text(), "1");
    EXPECT_EQ(c.i32(), -3);
    EXPECT_EQ(c.i32(), -4);
    EXPECT_EQ(c.i32(), 6);
    EXPECT_EQ(c.remaining(), 0u);      // statsAvailable is not written
    EXPECT_EQ(stat->isColumnStatisticsAvailable(), 1u);
}

TEST(ColumnStatistics, KeysKeepTheirFirst33Characters) {
    // Keys are cut to 33 characters; at 40 the size is 68 + 2 * (2 + 8 + 7 + 66) = 234 bytes.
    for (std::size_t n : {0u, 32u, 33u, 34u, 40u}) {
        SCOPED_TRACE(testing::Message() << n << " characters");
        ColumnTexts t;
        t.high2key = repeat('h', n);
        t.low2key = repeat('l', n);
        auto stat = makeColumnStat(t);
        const std::size_t kept = n < 33 ? n : 33;
        EXPECT_EQ(std::string(stat->getExplainedHigh2key()), repeat('h', kept));
        EXPECT_EQ(std::string(stat->getExplainedLow2key()), repeat('l', kept));
        const std::string bytes = subRecordBytes(*stat);
        EXPECT_EQ(bytes.size(), 68u + 2 * (2 + 8 + 7 + 2 * kept));
    }
}

TEST(ColumnStatistics, CopyIsIndependentOfItsSource) {
    auto source = makeColumnStat();
    RefColumnStat copy(*source);
    const std::string expected = subRecordBytes(*source);
    source.reset();
    EXPECT_EQ(subRecordBytes(copy), expected);
    EXPECT_EQ(copy.getExplainedColno(), 65535);
}

// A column record is its own 4-byte length, the column statistics sub-record unchanged, a u32
// count of distribution values, then one sub-record per value; the empty case checks the count 0
// is still written.
TEST(ColumnStatistics, ColumnRecordEndsAfterItsDistributionValues) {
    struct Case {
        std::vector<std::string> values;
    };
    const Case cases[] = {{{}}, {{"A", "BB"}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.values.size() << " values");
        QLSequence* values = new QLSequence;
        long count = 100;
        for (const std::string& v : k.values) {
            // Numbers run from 100 so each value's 64-bit field can be matched in order below.
            values->add(new ReferencedColumnDistribution('Q', 1, DString(v.c_str()), count++));
        }
        auto stat = makeColumnStat();
        const std::string statBytes = subRecordBytes(*stat);
        // The statistics are handed over with release(), as the column takes them; their bytes
        // were taken first from the same object.
        ReferencedColumn column(stat.release(), values, nullptr);
        const std::string bytes = recordBytes(column);
        Cursor c(bytes);
        EXPECT_EQ(c.u32(), bytes.size() - 4);
        ASSERT_GE(bytes.size(), 4 + statBytes.size() + 4);
        EXPECT_EQ(bytes.substr(4, statBytes.size()), statBytes);
        Cursor rest(bytes.substr(4 + statBytes.size()));
        EXPECT_EQ(rest.u32(), k.values.size());
        count = 100;
        for (const std::string& v : k.values) {
            // Each value's length field counts the bytes after itself: 17 fixed bytes plus 2 per
            // character minus the field's own 4, so "BB" gives 17.
            EXPECT_EQ(rest.u32(), 17 + 2 * v.size() - 4);
            EXPECT_EQ(rest.byte(), 'Q');
            EXPECT_EQ(rest.i64(), count++);
            EXPECT_EQ(rest.text(), v);
        }
        EXPECT_EQ(rest.remaining(), 0u);
    }
}

TEST(ColumnStatistics, DistributionValueLayout) {
    ReferencedColumnDistribution value('F', 3, DString("VAL"), -9L);
    const std::string bytes = subRecordBytes(value);
    // Fixed part 17: length 4, the byte 1, the 64-bit value 8 and the text prefix 4; "VAL" adds 6.
    EXPECT_EQ(bytes.size(), 17u + 2 * 3);
    Cursor c = openSubRecord(bytes);
    EXPECT_EQ(c.byte(), 'F');
    EXPECT_EQ(c.i64(), -9);
    EXPECT_EQ(c.text(), "VAL");
    EXPECT_EQ(c.remaining(), 0u);  // the number is not written
    EXPECT_EQ(value.getNumber(), 3);
}

// ---- Index -----------------------------------------------------------------------

using Pairs = std::vector<std::pair<long, long>>;

QLSequence* pairList(const Pairs& pairs) {
    // Builds the list with addPairToList in the given order; an empty Pairs gives an empty list,
    // not a null one.
    QLSequence* list = new QLSequence;
    for (const auto& p : pairs) addPairToList(list, p.first, p.second);
    return list;
}

Pairs pairsOf(const QLSequence* list) {
    // Walks the cells from head; a null list and an empty one both give no pairs.
    Pairs out;
    if (list == nullptr) return out;
    for (const QLElement* cell = list->head; cell != nullptr; cell = cell->next) {
        const QLPair* p = static_cast<const QLPair*>(cell->payload);
        out.emplace_back(p->first, p->second);
    }
    return out;
}

struct IndexArgs {
    // Spaces around the name and trailing ones on the creator show the stripping checked later.
    const char* name = "  IX1  ";
    const char* creator = "ADMIN   ";
    unsigned long convertedUnique = 0;
    unsigned char a33 = 1;
    unsigned char referenced = 1;
    Pairs first;
    Pairs second;
    bool secondIsNull = false;
    Referenced_Table* table = nullptr;
};

// Every numbered value differs from the others (and the 64-bit ones do not
// fit in 32 bits), so a value written in the wrong place shows.
std::unique_ptr<Explained_Index> makeIndex(const IndexArgs& a = {}) {
    // 64-bit fields hold values shifted 32 bits, so a field written as 32 bits would lose them;
    // the doubles are 0.xx so each prints as a distinct 12-character text.
    DString name(a.name), creator(a.creator);
    return std::make_unique<Explained_Index>(
        Explained_Index::Args{.indexName = &name,
                              .indexCreator = &creator,
                              .uniqueRule = static_cast<unsigned char>('U'),
                              .a4 = 4,
                              .a5 = 5L << 32,
                              .a6 = 6,
                              .a7 = 7L << 32,
                              .a8 = 8L << 32,
                              .a9 = 9,
                              .createTime = DString("2024-01-01-00.00.00.000000"),
                              .statsTime = DString("2024-06-30-12.00.00.000000"),
                              .convertedUnique = a.convertedUnique,
                              .a13 = 13L << 32,
                              .a14 = 14L << 32,
                              .a15 = 15L << 32,
                              .a16 = -16L,
                              .a17 = 0.17,
                              .a18 = 0.18,
                              .a19 = 0.19,
                              .a20 = 0.2,
                              .a21 = 0.21,
                              .a22 = 0.22,
                              .a23 = 23L << 32,
                              .a24 = 24L << 32,
                              .a25 = -25L,
                              .a26 = 26,
                              .a27 = 0.27,
                              .a28 = 0.28,
                              .a29 = 0.29,
                              .firstPairs = pairList(a.first),
                              .secondPairs = a.secondIsNull ? nullptr : pairList(a.second),
                              .table = a.table,
                              .a33 = a.a33,
                              .referenced = a.referenced});
}

TEST(ExplainedIndex, RecordLayoutWithThreeAndNoPairs) {
    IndexArgs args;
    args.first = {{1, -1}, {1L << 40, 2}, {3, 4}};
    auto index = makeIndex(args);
    const std::string bytes = recordBytes(*index);

    const std::size_t texts = 3 + 5 + 0 + 26 + 26;
    const std::size_t numbers = 9 * 12;  // each "0.xx00000000"
    // Fixed part 163: length, five text prefixes, a9, a29's prefix, a5, a6, a7, a14-a16, a8,
    // uniqueRule, a4, the converted-unique byte, a13, a33, six double prefixes, a23-a26, the a27
    // and a28 prefixes and the closing byte. 60 text units and nine 12-unit numbers add 336 bytes,
    // then the first count with three 16-byte pairs and the empty second list's count: 555 bytes.
    EXPECT_EQ(bytes.size(), 163 + 2 * (texts + numbers) + 4 + 3 * 16 + 4);

    Cursor c(bytes);
    EXPECT_EQ(c.u32(), bytes.size() - 4);
    EXPECT_EQ(c.text(), "IX1");     // stripped
    EXPECT_EQ(c.text(), "ADMIN");   // stripped
    // The third text is empty for this index.
    EXPECT_EQ(c.text(), "");
    EXPECT_EQ(c.text(), "2024-01-01-00.00.00.000000");
    EXPECT_EQ(c.text(), "2024-06-30-12.00.00.000000");
    EXPECT_EQ(c.i32(), 9);
    EXPECT_EQ(c.text(), "0.2900000000");
    EXPECT_EQ(c.i64(), 5L << 32);
    EXPECT_EQ(c.i32(), 6);
    EXPECT_EQ(c.i64(), 7L << 32);
    EXPECT_EQ(c.i64(), 14L << 32);
    EXPECT_EQ(c.i64(), 15L << 32);
    EXPECT_EQ(c.i64(), -16);
    EXPECT_EQ(c.i64(), 8L << 32);
    EXPECT_EQ(c.byte(), 'U');
    EXPECT_EQ(c.i32(), 4);
    // convertedUnique 0 is written as 'N'.
    EXPECT_EQ(c.byte(), 'N');
    EXPECT_EQ(c.i64(), 13L << 32);
    EXPECT_EQ(c.u32(), 1u);         // a33 == 1
    EXPECT_EQ(c.u32(), 3u);
    for (const auto& p : args.first) {
        EXPECT_EQ(c.i64(), p.first);
        EXPECT_EQ(c.i64(), p.second);
    }
    // The second pair list is empty, so only its count of 0 follows.
    EXPECT_EQ(c.u32(), 0u);
    for (const char* v : {"0.1700000000", "0.1800000000", "0.1900000000", "0.2000000000",
                          "0.2100000000", "0.2200000000"}) {
        EXPECT_EQ(c.text(), v);
    }
    EXPECT_EQ(c.i64(), 23L << 32);
    EXPECT_EQ(c.i64(), 24L << 32);
    EXPECT_EQ(c.i64(), -25);
    EXPECT_EQ(c.i32(), 26);
    EXPECT_EQ(c.text(), "0.2700000000");
    EXPECT_EQ(c.text(), "0.2800000000");
    EXPECT_EQ(c.byte(), 0);         // closing zero byte
    EXPECT_EQ(c.remaining(), 0u);   // the referenced flag is not written
}

TEST(ExplainedIndex, ConvertedUniqueAndA33Flag) {
    struct Case {
        unsigned long convertedUnique;
        const char* text;
        unsigned char a33;
        std::uint32_t a33Written;
    };
    // Only the low byte of convertedUnique decides: 0x100 gives "N" and 0x1FF "Y". a33 is written
    // as 1 only when it is 1; 2, 0xFF and 0 all give 0.
    const Case cases[] = {{0, "N", 0, 0}, {1, "Y", 1, 1}, {2, "Y", 2, 0},
                          {0xFF, "Y", 0xFF, 0}, {0x100, "N", 1, 1}, {0x1FF, "Y", 0, 0}};
    // Offset of the converted-unique byte: length, five texts (3, 5, 0, 26,
    // 26 characters), a9, a29 (12 characters), a5, a6, a7, a14-a16, a8,
    // uniqueRule, a4.
    const std::size_t offset = 4 + (4 + 6) + (4 + 10) + 4 + (4 + 52) + (4 + 52) + 4 + (4 + 24) +
                               8 + 4 + 8 + 24 + 8 + 1 + 4;
    // The offset sums to 233; a33's four bytes follow the converted-unique byte and the 8-byte
    // a13, at 233 + 9 = 242, and the ASSERT on offset + 13 guarantees they exist.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "converted unique " << k.convertedUnique);
        IndexArgs args;
        args.convertedUnique = k.convertedUnique;
        args.a33 = k.a33;
        auto index = makeIndex(args);
        EXPECT_STREQ(index->getExplainedConvertedUnique(), k.text);
        const std::string bytes = recordBytes(*index);
        ASSERT_GT(bytes.size(), offset + 13);
        // The written byte is the first character of the getter's text.
        EXPECT_EQ(bytes[offset], k.text[0]);
        Cursor c(bytes.substr(offset + 1 + 8, 4));
        EXPECT_EQ(c.u32(), k.a33Written);
    }
}

// Building the same index twice must give identical bytes, so one build cannot change the next.
TEST(ExplainedIndex, RebuildingGivesTheSameRecord) {
    IndexArgs args;
    args.second = {{7, 8}};
    args.secondIsNull = false;
    auto index = makeIndex(args);
    const std::string first = recordBytes(*index);
    const std::string second = recordBytes(*index);
    EXPECT_EQ(first, second);
}

TEST(ExplainedIndex, MissingPairListIsWrittenEmpty) {
    IndexArgs args;
    args.secondIsNull = true;
    auto index = makeIndex(args);
    const std::string bytes = recordBytes(*index);
    // A null second list is written as a count of 0, like an empty one: 163 + 336 + two 4-byte
    // counts = 507 bytes, still ending in the closing zero byte.
    EXPECT_EQ(bytes.size(), 163 + 2 * ((3 + 5 + 0 + 26 + 26) + 9 * 12) + 4 + 4);
    EXPECT_EQ(bytes.back(), 0);
}

TEST(ExplainedIndex, GettersAndNoTable) {
    auto index = makeIndex();
    // Name and creator come back stripped; with no table the table name and creator are empty.
    EXPECT_STREQ(index->getIndexName().contents(), "IX1");
    EXPECT_STREQ(index->getIndexCreator().contents(), "ADMIN");
    EXPECT_EQ(index->getExplainedUniqueRule(), 'U');
    EXPECT_STREQ(index->getExplainedCreateTime().contents(), "2024-01-01-00.00.00.000000");
    EXPECT_STREQ(index->getExplainedStatsTime().contents(), "2024-06-30-12.00.00.000000");
    EXPECT_TRUE(index->isReferenced());
    EXPECT_STREQ(index->getTableName().contents(), "");
    EXPECT_STREQ(index->getTableCreator().contents(), "");
    // No current statistics: the current-statistics family gives nothing.
    EXPECT_EQ(index->getCurrentNleaf(), 0);
    EXPECT_STREQ(index->getCurrentPageFetchPairs().contents(), "");
}

TEST(ExplainedIndex, TableNameAndCreatorComeFromItsTable) {
    // The table holds a released RefTableStat whose creator "ADMIN   " carries trailing spaces.
    Referenced_Table table(0, makeTableStat().release());
    IndexArgs args;
    args.table = &table;
    auto index = makeIndex(args);
    EXPECT_EQ(index->getTable(), &table);
    EXPECT_STREQ(index->getTableName().contents(), "T1");
    EXPECT_STREQ(index->getTableCreator().contents(), "ADMIN");  // the table strips it
}

TEST(ExplainedIndex, CurrentStatisticsReadThrough) {
    auto index = makeIndex();
    // setCurrentStatistics takes the CurIndex, which holds the IndexStat; the index's current
    // getters read through both, and the qualified name joins schema and name with a dot.
    IndexStat* stat = new IndexStat;
    stat->nleaf = 1L << 35;
    stat->clusterFactor = 0.75;
    stat->setPageFetchPairs(DString("10 20"));
    CurIndex* current = new CurIndex(stat);
    current->setQualName(DString("ADMIN"), DString("IX1"));
    index->setCurrentStatistics(current);
    EXPECT_EQ(index->getCurrentNleaf(), 1L << 35);
    EXPECT_EQ(index->getCurrentClusterfactor(), 0.75);
    EXPECT_STREQ(index->getCurrentPageFetchPairs().contents(), "10 20");
    EXPECT_STREQ(index->getCurrentStatistics()->getQualName().contents(), "ADMIN.IX1");
    index->setCurrentStatistics(new CurIndex);  // replaces and frees the first
    EXPECT_EQ(index->getCurrentNleaf(), 0);
}

// ---- Current index statistics ---------------------------------------------------------

TEST(IndexStatistics, PageFetchPairsFromWords) {
    // Words are split on runs of spaces and read in pairs; a lone last word gets 0 as its second,
    // a word is read by its leading number ("12abc" gives 12, "x" gives 0), and the full signed
    // 64-bit range is kept. The text is stored as given, and the DP pairs parse the same way.
    struct Case {
        const char* text;
        Pairs pairs;
    };
    const Case cases[] = {
        {"10 20 30 40", {{10, 20}, {30, 40}}},
        {"10 20 30", {{10, 20}, {30, 0}}},
        {"", {}},
        {"    ", {}},
        {"5", {{5, 0}}},
        {"  1   2 3  4 5 6  ", {{1, 2}, {3, 4}, {5, 6}}},
        {"-5 12abc x 9", {{-5, 12}, {0, 9}}},
        {"9223372036854775807 -9223372036854775808", {{9223372036854775807L, -9223372036854775807L - 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("\"") + k.text + "\"");
        IndexStat stat;
        stat.setPageFetchPairs(DString(k.text));
        EXPECT_STREQ(stat.getPageFetchPairs().contents(), k.text);
        EXPECT_EQ(pairsOf(stat.getPageFetchPairList()), k.pairs);
        EXPECT_EQ(stat.getPageFetchPairList()->count, static_cast<std::int64_t>(k.pairs.size()));
        stat.setDPPageFetchPairs(DString(k.text));
        EXPECT_EQ(pairsOf(stat.getDPPageFetchPairList()), k.pairs);
    }
}

TEST(IndexStatistics, SettingPairsAgainReplacesTheList) {
    // The second set replaces the first list; the DP list, never set, still reads as no pairs.
    IndexStat stat;
    stat.setPageFetchPairs(DString("1 2 3 4"));
    stat.setPageFetchPairs(DString("7"));
    EXPECT_EQ(pairsOf(stat.getPageFetchPairList()), (Pairs{{7, 0}}));
    EXPECT_EQ(pairsOf(stat.getDPPageFetchPairList()), Pairs{});
}

// A copy lists its source's cells; whichever goes first, each cell and pair
// is freed once (the sanitizer build checks) and the source's list is intact.
TEST(IndexStatistics, CopySharesCellsWithoutDoubleFree) {
    auto source = std::make_unique<IndexStat>();
    // nleaf and both lists are set so the copy has values and cells to share.
    source->nleaf = 42;
    source->setPageFetchPairs(DString("1 2 3 4"));
    source->setDPPageFetchPairs(DString("5 6"));

    {
        IndexStat copy(*source);
        EXPECT_EQ(copy.nleaf, 42);
        // Same first cell, different list object: the copy lists the source's cells instead of
        // duplicating them.
        EXPECT_EQ(copy.getPageFetchPairList()->head, source->getPageFetchPairList()->head);
        EXPECT_NE(copy.getPageFetchPairList(), source->getPageFetchPairList());
        EXPECT_EQ(pairsOf(copy.getDPPageFetchPairList()), (Pairs{{5, 6}}));
    }
    // After the copy is destroyed the source still walks both pairs, so the copy did not free the
    // shared cells.
    EXPECT_EQ(pairsOf(source->getPageFetchPairList()), (Pairs{{1, 2}, {3, 4}}));

    // A copy that gets new pairs takes its own list and leaves the source's.
    {
        IndexStat copy(*source);
        copy.setPageFetchPairs(DString("8 9"));
        EXPECT_EQ(pairsOf(copy.getPageFetchPairList()), (Pairs{{8, 9}}));
        EXPECT_EQ(pairsOf(source->getPageFetchPairList()), (Pairs{{1, 2}, {3, 4}}));
    }

    // Source destroyed first.
    auto copy = std::make_unique<IndexStat>(*source);
    // The copy still reads nleaf and is then destroyed; the sanitizer build flags any cell freed
    // twice.
    source.reset();
    EXPECT_EQ(copy->nleaf, 42);
    copy.reset();
}

TEST(IndexStatistics, CurIndexCopyHoldsItsOwnStatistics) {
    IndexStat* stat = new IndexStat;
    stat->nlevels = 3;
    stat->setPageFetchPairs(DString("100 200"));
    auto source = std::make_unique<CurIndex>(stat);
    source->setQualName(DString("S"), DString("I"));
    CurIndex copy(*source);
    // The copy gets its own IndexStat, although its pair list still shares the source's cells.
    EXPECT_NE(copy.getIndexStat(), source->getIndexStat());
    EXPECT_STREQ(copy.getQualName().contents(), "S.I");
    EXPECT_EQ(copy.getNlevels(), 3);
    EXPECT_EQ(pairsOf(copy.getPageFetchPairList()), (Pairs{{100, 200}}));
    // The copy's list shares the source's cells; the copy goes first here,
    // as a copy must not outlive the cells it lists.
}

TEST(IndexStatistics, CurIndexWithoutStatisticsGivesNothing) {
    // A CurIndex built without an IndexStat answers 0, a null pair list and an empty stats time.
    CurIndex empty;
    EXPECT_EQ(empty.getNleaf(), 0);
    EXPECT_EQ(empty.getPageFetchPairList(), nullptr);
    EXPECT_STREQ(empty.getStatsTime().contents(), "");
}

}  // namespace
