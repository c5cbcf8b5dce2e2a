// One description per flat record.
//
// A record's layout is written once, as a member template that names its
// fields in order:
//
//   template <class Sink>
//   void Predicate::fields(Sink& s) const {
//       s.i32(number);
//       s.number(selectivity);
//       s.text(text);
//   }
//
// The description runs twice: with a FieldCounter, which adds up the bytes
// the fields take, and with a FieldWriter, which writes them at an advancing
// position of a byte range. The size of a record therefore cannot disagree
// with its bytes. A written length that differs all the same from the
// counted one (a description that depends on which sink runs it, a
// sub-record written without its size pass) is a fault: it stops the
// process in debug and sanitizer builds, and fails the record, and with it
// the plan request, in release builds. A record is never handed out short.
//
// Field encodings: u32/i32 a 4-byte little-endian integer (8- and 16-bit
// values are widened by their own signedness before they get here); i64 an
// 8-byte one; byte one byte; text a 4-byte length 2n and 2n bytes of UCS-2;
// opt a DString* as text, null or empty as a length of 0; number a fraction
// as "%.10f" text; zeros bytes that stay zero; raw bytes copied as they
// are; sub a sub-record (its size - 4, then its fields); record a whole
// record already built (its bytes appended).
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/DString.h"

class QLData;

namespace qlflat {

// Longest record a buffer can hold (its length is an int).
inline constexpr std::int64_t kMaxRecordBytes = 0x7FFFFFF0;

// Bytes of a text in text form: 4 + 2n, n being its bytes up to the
// terminator. A text longer than the encoder accepts counts (and is
// written) as the empty text.
std::int64_t textFieldLen(const char* text);
// Characters of a fraction's "%.10f" text.
int numberTextLen(double value);
// Bytes of a fraction in text form: 4 + 2 * numberTextLen(value).
inline std::int64_t numberFieldLen(double value) {
    return 4 + 2 * std::int64_t{numberTextLen(value)};
}

// Whether a record whose written length differs from its counted length
// stops the process: in debug and sanitizer builds.
#if !defined(NDEBUG) || defined(QOR_STRICT_RECORDS)
inline constexpr bool kStrictRecordSizes = true;
#else
inline constexpr bool kStrictRecordSizes = false;
#endif

// Reports a record of `type` (what: which part of it) whose written length
// differs from its counted one. In strict builds it prints the two lengths
// to standard error and aborts; otherwise it returns and the caller fails
// the record.
void recordSizeMismatch(const std::type_info& type, const char* what, std::int64_t counted,
                        std::int64_t written);

// ---- Counting ----------------------------------------------------------------------

class FieldCounter {
public:
    static constexpr bool kCounting = true;

    void u32(std::uint32_t) { bytes_ += 4; }
    void i32(std::int32_t) { bytes_ += 4; }
    void i64(std::int64_t) { bytes_ += 8; }
    void byte(unsigned char) { bytes_ += 1; }
    void text(const char* t) { bytes_ += textFieldLen(t); }
    void text(const DString& t) { text(t.contents()); }
    void opt(const DString* t) { bytes_ += t == nullptr ? 4 : textFieldLen(t->contents()); }
    void number(double v) { bytes_ += numberFieldLen(v); }
    void zeros(std::size_t n) { bytes_ += static_cast<std::int64_t>(n); }
    void raw(const char* source, std::size_t n) {
        if (source != nullptr) bytes_ += static_cast<std::int64_t>(n);
    }
    // Runs the sub-record's size pass, which stores its size in it.
    template <class Sub>
    void sub(Sub& record) {
        bytes_ += record.getFlatDetailsLen();
    }
    // A record built before: its length. A record that failed, or whose
    // buffer could not be had, fails this one too.
    void record(const QLData& built);

    std::int64_t bytes() const { return bytes_; }
    bool fault() const { return fault_; }

private:
    std::int64_t bytes_ = 0;
    bool fault_ = false;
};

// ---- Writing -----------------------------------------------------------------------

// Writes fields into [data, data + size) from a position on. Every byte of a
// field is written, so the range need not be zeroed first. A field that
// does not fit writes nothing and marks the writer faulty, but the position
// still advances by the field's size, so that the layout holds.
class FieldWriter {
public:
    static constexpr bool kCounting = false;

    FieldWriter(char* data, std::int64_t size, std::int64_t position)
        : data_(data), size_(data != nullptr && size > 0 ? size : 0), pos_(position) {}

    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v);
    void byte(unsigned char v);
    void text(const char* t);
    void text(const DString& t) { text(t.contents()); }
    void opt(const DString* t);
    void number(double v);
    void zeros(std::size_t n);
    // Nothing at all (the position stays) when source is null.
    void raw(const char* source, std::size_t n);
    // Writes the sub-record as its own writeFlatDetails() does: after its
    // size pass, its size - 4 and its fields.
    template <class Sub>
    void sub(const Sub& record) {
        record.writeFlatDetails(*this);
    }
    // Appends a record built before; a failed one faults the writer.
    void record(const QLData& built);

    // A sub-record of `size` bytes (its length field included), as counted
    // by its size pass: writes size - 4, then describe(*this). A size below
    // 4 (no size pass ran) or one that does not fit is refused: nothing is
    // written, the position stays, and the writer is faulty. A written
    // length other than size is a size mismatch.
    template <class Describe>
    void subRecord(std::int64_t size, const std::type_info& type, const char* what,
                   Describe&& describe) {
        if (size < 4 || !fits(size)) {
            fault_ = true;
            return;
        }
        const std::int64_t start = pos_;
        u32(static_cast<std::uint32_t>(size - 4));
        describe(*this);
        if (pos_ - start != size) {
            recordSizeMismatch(type, what, size, pos_ - start);
            fault_ = true;
        }
    }
    // The usual sub-record: record.fields() describes it, and
    // record.getFlatLength() holds the size its size pass counted.
    template <class Sub>
    void subRecord(const Sub& record) {
        subRecord(record.getFlatLength(), typeid(Sub), "sub-record",
                  [&record](FieldWriter& out) { record.fields(out); });
    }

    std::int64_t position() const { return pos_; }
    bool fault() const { return fault_; }

private:
    bool fits(std::int64_t n) const { return pos_ >= 0 && n >= 0 && pos_ <= size_ - n; }
    // Room for n bytes at the position; false marks the writer faulty.
    bool room(std::int64_t n);

    char* data_;
    std::int64_t size_;
    std::int64_t pos_;
    bool fault_ = false;
};

// The full size of a sub-record described by record.fields(): its length
// field and its fields, held to what a record can carry.
template <class Sub>
int subRecordSize(const Sub& record) {
    FieldCounter count;
    count.u32(0);
    record.fields(count);
    return count.bytes() > kMaxRecordBytes ? static_cast<int>(kMaxRecordBytes)
                                           : static_cast<int>(count.bytes());
}

}  // namespace qlflat
