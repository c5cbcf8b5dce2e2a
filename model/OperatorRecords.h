// Small descriptive records that operators list in their sequences:
// predicates, start/stop key predicates, ordering columns, key columns, key
// properties, dependencies and buffer-pool usage.
//
// Each is written as a sub-record of its operator's flat record, from the
// one description of its fields, fields() (flat/FlatFields.h):
// getFlatDetailsLen() counts and stores the full size (4-byte length field
// included), then addFlatDetails() (into a record) or writeFlatDetails()
// (into a writer) writes size - 4 followed by the fields. A sub-record whose
// size pass did not run, or that does not fit, is not written at all.
//
// Text ownership differs per record and is stated at each constructor.
#pragma once

#include "flat/QLData.h"
#include "platform/DString.h"

// A predicate of an operator. Keeps a copy of its text.
class Predicate {
public:
    Predicate(int number, double selectivity, const DString& text, int flatLength = 0);
    Predicate(const Predicate&) = delete;
    Predicate& operator=(const Predicate&) = delete;
    ~Predicate() = default;

    int getPredNumber() const { return number_; }
    double getSelectivity() const { return selectivity_; }
    // The selectivity in scientific notation, six digits after the point.
    DString getPredSelect() const;
    const DString& getPredText() const { return text_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    int number_;
    double selectivity_;
    DString text_;
    int flatLength_;
};

// A start or stop key predicate of an index scan. Takes ownership of the four
// texts (allocated with new; null is written as the empty text).
class StartStopPred {
public:
    struct Args {
        int number = 0;
        DString* text1 = nullptr;
        int value2 = 0;
        double selectivity = 0;
        DString* text2 = nullptr;
        DString* text3 = nullptr;
        DString* text4 = nullptr;
        int flatLength = 0;
    };
    explicit StartStopPred(Args args) : a(args) {}
    StartStopPred(const StartStopPred&) = delete;
    StartStopPred& operator=(const StartStopPred&) = delete;
    ~StartStopPred();

    int getPredNumber() const { return a.number; }
    const DString* getText1() const { return a.text1; }
    int getValue2() const { return a.value2; }
    double getSelectivity() const { return a.selectivity; }
    DString getPredSelect() const;
    const DString* getText2() const { return a.text2; }
    const DString* getText3() const { return a.text3; }
    const DString* getText4() const { return a.text4; }
    int getFlatLength() const { return a.flatLength; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    Args a;
};

// An ordering column. Keeps its own copy of the name (null: empty). The
// direction byte 'A' gives "Asc", 'D' "Desc", anything else "None".
class OrderCol {
public:
    OrderCol(int number, const DString* name, unsigned char direction);
    OrderCol(const OrderCol&) = delete;
    OrderCol& operator=(const OrderCol&) = delete;
    ~OrderCol();

    int getColumnNumber() const { return number_; }
    const DString& getName() const { return *name_; }
    const DString& getDirection() const { return direction_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    int number_;
    DString* name_;
    DString direction_;
    int flatLength_ = 0;
};

// A key column of a grouping or unique operator. Takes ownership of the name
// (allocated with new; null is written as the empty text).
class KeyCol {
public:
    KeyCol(int number, DString* name, int flatLength = 0);
    KeyCol(const KeyCol&) = delete;
    KeyCol& operator=(const KeyCol&) = delete;
    ~KeyCol();

    int getNumber() const { return number_; }
    const DString* getName() const { return name_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    int number_;
    DString* name_;
    int flatLength_;
};

// A key property. Keeps a copy of the column name.
class KeyProp {
public:
    KeyProp(int colNumber, const DString& colName, unsigned int keyColNum);
    KeyProp(const KeyProp& other) = default;
    KeyProp& operator=(const KeyProp&) = delete;
    ~KeyProp() = default;

    unsigned int getKeyColNum() const { return keyColNum_; }
    int getColNumber() const { return colNumber_; }
    const DString& getColName() const { return colName_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    unsigned int keyColNum_;
    int colNumber_;
    DString colName_;
    int flatLength_ = 0;
};

// A dependency (a pair of names). Takes ownership of both texts (allocated
// with new); a null or empty text is written as a length of 0.
class Dependency {
public:
    Dependency(DString* text1, DString* text2, int flatLength = 0);
    Dependency(const Dependency&) = delete;
    Dependency& operator=(const Dependency&) = delete;
    ~Dependency();

    const DString* getText1() const { return text1_; }
    const DString* getText2() const { return text2_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    DString* text1_;
    DString* text2_;
    int flatLength_;
};

// Buffer-pool usage of an operator: two integers.
class BufferPoolUsed {
public:
    BufferPoolUsed(int value1, int value2) : value1_(value1), value2_(value2) {}
    BufferPoolUsed(const BufferPoolUsed& other) = default;
    BufferPoolUsed& operator=(const BufferPoolUsed&) = delete;
    ~BufferPoolUsed() = default;

    int getValue1() const { return value1_; }
    int getValue2() const { return value2_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    int value1_;
    int value2_;
    int flatLength_ = 0;
};
