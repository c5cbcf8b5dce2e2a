// The settings profile file: loading, editing and writing.
#include "settings/jdbcAEProfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include <unistd.h>

#include "platform/sqlo_ext.h"

// Links are kept in the records' 8-byte slots by copying a pointer's bytes into them, so a pointer
// must be exactly 8 bytes; in the file the same slots hold 64-bit offsets.
static_assert(sizeof(void*) == 8, "records hold their links in 8-byte fields");

namespace {

// Passed as the source argument of every block allocation and release below; it serves diagnostics
// only.
constexpr const char* kSource = "jdbcAEProfil";

// Must equal the first 8 bytes of the file's header, else loadProfile reports the file Damaged.
constexpr std::uint64_t kMagic = 0x3010000;
// Header: magic at 0, payload length at 8, and at 16 the writer repeats the payload length;
// loading reads only the first two. Record offsets count from the end of the header.
constexpr std::size_t kHeaderSize = 24;

// Read-write, created when missing, shared, never truncated.
constexpr unsigned int kOpenFlags = 0x10F;
// 0x10F is SQLO_READWRITE | SQLO_CREATE | SQLO_OPENALWAYS | SQLO_SHAREREAD. Because of the share
// bit, sqloopenp takes no lock itself; openAndLock takes it explicitly, with a wait.
static_assert((kOpenFlags & SQLO_READWRITE) == SQLO_READWRITE, "the profile is read and written");
static_assert((kOpenFlags & (SQLO_TRUNCATE | SQLO_EXCLUSIVE)) == 0, "opening keeps the contents");
// Permission bits (less the umask) of a profile or companion file that the open creates.
constexpr unsigned int kNewFileMode = 0640;
// Set by the constructor only on an existing file opened at the first attempt; a created file
// keeps kNewFileMode.
constexpr unsigned int kExistingFileMode = 0664;

// Transient open failures are retried this often, this far apart.
constexpr int kOpenRetries = 100;
// Half a second in microseconds; with kOpenRetries, the retrying of one open lasts at most about
// 50 seconds.
constexpr useconds_t kOpenRetryPause = 500000;
// Longest wait for another process to finish with the profile.
constexpr int kLockWaitMs = 50000;

// Largest value a key can hold: lengths travel as 32-bit counts elsewhere.
constexpr std::uint64_t kMaxValueLength = 0x7FFFFFFF;

// Record layouts (byte offsets inside a record).
constexpr std::size_t kNameNext = 0;
// Name record: link to the next name at 0, reference count at 8, NUL-terminated text from 16.
constexpr std::size_t kNameRefs = 8;
constexpr std::size_t kNameText = 16;
// Application record, 24 bytes: link to the next application, link to its name record, link to its
// first key.
constexpr std::size_t kApplNext = 0;
constexpr std::size_t kApplName = 8;
constexpr std::size_t kApplKeys = 16;
constexpr std::size_t kApplSize = 24;
// Key record: link to the next key, link to its name record, value length, a flag byte at 24, then
// the value bytes from 32.
constexpr std::size_t kKeyNext = 0;
constexpr std::size_t kKeyName = 8;
constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kKeyFlag = 24;
constexpr std::size_t kKeyValue = 32;

// Records may sit at any multiple of 4 in the loaded block, so their 8-byte
// fields are copied, never accessed in place.
std::uint64_t loadU64(const void* record, std::size_t offset) {
    // For example, a name record at block offset 20 has its reference count at 28, which is not
    // 8-aligned, so a direct 8-byte access could be misaligned.
    std::uint64_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

void storeU64(void* record, std::size_t offset, std::uint64_t v) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

template <class T>
T* loadLink(const void* record, std::size_t offset) {
    // The slot holds an address only after linkRecords or an edit has stored one; in a block just
    // read from the file it holds an offset, which loadU64 reads instead.
    T* p;
    std::memcpy(&p, static_cast<const unsigned char*>(record) + offset, sizeof p);
    return p;
}

void storeLink(void* record, std::size_t offset, const void* p) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &p, sizeof p);
}

// Bytes a record takes in the file (and in the running size).
std::uint64_t nameRecordLength(std::uint64_t nameLength) {
    // 16 header bytes plus text plus NUL, rounded up to a multiple of 4: a 3-byte name needs 20
    // and takes (3 + 20) & ~3 = 20; a 4-byte name needs 21 and takes 24.
    return (nameLength + 20) & ~static_cast<std::uint64_t>(3);
}

// 32 bytes before the value plus the value, rounded up to a multiple of 4: a 5-byte value gives (5
// + 35) & ~3 = 40, an empty one 32.
std::uint64_t keyRecordLength(std::uint64_t valueLength) {
    return (valueLength + 35) & ~static_cast<std::uint64_t>(3);
}

using NameRecord = jdbcAEProfile::NameRecord;
using ApplRecord = jdbcAEProfile::ApplRecord;
using KeyRecord = jdbcAEProfile::KeyRecord;

NameRecord* nextName(const NameRecord* n) { return loadLink<NameRecord>(n, kNameNext); }
ApplRecord* nextAppl(const ApplRecord* a) { return loadLink<ApplRecord>(a, kApplNext); }
KeyRecord* firstKey(const ApplRecord* a) { return loadLink<KeyRecord>(a, kApplKeys); }
KeyRecord* nextKey(const KeyRecord* k) { return loadLink<KeyRecord>(k, kKeyNext); }

// Counts are kept only on name records; writeProfile leaves out a name whose count has reached 0.
void addReference(NameRecord* n, std::int64_t delta) {
    storeU64(n, kNameRefs, static_cast<std::uint64_t>(jdbcAEProfile::referenceCount(n) + delta));
}

unsigned char* bytes(void* record) { return static_cast<unsigned char*>(record); }

// A steady clock, so the lock deadline of openAndLock does not move when the wall clock is set.
long long nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isTransientOpenFailure(int rc) {
    // A missing directory, a denied access, a bad path or a full disk do not
    // go away by waiting.
    return rc == SQLO_SHARING_VIOLATION || rc == SQLO_IO_ERROR;
}

