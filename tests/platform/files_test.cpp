// File services of the platform layer over POSIX.
#include "platform/sqlo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Opened with these flags, a missing file is created (SQLO_CREATED) and an existing one keeps its
// contents, and the handle can both read and write.
constexpr unsigned int kProfileFlags = 0x10F;  // what the settings profile opens with

// umask has no read-only query, so it is set to 0 to learn the old value and then set straight
// back.
mode_t currentUmask() {
    mode_t m = umask(0);
    umask(m);
    return m;
}

// Each test gets a fresh directory from mkdtemp. The error_code overload of remove_all keeps
// TearDown from throwing when removal fails.
class Files : public testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/qorfilesXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    void writeFile(const std::string& p, const std::string& contents) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};

TEST_F(Files, RoundTripThroughCreateWriteSeekRead) {
    const std::string p = path("round.prf");
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(p.c_str(), kProfileFlags, 0640, &h, 0), SQLO_CREATED);
    // The explicit length 27 keeps the embedded \x00 and what follows: 19 characters of text, 4
    // escaped bytes and " end". Without it the string would stop at the NUL.
    const std::string data("header and payload \x01\x02\x00\xff end", 27);
    std::size_t written = 0;
    ASSERT_EQ(sqlowrite(h, data.data(), data.size(), &written), SQLO_OK);
    EXPECT_EQ(written, data.size());

    std::int64_t pos = -1;
    ASSERT_EQ(sqlochgfileptr(h, SQLO_FROM_BEGIN, 0, &pos), SQLO_OK);
    EXPECT_EQ(pos, 0);
    // The buffer is 10 bytes longer than the data, so the read must report only what the file
    // holds.
    std::vector<char> back(data.size() + 10, 'x');
    std::size_t got = 0;
    ASSERT_EQ(sqloread(h, back.data(), back.size(), &got), SQLO_OK);  // stops at the end
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(std::string(back.data(), got), data);
    ASSERT_EQ(sqloread(h, back.data(), back.size(), &got), SQLO_OK);
    EXPECT_EQ(got, 0u);  // at the end: success with nothing read

    // From the end, -4 lands at 27 - 4 = 23, a space; one step from there is 24, where "end"
    // starts.
    ASSERT_EQ(sqlochgfileptr(h, SQLO_FROM_END, -4, &pos), SQLO_OK);
    EXPECT_EQ(pos, static_cast<std::int64_t>(data.size() - 4));
    ASSERT_EQ(sqlochgfileptr(h, SQLO_FROM_CURRENT, 1, &pos), SQLO_OK);
    ASSERT_EQ(sqloread(h, back.data(), 3, &got), SQLO_OK);
    EXPECT_EQ(std::string(back.data(), got), "end");
    EXPECT_EQ(sqloclose(h), SQLO_OK);

    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The requested mode is cut by the umask: with 022 it stays 0640, with 077 it becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~currentUmask());  // the mode given for a new file
}

TEST_F(Files, ProfileFlagsKeepAnExistingFile) {
    const std::string p = path("keep.prf");
    writeFile(p, "existing contents");
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(p.c_str(), kProfileFlags, 0640, &h, 0), SQLO_OK);  // 0: opened, not created
    char buf[64];
    std::size_t got = 0;
    ASSERT_EQ(sqloread(h, buf, sizeof buf, &got), SQLO_OK);
    EXPECT_EQ(std::string(buf, got), "existing contents");
    EXPECT_EQ(sqloclose(h), SQLO_OK);
    EXPECT_EQ(readFile(p), "existing contents");
}

// One row of the flag table: whether the file exists before the open, the expected result code,
// and the contents expected afterwards.
struct OpenFlagCase {
    const char* name;
    unsigned int flags;
    bool exists;
    int expected;
    const char* contentsAfter;  // null: the file does not exist afterwards
};

// Gives gtest the case name to print when a parameter value is shown in a failure.
void PrintTo(const OpenFlagCase& c, std::ostream* os) { *os << c.name; }

class OpenFlags : public Files, public testing::WithParamInterface<OpenFlagCase> {};

