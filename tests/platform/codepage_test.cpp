// Code pages and strict code-page conversion of the platform layer.
#include "platform/sqlnls.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Outcome of one sqlocpcv call: its return code, the bytes it reported writing, and the room it
// reported as left over.
struct Converted {
    int rc;
    std::string bytes;  // the produced bytes
    std::size_t remaining;
};

// Converts into a buffer of capacity bytes plus one guard byte and checks the contract that every
// test relies on. Produced never exceeds capacity, produced plus remaining always equals capacity,
// and the guard byte stays 0x7F. For example, capacity 5 with 4 bytes written must report
// remaining 1.
Converted convert(const std::string& source, unsigned int from, unsigned int to,
                  std::size_t capacity) {
    // The extra byte at index capacity is preset to 0x7F, so any write past the stated capacity
    // changes it and is reported.
    std::vector<char> target(capacity + 1, '\x7F');
    // Both counts start at 12345, so a call that leaves them unset fails the sum check instead of
    // passing by chance.
    std::size_t produced = 12345;
    std::size_t remaining = 12345;
    int rc = sqlocpcv(source.data(), source.size(), from, to, 0, target.data(), capacity,
                      &produced, &remaining);
    EXPECT_LE(produced, capacity);
    EXPECT_EQ(produced + remaining, capacity);
    EXPECT_EQ(target[capacity], '\x7F') << "wrote past the capacity";
    // Clamping to capacity keeps a wrong produced count from reading past the buffer; the
    // EXPECT_LE above has already reported such a count.
    return {rc, std::string(target.data(), produced < capacity ? produced : capacity), remaining};
}

// Allows four bytes per source byte plus 16, so these conversions are not expected to run out of
// room. A 3-byte source, for instance, gets 28 bytes.
Converted convert(const std::string& source, unsigned int from, unsigned int to) {
    return convert(source, from, to, source.size() * 4 + 16);
}

// ---- The application's code page -----------------------------------------------

class ApplicationCodePage : public testing::Test {
protected:
    // Removes QOR_CODEPAGE so that each test starts from the locale alone. Any earlier value is
    // kept for TearDown.
    void SetUp() override {
        const char* v = std::getenv("QOR_CODEPAGE");
        if (v != nullptr) saved_ = v;
        // Presence is tracked apart from the value, because a variable set to an empty string
        // differs from one that is unset.
        hadValue_ = v != nullptr;
        unsetenv("QOR_CODEPAGE");
    }
    // Puts back the variable and the C character-type locale, so tests that run later do not
    // inherit this fixture's changes.
    void TearDown() override {
        if (hadValue_) {
            setenv("QOR_CODEPAGE", saved_.c_str(), 1);
        } else {
            unsetenv("QOR_CODEPAGE");
        }
        std::setlocale(LC_CTYPE, "C");
    }
    // The info struct is zeroed before the call, so a failed sqlogetcpcc yields code page 0 as
    // well as a failed expectation.
    static unsigned int codePage() {
        SQLO_CP_INFO info = {0, 0};
        EXPECT_EQ(sqlogetcpcc(&info, 0), 0);
        return info.codepage;
    }
    std::string saved_;
    bool hadValue_ = false;
};

// The code page follows the locale: 819 under C and 1208 under C.UTF-8. The second check is
// skipped on machines that lack that locale.
TEST_F(ApplicationCodePage, FromTheLocaleCharacterSet) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(codePage(), 819u);  // plain ASCII
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "no C.UTF-8 locale on this machine";
    }
    EXPECT_EQ(codePage(), 1208u);
}

TEST_F(ApplicationCodePage, VariableOverridesTheLocale) {
    setenv("QOR_CODEPAGE", "943", 1);
    EXPECT_EQ(codePage(), 943u);
    // Each value is rejected: empty, non-numeric, trailing junk, zero, negative, and too large for
    // the type. The result falls back to 819, the C-locale answer, instead of failing.
    for (const char* bad : {"", "abc", "943x", "0", "-5", "99999999999"}) {
        setenv("QOR_CODEPAGE", bad, 1);
        EXPECT_EQ(codePage(), 819u) << "QOR_CODEPAGE=\"" << bad << "\" is ignored";
    }
    // A null info pointer must give a nonzero return.
    EXPECT_NE(sqlogetcpcc(nullptr, 0), 0);
}

// ---- The explicit code-page table ----------------------------------------------