// Joins dir, '/', name and suffix. When the result would not fit in size bytes, out is left empty
// and false is returned; the constructor then opens nothing and deleteProfile answers
// SQLO_BAD_ARGUMENT.
bool formatPath(char* out, std::size_t size, char const* dir, char const* name,
                char const* suffix) {
    int n = std::snprintf(out, size, "%s%c%s%s", dir, '/', name, suffix);
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void instanceDirectory(char* dir) {
    // On failure the profile is looked for in the current directory; the 2 copied bytes are the
    // dot and its NUL.
    if (sqloInstancePath(-1, dir) != 0) std::memcpy(dir, ".", 2);
}

// Whether the handle still has the file that path names.
bool stillNamedBy(SQLO_FHANDLE handle, const char* path) {
    SQLO_FILEINFO mine;
    SQLO_FILEINFO current;
    // When the handle's own identity cannot be had, or the path's fails with anything but
    // not-found, the handle is kept; only a missing path or a different device/inode pair makes
    // the caller reopen.
    if (sqloGetFileInfo(handle, &mine) != SQLO_OK) return true;  // cannot tell: keep it
    int rc = sqloGetPathInfo(path, &current);
    if (rc == SQLO_FILE_NOT_FOUND) return false;
    if (rc != SQLO_OK) return true;
    return mine.device == current.device && mine.inode == current.inode;
}

}  // namespace

// ---- Record fields -----------------------------------------------------------

const char* jdbcAEProfile::nameText(const NameRecord* name) {
    return reinterpret_cast<const char*>(name) + kNameText;
}

std::int64_t jdbcAEProfile::referenceCount(const NameRecord* name) {
    return static_cast<std::int64_t>(loadU64(name, kNameRefs));
}

const jdbcAEProfile::NameRecord* jdbcAEProfile::applName(const ApplRecord* appl) {
    return loadLink<NameRecord>(appl, kApplName);
}

const jdbcAEProfile::NameRecord* jdbcAEProfile::keyName(const KeyRecord* key) {
    return loadLink<NameRecord>(key, kKeyName);
}

std::uint64_t jdbcAEProfile::valueLength(const KeyRecord* key) {
    return loadU64(key, kKeyLength);
}

unsigned char* jdbcAEProfile::value(KeyRecord* key) {
    return reinterpret_cast<unsigned char*>(key) + kKeyValue;
}

const unsigned char* jdbcAEProfile::value(const KeyRecord* key) {
    return reinterpret_cast<const unsigned char*>(key) + kKeyValue;
}

// findKey sets this byte to 1 on each record it creates; writeProfile does not copy it, so written
// records carry 0 there.
int jdbcAEProfile::keyFlag(const KeyRecord* key) {
    return reinterpret_cast<const unsigned char*>(key)[kKeyFlag];
}

// ---- Opening and loading -------------------------------------------------------

jdbcAEProfile::jdbcAEProfile(char const* name, int /*unused*/, int backup) {
    // A null name is used as an empty one, giving "<dir>/.prf".
    if (name == nullptr) name = "";
    char dir[kSqloMaxPath];
    instanceDirectory(dir);
    // Both paths must fit; otherwise the constructor returns without opening or loading anything.
    if (!formatPath(prfPath_, sizeof prfPath_, dir, name, ".prf") ||
        !formatPath(bakPath_, sizeof bakPath_, dir, name, ".bak")) {
        return;  // a path that does not fit opens nothing
    }
    if (std::strcmp(name, "qorjobsm") == 0) ensureCompanionFile(dir);
    // The backup copy is taken before the open and its result is ignored.
    if (backup != 0) sqlocopy(prfPath_, bakPath_, 0);

    // openAndLock sets handle_ only when an open succeeded; its result drives the permission rule
    // below.
    const int openResult = openAndLock();
    if (handle_ < 0) return;
    loadState_ = loadProfile();
    // valid_ is true only for a file that loaded completely, including an empty or new one; a
    // Damaged file still lets writeProfile replace it.
    valid_ = loadState_ == LoadState::Loaded;
    // Only an existing file opened at the first attempt arrives here with SQLO_OK; a created file
    // arrives with SQLO_CREATED (1) and keeps 0640, a reopened one with -1.
    if (openResult == SQLO_OK) sqloSetFileAccessMode(prfPath_, kExistingFileMode);
}

// The job profile "qorjobsm" goes with "qorjobht", which is created empty
// when missing.
void jdbcAEProfile::ensureCompanionFile(char const* dir) {
    // The 64 extra bytes leave room for "/qorjobht.prf" after a directory that fills kSqloMaxPath.
    char path[kSqloMaxPath + 64];
    if (!formatPath(path, sizeof path, dir, "qorjobht", ".prf")) return;
    SQLO_FINDHANDLE found = nullptr;
    // sqlofindf2 answers 0 when any entry of that name exists, and its handle must then be closed.
    if (sqlofindf2(path, &found, nullptr) == 0) {
        sqlofindclose(found);
        return;
    }
    SQLO_FHANDLE h = -1;
    // Any non-negative result, SQLO_OK or SQLO_CREATED, holds an open handle, closed at once: the
    // file is only to exist, empty when new.
    if (sqloopenp(path, kOpenFlags, kNewFileMode, &h, 0) >= 0) sqloclose(h);
}

// Opens the file, retrying transient failures. Returns the result of the
// open that succeeded, or of the last one. The permission bits of an
// existing file are set only when the very first open found it (firstTry).
int jdbcAEProfile::openWithRetry(bool* firstTry) {
    SQLO_FHANDLE h = -1;
    // handle_ is written only after a successful open, so a failed attempt leaves no handle in the
    // object.
    int rc = sqloopenp(prfPath_, kOpenFlags, kNewFileMode, &h, 0);
    *firstTry = true;
    // Up to kOpenRetries attempts after the first, only while the failure is a sharing violation
    // or I/O error; success or any other failure ends the loop at once.
    for (int attempt = 0; rc < 0 && isTransientOpenFailure(rc) && attempt < kOpenRetries;
         ++attempt) {
        // Any retry clears firstTry, so a file found by a later attempt keeps its permission bits.
        usleep(kOpenRetryPause);
        rc = sqloopenp(prfPath_, kOpenFlags, kNewFileMode, &h, 0);
        *firstTry = false;
    }
    if (rc >= 0) handle_ = h;
    return rc;
}

