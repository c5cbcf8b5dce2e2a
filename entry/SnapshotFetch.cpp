#include "entry/SnapshotFetch.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <new>
#include <utility>

#include "platform/sqlnls.h"
#include "platform/sqlt.h"
#include "stream/FramingRecords.h"
#include "stream/QLStream.h"
#include "stream/QLStreamBuf.h"
#include "stream/SetupRecords.h"

namespace {

enum : unsigned int {
    kProbeGetSnapshotStrings = 456654952u,
    kProbeGetSnapShotBLOB = 456654953u,
    kProbeCheckMemoryModel = 456654954u,
};

constexpr std::size_t kChunk = 1024;
constexpr std::size_t kQueryBuffer = 2000;

std::uint32_t snapshotLength(const char* buffer) {
    std::uint32_t n;
    std::memcpy(&n, buffer, 4);
    return n;
}

// A new buffer of length + 5 zero bytes with the length in front; null when
// memory could not be had.
SnapshotBuffer newBuffer(std::size_t length) {
    SnapshotBuffer buffer(new (std::nothrow) char[length + 5]());
    if (buffer) {
        const auto n = static_cast<std::uint32_t>(length);
        std::memcpy(buffer.get(), &n, 4);
    }
    return buffer;
}

// Reads the value of a locator in chunks into a new buffer of length + 5
// bytes with the length in front. Returns 0 or the failing call's code.
SQLRETURN readLocator(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                      SnapshotBuffer& out, SQLINTEGER* lengthOut) {
    SQLINTEGER length = 0;
    SQLINTEGER indicator = 0;
    SQLRETURN rc = SQLGetLength(stmt, locatorType, locator, &length, &indicator);
    if (rc != SQL_SUCCESS) return rc;
    if (length < 0) length = 0;
    SnapshotBuffer buffer = newBuffer(static_cast<std::size_t>(length));
    if (!buffer) return SQL_ERROR;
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
                             buffer.get() + 3 + position, static_cast<SQLINTEGER>(chunk + 1),
                             &returned, &indicator);
        if (rc != SQL_SUCCESS) return rc;
        position += chunk;
    }
    out = std::move(buffer);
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

SQLRETURN StatementHandle::allocate(SQLHDBC connection) {
    reset();
    const SQLRETURN rc = SQLAllocStmt(connection, &handle_);
    if (rc != SQL_SUCCESS) handle_ = 0;
    return rc;
}

void StatementHandle::reset() {
    if (handle_ != 0) SQLFreeStmt(handle_, SQL_DROP);
    handle_ = 0;
}

int checkMemoryModel(unsigned int byteOrderMarker) {
    qorTraceEntry(kTraceDriver, kProbeCheckMemoryModel);
    // The decoder's own rule (stream/QLStream.h).
    const int result = QLStream::checkMemoryModel(static_cast<int>(byteOrderMarker));
    qorTraceExit(kTraceDriver, kProbeCheckMemoryModel, result);
    return result;
}