struct TableEntry {
    unsigned int codePage;
    // The largest number of bytes one character takes in this page, as sqlnlsMaxCharWidth reports
    // it.
    int width;
    // The single-byte part that sqlnlssplitcp2 reports, or 0 where the page has none.
    unsigned int singleByte;
    // The double-byte part that sqlnlssplitcp2 reports, or 0 where the page has none.
    unsigned int doubleByte;
};

// Prints the code page for a failing parameter instead of the raw bytes of the struct.
void PrintTo(const TableEntry& e, std::ostream* os) { *os << e.codePage; }

class CodePageTable : public testing::TestWithParam<TableEntry> {};

TEST_P(CodePageTable, OpensConvertsAndDescribes) {
    const TableEntry& e = GetParam();
    EXPECT_TRUE(sqlnlsKnownCodePage(e.codePage));
    EXPECT_EQ(sqlnlsMaxCharWidth(e.codePage), e.width);
    unsigned int cp = e.codePage;
    // Both outputs are preset to 99, so a split that leaves them untouched is caught.
    unsigned int single = 99;
    unsigned int dbl = 99;
    ASSERT_EQ(sqlnlssplitcp2(&cp, &single, &dbl, 1), 0);
    EXPECT_EQ(single, e.singleByte);
    EXPECT_EQ(dbl, e.doubleByte);

    // ASCII text survives the trip there and back.
    const std::string text = "SELECT A.B FROM T1 WHERE X = 'y' -- 0123456789";
    // The text is plain ASCII, so every page in the table must carry it there and back unchanged,
    // including pages of width 2 to 4.
    Converted there = convert(text, 1208, e.codePage);
    ASSERT_EQ(there.rc, SQLO_CP_OK);
    Converted back = convert(there.bytes, e.codePage, 1208);
    ASSERT_EQ(back.rc, SQLO_CP_OK);
    EXPECT_EQ(back.bytes, text);
}

// Test names come from the code page, for example cp943. Entries with width 1 expect the split to
// report the page itself and no double-byte part.
INSTANTIATE_TEST_SUITE_P(
    Documented, CodePageTable,
    testing::Values(
        TableEntry{1208, 4, 1208, 1200}, TableEntry{1200, 4, 0, 1200},
        TableEntry{13488, 2, 0, 13488}, TableEntry{367, 1, 367, 0}, TableEntry{437, 1, 437, 0},
        TableEntry{813, 1, 813, 0}, TableEntry{819, 1, 819, 0}, TableEntry{850, 1, 850, 0},
        TableEntry{852, 1, 852, 0}, TableEntry{855, 1, 855, 0}, TableEntry{857, 1, 857, 0},
        TableEntry{862, 1, 862, 0}, TableEntry{866, 1, 866, 0}, TableEntry{874, 1, 874, 0},
        TableEntry{878, 1, 878, 0}, TableEntry{912, 1, 912, 0}, TableEntry{915, 1, 915, 0},
        TableEntry{916, 1, 916, 0}, TableEntry{920, 1, 920, 0}, TableEntry{923, 1, 923, 0},
        TableEntry{1051, 1, 1051, 0}, TableEntry{1250, 1, 1250, 0}, TableEntry{1251, 1, 1251, 0},
        TableEntry{1252, 1, 1252, 0}, TableEntry{1253, 1, 1253, 0}, TableEntry{1254, 1, 1254, 0},
        TableEntry{1255, 1, 1255, 0}, TableEntry{1256, 1, 1256, 0}, TableEntry{1257, 1, 1257, 0},
        TableEntry{1258, 1, 1258, 0}, TableEntry{5348, 1, 5348, 0}, TableEntry{932, 2, 897, 301},
        TableEntry{943, 2, 897, 941}, TableEntry{954, 3, 895, 952}, TableEntry{949, 2, 1088, 951},
        TableEntry{970, 2, 367, 971}, TableEntry{1363, 2, 1126, 1362},
        TableEntry{950, 2, 1114, 947}, TableEntry{964, 4, 367, 960}, TableEntry{1383, 2, 367, 1382},
        TableEntry{1386, 2, 1114, 1385}),
    [](const testing::TestParamInfo<TableEntry>& test) {
        // Parameter names must be unique identifiers; the "cp" prefix keeps them from starting
        // with a digit.
        return "cp" + std::to_string(test.param.codePage);
    });

