// Operator base class, its cost and property records, and the list writers
// shared by the operator records.
#include "model/Operator.h"

#include <locale>
#include <sstream>
#include <utility>

#include "model/OperatorRecords.h"

// ---- Pieces of flat records -------------------------------------------------

namespace qlflat {

// Imbuing the classic locale keeps the decimal point a '.' even when the process locale uses a
// comma; with the default precision, 1234567.0 becomes "1.23457e+06" and 0.5 becomes "0.5".
DString formatDefault(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return DString(out.str().c_str());
}

// A negative size gives 0 and a size above kMaxRecordBytes gives kMaxRecordBytes, so the cast to
// int never wraps: -8 gives 0.
int clampLen(std::int64_t size) {
    if (size < 0) return 0;
    return size > kMaxRecordBytes ? static_cast<int>(kMaxRecordBytes) : static_cast<int>(size);
}

}  // namespace qlflat

using qlflat::formatDefault;

// ---- Operator_Cost -----------------------------------------------------------

Operator_Cost::Operator_Cost()
    : totalCost(0), value4(0), ioCost(0), cpuCost(0), value5(0), value7(0), value6(0) {}

// The arguments follow stream order: s1 is the total, s2 the CPU cost, s3 the I/O cost, and s4 to
// s7 the values of the same number. The initializer list only looks shuffled.
Operator_Cost::Operator_Cost(float s1, float s2, float s3, float s4, float s5, float s6, float s7)
    : totalCost(s1), value4(s4), ioCost(s3), cpuCost(s2), value5(s5), value7(s7), value6(s6) {}

Operator_Cost::~Operator_Cost() { detailRows.removeAll(); }

// All three text accessors share the text scratch, so the reference returned changes on the next
// call of any of them. Keep a copy if two texts are needed at once.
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

// One description serves both the size pass and the write pass, so they cannot disagree. The
// written order is not the stream order: the extras follow value4, and the two DJ values come
// last.
template <class Sink>
void Operator_Cost::fields(Sink& s) const {
    s.number(totalCost);
    s.number(cpuCost);
    s.number(ioCost);
    s.number(value4);
    s.number(extra1);
    s.number(extra2);
    s.number(value5);
    s.number(value6);
    s.number(value7);
    s.number(djCost1);
    s.number(djCost2);
}

// The size comes from the current values and is stored in flatLength, which the write pass uses
// for the length field. Numbers go out as text, so a value changed after this, for example by
// setExtraCosts, needs a new size pass.
int Operator_Cost::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void Operator_Cost::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void Operator_Cost::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- Operator_Property -------------------------------------------------------

Operator_Property::Operator_Property(Args args) : a(std::move(args)) {}

// Because the cost is deleted here, Operator deletes only its property. Delete skips null members,
// so absent lists need no check.
Operator_Property::~Operator_Property() {
    delete a.cost;
    delete a.tableNames;
    delete a.columnNames;
    delete a.predicates;
    delete a.orderColumns;
    delete a.keyProperties;
    delete a.dependencies;
    delete a.columnNames2;
    delete a.bufferPoolsUsed;
}

const DString& Operator_Property::getCardinality() {
    cardinalityText = formatDefault(a.cardinality);
    return cardinalityText;
}

// float2 is written before float1, and orderColumns before predicates. short1 goes out as a 32-bit
// value; int5, numNodes and nodesList are never written.
template <class Sink>
void Operator_Property::fields(Sink& s) const {
    s.number(a.cardinality);
    s.number(a.float2);
    s.number(a.float1);
    s.i32(a.int1);
    s.i32(a.int2);
    s.i32(a.int3);
    s.i32(a.int4);
    s.i32(a.short1);
    qlflat::names(s, a.tableNames);
    qlflat::names(s, a.columnNames);
    qlflat::list(s, a.orderColumns);
    qlflat::list(s, a.predicates);
    qlflat::names(s, a.columnNames2);
    qlflat::list(s, a.dependencies);
    qlflat::list(s, a.keyProperties);
    qlflat::list(s, a.bufferPoolsUsed);
}

// Sizing walks every list and runs each entry's own size pass. It must be repeated before writing
// whenever an entry or a list changes.
int Operator_Property::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void Operator_Property::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void Operator_Property::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- Operator ----------------------------------------------------------------

Operator::Operator(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString name)
    : QLxNode(xnumChildren), name_(std::move(name)), property_(property), cost_(cost) {
    nodeType = 'O';
}

// The cost belongs to the property.
Operator::~Operator() { delete property_; }

// With no input arguments the stored length is reset to 0, so the following write pass writes
// nothing.
int Operator::getInputArgsLen() {
    inputArgsLength = 0;
    return 0;
}

void Operator::writeInputArgs(qlflat::FieldWriter&) const {}

void Operator::addInputArgs(QLData& target, int& position) {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeInputArgs(out); });
}

int Operator::storeInputArgsLen(std::int64_t size) {
    inputArgsLength = qlflat::clampLen(size);
    return inputArgsLength;
}

namespace {

// The input-arguments sub-record as one part of its operator's record.
struct InputArgsPart {
    // Adapts the operator's virtual input-argument pair to the getFlatDetailsLen and
    // writeFlatDetails shape that s.sub takes. The arguments are then handled like the cost and
    // property parts.
    Operator& op;
    int getFlatDetailsLen() { return op.getInputArgsLen(); }
    void writeFlatDetails(qlflat::FieldWriter& out) const { op.writeInputArgs(out); }
};

}  // namespace

int Operator::createFlatDetails() {
    // An operator always gets a cost and a property from its reader; without
    // them the record carries all-zero ones, so that its layout holds.
    Operator_Cost zeroCost;
    // These fallbacks live only for this call. An empty Args has all lists null, which are written
    // as zero counts.
    Operator_Property zeroProperty({});
    Operator_Cost& costRecord = cost_ != nullptr ? *cost_ : zeroCost;
    Operator_Property& propertyRecord = property_ != nullptr ? *property_ : zeroProperty;
    InputArgsPart inputArgs{*this};
    // The call order here fixes the operator record layout; reordering the calls changes the
    // format.
    return buildRecord([&](auto& s) {
        nodePart(s);
        s.sub(costRecord);
        s.sub(propertyRecord);
        s.sub(inputArgs);
        s.zeros(4);  // the record's closing zero bytes
    });
}

// When the record is absent, each text accessor returns the member emptyText, so the reference
// stays valid as long as the operator does.
const DString& Operator::getCardinality() {
    return property_ != nullptr ? property_->getCardinality() : emptyText;
}

const DString& Operator::getCPUCost() { return cost_ != nullptr ? cost_->getCPUCost() : emptyText; }

const DString& Operator::getIOCost() { return cost_ != nullptr ? cost_->getIOCost() : emptyText; }

const DString& Operator::getTotalCost() {
    return cost_ != nullptr ? cost_->getTotalCost() : emptyText;
}

int Operator::getNumNodes() const { return property_ != nullptr ? property_->getNumNodes() : 0; }

const DString& Operator::getNodesList() const {
    return property_ != nullptr ? property_->getNodesList() : emptyText;
}
