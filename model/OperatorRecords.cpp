/*
 * Builds the entries of operator property lists as flat sub-records: predicates, start/stop
 * predicates, order columns, key columns, key properties, dependencies and buffer pools used. Each
 * class lists its fields once in fields(Sink&). getFlatDetailsLen runs that list through
 * qlflat::subRecordSize and stores the result, and writeFlatDetails then emits it through
 * out.subRecord, so sizing must come before writing. addFlatDetails places the same bytes into a
 * QLData at a given position. Entries that hold DString pointers delete them when destroyed.
 */
#include "model/OperatorRecords.h"

#include <cstdio>

namespace {

// A selectivity in scientific notation with six digits after the point.
DString scientific(double value) {
    // 32 bytes hold any "%.6e" form of a double, the longest being like "-1.797693e+308"; for
    // example, 0.000123 gives "1.230000e-04".
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", value);
    return DString(text);
}

}  // namespace

// ---- Predicate ---------------------------------------------------------------

Predicate::Predicate(int number, double selectivity, const DString& text, int flatLength)
    : number_(number), selectivity_(selectivity), text_(text), flatLength_(flatLength) {}

// This text is for display only: the flat record carries the selectivity through s.number. For
// example, 0.25 shows as "2.500000e-01".
DString Predicate::getPredSelect() const { return scientific(selectivity_); }

template <class Sink>
void Predicate::fields(Sink& s) const {
    s.i32(number_);
    s.number(selectivity_);
    s.text(text_);
}

int Predicate::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void Predicate::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void Predicate::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- StartStopPred -------------------------------------------------------------

StartStopPred::~StartStopPred() {
    // The same text handed in twice is deleted once.
    delete a.text1;
    // Each later text is deleted only if no earlier one is the same pointer. With text1 == text3,
    // text1 and text2 are deleted and text3 is skipped; text4 is checked against all three.
    if (a.text2 != a.text1) delete a.text2;
    if (a.text3 != a.text1 && a.text3 != a.text2) delete a.text3;
    if (a.text4 != a.text1 && a.text4 != a.text2 && a.text4 != a.text3) delete a.text4;
}

DString StartStopPred::getPredSelect() const { return scientific(a.selectivity); }

template <class Sink>
void StartStopPred::fields(Sink& s) const {
    // The texts are interleaved with the numbers: number, text1, value2, selectivity, then text2
    // to text4.
    s.i32(a.number);
    s.opt(a.text1);
    s.i32(a.value2);
    s.number(a.selectivity);
    s.opt(a.text2);
    s.opt(a.text3);
    s.opt(a.text4);
}

int StartStopPred::getFlatDetailsLen() {
    a.flatLength = qlflat::subRecordSize(*this);
    return a.flatLength;
}

void StartStopPred::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void StartStopPred::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- OrderCol --------------------------------------------------------------------

OrderCol::OrderCol(int number, const DString* name, unsigned char direction)
    : number_(number), name_(new DString(name != nullptr ? *name : DString())) {
    // Only uppercase 'A' and 'D' are recognized; any other byte, including lowercase letters or 0,
    // gives "None". The name is copied into a DString the entry owns, empty for a null name, so
    // the caller keeps its own.
    if (direction == 'A') {
        direction_ = "Asc";
    } else if (direction == 'D') {
        direction_ = "Desc";
    } else {
        direction_ = "None";
    }
}

OrderCol::~OrderCol() { delete name_; }

template <class Sink>
void OrderCol::fields(Sink& s) const {
    s.i32(number_);
    s.text(*name_);
    s.text(direction_);
}

int OrderCol::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void OrderCol::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void OrderCol::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- KeyCol --------------------------------------------------------------------------

KeyCol::KeyCol(int number, DString* name, int flatLength)
    : number_(number), name_(name), flatLength_(flatLength) {}

// Unlike OrderCol, KeyCol keeps the pointer it was given and deletes it here, so that text must
// not be deleted elsewhere.
KeyCol::~KeyCol() { delete name_; }

template <class Sink>
void KeyCol::fields(Sink& s) const {
    s.i32(number_);
    s.opt(name_);
}

// Replaces the flat length given to the constructor with the size of the current fields.
int KeyCol::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void KeyCol::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void KeyCol::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- KeyProp ---------------------------------------------------------------------------

KeyProp::KeyProp(int colNumber, const DString& colName, unsigned int keyColNum)
    : keyColNum_(keyColNum), colNumber_(colNumber), colName_(colName) {}

template <class Sink>
void KeyProp::fields(Sink& s) const {
    // keyColNum is written first, as an unsigned value, even though the constructor takes it last.
    s.u32(keyColNum_);
    s.i32(colNumber_);
    s.text(colName_);
}

int KeyProp::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void KeyProp::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void KeyProp::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- Dependency ------------------------------------------------------------------------

Dependency::Dependency(DString* text1, DString* text2, int flatLength)
    : text1_(text1), text2_(text2), flatLength_(flatLength) {}

Dependency::~Dependency() {
    delete text1_;
    // The same text may be handed in as both arguments; it is then deleted once.
    if (text2_ != text1_) delete text2_;
}

template <class Sink>
void Dependency::fields(Sink& s) const {
    s.opt(text1_);
    s.opt(text2_);
}

int Dependency::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void Dependency::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void Dependency::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- BufferPoolUsed --------------------------------------------------------------------

template <class Sink>
void BufferPoolUsed::fields(Sink& s) const {
    // The record holds just two signed 32-bit values, in member order.
    s.i32(value1_);
    s.i32(value2_);
}

int BufferPoolUsed::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void BufferPoolUsed::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void BufferPoolUsed::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}