// Covers the path for pages outside the explicit table. The page must still report width 1, split
// into itself, and convert to exact bytes.
TEST(CodePages, OthersThroughIcuNames) {
    // EBCDIC 37 is not in the table; ICU knows it as ibm-37.
    EXPECT_TRUE(sqlnlsKnownCodePage(37));
    EXPECT_EQ(sqlnlsMaxCharWidth(37), 1);
    unsigned int cp = 37, single = 0, dbl = 99;
    EXPECT_EQ(sqlnlssplitcp2(&cp, &single, &dbl, 1), 0);
    EXPECT_EQ(single, 37u);
    EXPECT_EQ(dbl, 0u);
    Converted r = convert("A1", 1208, 37);
    ASSERT_EQ(r.rc, SQLO_CP_OK);
    EXPECT_EQ(r.bytes, "\xC1\xF1");
}

// The values 0, 12345 and the largest unsigned value fail every query. Conversion in either
// direction returns SQLO_CP_BAD_SOURCE, the same code used for malformed text.
TEST(CodePages, UnknownPages) {
    for (unsigned int cp : {0u, 12345u, 4294967295u}) {
        EXPECT_FALSE(sqlnlsKnownCodePage(cp)) << cp;
        EXPECT_EQ(sqlnlsMaxCharWidth(cp), 0) << cp;
        unsigned int page = cp, single = 0, dbl = 0;
        EXPECT_NE(sqlnlssplitcp2(&page, &single, &dbl, 1), 0) << cp;
        EXPECT_EQ(convert("abc", 1208, cp).rc, SQLO_CP_BAD_SOURCE) << cp;
        EXPECT_EQ(convert("abc", cp, 1208).rc, SQLO_CP_BAD_SOURCE) << cp;
    }
}

// ---- Round trips with non-ASCII text ---------------------------------------------

struct RoundTrip {
    const char* name;
    std::string utf8;
    unsigned int codePage;
    std::string encoded;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class CodePageRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Exact bytes are compared in both directions, so a mapping that is wrong but still reverses
// cleanly would fail here.
TEST_P(CodePageRoundTrip, ThereAndBackExactly) {
    const RoundTrip& c = GetParam();
    Converted there = convert(c.utf8, 1208, c.codePage);
    ASSERT_EQ(there.rc, SQLO_CP_OK);
    EXPECT_EQ(there.bytes, c.encoded);
    Converted back = convert(c.encoded, c.codePage, 1208);
    ASSERT_EQ(back.rc, SQLO_CP_OK);
    EXPECT_EQ(back.bytes, c.utf8);
}

using namespace std::string_literals;

// The s suffix builds std::string values whose length includes embedded NUL bytes, which a plain
// char pointer would stop at.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    testing::Values(
        RoundTrip{"Ucs2", "a\xC3\xA9\xE2\x82\xAC", 13488, "\x00\x61\x00\xE9\x20\xAC"s},
        RoundTrip{"Ucs2Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", 13488, "\x65\xE5\x67\x2C"s},
        RoundTrip{"Utf16Supplementary", "\xF0\x9F\x98\x80", 1200, "\xD8\x3D\xDE\x00"s},
        RoundTrip{"Latin1", "caf\xC3\xA9 \xC3\x9F\xC3\xBF", 819, "caf\xE9 \xDF\xFF"s},
        RoundTrip{"Windows1252Euro", "\xE2\x82\xAC 5", 1252, "\x80 5"s},
        RoundTrip{"ShiftJis", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD", 943,
                  "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C"s},
        RoundTrip{"EucJp", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 954,
                  "\xC6\xFC\xCB\xDC\xB8\xEC"s},
        RoundTrip{"EucKr", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", 970,
                  "\xC7\xD1\xB1\xB9\xBE\xEE"s},
        RoundTrip{"Gbk", "\xE4\xB8\xAD\xE6\x96\x87", 1386, "\xD6\xD0\xCE\xC4"s},
        RoundTrip{"Utf8ToItself", "\xE6\x97\xA5 x", 1208, "\xE6\x97\xA5 x"s}),
    [](const testing::TestParamInfo<RoundTrip>& test) { return std::string(test.param.name); });

// Converts between two pages neither of which is 1208, checking the direct path and not only
// conversions to and from UTF-8.
TEST(CodePages, MixedPageToUcs2AndBack) {
    // Shift-JIS straight to UCS-2 and back, without UTF-8 in between.
    const std::string sjis = "A\x93\xFA\x96\x7B"s;
    Converted ucs2 = convert(sjis, 943, 13488);
    ASSERT_EQ(ucs2.rc, SQLO_CP_OK);
    EXPECT_EQ(ucs2.bytes, "\x00\x41\x65\xE5\x67\x2C"s);
    Converted back = convert(ucs2.bytes, 13488, 943);
    ASSERT_EQ(back.rc, SQLO_CP_OK);
    EXPECT_EQ(back.bytes, sjis);
}

