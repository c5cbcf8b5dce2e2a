// Big-endian marshalling helpers and their UCS-2 conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "entry/CVSServer.h"
#include "platform/sqlo.h"
#include "platform/sqlt.h"
#include "support/Utf8CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies n raw bytes starting at p into a vector of unsigned bytes, so buffers compare with
// EXPECT_EQ and print as byte values when they differ.
Bytes bytesOf(const char* p, std::size_t n) {
    return Bytes(reinterpret_cast<const unsigned char*>(p),
                 reinterpret_cast<const unsigned char*>(p) + n);
}

// A text written with jdbcPutStringWithConvertToUCS2 at position 0.
struct Written {
    Bytes bytes;  // the whole buffer
    int pos;
    int len;
};
// Writes the text at offset 0 into a buffer filled with 0x5A, so any byte the writer did not touch
// can still be recognised. len starts at 12345, and the later expectations that it equals the
// field size show that the text writer replaces the counter rather than adding to it.
Written putText(const std::string& text, std::size_t bufferSize) {
    std::vector<char> buf(bufferSize, '\x5A');
    int pos = 0;
    int len = 12345;
    jdbcPutStringWithConvertToUCS2(buf.data(), const_cast<char*>(text.data()),
                                   static_cast<int>(text.size()), &pos, &len);
    // Returns a copy of the whole buffer together with the final position and counter.
    return {bytesOf(buf.data(), buf.size()), pos, len};
}

// Frees a text returned by jdbcGetStringFromUCS2.
struct PlatformText {
    char* p;
    // Releasing the text in the destructor means the text is still freed when an EXPECT or ASSERT
    // after the read fails; the test name and __LINE__ go to the platform free call.
    ~PlatformText() { sqlofmblkEx("marshal_test", __LINE__, p); }
};

// ---- Fixed-size values ------------------------------------------------------

TEST(Marshal, IntegersAreBigEndian) {
    // Each case pairs a value with its four expected big-endian bytes. -2 and INT32_MIN check that
    // the sign bit is written in the most significant byte.
    struct Case {
        int value;
        Bytes bytes;
    };
    for (const Case& c : {Case{1, {0x00, 0x00, 0x00, 0x01}}, Case{-2, {0xFF, 0xFF, 0xFF, 0xFE}},
                          Case{0x12345678, {0x12, 0x34, 0x56, 0x78}},
                          Case{INT32_MIN, {0x80, 0x00, 0x00, 0x00}}}) {
        // Writing starts at offset 2 of an 8-byte buffer, so the test shows that the writer
        // honours the starting position and advances it by exactly 4, from 2 to 6.
        char buf[8] = {};
        int pos = 2;
        int len = 0;
        jdbcPutInt(buf, c.value, &pos, &len);
        EXPECT_EQ(bytesOf(buf + 2, 4), c.bytes) << c.value;
        EXPECT_EQ(pos, 6);
        EXPECT_EQ(len, 4);

        // The reader starts at the same offset and must give back the written value. Like the
        // writer, it advances the position by 4 and reports 4.
        int readPos = 2;
        int readLen = 0;
        EXPECT_EQ(jdbcGetInt(buf, &readPos, &readLen), c.value);
        EXPECT_EQ(readPos, 6);
        EXPECT_EQ(readLen, 4);
    }
}

