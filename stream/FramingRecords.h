// What every operator record has in common: record classes and types, the
// small fixed records that several readers share, and the framing helpers
// the operator readers are built from.
//
// An operator record, in stream order:
//   record header (read by the walk) | u32 input count | fixed arguments |
//   class-2 header + property group (PropertyReaders.h) |
//   class-3 argument records (counted runs, optional records)
// and then the records of its inputs, read by the walk.
//
// A typical reader:
//
//   unsigned int count = 0;
//   in >> *inputs >> ... >> count;                     // fixed arguments
//   Operator_Property* property = readOperatorProperties(in, anchor);
//   if (property == nullptr) return;                   // anchor already set
//   auto columns = std::make_unique<ColNameSeq>();
//   if (!readColumnNameRun(in, count, kArgColumn, *columns, anchor)) {
//       delete property;                                // nothing leaks
//       return;
//   }
//   *out = new UNIQUE_OP(*inputs, property, property->getCost(), columns.release());
//
// Ownership: the payloads these helpers build (Predicate, ColName, OrderCol,
// KeyCol, Dependency) are handed to the plan's owner (planOwned) as they are
// made, because sequences never own their payloads. The sequences, the
// property and the texts that a reader passes to its operator belong to the
// operator once it is constructed; before that, the reader deletes them on
// its failure paths. The operator a reader stores into *out is adopted by
// the walk (graph/Walk.cpp), never by the reader.
//
// Every helper that meets corruption records "SNAPSHOT_CORRUPTED" in the
// anchor, with where and why (QLStream::damaged, stream/SnapshotDamage.h),
// and returns false; a read that runs past the end of the bytes counts as
// corruption. A reader that gets false returns at once.
#pragma once

#include <cstdint>
#include <string>

#include "model/QLSequence.h"
#include "stream/NameRecords.h"
#include "stream/QLStream.h"
#include "stream/SetupRecords.h"

class Predicate;
class OrderCol;
class KeyCol;
class Dependency;

// ---- Classes and types ----------------------------------------------------------

inline constexpr std::uint8_t kPropertyClass = 2;  // property record and its sub-records
inline constexpr std::uint8_t kArgumentClass = 3;  // argument records

// Operator record types (the walk dispatches on them).
enum : std::uint16_t {
    kOpScan = 0x01,
    kOpNlJoin = 0x02,
    kOpMsJoin = 0x03,
    kOpFilter = 0x04,
    kOpFetch = 0x05,
    kOpInsert = 0x06,
    kOpReturn = 0x07,
    kOpUnique = 0x08,
    kOpTQueue = 0x09,
    kOpHsJoin = 0x0A,
    kOpRQuery = 0x0B,
    kOpEIScan = 0x0C,
    kOpRpd = 0x0E,
    kOpIScan = 0x10,
    kOpSort = 0x11,
    kOpXScan = 0x12,
    kOpDelete = 0x13,
    kOpTemp = 0x14,
    kOpMate = 0x15,
    kOpPipe = 0x16,
    kOpUpdate = 0x17,
    kOpXAndOr = 0x18,
    kOpGroupBy = 0x19,
    kOpIxa = 0x1A,
    kOpUnion = 0x1B,
    kOpIoa = 0x1C,
    kOpShip = 0x1E,
    kOpXIScan = 0x20,
};

// Property group record types (class 2).
enum : std::uint16_t {
    kPropProperties = 0x1001,  // opens the group; skipped when met again
    kPropTableName = 0x1002,
    kPropColumn = 0x1003,
    kPropPredicate = 0x1004,
    kPropOrderColumn = 0x1005,
    kPropKey = 0x1006,
    kPropIndexName = 0x1007,
    kPropColumn2 = 0x1008,
    kPropBufferUsed = 0x1009,
    kPropCost = 0x100A,       // must follow the property record; skipped when met again
    kPropExtraCost = 0x100B,  // machine classes "CU" and "CS"; skipped when met again
    kPropPE = 0x100C,
    kPropDJ = 0x100D,
};