// With nothing to convert and 8 bytes of room, the call succeeds and all 8 bytes are reported as
// remaining.
TEST(CodePages, EmptySourceProducesNothing) {
    Converted r = convert("", 1208, 13488, 8);
    EXPECT_EQ(r.rc, SQLO_CP_OK);
    EXPECT_EQ(r.bytes, "");
    EXPECT_EQ(r.remaining, 8u);
}

TEST(CodePages, AsciiFromUtf8ToUtf16GivesOneUnitPerByte) {
    // Every ASCII byte, the NUL byte included; ISO 8859-1 maps them to the
    // same characters through the general conversion.
    std::string ascii;
    // Builds the 128 bytes 0 through 0x7F. The NUL byte is part of the source, not a terminator,
    // because its length is passed explicitly.
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    std::string expected;
    // Each byte becomes a zero high byte followed by itself, so 128 source bytes give 256 expected
    // bytes.
    for (char c : ascii) expected += std::string{'\0', c};
    for (unsigned int to : {1200u, 13488u}) {
        // The capacity is exactly 256 bytes, so success must leave remaining at 0.
        Converted r = convert(ascii, 1208, to, 2 * ascii.size());
        EXPECT_EQ(r.rc, SQLO_CP_OK) << to;
        EXPECT_EQ(r.bytes, expected) << to;
        EXPECT_EQ(r.remaining, 0u) << to;
        EXPECT_EQ(convert(ascii, 819, to).bytes, expected) << to;
        // One byte short: the units that fit.
        Converted shortOne = convert(ascii, 1208, to, 2 * ascii.size() - 1);
        EXPECT_EQ(shortOne.rc, SQLO_CP_TARGET_TOO_SMALL) << to;
        EXPECT_EQ(shortOne.bytes, expected.substr(0, expected.size() - 2)) << to;
    }
}

// ---- Failures -------------------------------------------------------------------

struct TooSmall {
    const char* name;
    std::string source;
    unsigned int from, to;
    std::size_t capacity;
    // Remaining must equal capacity minus the size of this string.
    std::string kept;  // whole characters only
};

void PrintTo(const TooSmall& c, std::ostream* os) { *os << c.name; }

class TargetTooSmall : public testing::TestWithParam<TooSmall> {};

TEST_P(TargetTooSmall, KeepsWholeCharactersThatFit) {
    const TooSmall& c = GetParam();
    Converted r = convert(c.source, c.from, c.to, c.capacity);
    EXPECT_EQ(r.rc, SQLO_CP_TARGET_TOO_SMALL);
    EXPECT_EQ(r.bytes, c.kept);
    EXPECT_EQ(r.remaining, c.capacity - c.kept.size());
}

// Ucs2OneByteShort has 5 bytes, and its third character would need bytes 5 and 6, so 4 bytes are
// kept. In Utf8SupplementaryCut, "a" plus the 4-byte character needs 5 bytes, so only "a" fits.
// NoRoomAtAll keeps nothing and reports 0 remaining.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetTooSmall,
    testing::Values(
        TooSmall{"Ucs2OneByteShort", "a\xC3\xA9\xE2\x82\xAC", 1208, 13488, 5, "\x00\x61\x00\xE9"s},
        TooSmall{"Ucs2Exact", "abc", 1208, 13488, 5, "\x00\x61\x00\x62"s},
        TooSmall{"Utf8MidCharacter", "\x65\xE5\x67\x2C"s, 13488, 1208, 4, "\xE6\x97\xA5"},
        TooSmall{"Utf8SupplementaryCut", "a\xF0\x9F\x98\x80", 1208, 1208, 4, "a"},
        TooSmall{"Utf16SurrogatePairCut", "a\xF0\x9F\x98\x80", 1208, 1200, 4, "\x00\x61"s},
        TooSmall{"DoubleByteCut", "a\xE6\x97\xA5", 1208, 943, 2, "a"},
        TooSmall{"SingleByte", "abcdef", 1208, 819, 3, "abc"},
        TooSmall{"NoRoomAtAll", "abc", 1208, 819, 0, ""}),
    [](const testing::TestParamInfo<TooSmall>& test) { return std::string(test.param.name); });

struct BadSource {
    const char* name;
    std::string source;
    unsigned int from, to;
};

void PrintTo(const BadSource& c, std::ostream* os) { *os << c.name; }

class BadSourceText : public testing::TestWithParam<BadSource> {};