TEST(Marshal, BytesAndShorts) {
    char buf[4] = {};
    int pos = 0;
    int len = 0;
    jdbcPutByte(buf, 0x1FF, &pos, &len);  // only the low byte
    jdbcPutByte(buf, 0x41, &pos, &len);
    EXPECT_EQ(bytesOf(buf, 2), (Bytes{0xFF, 0x41}));
    EXPECT_EQ(pos, 2);
    // len is 1 after two byte writes, so the byte writer sets the counter to the size of the item
    // instead of adding it up.
    EXPECT_EQ(len, 1);

    // Only the position is rewound; len keeps its old value of 1 and is set again by each read.
    pos = 0;
    EXPECT_EQ(jdbcGetByte(buf, &pos, &len), -1);  // sign-extended
    EXPECT_EQ(jdbcGetByte(buf, &pos, &len), 0x41);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 1);

    struct Case {
        Bytes bytes;
        short value;
    };
    // Each case is four bytes, yet the expected short is built from the last two. {00 01 00 02}
    // gives 2 and {7F FF 80 00} gives INT16_MIN. So the short reader consumes four bytes and
    // returns the low 16 bits of the big-endian int, which is why pos and len both end at 4.
    for (const Case& c : {Case{{0x00, 0x01, 0x00, 0x02}, 2}, Case{{0x00, 0x00, 0xFF, 0xFE}, -2},
                          Case{{0x7F, 0xFF, 0x80, 0x00}, INT16_MIN}}) {
        int p = 0;
        int l = 0;
        EXPECT_EQ(jdbcGetShort(reinterpret_cast<char*>(const_cast<unsigned char*>(c.bytes.data())),
                               &p, &l),
                  c.value);
        EXPECT_EQ(p, 4);
        EXPECT_EQ(l, 4);
    }
}

TEST(Marshal, FloatsAreSinglePrecisionBigEndian) {
    char buf[8] = {};
    int pos = 0;
    // len starts at 10 rather than 0. The expected 18 (10 + 4 + 4) therefore tells an adding
    // counter apart from a counter that is set.
    int len = 10;
    jdbcPutFloat(buf, 1.0, &pos, &len);
    jdbcPutFloat(buf, 0.1, &pos, &len);  // rounded to single precision
    // 1.0 is written as 3F800000, and 0.1 becomes the IEEE single-precision pattern 3DCCCCCD, four
    // bytes each, most significant byte first.
    EXPECT_EQ(bytesOf(buf, 8), (Bytes{0x3F, 0x80, 0x00, 0x00, 0x3D, 0xCC, 0xCC, 0xCD}));
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(len, 18);  // the float writer adds to the counter

    // These are the single-precision bytes of pi. The expected value is pi rounded to float and
    // then widened, so the reader returns the float exactly as a double.
    unsigned char pi[] = {0x40, 0x49, 0x0F, 0xDB};
    pos = 0;
    len = 0;
    EXPECT_EQ(jdbcGetFloat(reinterpret_cast<char*>(pi), &pos, &len),
              static_cast<double>(static_cast<float>(std::numbers::pi)));
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(len, 4);
}

// ---- Texts ----------------------------------------------------------------------

TEST(Marshal, TextIsWrittenAsUcs2WithItsConvertedLength) {
    struct Case {
        const char* name;
        std::string text;
        Bytes field;  // length and units
    };
    // Each field is a 4-byte big-endian byte count followed by UCS-2 units, high byte first. For
    // example, "abc" has 3 units, which gives a count of 6 and 10 bytes in all.
    const Case cases[] = {
        {"ascii", "abc", {0, 0, 0, 6, 0x00, 0x61, 0x00, 0x62, 0x00, 0x63}},
        {"empty", "", {0, 0, 0, 0}},
        // Two UTF-8 bytes become one code unit: the length is what was converted.
        {"latin", "\xC3\xA9", {0, 0, 0, 2, 0x00, 0xE9}},
        {"japanese", "\xE6\x97\xA5\xE6\x9C\xAC", {0, 0, 0, 4, 0x65, 0xE5, 0x67, 0x2C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer holds the length field, 2 bytes per UTF-8 input byte, and 2 spare bytes. Each
        // input byte yields at most one unit, so the field always fits and the last two bytes act
        // as guards.
        Written w = putText(c.text, 4 + 2 * c.text.size() + 2);
        EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + c.field.size()), c.field);
        // pos and len both equal the field size, so the counter covers the length prefix as well
        // as the units.
        EXPECT_EQ(w.pos, static_cast<int>(c.field.size()));
        EXPECT_EQ(w.len, static_cast<int>(c.field.size()));
        // Nothing is written beyond room for 4 + 2n bytes.
        EXPECT_EQ(w.bytes[w.bytes.size() - 1], 0x5A);
        EXPECT_EQ(w.bytes[w.bytes.size() - 2], 0x5A);
    }
}

