// Base of every object that yields a flat record for the viewer, and the
// primitives that encode one value at a byte position of a record.
//
// Encoding: integers little-endian; texts as a 4-byte length 2n followed by
// 2n bytes of UCS-2 (code units most significant byte first); fractional
// numbers as "%.10f" text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "flat/FlatFields.h"
#include "platform/DString.h"

class QLData {
public:
    QLData() = default;
    virtual ~QLData();
    QLData(const QLData&) = delete;
    QLData& operator=(const QLData&) = delete;

    // Builds this object's flat record into its buffer; returns its length.
    virtual int createFlatDetails() = 0;

    const char* getBuffer() const { return buffer; }
    int getLength() const { return length; }
    // Whether the last build of this record failed: its written length
    // differed from its counted one, a record it carries failed, or it was
    // too large to be a record. A failed record has no buffer, and a plan
    // request that meets one fails (rc -1).
    bool recordFailed() const { return recordFailed_; }

    // Runs write(FieldWriter&) over this object's record from position on
    // and takes the position back. A write that did not fit fails the
    // record.
    template <class Write>
    void writeAt(int& position, Write&& write) {
        qlflat::FieldWriter out(buffer, length, position);
        write(out);
        position = static_cast<int>(out.position());
        if (out.fault()) recordFailed_ = true;
    }

    // ---- Writers into this object's buffer; each advances position ----------
    void addData(unsigned int value, int& position);
    void addData(int value, int& position);
    void addData(unsigned long value, int& position);
    void addData(long value, int& position);
    void addData(char value, int& position);
    void addData(unsigned char value, int& position);
    void addData(const char* text, int& position);   // text form
    void addData(const DString& text, int& position);  // text form
    void addData(const DString* text, int& position);  // null or empty: length 0
    // count raw bytes; nothing when source is null
    void appendData(const char* source, int& position, unsigned int count);
    // A fractional number as "%.10f" text.
    void addNumber(double value, int& position);

    // ---- Writers into a caller's array --------------------------------------
    static void addData(unsigned int value, char* target, int& position);
    static void addData(const char* text, char* target, int& position);
    static void addNumber(double value, char* target, int& position);

    // ---- Sizes ---------------------------------------------------------------
    static int textLen(const char* text);      // 4 + 2n
    static int textLen(const DString& text);   // 4 + 2n
    static int textLen(const DString* text);   // 4 when null or empty
    static int numberLen(double value);        // text length of "%.10f"

protected:
    // Builds this object's record from the one description of its fields,
    // describe(sink): counts them, allocates 4 + their size, writes that
    // size at position 0 and then the fields. Returns the record's length;
    // 0 (no buffer) when memory could not be had, and 0 with the record
    // failed when it is too large or its written length differs from the
    // counted one.
    template <class Describe>
    int buildRecord(Describe&& describe) {
        releaseBuffer();
        recordFailed_ = false;
        qlflat::FieldCounter count;
        describe(count);
        const std::int64_t total = 4 + count.bytes();
        if (count.fault() || total > qlflat::kMaxRecordBytes) {
            recordFailed_ = true;
            return 0;
        }
        buffer = new (std::nothrow) char[static_cast<std::size_t>(total)]();
        if (buffer == nullptr) return 0;
        length = static_cast<int>(total);
        qlflat::FieldWriter out(buffer, total, 0);
        out.u32(static_cast<std::uint32_t>(total - 4));
        describe(out);
        if (out.fault() || out.position() != total) {
            qlflat::recordSizeMismatch(typeid(*this), "record", total, out.position());
            releaseBuffer();
            recordFailed_ = true;
            return 0;
        }
        return length;
    }

    // Drops any previous record, allocates `total` zero bytes, and writes
    // total - 4 at position 0; position ends at 4.
    void beginRecord(int total, int& position);
    void releaseBuffer();

    char* buffer = nullptr;
    int length = 0;

private:
    bool recordFailed_ = false;
};

// Formats a fractional number as "%.10f" (a float is widened first).
DString qlFormatNumber(double value);

// A row of seven text cells, numbered 1 to 7.
class DetailsRow {
public:
    DString& getElement1() { return cells_[0]; }
    DString& getElement2() { return cells_[1]; }
    DString& getElement3() { return cells_[2]; }
    DString& getElement4() { return cells_[3]; }
    DString& getElement5() { return cells_[4]; }
    DString& getElement6() { return cells_[5]; }
    DString& getElement7() { return cells_[6]; }
    void setElement1(DString v) { cells_[0] = v; }
    void setElement2(DString v) { cells_[1] = v; }
    void setElement3(DString v) { cells_[2] = v; }
    void setElement4(DString v) { cells_[3] = v; }
    void setElement5(DString v) { cells_[4] = v; }
    void setElement6(DString v) { cells_[5] = v; }
    void setElement7(DString v) { cells_[6] = v; }

private:
    DString cells_[7];
};
