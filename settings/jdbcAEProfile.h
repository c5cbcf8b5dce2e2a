// A small persistent dictionary kept in one file per profile name in the
// instance directory: named applications, each holding named keys, each key
// holding an opaque byte value. The whole file is loaded when the object is
// constructed, edited in memory, and written back in one piece when the
// object is destroyed (or by writeProfile()) if anything changed.
//
// File "<instance directory>/<name>.prf", all integers 64-bit little-endian
// (host order), payload offsets counted from the first payload byte:
//
//   header   magic 0x3010000, payload size, payload size again   (24 bytes)
//   names    next, reference count, name + NUL, fill to 4          each
//   then per application:
//     appl   next (0 for the last), name offset, first key offset  (24 bytes)
//     keys   next, name offset, value length n, flag byte, 7 reserved
//            bytes, n value bytes, fill to 4                       each
//
// Names are shared by applications and keys and compared byte for byte; a
// null name means "". New records go to the head of their list, so lists run
// from newest to oldest.
//
// Loading checks the file completely before using any of it: every record
// must lie inside the payload and follow the one before it exactly where the
// writer puts it, every name link must name a name record, and every walk is
// bounded by the payload size. A file that fails these checks loads as an
// empty, invalid profile; when such a profile is written, the unreadable file
// is first kept as "<name>.prf.bad" (replacing an older one). A file that
// could not be read at all (an I/O error, no memory for it) is never
// replaced. A new or empty file is a valid, empty profile.
//
// Several processes may share a profile: the object holds an exclusive
// advisory lock on the file from the load to its destruction, so that an
// update made by one process is never lost to another's. Whoever opens the
// profile meanwhile (another process, thread or object) waits for the lock,
// up to 50 seconds, and then gives up (an invalid profile that writes
// nothing). Readers that take no lock are not affected. The file is
// replaced by writing a unique file beside it, flushing it and renaming it
// over the profile, so a reader sees the old or the new contents, never a
// mixture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sqlo.h"

// Profile that holds the plan viewer's settings.
inline constexpr const char* JDBC_CV_PROFILE_NAME = "revarovo";

class jdbcAEProfile {
public:
    // Records keep the file's layout in memory, with the links held as
    // addresses. They are reached through the accessors below only.
    struct NameRecord;
    struct ApplRecord;
    struct KeyRecord;

    // Builds the paths, opens (creating the file when missing), locks and
    // loads. The second argument is not used. With backup non-zero the
    // existing file is first copied to "<name>.bak".
    jdbcAEProfile(char const* name, int unused, int backup);
    // Writes the profile if it changed, closes the file (releasing the lock)
    // and releases every record.
    ~jdbcAEProfile();
    jdbcAEProfile(const jdbcAEProfile&) = delete;
    jdbcAEProfile& operator=(const jdbcAEProfile&) = delete;

    // Whether the file was loaded (an empty or new file loads as valid).
    bool isValid() const { return valid_; }
    // Whether something was created or deleted since the load or last write.
    bool isDirty() const { return dirty_; }

    // The name record, or null. With create non-zero a missing name is added
    // (reference count 0).
    NameRecord* findName(char const* name, int create);
    // mode 0: look up; mode > 0: create when missing; mode -1: delete the
    // application with all its keys (returns null). Other modes look up.
    ApplRecord* findAppl(char const* appl, long mode);
    // size 0: look up; size > 0: put a key with room for size value bytes
    // (replacing any key of that name; the value bytes are to be filled by
    // the caller); size -1: delete (returns null). Other sizes look up. Null
    // when the application, the name or the key is missing, or a put fails.
    // A put that fails changes no key.
    KeyRecord* findKey(char const* key, char const* appl, long size);

    // Stores the 8 bytes of value. 1, or 0 when the key was not made.
    int putData(long value, char const* key, char const* appl);
    // Stores a copy of length bytes. 1, or 0 when the key was not made
    // (length 0 only looks the key up: 1 when it exists, unchanged).
    int putData(char const* data, unsigned long length, char const* key, char const* appl);
    // The first 8 value bytes (a shorter value is zero-extended); 0 when
    // missing.
    long getLong(char const* key, char const* appl);
    // Allocates a new char array (delete[]) holding the value, stores it in
    // *out and returns the length. 0 with *out untouched when the key is
    // missing, its value is empty, or memory is short.
    unsigned long getData(char** out, char const* key, char const* appl);
    // Copies the value into dest, which must hold valueLength() bytes;
    // returns the length (0 when missing).
    unsigned long getData(void* dest, char const* key, char const* appl);