TEST_P(BadSourceText, FailsWithoutSubstituting) {
    const BadSource& c = GetParam();
    Converted r = convert(c.source, c.from, c.to);
    EXPECT_EQ(r.rc, SQLO_CP_BAD_SOURCE);
    // Nothing is written on failure, not even the characters before the bad one, and no substitute
    // character appears.
    EXPECT_EQ(r.bytes, "");
    // The converters are usable afterwards.
    Converted ok = convert("ok", 1208, c.to);
    ASSERT_EQ(ok.rc, SQLO_CP_OK);
    EXPECT_EQ(convert(ok.bytes, c.to, 1208).bytes, "ok");
}

// Covers characters the target page lacks and malformed sources: truncated, invalid, overlong and
// surrogate UTF-8, odd-length or unpaired UCS-2, and cut or invalid Shift-JIS.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSourceText,
    testing::Values(BadSource{"EuroToLatin1", "price \xE2\x82\xAC", 1208, 819},
                    BadSource{"JapaneseToLatin1", "\xE6\x97\xA5", 1208, 819},
                    BadSource{"HangulToShiftJis", "\xED\x95\x9C", 1208, 943},
                    BadSource{"NonAsciiToAscii", "\xC3\xA9", 1208, 367},
                    BadSource{"CutUtf8", "ab\xC3", 1208, 13488},
                    BadSource{"InvalidUtf8Byte",
                              "a\xFF"
                              "b",
                              1208, 13488},
                    BadSource{"OverlongUtf8", "\xC0\xAF", 1208, 13488},
                    BadSource{"EncodedSurrogateUtf8", "\xED\xA0\x80", 1208, 13488},
                    BadSource{"OddLengthUcs2", "\x00\x61\x00"s, 13488, 1208},
                    BadSource{"LoneSurrogateUcs2", "\xD8\x00\x00\x41"s, 13488, 1208},
                    BadSource{"CutShiftJis", "a\x93"s, 943, 1208},
                    BadSource{"InvalidShiftJisTrail", "\x81\x20"s, 943, 1208}),
    [](const testing::TestParamInfo<BadSource>& test) { return std::string(test.param.name); });

TEST(CodePages, UnusableArguments) {
    char out[8];
    std::size_t produced = 5, remaining = 5;
    // A null source gives SQLO_CP_BAD_SOURCE, and produced is still reset to 0 on that failure.
    EXPECT_EQ(sqlocpcv(nullptr, 3, 1208, 13488, 0, out, sizeof out, &produced, &remaining),
              SQLO_CP_BAD_SOURCE);
    EXPECT_EQ(produced, 0u);
    // A null target is rejected with the same code as bad source text.
    EXPECT_EQ(sqlocpcv("abc", 3, 1208, 13488, 0, nullptr, 8, &produced, &remaining),
              SQLO_CP_BAD_SOURCE);
    // The counts are optional.
    EXPECT_EQ(sqlocpcv("abc", 3, 1208, 13488, 0, out, sizeof out, nullptr, nullptr), SQLO_CP_OK);
    // Three characters into the target page give six bytes, each character preceded by a zero
    // byte.
    EXPECT_EQ(std::string(out, 6), "\x00\x61\x00\x62\x00\x63"s);
}

TEST(CodePages, ConvertersArePerThread) {
    // Several threads convert at once with the same code pages; each opens its
    // own converters and closes them when it ends.
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc \xC3\xA9";
    std::vector<std::thread> threads;
    // Each thread counts only in its own slot, so no counter is shared; the counts are read after
    // every join.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&text, &failures, t] {
            for (int i = 0; i < 200; ++i) {
                Converted u = convert(text, 1208, 13488);
                Converted back = convert(u.bytes, 13488, 1208);
                // A failing conversion is mixed into each round, so an error must not disturb the
                // successful conversions that follow it in the same thread.
                Converted bad = convert("\xE6\x97\xA5", 1208, 819);
                if (u.rc != 0 || back.rc != 0 || back.bytes != text ||
                    bad.rc != SQLO_CP_BAD_SOURCE) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(CodePages, LargeTextRoundTrip) {
    std::string text;
    while (text.size() < (1u << 20)) text += "Plan \xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 ";
    // The default capacity of four times the source plus 16 is enough here, since no UTF-8
    // character in the text takes more bytes in 1200 than in UTF-8.
    Converted u = convert(text, 1208, 1200);
    ASSERT_EQ(u.rc, SQLO_CP_OK);
    Converted back = convert(u.bytes, 1200, 1208);
    ASSERT_EQ(back.rc, SQLO_CP_OK);
    // EXPECT_TRUE is used instead of EXPECT_EQ, so a failure does not print both megabyte strings.
    EXPECT_TRUE(back.bytes == text);
}

}  // namespace
