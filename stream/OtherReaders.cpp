// Readers of the sort, table-queue, temporary-table, grouping, unique,
// filter and "CMPEXP" operators.
//
// Each record: u32 input count, fixed arguments (for the sort, the table
// queue and the temporary table the newest layout is told by the record
// header's length word), the property group, then counted runs of argument
// records in the order the reader lists them.
//
// Until its operator is constructed a reader owns the property and the
// sequences it built and releases them on every failure path; the entries
// of the sequences already belong to the plan's owner. A temporary table is
// registered under its identifier by the walk, not here.
#include <memory>

#include "model/Operator.h"
#include "model/Operators.h"
#include "stream/FramingRecords.h"
#include "stream/OperatorReaders.h"
#include "stream/PropertyReaders.h"
#include "stream/ReaderTrace.h"

namespace {

// Probe identifiers handed to ReaderTrace, one for each reader in this file.
enum : unsigned int {
    kProbeReadSort = 0x1B7000D1u,
    kProbeReadTQueue = 0x1B7000D2u,
    kProbeReadTemp = 0x1B7000D3u,
    kProbeReadGroupBy = 0x1B7000D4u,
    kProbeReadUnique = 0x1B7000D5u,
    kProbeReadFilter = 0x1B7000D6u,
    kProbeReadMate = 0x1B7000D7u,
};

// Length words of the newest record layouts: header (16) and the fields at
// their native widths.
constexpr int kSortNewestLength = 49;    // 16 + 4 + 1 + 1 + 8 + 4 + 2 + 2 + 4 + 2 + 1 + 4
// 16 + 4 + 3 + 6 + 4 + 4 + 4 + 2 = 43; the last 2 bytes are the short that only this layout
// carries.
constexpr int kTQueueNewestLength = 43;  // 16 + 4 + 3 * 1 + 3 * 2 + 4 + 4 + 4 + 2
// 16 + 4 + 3 + 4 + 1 + 4 = 32; the last 1 + 4 bytes are the fourth byte and the value that only
// this layout carries.
constexpr int kTempNewestLength = 32;    // 16 + 4 + 3 * 1 + 4 + 1 + 4

}  // namespace

// Reads the fixed arguments, the property group, a run of order columns and then a run of sort
// column names, and stores a SORT_OP only when every step succeeds.
void read_sort_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                  jdbcCorvaneAnchor& anchor) {
    // Built before any read, so the trace spans every return path of the reader and is given out
    // to look at.
    ReaderTrace trace(kProbeReadSort, out);
    auto orderColumns = std::make_unique<OrderColSeq>();
    auto columns = std::make_unique<ColNameSeq>();

    unsigned char firstByte = 0;
    unsigned char secondByte = 0;
    long rowCount = 0;
    int firstValue = 0;
    unsigned short firstShort = 0;
    unsigned short secondShort = 0;
    unsigned int orderColumnCount = 0;
    unsigned short columnCount = 0;
    unsigned char thirdByte = 0;
    unsigned int lastValue = 0;
    in >> *inputs >> firstByte >> secondByte;
    // Only the 49-byte layout carries an 8-byte row count; any other length word, such as 45 for
    // the same fields with a 4-byte count, reads an int that is widened with sign.
    if (lengthWord == kSortNewestLength) {
        in >> rowCount;
    } else {
        int narrowRowCount = 0;
        in >> narrowRowCount;
        rowCount = narrowRowCount;
    }
    in >> firstValue >> firstShort >> secondShort >> orderColumnCount >> columnCount >>
        thirdByte >> lastValue;

    // A null property means the damage is already recorded in anchor; returning here stores
    // nothing into *out and lets both unique_ptrs free their empty sequences.
    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    // The runs follow the property group in stream order, order columns first; a failing run has
    // already noted the damage.
    if (!readOrderColumnRun(in, orderColumnCount, kArgColumn, *orderColumns, anchor)) return;
    if (!readColumnNameRun(in, columnCount, kArgSortColumn, *columns, anchor)) return;

    // The cost is taken before the call because the constructor's arguments are evaluated in no
    // fixed order, and property.release() could otherwise run first and leave a null pointer to
    // call getCost() on.
    Operator_Cost* cost = property->getCost();
    *out = new SORT_OP(*inputs, property.release(), cost,
                       {.a1 = firstByte,
                        .a2 = secondByte,
                        .a3 = firstShort,
                        .a4 = secondShort,
                        .a5 = columnCount,
                        .a6 = rowCount,
                        .a7 = firstValue,
                        .a8 = thirdByte,
                        .a9 = lastValue,
                        .a10 = orderColumns.release(),
                        .a11 = columns.release(),
                        .a12 = 0.0f});
}

