// Readers of a table record and of the records that follow it: the table's
// column groups, its columns (with their statistics and distribution values)
// and its indexes (with their cluster curves). Also the lock-mode
// translation shared by the scan readers.
//
// Order in the snapshot, after the table record (whose header the caller has
// read):
//
//   column group count x { column group header + record,
//                          member count x { column header + column record } }
//   column count x { column header + column record,
//                    [statistics header + statistics record,
//                     distribution count x { header + distribution record }] }
//   index count x { index header + index record,
//                   [cluster curve header + curve + points],
//                   [cluster curve header + curve + points] }
//
// Every sub-record header must carry class byte 3. Counts are taken from the
// snapshot as they are, but every loop reads one record at a time and stops
// at the end of the bytes, so a count never makes a reader create more
// objects than the bytes left could encode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/QLStream.h"

class Referenced_Table;

// Record types of a table's own sub-records (all of class 3). The table
// records themselves (kArgTable, kArgTrailingTable), the column record
// (kArgColumn) and the cluster curve (kArgClusterCurve) are in
// FramingRecords.h.
inline constexpr std::uint16_t kTableColumnGroup = 0x201A;
inline constexpr std::uint16_t kTableColumnStats = 0x2014;
inline constexpr std::uint16_t kTableDistribution = 0x2004;
inline constexpr std::uint16_t kTableIndex = 0x2005;

// A table record whose header carries this length word has the extended
// fields (two doubles, a short and a string index) at its end.
inline constexpr int kExtendedTableLength = 136;

// ---- Records -------------------------------------------------------------------

// Table record. `lengthWord` is not read: the caller sets it from the record
// header before reading, and it selects the extended fields. Fields a
// version lacks keep the values given here.
struct sqlnx_table_rec_type {
    int lengthWord = 0;

    std::uint32_t nameIndex = 0;
    std::uint32_t creatorIndex = 0;
    std::int32_t colcount = 0;
    std::int64_t npages = 0;    // 32 bits before "09.00.0"
    std::int64_t fpages = 0;    // 32 bits before "09.00.0"
    std::int64_t card = 0;      // 32 bits before "09.00.0"
    std::int64_t overflow = 0;  // 32 bits before "09.00.0"
    std::int32_t width = 0;
    std::uint8_t defaultStatsFlag = 0;
    std::uint32_t createTimeIndex = 0;
    std::uint32_t statsTimeIndex = 0;
    std::uint32_t tablespaceIndex = 0;
    std::uint32_t indexTablespaceIndex = 0;
    std::uint32_t longTablespaceIndex = 0;
    std::uint32_t columnCount = 0;
    std::uint32_t unused = 0;
    std::uint32_t indexCount = 0;
    std::uint8_t flag2 = '0';          // from "07.01.0"
    std::int64_t activeBlocks = 0;     // from "08.01.0"; 64 bits from "09.00.0"
    std::uint32_t columnGroupCount = 0;  // from "08.01.0"
    std::int32_t extraInteger = 0;     // from "09.01.0"
    double extended1 = 0;              // length word 136 only
    double extended2 = 0;
    std::int16_t extendedShort = 0;
    std::uint32_t extendedTextIndex = 0;
};

// Column group record: only the member count is used.
struct sqlnx_column_group_rec_type {
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::int64_t value3 = 0;
    std::uint16_t memberCount = 0;
    std::int32_t value4 = 0;
    std::int32_t value5 = 0;
};

// Column statistics record. A column without statistics uses it as
// constructed: every number 0 and every string index 0 (the empty string).
struct sqlnx_column_stats_rec_type {
    std::uint32_t typeSchemaIndex = 0;
    std::uint32_t typeNameIndex = 0;
    std::int32_t length = 0;
    std::int16_t scale = 0;
    std::int64_t colcard = 0;  // 32 bits before "09.00.0"
    std::int32_t avgcollen = 0;
    std::int32_t nmostfreq = 0;
    std::int32_t nquantiles = 0;
    std::uint32_t high2keyIndex = 0;
    std::uint32_t low2keyIndex = 0;
    std::int16_t partitionKeySeq = 0;
    std::uint32_t distributionCount = 0;
    std::int16_t subCount = 0;            // after "07.01.0"
    std::int16_t subDelimitedLength = 0;  // after "07.01.0"
};

// One distribution value of a column.
struct sqlnx_column_distribution_rec_type {
    std::uint8_t kind = 0;
    std::int32_t number = 0;
    std::uint32_t valueIndex = 0;
    std::int64_t count = 0;  // 32 bits before "09.00.0"
};

