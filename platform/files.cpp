// File services of the platform support layer, over POSIX.
#include "platform/sqlo.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kOpenAttempts = 8;  // rounds of the create-or-open race before giving up

// Maps errno of a failed call to a return code. `creating`: the call was
// allowed to create the file, so a missing path component is a missing
// directory rather than a missing file.
int mapErrno(int error, bool creating) {
    switch (error) {
    case ENOENT:
        return creating ? SQLO_ACCESS_DENIED : SQLO_FILE_NOT_FOUND;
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
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY:
    case EINTR:
        return SQLO_SHARING_VIOLATION;
    case EBADF:
        return SQLO_BAD_HANDLE;
    case ENAMETOOLONG:
    case EINVAL:
    case EFAULT:
        return SQLO_BAD_ARGUMENT;
    case EEXIST:
        return SQLO_FILE_EXISTS;
    default:
        return SQLO_IO_ERROR;
    }
}

int openRetrying(const char* path, int oflags, mode_t mode) {
    for (;;) {
        int fd = ::open(path, oflags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int closeKeepingErrno(int fd) {
    int saved = errno;
    int rc = ::close(fd);
    errno = saved;
    return rc;
}

// Writes all n bytes; the count written goes to *done.
int writeAll(int fd, const char* data, std::size_t n, std::size_t* done) {
    std::size_t total = 0;
    int rc = SQLO_OK;
    while (total < n) {
        std::size_t chunk = n - total;
        if (chunk > static_cast<std::size_t>(std::numeric_limits<ssize_t>::max())) {
            chunk = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max());
        }
        ssize_t w = ::write(fd, data + total, chunk);
        if (w < 0) {
            if (errno == EINTR) continue;
            rc = errno == EINVAL ? SQLO_BAD_HANDLE : mapErrno(errno, false);
            break;
        }
        if (w == 0) {  // no progress and no error: do not spin
            rc = SQLO_IO_ERROR;
            break;
        }
        total += static_cast<std::size_t>(w);
    }
    *done = total;
    return rc;
}

// A find handle holds nothing; it only has to be distinct from null.
char g_findToken;

}  // namespace

int sqloopenp(const char* path, unsigned int flags, unsigned int mode, SQLO_FHANDLE* handle,
              unsigned int /*reserved*/) {
    if (path == nullptr || handle == nullptr || path[0] == '\0') return SQLO_BAD_ARGUMENT;
    int access;
    switch (flags & SQLO_READWRITE) {
    case SQLO_READONLY:
        access = O_RDONLY;
        break;
    case SQLO_WRITEONLY:
        access = O_WRONLY;
        break;
    case SQLO_READWRITE:
        access = O_RDWR;
        break;
    default:
        return SQLO_BAD_ARGUMENT;
    }
    const bool create = (flags & (SQLO_CREATE | SQLO_OPENALWAYS)) != 0;
    const bool exclusive = create && (flags & SQLO_EXCLUSIVE) != 0;
    int existingFlags = access | O_CLOEXEC;
    if (flags & SQLO_TRUNCATE) existingFlags |= O_TRUNC;
    const mode_t perms = static_cast<mode_t>(mode & 07777);

    int fd = -1;
    int result = SQLO_OK;
    if (!create) {
        fd = openRetrying(path, existingFlags, 0);
        if (fd < 0) return mapErrno(errno, false);
    } else {
        // Create exclusively first so the answer says whether the file is new;
        // when it exists, open it as it is. Another process may delete it in
        // between; then try again a few times.
        for (int attempt = 0; attempt < kOpenAttempts && fd < 0; ++attempt) {
            fd = openRetrying(path, access | O_CLOEXEC | O_CREAT | O_EXCL, perms);
            if (fd >= 0) {
                result = SQLO_CREATED;
                break;
            }
            if (errno != EEXIST) return mapErrno(errno, true);
            if (exclusive) return SQLO_FILE_EXISTS;
            fd = openRetrying(path, existingFlags, 0);
            if (fd >= 0) break;
            if (errno != ENOENT) return mapErrno(errno, true);
            // Exists yet not found: a symbolic link to a missing file, which
            // the exclusive create does not follow. Create the link's target.
            struct stat link;
            if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
                fd = openRetrying(path, access | O_CLOEXEC | O_CREAT, perms);
                if (fd < 0) return mapErrno(errno, true);
                result = SQLO_CREATED;
                break;
            }
        }
        if (fd < 0) return SQLO_SHARING_VIOLATION;  // the file kept coming and going
    }

    // A directory opened read-only is no file to read or write.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        closeKeepingErrno(fd);
        return SQLO_ACCESS_DENIED;
    }

    if ((flags & SQLO_SHAREREAD) == 0) {
        int lockRc;
        do {
            lockRc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (lockRc != 0 && errno == EINTR);
        // A file system without locks (ENOLCK, EINVAL, ...) opens unlocked.
        if (lockRc != 0 && errno == EWOULDBLOCK) {
            closeKeepingErrno(fd);
            return SQLO_SHARING_VIOLATION;
        }
    }
    *handle = fd;
    return result;
}

