#include "stream/PropertyReaders.h"

#include <memory>
#include <string>

#include "model/Operator.h"
#include "model/OperatorRecords.h"
#include "model/PlanOwner.h"
#include "platform/DString.h"
#include "stream/SnapshotDamage.h"

namespace {

// Machine classes whose cost record is followed by an extra cost record.
bool hasExtraCostRecord(const QLStream& in) {
    const DBuffer machineClass = DBuffer::fromContents(in.machineClass().contents());
    return machineClass.compare("CU", 2) == 0 || machineClass.compare("CS", 2) == 0;
}

// Reads a header that must be class 2 with the given type; notes the
// damage when it is not.
bool readPropertyHeader(QLStream& in, std::uint16_t type, jdbcCorvaneAnchor& anchor) {
    sqlnx_rec_header h;
    const bool read = readRecordHeader(in, h);
    if (read && h.recordClass == kPropertyClass && h.type == type) return true;
    in.damaged(anchor, read ? in.headerAt() : in.failedAt(),
               expectedRecord(type, h, read, kPropertyClass));
    return false;
}

// Passes over a sub-record whose header has just been read: its length word
// counts from the start of the header, which takes 22 bytes here. A length
// word below that, or one that reaches past the end of the bytes, is corrupt.
bool skipSubRecord(QLStream& in, const sqlnx_rec_header& h, jdbcCorvaneAnchor& anchor) {
    const std::size_t move = h.length >= kRecordHeaderBytes ? h.length - kRecordHeaderBytes : 0;
    if (h.length < kRecordHeaderBytes || move > in.remaining()) {
        in.damaged(anchor, in.headerAt(),
                   std::string(recordTypeName(h.type)) + " (" + hexType(h.type) + ") of " +
                       std::to_string(h.length) + " bytes does not fit the snapshot");
        return false;
    }
    return move == 0 || in.seekg(static_cast<long>(move), std::ios_base::cur, anchor);
}

// The eight lists of a property group, released unless handed to the
// property.
struct PropertyLists {
    std::unique_ptr<TableNameSeq> tableNames = std::make_unique<TableNameSeq>();
    std::unique_ptr<ColNameSeq> columnNames = std::make_unique<ColNameSeq>();
    std::unique_ptr<PredicateSeq> predicates = std::make_unique<PredicateSeq>();
    std::unique_ptr<OrderColSeq> orderColumns = std::make_unique<OrderColSeq>();
    std::unique_ptr<KeyPropSeq> keyProperties = std::make_unique<KeyPropSeq>();
    std::unique_ptr<DependencySeq> dependencies = std::make_unique<DependencySeq>();
    std::unique_ptr<ColNameSeq> columnNames2 = std::make_unique<ColNameSeq>();
    std::unique_ptr<BufferPoolUsedSeq> bufferPoolsUsed = std::make_unique<BufferPoolUsedSeq>();
};

// Values of the PE record; the last one read wins.
struct NodeValues {
    short short1 = 0;
    int numNodes = 0;
    DString nodesList;
};

// Reads the body of one class-2 sub-record of the given type into the lists,
// the node values or the cost. False when the body is cut short by the end
// of the bytes, or a skipped record's length is corrupt.
bool readSubRecord(QLStream& in, const sqlnx_rec_header& h, PropertyLists& lists,
                   NodeValues& nodes, Operator_Cost& cost, jdbcCorvaneAnchor& anchor) {
    switch (h.type) {
        case kPropProperties:
        case kPropCost:
        case kPropExtraCost:
            return skipSubRecord(in, h, anchor);
        case kPropTableName: {
            sqlnx_tablename_rec_type r;
            if (!(in >> r).failed())
                lists.tableNames->addTableNameToSeq(
                    planOwned(new TableName(propertyTableName(in, r))));
            break;
        }
        case kPropColumn:
        case kPropColumn2: {
            sqlnx_column_rec_type r;
            if (!(in >> r).failed()) {
                ColNameSeq& seq = h.type == kPropColumn ? *lists.columnNames : *lists.columnNames2;
                seq.addColumnNameToSeq(makeColName(in, r));
            }
            break;
        }
        case kPropPredicate: {
            sqlnx_predicate_rec_type r;
            if (!(in >> r).failed()) lists.predicates->addPredicateToSeq(makePredicate(in, r));
            break;
        }
        case kPropOrderColumn: {
            sqlnx_column_rec_type r;
            if (!(in >> r).failed()) lists.orderColumns->addOrderColToSeq(makeOrderCol(in, r));
            break;
        }
        case kPropKey: {
            sqlnx_key_rec_type r;
            if (!(in >> r).failed())
                lists.keyProperties->addKeyPropToSeq(
                    planOwned(new KeyProp(r.colNumber, qualifiedKeyName(in, r), r.keyColNum)));
            break;
        }
        case kPropIndexName: {
            sqlnx_indexname_rec_type r;
            if (!(in >> r).failed()) lists.dependencies->addDependToSeq(makeDependency(in, r));
            break;
        }
        case kPropBufferUsed: {
            sqlnx_buff_used_rec_type r;
            if (!(in >> r).failed())
                lists.bufferPoolsUsed->addBufferPoolUsedToSeq(
                    planOwned(new BufferPoolUsed(r.value1, r.value2)));
            break;
        }
        case kPropPE: {
            sqlnx_pe_properties_rec_type r;
            if (!(in >> r).failed()) {
                nodes.short1 = r.short1;
                nodes.numNodes = r.nodeCount;
                nodes.nodesList = in.string(r.nodesListIndex);
            }
            break;
        }
        case kPropDJ: {
            sqlnx_dj_properties_rec_type r;
            if (!(in >> r).failed()) {
                const double* v = r.values;
                cost.setDJCost(v[0], v[1], v[2], v[3], v[4], v[5]);
            }
            break;
        }
        default:
            return false;
    }
    if (in.failed()) {
        in.damaged(anchor, in.failedAt(), endsInside(h.type));
        return false;
    }
    return true;
}

}  // namespace