// A result of 0 or above is success, which covers both SQLO_OK and SQLO_CREATED; a failed open
// must leave the handle at -1.
TEST_P(OpenFlags, ResultAndContents) {
    const OpenFlagCase& c = GetParam();
    const std::string p = path("flags.dat");
    if (c.exists) writeFile(p, "old");
    SQLO_FHANDLE h = -1;
    int rc = sqloopenp(p.c_str(), c.flags, 0600, &h, 0);
    EXPECT_EQ(rc, c.expected);
    if (rc >= 0) {
        EXPECT_GE(h, 0);
        EXPECT_EQ(sqloclose(h), SQLO_OK);
    } else {
        EXPECT_EQ(h, -1);  // untouched
    }
    if (c.contentsAfter != nullptr) {
        EXPECT_EQ(readFile(p), c.contentsAfter);
    } else {
        EXPECT_FALSE(std::filesystem::exists(p));
    }
}

// Among the rows, truncate without create empties an existing file, exclusive create fails on an
// existing file and keeps it, and flags with no access bits are refused even with create, so no
// file appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFlags,
    testing::Values(
        OpenFlagCase{"ReadMissing", SQLO_READONLY, false, SQLO_FILE_NOT_FOUND, nullptr},
        OpenFlagCase{"ReadExisting", SQLO_READONLY, true, SQLO_OK, "old"},
        OpenFlagCase{"CreateMissing", SQLO_READWRITE | SQLO_CREATE, false, SQLO_CREATED, ""},
        OpenFlagCase{"OpenAlwaysMissing", SQLO_WRITEONLY | SQLO_OPENALWAYS, false, SQLO_CREATED,
                     ""},
        OpenFlagCase{"CreateExisting", SQLO_READWRITE | SQLO_CREATE, true, SQLO_OK, "old"},
        OpenFlagCase{"TruncateExisting", SQLO_READWRITE | SQLO_TRUNCATE, true, SQLO_OK, ""},
        OpenFlagCase{"CreateTruncateExisting",
                     SQLO_WRITEONLY | SQLO_CREATE | SQLO_TRUNCATE | SQLO_SHAREREAD, true, SQLO_OK,
                     ""},
        OpenFlagCase{"ExclusiveExisting", SQLO_READWRITE | SQLO_CREATE | SQLO_EXCLUSIVE, true,
                     SQLO_FILE_EXISTS, "old"},
        OpenFlagCase{"ExclusiveMissing", SQLO_READWRITE | SQLO_CREATE | SQLO_EXCLUSIVE, false,
                     SQLO_CREATED, ""},
        OpenFlagCase{"NoAccessBits", SQLO_CREATE, false, SQLO_BAD_ARGUMENT, nullptr},
        OpenFlagCase{"NoAccessBitsExisting", SQLO_SHAREREAD, true, SQLO_BAD_ARGUMENT, "old"}),
    [](const testing::TestParamInfo<OpenFlagCase>& test) { return std::string(test.param.name); });

// The open follows the link and creates its missing target, so the byte written lands in
// target.prf.
TEST_F(Files, CreateThroughALinkToAMissingFile) {
    ASSERT_EQ(symlink(path("target.prf").c_str(), path("link.prf").c_str()), 0);
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(path("link.prf").c_str(), kProfileFlags, 0600, &h, 0), SQLO_CREATED);
    EXPECT_EQ(sqlowrite(h, "x", 1, nullptr), SQLO_OK);
    EXPECT_EQ(sqloclose(h), SQLO_OK);
    EXPECT_EQ(readFile(path("target.prf")), "x");
    // A link whose directory is missing cannot be created through.
    ASSERT_EQ(symlink(path("no/dir/t").c_str(), path("broken").c_str()), 0);
    // The link's target lies in a directory that does not exist, so it cannot be created and the
    // result is access denied, the same as a plain missing directory.
    EXPECT_EQ(sqloopenp(path("broken").c_str(), kProfileFlags, 0600, &h, 0), SQLO_ACCESS_DENIED);
}

