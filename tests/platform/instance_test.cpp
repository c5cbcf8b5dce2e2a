// Instance directory and environment settings of the platform layer.
#include "platform/sqlo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

// Clears the variables the instance path depends on and restores them after.
class InstancePath : public testing::Test {
protected:
    // The variables the lookup consults, in order of precedence: the program's own path wins over
    // XDG_CONFIG_HOME, which wins over HOME.
    static constexpr const char* kVariables[] = {"QOR_INSTANCE_PATH", "XDG_CONFIG_HOME", "HOME"};

    // The variables are saved and unset so the host environment cannot steer a test. The buffer is
    // filled with 'x' so a failure that writes into it is caught.
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            const char* v = std::getenv(kVariables[i]);
            if (v != nullptr) saved_[i] = v;
            unsetenv(kVariables[i]);
        }
        char dir[] = "/tmp/qorinstXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        std::memset(buffer_, 'x', sizeof buffer_);
        buffer_[sizeof buffer_ - 1] = '\0';
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i]) {
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static unsigned int modeOf(const std::string& path) {
        struct stat st;
        // All bits set stands for "missing or not a directory"; it never equals a real mode masked
        // with 07777.
        if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0xFFFFFFFFu;
        return st.st_mode & 07777;
    }
    // Only the first two bytes are checked, which is enough to see that no path was copied in.
    bool bufferUntouched() const { return buffer_[0] == 'x' && buffer_[1] == 'x'; }

    // std::optional tells an unset variable from one set to an empty string, so TearDown restores
    // the two states exactly.
    std::optional<std::string> saved_[std::size(kVariables)];
    std::string dir_;
    char buffer_[kSqloMaxPath];
};

TEST_F(InstancePath, OwnVariableIsCreatedWithParents) {
    const std::string want = dir_ + "/a/b/inst";
    // Trailing slashes are removed from the result. Missing parents are created too, each with
    // mode 0700.
    setenv("QOR_INSTANCE_PATH", (want + "//").c_str(), 1);  // trailing slashes dropped
    // XDG_CONFIG_HOME is set here only to show that it is ignored when the own variable is
    // present.
    setenv("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str(), 1);  // not consulted
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), want);
    EXPECT_EQ(modeOf(want), 0700u);
    EXPECT_EQ(modeOf(dir_ + "/a"), 0700u);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/xdg"));
    // Asking again finds it.
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), want);
}

TEST_F(InstancePath, ExistingDirectoryKeepsItsMode) {
    // The directory already exists, so its 0755 mode is left as it is rather than narrowed to
    // 0700.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    setenv("QOR_INSTANCE_PATH", dir_.c_str(), 1);
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), dir_);
    EXPECT_EQ(modeOf(dir_), 0755u);
}

TEST_F(InstancePath, XdgConfigHome) {
    // An empty own variable falls through to XDG_CONFIG_HOME, which gives <xdg>/qorexplain. HOME
    // is then never used, and its directory is not created.
    setenv("QOR_INSTANCE_PATH", "", 1);  // empty counts as unset
    setenv("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str(), 1);
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), dir_ + "/xdg/qorexplain");
    EXPECT_EQ(modeOf(dir_ + "/xdg/qorexplain"), 0700u);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/home"));
}

