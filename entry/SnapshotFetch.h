// Reading the snapshot of the current row through the call-level interface,
// and having the database convert its string records when the snapshot was
// written in another code page than the application's.
//
// Snapshot buffer: N (the snapshot's length, 4 bytes in host order), the N
// snapshot bytes, one spare byte.
#pragma once

#include <cstdint>

#include "entry/QLMessage.h"
#include "platform/DString.h"
#include "platform/cli/sqlcli.h"

// 1 when a snapshot with this byte-order marker must be byte-swapped on
// this host.
int checkMemoryModel(unsigned int byteOrderMarker);

// Locates the run of string records of the snapshot in buffer: start is its
// 1-based position (75), spanLength its byte count, codePage the snapshot's
// code page. spanLength is -1 when the records do not lie wholly inside the
// snapshot (a damaged snapshot: no conversion).
void getSnapshotStrings(char* buffer, int& start, int& spanLength, int& codePage,
                        unsigned int& byteOrderMarker);

// Runs the conversion query (the statement text's tail from " FROM " on,
// behind "SELECT " and the expression) and returns the converted text as a
// new array (length L in host order, L bytes, one spare byte), or null.
char* getSnapShotBLOB(int connection, DString statementText, DString expression,
                      int& textLength);

// Reads the snapshot of the current row of msg's statement into a new
// buffer (*buffer, freed with delete[]). Returns 0, or the return code of
// the call that failed. *second receives the statement handle used for the
// locator calls (0 when none was allocated); the caller drops it.
int fetchSnapshot(const QLMessage& msg, char** buffer, SQLHSTMT* second);

// The conversion function the sizes allow ("QLBLOB_CP_SMALL" or
// "QLBLOB_CP_LARGE"), or null for no conversion. udfMemSz is the memory of
// the function in units of 2048 bytes; spanLength the bytes to convert.
const char* conversionFunctionFor(std::int32_t udfMemSz, int spanLength);

// Converts the snapshot's string records to the application's code page
// when msg asks for it and the sizes allow; replaces *buffer with the
// spliced one. Any failure leaves the buffer as fetched.
void convertSnapshotStrings(const QLMessage& msg, char** buffer);
