// Re-encoding of a run of snapshot string records into another code page:
// the work behind the SQL functions QLBLOB_CP_SMALL and QLBLOB_CP_LARGE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct sqlite3;

namespace qorcli {

// Byte order of the multi-byte values of a snapshot, from its marker.
enum class SnapshotOrder { littleEndian, bigEndian };

// Converts every string record at the start of run[0, size) from fromCp to
// toCp and writes the result to out. A record is a 22-byte record header of
// type 0x2080 followed by one encoded string (tag 0x4B, 0x8B or 0xCB, its
// length field in `order`, the bytes). The walk stops at the first record
// that is not a string record, or when fewer than 23 bytes remain; from there
// on the bytes are copied unchanged. A converted record gets its new length,
// a wider tag where the length needs one (never a narrower one) and its
// header's length word adjusted by the change in length-field width and
// string length. A record that cannot be converted keeps its bytes.
// Returns false, leaving out unspecified, when a string record runs past the
// end of the run: the caller then uses the run unchanged.
bool convertStringRecords(const std::uint8_t* run, std::size_t size, unsigned int fromCp,
                          unsigned int toCp, SnapshotOrder order, std::vector<std::uint8_t>& out);

// Registers QLBLOB_CP_SMALL and QLBLOB_CP_LARGE (4 arguments each) on db.
// Returns an SQLite result code.
int registerConversionFunctions(sqlite3* db);

}  // namespace qorcli
