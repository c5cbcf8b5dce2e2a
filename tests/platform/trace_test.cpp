// Component trace switched through QOR_TRACE and QOR_TRACE_FILE.
#include "platform/sqlt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Returns the file's lines without newlines. A missing file yields an empty vector, which the
// tests use to show nothing was written.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sets the trace variables for one test and restores "off" afterwards.
class Trace : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array,
        // not a string literal.
        char dir[] = "/tmp/qortraceXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        file_ = dir_ + "/trace.log";
    }
    // Clearing both variables and reloading turns trace off, so no later test inherits this test's
    // components or file. The file and the directory are then removed.
    void TearDown() override {
        unsetenv("QOR_TRACE");
        unsetenv("QOR_TRACE_FILE");
        sqltReloadSettings();
        std::remove(file_.c_str());
        rmdir(dir_.c_str());
    }
    // Sets QOR_TRACE to the component list, or unsets it for nullptr. Points QOR_TRACE_FILE at the
    // test's file unless toFile is false, then reloads so the values take effect.
    void configure(const char* components, bool toFile = true) {
        if (components != nullptr) {
            setenv("QOR_TRACE", components, 1);
        } else {
            unsetenv("QOR_TRACE");
        }
        if (toFile) {
            setenv("QOR_TRACE_FILE", file_.c_str(), 1);
        } else {
            unsetenv("QOR_TRACE_FILE");
        }
        sqltReloadSettings();
    }
    std::string dir_;
    std::string file_;
};

TEST_F(Trace, OffWithoutTheVariable) {
    configure(nullptr);
    // Without QOR_TRACE every component flag is 0.
    EXPECT_EQ(pdGetCompTraceFlag(kTraceDriver), 0u);
    EXPECT_EQ(pdGetCompTraceFlag(kTraceMarshal), 0u);
    EXPECT_EQ(pdGetCompTraceFlag(kTraceStream), 0u);
    qorTraceEntry(kTraceDriver, 0x1B380067);
    qorTraceExit(kTraceDriver, 0x1B380067, 0);
    // With the flags off nothing is written, so the file stays empty or absent and readLines gives
    // no lines.
    EXPECT_TRUE(readLines(file_).empty());
}

struct FlagCase {
    const char* setting;
    bool marshal, driver, stream;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << '"' << c.setting << '"'; }

class TraceFlags : public Trace, public testing::WithParamInterface<FlagCase> {};

// A named component is expected to get every flag bit, ~0u, and an unnamed one 0.
TEST_P(TraceFlags, NamedComponentsGetAllBits) {
    const FlagCase& c = GetParam();
    configure(c.setting);
    EXPECT_EQ(pdGetCompTraceFlag(kTraceMarshal), c.marshal ? ~0u : 0u);
    EXPECT_EQ(pdGetCompTraceFlag(kTraceDriver), c.driver ? ~0u : 0u);
    EXPECT_EQ(pdGetCompTraceFlag(kTraceStream), c.stream ? ~0u : 0u);
}

// The cases map 102 to marshal, 103 to driver and 110 to stream, and "all" in either case sets all
// three. A name must match a whole comma-separated token after blanks are trimmed, so "1030", "10"
// and "x103" set nothing. An overflowing number is passed over without losing the 110 after it,
// and empty tokens are skipped.
INSTANTIATE_TEST_SUITE_P(Settings, TraceFlags,
                         testing::Values(FlagCase{"", false, false, false},
                                         FlagCase{"103", false, true, false},
                                         FlagCase{"103,110", false, true, true},
                                         FlagCase{" 102 , 110 ", true, false, true},
                                         FlagCase{"all", true, true, true},
                                         FlagCase{"ALL", true, true, true},
                                         FlagCase{"1030,10,x103", false, false, false},
                                         FlagCase{"99999999999999999999,110", false, false, true},
                                         FlagCase{",,102,", true, false, false}));

