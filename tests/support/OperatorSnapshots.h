// Helpers that write operator records with the snapshot builder, and a
// runner that opens the result as a reader positioned at the first operator
// record.
//
//   snap::SnapshotBuilder b(snap::Order::Big);
//   snap::simpleOperator(b, 0x1B, 2);          // UNION with two inputs
//   snap::simpleOperator(b, 0x1A, 0);          // IXAND
//   snap::operatorRecord(b, 0x08, 0, b.values().u32(1));  // UNIQUE, 1 key column
//   snap::propertyGroup(b);
//   snap::argumentRecord(b, 0x2008, snap::columnRecord(b, {3, "C1", "T1", "ADMIN"}));
//   snap::OperatorStream run(b);
//   read_union_op(*run.in, &op, &inputs, run.anchor);
//
// Record bodies follow the snapshot's version (b.header.version): the
// column and key records carry 16-bit numbers before "09.00.0".
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/PlanOwner.h"
#include "model/QLSequence.h"
#include "platform/DString.h"
#include "stream/QLStream.h"
#include "stream/QLStreamBuf.h"
#include "support/SnapshotBuilder.h"

namespace snap {

inline constexpr std::uint8_t kPropertyClass = 2;  // property record and its sub-records
inline constexpr std::uint8_t kArgumentClass = 3;  // argument records

// ---- Property group ------------------------------------------------------------

// Values of a property group. The defaults are distinct so that a test can
// tell which field went where.
struct PropertyValues {
    std::uint8_t counters[4] = {1, 2, 3, 4};
    float cardinality = 250.0f;
    float estimate1 = 0.5f;
    float estimate2 = 0.25f;
    std::uint32_t int5 = 9;
    float cost[7] = {100.0f, 20.0f, 80.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    // Written as a class-2 0x100B record after the cost record (machine
    // classes "CU" and "CS" require it, all others must not have it).
    std::optional<std::pair<float, float>> extraCost;
};

// The body of the property record (63 bytes with tags).
Values propertyRecordBody(const SnapshotBuilder& b, const PropertyValues& v = {});
// The seven cost values (35 bytes with tags).
Values costRecordBody(const SnapshotBuilder& b, const PropertyValues& v = {});

// A whole property group without sub-records: class-2 header of type 0x1001
// with the property record, class-2 header of type 0x100A with the cost
// record, and the extra cost record when v.extraCost is set. Sub-records
// may follow with propertySubRecord().
void propertyGroup(SnapshotBuilder& b, const PropertyValues& v = {});

// A class-2 sub-record of the property group: header then body. The length
// word is 16 + the body's packed length unless given.
void propertySubRecord(SnapshotBuilder& b, std::uint16_t type, const Values& body,
                       std::optional<std::uint32_t> lengthWord = std::nullopt);

// A class-3 argument record: header then body.
void argumentRecord(SnapshotBuilder& b, std::uint16_t type, const Values& body);

// ---- Small record bodies ---------------------------------------------------------
// Strings are interned with b.str(); "" is string index 0.

// Table name: name, then creator.
Values tableNameRecord(SnapshotBuilder& b, const std::string& name, const std::string& creator);

struct ColumnSpec {
    std::int32_t number = 0;
    std::string column;
    std::string table;
    std::string schema;
    std::uint8_t direction = 'A';  // order columns
    std::uint8_t statsPresent = 0;
};
// Column record: number (16 bits before "09.00.0"), column, table, schema,
// direction byte, statistics-present byte.
Values columnRecord(SnapshotBuilder& b, const ColumnSpec& c);

// Key record: key column number and column number (16 bits before
// "09.00.0"), then column, table and schema.
Values keyRecord(SnapshotBuilder& b, std::uint32_t keyColNum, std::int32_t colNumber,
                 const std::string& column, const std::string& table, const std::string& schema);

// Index name: two strings in stream order.
Values indexNameRecord(SnapshotBuilder& b, const std::string& first, const std::string& second);

// Predicate: number, selectivity, text.
Values predicateRecord(SnapshotBuilder& b, std::uint32_t number, double selectivity,
                       const std::string& text);

// PE record: short, node count, node list text.
Values peRecord(SnapshotBuilder& b, std::int16_t short1, std::int32_t nodeCount,
                const std::string& nodesList);

// DJ record: six doubles.
Values djRecord(const SnapshotBuilder& b, const double (&values)[6]);

// Buffer used: two integers.
Values bufferUsedRecord(const SnapshotBuilder& b, std::int32_t value1, std::int32_t value2);

// ---- Operator records --------------------------------------------------------------

struct OperatorOptions {
    std::uint8_t kind = 0;  // TEMP: 0 definition, 1 reference
    std::uint32_t id1 = 0;  // TEMP: the shared-result identifier
    std::optional<std::uint32_t> lengthWord;  // default: 16 + 4 + packed(fixed)
};

// An operator record header, its input count and its fixed arguments; the
// property group and argument records are the caller's to add. The default
// length word is that of the fields written, so the newest layout of a
// reader is chosen when `fixed` holds the newest layout's fields.
void operatorRecord(SnapshotBuilder& b, std::uint16_t type, std::uint32_t inputs,
                    const Values& fixed, const OperatorOptions& o = {});
void operatorRecord(SnapshotBuilder& b, std::uint16_t type, std::uint32_t inputs,
                    const OperatorOptions& o = {});

// An operator without fixed arguments and argument records (UNION 0x1B,
// IXAND 0x1A, XANDOR 0x18): record header, input count, property group.
void simpleOperator(SnapshotBuilder& b, std::uint16_t type, std::uint32_t inputs,
                    const PropertyValues& v = {}, const OperatorOptions& o = {});

// A TEMP reference (kind 1) to the definition registered under id.
void tempReference(SnapshotBuilder& b, std::uint32_t id);

// ---- Reading -------------------------------------------------------------------------

// Runs the reader set-up over the builder's bytes (header, strings,
// statement-wide records) under a plan owner of its own, leaving `in` at the
// first operator record. The objects the build adopts are released when the
// runner is destroyed.
struct OperatorStream {
    explicit OperatorStream(SnapshotBuilder& b);
    explicit OperatorStream(std::vector<std::uint8_t> snapshot);
    ~OperatorStream();
    OperatorStream(const OperatorStream&) = delete;
    OperatorStream& operator=(const OperatorStream&) = delete;

    std::vector<std::uint8_t> bytes;
    QLStreamBuf buf;
    std::iostream io;
    PlanOwner owner;
    PlanOwner::Scope scope;
    jdbcCorvaneAnchor anchor;
    QLSequence functions, tablespaces, bufferpools;
    int dbHeap = 0;
    double commSpeed = 0;
    DString machineClass;
    int queryDegree = 0;
    char headerFlag = 0;
    std::unique_ptr<QLStream> in;
};

}  // namespace snap