TEST_F(Files, OpenFailuresByCause) {
    SQLO_FHANDLE h = -1;
    // When creating, a missing directory is access denied.
    EXPECT_EQ(sqloopenp(path("no/such/dir/x.prf").c_str(), kProfileFlags, 0640, &h, 0),
              SQLO_ACCESS_DENIED);
    // A file used as a directory.
    writeFile(path("plain"), "x");
    EXPECT_EQ(sqloopenp(path("plain/x.prf").c_str(), kProfileFlags, 0640, &h, 0),
              SQLO_ACCESS_DENIED);
    // A directory where a file is expected, read-write and read-only.
    EXPECT_EQ(sqloopenp(dir_.c_str(), kProfileFlags, 0640, &h, 0), SQLO_ACCESS_DENIED);
    EXPECT_EQ(sqloopenp(dir_.c_str(), SQLO_READONLY | SQLO_SHAREREAD, 0, &h, 0),
              SQLO_ACCESS_DENIED);
    // Without create a missing file is not found.
    EXPECT_EQ(sqloopenp(path("missing").c_str(), SQLO_READWRITE, 0, &h, 0), SQLO_FILE_NOT_FOUND);
    // Unusable arguments.
    EXPECT_EQ(sqloopenp(nullptr, kProfileFlags, 0640, &h, 0), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloopenp("", kProfileFlags, 0640, &h, 0), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloopenp(path("x").c_str(), kProfileFlags, 0640, nullptr, 0), SQLO_BAD_ARGUMENT);
    // 5000 characters are refused as an argument before any file system call.
    EXPECT_EQ(sqloopenp(std::string(5000, 'a').c_str(), kProfileFlags, 0640, &h, 0),
              SQLO_BAD_ARGUMENT);  // name too long
    // Every failed open above leaves the output handle at -1.
    EXPECT_EQ(h, -1);
}

// Runs fn in a child process, with the identity of an unprivileged user when
// asked, and returns its exit status, or -1 when that could not be done.
int runInChild(const std::function<int()>& fn, bool unprivileged) {
    // The child runs fn and leaves through _exit, so the parent's atexit handlers and buffered
    // output are not run a second time in the child.
    pid_t pid = fork();
    if (pid == 0) {
        // The identity is changed only when running as root. The group is changed first, because
        // after setuid gives up root a later setgid would be refused.
        if (unprivileged && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            // Status 200 means the identity change failed. The parent turns it into -1, so fn must
            // not return 200 itself.
            _exit(200);
        }
        _exit(fn());
    }
    int status = 0;
    // -1 also covers a failed fork, a failed wait, and a child killed by a signal.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    int code = WEXITSTATUS(status);
    return code == 200 ? -1 : code;
}

TEST_F(Files, PermissionDeniedIsAccessDenied) {
    // Root passes every permission check, so the check runs in a child that
    // has given up root (an unprivileged process runs it the same way).
    const std::string p = path("secret.prf");
    writeFile(p, "x");
    // The file gets no permission bits at all. The directory gets 0755, since mkdtemp makes it
    // 0700 and an unprivileged child could not otherwise reach the file.
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    int status = runInChild([&p] {
        SQLO_FHANDLE h = -1;
        int open = sqloopenp(p.c_str(), kProfileFlags, 0640, &h, 0);
        int chmodRc = sqloSetFileAccessMode(p.c_str(), 0644);
        // The copy fails on the unreadable source, so the target under /tmp is not written.
        int copy = sqlocopy(p.c_str(), "/tmp/qor-never-written", 0);
        if (open != SQLO_ACCESS_DENIED) return 1;
        if (chmodRc != SQLO_ACCESS_DENIED) return 2;
        if (copy != SQLO_ACCESS_DENIED) return 3;
        return 0;
    }, /*unprivileged=*/true);
    // Skipped rather than failed when no unprivileged child can be run.
    if (status == -1) GTEST_SKIP() << "cannot run a child as an unprivileged user";
    EXPECT_EQ(status, 0) << "1: open, 2: chmod, 3: copy did not answer SQLO_ACCESS_DENIED";
}

TEST_F(Files, SecondUnsharedOpenIsASharingViolation) {
    const std::string p = path("locked.dat");
    SQLO_FHANDLE first = -1;
    ASSERT_EQ(sqloopenp(p.c_str(), SQLO_READWRITE | SQLO_CREATE, 0600, &first, 0), SQLO_CREATED);
    SQLO_FHANDLE second = -1;
    // An open without a share bit takes a lock, so even a read-only second open is refused and its
    // handle stays -1.
    EXPECT_EQ(sqloopenp(p.c_str(), SQLO_READONLY, 0, &second, 0), SQLO_SHARING_VIOLATION);
    EXPECT_EQ(second, -1);
    // Shared opens take no lock.
    SQLO_FHANDLE shared = -1;
    ASSERT_EQ(sqloopenp(p.c_str(), SQLO_READONLY | SQLO_SHAREREAD, 0, &shared, 0), SQLO_OK);
    EXPECT_EQ(sqloclose(shared), SQLO_OK);
    // Once the first is closed the file can be opened again.
    EXPECT_EQ(sqloclose(first), SQLO_OK);
    ASSERT_EQ(sqloopenp(p.c_str(), SQLO_READONLY, 0, &second, 0), SQLO_OK);
    EXPECT_EQ(sqloclose(second), SQLO_OK);
}

