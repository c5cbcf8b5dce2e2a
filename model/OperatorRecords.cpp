#include "model/OperatorRecords.h"

#include <cstdio>

namespace {

// Size of a fractional number written as "%.10f" text.
int numberSize(double value) { return QLData::textLen(qlFormatNumber(value)); }

void writeNumber(QLData& target, double value, int& position) {
    target.addData(qlFormatNumber(value), position);
}

// Whether a sub-record whose stored size is `size` (at least `minimum`, the
// size of its fixed part) fits at position in target's record.
bool fits(const QLData& target, int position, int size, int minimum) {
    return target.getBuffer() != nullptr && size >= minimum && position >= 0 &&
           position <= target.getLength() - size;
}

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

int Predicate::getFlatDetailsLen() {
    flatLength = 4 + 4 + numberSize(selectivity) + QLData::textLen(text);
    return flatLength;
}

void Predicate::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 16)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(number, position);
    writeNumber(target, selectivity, position);
    target.addData(text, position);
}

// ---- StartStopPred -------------------------------------------------------------

StartStopPred::StartStopPred(int number, DString* text1, int value2, double selectivity,
                             DString* text2, DString* text3, DString* text4, int flatLength)
    : number(number),
      text1(text1),
      value2(value2),
      selectivity(selectivity),
      text2(text2),
      text3(text3),
      text4(text4),
      flatLength(flatLength) {}

StartStopPred::~StartStopPred() {
    // The same text handed in twice is deleted once.
    delete text1;
    if (text2 != text1) delete text2;
    if (text3 != text1 && text3 != text2) delete text3;
    if (text4 != text1 && text4 != text2 && text4 != text3) delete text4;
}

DString StartStopPred::getPredSelect() const { return scientific(selectivity); }

int StartStopPred::getFlatDetailsLen() {
    flatLength = 4 + 4 + QLData::textLen(text1) + 4 + numberSize(selectivity) +
                 QLData::textLen(text2) + QLData::textLen(text3) + QLData::textLen(text4);
    return flatLength;
}

void StartStopPred::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 32)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(number, position);
    target.addData(static_cast<const DString*>(text1), position);
    target.addData(value2, position);
    writeNumber(target, selectivity, position);
    target.addData(static_cast<const DString*>(text2), position);
    target.addData(static_cast<const DString*>(text3), position);
    target.addData(static_cast<const DString*>(text4), position);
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

int OrderCol::getFlatDetailsLen() {
    flatLength = 4 + 4 + QLData::textLen(*name) + QLData::textLen(direction);
    return flatLength;
}

void OrderCol::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 16)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(number, position);
    target.addData(*name, position);
    target.addData(direction, position);
}

// ---- KeyCol --------------------------------------------------------------------------

KeyCol::KeyCol(int number, DString* name, int flatLength)
    : number(number), name(name), flatLength(flatLength) {}

KeyCol::~KeyCol() { delete name; }

int KeyCol::getFlatDetailsLen() {
    flatLength = 4 + 4 + QLData::textLen(name);
    return flatLength;
}

void KeyCol::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 12)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(number, position);
    target.addData(static_cast<const DString*>(name), position);
}

// ---- KeyProp ---------------------------------------------------------------------------

KeyProp::KeyProp(int colNumber, const DString& colName, unsigned int keyColNum)
    : keyColNum(keyColNum), colNumber(colNumber), colName(colName) {}

int KeyProp::getFlatDetailsLen() {
    flatLength = 4 + 4 + 4 + QLData::textLen(colName);
    return flatLength;
}

void KeyProp::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 16)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(keyColNum, position);
    target.addData(colNumber, position);
    target.addData(colName, position);
}

// ---- Dependency ------------------------------------------------------------------------

Dependency::Dependency(DString* text1, DString* text2, int flatLength)
    : text1(text1), text2(text2), flatLength(flatLength) {}

Dependency::~Dependency() {
    delete text1;
    if (text2 != text1) delete text2;
}

int Dependency::getFlatDetailsLen() {
    flatLength = 4 + QLData::textLen(text1) + QLData::textLen(text2);
    return flatLength;
}

void Dependency::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 12)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(static_cast<const DString*>(text1), position);
    target.addData(static_cast<const DString*>(text2), position);
}

// ---- BufferPoolUsed --------------------------------------------------------------------

int BufferPoolUsed::getFlatDetailsLen() {
    flatLength = 4 + 4 + 4;
    return flatLength;
}

void BufferPoolUsed::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 12)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(value1, position);
    target.addData(value2, position);
}