// Opens the file and takes the exclusive lock. A writer replaces the file
// while others wait for the lock, so whoever gets it checks that its handle
// still has the file the path names, and opens again if not. Returns the
// open result for the permission rule (a negative value when the permission
// bits are to stay as they are).
int jdbcAEProfile::openAndLock() {
    // One deadline covers every reopen below, so repeated replacements by other writers cannot
    // stretch the wait past kLockWaitMs.
    const long long deadline = nowMillis() + kLockWaitMs;
    for (;;) {
        bool firstTry = false;
        int rc = openWithRetry(&firstTry);
        if (handle_ < 0) return rc;
        // Time left, clamped at 0 so that a pass after the deadline makes a single try.
        long long left = deadline - nowMillis();
        int lockRc = sqloLockFile(handle_, SQLO_LOCK_EXCLUSIVE,
                                  static_cast<int>(left > 0 ? left : 0));
        if (lockRc == SQLO_SHARING_VIOLATION) {
            // Someone kept the profile for the whole wait: give up rather
            // than work on it unlocked.
            sqloclose(handle_);
            handle_ = -1;
            return lockRc;
        }
        // Any other lock failure, such as a file system without locks, keeps the handle and goes
        // on unlocked; locked_ is not set, so replaceFile will not lock the new file either.
        if (lockRc != SQLO_OK) return firstTry ? rc : -1;  // no locks here: go on unlocked
        locked_ = true;
        // For example, writer B holds the lock and renames its new file over the profile; A,
        // waiting on the old file, then gets the lock on a file the path no longer names, so it
        // closes it and opens the new one.
        if (stillNamedBy(handle_, prfPath_)) return firstTry ? rc : -1;
        sqloclose(handle_);
        handle_ = -1;
        locked_ = false;
        // Past the deadline the object ends without a handle, the same outcome as a lock held for
        // the whole wait.
        if (nowMillis() >= deadline) return SQLO_SHARING_VIOLATION;
    }
}

jdbcAEProfile::LoadState jdbcAEProfile::loadProfile() {
    SQLO_FILEINFO info;
    // The size comes from the open handle, so it is that of the file just locked.
    if (sqloGetFileInfo(handle_, &info) != SQLO_OK || info.size < 0) return LoadState::Unreadable;
    runningSize_ = 0;
    // runningSize_ starts at 0; a new or empty file loads as an empty profile with no block.
    if (info.size == 0) return LoadState::Loaded;  // a new file: an empty profile
    if (sqlochgfileptr(handle_, SQLO_FROM_BEGIN, 0, nullptr) != SQLO_OK) {
        return LoadState::Unreadable;
    }

    unsigned char header[kHeaderSize];
    std::size_t got = 0;
    if (sqloread(handle_, header, sizeof header, &got) != SQLO_OK) return LoadState::Unreadable;
    // A read stops short only at the end of the file, so a file of 1 to 23 bytes is Damaged; past
    // this point the file holds at least 24 bytes and the subtraction below cannot wrap.
    if (got < sizeof header) return LoadState::Damaged;
    if (loadU64(header, 0) != kMagic) return LoadState::Damaged;
    const std::uint64_t payload = loadU64(header, 8);
    // The payload must fit in the bytes after the header; bytes after it are never read. A
    // 124-byte file allows a payload of up to 100.
    if (payload > static_cast<std::uint64_t>(info.size) - kHeaderSize) return LoadState::Damaged;
    if (payload == 0) return LoadState::Loaded;

    void* block = nullptr;
    if (sqlogmblkEx(nullptr, static_cast<std::size_t>(payload), 0, &block, kSource, __LINE__) !=
        0) {
        return LoadState::Unreadable;
    }
    block_ = static_cast<unsigned char*>(block);
    blockSize_ = static_cast<std::size_t>(payload);
    LoadState state = LoadState::Unreadable;
    // The whole payload must arrive; a short read leaves the state Unreadable.
    if (sqloread(handle_, block_, blockSize_, &got) == SQLO_OK && got == blockSize_) {
        state = linkRecords();
    }
    // On any failure the object is reset to an empty profile without a block, so links half
    // converted by linkRecords are never followed.
    if (state != LoadState::Loaded) {
        sqlofmblkEx(kSource, __LINE__, block_);
        block_ = nullptr;
        blockSize_ = 0;
        names_ = nullptr;
        appls_ = nullptr;
        runningSize_ = 0;
    }
    return state;
}