TEST_F(Trace, RecordsGoToTheFileOneLineEach) {
    configure("103,102");
    // gettid gives the thread id that each record carries in its "[tid N] " prefix.
    const long tid = static_cast<long>(gettid());
    qorTraceEntry(kTraceDriver, 0x1B380067);
    qorTraceExit(kTraceDriver, 0x1B380067, -1);
    qorTraceEntry(kTraceStream, 0x1B700013);  // component 110 is not traced
    int code = -200;
    // The int -200 is 0xFFFFFF38, so its four bytes in little-endian order show as lowercase
    // 38ffffff.
    sqltError(0x1B300009, 2, sizeof code, &code);
    // Of 100 bytes only the first 64 are shown, as 128 hex digits followed by "..." to mark the
    // cut.
    std::vector<unsigned char> big(100, 0xAB);
    sqltError(0x1B300008, 1, big.size(), big.data());
    // A null data pointer is recorded as size 0 with nothing after data=, even though 4 was
    // passed.
    sqltError(0x1B300008, 3, 4, nullptr);

    std::vector<std::string> lines = readLines(file_);
    // Five lines, because the stream entry is dropped: only 103 and 102 are configured.
    ASSERT_EQ(lines.size(), 5u);
    const std::string prefix = "[tid " + std::to_string(tid) + "] ";
    EXPECT_EQ(lines[0], prefix + "entry 0x1B380067");
    EXPECT_EQ(lines[1], prefix + "exit 0x1B380067 rc=-1");
    EXPECT_EQ(lines[2], prefix + "error 0x1B300009 point 2 size 4 data=38ffffff");
    std::string shown;  // the first 64 of the 100 bytes
    for (int i = 0; i < 64; ++i) shown += "ab";
    EXPECT_EQ(lines[3], prefix + "error 0x1B300008 point 1 size 100 data=" + shown + "...");
    EXPECT_EQ(lines[4], prefix + "error 0x1B300008 point 3 size 0 data=");
}

TEST_F(Trace, ErrorTextIsOneLineCutToFit) {
    configure("110");
    const long tid = static_cast<long>(gettid());
    // sqltErrorText writes "point N: " followed by the text, all on one line.
    sqltErrorText(0x1B70000A, 1, "at byte 28: the snapshot ends inside its explain header");
    sqltErrorText(0x1B70000A, 2, std::string(2000, 'x').c_str());
    sqltErrorText(0x1B70000A, 3, nullptr);

    std::vector<std::string> lines = readLines(file_);
    ASSERT_EQ(lines.size(), 3u);
    const std::string prefix = "[tid " + std::to_string(tid) + "] ";
    EXPECT_EQ(lines[0], prefix +
                            "error 0x1B70000A point 1: at byte 28: the snapshot ends inside "
                            "its explain header");
    EXPECT_EQ(lines[1].rfind(prefix + "error 0x1B70000A point 2: xxx", 0), 0u);
    // A 2000-character text is cut so the whole line, prefix included, stays under 512 characters.
    EXPECT_LT(lines[1].size(), 512u);
    // A null text leaves nothing after the colon and space.
    EXPECT_EQ(lines[2], prefix + "error 0x1B70000A point 3: ");
}

TEST_F(Trace, FileIsAppendedNotReplaced) {
    {
        // Written before trace is configured, so the test can tell whether the trace file is
        // appended to or truncated.
        std::ofstream out(file_);
        out << "earlier\n";
    }
    configure("all");
    sqltEntry(0x1B700013);
    std::vector<std::string> lines = readLines(file_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_NE(lines[1].find("entry 0x1B700013"), std::string::npos);
}

// Each of 8 threads writes 500 entry and exit pairs, 8000 lines in all. Every line must match the
// whole shape, so a line split or merged with another thread's output fails.
TEST_F(Trace, LinesOfManyThreadsDoNotInterleave) {
    configure("110");
    constexpr int kThreads = 8;
    constexpr int kRecords = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i) {
                qorTraceEntry(kTraceStream, 0x1B700000u + static_cast<unsigned int>(t));
                qorTraceExit(kTraceStream, 0x1B700000u + static_cast<unsigned int>(t), i);
            }
        });
    }
    for (std::thread& th : threads) th.join();

    std::vector<std::string> lines = readLines(file_);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * kThreads * kRecords));
    // Thread t writes code 0x1B700000 + t, so the last digit runs from 0 to 7, and rc is the loop
    // index from 0 to 499.
    const std::regex shape(R"(\[tid \d+\] (entry 0x1B70000[0-7]|exit 0x1B70000[0-7] rc=\d+))");
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, shape)) << line;
    }
}

// The path names directories that do not exist, so the file cannot be opened and the record is
// expected on standard error.
TEST_F(Trace, UnwritableFileFallsBackToStandardError) {
    setenv("QOR_TRACE", "103", 1);
    setenv("QOR_TRACE_FILE", (dir_ + "/missing/dir/trace.log").c_str(), 1);
    sqltReloadSettings();
    testing::internal::CaptureStderr();
    sqltEntry(0x1B380065);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("entry 0x1B380065"), std::string::npos) << err;
}

TEST_F(Trace, StandardErrorWithoutAFile) {
    // Without QOR_TRACE_FILE the record goes to standard error, and the test's file receives
    // nothing.
    configure("103", /*toFile=*/false);
    testing::internal::CaptureStderr();
    qorTraceEntry(kTraceDriver, 0x1B380066);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("entry 0x1B380066"), std::string::npos) << err;
    EXPECT_TRUE(readLines(file_).empty());
}

}  // namespace
