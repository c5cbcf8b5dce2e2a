// Operators of a plan: the base class of every operator, its cost record and
// its property record, and the pieces the operators' flat records are made
// of.
//
// Operator record:
//   U32 total - 4 | node part | cost sub-record | property sub-record |
//   input-arguments sub-record (absent for IXAND, UNION, XANDOR) | 4 zero bytes
#pragma once

#include <cstdint>
#include <typeinfo>
#include <utility>

#include "flat/QLData.h"
#include "graph/QLxNode.h"
#include "model/QLSequence.h"
#include "platform/DString.h"

// ---- Cost ------------------------------------------------------------------

// The seven values of an operator's cost record (s1 to s7 in stream order),
// two extra values and two values of a DJ properties record.
class Operator_Cost {
public:
    Operator_Cost();
    Operator_Cost(float s1, float s2, float s3, float s4, float s5, float s6, float s7);
    ~Operator_Cost();
    Operator_Cost(const Operator_Cost&) = delete;
    Operator_Cost& operator=(const Operator_Cost&) = delete;

    // Default stream formatting (six significant digits).
    const DString& getTotalCost();
    const DString& getCPUCost();
    const DString& getIOCost();

    // A new row with cell 1 set to text; the caller owns it.
    DetailsRow* buildDetailsRow(DString& text);

    // The two values of the extra cost record.
    void setExtraCosts(float first, float second);
    // The six values of a DJ properties record, in stream order: keeps the
    // third and the sixth.
    void setDJCost(double v1, double v2, double v3, double v4, double v5, double v6);

    float getTotalCostValue() const { return totalCost; }
    float getCPUCostValue() const { return cpuCost; }
    float getIOCostValue() const { return ioCost; }
    float getValue4() const { return value4; }
    float getValue5() const { return value5; }
    float getValue6() const { return value6; }
    float getValue7() const { return value7; }
    float getExtra1() const { return extra1; }
    float getExtra2() const { return extra2; }
    double getDJCost1() const { return djCost1; }
    double getDJCost2() const { return djCost2; }

    // Sub-record: U32 flatLength - 4, then eleven numbers as "%.10f" text:
    // total, cpu, io, value4, extra1, extra2, value5, value6, value7,
    // djCost1, djCost2. getFlatDetailsLen() must run first.
    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    int getFlatLength() const { return flatLength; }
    template <class Sink>
    void fields(Sink& s) const;

private:
    float totalCost;
    float value4;
    float ioCost;
    float cpuCost;
    float value5;
    float value7;
    float value6;
    float extra1 = 0;
    float extra2 = 0;
    double djCost1 = 0;
    double djCost2 = 0;
    QLSequence detailRows;  // never filled
    DString text;           // scratch of the text accessors
    int flatLength = 0;
};

// ---- Properties ------------------------------------------------------------

// Owns its cost record and its eight sequence objects (cells only, never the
// payloads). Null sequences are written as empty lists.
class Operator_Property {
public:
    // The values of a property group, given by name:
    //   new Operator_Property({.cost = cost, .int1 = ..., .cardinality = ...});
    struct Args {
        Operator_Cost* cost = nullptr;
        int int1 = 0;
        int int2 = 0;
        int int3 = 0;
        int int4 = 0;
        double cardinality = 0;
        float float1 = 0;
        float float2 = 0;
        TableNameSeq* tableNames = nullptr;
        ColNameSeq* columnNames = nullptr;
        PredicateSeq* predicates = nullptr;
        OrderColSeq* orderColumns = nullptr;
        KeyPropSeq* keyProperties = nullptr;
        DependencySeq* dependencies = nullptr;
        ColNameSeq* columnNames2 = nullptr;
        BufferPoolUsedSeq* bufferPoolsUsed = nullptr;
        int int5 = 0;  // kept, not written
        short short1 = 0;
        int numNodes = 0;
        DString nodesList;
    };
    explicit Operator_Property(Args args);
    ~Operator_Property();
    Operator_Property(const Operator_Property&) = delete;
    Operator_Property& operator=(const Operator_Property&) = delete;

    Operator_Cost* getCost() const { return a.cost; }
    // Default stream formatting (six significant digits).
    const DString& getCardinality();
    double getCardinalityValue() const { return a.cardinality; }
    int getNumNodes() const { return a.numNodes; }
    const DString& getNodesList() const { return a.nodesList; }
    const Args& args() const { return a; }

    TableNameSeq* getTableNames() const { return a.tableNames; }
    ColNameSeq* getColumnNames() const { return a.columnNames; }
    PredicateSeq* getPredicates() const { return a.predicates; }
    OrderColSeq* getOrderColumns() const { return a.orderColumns; }
    KeyPropSeq* getKeyProperties() const { return a.keyProperties; }
    DependencySeq* getDependencies() const { return a.dependencies; }
    ColNameSeq* getColumnNames2() const { return a.columnNames2; }
    BufferPoolUsedSeq* getBufferPoolsUsed() const { return a.bufferPoolsUsed; }