// Argument record types (class 3).
enum : std::uint16_t {
    kArgTargetTable = 0x2006,    // sqlnx_tablename_rec_type
    kArgColumn = 0x2008,         // sqlnx_column_rec_type
    kArgPredicate1 = 0x2009,     // sqlnx_predicate_rec_type
    kArgPredicate2 = 0x200A,     // sqlnx_predicate_rec_type
    kArgStartKey = 0x200B,       // sqlnx_key_predicate_rec_type
    kArgStopKey = 0x200C,        // sqlnx_key_predicate_rec_type
    kArgJoinPredicate = 0x200D,  // sqlnx_predicate_rec_type
    kArgOrderColumn1 = 0x200E,   // sqlnx_column_rec_type
    kArgOrderColumn2 = 0x200F,   // sqlnx_column_rec_type
    kArgTable = 0x2010,          // table record (create_Table_Object)
    kArgDependency = 0x2011,     // sqlnx_indexname_rec_type
    kArgFilterPredicate = 0x2012,  // sqlnx_predicate_rec_type
    kArgTableFunction = 0x2013,  // table-function record
    kArgClusterCurve = 0x2015,   // cluster curve and its points
    kArgSortColumn = 0x2017,     // sqlnx_column_rec_type
    kArgTrailingTable = 0x2018,  // table record (create_Table_Object)
    kArgPredicate3 = 0x2019,     // sqlnx_predicate_rec_type
    kArgXPath = 0x201C,          // sqlnx_xpath_rec_type
    kArgXid = 0x201D,            // sqlnx_xid_rec_type
};

// ---- Small fixed records ------------------------------------------------------------
// Read field by field in stream order; string fields are string indexes.

// The property record body (63 bytes).
struct sqlnx_op_properties_rec_type {
    std::uint8_t counters[4] = {};  // int1 to int4 of Operator_Property
    float cardinality = 0;
    float estimate1 = 0;            // float1
    float estimate2 = 0;            // float2
    std::uint32_t unused[7] = {};
    std::uint32_t int5 = 0;
};

// Node count and node list (13 bytes).
struct sqlnx_pe_properties_rec_type {
    std::int16_t short1 = 0;
    std::int32_t nodeCount = 0;
    std::uint32_t nodesListIndex = 0;
};

// Six doubles (54 bytes); the cost keeps the third and the sixth.
struct sqlnx_dj_properties_rec_type {
    double values[6] = {};
};

