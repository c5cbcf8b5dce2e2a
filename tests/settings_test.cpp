// Settings retrieval and update through the driver functions, and the text
// check the entry point applies before handing settings to the runtime.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "entry/JniSupport.h"
#include "entry/QLMessage.h"
#include "settings/jdbcAEProfile.h"

namespace {

// Each test runs against its own fresh temporary directory named in QOR_INSTANCE_PATH, so the
// profile file at prf() starts absent and is removed with the directory afterwards.
class Settings : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // rather than a string literal.
        char dir[] = "/tmp/qorsettingsXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The third argument 1 overwrites the value left by the previous test.
        setenv("QOR_INSTANCE_PATH", dir, 1);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string prf() const { return dir_ + "/revarovo.prf"; }
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Points the message at the caller's bytes without copying them; the length comes from
    // value.size(), so embedded NUL bytes are stored too. The const_casts only satisfy the
    // message's char* fields.
    static int update(const char* user, const std::string& value) {
        QLMessage msg;
        msg.userid = const_cast<char*>(user);
        msg.qlsettings = const_cast<char*>(value.data());
        msg.qlSettingsLength = static_cast<std::int32_t>(value.size());
        jdbc_QL_updateSettings(msg, JDBC_CV_QL_GRAPH_SETTINGS_ID);
        return msg.rc;
    }

    // A copy of the retrieval result, taken so the buffer the call hands back can be freed at
    // once.
    struct Retrieved {
        int rc;
        bool isNull;
        std::int32_t length;
        std::string bytes;  // length + 1 bytes, the terminator included
    };
    // The caller owns the returned buffer and frees it here with delete[]; length + 1 bytes are
    // copied because the tests expect a terminator after the value.
    static Retrieved retrieve(const char* user) {
        QLMessage msg;
        msg.userid = const_cast<char*>(user);
        jdbc_QL_retrieveSettings(msg, JDBC_CV_QL_GRAPH_SETTINGS_ID);
        // Whether a buffer came back is recorded before it is freed.
        Retrieved r{msg.rc, msg.qlsettings == nullptr, msg.qlSettingsLength, {}};
        if (msg.qlsettings != nullptr) {
            r.bytes.assign(msg.qlsettings, static_cast<std::size_t>(msg.qlSettingsLength) + 1);
        }
        delete[] msg.qlsettings;
        return r;
    }

    std::string dir_;
};

// 14 bytes with an embedded NUL and a 0xFF byte must come back byte for byte, 15 with the
// terminator, so neither call may treat the value as a C string.
TEST_F(Settings, UpdateThenRetrieveGivesTheBytesAndATerminator) {
    const std::string value("layout\0binary\xff", 14);
    ASSERT_EQ(update("alice", value), 0);
    const Retrieved r = retrieve("alice");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.length, 14);
    EXPECT_EQ(r.bytes, value + std::string(1, '\0'));
}

TEST_F(Settings, NothingStoredAnswersOneWithNoValue) {
    // alice's update creates the profile, so bob's miss is a missing key in an existing file: rc
    // 1, no buffer and length 0.
    ASSERT_EQ(update("alice", "x"), 0);
    const Retrieved r = retrieve("bob");
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.isNull);
    EXPECT_EQ(r.length, 0);
}

TEST_F(Settings, SecondUpdateReplacesAndEmptyUpdateRemoves) {
    ASSERT_EQ(update("alice", "first"), 0);
    ASSERT_EQ(update("bob", "bob's"), 0);
    ASSERT_EQ(update("alice", "second and longer"), 0);
    // 17 characters plus the terminator give the 18 bytes compared, so the longer second value
    // fully replaced "first".
    EXPECT_EQ(retrieve("alice").bytes, std::string("second and longer", 18));
    const std::string before = readFile(prf());

    // An empty value removes the key and still answers 1.
    EXPECT_EQ(update("alice", ""), 1);
    EXPECT_EQ(retrieve("alice").rc, 1);
    EXPECT_EQ(retrieve("bob").rc, 0);
    EXPECT_LT(readFile(prf()).size(), before.size());  // rewritten without the key
    // Opens the profile directly to confirm the removal reached the file: alice is gone and only
    // bob's key is left.
    jdbcAEProfile p(JDBC_CV_PROFILE_NAME, 1, 0);
    EXPECT_FALSE(p.containsKeyName("alice", JDBC_CV_QL_GRAPH_SETTINGS_ID));
    EXPECT_EQ(p.numberOfKeys(JDBC_CV_QL_GRAPH_SETTINGS_ID), 1);
}

