// Operator base class, its cost and property records, and the list writers
// shared by the operator records.
#include "model/Operator.h"

#include <locale>
#include <sstream>
#include <utility>

#include "model/OperatorRecords.h"

namespace {

using qlflat::forEachPayload;
using qlflat::formatDefault;

template <class Seq>
std::int64_t payloadCount(const Seq* seq) {
    if (seq == nullptr) return 0;
    std::int64_t n = 0;
    forEachPayload(*seq, [&n](void*) { ++n; });
    return n;
}

template <class Name, class Seq>
std::int64_t namesLenOf(const Seq* names) {
    std::int64_t size = 4;
    if (names == nullptr) return size;
    forEachPayload(*names, [&size](void* p) {
        size += QLData::textLen(static_cast<const Name*>(p)->getName());
    });
    return size;
}

template <class Name, class Seq>
void addNamesOf(QLData& target, int& position, const Seq* names) {
    target.addData(static_cast<unsigned int>(payloadCount(names)), position);
    if (names == nullptr) return;
    forEachPayload(*names, [&](void* p) {
        target.addData(static_cast<const Name*>(p)->getName(), position);
    });
}

template <class Record, class Seq>
std::int64_t listLenOf(Seq* list) {
    std::int64_t size = 4;
    if (list == nullptr) return size;
    forEachPayload(*list, [&size](void* p) {
        size += static_cast<Record*>(p)->getFlatDetailsLen();
    });
    return size;
}

template <class Record, class Seq>
void addListOf(QLData& target, int& position, Seq* list) {
    target.addData(static_cast<unsigned int>(payloadCount(list)), position);
    if (list == nullptr) return;
    forEachPayload(*list, [&](void* p) {
        static_cast<const Record*>(p)->addFlatDetails(target, position);
    });
}

}  // namespace

// ---- Pieces of flat records -------------------------------------------------

namespace qlflat {

DString formatDefault(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return DString(out.str().c_str());
}

int numberFieldLen(double value) { return 4 + 2 * QLData::numberLen(value); }

int clampLen(std::int64_t size) {
    if (size < 0) return 0;
    return size > kMaxRecordBytes ? static_cast<int>(kMaxRecordBytes) : static_cast<int>(size);
}

std::int64_t namesLen(const ColNameSeq* names) { return namesLenOf<ColName>(names); }
std::int64_t namesLen(const TableNameSeq* names) { return namesLenOf<TableName>(names); }
void addNames(QLData& target, int& position, const ColNameSeq* names) {
    addNamesOf<ColName>(target, position, names);
}
void addNames(QLData& target, int& position, const TableNameSeq* names) {
    addNamesOf<TableName>(target, position, names);
}

std::int64_t listLen(PredicateSeq* list) { return listLenOf<Predicate>(list); }
std::int64_t listLen(StartStopPredSeq* list) { return listLenOf<StartStopPred>(list); }
std::int64_t listLen(OrderColSeq* list) { return listLenOf<OrderCol>(list); }
std::int64_t listLen(KeyColSeq* list) { return listLenOf<KeyCol>(list); }
std::int64_t listLen(KeyPropSeq* list) { return listLenOf<KeyProp>(list); }
std::int64_t listLen(DependencySeq* list) { return listLenOf<Dependency>(list); }
std::int64_t listLen(BufferPoolUsedSeq* list) { return listLenOf<BufferPoolUsed>(list); }

void addList(QLData& target, int& position, PredicateSeq* list) {
    addListOf<Predicate>(target, position, list);
}
void addList(QLData& target, int& position, StartStopPredSeq* list) {
    addListOf<StartStopPred>(target, position, list);
}
void addList(QLData& target, int& position, OrderColSeq* list) {
    addListOf<OrderCol>(target, position, list);
}
void addList(QLData& target, int& position, KeyColSeq* list) {
    addListOf<KeyCol>(target, position, list);
}
void addList(QLData& target, int& position, KeyPropSeq* list) {
    addListOf<KeyProp>(target, position, list);
}
void addList(QLData& target, int& position, DependencySeq* list) {
    addListOf<Dependency>(target, position, list);
}
void addList(QLData& target, int& position, BufferPoolUsedSeq* list) {
    addListOf<BufferPoolUsed>(target, position, list);
}

}  // namespace qlflat