TEST_F(InstancePath, HomeWhenXdgIsUnsetOrRelative) {
    // Without XDG_CONFIG_HOME the path becomes <HOME>/.config/qorexplain.
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), dir_ + "/home/.config/qorexplain");
    EXPECT_EQ(modeOf(dir_ + "/home/.config/qorexplain"), 0700u);

    setenv("XDG_CONFIG_HOME", "relative/xdg", 1);  // not absolute: ignored
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), dir_ + "/home/.config/qorexplain");
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST_F(InstancePath, Failures) {
    // No variable gives a directory.
    EXPECT_EQ(sqloInstancePath(-1, buffer_), SQLO_BAD_ARGUMENT);
    EXPECT_TRUE(bufferUntouched());

    // Too long for the buffer (with its NUL).
    setenv("QOR_INSTANCE_PATH", (dir_ + "/" + std::string(kSqloMaxPath, 'a')).c_str(), 1);
    // The path is kSqloMaxPath plus at least two characters long, more than the buffer and its NUL
    // can hold.
    EXPECT_EQ(sqloInstancePath(-1, buffer_), SQLO_BAD_ARGUMENT);
    EXPECT_TRUE(bufferUntouched());

    // A file where the directory should be, or where a parent should be.
    std::ofstream(dir_ + "/file") << "x";
    setenv("QOR_INSTANCE_PATH", (dir_ + "/file").c_str(), 1);
    // An existing plain file cannot serve as the directory, and it cannot serve as a parent
    // either.
    EXPECT_EQ(sqloInstancePath(-1, buffer_), SQLO_ACCESS_DENIED);
    setenv("QOR_INSTANCE_PATH", (dir_ + "/file/inst").c_str(), 1);
    EXPECT_EQ(sqloInstancePath(-1, buffer_), SQLO_ACCESS_DENIED);
    EXPECT_TRUE(bufferUntouched());

    // A null buffer is refused.
    EXPECT_EQ(sqloInstancePath(-1, nullptr), SQLO_BAD_ARGUMENT);
}

TEST_F(InstancePath, LongestPathThatFits) {
    // kSqloMaxPath - 1 characters fit; directory names are at most 255 bytes.
    std::string path = dir_;
    while (path.size() + 201 < kSqloMaxPath - 1) path += "/" + std::string(200, 'd');
    // The loop stops with fewer than 201 characters left, so the last name has at most 199
    // characters and stays under the 255-byte limit. The length is the room left, minus one for
    // its slash.
    path += "/" + std::string(kSqloMaxPath - 1 - path.size() - 1, 'e');
    ASSERT_EQ(path.size(), kSqloMaxPath - 1);
    setenv("QOR_INSTANCE_PATH", path.c_str(), 1);
    ASSERT_EQ(sqloInstancePath(-1, buffer_), 0);
    EXPECT_EQ(std::string(buffer_), path);
}

// ---- Environment settings -----------------------------------------------------

TEST(EnvironmentSetting, ValueOfTheNumberedVariable) {
    unsetenv("QOR_ENV_87");
    // The number picks the variable QOR_ENV_<n>; -1 names no variable and gives null.
    EXPECT_EQ(sqloGetEnvInternal(87), nullptr);
    setenv("QOR_ENV_87", "YES", 1);
    ASSERT_NE(sqloGetEnvInternal(87), nullptr);
    EXPECT_STREQ(sqloGetEnvInternal(87), "YES");
    setenv("QOR_ENV_87", "", 1);
    ASSERT_NE(sqloGetEnvInternal(87), nullptr);  // set but empty is not unset
    EXPECT_STREQ(sqloGetEnvInternal(87), "");
    unsetenv("QOR_ENV_87");
    EXPECT_EQ(sqloGetEnvInternal(87), nullptr);
    EXPECT_EQ(sqloGetEnvInternal(-1), nullptr);
}

TEST(EnvironmentSetting, ValueIsACopyPerThread) {
    setenv("QOR_ENV_1", "one", 1);
    setenv("QOR_ENV_2", "two", 1);
    // The pointer is kept past the later setenv to show that it points to a copy, not into the
    // environment.
    const char* mine = sqloGetEnvInternal(1);
    ASSERT_NE(mine, nullptr);
    std::string theirs;
    // A second thread gets its own value for another number; the first thread's copy is checked
    // after the join.
    std::thread other([&theirs] { theirs = sqloGetEnvInternal(2); });
    other.join();
    EXPECT_EQ(theirs, "two");
    setenv("QOR_ENV_1", "changed", 1);  // the environment changes, the copy does not
    EXPECT_STREQ(mine, "one");
    unsetenv("QOR_ENV_1");
    unsetenv("QOR_ENV_2");
}

}  // namespace