// Checks the records of the loaded block and turns their offsets into
// addresses. Each record must start exactly where the one before it ends
// (as the writer lays them out) and lie inside the block; each name link
// must name the start of a name record. Reference counts are counted afresh
// from the links. Bytes after the last application are ignored.
jdbcAEProfile::LoadState jdbcAEProfile::linkRecords() {
    unsigned char* const b = block_;
    const std::uint64_t size = blockSize_;

    // Name records take at least 20 bytes each.
    const std::size_t maxNames = static_cast<std::size_t>(size / 20) + 1;
    void* table = nullptr;
    if (sqlogmblkEx(nullptr, maxNames * sizeof(std::uint64_t), 0, &table, kSource, __LINE__) !=
        0) {
        return LoadState::Unreadable;
    }
    // Offsets are added in walking order, which is ascending because each next must lie at the end
    // of its record; nameAt can therefore binary-search them.
    auto* nameOffsets = static_cast<std::uint64_t*>(table);  // ascending
    std::size_t nameCount = 0;
    // Finds the name record starting exactly at offset; any other offset gives null, which makes
    // the file Damaged.
    auto nameAt = [&](std::uint64_t offset) -> NameRecord* {
        const std::uint64_t* first = nameOffsets;
        const std::uint64_t* last = nameOffsets + nameCount;
        const std::uint64_t* it = std::lower_bound(first, last, offset);
        if (it == last || *it != offset) return nullptr;
        return reinterpret_cast<NameRecord*>(b + offset);
    };

    LoadState result = LoadState::Damaged;
    std::uint64_t off = 0;
    std::uint64_t end = 0;  // end of the records checked so far
    std::uint64_t namesEnd = 0;
    for (;;) {
        // At least the 16 header bytes of a name record must remain, and a full offset table also
        // ends the walk as Damaged.
        if (size - off < kNameText || nameCount == maxNames) goto done;
        // The text's NUL must lie inside the block; the text length then fixes the record length.
        const void* nul = std::memchr(b + off + kNameText, 0, size - off - kNameText);
        if (nul == nullptr) goto done;
        const std::uint64_t length =
            static_cast<std::uint64_t>(static_cast<const unsigned char*>(nul) - (b + off + kNameText));
        const std::uint64_t recordLength = nameRecordLength(length);
        if (recordLength > size - off) goto done;
        const std::uint64_t next = loadU64(b + off, kNameNext);
        nameOffsets[nameCount++] = off;
        // Stored counts are discarded; the application and key links walked below set them afresh.
        storeU64(b + off, kNameRefs, 0);
        // The first name record sits at offset 0, and a next of 0 marks the last; the applications
        // begin where it ends.
        if (next == 0) {
            storeLink(b + off, kNameNext, nullptr);
            end = off + recordLength;
            break;
        }
        // next must be exactly the end of the current record, so names cannot overlap, skip bytes
        // or loop.
        if (next != off + recordLength) goto done;
        storeLink(b + off, kNameNext, b + next);
        off = next;
    }

    namesEnd = end;
    off = end;
    for (;;) {
        // An application record needs its full 24 bytes, so a block holding names but no
        // application is Damaged.
        if (size - off < kApplSize) goto done;
        unsigned char* appl = b + off;
        const std::uint64_t more = loadU64(appl, kApplNext);
        NameRecord* applNameRecord = nameAt(loadU64(appl, kApplName));
        const std::uint64_t keys = loadU64(appl, kApplKeys);
        if (applNameRecord == nullptr) goto done;
        addReference(applNameRecord, 1);
        storeLink(appl, kApplName, applNameRecord);
        end = off + kApplSize;
        if (keys == 0) {
            storeLink(appl, kApplKeys, nullptr);
        } else {
            // The first key must follow its application directly, as writeProfile lays them out.
            if (keys != end) goto done;
            storeLink(appl, kApplKeys, b + keys);
            std::uint64_t k = keys;
            for (;;) {
                if (size - k < kKeyValue) goto done;
                unsigned char* key = b + k;
                const std::uint64_t next = loadU64(key, kKeyNext);
                const std::uint64_t length = loadU64(key, kKeyLength);
                // The length is checked against the bytes left before rounding, so keyRecordLength
                // cannot overflow on a huge stored length.
                if (length > size - k - kKeyValue) goto done;
                const std::uint64_t recordLength = keyRecordLength(length);
                // Rounding adds up to 3 bytes, so the padded record is checked as well.
                if (recordLength > size - k) goto done;
                NameRecord* keyNameRecord = nameAt(loadU64(key, kKeyName));
                if (keyNameRecord == nullptr) goto done;
                addReference(keyNameRecord, 1);
                storeLink(key, kKeyName, keyNameRecord);
                if (next == 0) {
                    storeLink(key, kKeyNext, nullptr);
                    end = k + recordLength;
                    break;
                }
                if (next != k + recordLength) goto done;
                storeLink(key, kKeyNext, b + next);
                k = next;
            }
        }
        // A zero ends the list; any other value only says that another application follows at end,
        // and is not compared.
        if (more == 0) {
            storeLink(appl, kApplNext, nullptr);
            break;
        }
        storeLink(appl, kApplNext, b + end);
        off = end;
    }

    // Names begin at the start of the block and applications right after the last name;
    // runningSize_ counts the bytes in use, trailing ones excluded.
    names_ = reinterpret_cast<NameRecord*>(b);
    appls_ = reinterpret_cast<ApplRecord*>(b + namesEnd);
    runningSize_ = end;
    result = LoadState::Loaded;
done:
    // Reached on success and on every Damaged exit, so the offset table is always freed.
    sqlofmblkEx(kSource, __LINE__, table);
    return result;
}

// ---- Releasing ------------------------------------------------------------------

jdbcAEProfile::~jdbcAEProfile() {
    // The write's result is lost here; closing the handle after it keeps the lock until the file
    // is written.
    if (dirty_) writeProfile();
    if (handle_ >= 0) sqloclose(handle_);
    freeProfile();
}

// Records read from the file live in the loaded block and go with it.
void jdbcAEProfile::releaseRecord(void* record) {
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    const auto first = reinterpret_cast<std::uintptr_t>(block_);
    // Only addresses inside [block_, block_ + blockSize_) are skipped; records made by edits came
    // from sqlogmblkEx and are freed one by one.
    if (block_ != nullptr && address >= first && address - first < blockSize_) return;
    sqlofmblkEx(kSource, __LINE__, record);
}

void jdbcAEProfile::freeProfile() {
    // Each next link is read before its record is released, since the release may free the memory
    // holding it.
    for (ApplRecord* a = appls_; a != nullptr;) {
        ApplRecord* nextA = nextAppl(a);
        for (KeyRecord* k = firstKey(a); k != nullptr;) {
            KeyRecord* nextK = nextKey(k);
            releaseRecord(k);
            k = nextK;
        }
        releaseRecord(a);
        a = nextA;
    }
    for (NameRecord* n = names_; n != nullptr;) {
        NameRecord* next = nextName(n);
        releaseRecord(n);
        n = next;
    }
    appls_ = nullptr;
    names_ = nullptr;
    if (block_ != nullptr) sqlofmblkEx(kSource, __LINE__, block_);
    block_ = nullptr;
    blockSize_ = 0;
}

