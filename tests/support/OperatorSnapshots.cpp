/*
 * Builds operator records and their bodies into a SnapshotBuilder, then opens the built bytes as a
 * QLStream for reading. Each writer hands b.record() a RecordHeader whose cls tells the record
 * family apart: kPropertyClass for the property group and its sub-records, kArgumentClass for
 * argument records, 0 for operator records. Body helpers start from b.values() and write each
 * string as the u32 that b.str() returns for it. Column and key bodies pick their number width
 * from b.header.version, so the version must be set before they are built.
 */
#include "support/OperatorSnapshots.h"

namespace snap {

namespace {

// Column and key records carry 16-bit numbers before this version; the
// version texts have fixed width, so byte order is version order.
bool narrowNumbers(const SnapshotBuilder& b) { return b.header.version < std::string("09.00.0"); }

}  // namespace

Values propertyRecordBody(const SnapshotBuilder& b, const PropertyValues& v) {
    Values body = b.values();
    for (std::uint8_t c : v.counters) body.u8(c);
    body.f32(v.cardinality).f32(v.estimate1).f32(v.estimate2);
    // Seven fixed words 1000 through 1006, not taken from v, written between the estimates and
    // int5.
    for (int i = 0; i < 7; ++i) body.u32(1000u + static_cast<std::uint32_t>(i));
    body.u32(v.int5);
    return body;
}

Values costRecordBody(const SnapshotBuilder& b, const PropertyValues& v) {
    Values body = b.values();
    for (float c : v.cost) body.f32(c);
    return body;
}

// The order is fixed: property record, then cost record, then the 0x100B pair only when
// v.extraCost holds a value.
void propertyGroup(SnapshotBuilder& b, const PropertyValues& v) {
    propertySubRecord(b, 0x1001, propertyRecordBody(b, v));
    propertySubRecord(b, 0x100A, costRecordBody(b, v));
    if (v.extraCost) {
        propertySubRecord(b, 0x100B, b.values().f32(v.extraCost->first).f32(v.extraCost->second));
    }
}

void propertySubRecord(SnapshotBuilder& b, std::uint16_t type, const Values& body,
                       std::optional<std::uint32_t> lengthWord) {
    // A nullopt lengthWord is passed on as is, leaving the header's own default in force.
    RecordHeader h;
    h.cls = kPropertyClass;
    h.type = type;
    h.lengthWord = lengthWord;
    b.record(h, body);
}

void argumentRecord(SnapshotBuilder& b, std::uint16_t type, const Values& body) {
    RecordHeader h;
    h.cls = kArgumentClass;
    h.type = type;
    b.record(h, body);
}

Values tableNameRecord(SnapshotBuilder& b, const std::string& name, const std::string& creator) {
    return b.values().u32(b.str(name)).u32(b.str(creator));
}

Values columnRecord(SnapshotBuilder& b, const ColumnSpec& c) {
    Values body = b.values();
    // Before "09.00.0" the number is cast to 16 bits, so a value outside the int16 range keeps
    // only its low 16 bits; from that version on it is a full i32.
    if (narrowNumbers(b)) {
        body.i16(static_cast<std::int16_t>(c.number));
    } else {
        body.i32(c.number);
    }
    body.u32(b.str(c.column)).u32(b.str(c.table)).u32(b.str(c.schema));
    body.u8(c.direction).u8(c.statsPresent);
    return body;
}

Values keyRecord(SnapshotBuilder& b, std::uint32_t keyColNum, std::int32_t colNumber,
                 const std::string& column, const std::string& table, const std::string& schema) {
    Values body = b.values();
    // Both numbers shrink together: keyColNum 70000 would be written as 4464 in the narrow layout.
    if (narrowNumbers(b)) {
        body.u16(static_cast<std::uint16_t>(keyColNum)).i16(static_cast<std::int16_t>(colNumber));
    } else {
        body.u32(keyColNum).i32(colNumber);
    }
    body.u32(b.str(column)).u32(b.str(table)).u32(b.str(schema));
    return body;
}

Values indexNameRecord(SnapshotBuilder& b, const std::string& first, const std::string& second) {
    return b.values().u32(b.str(first)).u32(b.str(second));
}

Values predicateRecord(SnapshotBuilder& b, std::uint32_t number, double selectivity,
                       const std::string& text) {
    return b.values().u32(number).f64(selectivity).u32(b.str(text));
}

Values peRecord(SnapshotBuilder& b, std::int16_t short1, std::int32_t nodeCount,
                const std::string& nodesList) {
    return b.values().i16(short1).i32(nodeCount).u32(b.str(nodesList));
}

Values djRecord(const SnapshotBuilder& b, const double (&values)[6]) {
    Values body = b.values();
    for (double v : values) body.f64(v);
    return body;
}

Values bufferUsedRecord(const SnapshotBuilder& b, std::int32_t value1, std::int32_t value2) {
    return b.values().i32(value1).i32(value2);
}

// Body is the input count first, then the caller's fixed arguments appended after it; kind, id1
// and the length word come from o.
void operatorRecord(SnapshotBuilder& b, std::uint16_t type, std::uint32_t inputs,
                    const Values& fixed, const OperatorOptions& o) {
    RecordHeader h;
    h.kind = o.kind;
    h.cls = 0;  // not examined on operator records
    h.type = type;
    h.lengthWord = o.lengthWord;
    h.id1 = o.id1;
    Values body = b.values();
    body.u32(inputs).append(fixed);
    b.record(h, body);
}

void operatorRecord(SnapshotBuilder& b, std::uint16_t type, std::uint32_t inputs,
                    const OperatorOptions& o) {
    // Same record with an empty fixed part, so the body is only the input count.
    operatorRecord(b, type, inputs, b.values(), o);
}

// Nothing is written between the operator record and its property group.
void simpleOperator(SnapshotBuilder& b, std::uint16_t type, std::uint32_t inputs,
                    const PropertyValues& v, const OperatorOptions& o) {
    operatorRecord(b, type, inputs, o);
    propertyGroup(b, v);
}

// Body holds only the id of the TEMP definition being referred to.
void tempReference(SnapshotBuilder& b, std::uint32_t id) {
    RecordHeader h;
    h.kind = 1;
    h.cls = 0;
    h.type = 0x14;
    b.record(h, b.values().u32(id));
}

// Delegates with a copy of the builder's bytes, so later writes to b do not reach this stream.
OperatorStream::OperatorStream(SnapshotBuilder& b) : OperatorStream(b.bytes()) {}

// Member order matters here: bytes is moved in first so buf can point at its data, io then wraps
// buf, and scope binds to owner declared before it; in is made last, once every object it is given
// exists.
OperatorStream::OperatorStream(std::vector<std::uint8_t> snapshot)
    : bytes(std::move(snapshot)),
      buf(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size())),
      io(&buf),
      scope(owner) {
    in = std::make_unique<QLStream>(io, functions, tablespaces, bufferpools, &dbHeap, &commSpeed,
                                    &machineClass, &queryDegree, &headerFlag, anchor);
}

// The reader is dropped before the three sequences are emptied, so removeAll runs with no reader
// still holding them.
OperatorStream::~OperatorStream() {
    in.reset();
    functions.removeAll();
    tablespaces.removeAll();
    bufferpools.removeAll();
}

}  // namespace snap