// Index record. The middle block has three layouts: A from "09.07.0", B from
// "09.00.0" up to "09.07.0", C before "09.00.0" (values marked "C: 32" are
// 32 bits there). Fields a version lacks stay 0.
struct sqlnx_index_rec_type {
    std::uint32_t nameIndex = 0;
    std::uint32_t creatorIndex = 0;
    std::uint8_t uniqueRule = 0;
    std::uint8_t referenced = 0;  // flag byte A: the plan uses the index
    std::uint8_t flagB = 0;
    std::uint8_t firstCurve = 0;  // 1: a cluster curve follows the record
    std::int32_t int4 = 0;
    std::int64_t value5 = 0;  // C: 32
    std::int32_t int6 = 0;
    std::int64_t value7 = 0;  // C: 32
    std::int64_t value8 = 0;  // C: 32
    std::int32_t int9 = 0;
    double ratio29 = 0;
    std::uint32_t createTimeIndex = 0;
    std::uint32_t statsTimeIndex = 0;
    std::uint64_t convertedUnique = 0;  // one byte in layout B
    std::int64_t value13 = 0;           // 13 to 16, C: 32
    std::int64_t value14 = 0;
    std::int64_t value15 = 0;
    std::int64_t value16 = 0;
    double ratios17to22[6] = {};  // after "07.01.0"
    std::int64_t value23 = 0;     // 23 to 25: after "07.01.0", 64 bits from "09.00.0"
    std::int64_t value24 = 0;
    std::int64_t value25 = 0;
    std::int32_t int26 = 0;  // from "09.00.0"
    double ratio27 = 0;      // from "09.00.0"
    double ratio28 = 0;      // from "09.00.0"
    std::uint8_t secondCurve = 0;  // from "09.00.0"; 1: a second curve follows
};

// Cluster curve record: the number of points that follow it, each a bare
// sqlnx_cluster_curve_data_type without a record header.
struct sqlnx_cluster_curve_data_rec_type {
    std::int32_t pointCount = 0;
};

// One point of a cluster curve: two unsigned 64-bit values from "09.00.0",
// two signed 32-bit values before (kept widened with their sign).
struct sqlnx_cluster_curve_data_type {
    std::int64_t first = 0;
    std::int64_t second = 0;
};

QLStream& operator>>(QLStream& in, sqlnx_table_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_column_group_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_column_stats_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_column_distribution_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_index_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_cluster_curve_data_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_cluster_curve_data_type& r);

// ---- Object readers ----------------------------------------------------------

// Reads a table record (its header already read; lengthWord is the header's
// length word) and everything that belongs to the table, and stores a new
// Referenced_Table(0, statistics) into *table. The table is handed to the
// plan's owner (PlanOwner) as it is made: the caller links it into the
// graph and never deletes or adopts it. It is stored before its column
// groups, columns and indexes are read; their errors go to a private anchor
// and leave the table with what was read before them. A table record cut
// short by the end of the bytes builds nothing: "SNAPSHOT_CORRUPTED" goes to
// anchor and *table is left as it was.
void create_Table_Object(QLStream& in, Referenced_Table** table, int lengthWord,
                         jdbcCorvaneAnchor& anchor);

// Reads count columns, each a column record, optionally followed by its
// statistics and distribution values, and adds each to table as a
// ReferencedColumn handed to the plan's owner. A header that is not the
// expected one, or the end of the bytes, ends the columns with
// "SNAPSHOT_CORRUPTED" and false; the columns read so far stay. A column
// whose values break off keeps the values read before, and the next column
// is looked for after them. Returns true when all were read whole.
bool setColumns(QLStream& in, Referenced_Table* table, unsigned int count,
                jdbcCorvaneAnchor& anchor);

// Reads count distribution records and appends a new
// ReferencedColumnDistribution for each to values (the caller owns the
// entries). A header that is not the expected one, or the end of the bytes,
// ends them with "SNAPSHOT_CORRUPTED" and false.
bool setColumnDistribution(QLStream& in, unsigned int count, QLSequence& values,
                           jdbcCorvaneAnchor& anchor);

// Reads count indexes, each an index record and its cluster curves, and
// adds each to table as an Explained_Index handed to the plan's owner. A
// header that is not the expected one, or the end of the bytes, ends them
// with "SNAPSHOT_CORRUPTED" and false; an index whose curves break off is
// not added, the indexes before it stay.
bool setIndexes(QLStream& in, Referenced_Table* table, unsigned int count,
                jdbcCorvaneAnchor& anchor);

// Reads a cluster curve record (its header already read) and its points,
// appending each point as a QLPair to points, or discarding it when points is
// null. A negative point count reads no points. False when the bytes end
// before the last point; the points read before stay in the list.
bool readClusterCurve(QLStream& in, QLSequence* points);

// ---- Lock modes ------------------------------------------------------------------

// The scan readers read four lock-mode indexes, one per lock kind, and
// translate each through its table into one numbering shared by all kinds.
inline constexpr short tableLockType[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
inline constexpr short rowLockType[7] = {21, 22, 23, 24, 25, 26, 27};
inline constexpr short blockLockType[7] = {28, 29, 30, 31, 32, 33, 34};
inline constexpr short globalLockType[10] = {35, 36, 37, 38, 39, 40, 41, 42, 43, 44};

// The lock mode of an index into one of the tables above. −1 (no lock) stays
// −1. An index outside the table names no lock mode known here and is never
// looked up: it also becomes −1, shown as no lock.
inline constexpr short kNoLock = -1;
template <std::size_t N>
constexpr short translateLockMode(const short (&table)[N], short index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) return kNoLock;
    return table[index];
}
inline constexpr short tableLockMode(short index) { return translateLockMode(tableLockType, index); }
inline constexpr short rowLockMode(short index) { return translateLockMode(rowLockType, index); }
inline constexpr short blockLockMode(short index) { return translateLockMode(blockLockType, index); }
inline constexpr short globalLockMode(short index) {
    return translateLockMode(globalLockType, index);
}
