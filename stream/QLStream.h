// Typed reader of the snapshot bytes.
//
// Every value in a snapshot is one tag byte followed by the value's bytes in
// the writer's byte order. Strings carry a tag that gives the width of their
// length field. Reading past the end transfers nothing: the stream fails,
// and from then on every read leaves its destination unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <ios>
#include <string>
#include <vector>

#include "model/QLSequence.h"
#include "platform/DString.h"
#include "stream/jdbcCorvaneAnchor.h"

class QLStreamBuf;

class QLStream {
public:
    // A reader over a stream whose buffer is a QLStreamBuf, positioned at
    // the first byte; no header is read and values are taken in the host's
    // byte order until setSwap() says otherwise.
    explicit QLStream(std::iostream& stream);

    // The reader of a whole snapshot: reads the explain header, the string
    // table and the statement-wide object records, and stops at the first
    // operator record.
    QLStream(std::iostream& stream, QLSequence& refFunctions, QLSequence& refTablespaces,
             QLSequence& refBufferpools, int* dbHeap, double* commSpeed, DString* machineClass,
             int* queryDegree, char* headerFlag, jdbcCorvaneAnchor& anchor);

    // Releases the string table: whoever keeps a string takes a copy.
    ~QLStream();

    QLStream(const QLStream&) = delete;
    QLStream& operator=(const QLStream&) = delete;

    // ---- Primitive values: tag byte, then the value ---------------------
    QLStream& operator>>(signed char& value);
    QLStream& operator>>(unsigned char& value);
    QLStream& operator>>(short& value);
    QLStream& operator>>(unsigned short& value);
    QLStream& operator>>(int& value);
    QLStream& operator>>(unsigned int& value);
    QLStream& operator>>(long& value);
    QLStream& operator>>(unsigned long& value);
    QLStream& operator>>(float& value);
    QLStream& operator>>(double& value);

    // 1 when a snapshot with this byte-order marker must be byte-swapped on
    // this host (all one bits: big-endian writer; all zero bits: little).
    static int checkMemoryModel(int marker);
    void setSwap(int swap) { swap_ = swap != 0 ? 1 : 0; }
    int swap() const { return swap_; }

    // Relative positioning; a move outside the bytes is refused and
    // recorded as "SNAPSHOT_CORRUPTED". Returns whether it moved.
    bool seekg(long offset, std::ios_base::seekdir direction, jdbcCorvaneAnchor& anchor);
    // Moves forward by count bytes (to the end at most); errors reach nobody.
    void stream_skip(unsigned int count);

    // One encoded string as a new DString the caller owns; null when the
    // tag is unknown or the length runs past the end ("SNAPSHOT_CORRUPTED"),
    // or scratch memory could not be had ("DBA_API_FAILED").
    DString* getString(jdbcCorvaneAnchor& anchor);
    // Moves past one encoded string without copying it. False when the tag
    // is not a string's (only the tag is consumed; the stream stays good) or
    // the string runs past the end (the stream fails); both are recorded as
    // getString does.
    bool skipString(jdbcCorvaneAnchor& anchor);

    // ---- State of the bytes ----------------------------------------------
    // Whether a read ran past the end (or a string was found corrupt); no
    // further bytes are transferred then.
    bool failed() const { return failed_; }
    // Whether nothing more can be read: failed, or at the end of the bytes.
    bool exhausted() const { return failed_ || remaining() == 0; }
    std::size_t remaining() const;
    std::size_t position() const;
    // Marks the stream failed: later reads transfer nothing.
    void fail() { failed_ = true; }

    // ---- Failures that say where ---------------------------------------------
    // What is being read. Scopes nest; the innermost names the record type
    // and class of a failure, and all of them its context (SnapshotDamage).
    class Reading {
    public:
        Reading(QLStream& in, std::uint32_t recordType, const char* recordClass);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        QLStream& in_;
    };
    // Records that the snapshot is damaged at offset: "SNAPSHOT_CORRUPTED" in
    // the anchor, and the damage (noteDamage).
    void damaged(jdbcCorvaneAnchor& anchor, std::size_t offset, const std::string& reason);
    // Keeps the damage when it is the first of the build: the offset, the
    // record type and class being read and the reason go to the damage
    // record of the build on this thread (DamageScope), and to the trace
    // (component 110) when it is on. No anchor hears of it.
    void noteDamage(std::size_t offset, const std::string& reason) const;
    // Where the first read that ran past the end of the bytes started; the
    // end of the bytes when none did.
    std::size_t failedAt() const { return failed_ ? failedAt_ : position(); }
    // Where the last record header read began, and its type.
    std::size_t headerAt() const { return headerAt_; }
    std::uint16_t headerType() const { return headerType_; }
    void noteHeader(std::size_t offset, std::uint16_t type) {
        headerAt_ = offset;
        headerType_ = type;
    }

    // ---- String table ------------------------------------------------------
    // Index i is the i-th string record; index 0 is the empty string.
    // An index beyond the table, or one whose record was corrupt, resolves to
    // the empty string; one beyond the table is noted as damage.
    const DString& string(std::uint32_t index) const;
    // A new copy of string(index) that the caller owns.
    DString* newString(std::uint32_t index) const { return new DString(string(index)); }
    // Appends to the table, taking ownership (null keeps the index's place).
    void addString(DString* s);
    std::size_t stringCount() const { return strings_.size(); }
    // The table as a sequence of DString* (position index + 1).
    const QLSequence& stringTable() const { return stringTable_; }

    // ---- Snapshot version ----------------------------------------------------
    const DString& version() const { return version_; }
    void setVersion(const DString& v) { version_ = v; }
    const DString& machineClass() const { return machineClass_; }
    void setMachineClass(const DString& m) { machineClass_ = m; }
    // Three-way comparison with a seven-character literal such as
    // "09.00.0": 0 equal, 1 the snapshot is later, 2 it is earlier.
    int compareVersion(const char* literal) const;
    bool versionBefore(const char* literal) const { return compareVersion(literal) == 2; }
    bool versionAtLeast(const char* literal) const { return compareVersion(literal) != 2; }
    bool versionAfter(const char* literal) const { return compareVersion(literal) == 1; }
    bool versionAtMost(const char* literal) const { return compareVersion(literal) != 1; }

    std::iostream& stream() { return stream_; }

private:
    // Copies the next n bytes into out, or fails the stream (out untouched)
    // when fewer remain.
    bool readBytes(void* out, std::size_t n);
    // The tag and the length of an encoded string, checked against the
    // bytes left.
    bool readStringLength(std::uint32_t& length, jdbcCorvaneAnchor& anchor);
    template <class T>
    QLStream& readNumber(T& value);

    int swap_ = 0;
    std::iostream& stream_;
    QLStreamBuf* buf_;
    DString version_;
    DString machineClass_;
    QLSequence stringTable_;
    std::vector<DString*> strings_;  // constant-time index lookup over stringTable_
    bool failed_ = false;
    std::size_t failedAt_ = 0;
    std::size_t headerAt_ = 0;
    std::uint16_t headerType_ = 0;
    struct Open {
        std::uint32_t recordType;
        const char* recordClass;
    };
    std::vector<Open> reading_;  // what is being read, outermost first
};