// Both writers start at offset 3 of zeroed buffers. Equal bytes, positions and counters show that
// jdbcPutString gives the same output as the UCS-2 writer.
TEST(Marshal, PutStringIsTheSameWriter) {
    char a[16] = {};
    char b[16] = {};
    int posA = 3, posB = 3, lenA = 0, lenB = 0;
    char text[] = "xyz";
    jdbcPutString(a, text, 3, &posA, &lenA);
    jdbcPutStringWithConvertToUCS2(b, text, 3, &posB, &lenB);
    EXPECT_EQ(bytesOf(a, sizeof a), bytesOf(b, sizeof b));
    EXPECT_EQ(posA, posB);
    EXPECT_EQ(lenA, lenB);
}

TEST(Marshal, FailedConversionKeepsTheLengthFieldAndReportsTheCode) {
    // 0xFF is never valid UTF-8.
    Written w = putText("a\xFF", 8);
    // On failure the counter holds the conversion error code instead of a length.
    EXPECT_EQ(w.len, kCvsBadSource);
    EXPECT_EQ(w.pos, 4);  // just after the length field
    // The length field still says 4, which is 2 × the two input bytes. This is the room reserved
    // before converting, and it is left unchanged after the conversion fails.
    EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + 4), (Bytes{0, 0, 0, 4}));
}

TEST(Marshal, ConvertToUcs2ReportsTheUnusedCapacity) {
    char text[] = "abc";
    char target[8] = {};
    int remaining = -1;
    // The call returns the number of bytes written, 6, and stores the unused capacity, 8 − 6 = 2,
    // through remaining. The last argument is 0 for this UTF-8 input and 1 for the UTF-16 input
    // below.
    EXPECT_EQ(jdbcConvertToUCS2(text, 3, target, 8, &remaining, 0), 6);
    EXPECT_EQ(remaining, 2);
    EXPECT_EQ(bytesOf(target, 6), (Bytes{0, 0x61, 0, 0x62, 0, 0x63}));

    // The target holds only the first unit.
    char small[2] = {};
    // A 2-byte target has room for one of the three units, so the call returns an error code
    // instead of a partial count.
    EXPECT_EQ(jdbcConvertToUCS2(text, 3, small, 2, &remaining, 0), kCvsTargetTooSmall);

    // Zero and negative source lengths both return 0, with no error code.
    EXPECT_EQ(jdbcConvertToUCS2(text, 0, target, 8, &remaining, 0), 0);
    EXPECT_EQ(jdbcConvertToUCS2(text, -5, target, 8, &remaining, 0), 0);

    // The double-byte part of 1208 is UTF-16.
    char utf16[] = {0x00, 0x41, 0x30, 0x42};
    // UTF-16 input is copied unit for unit, 4 bytes in and 4 bytes out.
    EXPECT_EQ(jdbcConvertToUCS2(utf16, 4, target, 8, &remaining, 1), 4);
    EXPECT_EQ(bytesOf(target, 4), (Bytes{0x00, 0x41, 0x30, 0x42}));
}

TEST(Marshal, TextRoundTrip) {
    for (const std::string text : {"abc", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                   "\xF0\x9F\x98\x80"}) {  // beyond U+FFFF: a surrogate pair
        SCOPED_TRACE(text);
        // The buffer is exactly 4 + 2n bytes with no slack. Every UTF-8 sequence yields at most as
        // many units as it has bytes, so even the 4-byte sequence, which becomes 2 units, fits.
        Written w = putText(text, 4 + 2 * text.size());
        // This makes sure that units were written after the length field before the text is read
        // back.
        ASSERT_GT(w.len, 4);
        char* buf = reinterpret_cast<char*>(w.bytes.data());
        int pos = 0;
        int len = 0;
        PlatformText back{jdbcGetStringFromUCS2(buf, &pos, &len)};
        ASSERT_NE(back.p, nullptr);
        EXPECT_EQ(std::string(back.p), text);
        // After the read, len is the UTF-8 byte count of the returned text, not the field length,
        // and pos ends where the writer stopped.
        EXPECT_EQ(len, static_cast<int>(text.size()));
        EXPECT_EQ(pos, w.pos);
    }
}