// Reads a table queue: fixed arguments, the property group, then column names before order
// columns, the reverse of the sort's order.
void read_tqueue_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadTQueue, out);
    auto columns = std::make_unique<ColNameSeq>();
    auto orderColumns = std::make_unique<OrderColSeq>();

    unsigned char byte1 = 0, byte2 = 0, byte3 = 0;
    unsigned short short1 = 0, short2 = 0, short3 = 0, short4 = 0;
    int value = 0;
    unsigned int columnCount = 0;
    unsigned int orderColumnCount = 0;
    in >> *inputs >> byte1 >> byte2 >> byte3 >> short1 >> short2 >> short3 >> value >>
        columnCount >> orderColumnCount;
    // Only the 43-byte layout has the fourth short; with any other length word it stays 0 and
    // TQUEUE_OP receives 0 in a10.
    if (lengthWord == kTQueueNewestLength) in >> short4;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    // The column names use kArgSortColumn as in the sort reader, while the order columns use
    // kArgColumn.
    if (!readColumnNameRun(in, columnCount, kArgSortColumn, *columns, anchor)) return;
    if (!readOrderColumnRun(in, orderColumnCount, kArgColumn, *orderColumns, anchor)) return;

    Operator_Cost* cost = property->getCost();
    *out = new TQUEUE_OP(*inputs, property.release(), cost,
                         {.a1 = byte1,
                          .a2 = byte2,
                          .a3 = byte3,
                          .a4 = short1,
                          .a5 = short2,
                          .a6 = short3,
                          .a7 = value,
                          .a8 = columnCount,
                          .a9 = orderColumnCount,
                          .a10 = short4,
                          .a11 = columns.release(),
                          .a12 = orderColumns.release()});
}

// Reads a temporary table: fixed arguments, the property group and one run of column names.
void read_temp_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                  jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadTemp, out);
    auto columns = std::make_unique<ColNameSeq>();

    unsigned char byte1 = 0, byte2 = 0, byte3 = 0, byte4 = 0;
    unsigned int columnCount = 0;
    unsigned int value = 0;
    in >> *inputs >> byte1 >> byte2 >> byte3 >> columnCount;
    // Only the 32-byte layout carries byte4 and value; an older record, e.g. length 27 without
    // those 5 bytes, leaves both at 0.
    if (lengthWord == kTempNewestLength) in >> byte4 >> value;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    // The temporary table's column names are read as kArgColumn records, not as the kArgSortColumn
    // records the sort and the table queue expect.
    if (!readColumnNameRun(in, columnCount, kArgColumn, *columns, anchor)) return;

    Operator_Cost* cost = property->getCost();
    *out = new TEMP_OP(
        *inputs, property.release(), cost,
        {.a1 = byte1, .a2 = byte2, .a3 = byte3, .a4 = byte4, .a5 = value, .a6 = columns.release()});
}

// Reads a grouping operator: key columns come before dependencies, in the same order as their
// counts in the fixed arguments.
void read_groupby_op(QLStream& in, Operator** out, unsigned int* inputs,
                     jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadGroupBy, out);
    auto keyColumns = std::make_unique<KeyColSeq>();
    auto dependencies = std::make_unique<DependencySeq>();

    unsigned char byte1 = 0, byte2 = 0;
    unsigned short value = 0;
    unsigned int keyColumnCount = 0;
    unsigned int dependencyCount = 0;
    in >> *inputs >> byte1 >> byte2 >> value >> keyColumnCount >> dependencyCount;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readKeyColumnRun(in, keyColumnCount, kArgColumn, *keyColumns, anchor)) return;
    if (!readDependencyRun(in, dependencyCount, kArgDependency, *dependencies, anchor)) return;

    // keyColumnCount is stored as read from the fixed arguments, next to the sequence that the run
    // filled.
    Operator_Cost* cost = property->getCost();
    *out = new GROUP_OP(*inputs, property.release(), cost,
                        {.a1 = keyColumnCount,
                         .a2 = byte1,
                         .a3 = byte2,
                         .a4 = value,
                         .a5 = dependencies.release(),
                         .a6 = keyColumns.release()});
}

// Reads a unique operator: the input count, one key-column count, the property group and the run
// of key columns.
void read_unique_op(QLStream& in, Operator** out, unsigned int* inputs,
                    jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadUnique, out);
    auto keyColumns = std::make_unique<KeyColSeq>();

    unsigned int keyColumnCount = 0;
    in >> *inputs >> keyColumnCount;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readKeyColumnRun(in, keyColumnCount, kArgColumn, *keyColumns, anchor)) return;

    Operator_Cost* cost = property->getCost();
    *out = new UNIQUE_OP(*inputs, property.release(), cost, keyColumns.release());
}

// Reads a filter: residual predicates as kArgPredicate2 records, then filter predicates as
// kArgFilterPredicate records.
void read_filter_op(QLStream& in, Operator** out, unsigned int* inputs,
                    jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadFilter, out);
    auto residualPredicates = std::make_unique<PredicateSeq>();
    auto filterPredicates = std::make_unique<PredicateSeq>();

    unsigned int residualCount = 0;
    unsigned int filterCount = 0;
    in >> *inputs >> residualCount >> filterCount;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readPredicateRun(in, residualCount, kArgPredicate2, *residualPredicates, anchor)) {
        return;
    }
    // If this second run fails, both predicate sequences are freed on return, including the
    // residual one that was already filled.
    if (!readPredicateRun(in, filterCount, kArgFilterPredicate, *filterPredicates, anchor)) {
        return;
    }

    Operator_Cost* cost = property->getCost();
    *out = new FILTER_OP(*inputs, property.release(), cost,
                         {.a1 = residualPredicates.release(), .a2 = filterPredicates.release()});
}

// Reads the input count and a dependency count, then the property group and the run of
// dependencies.
void read_mate_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadMate, out);
    auto dependencies = std::make_unique<DependencySeq>();

    unsigned int dependencyCount = 0;
    in >> *inputs >> dependencyCount;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readDependencyRun(in, dependencyCount, kArgDependency, *dependencies, anchor)) return;

    // As in the other readers, the cost pointer is fetched before the property is released into
    // MATE_OP.
    Operator_Cost* cost = property->getCost();
    *out = new MATE_OP(*inputs, property.release(), cost, dependencies.release());
}