// ---- Operator_Cost -----------------------------------------------------------

Operator_Cost::Operator_Cost()
    : totalCost(0), value4(0), ioCost(0), cpuCost(0), value5(0), value7(0), value6(0) {}

Operator_Cost::Operator_Cost(float s1, float s2, float s3, float s4, float s5, float s6, float s7)
    : totalCost(s1), value4(s4), ioCost(s3), cpuCost(s2), value5(s5), value7(s7), value6(s6) {}

Operator_Cost::~Operator_Cost() { detailRows.removeAll(); }

const DString& Operator_Cost::getTotalCost() {
    text = formatDefault(totalCost);
    return text;
}

const DString& Operator_Cost::getCPUCost() {
    text = formatDefault(cpuCost);
    return text;
}

const DString& Operator_Cost::getIOCost() {
    text = formatDefault(ioCost);
    return text;
}

DetailsRow* Operator_Cost::buildDetailsRow(DString& rowText) {
    DetailsRow* row = new DetailsRow;
    row->setElement1(rowText);
    return row;
}

void Operator_Cost::setExtraCosts(float first, float second) {
    extra1 = first;
    extra2 = second;
}

void Operator_Cost::setDJCost(double, double, double v3, double, double, double v6) {
    djCost1 = v3;
    djCost2 = v6;
}

int Operator_Cost::getFlatDetailsLen() {
    using qlflat::numberFieldLen;
    flatLength = 4 + numberFieldLen(totalCost) + numberFieldLen(cpuCost) +
                 numberFieldLen(ioCost) + numberFieldLen(value4) + numberFieldLen(extra1) +
                 numberFieldLen(extra2) + numberFieldLen(value5) + numberFieldLen(value6) +
                 numberFieldLen(value7) + numberFieldLen(djCost1) + numberFieldLen(djCost2);
    return flatLength;
}

void Operator_Cost::addFlatDetails(QLData& target, int& position) const {
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addNumber(totalCost, position);
    target.addNumber(cpuCost, position);
    target.addNumber(ioCost, position);
    target.addNumber(value4, position);
    target.addNumber(extra1, position);
    target.addNumber(extra2, position);
    target.addNumber(value5, position);
    target.addNumber(value6, position);
    target.addNumber(value7, position);
    target.addNumber(djCost1, position);
    target.addNumber(djCost2, position);
}

// ---- Operator_Property -------------------------------------------------------

Operator_Property::Operator_Property(Operator_Cost* cost, int int1, int int2, int int3, int int4,
                                     double cardinality, float float1, float float2,
                                     TableNameSeq* tableNames, ColNameSeq* columnNames,
                                     PredicateSeq* predicates, OrderColSeq* orderColumns,
                                     KeyPropSeq* keyProperties, DependencySeq* dependencies,
                                     ColNameSeq* columnNames2, BufferPoolUsedSeq* bufferPoolsUsed,
                                     int int5, short short1, int numNodes, DString nodesList)
    : cost(cost),
      int1(int1),
      int2(int2),
      int3(int3),
      int4(int4),
      cardinality(cardinality),
      float1(float1),
      float2(float2),
      tableNames(tableNames),
      columnNames(columnNames),
      predicates(predicates),
      orderColumns(orderColumns),
      keyProperties(keyProperties),
      dependencies(dependencies),
      columnNames2(columnNames2),
      bufferPoolsUsed(bufferPoolsUsed),
      int5(int5),
      short1(short1),
      numNodes(numNodes),
      nodesList(std::move(nodesList)) {}

Operator_Property::~Operator_Property() {
    delete cost;
    delete tableNames;
    delete columnNames;
    delete predicates;
    delete orderColumns;
    delete keyProperties;
    delete dependencies;
    delete columnNames2;
    delete bufferPoolsUsed;
}