// ---- Lookups and edits ------------------------------------------------------------

jdbcAEProfile::NameRecord* jdbcAEProfile::findName(char const* name, int create) {
    // Names are compared by text, case-sensitively; each text appears at most once because a
    // record is made only after the search fails.
    if (name == nullptr) name = "";
    for (NameRecord* n = names_; n != nullptr; n = nextName(n)) {
        if (std::strcmp(nameText(n), name) == 0) return n;
    }
    if (create == 0) return nullptr;
    const std::size_t length = std::strlen(name);
    void* record = nullptr;
    // 17 + length bytes, unpadded; the padded length is counted only in runningSize_ and in the
    // file.
    if (sqlogmblkEx(nullptr, kNameText + length + 1, 0, &record, kSource, __LINE__) != 0) {
        return nullptr;
    }
    // New names go to the front with a count of 0; one that never gets a reference is left out by
    // writeProfile.
    storeLink(record, kNameNext, names_);
    storeU64(record, kNameRefs, 0);
    std::memcpy(bytes(record) + kNameText, name, length + 1);
    names_ = static_cast<NameRecord*>(record);
    dirty_ = true;
    runningSize_ += nameRecordLength(length);
    return names_;
}

jdbcAEProfile::ApplRecord* jdbcAEProfile::lookupAppl(const NameRecord* name, ApplRecord** prev) {
    ApplRecord* before = nullptr;
    for (ApplRecord* a = appls_; a != nullptr; a = nextAppl(a)) {
        // Pointer comparison suffices because findName keeps one record per text.
        if (applName(a) == name) {
            if (prev != nullptr) *prev = before;
            return a;
        }
        before = a;
    }
    return nullptr;
}

jdbcAEProfile::KeyRecord* jdbcAEProfile::lookupKey(ApplRecord* appl, const NameRecord* name,
                                                   KeyRecord** prev) {
    KeyRecord* before = nullptr;
    for (KeyRecord* k = firstKey(appl); k != nullptr; k = nextKey(k)) {
        if (keyName(k) == name) {
            if (prev != nullptr) *prev = before;
            return k;
        }
        before = k;
    }
    return nullptr;
}

void jdbcAEProfile::removeKey(ApplRecord* appl, KeyRecord* prev, KeyRecord* key) {
    if (prev == nullptr) {
        // Unlinks at the head when prev is null, else after the predecessor; the name record stays
        // even when its count falls to 0.
        storeLink(appl, kApplKeys, nextKey(key));
    } else {
        storeLink(prev, kKeyNext, nextKey(key));
    }
    runningSize_ -= keyRecordLength(valueLength(key));
    addReference(loadLink<NameRecord>(key, kKeyName), -1);
    releaseRecord(key);
    dirty_ = true;
}

void jdbcAEProfile::removeAppl(ApplRecord* prev, ApplRecord* appl) {
    // The keys are released first, each dropping a reference on its name, then the application
    // record itself.
    for (KeyRecord* k = firstKey(appl); k != nullptr;) {
        KeyRecord* next = nextKey(k);
        runningSize_ -= keyRecordLength(valueLength(k));
        addReference(loadLink<NameRecord>(k, kKeyName), -1);
        releaseRecord(k);
        k = next;
    }
    runningSize_ -= kApplSize;
    addReference(loadLink<NameRecord>(appl, kApplName), -1);
    if (prev == nullptr) {
        appls_ = nextAppl(appl);
    } else {
        storeLink(prev, kApplNext, nextAppl(appl));
    }
    releaseRecord(appl);
    dirty_ = true;
}

// mode above 0 creates a missing application, -1 removes it and returns null, 0 or another
// negative only looks it up; an unknown name ends a lookup at findName with nothing changed.
jdbcAEProfile::ApplRecord* jdbcAEProfile::findAppl(char const* appl, long mode) {
    NameRecord* name = findName(appl, mode > 0 ? 1 : 0);
    if (name == nullptr) return nullptr;
    ApplRecord* prev = nullptr;
    ApplRecord* found = lookupAppl(name, &prev);
    if (mode == -1) {
        if (found != nullptr) removeAppl(prev, found);
        return nullptr;
    }
    if (found != nullptr || mode <= 0) return found;

    void* record = nullptr;
    if (sqlogmblkEx(nullptr, kApplSize, 0, &record, kSource, __LINE__) != 0) return nullptr;
    // The new application goes to the front with no keys and holds one reference on its name.
    storeLink(record, kApplNext, appls_);
    storeLink(record, kApplName, name);
    storeLink(record, kApplKeys, nullptr);
    appls_ = static_cast<ApplRecord*>(record);
    addReference(name, 1);
    dirty_ = true;
    runningSize_ += kApplSize;
    return appls_;
}

