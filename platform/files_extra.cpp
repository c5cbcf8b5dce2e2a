// Advisory locks, flushing, file identity and atomic replace, over POSIX.
#include "platform/sqlo_ext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps errno of a failed call to a return code. ENOENT always means a missing file here; any code
// not listed, such as EEXIST or EINTR, becomes SQLO_IO_ERROR.
int mapErrno(int error) {
    switch (error) {
    case ENOENT:
        return SQLO_FILE_NOT_FOUND;
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
        return SQLO_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return SQLO_DISK_FULL;
    case EWOULDBLOCK:
    case EBUSY:
        return SQLO_SHARING_VIOLATION;
    case EBADF:
        return SQLO_BAD_HANDLE;
    case ENAMETOOLONG:
    case EINVAL:
    case EFAULT:
        return SQLO_BAD_ARGUMENT;
    default:
        return SQLO_IO_ERROR;
    }
}

// Nanoseconds on the monotonic clock, which setting the wall clock does not move, so deadlines
// built on it stay fixed; 2 s and 500 ns give 2000000500.
long long monotonicNanos() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// nanosleep writes the time still to sleep back into ts, so a sleep cut short by a signal resumes
// for the remainder only; 1500000 ns splits into 0 s and 1500000 ns.
void sleepNanos(long long ns) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void fillInfo(const struct stat& st, SQLO_FILEINFO* info) {
    info->device = static_cast<std::uint64_t>(st.st_dev);
    info->inode = static_cast<std::uint64_t>(st.st_ino);
    info->size = static_cast<std::int64_t>(st.st_size);
    // Only the permission bits are kept: a regular file with st_mode 0100644 gives 0644.
    info->mode = static_cast<unsigned int>(st.st_mode & 07777);
}

// Flushes the directory that holds path ("." when path has no '/').
int flushDirectoryOf(const char* path) {
    char dir[kSqloMaxPath];
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::memcpy(dir, ".", 2);
    } else {
        // n is the length of the part before the last '/': "a/b/c" gives "a/b", while "/x" gives
        // 0, raised to 1 so the directory is "/".
        std::size_t n = static_cast<std::size_t>(slash - path);
        if (n == 0) n = 1;  // the root directory
        if (n >= sizeof dir) return SQLO_BAD_ARGUMENT;
        std::memcpy(dir, path, n);
        dir[n] = '\0';
    }
    int fd;
    do {
        // O_DIRECTORY makes the open fail with ENOTDIR when the name is no directory, which maps
        // to SQLO_ACCESS_DENIED.
        fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return mapErrno(errno);
    int rc = SQLO_OK;
    // Some file systems cannot flush a directory (EINVAL); the rename stands.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) rc = SQLO_IO_ERROR;
    ::close(fd);
    return rc;
}

}  // namespace

int sqloLockFile(SQLO_FHANDLE handle, unsigned int kind, int timeoutMs) {
    int operation;
    if (kind == SQLO_LOCK_SHARED) {
        operation = LOCK_SH;
    } else if (kind == SQLO_LOCK_EXCLUSIVE) {
        operation = LOCK_EX;
    } else {
        return SQLO_BAD_ARGUMENT;
    }
    if (handle < 0) return SQLO_BAD_HANDLE;
    // A timeoutMs of 0 or less makes the deadline now, so a lock held elsewhere gets one try; 50
    // adds 50000000 ns.
    const long long deadline =
        monotonicNanos() + (timeoutMs > 0 ? static_cast<long long>(timeoutMs) * 1000000LL : 0);
    long long pause = 1000000;  // between tries: 1 ms, doubled up to 16 ms
    for (;;) {
        if (::flock(handle, operation | LOCK_NB) == 0) return SQLO_OK;
        if (errno == EINTR) continue;
        // Only a lock held elsewhere leads to waiting; any other error ends the call at once, with
        // EBADF the only one told apart.
        if (errno != EWOULDBLOCK) return errno == EBADF ? SQLO_BAD_HANDLE : SQLO_IO_ERROR;
        const long long left = deadline - monotonicNanos();
        if (left <= 0) return SQLO_SHARING_VIOLATION;
        // The last sleep is cut to the time left: with 50 ms the sleeps are 1, 2, 4, 8, 16, 16 and
        // 3 ms before a final try.
        sleepNanos(left < pause ? left : pause);
        if (pause < 16000000) pause *= 2;
    }
}