const DString& Operator_Property::getCardinality() {
    cardinalityText = formatDefault(cardinality);
    return cardinalityText;
}

int Operator_Property::getFlatDetailsLen() {
    using qlflat::numberFieldLen;
    std::int64_t size = 4 + numberFieldLen(cardinality) + numberFieldLen(float2) +
                        numberFieldLen(float1) + 5 * 4;
    size += qlflat::namesLen(tableNames);
    size += qlflat::namesLen(columnNames);
    size += qlflat::listLen(orderColumns);
    size += qlflat::listLen(predicates);
    size += qlflat::namesLen(columnNames2);
    size += qlflat::listLen(dependencies);
    size += qlflat::listLen(keyProperties);
    size += qlflat::listLen(bufferPoolsUsed);
    flatLength = qlflat::clampLen(size);
    return flatLength;
}

void Operator_Property::addFlatDetails(QLData& target, int& position) const {
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addNumber(cardinality, position);
    target.addNumber(float2, position);
    target.addNumber(float1, position);
    qlflat::addI32(target, position, int1);
    qlflat::addI32(target, position, int2);
    qlflat::addI32(target, position, int3);
    qlflat::addI32(target, position, int4);
    qlflat::addI32(target, position, short1);
    qlflat::addNames(target, position, tableNames);
    qlflat::addNames(target, position, columnNames);
    qlflat::addList(target, position, orderColumns);
    qlflat::addList(target, position, predicates);
    qlflat::addNames(target, position, columnNames2);
    qlflat::addList(target, position, dependencies);
    qlflat::addList(target, position, keyProperties);
    qlflat::addList(target, position, bufferPoolsUsed);
}

// ---- Operator ----------------------------------------------------------------

Operator::Operator(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString name)
    : QLxNode(xnumChildren), name(std::move(name)), property(property), cost(cost) {
    nodeType = 'O';
}

// The cost belongs to the property.
Operator::~Operator() { delete property; }

int Operator::getInputArgsLen() {
    inputArgsLength = 0;
    return 0;
}

void Operator::addInputArgs(QLData&, int&) {}

int Operator::storeInputArgsLen(std::int64_t size) {
    inputArgsLength = qlflat::clampLen(size);
    return inputArgsLength;
}

void Operator::addInputArgsLength(QLData& target, int& position) const {
    target.addData(static_cast<unsigned int>(inputArgsLength - 4), position);
}

int Operator::createFlatDetails() {
    releaseBuffer();
    // An operator always gets a cost and a property from its reader; without
    // them the record carries all-zero ones, so that its layout holds.
    Operator_Cost zeroCost;
    Operator_Property zeroProperty(nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                   DString());
    Operator_Cost& costRecord = cost != nullptr ? *cost : zeroCost;
    Operator_Property& propertyRecord = property != nullptr ? *property : zeroProperty;

    std::int64_t total = getNodeDetailsLen();
    total += costRecord.getFlatDetailsLen();
    total += propertyRecord.getFlatDetailsLen();
    total += getInputArgsLen();
    total += 4;
    if (total > qlflat::kMaxRecordBytes) return 0;  // too large to be a record

    int position = 0;
    beginRecord(static_cast<int>(total), position);
    if (buffer == nullptr) return 0;
    addNodeDetails(position);
    costRecord.addFlatDetails(*this, position);
    propertyRecord.addFlatDetails(*this, position);
    addInputArgs(*this, position);
    // The last four bytes stay zero.
    return length;
}

const DString& Operator::getCardinality() {
    return property != nullptr ? property->getCardinality() : emptyText;
}

const DString& Operator::getCPUCost() { return cost != nullptr ? cost->getCPUCost() : emptyText; }

const DString& Operator::getIOCost() { return cost != nullptr ? cost->getIOCost() : emptyText; }

const DString& Operator::getTotalCost() {
    return cost != nullptr ? cost->getTotalCost() : emptyText;
}

int Operator::getNumNodes() const { return property != nullptr ? property->getNumNodes() : 0; }

const DString& Operator::getNodesList() const {
    return property != nullptr ? property->getNodesList() : emptyText;
}