// size above 0 gives the key a fresh, zeroed value of that many bytes, replacing an old one; 0
// looks it up, -1 removes it, other negatives only look it up.
jdbcAEProfile::KeyRecord* jdbcAEProfile::findKey(char const* key, char const* appl, long size) {
    if (size <= 0) {
        NameRecord* name = findName(key, 0);
        ApplRecord* a = findAppl(appl, 0);
        if (name == nullptr || a == nullptr) return nullptr;
        KeyRecord* prev = nullptr;
        KeyRecord* found = lookupKey(a, name, &prev);
        if (size == -1) {
            if (found != nullptr) removeKey(a, prev, found);
            return nullptr;
        }
        return found;
    }
    if (static_cast<std::uint64_t>(size) > kMaxValueLength) return nullptr;

    // The new record is had first, so that a failed put leaves the old value.
    void* record = nullptr;
    // The record is allocated before findAppl or findName can create anything, so a failed
    // allocation changes nothing.
    const std::size_t valueSize = static_cast<std::size_t>(size);
    if (sqlogmblkEx(nullptr, kKeyValue + valueSize, 0, &record, kSource, __LINE__) != 0) {
        return nullptr;
    }
    ApplRecord* a = findAppl(appl, 1);
    NameRecord* name = a != nullptr ? findName(key, 1) : nullptr;
    if (name == nullptr) {
        sqlofmblkEx(kSource, __LINE__, record);
        return nullptr;
    }
    KeyRecord* prev = nullptr;
    // An existing value of the key is removed before the new record takes its place at the front
    // of the key list.
    if (KeyRecord* old = lookupKey(a, name, &prev)) removeKey(a, prev, old);

    // The whole record is zeroed, so the value reads as zeros until the caller copies its data in.
    std::memset(record, 0, kKeyValue + valueSize);
    storeLink(record, kKeyNext, firstKey(a));
    storeLink(record, kKeyName, name);
    storeU64(record, kKeyLength, static_cast<std::uint64_t>(size));
    bytes(record)[kKeyFlag] = 1;
    storeLink(a, kApplKeys, record);
    addReference(name, 1);
    dirty_ = true;
    runningSize_ += keyRecordLength(static_cast<std::uint64_t>(size));
    return static_cast<KeyRecord*>(record);
}

int jdbcAEProfile::putData(long data, char const* key, char const* appl) {
    // A long is stored as sizeof(long) bytes in the machine's byte order; getLong reads them back.
    KeyRecord* k = findKey(key, appl, static_cast<long>(sizeof data));
    if (k == nullptr) return 0;
    std::memcpy(value(k), &data, sizeof data);
    return 1;
}

int jdbcAEProfile::putData(char const* data, unsigned long length, char const* key,
                           char const* appl) {
    if (length > kMaxValueLength || (data == nullptr && length > 0)) return 0;
    // A length of 0 reaches findKey as a lookup: it answers 1 only when the key already exists,
    // storing nothing; jdbc_QL_updateSettings deletes the key first, so there an empty value
    // answers 0.
    KeyRecord* k = findKey(key, appl, static_cast<long>(length));
    if (k == nullptr) return 0;
    if (length > 0) std::memcpy(value(k), data, length);
    return 1;
}

long jdbcAEProfile::getLong(char const* key, char const* appl) {
    const KeyRecord* k = findKey(key, appl, 0);
    if (k == nullptr) return 0;
    long v = 0;
    const std::uint64_t length = valueLength(k);
    // A shorter value fills only the first bytes of v, the rest staying 0; a longer one is cut to
    // sizeof(long) bytes.
    std::memcpy(&v, value(k), length < sizeof v ? static_cast<std::size_t>(length) : sizeof v);
    return v;
}

unsigned long jdbcAEProfile::getData(char** out, char const* key, char const* appl) {
    const KeyRecord* k = findKey(key, appl, 0);
    // *out is written only when a non-empty value was copied; the copy comes from new[], for the
    // caller to delete[].
    if (k == nullptr || out == nullptr) return 0;
    const std::uint64_t length = valueLength(k);
    if (length == 0) return 0;
    char* copy = new (std::nothrow) char[static_cast<std::size_t>(length)];
    if (copy == nullptr) return 0;
    std::memcpy(copy, value(k), static_cast<std::size_t>(length));
    *out = copy;
    return static_cast<unsigned long>(length);
}

unsigned long jdbcAEProfile::getData(void* dest, char const* key, char const* appl) {
    const KeyRecord* k = findKey(key, appl, 0);
    if (k == nullptr) return 0;
    const std::uint64_t length = valueLength(k);
    // dest must hold length bytes; with a null dest the call only reports the length.
    if (dest != nullptr && length > 0) std::memcpy(dest, value(k), static_cast<std::size_t>(length));
    return static_cast<unsigned long>(length);
}

bool jdbcAEProfile::containsApplication(char const* appl) {
    return findAppl(appl, 0) != nullptr;
}

bool jdbcAEProfile::containsKeyName(char const* key, char const* appl) {
    return findKey(key, appl, 0) != nullptr;
}

bool jdbcAEProfile::deleteElementWithApplication(char const* appl) {
    // Like findAppl with -1, but tells whether an application was removed.
    NameRecord* name = findName(appl, 0);
    if (name == nullptr) return false;
    ApplRecord* prev = nullptr;
    ApplRecord* a = lookupAppl(name, &prev);
    if (a == nullptr) return false;
    removeAppl(prev, a);
    return true;
}

bool jdbcAEProfile::deleteElementWithKey(char const* key, char const* appl) {
    NameRecord* name = findName(key, 0);
    ApplRecord* a = findAppl(appl, 0);
    if (name == nullptr || a == nullptr) return false;
    KeyRecord* prev = nullptr;
    KeyRecord* k = lookupKey(a, name, &prev);
    if (k == nullptr) return false;
    removeKey(a, prev, k);
    return true;
}

long jdbcAEProfile::numberOfApplications() {
    long count = 0;
    for (ApplRecord* a = appls_; a != nullptr; a = nextAppl(a)) ++count;
    return count;
}

long jdbcAEProfile::numberOfKeys(char const* appl) {
    ApplRecord* a = findAppl(appl, 0);
    long count = 0;
    // An unknown application counts 0 keys.
    for (KeyRecord* k = a != nullptr ? firstKey(a) : nullptr; k != nullptr; k = nextKey(k)) {
        ++count;
    }
    return count;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

// Where a written name record went.
struct NamePlace {
    // Address of an in-memory name record, and the offset of its copy in the written payload.
    std::uintptr_t record;
    std::uint64_t offset;
};

bool placeOf(const NamePlace* places, std::size_t count, const void* record,
             std::uint64_t* offset) {
    const auto key = reinterpret_cast<std::uintptr_t>(record);
    const NamePlace* end = places + count;
    // places must be sorted by record address; false when the record was not written.
    const NamePlace* it = std::lower_bound(
        places, end, key, [](const NamePlace& p, std::uintptr_t k) { return p.record < k; });
    if (it == end || it->record != key) return false;
    *offset = it->offset;
    return true;
}

}  // namespace