QLStream& operator>>(QLStream& in, Operator_Cost** cost) {
    float s[7] = {};
    for (float& value : s) in >> value;
    if (!in.failed()) *cost = new Operator_Cost(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
    return in;
}

QLStream& operator>>(QLStream& in, Operator_Property** property) {
    // Failures of the group are the caller's to report; they record into
    // this anchor, which nobody reads, and note where the group is damaged.
    jdbcCorvaneAnchor own;
    QLStream::Reading reading(in, kPropProperties, "Operator_Property");

    sqlnx_op_properties_rec_type record;
    in >> record;
    if (in.failed()) {
        in.damaged(own, in.failedAt(), endsInside(kPropProperties));
        return in;
    }

    if (!readPropertyHeader(in, kPropCost, own)) return in;
    Operator_Cost* costRead = nullptr;
    in >> &costRead;
    std::unique_ptr<Operator_Cost> cost(costRead);
    if (cost == nullptr) {
        in.damaged(own, in.failedAt(), endsInside(kPropCost));
        return in;
    }

    float extra1 = 0;
    float extra2 = 0;
    if (hasExtraCostRecord(in)) {
        if (!readPropertyHeader(in, kPropExtraCost, own)) return in;
        in >> extra1 >> extra2;
        if (in.failed()) {
            in.damaged(own, in.failedAt(), endsInside(kPropExtraCost));
            return in;
        }
    }
    cost->setExtraCosts(extra1, extra2);

    PropertyLists lists;
    NodeValues nodes;
    // Every pass consumes a whole header, so the loop ends with the bytes.
    // The end of the bytes, or a header cut short by it, ends the group:
    // there is then nothing to give back.
    while (!in.exhausted()) {
        sqlnx_rec_header h;
        if (!readRecordHeader(in, h)) break;
        if (h.recordClass != kPropertyClass) {
            if (!giveBackHeader(in, own)) return in;
            break;
        }
        if (h.type < kPropProperties || h.type > kPropDJ) {
            in.damaged(own, in.headerAt(),
                       "property sub-record of unknown type " + hexType(h.type));
            return in;
        }
        if (!readSubRecord(in, h, lists, nodes, *cost, own)) return in;
    }

    *property = new Operator_Property({.cost = cost.release(),
                                       .int1 = record.counters[0],
                                       .int2 = record.counters[1],
                                       .int3 = record.counters[2],
                                       .int4 = record.counters[3],
                                       .cardinality = static_cast<double>(record.cardinality),
                                       .float1 = record.estimate1,
                                       .float2 = record.estimate2,
                                       .tableNames = lists.tableNames.release(),
                                       .columnNames = lists.columnNames.release(),
                                       .predicates = lists.predicates.release(),
                                       .orderColumns = lists.orderColumns.release(),
                                       .keyProperties = lists.keyProperties.release(),
                                       .dependencies = lists.dependencies.release(),
                                       .columnNames2 = lists.columnNames2.release(),
                                       .bufferPoolsUsed = lists.bufferPoolsUsed.release(),
                                       .int5 = static_cast<int>(record.int5),
                                       .short1 = nodes.short1,
                                       .numNodes = nodes.numNodes,
                                       .nodesList = nodes.nodesList});
    return in;
}

Operator_Property* readOperatorProperties(QLStream& in, jdbcCorvaneAnchor& anchor) {
    if (!readPropertyGroupHeader(in, anchor)) return nullptr;
    Operator_Property* property = nullptr;
    in >> &property;
    // The group has noted where it is damaged; the caller's anchor hears of
    // it here.
    if (property == nullptr) in.damaged(anchor, in.position(), "damaged property group");
    return property;
}
