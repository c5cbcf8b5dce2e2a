// QLBLOB_CP_SMALL / QLBLOB_CP_LARGE: re-encode the string records of a
// snapshot piece in the application's code page.
#include "platform/cli/stringrecords.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/sqlnls.h"

namespace qorcli {
namespace {

// Record header: six tagged values (u8, u8, u16, u32, u32, u32), 22 bytes.
constexpr std::size_t kRecordHeaderBytes = 22;
constexpr std::size_t kRecordTypeOffset = 5;  // the u16 value after its tag
constexpr std::size_t kLengthWordOffset = 8;  // the u32 value after its tag
constexpr std::uint16_t kStringRecordType = 0x2080;

constexpr std::uint8_t kTagLength1 = 0x4B;
constexpr std::uint8_t kTagLength2 = 0x8B;
constexpr std::uint8_t kTagLength4 = 0xCB;

// Width of the length field that a string tag announces; 0 for other tags.
std::size_t lengthFieldWidth(std::uint8_t tag) {
    switch (tag) {
        case kTagLength1: return 1;
        case kTagLength2: return 2;
        case kTagLength4: return 4;
        default: return 0;
    }
}

std::uint8_t tagForWidth(std::size_t width) {
    if (width == 1) return kTagLength1;
    if (width == 2) return kTagLength2;
    return kTagLength4;
}

// Smallest length field that holds length.
std::size_t widthForLength(std::uint64_t length) {
    if (length <= 0xFF) return 1;
    if (length <= 0xFFFF) return 2;
    return 4;
}

// Reads an unsigned value of `width` bytes (1, 2 or 4) in the snapshot's order.
std::uint32_t readSnapshotUnsigned(const std::uint8_t* p, std::size_t width, SnapshotOrder order) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < width; ++k) {
        std::size_t index = order == SnapshotOrder::bigEndian ? k : width - 1 - k;
        value = (value << 8) | p[index];
    }
    return value;
}