bool jdbcAEProfile::writeProfile() {
    // A Damaged file may be replaced, after keepUnreadableFile; a file that could not be read or
    // opened is left alone.
    if (handle_ < 0 || loadState_ == LoadState::Unreadable || loadState_ == LoadState::NotOpened) {
        return false;
    }

    // Names nobody refers to any more are left out.
    std::uint64_t payload = 0;
    // The payload is counted afresh from the lists rather than taken from runningSize_, leaving
    // out names without references.
    std::size_t nameCount = 0;
    for (NameRecord* n = names_; n != nullptr; n = nextName(n)) {
        if (referenceCount(n) == 0) continue;
        payload += nameRecordLength(std::strlen(nameText(n)));
        ++nameCount;
    }
    for (ApplRecord* a = appls_; a != nullptr; a = nextAppl(a)) {
        payload += kApplSize;
        for (KeyRecord* k = firstKey(a); k != nullptr; k = nextKey(k)) {
            payload += keyRecordLength(valueLength(k));
        }
    }
    // For example, application "A" with key "k" holding 5 bytes: two 20-byte names, a 24-byte
    // application and a 40-byte key give a payload of 104 and a total of 128.
    const std::size_t total = kHeaderSize + static_cast<std::size_t>(payload);

    void* buffer = nullptr;
    void* table = nullptr;
    if (sqlogmblkEx(nullptr, total, 0, &buffer, kSource, __LINE__) != 0) return false;
    // One slot at least, so an empty profile still gets a block.
    if (sqlogmblkEx(nullptr, (nameCount > 0 ? nameCount : 1) * sizeof(NamePlace), 0, &table,
                    kSource, __LINE__) != 0) {
        sqlofmblkEx(kSource, __LINE__, buffer);
        return false;
    }
    unsigned char* out = bytes(buffer);
    auto* places = static_cast<NamePlace*>(table);
    // Zeroing leaves padding and each key's flag byte 0 in the file.
    std::memset(out, 0, total);
    storeU64(out, 0, kMagic);
    storeU64(out, 8, payload);
    storeU64(out, 16, payload);
    // Record offsets count from p, the end of the header, as linkRecords expects.
    unsigned char* p = out + kHeaderSize;

    std::uint64_t off = 0;
    std::size_t placed = 0;
    unsigned char* lastName = nullptr;
    for (NameRecord* n = names_; n != nullptr; n = nextName(n)) {
        if (referenceCount(n) == 0) continue;
        const std::size_t length = std::strlen(nameText(n));
        const std::uint64_t recordLength = nameRecordLength(length);
        // Each name points past itself; the last one is set to 0 after the loop.
        storeU64(p + off, kNameNext, off + recordLength);
        storeU64(p + off, kNameRefs, static_cast<std::uint64_t>(referenceCount(n)));
        std::memcpy(p + off + kNameText, nameText(n), length + 1);
        places[placed++] = {reinterpret_cast<std::uintptr_t>(n), off};
        lastName = p + off;
        off += recordLength;
    }
    if (lastName != nullptr) storeU64(lastName, kNameNext, 0);
    std::sort(places, places + placed,
              [](const NamePlace& x, const NamePlace& y) { return x.record < y.record; });

    bool consistent = true;
    for (ApplRecord* a = appls_; a != nullptr && consistent; a = nextAppl(a)) {
        unsigned char* applOut = p + off;
        std::uint64_t nameOffset = 0;
        // An application or key naming a record that was not written (count 0) stops the layout,
        // and nothing is written.
        consistent = placeOf(places, placed, applName(a), &nameOffset);
        storeU64(applOut, kApplName, nameOffset);
        off += kApplSize;
        // Keys follow their application directly, at the end of the application record.
        storeU64(applOut, kApplKeys, firstKey(a) != nullptr ? off : 0);
        for (KeyRecord* k = firstKey(a); k != nullptr && consistent; k = nextKey(k)) {
            const std::uint64_t length = valueLength(k);
            const std::uint64_t recordLength = keyRecordLength(length);
            consistent = placeOf(places, placed, keyName(k), &nameOffset);
            storeU64(p + off, kKeyNext, nextKey(k) != nullptr ? off + recordLength : 0);
            storeU64(p + off, kKeyName, nameOffset);
            storeU64(p + off, kKeyLength, length);
            std::memcpy(p + off + kKeyValue, value(k), static_cast<std::size_t>(length));
            off += recordLength;
        }
        // Offset of the next application record; any non-zero value serves.
        storeU64(applOut, kApplNext, nextAppl(a) != nullptr ? off : 0);
    }
    sqlofmblkEx(kSource, __LINE__, table);

    // The layout must end exactly at the counted payload, else nothing is written.
    bool ok = consistent && off == payload;
    if (ok && loadState_ == LoadState::Damaged) ok = keepUnreadableFile();
    if (ok) ok = replaceFile(out, total);
    sqlofmblkEx(kSource, __LINE__, buffer);
    if (ok) {
        dirty_ = false;
        // Further writes of this object then need no .bad copy.
        loadState_ = LoadState::Loaded;  // the file holds a profile now
    }
    return ok;
}

// A file that did not load is about to be replaced: keep it beside the
// profile as "<name>.prf.bad", flushed to disk, or do not replace it.
bool jdbcAEProfile::keepUnreadableFile() {
    // Room for prfPath_ plus ".bad" and its NUL.
    char badPath[sizeof prfPath_ + 8];
    int n = std::snprintf(badPath, sizeof badPath, "%s.bad", prfPath_);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof badPath) return false;
    if (sqlocopy(prfPath_, badPath, 0) != SQLO_OK) return false;
    SQLO_FHANDLE h = -1;
    // Reopened only to flush the copy; the share bit keeps this open from locking.
    if (sqloopenp(badPath, SQLO_READONLY | SQLO_SHAREREAD, 0, &h, 0) < 0) return false;
    bool ok = sqloFlushFile(h) == SQLO_OK;
    sqloclose(h);
    return ok;
}

