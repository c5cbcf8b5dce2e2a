// Operating-system services of the platform support layer: memory blocks,
// files, the instance directory and environment settings.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Memory blocks --------------------------------------------------------
// Blocks come from the C heap; pool and flags are not used, source and line
// (the caller's file name and line) are diagnostics only.
// Allocates size bytes (uninitialised; 0 bytes gives a valid block that must
// be freed) into *out. 0 on success; kSqloNoMemory when the block could not
// be had or out is null (*out untouched).
enum : int { kSqloNoMemory = static_cast<int>(0x8B0F0000u) };
int sqlogmblkEx(void* pool, std::size_t size, unsigned int flags, void** out,
                const char* source, int line);
// Frees a block of sqlogmblkEx or sqloMemBlockReallocate (null is allowed); 0.
int sqlofmblkEx(const char* source, int line, void* block);
// Resizes *block to newSize bytes, keeping its contents (a null *block
// allocates); 0 on success, and on failure (kSqloNoMemory, also for a null
// block) the old block stays valid and unchanged.
int sqloMemBlockReallocate(void** block, std::size_t newSize, const char* source, int line);
// Test hook: the next `count` allocations or reallocations of the calling
// thread fail with kSqloNoMemory (0 or less: none fail).
void sqloTestFailAllocations(int count);

// ---- Files ----------------------------------------------------------------
using SQLO_FHANDLE = int;

// Open flags (may be or-ed). The access bits (0x3) are required.
enum : unsigned int {
    SQLO_READONLY = 0x0001,
    SQLO_WRITEONLY = 0x0002,
    SQLO_READWRITE = 0x0003,
    SQLO_CREATE = 0x0004,      // create when missing, else open the existing file
    SQLO_OPENALWAYS = 0x0008,  // the same as SQLO_CREATE ("open always")
    // Others may open the file meanwhile. Without it the open takes an
    // advisory exclusive lock (flock) on the file, and a second open without
    // it fails with SQLO_SHARING_VIOLATION until the first is closed.
    SQLO_SHAREREAD = 0x0100,
    SQLO_TRUNCATE = 0x1000,   // cut an existing file to 0 bytes (needs write access)
    SQLO_EXCLUSIVE = 0x2000,  // with SQLO_CREATE: fail with SQLO_FILE_EXISTS when it exists
};
// The settings profile opens with 0x10F: read-write, created when missing,
// shared; an existing file keeps its contents.

// Return codes of the file services.
enum : int {
    SQLO_OK = 0,
    SQLO_CREATED = 1,  // sqloopenp: the file did not exist and was created
    // A directory of the path is missing (when creating) or not a directory,
    // permission denied, read-only file system, or a directory where a file
    // is expected.
    SQLO_ACCESS_DENIED = static_cast<int>(0x840F0001u),
    SQLO_FILE_NOT_FOUND = static_cast<int>(0x840F0002u),     // the file does not exist
    SQLO_SHARING_VIOLATION = static_cast<int>(0x840F0003u),  // transient: may succeed when retried
    SQLO_DISK_FULL = static_cast<int>(0x840F0004u),          // no space or quota left, file too big
    SQLO_IO_ERROR = static_cast<int>(0x840F0005u),           // any other failure
    SQLO_BAD_HANDLE = static_cast<int>(0x840F0006u),         // not an open handle (or not open for this)
    SQLO_BAD_ARGUMENT = static_cast<int>(0x840F0007u),       // null pointer, bad flags or origin, ...
    SQLO_FILE_EXISTS = static_cast<int>(0x840F0008u),        // SQLO_EXCLUSIVE and the file exists
};

// Seek origins of sqlochgfileptr.
enum : int { SQLO_FROM_BEGIN = 0, SQLO_FROM_CURRENT = 1, SQLO_FROM_END = 2 };

// Opens path with the open flags above; new files get the permission bits
// mode (less the umask). Returns 0 when an existing file was opened,
// SQLO_CREATED when it was created, else (negative, *handle untouched):
// SQLO_ACCESS_DENIED, SQLO_FILE_NOT_FOUND (missing and no create flag),
// SQLO_FILE_EXISTS, SQLO_SHARING_VIOLATION, SQLO_DISK_FULL, SQLO_BAD_ARGUMENT
// (null path or handle, no access bits), SQLO_IO_ERROR. reserved: pass 0.
int sqloopenp(const char* path, unsigned int flags, unsigned int mode, SQLO_FHANDLE* handle,
              unsigned int reserved);
