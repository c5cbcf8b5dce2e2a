// File services beyond the basic set of sqlo.h: advisory locks, flushing to
// the storage device, file identity, and the pieces of an atomic replace
// (a unique file beside the target, renamed over it).
//
// Return codes are those of sqlo.h. Handles are the SQLO_FHANDLE of sqloopenp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sqlo.h"

// ---- Advisory locks -------------------------------------------------------
// Whole-file locks with the semantics of flock(2): held by the open handle
// (not the process), released by sqloUnlockFile or when the handle is
// closed; an exclusive lock excludes every other handle, also of the same
// process. They are the same locks that sqloopenp takes when opened without
// SQLO_SHAREREAD.
enum : unsigned int {
    SQLO_LOCK_SHARED = 1,
    SQLO_LOCK_EXCLUSIVE = 2,
};
// Takes the lock, waiting up to timeoutMs milliseconds while another handle
// holds a conflicting one (0 or less: a single try). 0 when locked;
// SQLO_SHARING_VIOLATION when the lock was still held elsewhere at the
// deadline; SQLO_BAD_HANDLE; SQLO_BAD_ARGUMENT (unknown kind); SQLO_IO_ERROR
// when the file system offers no locks.
int sqloLockFile(SQLO_FHANDLE handle, unsigned int kind, int timeoutMs);
// Releases a lock of this handle (none held is fine). 0, SQLO_BAD_HANDLE,
// SQLO_IO_ERROR.
int sqloUnlockFile(SQLO_FHANDLE handle);

// ---- File identity --------------------------------------------------------
struct SQLO_FILEINFO {
    std::uint64_t device;  // device and inode together name the file
    std::uint64_t inode;
    std::int64_t size;     // bytes
    unsigned int mode;     // permission bits (& 07777)
};
// Information on the file of an open handle. 0, SQLO_BAD_HANDLE,
// SQLO_BAD_ARGUMENT (null info), SQLO_IO_ERROR.
int sqloGetFileInfo(SQLO_FHANDLE handle, SQLO_FILEINFO* info);
// Information on the file a path names now (links followed). 0,
// SQLO_FILE_NOT_FOUND, SQLO_ACCESS_DENIED, SQLO_BAD_ARGUMENT, SQLO_IO_ERROR.
int sqloGetPathInfo(const char* path, SQLO_FILEINFO* info);

// ---- Durability and atomic replace -----------------------------------------
// Flushes the file's data and size to the storage device (fsync). 0,
// SQLO_BAD_HANDLE, SQLO_DISK_FULL, SQLO_IO_ERROR.
int sqloFlushFile(SQLO_FHANDLE handle);
// Creates a new, empty file named prefix followed by "." and six unique
// characters, opened for reading and writing, permission bits 0600 (change
// them with sqloSetFileAccessMode). Its path (NUL-terminated) goes to
// path, which holds pathSize bytes, and its handle to *handle. 0 on success;
// SQLO_BAD_ARGUMENT (null arguments, or the path does not fit),
// SQLO_ACCESS_DENIED (the directory is missing or not writable),
// SQLO_DISK_FULL, SQLO_IO_ERROR. Nothing is created on failure.
int sqloCreateUniqueFile(const char* prefix, SQLO_FHANDLE* handle, char* path,
                         std::size_t pathSize);
// Renames from to to in one step, replacing to if it exists (both in the same
// directory, or at least on the same file system), then flushes the
// directory of to so that the new name survives a crash. A reader opening to
// sees either the old file or the new one, never a mixture. 0 on success;
// SQLO_FILE_NOT_FOUND (from is missing), SQLO_ACCESS_DENIED, SQLO_BAD_ARGUMENT,
// SQLO_DISK_FULL, SQLO_IO_ERROR. A failure of the directory flush after the
// rename is reported as SQLO_IO_ERROR although the rename has happened.
int sqloReplaceFile(const char* from, const char* to);
