// Readers of the join operators: nested-loop, merge and hash joins.
//
// Each record: u32 input count, fixed arguments (the newest layout is told
// by the record header's length word), the property group, then counted
// runs of argument records. The joins build no operand nodes; their inputs
// follow and are read by the walk.
//
// Until its operator is constructed a reader owns the property and the
// sequences it built and releases them on every failure path; the entries
// of the sequences already belong to the plan's owner.
#include <memory>

#include "model/Operator.h"
#include "model/Operators.h"
#include "stream/FramingRecords.h"
#include "stream/OperatorReaders.h"
#include "stream/PropertyReaders.h"
#include "stream/ReaderTrace.h"

namespace {

enum : unsigned int {
    kProbeReadNlJoin = 0x1B7000C1u,
    kProbeReadMsJoin = 0x1B7000C2u,
    kProbeReadHsJoin = 0x1B7000C3u,
};

// Length words of the newest record layouts: header (16) and the fields at
// their native widths.
constexpr int kNlJoinNewestLength = 47;  // 16 + 4 + 1 + 2 + 8 + 8 + 4 + 4
constexpr int kMsJoinNewestLength = 47;  // 16 + 4 + 1 + 2 + 5 * 4 + 4
constexpr int kHsJoinNewestLength = 39;  // 16 + 4 + 1 + 2 + 4 + 4 + 4 + 4

}  // namespace

void read_nljoin_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadNlJoin, out);
    auto joinPredicates = std::make_unique<PredicateSeq>();
    auto dependencies = std::make_unique<DependencySeq>();

    const bool newest = lengthWord == kNlJoinNewestLength;
    unsigned char firstByte = 0;
    unsigned short firstShort = 0;
    unsigned int joinPredicateCount = 0;
    unsigned int dependencyCount = 0;
    in >> *inputs >> firstByte >> firstShort;
    const long firstValue = readWideValue(in, newest);
    const long secondValue = readWideValue(in, newest);
    in >> joinPredicateCount >> dependencyCount;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readPredicateRun(in, joinPredicateCount, kArgJoinPredicate, *joinPredicates, anchor)) {
        return;
    }
    if (!readDependencyRun(in, dependencyCount, kArgDependency, *dependencies, anchor)) return;

    Operator_Cost* cost = property->getCost();
    *out = new NLJN_OP(*inputs, property.release(), cost,
                       {.a1 = dependencies.release(),
                        .a2 = firstByte,
                        .a3 = joinPredicates.release(),
                        .a4 = firstShort,
                        .a5 = firstValue,
                        .a6 = secondValue});
}

void read_msjoin_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadMsJoin, out);
    auto residualPredicates = std::make_unique<PredicateSeq>();
    auto joinPredicates = std::make_unique<PredicateSeq>();
    auto firstOrderColumns = std::make_unique<OrderColSeq>();
    auto secondOrderColumns = std::make_unique<OrderColSeq>();
    auto dependencies = std::make_unique<DependencySeq>();

    // The counts come in a different order from the runs they announce.
    unsigned char firstByte = 0;
    unsigned short firstShort = 0;
    unsigned int joinPredicateCount = 0;
    unsigned int firstOrderCount = 0;
    unsigned int secondOrderCount = 0;
    unsigned int residualPredicateCount = 0;
    unsigned int dependencyCount = 0;
    unsigned int lastValue = 0;
    in >> *inputs >> firstByte >> firstShort >> joinPredicateCount >> firstOrderCount >>
        secondOrderCount >> residualPredicateCount >> dependencyCount;
    if (lengthWord == kMsJoinNewestLength) in >> lastValue;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readOrderColumnRun(in, firstOrderCount, kArgOrderColumn1, *firstOrderColumns, anchor)) {
        return;
    }
    if (!readOrderColumnRun(in, secondOrderCount, kArgOrderColumn2, *secondOrderColumns,
                            anchor)) {
        return;
    }
    if (!readPredicateRun(in, joinPredicateCount, kArgJoinPredicate, *joinPredicates, anchor)) {
        return;
    }
    if (!readPredicateRun(in, residualPredicateCount, kArgPredicate2, *residualPredicates,
                          anchor)) {
        return;
    }
    if (!readDependencyRun(in, dependencyCount, kArgDependency, *dependencies, anchor)) return;

    Operator_Cost* cost = property->getCost();
    *out = new MSJN_OP(*inputs, property.release(), cost,
                       {.a1 = residualPredicates.release(),
                        .a2 = joinPredicates.release(),
                        .a3 = firstOrderColumns.release(),
                        .a4 = secondOrderColumns.release(),
                        .a5 = dependencies.release(),
                        .a6 = firstByte,
                        .a7 = firstShort,
                        .a8 = lastValue});
}

void read_hsjoin_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor) {
    ReaderTrace trace(kProbeReadHsJoin, out);
    auto joinPredicates = std::make_unique<PredicateSeq>();
    auto residualPredicates = std::make_unique<PredicateSeq>();

    unsigned char firstByte = 0;
    unsigned short firstShort = 0;
    unsigned int firstValue = 0;
    unsigned int joinPredicateCount = 0;
    unsigned int residualPredicateCount = 0;
    unsigned int lastValue = 0;
    in >> *inputs >> firstByte >> firstShort >> firstValue >> joinPredicateCount >>
        residualPredicateCount;
    if (lengthWord == kHsJoinNewestLength) in >> lastValue;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    if (!readPredicateRun(in, joinPredicateCount, kArgJoinPredicate, *joinPredicates, anchor)) {
        return;
    }
    if (!readPredicateRun(in, residualPredicateCount, kArgPredicate2, *residualPredicates,
                          anchor)) {
        return;
    }

    // The operator takes the value before the short: the reverse of the
    // stream order.
    Operator_Cost* cost = property->getCost();
    *out = new HSJN_OP(*inputs, property.release(), cost,
                       {.a1 = joinPredicates.release(),
                        .a2 = residualPredicates.release(),
                        .a3 = firstByte,
                        .a4 = firstValue,
                        .a5 = firstShort,
                        .a6 = lastValue});
}