TEST_F(Files, FullDeviceIsDiskFull) {
    SQLO_FHANDLE h = -1;
    // Skipped when /dev/full cannot be opened. Every write to it fails because the device reports
    // no space.
    int rc = sqloopenp("/dev/full", SQLO_WRITEONLY | SQLO_SHAREREAD, 0, &h, 0);
    if (rc != SQLO_OK) GTEST_SKIP() << "/dev/full is not available";
    std::size_t written = 99;
    EXPECT_EQ(sqlowrite(h, "abc", 3, &written), SQLO_DISK_FULL);
    // The count starts at 99 so the test can see the call reset it to 0.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(sqloclose(h), SQLO_OK);

    writeFile(path("src"), "data");
    EXPECT_EQ(sqlocopy(path("src").c_str(), "/dev/full", 0), SQLO_DISK_FULL);
}

TEST_F(Files, FileSizeLimitIsDiskFull) {
    // Past the process's file size limit writes fail with EFBIG.
    int status = runInChild([this] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        SQLO_FHANDLE h = -1;
        if (sqloopenp(path("big").c_str(), SQLO_READWRITE | SQLO_CREATE, 0600, &h, 0) < 0) {
            return 11;
        }
        // Growing to 8192 bytes passes the 4096-byte limit.
        if (sqloSetFileSize(h, 8192) != SQLO_DISK_FULL) return 1;
        std::vector<char> data(6000, 'x');
        std::size_t written = 0;
        // Of 6000 bytes, the first 4096 fit under the limit. The write reports disk full but still
        // counts them.
        if (sqlowrite(h, data.data(), data.size(), &written) != SQLO_DISK_FULL) return 2;
        if (written != 4096) return 3;  // the part that fitted is reported
        sqloclose(h);
        return 0;
    }, /*unprivileged=*/false);
    // Codes 10 and 11 mean the setup failed, not the calls under test.
    EXPECT_EQ(status, 0) << "1: set size, 2: write did not answer SQLO_DISK_FULL; 3: count";
}

TEST_F(Files, ShortTransfersAreJoined) {
    // A pipe delivers the bytes in pieces; one read gathers all of them.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([w = fds[1]] {
        for (const char* piece : {"first ", "second ", "third"}) {
            ASSERT_GT(write(w, piece, std::strlen(piece)), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(w);
    });
    char buf[32] = {};
    std::size_t got = 0;
    const std::size_t total = std::strlen("first second third");
    // The reader asks for all 18 bytes while the writer sends them in three pieces 20 ms apart;
    // the call must keep reading until the count is met.
    EXPECT_EQ(sqloread(fds[0], buf, total, &got), SQLO_OK);
    writer.join();
    EXPECT_EQ(got, total);
    EXPECT_EQ(std::string(buf, got), "first second third");
    std::int64_t pos = 0;
    // A pipe cannot seek, and that surfaces as an I/O error.
    EXPECT_EQ(sqlochgfileptr(fds[0], SQLO_FROM_BEGIN, 0, &pos), SQLO_IO_ERROR);  // not seekable
    EXPECT_EQ(sqloclose(fds[0]), SQLO_OK);
}