int sqloread(SQLO_FHANDLE handle, void* buffer, std::size_t length, std::size_t* bytesRead) {
    std::size_t total = 0;
    int rc = SQLO_OK;
    if (buffer == nullptr && length > 0) {
        rc = SQLO_BAD_ARGUMENT;
    } else if (handle < 0) {
        rc = SQLO_BAD_HANDLE;
    } else {
        char* out = static_cast<char*>(buffer);
        while (total < length) {
            std::size_t chunk = length - total;
            if (chunk > static_cast<std::size_t>(std::numeric_limits<ssize_t>::max())) {
                chunk = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max());
            }
            ssize_t r = ::read(handle, out + total, chunk);
            if (r < 0) {
                if (errno == EINTR) continue;
                rc = errno == EINVAL ? SQLO_BAD_HANDLE : mapErrno(errno, false);
                break;
            }
            if (r == 0) break;  // end of file
            total += static_cast<std::size_t>(r);
        }
    }
    if (bytesRead != nullptr) *bytesRead = total;
    return rc;
}

int sqlowrite(SQLO_FHANDLE handle, const void* buffer, std::size_t length,
              std::size_t* bytesWritten) {
    std::size_t total = 0;
    int rc = SQLO_OK;
    if (buffer == nullptr && length > 0) {
        rc = SQLO_BAD_ARGUMENT;
    } else if (handle < 0) {
        rc = SQLO_BAD_HANDLE;
    } else {
        rc = writeAll(handle, static_cast<const char*>(buffer), length, &total);
    }
    if (bytesWritten != nullptr) *bytesWritten = total;
    return rc;
}

int sqlochgfileptr(SQLO_FHANDLE handle, int origin, std::int64_t offset, std::int64_t* newOffset) {
    int whence;
    switch (origin) {
    case SQLO_FROM_BEGIN:
        whence = SEEK_SET;
        break;
    case SQLO_FROM_CURRENT:
        whence = SEEK_CUR;
        break;
    case SQLO_FROM_END:
        whence = SEEK_END;
        break;
    default:
        return SQLO_BAD_ARGUMENT;
    }
    if (handle < 0) return SQLO_BAD_HANDLE;
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        if (errno == ESPIPE) return SQLO_IO_ERROR;
        return mapErrno(errno, false);
    }
    if (newOffset != nullptr) *newOffset = static_cast<std::int64_t>(pos);
    return SQLO_OK;
}

int sqloSetFileSize(SQLO_FHANDLE handle, std::int64_t size) {
    if (size < 0) return SQLO_BAD_ARGUMENT;
    if (handle < 0) return SQLO_BAD_HANDLE;
    for (;;) {
        if (::ftruncate(handle, static_cast<off_t>(size)) == 0) return SQLO_OK;
        if (errno == EINTR) continue;
        // EINVAL: not a regular file or not open for writing.
        if (errno == EINVAL) return SQLO_BAD_HANDLE;
        return mapErrno(errno, false);
    }
}

