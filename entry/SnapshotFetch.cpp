#include "entry/SnapshotFetch.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/sqlnls.h"
#include "platform/sqlt.h"

namespace {

enum : unsigned int {
    kProbeGetSnapshotStrings = 456654952u,
    kProbeGetSnapShotBLOB = 456654953u,
    kProbeCheckMemoryModel = 456654954u,
};

constexpr std::size_t kChunk = 1024;
constexpr std::size_t kQueryBuffer = 2000;
// The explain header that carries the trailing flag byte is 74 bytes long;
// the string records follow it.
constexpr std::int64_t kStringsStart = 74;

std::uint32_t snapshotLength(const char* buffer) {
    std::uint32_t n;
    std::memcpy(&n, buffer, 4);
    return n;
}

// An unsigned value of 1, 2 or 4 bytes stored in the snapshot's byte order:
// the host's, or the other one when swap is set.
std::uint32_t readUnsigned(const unsigned char* p, int width, bool swap) {
    unsigned char bytes[4] = {};
    for (int k = 0; k < width; ++k) bytes[k] = p[swap ? width - 1 - k : k];
    if (width == 1) return bytes[0];
    if (width == 2) {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// Reads the value of a locator in chunks into a new buffer of length + 5
// bytes with the length in front. Returns 0 or the failing call's code.
int readLocator(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator, char** out,
                SQLINTEGER* lengthOut) {
    SQLINTEGER length = 0;
    SQLINTEGER indicator = 0;
    SQLRETURN rc = SQLGetLength(stmt, locatorType, locator, &length, &indicator);
    if (rc != SQL_SUCCESS) return rc;
    if (length < 0) length = 0;
    char* buffer = new (std::nothrow) char[static_cast<std::size_t>(length) + 5];
    if (buffer == nullptr) return SQL_ERROR;
    std::memset(buffer, 0, static_cast<std::size_t>(length) + 5);
    std::uint32_t n = static_cast<std::uint32_t>(length);
    std::memcpy(buffer, &n, 4);
    const SQLSMALLINT targetType = locatorType == SQL_C_CLOB_LOCATOR ? SQL_C_CHAR : SQL_C_BINARY;
    std::size_t position = 1;
    std::size_t remaining = static_cast<std::size_t>(length);
    while (remaining > 0) {
        std::size_t chunk = remaining < kChunk ? remaining : kChunk;
        remaining -= chunk;
        SQLINTEGER returned = 0;
        // The chunk lands at byte position + 3; a character read writes its
        // terminating zero right after it, which the buffer leaves room for.
        rc = SQLGetSubString(stmt, locatorType, locator, static_cast<SQLUINTEGER>(position),
                             static_cast<SQLUINTEGER>(chunk), targetType,
                             buffer + 3 + position, static_cast<SQLINTEGER>(chunk + 1),
                             &returned, &indicator);
        if (rc != SQL_SUCCESS) {
            delete[] buffer;
            return rc;
        }
        position += chunk;
    }
    *out = buffer;
    if (lengthOut != nullptr) *lengthOut = length;
    return SQL_SUCCESS;
}

SQLSMALLINT locatorTypeFor(SQLSMALLINT sqlType) {
    if (sqlType == SQL_BLOB) return SQL_C_BLOB_LOCATOR;
    if (sqlType == SQL_CLOB) return SQL_C_CLOB_LOCATOR;
    return 0;
}

bool equals(const char* field, const char* literal) {
    return DBuffer::fromContents(field).compare(literal, std::strlen(literal)) == 0;
}

}  // namespace

int checkMemoryModel(unsigned int byteOrderMarker) {
    qorTraceEntry(kTraceDriver, kProbeCheckMemoryModel);
    const std::uint32_t probe = 0x12345678u;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    const unsigned int expected = first == 0x12 ? 0xFFFFFFFFu : 0u;
    const int result = byteOrderMarker == expected ? 0 : 1;
    qorTraceExit(kTraceDriver, kProbeCheckMemoryModel, result);
    return result;
}

void getSnapshotStrings(char* buffer, int& start, int& spanLength, int& codePage,
                        unsigned int& byteOrderMarker) {
    qorTraceEntry(kTraceDriver, kProbeGetSnapshotStrings);
    const std::int64_t n = snapshotLength(buffer);
    const auto* data = reinterpret_cast<const unsigned char*>(buffer + 4);
    start = 75;
    spanLength = -1;
    codePage = 0;
    byteOrderMarker = 0;
    if (n >= 23) {
        std::memcpy(&byteOrderMarker, data + 1, 4);
        const bool swap = checkMemoryModel(byteOrderMarker) != 0;
        codePage = static_cast<int>(readUnsigned(data + 21, 2, swap));
        // Walk the string records: i is the tag byte of a record's value.
        std::int64_t i = kStringsStart + 22;
        bool damaged = false;
        while (i < n) {
            const unsigned char tag = data[i];
            int width = tag == 0xCB ? 4 : tag == 0x8B ? 2 : tag == 0x4B ? 1 : 0;
            if (width == 0) break;
            if (i + 1 + width > n) {
                damaged = true;
                break;
            }
            const std::int64_t length = readUnsigned(data + i + 1, width, swap);
            const std::int64_t end = i + 1 + width + length;  // one past the text
            if (end > n) {
                damaged = true;
                break;
            }
            i = end + 22;  // past the next record's header, at its value's tag
        }
        // The span ends where the first record that is not a string record
        // begins; it must leave room for the one byte the conversion is
        // handed beyond it.
        const std::int64_t span = i - (kStringsStart + 22);
        if (!damaged && span >= 0 && kStringsStart + span + 1 <= n) spanLength = static_cast<int>(span);
    }
    qorTraceExit(kTraceDriver, kProbeGetSnapshotStrings, spanLength);
}

char* getSnapShotBLOB(int connection, DString statementText, DString expression,
                      int& textLength) {
    qorTraceEntry(kTraceDriver, kProbeGetSnapShotBLOB);
    DString upper(statementText);
    upper.upperCase();
    const long found = DBuffer::fromContents(upper.contents()).search(" FROM ", 6, 1);
    if (found <= 0) {
        qorTraceExit(kTraceDriver, kProbeGetSnapShotBLOB, 0);
        return nullptr;
    }
    const DString tail = statementText.subString(static_cast<std::size_t>(found));
    const DString query = DString("SELECT ") + expression + tail;
    // The query and its terminating zero must fit the query buffer.
    if (query.length() + 1 > kQueryBuffer) {
        qorTraceExit(kTraceDriver, kProbeGetSnapShotBLOB, 0);
        return nullptr;
    }
    char text[kQueryBuffer] = {};
    std::memcpy(text, query.contents(), query.length());

    SQLHSTMT first = 0, second = 0;
    char* result = nullptr;
    SQLRETURN rc = SQLAllocStmt(connection, &first);
    if (rc == SQL_SUCCESS)
        rc = SQLExecDirect(first, reinterpret_cast<SQLCHAR*>(text),
                           static_cast<SQLINTEGER>(query.length()));
    SQLSMALLINT sqlType = 0;
    if (rc == SQL_SUCCESS)
        rc = SQLDescribeCol(first, 1, nullptr, 0, nullptr, &sqlType, nullptr, nullptr, nullptr);
    const SQLSMALLINT locatorType = locatorTypeFor(sqlType);
    SQLINTEGER locator = 0, indicator = 0;
    if (rc == SQL_SUCCESS) rc = SQLBindCol(first, 1, locatorType, &locator, 0, &indicator);
    if (rc == SQL_SUCCESS) rc = SQLFetch(first);
    if (rc == SQL_SUCCESS) rc = SQLAllocStmt(connection, &second);
    SQLINTEGER length = 0;
    if (rc == SQL_SUCCESS) rc = readLocator(second, locatorType, locator, &result, &length);
    if (rc == SQL_SUCCESS) textLength = length;
    if (first != 0) SQLFreeStmt(first, SQL_DROP);
    if (second != 0) SQLFreeStmt(second, SQL_DROP);
    if (rc != SQL_SUCCESS) {
        delete[] result;
        result = nullptr;
    }
    qorTraceExit(kTraceDriver, kProbeGetSnapShotBLOB, rc);
    return result;
}

int fetchSnapshot(const QLMessage& msg, char** buffer, SQLHSTMT* second) {
    *buffer = nullptr;
    *second = 0;
    SQLRETURN rc = SQLSetConnection(msg.jdbcHandle);
    if (rc != SQL_SUCCESS) return rc;
    SQLSMALLINT sqlType = 0;
    rc = SQLDescribeCol(msg.stmtHandle, 1, nullptr, 0, nullptr, &sqlType, nullptr, nullptr,
                        nullptr);
    if (rc != SQL_SUCCESS) return rc;
    const SQLSMALLINT locatorType = locatorTypeFor(sqlType);
    SQLINTEGER locator = 0, indicator = 0;
    rc = SQLBindCol(msg.stmtHandle, 1, locatorType, &locator, 0, &indicator);
    if (rc != SQL_SUCCESS) return rc;
    rc = SQLFetch(msg.stmtHandle);
    // The binding names this frame's variables: the caller's statement must
    // not keep it, or its next fetch writes into a frame that is gone.
    SQLBindCol(msg.stmtHandle, 1, locatorType, nullptr, 0, nullptr);
    if (rc != SQL_SUCCESS) return rc;
    rc = SQLAllocStmt(msg.jdbcHandle, second);
    if (rc != SQL_SUCCESS) {
        *second = 0;
        return rc;
    }
    return readLocator(*second, locatorType, locator, buffer, nullptr);
}

const char* conversionFunctionFor(std::int32_t udfMemSz, int spanLength) {
    if (spanLength < 0 || spanLength > 1000000) return nullptr;
    // The memory in bytes, as a 32-bit number.
    const std::int32_t m = static_cast<std::int32_t>(static_cast<std::uint32_t>(udfMemSz) * 2048u);
    if (m > 1000000) return "QLBLOB_CP_LARGE";
    if (m <= 500000 || spanLength >= 500000) return nullptr;
    return "QLBLOB_CP_SMALL";
}

void convertSnapshotStrings(const QLMessage& msg, char** buffer) {
    if (!equals(msg.selectList, "SNAPSHOT") || !equals(msg.version2, "0")) return;
    int start = 0, spanLength = 0, codePage = 0;
    unsigned int marker = 0;
    getSnapshotStrings(*buffer, start, spanLength, codePage, marker);
    if (spanLength < 0) return;
    // Only a header with the trailing flag byte (74 bytes) has its string
    // records at the place the conversion expects.
    const std::uint32_t n = snapshotLength(*buffer);
    if (n < 10) return;
    const bool swap = checkMemoryModel(marker) != 0;
    if (readUnsigned(reinterpret_cast<const unsigned char*>(*buffer + 4) + 6, 4, swap) != 59)
        return;

    SQLO_CP_INFO info = {};
    if (sqlogetcpcc(&info, 0) != 0) return;
    if (static_cast<int>(info.codepage) == codePage) return;
    const char* function = conversionFunctionFor(msg.udfMemSz, spanLength);
    if (function == nullptr) return;
    char expression[200];
    std::snprintf(expression, sizeof expression, " %s(SUBSTR(SNAPSHOT,%d,%d),%d, %d,%d)",
                  function, start, spanLength + 1, codePage, static_cast<int>(info.codepage),
                  static_cast<int>(marker));
    int textLength = 0;
    char* text = getSnapShotBLOB(msg.jdbcHandle, DString(msg.stmtText), DString(expression),
                                 textLength);
    if (text == nullptr) return;

    // Splice: header, converted records, the rest after the old records.
    const std::size_t rest = n - static_cast<std::size_t>(kStringsStart) - static_cast<std::size_t>(spanLength);
    const std::size_t total = static_cast<std::size_t>(kStringsStart) + static_cast<std::size_t>(textLength) + rest;
    if (total > 0x7FFFFFFFu) {
        delete[] text;
        return;
    }
    char* spliced = new (std::nothrow) char[total + 5];
    if (spliced == nullptr) {
        delete[] text;
        return;
    }
    std::memset(spliced, 0, total + 5);
    const std::uint32_t t = static_cast<std::uint32_t>(total);
    std::memcpy(spliced, &t, 4);
    std::memcpy(spliced + 4, *buffer + 4, static_cast<std::size_t>(kStringsStart));
    std::memcpy(spliced + 4 + kStringsStart, text + 4, static_cast<std::size_t>(textLength));
    std::memcpy(spliced + 4 + kStringsStart + textLength,
                *buffer + 4 + kStringsStart + spanLength, rest);
    delete[] text;
    delete[] *buffer;
    *buffer = spliced;
}