// Buffer pool used (10 bytes): the two arguments of BufferPoolUsed.
struct sqlnx_buff_used_rec_type {
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

// A predicate (19 bytes).
struct sqlnx_predicate_rec_type {
    std::uint32_t number = 0;
    double selectivity = 0;
    std::uint32_t textIndex = 0;
};

// A start or stop key predicate of an index scan (52 bytes).
struct sqlnx_key_predicate_rec_type {
    std::uint16_t unused = 0;
    std::int16_t number = 0;
    std::uint32_t columnIndex = 0;        // text1: column
    std::uint32_t tableIndex = 0;         // text1: table
    std::uint32_t schemaIndex = 0;        // text1: schema
    std::uint8_t character = 0;           // text4, one character
    std::uint32_t secondNameIndex = 0;    // text2: name
    std::uint32_t secondSchemaIndex = 0;  // text2: schema
    std::int32_t value2 = 0;
    double selectivity = 0;
    std::uint32_t textIndex = 0;          // text3
};

// XML identifier and XPath (10 bytes each): the second is a string index.
struct sqlnx_xid_rec_type {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};
struct sqlnx_xpath_rec_type {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

QLStream& operator>>(QLStream& in, sqlnx_op_properties_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_pe_properties_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_dj_properties_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_buff_used_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_predicate_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_key_predicate_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_xid_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_xpath_rec_type& r);

// ---- Values whose width the layout decides ----------------------------------------------

// A value stored with 64 bits when `wide` (the newest layout, or a version
// from "09.00.0" on), else with 32 bits and widened with its sign. value
// keeps what it held when the bytes end first.
void readWideOrNarrow(QLStream& in, std::int64_t& value, bool wide);
// The same as a result: 0 when the bytes end first.
long readWideValue(QLStream& in, bool wide);

// ---- Failures ----------------------------------------------------------------------------

// Reasons of the usual failures, for QLStream::damaged():
// "the snapshot ends inside a column record (0x2008)", "... an index
// record (0x2005)".
std::string endsInside(std::uint16_t type);
// "column record (0x2008) expected, found 0x2015", or "..., found class 2,
// type 0x1004" when the class byte is wrong, or "..., the snapshot ends"
// when no header could be read.
std::string expectedRecord(std::uint16_t type, const sqlnx_rec_header& found, bool read,
                           std::uint8_t cls = kArgumentClass);

// ---- Headers --------------------------------------------------------------------------

// Reads one record header into h. False when the bytes ended before a whole
// header (h then keeps what it held: pass a fresh one).
bool readRecordHeader(QLStream& in, sqlnx_rec_header& h);

// Gives back the header just read (moves 22 bytes back), so that the next
// reader reads it again. False (and "SNAPSHOT_CORRUPTED") when the move
// would leave the bytes.
bool giveBackHeader(QLStream& in, jdbcCorvaneAnchor& anchor);

// The header after an operator's fixed arguments: it must have class byte
// 2 (it opens the property group). False and "SNAPSHOT_CORRUPTED" otherwise.
// Readers usually call readOperatorProperties (PropertyReaders.h), which
// does this and reads the group.
bool readPropertyGroupHeader(QLStream& in, jdbcCorvaneAnchor& anchor);

// One required argument record header: class 3 and the given type. False
// and "SNAPSHOT_CORRUPTED" otherwise (also when the bytes end). h receives
// the header (its length word, for table records).
bool readArgumentHeader(QLStream& in, std::uint16_t type, jdbcCorvaneAnchor& anchor,
                        sqlnx_rec_header* h = nullptr);

// An optional record: reads a header; true when it has class cls and type
// `type` (the stream then stands after it, h receives it). Otherwise the
// header is given back, the stream stands where it stood before, and the
// result is false: the reader takes its default. At the end of the bytes
// the record is absent too (nothing to give back).
bool readOptionalHeader(QLStream& in, std::uint8_t cls, std::uint16_t type,
                        jdbcCorvaneAnchor& anchor, sqlnx_rec_header* h = nullptr);

// ---- Counted runs ---------------------------------------------------------------------

// Reads `count` argument records of one type: each a header that must have
// class 3 and `type`, then one Record, passed to add(record) in order.
// count 0 reads nothing at all. The first header that does not match, or
// the end of the bytes, ends the run with "SNAPSHOT_CORRUPTED" and false;
// since every record takes at least a header's 22 bytes, a count larger
// than the bytes could hold ends as soon as they run out, and add() is
// never called for a record that was not read whole.
template <class Record, class Add>
bool readArgumentRun(QLStream& in, std::uint32_t count, std::uint16_t type,
                     jdbcCorvaneAnchor& anchor, Add add) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!readArgumentHeader(in, type, anchor)) return false;
        Record record{};
        in >> record;
        if (in.failed()) {
            in.damaged(anchor, in.failedAt(), endsInside(type));
            return false;
        }
        add(record);
    }
    return true;
}

// Runs into the usual sequences; each payload is built with the matching
// make* function below and handed to the plan's owner.
bool readPredicateRun(QLStream& in, std::uint32_t count, std::uint16_t type, PredicateSeq& seq,
                      jdbcCorvaneAnchor& anchor);
bool readColumnNameRun(QLStream& in, std::uint32_t count, std::uint16_t type, ColNameSeq& seq,
                       jdbcCorvaneAnchor& anchor);
bool readOrderColumnRun(QLStream& in, std::uint32_t count, std::uint16_t type, OrderColSeq& seq,
                        jdbcCorvaneAnchor& anchor);
bool readKeyColumnRun(QLStream& in, std::uint32_t count, std::uint16_t type, KeyColSeq& seq,
                      jdbcCorvaneAnchor& anchor);
bool readDependencyRun(QLStream& in, std::uint32_t count, std::uint16_t type, DependencySeq& seq,
                       jdbcCorvaneAnchor& anchor);

// ---- Objects built from records -----------------------------------------------------
// Each returns a new object already handed to the plan's owner: put it in a
// sequence, never delete it.

// Predicate(number, selectivity, text, flatLength 0).
Predicate* makePredicate(const QLStream& in, const sqlnx_predicate_rec_type& r);
// ColName with the qualified column name.
ColName* makeColName(const QLStream& in, const sqlnx_column_rec_type& r);
// OrderCol(column number, qualified name, direction byte).
OrderCol* makeOrderCol(const QLStream& in, const sqlnx_column_rec_type& r);
// KeyCol(column number, new qualified name).
KeyCol* makeKeyCol(const QLStream& in, const sqlnx_column_rec_type& r);
// Dependency(text1 = first string, text2 = second string, flatLength 0).
Dependency* makeDependency(const QLStream& in, const sqlnx_indexname_rec_type& r);
