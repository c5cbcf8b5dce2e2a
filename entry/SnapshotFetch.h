// Reading the snapshot of the current row through the call-level interface,
// and having the database convert its string records when the snapshot was
// written in another code page than the application's.
//
// Snapshot buffer: N (the snapshot's length, 4 bytes in host order), the N
// snapshot bytes, one spare byte. Buffers and statement handles are held by
// owners (SnapshotBuffer, StatementHandle) that release them on every path.
#pragma once

#include <cstdint>
#include <memory>

#include "entry/QLMessage.h"
#include "platform/DString.h"
#include "platform/cli/sqlcli.h"

// A snapshot buffer (or a converted text, in the same layout), freed when
// its owner goes.
using SnapshotBuffer = std::unique_ptr<char[]>;

// A statement handle, dropped (SQLFreeStmt with SQL_DROP, which also frees
// the locators it made) when its owner goes; 0 holds none.
class StatementHandle {
public:
    StatementHandle() = default;
    ~StatementHandle() { reset(); }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    // Allocates a statement on the connection; returns the call's code.
    SQLRETURN allocate(SQLHDBC connection);
    SQLHSTMT get() const { return handle_; }
    // Drops the statement now (nothing when none is held).
    void reset();

private:
    SQLHSTMT handle_ = 0;
};

// 1 when a snapshot with this byte-order marker must be byte-swapped on
// this host.
int checkMemoryModel(unsigned int byteOrderMarker);

// Locates the run of string records of the snapshot in buffer, reading the
// explain header and then the records through the snapshot reader (the
// same bounded reader the decoder uses): start is the run's 1-based
// position (75), spanLength its byte count up to the first record that is
// not a string record, codePage the snapshot's code page. spanLength is -1
// when the header is not the 74-byte one the strings follow, or the records
// do not lie wholly inside the snapshot (a damaged snapshot: no conversion).
void getSnapshotStrings(char* buffer, int& start, int& spanLength, int& codePage,
                        unsigned int& byteOrderMarker);

// Runs the conversion query (the statement text's tail from " FROM " on,
// behind "SELECT " and the expression) and returns the converted text as a
// new array (length L in host order, L bytes, one spare byte), or null.
char* getSnapShotBLOB(int connection, DString statementText, DString expression,
                      int& textLength);

// Reads the snapshot of the current row of msg's statement into a new
// buffer. Returns 0, or the return code of the call that failed. second
// receives the statement used for the locator calls, which must live as long
// as the locator is needed.
int fetchSnapshot(const QLMessage& msg, SnapshotBuffer& buffer, StatementHandle& second);

// The conversion function the sizes allow ("QLBLOB_CP_SMALL" or
// "QLBLOB_CP_LARGE"), or null for no conversion. udfMemSz is the memory of
// the function in units of 2048 bytes; spanLength the bytes to convert.
const char* conversionFunctionFor(std::int32_t udfMemSz, int spanLength);

// What a splice replaced: the bytes of the snapshot from `start` (0-based)
// on, `oldLength` of them, became `newLength` converted bytes.
struct StringSplice {
    bool done = false;
    std::uint64_t start = 0;
    std::uint64_t oldLength = 0;
    std::uint64_t newLength = 0;

    // The offset in the snapshot as stored of an offset in the spliced one.
    // An offset inside the converted strings maps to the same distance into
    // the stored ones (at most their end).
    std::uint64_t storedOffset(std::uint64_t offset) const;
};

// Converts the snapshot's string records to the application's code page
// when msg asks for it and the sizes allow; replaces buffer with the
// spliced one and says so in *splice. Any failure leaves the buffer as
// fetched.
void convertSnapshotStrings(const QLMessage& msg, SnapshotBuffer& buffer,
                            StringSplice* splice = nullptr);