void getSnapshotStrings(char* buffer, int& start, int& spanLength, int& codePage,
                        unsigned int& byteOrderMarker) {
    qorTraceEntry(kTraceDriver, kProbeGetSnapshotStrings);
    start = 75;
    spanLength = -1;
    codePage = 0;
    byteOrderMarker = 0;
    const std::uint32_t n = snapshotLength(buffer);
    QLStreamBuf bytes(buffer + 4, n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(n));
    std::iostream stream(&bytes);
    QLStream in(stream);
    // Failures reach nobody here: the decoder reads the same bytes again and
    // says where they are damaged.
    jdbcCorvaneAnchor anchor;
    sqlnx_explain_header_rec header;
    in >> header;
    byteOrderMarker = header.byteOrderMarker;
    codePage = header.codePage;
    // Only the header that carries the trailing flag byte (74 bytes) has the
    // string records at the place the conversion expects.
    if (!in.failed() && header.headerLength == 59) {
        const std::size_t first = in.position();
        // The run ends at the first record whose value is not a string, or
        // at the end of the bytes right after a record header; a record cut
        // short, or a string that runs past the end, is damage.
        for (;;) {
            const std::size_t record = in.position();
            sqlnx_rec_header h;
            if (!readRecordHeader(in, h)) break;
            if (in.remaining() == 0 || !in.skipString(anchor)) {
                if (!in.failed()) spanLength = static_cast<int>(record - first);
                break;
            }
        }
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

    // Both statements are dropped, and a text read only in part freed, on
    // every path.
    StatementHandle first, second;
    SnapshotBuffer result;
    SQLRETURN rc = first.allocate(connection);
    if (rc == SQL_SUCCESS)
        rc = SQLExecDirect(first.get(), reinterpret_cast<SQLCHAR*>(text),
                           static_cast<SQLINTEGER>(query.length()));
    SQLSMALLINT sqlType = 0;
    if (rc == SQL_SUCCESS)
        rc = SQLDescribeCol(first.get(), 1, nullptr, 0, nullptr, &sqlType, nullptr, nullptr,
                            nullptr);
    const SQLSMALLINT locatorType = locatorTypeFor(sqlType);
    SQLINTEGER locator = 0, indicator = 0;
    if (rc == SQL_SUCCESS) rc = SQLBindCol(first.get(), 1, locatorType, &locator, 0, &indicator);
    if (rc == SQL_SUCCESS) rc = SQLFetch(first.get());
    if (rc == SQL_SUCCESS) rc = second.allocate(connection);
    SQLINTEGER length = 0;
    if (rc == SQL_SUCCESS) rc = readLocator(second.get(), locatorType, locator, result, &length);
    if (rc == SQL_SUCCESS) textLength = length;
    first.reset();
    second.reset();
    qorTraceExit(kTraceDriver, kProbeGetSnapShotBLOB, rc);
    return rc == SQL_SUCCESS ? result.release() : nullptr;
}

int fetchSnapshot(const QLMessage& msg, SnapshotBuffer& buffer, StatementHandle& second) {
    buffer.reset();
    second.reset();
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
    rc = second.allocate(msg.jdbcHandle);
    if (rc != SQL_SUCCESS) return rc;
    return readLocator(second.get(), locatorType, locator, buffer, nullptr);
}

const char* conversionFunctionFor(std::int32_t udfMemSz, int spanLength) {
    if (spanLength < 0 || spanLength > 1000000) return nullptr;
    // The memory in bytes, as a 32-bit number.
    const std::int32_t m = static_cast<std::int32_t>(static_cast<std::uint32_t>(udfMemSz) * 2048u);
    if (m > 1000000) return "QLBLOB_CP_LARGE";
    if (m <= 500000 || spanLength >= 500000) return nullptr;
    return "QLBLOB_CP_SMALL";
}

std::uint64_t StringSplice::storedOffset(std::uint64_t offset) const {
    if (!done || offset < start) return offset;
    if (offset - start >= newLength) return offset - newLength + oldLength;
    const std::uint64_t into = offset - start;
    return start + (into < oldLength ? into : oldLength);
}

void convertSnapshotStrings(const QLMessage& msg, SnapshotBuffer& buffer, StringSplice* splice) {
    if (splice != nullptr) *splice = StringSplice();
    if (!equals(msg.selectList, "SNAPSHOT") || !equals(msg.version2, "0")) return;
    int start = 0, spanLength = 0, codePage = 0;
    unsigned int marker = 0;
    getSnapshotStrings(buffer.get(), start, spanLength, codePage, marker);
    if (spanLength < 0) return;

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
    const SnapshotBuffer text(
        getSnapShotBLOB(msg.jdbcHandle, DString(msg.stmtText), DString(expression), textLength));
    if (!text) return;

    // Splice: header, converted records, the rest after the old records.
    const std::size_t n = snapshotLength(buffer.get());
    const auto head = static_cast<std::size_t>(start - 1);
    const auto span = static_cast<std::size_t>(spanLength);
    const auto converted = static_cast<std::size_t>(textLength);
    const std::size_t rest = n - head - span;
    const std::size_t total = head + converted + rest;
    if (total > 0x7FFFFFFFu) return;
    SnapshotBuffer spliced = newBuffer(total);
    if (!spliced) return;
    std::memcpy(spliced.get() + 4, buffer.get() + 4, head);
    std::memcpy(spliced.get() + 4 + head, text.get() + 4, converted);
    std::memcpy(spliced.get() + 4 + head + converted, buffer.get() + 4 + head + span, rest);
    buffer = std::move(spliced);
    if (splice != nullptr) *splice = StringSplice{true, head, span, converted};
}