TEST_F(Settings, RequestsThatCannotBeStoredAnswerOne) {
    struct Case {
        const char* what;
        char* userid;
        char* settings;
        std::int32_t length;
    };
    char user[] = "alice";
    char value[] = "abc";
    // Each case must be rejected with rc 1 before anything is stored.
    for (const Case& c : {Case{"null user id", nullptr, value, 3},
                          Case{"negative length", user, value, -1},
                          Case{"null value with a length", user, nullptr, 3}}) {
        SCOPED_TRACE(c.what);
        QLMessage msg;
        msg.userid = c.userid;
        msg.qlsettings = c.settings;
        msg.qlSettingsLength = c.length;
        jdbc_QL_updateSettings(msg, JDBC_CV_QL_GRAPH_SETTINGS_ID);
        EXPECT_EQ(msg.rc, 1);
    }
    EXPECT_EQ(retrieve(nullptr).rc, 1);
    // Neither the rejected updates nor the rejected retrieval created the profile file.
    EXPECT_FALSE(std::filesystem::exists(prf()));
}

TEST_F(Settings, UpdateThatCannotReachTheFileAnswersOne) {
    // The 5-second bound checks that both calls give up promptly instead of waiting on the file.
    std::filesystem::create_directory(prf());  // a directory where the file belongs
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(update("alice", "value"), 1);
    EXPECT_EQ(retrieve("alice").rc, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Settings, UpdateOverAnUnreadableFileKeepsItBeside) {
    const std::string garbage = "not a profile at all, but someone's data";
    {
        std::ofstream out(prf(), std::ios::binary);
        out << garbage;
    }
    // A file that is not a profile reads as nothing stored; the update then moves it aside
    // unchanged to prf() + ".bad" and writes a profile holding "fresh", 6 bytes with the
    // terminator.
    EXPECT_EQ(retrieve("alice").rc, 1);
    ASSERT_EQ(update("alice", "fresh"), 0);
    EXPECT_EQ(readFile(prf() + ".bad"), garbage);
    EXPECT_EQ(retrieve("alice").bytes, std::string("fresh", 6));
}

// The cases follow their labels: NUL only in its two-byte form and characters beyond three bytes
// only as pairs of three-byte forms; raw NUL, four-byte forms and stray, cut-off or bad
// continuation bytes fail.
TEST(ModifiedUtf8, AcceptsWhatTheRuntimeWritesOnly) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "layout=1", true},
        {"two-byte", "Gr\xc3\xb6\xc3\x9f" "e", true},
        {"encoded NUL", "a\xc0\x80" "b", true},
        {"three-byte", "\xe2\x86\x92", true},
        {"surrogate pair as two three-byte forms", "\xed\xa0\xbd\xed\xb8\x80", true},
        {"raw NUL", std::string("a\0b", 3), false},
        {"four-byte form", "\xf0\x9f\x98\x80", false},
        {"stray continuation", "a\x80", false},
        {"0xFF", "a\xff", false},
        {"two-byte cut off", "a\xc3", false},
        {"three-byte cut off", "\xe2\x86", false},
        {"bad continuation", "\xe2\x41\x92", false},
    };
    for (const Case& c : cases) {
        // The length is passed explicitly, so the raw NUL case's middle byte is examined rather
        // than ending the text.
        EXPECT_EQ(qorIsModifiedUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
    }
    // Only the given length is read.
    EXPECT_TRUE(qorIsModifiedUtf8("ab\xff", 2));
}

}  // namespace