    bool containsApplication(char const* appl);
    bool containsKeyName(char const* key, char const* appl);
    // Whether something was deleted.
    bool deleteElementWithApplication(char const* appl);
    bool deleteElementWithKey(char const* key, char const* appl);
    long numberOfApplications();
    long numberOfKeys(char const* appl);  // 0 for a missing application

    // Writes the profile now. True when the new contents are in the file;
    // then the profile is no longer dirty. False without an open, locked
    // file, when a file that failed to load could not be kept as .bad, or
    // when the file could not be written (the old file then stays as it was).
    bool writeProfile();

    // Removes "<name>.prf" (copying it to "<name>.bak" first when backup is
    // non-zero) and returns the result of the removal.
    static int deleteProfile(char const* name, int unused, int backup);

    // Bytes of payload the lists account for, names without references
    // included (they are left out when written).
    std::uint64_t runningSize() const { return runningSize_; }
    const char* profilePath() const { return prfPath_; }

    // Record fields.
    static const char* nameText(const NameRecord* name);
    static std::int64_t referenceCount(const NameRecord* name);
    static const NameRecord* applName(const ApplRecord* appl);
    static const NameRecord* keyName(const KeyRecord* key);
    static std::uint64_t valueLength(const KeyRecord* key);
    static unsigned char* value(KeyRecord* key);
    static const unsigned char* value(const KeyRecord* key);
    // 1 for a key created since the load.
    static int keyFlag(const KeyRecord* key);

    // Walks the keys of one application (appl given; the cursor keeps its own
    // copy of the name) or all applications (appl null). setToFirst() must be
    // called before use. The profile must not be edited while walking.
    class Cursor {
    public:
        Cursor(jdbcAEProfile& profile, char const* appl);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        void setToFirst();
        bool isValid() const;
        void setToNext();
        // The current key's or application's name; null when not valid.
        const char* name() const;

    private:
        jdbcAEProfile& profile_;
        char* appl_ = nullptr;  // own copy of the application's name
        bool overKeys_ = false;
        ApplRecord* applCur_ = nullptr;
        KeyRecord* keyCur_ = nullptr;
    };

private:
    // What happened to the file at construction.
    enum class LoadState {
        NotOpened,   // no handle: nothing is loaded and nothing can be written
        Loaded,      // valid, possibly empty
        Damaged,     // the contents are not a profile: kept as .bad before a write
        Unreadable,  // reading or memory failed: the file is left alone
    };

    bool buildPath(char* out, std::size_t size, char const* dir, char const* name,
                   char const* suffix);
    void ensureCompanionFile(char const* dir);
    int openAndLock();
    int openWithRetry(bool* firstTry);
    LoadState loadProfile();
    LoadState linkRecords();
    bool keepUnreadableFile();
    bool replaceFile(const unsigned char* data, std::size_t size);
    bool rewriteInPlace(const unsigned char* data, std::size_t size);

    ApplRecord* lookupAppl(const NameRecord* name, ApplRecord** prev);
    KeyRecord* lookupKey(ApplRecord* appl, const NameRecord* name, KeyRecord** prev);
    void removeKey(ApplRecord* appl, KeyRecord* prev, KeyRecord* key);
    void removeAppl(ApplRecord* prev, ApplRecord* appl);
    void releaseRecord(void* record);
    void freeProfile();

    SQLO_FHANDLE handle_ = -1;
    bool locked_ = false;  // exclusive lock held on the file of handle_
    std::uint64_t runningSize_ = 0;
    NameRecord* names_ = nullptr;
    ApplRecord* appls_ = nullptr;
    unsigned char* block_ = nullptr;  // records read from the file
    std::size_t blockSize_ = 0;
    bool dirty_ = false;
    bool valid_ = false;
    LoadState loadState_ = LoadState::NotOpened;
    char prfPath_[kSqloMaxPath + 64] = {};
    char bakPath_[kSqloMaxPath + 64] = {};
};