    // Sub-record: U32 flatLength - 4; cardinality, float2, float1 as numbers;
    // int1..int4 and short1 as U32; then the table names, column names,
    // order columns, predicates, second column names, dependencies, key
    // properties and buffer pools used, each a count and its entries.
    // getFlatDetailsLen() must run first.
    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    int getFlatLength() const { return flatLength; }
    template <class Sink>
    void fields(Sink& s) const;

private:
    Args a;
    DString cardinalityText;
    int flatLength = 0;
};

// ---- Operator --------------------------------------------------------------

class Operator : public QLxNode {
public:
    // Owns property (and through it cost, which must be property's cost).
    Operator(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             DString name);
    ~Operator() override;

    int createFlatDetails() override;
    const DString& getName() const override { return name_; }
    unsigned int getPopupId() override { return popupId; }
    bool canShowDetails() override { return true; }
    bool canShowStatistics() override { return false; }

    // Size of the input-arguments sub-record (its length field included),
    // stored in inputArgsLength; 0 for operators without one.
    virtual int getInputArgsLen();
    // Writes inputArgsLength - 4 and the arguments into target's record;
    // nothing when there are none. getInputArgsLen() must run first.
    virtual void addInputArgs(QLData& target, int& position);
    // The same into a writer. Each class with input arguments describes them
    // once, in a member template inputArgs(Sink&), and implements this and
    // getInputArgsLen() with writeInputArgsOf() and countInputArgs().
    virtual void writeInputArgs(qlflat::FieldWriter& out) const;

    int getInputArgsLength() const { return inputArgsLength; }
    Operator_Property* getProperty() const { return property_; }
    Operator_Cost* getCost() const { return cost_; }

    // Texts of the cost and property records; empty without them.
    const DString& getCardinality();
    const DString& getCPUCost();
    const DString& getIOCost();
    const DString& getTotalCost();
    int getNumNodes() const;
    const DString& getNodesList() const;

protected:
    // Stores size (clamped) as inputArgsLength and returns it.
    int storeInputArgsLen(std::int64_t size);
    // The size pass and the write pass of op's input arguments, from
    // op.inputArgs(): the length field, then the arguments.
    template <class Op>
    int countInputArgs(const Op& op) {
        qlflat::FieldCounter count;
        count.u32(0);
        op.inputArgs(count);
        return storeInputArgsLen(count.bytes());
    }
    template <class Op>
    void writeInputArgsOf(const Op& op, qlflat::FieldWriter& out) const {
        out.subRecord(inputArgsLength, typeid(Op), "input arguments",
                      [&op](qlflat::FieldWriter& w) { op.inputArgs(w); });
    }

    int inputArgsLength = 0;

private:
    DString name_;
    Operator_Property* property_;
    Operator_Cost* cost_;
    unsigned int popupId = 0;
    DString emptyText;
};

// ---- Pieces of flat records -------------------------------------------------

// Fields that operator records are made of, for the descriptions of
// flat/FlatFields.h. A null sequence is an empty list. Lists are walked from
// head to tail, never past the sequence's own tail or count (a copy that
// shares cells sees only its own), and cells without payload are left out
// of both the count and the entries.
namespace qlflat {

// Keeps the text of an owned DString* and releases it (null: empty).
inline DString takeText(DString* text) {
    if (text == nullptr) return DString();
    DString copy(std::move(*text));
    delete text;
    return copy;
}

// Calls visit(payload) for each cell of seq that holds a payload: from its
// head, at most count cells, never past its tail.
template <class Visit>
void forEachPayload(const QLSequence& seq, Visit visit) {
    std::int64_t seen = 0;
    for (const QLElement* cell = seq.head; cell != nullptr && seen < seq.count; ++seen) {
        if (cell->payload != nullptr) visit(cell->payload);
        if (cell == seq.tail) break;
        cell = cell->next;
    }
}

// Number of cells of seq that hold a payload (null: 0).
inline std::uint32_t payloadCount(const QLSequence* seq) {
    std::uint32_t n = 0;
    if (seq != nullptr) forEachPayload(*seq, [&n](void*) { ++n; });
    return n;
}

// value with default stream formatting (six significant digits), whatever
// the process locale.
DString formatDefault(double value);

// NAMES: a count and one text per name (ColName or TableName).
template <class Sink, class Seq>
void names(Sink& s, const Seq* seq) {
    using Name = typename Seq::PayloadType;
    s.u32(payloadCount(seq));
    if (seq == nullptr) return;
    forEachPayload(*seq, [&s](void* p) { s.text(static_cast<const Name*>(p)->getName()); });
}

// LIST: a count and one sub-record per entry; the counting sink runs every
// entry's size pass, which the writing sink then relies on. listOf names the
// entries' class of an untyped sequence.
template <class Record, class Sink>
void listOf(Sink& s, const QLSequence* seq) {
    s.u32(payloadCount(seq));
    if (seq == nullptr) return;
    forEachPayload(*seq, [&s](void* p) { s.sub(*static_cast<Record*>(p)); });
}
template <class Sink, class Seq>
void list(Sink& s, const Seq* seq) {
    listOf<typename Seq::PayloadType>(s, seq);
}

// A size clamped to what a record can hold (int); anything larger makes the
// record too large to be built.
int clampLen(std::int64_t size);

}  // namespace qlflat