TEST_F(Files, HandleAndArgumentErrors) {
    const std::string p = path("h.dat");
    writeFile(p, "abc");
    SQLO_FHANDLE ro = -1;
    ASSERT_EQ(sqloopenp(p.c_str(), SQLO_READONLY | SQLO_SHAREREAD, 0, &ro, 0), SQLO_OK);
    std::size_t n = 7;
    // The handle is read-only, so writing counts as a bad handle, and the count starts at 7 to
    // show it is reset to 0.
    EXPECT_EQ(sqlowrite(ro, "x", 1, &n), SQLO_BAD_HANDLE);  // not open for writing
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(sqloSetFileSize(ro, 0), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqlochgfileptr(ro, 7, 0, nullptr), SQLO_BAD_ARGUMENT);  // unknown origin
    EXPECT_EQ(sqlochgfileptr(ro, SQLO_FROM_BEGIN, -1, nullptr), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloSetFileSize(ro, -1), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloread(ro, nullptr, 4, &n), SQLO_BAD_ARGUMENT);
    // A null buffer is fine when nothing is asked for.
    EXPECT_EQ(sqloread(ro, nullptr, 0, &n), SQLO_OK);
    EXPECT_EQ(sqlowrite(ro, nullptr, 3, nullptr), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqloclose(ro), SQLO_OK);

    // A handle that is not open (closed above; nothing else opens meanwhile).
    char c;
    // After the close the descriptor number is no longer open, so every call on it answers bad
    // handle.
    EXPECT_EQ(sqloread(ro, &c, 1, &n), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqloclose(ro), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqloread(-1, &c, 1, nullptr), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqlowrite(-1, &c, 1, nullptr), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqlochgfileptr(-1, SQLO_FROM_BEGIN, 0, nullptr), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqloSetFileSize(-1, 0), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqloclose(-1), SQLO_BAD_HANDLE);
}

TEST_F(Files, SetFileSizeCutsAndExtendsWithZeros) {
    const std::string p = path("size.dat");
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(p.c_str(), kProfileFlags, 0600, &h, 0), SQLO_CREATED);
    ASSERT_EQ(sqlowrite(h, "0123456789", 10, nullptr), SQLO_OK);
    // Cutting to 4 drops "456789"; growing to 6 then adds two zero bytes rather than bringing back
    // the old ones.
    ASSERT_EQ(sqloSetFileSize(h, 4), SQLO_OK);
    EXPECT_EQ(readFile(p), "0123");
    ASSERT_EQ(sqloSetFileSize(h, 6), SQLO_OK);
    EXPECT_EQ(readFile(p), std::string("0123\0\0", 6));
    std::int64_t pos = -1;
    ASSERT_EQ(sqlochgfileptr(h, SQLO_FROM_CURRENT, 0, &pos), SQLO_OK);
    // Resizing does not move the file position: it stays at 10, past the current end.
    EXPECT_EQ(pos, 10);  // the position stays
    EXPECT_EQ(sqloclose(h), SQLO_OK);
}

TEST_F(Files, AccessMode) {
    const std::string p = path("mode.prf");
    writeFile(p, "x");
    ASSERT_EQ(sqloSetFileAccessMode(p.c_str(), 0664), SQLO_OK);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The 07777 mask also covers setuid, setgid and sticky bits, so the check proves none of them
    // was set.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(sqloSetFileAccessMode(path("missing").c_str(), 0664), SQLO_FILE_NOT_FOUND);
    EXPECT_EQ(sqloSetFileAccessMode(nullptr, 0664), SQLO_BAD_ARGUMENT);
}

TEST_F(Files, CopyReplacesTheTargetsContents) {
    std::string big;
    // 10000 numbered lines come to 98890 bytes (60000 for "line " and newlines plus 38890 digits),
    // more than one copy buffer.
    for (int i = 0; i < 10000; ++i) big += "line " + std::to_string(i) + "\n";  // several buffers
    writeFile(path("a.prf"), big);
    ASSERT_EQ(chmod(path("a.prf").c_str(), 0640), 0);
    // The target is longer than the source, so the copy must truncate it; otherwise the old tail
    // would remain after the new data.
    writeFile(path("a.bak"), std::string(200000, 'z'));  // longer than the source
    ASSERT_EQ(sqlocopy(path("a.prf").c_str(), path("a.bak").c_str(), 0), SQLO_OK);
    EXPECT_EQ(readFile(path("a.bak")), big);

    ASSERT_EQ(sqlocopy(path("a.prf").c_str(), path("new.bak").c_str(), 0), SQLO_OK);
    EXPECT_EQ(readFile(path("new.bak")), big);
    struct stat st;
    ASSERT_EQ(stat(path("new.bak").c_str(), &st), 0);
    // The new file may have fewer permissions than the source's 0640 but none that the source
    // lacks.
    EXPECT_EQ(st.st_mode & 0777 & ~0640u, 0u);  // no permission the source lacks

    writeFile(path("empty"), "");
    ASSERT_EQ(sqlocopy(path("empty").c_str(), path("a.bak").c_str(), 0), SQLO_OK);
    EXPECT_EQ(readFile(path("a.bak")), "");
}