// Appends value as `width` bytes (1, 2 or 4) in the snapshot's order.
void appendSnapshotUnsigned(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t width,
                            SnapshotOrder order) {
    for (std::size_t k = 0; k < width; ++k) {
        std::size_t shift = order == SnapshotOrder::bigEndian ? 8 * (width - 1 - k) : 8 * k;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Converts text into scratch; returns false when the text cannot be converted.
bool convertText(const std::uint8_t* text, std::size_t length, unsigned int fromCp,
                 unsigned int toCp, std::vector<char>& scratch, std::size_t& produced) {
    // Four bytes per source byte cover every conversion between the code
    // pages in use; a larger need is met by growing twice.
    std::size_t capacity = length * 4 + 16;
    for (int attempt = 0; attempt < 3; ++attempt) {
        scratch.resize(capacity);
        std::size_t written = 0;
        std::size_t remaining = 0;
        int rc = sqlocpcv(reinterpret_cast<const char*>(text), length, fromCp, toCp, 0,
                          scratch.data(), capacity, &written, &remaining);
        if (rc == SQLO_CP_OK) {
            if (written > capacity) return false;
            produced = written;
            return true;
        }
        if (rc != SQLO_CP_TARGET_TOO_SMALL) return false;
        capacity *= 2;
    }
    return false;
}

// Appends the record re-encoded; returns false (appending nothing) when it
// cannot be converted.
bool appendConvertedRecord(const std::uint8_t* record, std::size_t width, std::uint32_t length,
                           unsigned int fromCp, unsigned int toCp, SnapshotOrder order,
                           std::vector<char>& scratch, std::vector<std::uint8_t>& out) {
    const std::uint8_t* text = record + kRecordHeaderBytes + 1 + width;
    std::size_t produced = 0;
    if (!convertText(text, length, fromCp, toCp, scratch, produced)) return false;
    if (produced > std::numeric_limits<std::uint32_t>::max()) return false;

    std::size_t newWidth = std::max(width, widthForLength(produced));
    std::int64_t oldWord = readSnapshotUnsigned(record + kLengthWordOffset, 4, order);
    std::int64_t newWord = oldWord - static_cast<std::int64_t>(width + length) +
                           static_cast<std::int64_t>(newWidth + produced);
    if (newWord < 0 || newWord > std::numeric_limits<std::uint32_t>::max()) return false;

    out.insert(out.end(), record, record + kLengthWordOffset);
    appendSnapshotUnsigned(out, static_cast<std::uint32_t>(newWord), 4, order);
    out.insert(out.end(), record + kLengthWordOffset + 4, record + kRecordHeaderBytes);
    out.push_back(tagForWidth(newWidth));
    appendSnapshotUnsigned(out, static_cast<std::uint32_t>(produced), newWidth, order);
    const std::uint8_t* converted = reinterpret_cast<const std::uint8_t*>(scratch.data());
    out.insert(out.end(), converted, converted + produced);
    return true;
}

}  // namespace

bool convertStringRecords(const std::uint8_t* run, std::size_t size, unsigned int fromCp,
                          unsigned int toCp, SnapshotOrder order, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(size);
    std::vector<char> scratch;
    std::size_t pos = 0;
    // A record needs its header and at least the tag byte of its string.
    while (size - pos > kRecordHeaderBytes) {
        const std::uint8_t* record = run + pos;
        if (readSnapshotUnsigned(record + kRecordTypeOffset, 2, order) != kStringRecordType) break;
        std::size_t width = lengthFieldWidth(record[kRecordHeaderBytes]);
        if (width == 0) break;

        std::size_t afterTag = size - pos - kRecordHeaderBytes - 1;
        if (afterTag < width) return false;
        std::uint32_t length = readSnapshotUnsigned(record + kRecordHeaderBytes + 1, width, order);
        if (afterTag - width < length) return false;
        std::size_t recordBytes = kRecordHeaderBytes + 1 + width + length;

        if (length == 0 || !appendConvertedRecord(record, width, length, fromCp, toCp, order,
                                                  scratch, out)) {
            out.insert(out.end(), record, record + recordBytes);
        }
        pos += recordBytes;
    }
    out.insert(out.end(), run + pos, run + size);
    return true;
}

namespace {

// Code page argument: a number in the unsigned 32-bit range.
bool codePageArgument(sqlite3_value* value, unsigned int& codePage) {
    if (sqlite3_value_type(value) != SQLITE_INTEGER) return false;
    sqlite3_int64 number = sqlite3_value_int64(value);
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) return false;
    codePage = static_cast<unsigned int>(number);
    return true;
}

// Byte-order marker argument: 0 for a little-endian writer, all one bits (as
// -1 or as its unsigned 32-bit value) for a big-endian one.
bool markerArgument(sqlite3_value* value, SnapshotOrder& order) {
    if (sqlite3_value_type(value) != SQLITE_INTEGER) return false;
    sqlite3_int64 number = sqlite3_value_int64(value);
    if (number == 0) {
        order = SnapshotOrder::littleEndian;
        return true;
    }
    if (number == -1 || number == 0xFFFFFFFFLL) {
        order = SnapshotOrder::bigEndian;
        return true;
    }
    return false;
}

void resultBytes(sqlite3_context* context, const void* bytes, std::size_t size) {
    if (size == 0) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    sqlite3_result_blob64(context, bytes, size, SQLITE_TRANSIENT);
}

// (piece, snapshotCodePage, applicationCodePage, byteOrderMarker), where the
// piece is the run of string records plus one byte. The result replaces the
// run: the records re-encoded, without the extra byte. A null argument gives
// null; arguments that do not describe a conversion (equal code pages, a
// marker other than 0 or -1, a code page that is no number) and a damaged
// run give the run unchanged.
void convertPiece(sqlite3_context* context, int argc, sqlite3_value** argv) {
    try {
        if (argc != 4) {
            sqlite3_result_error(context, "the conversion takes 4 arguments", -1);
            return;
        }
        for (int k = 0; k < argc; ++k) {
            if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
                sqlite3_result_null(context);
                return;
            }
        }
        const void* blob = sqlite3_value_blob(argv[0]);
        int bytes = sqlite3_value_bytes(argv[0]);
        if (blob == nullptr && bytes > 0) {
            sqlite3_result_error_nomem(context);
            return;
        }
        const std::uint8_t* piece = static_cast<const std::uint8_t*>(blob);
        std::size_t size = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
        // The piece ends with one byte of whatever follows the string records;
        // the result replaces the records alone, so that byte is left out.
        if (size > 0) --size;

        unsigned int fromCp = 0;
        unsigned int toCp = 0;
        SnapshotOrder order = SnapshotOrder::littleEndian;
        if (!codePageArgument(argv[1], fromCp) || !codePageArgument(argv[2], toCp) ||
            !markerArgument(argv[3], order) || fromCp == toCp || size == 0) {
            resultBytes(context, piece, size);
            return;
        }
        std::vector<std::uint8_t> out;
        if (!convertStringRecords(piece, size, fromCp, toCp, order, out)) {
            resultBytes(context, piece, size);
            return;
        }
        resultBytes(context, out.data(), out.size());
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (...) {
        sqlite3_result_error(context, "string record conversion failed", -1);
    }
}

}  // namespace

int registerConversionFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (const char* name : {"QLBLOB_CP_SMALL", "QLBLOB_CP_LARGE"}) {
        int rc = sqlite3_create_function_v2(db, name, 4, flags, nullptr, convertPiece, nullptr,
                                            nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace qorcli
