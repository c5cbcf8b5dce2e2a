/*
 * Decodes the small fixed records that the operator readers share, reads and checks record
 * headers, and builds plan payloads from decoded argument records. Each record reader pulls fields
 * in stream order into locals of the types the stream's operators take, then copies them into the
 * record's fixed-width fields. Every header check goes through readRecordHeader: required headers
 * report damage to the anchor with an expectedRecord reason, while readOptionalHeader rewinds with
 * giveBackHeader so the next reader meets the same header. The run functions hand readArgumentRun
 * a lambda that builds each payload with a make* function and appends it to the caller's sequence.
 */
#include "stream/FramingRecords.h"

#include "model/OperatorRecords.h"
#include "model/PlanOwner.h"
#include "stream/SnapshotDamage.h"

// ---- Small fixed records --------------------------------------------------------------

QLStream& operator>>(QLStream& in, sqlnx_op_properties_rec_type& r) {
    // The four counter bytes are read through unsigned char locals seeded from the record, so the
    // field values are copied back only after the stream has read all of them.
    unsigned char c0 = r.counters[0], c1 = r.counters[1], c2 = r.counters[2], c3 = r.counters[3];
    in >> c0 >> c1 >> c2 >> c3;
    r.counters[0] = c0;
    r.counters[1] = c1;
    r.counters[2] = c2;
    r.counters[3] = c3;
    in >> r.cardinality >> r.estimate1 >> r.estimate2;
    // The seven unused words are still read one by one, because skipping them would shift int5 and
    // every later record by 28 bytes.
    for (std::uint32_t& value : r.unused) {
        unsigned int v = value;
        in >> v;
        value = v;
    }
    unsigned int int5 = r.int5;
    in >> int5;
    r.int5 = int5;
    return in;
}

// Fields are read in the order short, int, unsigned int, which must match the stream layout
// exactly.
QLStream& operator>>(QLStream& in, sqlnx_pe_properties_rec_type& r) {
    short short1 = r.short1;
    int nodeCount = r.nodeCount;
    unsigned int nodesList = r.nodesListIndex;
    in >> short1 >> nodeCount >> nodesList;
    r.short1 = short1;
    r.nodeCount = nodeCount;
    r.nodesListIndex = nodesList;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_dj_properties_rec_type& r) {
    // Doubles have a matching stream operator, so the six values are read straight into the array
    // in order.
    for (double& value : r.values) in >> value;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_buff_used_rec_type& r) {
    int value1 = r.value1, value2 = r.value2;
    in >> value1 >> value2;
    r.value1 = value1;
    r.value2 = value2;
    return in;
}

// Selectivity sits between the two integer fields in the stream, so it is read directly in that
// position.
QLStream& operator>>(QLStream& in, sqlnx_predicate_rec_type& r) {
    unsigned int number = r.number, text = r.textIndex;
    in >> number >> r.selectivity >> text;
    r.number = number;
    r.textIndex = text;
    return in;
}

// This is the longest fixed record: eleven fields read in one chain, including a single character
// byte in the middle, so any change to one width moves every field after it.
QLStream& operator>>(QLStream& in, sqlnx_key_predicate_rec_type& r) {
    unsigned short unused = r.unused;
    short number = r.number;
    unsigned int column = r.columnIndex, table = r.tableIndex, schema = r.schemaIndex;
    unsigned char character = r.character;
    unsigned int secondName = r.secondNameIndex, secondSchema = r.secondSchemaIndex;
    int value2 = r.value2;
    unsigned int text = r.textIndex;
    in >> unused >> number >> column >> table >> schema >> character >> secondName >>
        secondSchema >> value2 >> r.selectivity >> text;
    r.unused = unused;
    r.number = number;
    r.columnIndex = column;
    r.tableIndex = table;
    r.schemaIndex = schema;
    r.character = character;
    r.secondNameIndex = secondName;
    r.secondSchemaIndex = secondSchema;
    r.value2 = value2;
    r.textIndex = text;
    return in;
}

namespace {

// Shared by the XID and XPath records, which have the same two-word layout; any record type with
// first and second members can use it.
template <class PairRecord>
QLStream& readPair(QLStream& in, PairRecord& r) {
    unsigned int first = r.first, second = r.second;
    in >> first >> second;
    r.first = first;
    r.second = second;
    return in;
}

}  // namespace