// Writes the new contents to a unique file beside the profile, flushes it
// and renames it over the profile. The new file keeps the profile's
// permission bits and, locked before the rename, becomes the object's file.
bool jdbcAEProfile::replaceFile(const unsigned char* data, std::size_t size) {
    char tempPath[sizeof prfPath_ + 16];
    SQLO_FHANDLE temp = -1;
    // The profile's path is the prefix, so the unique file lies in the same directory and can be
    // renamed over it.
    int rc = sqloCreateUniqueFile(prfPath_, &temp, tempPath, sizeof tempPath);
    if (rc == SQLO_ACCESS_DENIED) {
        // The directory takes no new files, but the profile may still be
        // writable: rewrite it where it is.
        return rewriteInPlace(data, size);
    }
    if (rc != SQLO_OK) return false;

    SQLO_FILEINFO info;
    // The new file gets the current profile's bits instead of 0600.
    if (sqloGetFileInfo(handle_, &info) == SQLO_OK) sqloSetFileAccessMode(tempPath, info.mode);
    // Locked before the rename, so a profile object that opens the new name waits, and one that
    // locked the old file finds through stillNamedBy that it must reopen.
    if (locked_) sqloLockFile(temp, SQLO_LOCK_EXCLUSIVE, 0);  // nobody else knows the file yet
    std::size_t written = 0;
    // A short write counts as failure; data and flush must both succeed before the rename.
    bool ok = sqlowrite(temp, data, size, &written) == SQLO_OK && written == size &&
              sqloFlushFile(temp) == SQLO_OK;
    if (ok) {
        rc = sqloReplaceFile(tempPath, prfPath_);
        // A failed flush of the directory still leaves the file renamed.
        ok = rc == SQLO_OK || (rc == SQLO_IO_ERROR && stillNamedBy(temp, prfPath_));
    }
    if (!ok) {
        // The old profile is untouched; the unique file is closed and removed.
        sqloclose(temp);
        sqlodelete(tempPath, 0);
        return false;
    }
    // Closing the old handle drops its lock; the new handle, locked before the rename, carries on.
    sqloclose(handle_);
    handle_ = temp;
    return true;
}

bool jdbcAEProfile::rewriteInPlace(const unsigned char* data, std::size_t size) {
    std::size_t written = 0;
    // Position 0, write, cut to the new size so no old tail remains, then flush; unlike
    // replaceFile, the file is changed where it is.
    return sqlochgfileptr(handle_, SQLO_FROM_BEGIN, 0, nullptr) == SQLO_OK &&
           sqlowrite(handle_, data, size, &written) == SQLO_OK && written == size &&
           sqloSetFileSize(handle_, static_cast<std::int64_t>(size)) == SQLO_OK &&
           sqloFlushFile(handle_) == SQLO_OK;
}

int jdbcAEProfile::deleteProfile(char const* name, int /*unused*/, int backup) {
    if (name == nullptr) name = "";
    char dir[kSqloMaxPath];
    instanceDirectory(dir);
    char prf[kSqloMaxPath + 64];
    char bak[kSqloMaxPath + 64];
    if (!formatPath(prf, sizeof prf, dir, name, ".prf") ||
        !formatPath(bak, sizeof bak, dir, name, ".bak")) {
        return SQLO_BAD_ARGUMENT;
    }
    if (backup != 0) sqlocopy(prf, bak, 0);
    // Wait for whoever is updating the profile, so that the update does not
    // bring the file back after the removal.
    SQLO_FHANDLE h = -1;
    // No create bit, so a missing profile is not created for the wait; the share bit keeps the
    // open itself from locking.
    const bool opened = sqloopenp(prf, SQLO_READWRITE | SQLO_SHAREREAD, 0, &h, 0) >= 0;
    // The lock result is ignored: after kLockWaitMs the removal goes ahead anyway.
    if (opened) sqloLockFile(h, SQLO_LOCK_EXCLUSIVE, kLockWaitMs);
    // Removed while the lock is held; the close afterwards releases it.
    const int rc = sqlodelete(prf, 0);
    if (opened) sqloclose(h);
    return rc;
}

// ---- Cursor -----------------------------------------------------------------------

jdbcAEProfile::Cursor::Cursor(jdbcAEProfile& profile, char const* appl) : profile_(profile) {
    // A null appl makes the cursor walk the applications; otherwise it walks the keys of that
    // application, whose name is copied.
    if (appl == nullptr) return;
    overKeys_ = true;
    const std::size_t length = std::strlen(appl);
    void* copy = nullptr;
    if (sqlogmblkEx(nullptr, length + 1, 0, &copy, kSource, __LINE__) == 0) {
        std::memcpy(copy, appl, length + 1);
        appl_ = static_cast<char*>(copy);
    }
}

jdbcAEProfile::Cursor::~Cursor() {
    if (appl_ != nullptr) sqlofmblkEx(kSource, __LINE__, appl_);
}

void jdbcAEProfile::Cursor::setToFirst() {
    if (overKeys_) {
        // Without its name copy (memory was short) the cursor stays empty.
        applCur_ = appl_ != nullptr ? profile_.findAppl(appl_, 0) : nullptr;
        keyCur_ = applCur_ != nullptr ? firstKey(applCur_) : nullptr;
    } else {
        applCur_ = profile_.appls_;
    }
}

bool jdbcAEProfile::Cursor::isValid() const {
    return overKeys_ ? keyCur_ != nullptr : applCur_ != nullptr;
}

void jdbcAEProfile::Cursor::setToNext() {
    if (overKeys_) {
        // At the end the cursor stays invalid.
        if (keyCur_ != nullptr) keyCur_ = nextKey(keyCur_);
    } else if (applCur_ != nullptr) {
        applCur_ = nextAppl(applCur_);
    }
}

const char* jdbcAEProfile::Cursor::name() const {
    if (!isValid()) return nullptr;
    // The text lives in the profile's name record and stays valid only while that record does.
    return nameText(overKeys_ ? keyName(keyCur_) : applName(applCur_));
}