int sqloUnlockFile(SQLO_FHANDLE handle) {
    if (handle < 0) return SQLO_BAD_HANDLE;
    for (;;) {
        if (::flock(handle, LOCK_UN) == 0) return SQLO_OK;
        if (errno == EINTR) continue;
        return errno == EBADF ? SQLO_BAD_HANDLE : SQLO_IO_ERROR;
    }
}

int sqloGetFileInfo(SQLO_FHANDLE handle, SQLO_FILEINFO* info) {
    if (info == nullptr) return SQLO_BAD_ARGUMENT;
    if (handle < 0) return SQLO_BAD_HANDLE;
    struct stat st;
    if (::fstat(handle, &st) != 0) return errno == EBADF ? SQLO_BAD_HANDLE : SQLO_IO_ERROR;
    fillInfo(st, info);
    return SQLO_OK;
}

// stat follows symbolic links, so the information is the target's; a link to a missing file gives
// SQLO_FILE_NOT_FOUND.
int sqloGetPathInfo(const char* path, SQLO_FILEINFO* info) {
    if (path == nullptr || path[0] == '\0' || info == nullptr) return SQLO_BAD_ARGUMENT;
    struct stat st;
    if (::stat(path, &st) != 0) return mapErrno(errno);
    fillInfo(st, info);
    return SQLO_OK;
}

int sqloFlushFile(SQLO_FHANDLE handle) {
    if (handle < 0) return SQLO_BAD_HANDLE;
    for (;;) {
        if (::fsync(handle) == 0) return SQLO_OK;
        if (errno == EINTR) continue;
        if (errno == EBADF) return SQLO_BAD_HANDLE;
        // Write errors the system deferred can surface at fsync, so a full disk or quota is
        // reported apart from other failures.
        if (errno == ENOSPC || errno == EDQUOT) return SQLO_DISK_FULL;
        return SQLO_IO_ERROR;
    }
}

int sqloCreateUniqueFile(const char* prefix, SQLO_FHANDLE* handle, char* path,
                         std::size_t pathSize) {
    if (prefix == nullptr || prefix[0] == '\0' || handle == nullptr || path == nullptr) {
        return SQLO_BAD_ARGUMENT;
    }
    char name[kSqloMaxPath + 8];
    // mkostemp replaces the six X's and creates the file exclusively; n excludes the NUL, so
    // prefix "tmp" gives n = 10 and needs a pathSize of at least 11.
    int n = std::snprintf(name, sizeof name, "%s.XXXXXX", prefix);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof name ||
        static_cast<std::size_t>(n) >= pathSize) {
        return SQLO_BAD_ARGUMENT;
    }
    int fd;
    do {
        fd = ::mkostemp(name, O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A missing directory is reported like a directory one may not write.
        return errno == ENOENT ? SQLO_ACCESS_DENIED : mapErrno(errno);
    }
    // path is written only on success, with its NUL.
    std::memcpy(path, name, static_cast<std::size_t>(n) + 1);
    *handle = fd;
    return SQLO_OK;
}

int sqloReplaceFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') {
        return SQLO_BAD_ARGUMENT;
    }
    // EXDEV means the two names are on different file systems, which rename cannot cross.
    if (::rename(from, to) != 0) {
        return errno == EXDEV ? SQLO_BAD_ARGUMENT : mapErrno(errno);
    }
    // A failed directory flush is returned although the rename has already taken effect.
    return flushDirectoryOf(to);
}