int sqloSetFileAccessMode(const char* path, unsigned int mode) {
    if (path == nullptr || path[0] == '\0') return SQLO_BAD_ARGUMENT;
    if (::chmod(path, static_cast<mode_t>(mode & 07777)) == 0) return SQLO_OK;
    return mapErrno(errno, false);
}

int sqlocopy(const char* from, const char* to, unsigned int /*flags*/) {
    if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') {
        return SQLO_BAD_ARGUMENT;
    }
    int in = openRetrying(from, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return mapErrno(errno, false);
    struct stat inInfo;
    if (::fstat(in, &inInfo) != 0) {
        int rc = mapErrno(errno, false);
        closeKeepingErrno(in);
        return rc;
    }
    if (S_ISDIR(inInfo.st_mode)) {
        closeKeepingErrno(in);
        return SQLO_ACCESS_DENIED;
    }
    // Open the target without truncating: when it is the source itself,
    // truncating would destroy the contents to be copied.
    int out = openRetrying(to, O_WRONLY | O_CREAT | O_CLOEXEC, inInfo.st_mode & 0777);
    if (out < 0) {
        int rc = mapErrno(errno, true);
        closeKeepingErrno(in);
        return rc;
    }
    int rc = SQLO_OK;
    struct stat outInfo;
    if (::fstat(out, &outInfo) != 0) {
        rc = mapErrno(errno, false);
    } else if (outInfo.st_dev == inInfo.st_dev && outInfo.st_ino == inInfo.st_ino) {
        rc = SQLO_BAD_ARGUMENT;
    } else if (S_ISREG(outInfo.st_mode) && ::ftruncate(out, 0) != 0) {
        rc = mapErrno(errno, false);
    } else {
        char buffer[16384];
        for (;;) {
            ssize_t r = ::read(in, buffer, sizeof buffer);
            if (r < 0) {
                if (errno == EINTR) continue;
                rc = mapErrno(errno, false);
                break;
            }
            if (r == 0) break;
            std::size_t written = 0;
            rc = writeAll(out, buffer, static_cast<std::size_t>(r), &written);
            if (rc != SQLO_OK) break;
        }
    }
    closeKeepingErrno(in);
    if (::close(out) != 0 && rc == SQLO_OK && errno != EINTR) rc = mapErrno(errno, false);
    return rc;
}

int sqlodelete(const char* path, unsigned int /*flags*/) {
    if (path == nullptr || path[0] == '\0') return SQLO_BAD_ARGUMENT;
    if (::unlink(path) == 0) return SQLO_OK;
    return mapErrno(errno, false);
}

int sqloclose(SQLO_FHANDLE handle) {
    if (handle < 0) return SQLO_BAD_HANDLE;
    if (::close(handle) == 0) return SQLO_OK;
    // After EINTR the descriptor is released on Linux; closing again could
    // close a descriptor another thread has just opened.
    if (errno == EINTR) return SQLO_OK;
    if (errno == EBADF) return SQLO_BAD_HANDLE;
    return mapErrno(errno, false);
}

int sqlofindf2(const char* path, SQLO_FINDHANDLE* handle, SQLO_FINDINFO* info) {
    if (handle != nullptr) *handle = nullptr;
    if (path == nullptr || path[0] == '\0') return SQLO_BAD_ARGUMENT;
    struct stat st;
    if (::stat(path, &st) != 0) return mapErrno(errno, false);
    if (info != nullptr) {
        // The last path component, ignoring trailing slashes.
        std::size_t end = std::strlen(path);
        while (end > 1 && path[end - 1] == '/') --end;
        std::size_t begin = end;
        while (begin > 0 && path[begin - 1] != '/') --begin;
        std::size_t n = end - begin;
        if (n > sizeof info->name - 1) n = sizeof info->name - 1;
        std::memcpy(info->name, path + begin, n);
        info->name[n] = '\0';
        info->size = static_cast<std::int64_t>(st.st_size);
    }
    if (handle != nullptr) *handle = &g_findToken;
    return SQLO_OK;
}

int sqlofindclose(SQLO_FINDHANDLE /*handle*/) {
    return SQLO_OK;
}