TEST_F(Files, CopyFailures) {
    writeFile(path("src"), "keep me");
    EXPECT_EQ(sqlocopy(path("missing").c_str(), path("dst").c_str(), 0), SQLO_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(path("dst")));
    EXPECT_EQ(sqlocopy(path("src").c_str(), path("no/dir/dst").c_str(), 0), SQLO_ACCESS_DENIED);
    // A directory is refused both as the copy target and as the copy source.
    EXPECT_EQ(sqlocopy(path("src").c_str(), dir_.c_str(), 0), SQLO_ACCESS_DENIED);
    EXPECT_EQ(sqlocopy(dir_.c_str(), path("dst").c_str(), 0), SQLO_ACCESS_DENIED);
    // Copying a file onto itself (also through another name) must not empty it.
    EXPECT_EQ(sqlocopy(path("src").c_str(), path("src").c_str(), 0), SQLO_BAD_ARGUMENT);
    // A hard link has the same inode under another name, so the self-copy check must compare
    // files, not names.
    ASSERT_EQ(link(path("src").c_str(), path("alias").c_str()), 0);
    EXPECT_EQ(sqlocopy(path("src").c_str(), path("alias").c_str(), 0), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(readFile(path("src")), "keep me");
    EXPECT_EQ(sqlocopy(nullptr, path("dst").c_str(), 0), SQLO_BAD_ARGUMENT);
    EXPECT_EQ(sqlocopy(path("src").c_str(), nullptr, 0), SQLO_BAD_ARGUMENT);
}

TEST_F(Files, Delete) {
    writeFile(path("gone.prf"), "x");
    EXPECT_EQ(sqlodelete(path("gone.prf").c_str(), 0), SQLO_OK);
    EXPECT_FALSE(std::filesystem::exists(path("gone.prf")));
    EXPECT_EQ(sqlodelete(path("gone.prf").c_str(), 0), SQLO_FILE_NOT_FOUND);
    // A directory cannot be deleted through this call.
    EXPECT_EQ(sqlodelete(dir_.c_str(), 0), SQLO_ACCESS_DENIED);
    EXPECT_EQ(sqlodelete(nullptr, 0), SQLO_BAD_ARGUMENT);
}

TEST_F(Files, FindByName) {
    writeFile(path("qorjobht.prf"), "12345");
    SQLO_FINDHANDLE fh = nullptr;
    SQLO_FINDINFO info = {};
    ASSERT_EQ(sqlofindf2(path("qorjobht.prf").c_str(), &fh, &info), SQLO_OK);
    EXPECT_NE(fh, nullptr);
    EXPECT_STREQ(info.name, "qorjobht.prf");
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(sqlofindclose(fh), SQLO_OK);

    // Outputs are optional; a directory counts, named without its trailing slash.
    EXPECT_EQ(sqlofindf2(path("qorjobht.prf").c_str(), nullptr, nullptr), SQLO_OK);
    // The trailing slash is dropped and only the last part of the name is reported; dir_ is
    // directly under /tmp, so adding "/tmp/" back gives dir_.
    ASSERT_EQ(sqlofindf2((dir_ + "/").c_str(), nullptr, &info), SQLO_OK);
    EXPECT_EQ("/tmp/" + std::string(info.name), dir_);

    // Any non-null value will do here; the failed search must reset it to nullptr.
    fh = &info;  // a stale value is cleared
    EXPECT_EQ(sqlofindf2(path("missing.prf").c_str(), &fh, &info), SQLO_FILE_NOT_FOUND);
    EXPECT_EQ(fh, nullptr);
    // Only a non-zero result is checked for a missing directory and for a null name, not which
    // code comes back.
    EXPECT_NE(sqlofindf2(path("no/dir/x").c_str(), &fh, nullptr), 0);
    EXPECT_NE(sqlofindf2(nullptr, &fh, nullptr), 0);
    // Closing a null find handle is accepted.
    EXPECT_EQ(sqlofindclose(nullptr), SQLO_OK);
}

}  // namespace
