// Advisory locks, file identity and atomic replace of the platform layer.
#include "platform/sqlo_ext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read-write with create, plus the share-read bit: an open without that bit takes a lock and a
// second open of the same file fails with SQLO_SHARING_VIOLATION, so the bit is what lets the
// tests below hold two handles on one file.
constexpr unsigned int kShared = SQLO_READWRITE | SQLO_CREATE | SQLO_SHAREREAD;

class FilesExtra : public testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/qorfilesextraXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // On failure the EXPECT records the error but the test goes on with -1 as the handle, so later
    // calls report SQLO_BAD_HANDLE rather than crash.
    SQLO_FHANDLE open(const std::string& p) {
        SQLO_FHANDLE h = -1;
        EXPECT_GE(sqloopenp(p.c_str(), kShared, 0640, &h, 0), 0);
        return h;
    }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};

TEST_F(FilesExtra, LocksConflictBetweenHandlesAsFlockDoes) {
    const std::string p = path("f");
    SQLO_FHANDLE a = open(p);
    SQLO_FHANDLE b = open(p);
    struct Case {
        unsigned int first, second;
        int expected;
    };
    // Of the four pairings only shared-then-shared succeeds, matching flock. Each pass unlocks
    // both handles, even b after its refused lock, so the next case starts with no lock held.
    for (const Case& c : {Case{SQLO_LOCK_EXCLUSIVE, SQLO_LOCK_EXCLUSIVE, SQLO_SHARING_VIOLATION},
                          Case{SQLO_LOCK_EXCLUSIVE, SQLO_LOCK_SHARED, SQLO_SHARING_VIOLATION},
                          Case{SQLO_LOCK_SHARED, SQLO_LOCK_EXCLUSIVE, SQLO_SHARING_VIOLATION},
                          Case{SQLO_LOCK_SHARED, SQLO_LOCK_SHARED, SQLO_OK}}) {
        // A timeout of 0 tries once without waiting.
        ASSERT_EQ(sqloLockFile(a, c.first, 0), SQLO_OK);
        EXPECT_EQ(sqloLockFile(b, c.second, 0), c.expected);
        EXPECT_EQ(sqloUnlockFile(a), SQLO_OK);
        EXPECT_EQ(sqloUnlockFile(b), SQLO_OK);
    }
    // 7 is neither lock kind, so it is rejected as an argument before any handle check; -1 is
    // rejected as a handle.
    EXPECT_EQ(sqloLockFile(a, 7, 0), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloLockFile(-1, SQLO_LOCK_SHARED, 0), SQLO_BAD_HANDLE);
    sqloclose(a);
    sqloclose(b);
}

TEST_F(FilesExtra, LockWaitsUntilReleasedOrTheDeadline) {
    const std::string p = path("f");
    SQLO_FHANDLE a = open(p);
    SQLO_FHANDLE b = open(p);
    ASSERT_EQ(sqloLockFile(a, SQLO_LOCK_EXCLUSIVE, 0), SQLO_OK);

    auto start = std::chrono::steady_clock::now();
    // With a 200 ms deadline the call must wait at least that long before giving up; the 3 s upper
    // bound catches a wait that ignores the deadline.
    EXPECT_EQ(sqloLockFile(b, SQLO_LOCK_EXCLUSIVE, 200), SQLO_SHARING_VIOLATION);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(3));

    // The thread releases a's lock 100 ms in, so b's 10 s wait ends with the lock long before its
    // deadline. The join comes before closing b so the thread is not left running.
    std::thread closer([a] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqloclose(a);  // closing releases the lock
    });
    EXPECT_EQ(sqloLockFile(b, SQLO_LOCK_EXCLUSIVE, 10000), SQLO_OK);
    closer.join();
    sqloclose(b);
}

TEST_F(FilesExtra, UniqueFileReplacesTheTargetInOneStep) {
    const std::string target = path("p.prf");
    {
        std::ofstream out(target, std::ios::binary);
        out << "old";
    }
    SQLO_FHANDLE old = open(target);
    SQLO_FHANDLE h = -1;
    char temp[kSqloMaxPath];
    // The temporary sits beside the target: its name is the target, a dot and six more characters,
    // so its length is target.size() + 1 + 6 = target.size() + 7.
    ASSERT_EQ(sqloCreateUniqueFile(target.c_str(), &h, temp, sizeof temp), SQLO_OK);
    EXPECT_EQ(std::string(temp).rfind(target + ".", 0), 0u);
    EXPECT_EQ(std::strlen(temp), target.size() + 7);
    SQLO_FILEINFO info;
    ASSERT_EQ(sqloGetFileInfo(h, &info), SQLO_OK);
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(info.size, 0);
    std::size_t written = 0;
    ASSERT_EQ(sqlowrite(h, "new!", 4, &written), SQLO_OK);
    // The data is flushed before the rename so the replaced file holds the four bytes when it is
    // read back by path.
    ASSERT_EQ(sqloFlushFile(h), SQLO_OK);

    // The replace is a rename: the temporary name disappears and the target path now has the new
    // handle's inode, while the old handle keeps the inode it opened.
    ASSERT_EQ(sqloReplaceFile(temp, target.c_str()), SQLO_OK);
    EXPECT_EQ(readFile(target), "new!");
    EXPECT_FALSE(std::filesystem::exists(temp));
    SQLO_FILEINFO now, mine, before;
    ASSERT_EQ(sqloGetPathInfo(target.c_str(), &now), SQLO_OK);
    ASSERT_EQ(sqloGetFileInfo(h, &mine), SQLO_OK);
    ASSERT_EQ(sqloGetFileInfo(old, &before), SQLO_OK);
    EXPECT_EQ(now.inode, mine.inode);
    EXPECT_NE(now.inode, before.inode);
    EXPECT_EQ(now.size, 4);

    // The old handle still reads the old contents.
    char buf[8] = {};
    std::size_t got = 0;
    // The old handle has never read, so it is still at offset 0; the 8-byte buffer receives the 3
    // old bytes.
    ASSERT_EQ(sqloread(old, buf, sizeof buf, &got), SQLO_OK);
    EXPECT_EQ(std::string(buf, got), "old");
    sqloclose(old);
    sqloclose(h);
}

TEST_F(FilesExtra, Failures) {
    SQLO_FHANDLE h = -1;
    char temp[kSqloMaxPath];
    EXPECT_EQ(sqloCreateUniqueFile(path("missing/p").c_str(), &h, temp, sizeof temp),
              SQLO_ACCESS_DENIED);
    // A buffer of 8 bytes cannot hold the target name plus the seven extra characters, so the
    // argument is refused.
    EXPECT_EQ(sqloCreateUniqueFile(path("p").c_str(), &h, temp, 8), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloReplaceFile(path("none").c_str(), path("p").c_str()), SQLO_FILE_NOT_FOUND);
    SQLO_FILEINFO info;
    EXPECT_EQ(sqloGetPathInfo(path("none").c_str(), &info), SQLO_FILE_NOT_FOUND);
    EXPECT_EQ(sqloFlushFile(-1), SQLO_BAD_HANDLE);
    // None of the failed calls may leave the target behind.
    EXPECT_FALSE(std::filesystem::exists(path("p")));
}

}  // namespace