QLStream& operator>>(QLStream& in, sqlnx_xid_rec_type& r) { return readPair(in, r); }
QLStream& operator>>(QLStream& in, sqlnx_xpath_rec_type& r) { return readPair(in, r); }

// ---- Values whose width the layout decides ----------------------------------------------

void readWideOrNarrow(QLStream& in, std::int64_t& value, bool wide) {
    // Narrow values go through int, and the assignment widens them with their sign, so a stored
    // 32-bit -1 becomes -1, not 4294967295.
    if (wide) {
        long v = value;
        in >> v;
        value = v;
    } else {
        int narrow = static_cast<int>(value);
        in >> narrow;
        value = narrow;
    }
}

long readWideValue(QLStream& in, bool wide) {
    // Starts at 0, so when the bytes end first the result is 0.
    std::int64_t value = 0;
    readWideOrNarrow(in, value, wide);
    return value;
}

// ---- Failures ----------------------------------------------------------------------------

std::string endsInside(std::uint16_t type) {
    const std::string name = recordTypeName(type);
    // The article follows the name's first letter: "index record" gives "an index record", and
    // "column record" gives "a column record".
    const bool vowel = std::string("aeiou").find(name[0]) != std::string::npos;
    return (vowel ? "the snapshot ends inside an " : "the snapshot ends inside a ") + name + " (" +
           hexType(type) + ")";
}

std::string expectedRecord(std::uint16_t type, const sqlnx_rec_header& found, bool read,
                           std::uint8_t cls) {
    std::string text = std::string(recordTypeName(type)) + " (" + hexType(type) + ") expected";
    // When no header could be read there is nothing found to describe, so the text just says the
    // snapshot ends.
    if (!read) return text + ", the snapshot ends";
    // A wrong class is reported with both class and type. For example, expecting 0x2008 but
    // meeting class 2, type 0x1004 gives "..., found class 2, type 0x1004"; a right class with the
    // wrong type names only the type.
    if (found.recordClass != cls) {
        return text + ", found class " + std::to_string(found.recordClass) + ", type " +
               hexType(found.type);
    }
    return text + ", found " + hexType(found.type);
}

// ---- Headers ----------------------------------------------------------------------------

bool readRecordHeader(QLStream& in, sqlnx_rec_header& h) {
    // A stream that has already failed is not read again, so the earlier failure position stays
    // the one reported.
    if (in.failed()) return false;
    // The header is read into a copy, so h changes only when a whole header arrived.
    sqlnx_rec_header read = h;
    in >> read;
    if (in.failed()) return false;
    h = read;
    return true;
}

bool giveBackHeader(QLStream& in, jdbcCorvaneAnchor& anchor) {
    // Moves back exactly one header from the current position, so it is correct only directly
    // after a header read.
    return in.seekg(-static_cast<long>(kRecordHeaderBytes), std::ios_base::cur, anchor);
}

bool readPropertyGroupHeader(QLStream& in, jdbcCorvaneAnchor& anchor) {
    sqlnx_rec_header h;
    const bool read = readRecordHeader(in, h);
    // Only the class byte is checked here; the group's record type is left for the property
    // reader.
    if (!read || h.recordClass != kPropertyClass) {
        // The damage points at the bad header when one was read, or at where the bytes ran out
        // when none was.
        in.damaged(anchor, read ? in.headerAt() : in.failedAt(),
                   expectedRecord(kPropProperties, h, read, kPropertyClass));
        return false;
    }
    return true;
}

bool readArgumentHeader(QLStream& in, std::uint16_t type, jdbcCorvaneAnchor& anchor,
                        sqlnx_rec_header* out) {
    sqlnx_rec_header h;
    const bool read = readRecordHeader(in, h);
    if (!read || h.recordClass != kArgumentClass || h.type != type) {
        in.damaged(anchor, read ? in.headerAt() : in.failedAt(), expectedRecord(type, h, read));
        return false;
    }
    // out is written only on success, so callers can rely on it only when true is returned.
    if (out != nullptr) *out = h;
    return true;
}

