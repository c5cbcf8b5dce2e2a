#include "model/OperatorRecords.h"

#include <cstdio>

namespace {

// A selectivity in scientific notation with six digits after the point.
DString scientific(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", value);
    return DString(text);
}

}  // namespace

// ---- Predicate ---------------------------------------------------------------

Predicate::Predicate(int number, double selectivity, const DString& text, int flatLength)
    : number(number), selectivity(selectivity), text(text), flatLength(flatLength) {}

DString Predicate::getPredSelect() const { return scientific(selectivity); }

template <class Sink>
void Predicate::fields(Sink& s) const {
    s.i32(number);
    s.number(selectivity);
    s.text(text);
}

int Predicate::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void Predicate::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void Predicate::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- StartStopPred -------------------------------------------------------------

StartStopPred::~StartStopPred() {
    // The same text handed in twice is deleted once.
    delete a.text1;
    if (a.text2 != a.text1) delete a.text2;
    if (a.text3 != a.text1 && a.text3 != a.text2) delete a.text3;
    if (a.text4 != a.text1 && a.text4 != a.text2 && a.text4 != a.text3) delete a.text4;
}

DString StartStopPred::getPredSelect() const { return scientific(a.selectivity); }

template <class Sink>
void StartStopPred::fields(Sink& s) const {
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
    : number(number), name(new DString(name != nullptr ? *name : DString())) {
    if (direction == 'A') {
        this->direction = "Asc";
    } else if (direction == 'D') {
        this->direction = "Desc";
    } else {
        this->direction = "None";
    }
}

OrderCol::~OrderCol() { delete name; }

template <class Sink>
void OrderCol::fields(Sink& s) const {
    s.i32(number);
    s.text(*name);
    s.text(direction);
}

int OrderCol::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void OrderCol::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void OrderCol::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- KeyCol --------------------------------------------------------------------------

KeyCol::KeyCol(int number, DString* name, int flatLength)
    : number(number), name(name), flatLength(flatLength) {}

KeyCol::~KeyCol() { delete name; }

template <class Sink>
void KeyCol::fields(Sink& s) const {
    s.i32(number);
    s.opt(name);
}

int KeyCol::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void KeyCol::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void KeyCol::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- KeyProp ---------------------------------------------------------------------------

KeyProp::KeyProp(int colNumber, const DString& colName, unsigned int keyColNum)
    : keyColNum(keyColNum), colNumber(colNumber), colName(colName) {}

template <class Sink>
void KeyProp::fields(Sink& s) const {
    s.u32(keyColNum);
    s.i32(colNumber);
    s.text(colName);
}

int KeyProp::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void KeyProp::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void KeyProp::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- Dependency ------------------------------------------------------------------------

Dependency::Dependency(DString* text1, DString* text2, int flatLength)
    : text1(text1), text2(text2), flatLength(flatLength) {}

Dependency::~Dependency() {
    delete text1;
    if (text2 != text1) delete text2;
}

template <class Sink>
void Dependency::fields(Sink& s) const {
    s.opt(text1);
    s.opt(text2);
}

int Dependency::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void Dependency::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void Dependency::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- BufferPoolUsed --------------------------------------------------------------------

template <class Sink>
void BufferPoolUsed::fields(Sink& s) const {
    s.i32(value1);
    s.i32(value2);
}

int BufferPoolUsed::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void BufferPoolUsed::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void BufferPoolUsed::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}