TEST(Marshal, GetStringGivesNullWithACounterThatTellsWhy) {
    struct Case {
        const char* name;
        Bytes input;
        int failAllocations;
        int pos;
        int len;
    };
    // The expected pos and len per case: an empty field stops after the 4-byte prefix with len 0.
    // Negative or oversized lengths stop at 4 and report the raw length. A failed allocation still
    // consumes the 2 data bytes, giving 6. A lone low surrogate consumes them too, but reports the
    // error code.
    const Case cases[] = {
        {"empty", {0, 0, 0, 0}, 0, 4, 0},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFE, 0, 0x61}, 0, 4, -2},
        {"length past the largest offset", {0x7F, 0xFF, 0xFF, 0xFF, 0, 0x61}, 0, 4, INT32_MAX},
        {"allocation fails", {0, 0, 0, 2, 0, 0x61}, 1, 6, 2},
        {"unpaired surrogate", {0, 0, 0, 2, 0xDC, 0x00}, 0, 6, kCvsBadSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input = c.input;
        int pos = 0;
        int len = 12345;
        // Allocation failures are injected only around the read and switched off before the
        // checks, so the frees and allocations that follow behave normally.
        sqloTestFailAllocations(c.failAllocations);
        char* text = jdbcGetString(reinterpret_cast<char*>(input.data()), &pos, &len);
        sqloTestFailAllocations(0);
        EXPECT_EQ(text, nullptr);
        // Releases whatever was returned, so a non-null result under a failing expectation does
        // not leak.
        sqlofmblkEx("marshal_test", __LINE__, text);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(len, c.len);
    }
}

// ---- Code pages ------------------------------------------------------------------

TEST(Marshal, CodePages) {
    EXPECT_EQ(jdbcFindCodePage(), 1208);
    struct Case {
        unsigned int codePage;
        int doubleByte;
    };
    // Code pages 943 and 1208 map to a double-byte page; 819 and the unknown page 99999 map to 0.
    for (const Case& c : {Case{943, 941}, Case{1208, 1200}, Case{819, 0}, Case{99999, 0}}) {
        EXPECT_EQ(jdbcGetDBCSCP(c.codePage), c.doubleByte) << c.codePage;
    }
    // An unknown code page has width 0, and 819 has width 1.
    EXPECT_EQ(jdbcMaxCharWidth(99999), 0);
    EXPECT_EQ(jdbcMaxCharWidth(819), 1);
}

// The caches start empty in a fresh process; two threads make their first
// conversions at the same moment and must both see the process code page.
TEST(MarshalDeathTest, CachesFilledFromTwoThreadsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes: the caches start empty
    // The lambda runs in the death-test child process. Its outcome travels back only as the exit
    // status, because expectations that fail in the child are not reported to the parent.
    auto race = [] {
        const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC";
        // The latch holds both threads until both have arrived, so their first conversions
        // overlap.
        std::latch start(2);
        bool ok[2] = {false, false};
        auto work = [&](int i) {
            start.arrive_and_wait();
            char buf[16] = {};
            int pos = 0;
            int len = 0;
            jdbcPutStringWithConvertToUCS2(buf, const_cast<char*>(text.data()), 6, &pos, &len);
            int readPos = 0;
            int readLen = 0;
            char* back = jdbcGetStringFromUCS2(buf, &readPos, &readLen);
            // 8 is the 4-byte prefix plus two units of 2 bytes. The read-back text and the code
            // page must also match in each thread.
            ok[i] = len == 8 && back != nullptr && text == back && jdbcFindCodePage() == 1208;
            sqlofmblkEx("marshal_test", __LINE__, back);
        };
        std::thread a(work, 0);
        std::thread b(work, 1);
        a.join();
        b.join();
        // The child exits with 0 only when both threads saw correct results, which is what
        // EXPECT_EXIT checks below.
        std::exit(ok[0] && ok[1] ? 0 : 1);
    };
    EXPECT_EXIT(race(), ::testing::ExitedWithCode(0), "");
}