bool readOptionalHeader(QLStream& in, std::uint8_t cls, std::uint16_t type,
                        jdbcCorvaneAnchor& anchor, sqlnx_rec_header* out) {
    // At the end of the bytes there is no record, and no header to give back.
    if (in.exhausted()) return false;
    sqlnx_rec_header h;
    // A partial header at the end returns false with no damage recorded here.
    if (!readRecordHeader(in, h)) return false;
    if (h.recordClass == cls && h.type == type) {
        if (out != nullptr) *out = h;
        return true;
    }
    // The rewind puts the stream back at the header's start, so the following required or optional
    // read sees this header.
    giveBackHeader(in, anchor);
    return false;
}

// ---- Counted runs -------------------------------------------------------------------------

bool readPredicateRun(QLStream& in, std::uint32_t count, std::uint16_t type, PredicateSeq& seq,
                      jdbcCorvaneAnchor& anchor) {
    // The lambda captures in so each payload can resolve its string indexes; each record becomes a
    // payload only after it was read whole.
    return readArgumentRun<sqlnx_predicate_rec_type>(
        in, count, type, anchor,
        [&](const sqlnx_predicate_rec_type& r) { seq.addPredicateToSeq(makePredicate(in, r)); });
}

bool readColumnNameRun(QLStream& in, std::uint32_t count, std::uint16_t type, ColNameSeq& seq,
                       jdbcCorvaneAnchor& anchor) {
    return readArgumentRun<sqlnx_column_rec_type>(
        in, count, type, anchor,
        [&](const sqlnx_column_rec_type& r) { seq.addColumnNameToSeq(makeColName(in, r)); });
}

bool readOrderColumnRun(QLStream& in, std::uint32_t count, std::uint16_t type, OrderColSeq& seq,
                        jdbcCorvaneAnchor& anchor) {
    return readArgumentRun<sqlnx_column_rec_type>(
        in, count, type, anchor,
        [&](const sqlnx_column_rec_type& r) { seq.addOrderColToSeq(makeOrderCol(in, r)); });
}

bool readKeyColumnRun(QLStream& in, std::uint32_t count, std::uint16_t type, KeyColSeq& seq,
                      jdbcCorvaneAnchor& anchor) {
    return readArgumentRun<sqlnx_column_rec_type>(
        in, count, type, anchor,
        [&](const sqlnx_column_rec_type& r) { seq.addKeyColToSeq(makeKeyCol(in, r)); });
}

bool readDependencyRun(QLStream& in, std::uint32_t count, std::uint16_t type, DependencySeq& seq,
                       jdbcCorvaneAnchor& anchor) {
    return readArgumentRun<sqlnx_indexname_rec_type>(
        in, count, type, anchor,
        [&](const sqlnx_indexname_rec_type& r) { seq.addDependToSeq(makeDependency(in, r)); });
}

// ---- Objects built from records -------------------------------------------------------

Predicate* makePredicate(const QLStream& in, const sqlnx_predicate_rec_type& r) {
    // The predicate's text is looked up by its string index, and the flat length is passed as 0.
    return planOwned(new Predicate(static_cast<int>(r.number), r.selectivity,
                                   in.string(r.textIndex), 0));
}

ColName* makeColName(const QLStream& in, const sqlnx_column_rec_type& r) {
    return planOwned(new ColName(qualifiedColumnName(in, r)));
}

OrderCol* makeOrderCol(const QLStream& in, const sqlnx_column_rec_type& r) {
    const DString name = qualifiedColumnName(in, r);
    // The column number and direction byte come straight from the record; the name is built from
    // the record's string indexes.
    return planOwned(new OrderCol(r.columnNumber, &name, r.direction));
}

KeyCol* makeKeyCol(const QLStream& in, const sqlnx_column_rec_type& r) {
    return planOwned(new KeyCol(r.columnNumber, newQualifiedColumnName(in, r), 0));
}

Dependency* makeDependency(const QLStream& in, const sqlnx_indexname_rec_type& r) {
    // Both texts are created fresh from the record's two string indexes, as the first and second
    // texts in that order.
    return planOwned(
        new Dependency(in.newString(r.firstIndex), in.newString(r.secondIndex), 0));
}