// Reads up to length bytes, stopping early only at the end of the file;
// *bytesRead (may be null) receives the count, also on failure. 0 on success
// (including a count of 0 at the end), SQLO_BAD_HANDLE, SQLO_BAD_ARGUMENT,
// SQLO_ACCESS_DENIED (a directory), SQLO_IO_ERROR.
int sqloread(SQLO_FHANDLE handle, void* buffer, std::size_t length, std::size_t* bytesRead);
// Writes all length bytes; *bytesWritten (may be null) receives the count,
// also on failure. 0 on success, SQLO_BAD_HANDLE, SQLO_BAD_ARGUMENT,
// SQLO_DISK_FULL, SQLO_IO_ERROR.
int sqlowrite(SQLO_FHANDLE handle, const void* buffer, std::size_t length,
              std::size_t* bytesWritten);
// Moves the file position by offset from origin (SQLO_FROM_*); *newOffset
// (may be null) receives the new position from the beginning. 0 on success,
// SQLO_BAD_HANDLE, SQLO_BAD_ARGUMENT (unknown origin, position before the
// beginning), SQLO_IO_ERROR (not seekable).
int sqlochgfileptr(SQLO_FHANDLE handle, int origin, std::int64_t offset, std::int64_t* newOffset);
// Cuts or extends (with zeros) the file to size bytes; the position stays.
// 0 on success, SQLO_BAD_HANDLE (also not open for writing), SQLO_BAD_ARGUMENT
// (negative size), SQLO_DISK_FULL (too big), SQLO_ACCESS_DENIED, SQLO_IO_ERROR.
int sqloSetFileSize(SQLO_FHANDLE handle, std::int64_t size);
// Sets the permission bits (mode & 07777) of path. 0 on success,
// SQLO_FILE_NOT_FOUND, SQLO_ACCESS_DENIED, SQLO_BAD_ARGUMENT, SQLO_IO_ERROR.
int sqloSetFileAccessMode(const char* path, unsigned int mode);
// Copies the contents of from into to, creating to (with from's permission
// bits) or replacing its contents; flags: pass 0. 0 on success,
// SQLO_FILE_NOT_FOUND (from is missing), SQLO_ACCESS_DENIED (either side, also
// a missing directory of to), SQLO_BAD_ARGUMENT (null paths, or both name the
// same file), SQLO_DISK_FULL, SQLO_IO_ERROR. A failed copy may leave to
// partly written.
int sqlocopy(const char* from, const char* to, unsigned int flags);
// Removes the file; flags: pass 0. 0 on success, SQLO_FILE_NOT_FOUND,
// SQLO_ACCESS_DENIED (also a directory), SQLO_SHARING_VIOLATION (busy),
// SQLO_BAD_ARGUMENT, SQLO_IO_ERROR.
int sqlodelete(const char* path, unsigned int flags);
// Closes the handle; 0 on success (also when interrupted: the handle is gone
// either way), SQLO_BAD_HANDLE, SQLO_IO_ERROR (data may not have been stored).
int sqloclose(SQLO_FHANDLE handle);

// Finding a file by name (a plain path, no patterns; any existing directory
// entry counts). 0 when found: *handle (may be null) receives a handle that
// is to be closed with sqlofindclose, and info (may be null) the last path
// component (cut to 255 bytes) and the size in bytes. Non-zero when not found
// (SQLO_FILE_NOT_FOUND, SQLO_ACCESS_DENIED, SQLO_BAD_ARGUMENT, SQLO_IO_ERROR),
// with *handle set to null. The handle holds no resources.
struct SQLO_FINDINFO {
    char name[256];
    std::int64_t size;
};
using SQLO_FINDHANDLE = void*;
int sqlofindf2(const char* path, SQLO_FINDHANDLE* handle, SQLO_FINDINFO* info);
// 0 (a null handle is accepted).
int sqlofindclose(SQLO_FINDHANDLE handle);

// ---- Instance directory and environment -----------------------------------
// Writes the instance directory (without a trailing '/') into buffer, which
// holds kSqloMaxPath bytes; 0 on success. The directory is QOR_INSTANCE_PATH
// when set and not empty, else $XDG_CONFIG_HOME/qorexplain when that is an
// absolute path, else $HOME/.config/qorexplain. It is created when missing,
// with any missing parents, with permission bits 0700. instance: pass -1
// (not used). Failures (buffer untouched): SQLO_BAD_ARGUMENT (null buffer, no
// variable gives a directory, the path does not fit in kSqloMaxPath bytes),
// SQLO_ACCESS_DENIED (cannot be created, or exists but is not a directory).
enum : std::size_t { kSqloMaxPath = 4096 };
int sqloInstancePath(int instance, char* buffer);

// Environment setting n: the value of the variable QOR_ENV_<n>, or null when
// it is not set (or n is negative). The pointer stays valid until the next
// call on this thread.
const char* sqloGetEnvInternal(int n);