// ---- Trace -------------------------------------------------------------------------

class MarshalTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the trace files of separate processes apart. Any file left from an
        // earlier run is removed, so only this test's records are read.
        path_ = ::testing::TempDir() + "marshal_trace_" + std::to_string(::getpid()) + ".txt";
        std::remove(path_.c_str());
        setenv("QOR_TRACE", "102", 1);
        setenv("QOR_TRACE_FILE", path_.c_str(), 1);
        // The settings are reloaded only after both variables are set, so tracing uses the new
        // file from the first call onward.
        sqltReloadSettings();
    }
    void TearDown() override {
        unsetenv("QOR_TRACE");
        unsetenv("QOR_TRACE_FILE");
        // Clearing the variables and reloading again leaves tracing off for the tests that follow.
        sqltReloadSettings();
        std::remove(path_.c_str());
    }
    std::string traceText() {
        std::ifstream in(path_);
        std::stringstream s;
        // Reads the whole trace file into one string for substring searches.
        s << in.rdbuf();
        return s.str();
    }
    std::string path_;
};

TEST_F(MarshalTrace, FailedConversionsAreRecordedAtTheirPoints) {
    char bad[] = "\xFF";
    // Each of the three calls fails: an invalid UTF-8 byte, a 2-byte target for three units, and a
    // lone low surrogate in UCS-2 input.
    char target[8];
    int remaining = 0;
    EXPECT_EQ(jdbcConvertToUCS2(bad, 1, target, 8, &remaining, 0), kCvsBadSource);
    char ascii[] = "abc";
    EXPECT_EQ(jdbcConvertToUCS2(ascii, 3, target, 2, &remaining, 0), kCvsTargetTooSmall);
    char surrogate[] = {'\xDC', '\x00'};
    EXPECT_EQ(jdbcConvertFromUCS2(surrogate, 2, target), kCvsBadSource);

    std::string trace = traceText();
    // The data is the result in memory order: -200 is 38 ff ff ff.
    EXPECT_NE(trace.find("error 0x1B300009 point 2 size 4 data=38ffffff"), std::string::npos) << trace;
    EXPECT_NE(trace.find("error 0x1B300009 point 3 size 4 data=37ffffff"), std::string::npos) << trace;
    EXPECT_NE(trace.find("error 0x1B300008 point 1 size 4 data=38ffffff"), std::string::npos) << trace;
    // Besides the error records, the traced conversion also writes an entry record and an exit
    // record carrying its return code.
    EXPECT_NE(trace.find("entry 0x1B300009"), std::string::npos);
    EXPECT_NE(trace.find("exit 0x1B300009 rc=-200"), std::string::npos);
}

TEST_F(MarshalTrace, WritersAndReadersAreTracedWithTheirProbes) {
    char buf[16] = {};
    int pos = 0;
    int len = 0;
    jdbcPutInt(buf, 7, &pos, &len);
    jdbcPutByte(buf, 7, &pos, &len);
    jdbcPutFloat(buf, 1.0, &pos, &len);
    // The position is rewound so that the three readers parse the bytes the writers just produced.
    pos = 0;
    jdbcGetInt(buf, &pos, &len);
    jdbcGetByte(buf, &pos, &len);
    jdbcGetShort(buf, &pos, &len);
    std::string trace = traceText();
    // Each probe id must appear in both an entry line and an exit line.
    for (const char* probe : {"0x1B300018", "0x1B30001C", "0x1B300019", "0x1B300012",
                              "0x1B300015", "0x1B300014"}) {
        EXPECT_NE(trace.find(std::string("entry ") + probe), std::string::npos) << probe;
        EXPECT_NE(trace.find(std::string("exit ") + probe), std::string::npos) << probe;
    }
}

}  // namespace
