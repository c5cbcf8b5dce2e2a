#include "model/StatementObjects.h"

#include <cstdio>
#include <cstring>

namespace {

// Bytes a number takes as "%.10f" text: its length field and two per character.
int numberTextLen(double value) { return 4 + 2 * QLData::numberLen(value); }

// Whether a name equals the object's name, compared over the object's length.
bool sameName(const DString* objectName, const char* name) {
    if (objectName == nullptr || name == nullptr) return false;
    return DBuffer::fromContents(name).compare(objectName->contents(), objectName->length()) == 0;
}

}  // namespace

// ---- ReferencedTablespace ---------------------------------------------------

ReferencedTablespace::~ReferencedTablespace() { delete name; }

int ReferencedTablespace::createFlatDetails() {
    const int total = 4 + textLen(name) + 1 + 4 + 4 + numberTextLen(value1) + numberTextLen(value2);
    int position = 0;
    beginRecord(total, position);
    addData(static_cast<const DString*>(name), position);
    addData(flag, position);
    addData(integer1, position);
    addData(integer2, position);
    addNumber(value1, position);
    addNumber(value2, position);
    return total;
}

// ---- ReferencedFunction -----------------------------------------------------

ReferencedFunction::ReferencedFunction(DString* const& first, DString* const& second, int number,
                                       double v1, double v2, double v3, double v4, double v5,
                                       double v6, unsigned int unsignedValue, unsigned char flag)
    : first_(new DString(first != nullptr ? *first : DString())),
      second_(new DString(second != nullptr ? *second : DString())),
      number_(nullptr),
      values_{v1, v2, v3, v4, v5, v6},
      unsignedValue_(unsignedValue),
      flag_(flag) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    number_ = new DString(text);
}

ReferencedFunction::~ReferencedFunction() {
    delete first_;
    delete second_;
    delete number_;
}

int ReferencedFunction::createFlatDetails() {
    // The unsigned value is written as "%d" text, as the viewer expects.
    char unsignedText[16];
    std::snprintf(unsignedText, sizeof unsignedText, "%d", static_cast<int>(unsignedValue_));
    int total = 4 + textLen(*first_) + textLen(*second_) + textLen(*number_) +
                textLen(unsignedText) + 1;
    for (double v : values_) total += numberTextLen(v);
    int position = 0;
    beginRecord(total, position);
    addData(*first_, position);
    addData(*second_, position);
    addData(*number_, position);
    for (double v : values_) addNumber(v, position);
    addData(static_cast<const char*>(unsignedText), position);
    addData(flag_, position);
    return total;
}

// ---- ReferencedBufferpool ---------------------------------------------------

ReferencedBufferpool::~ReferencedBufferpool() {
    delete name;
    delete second;
}

int ReferencedBufferpool::createFlatDetails() {
    const int total = 4 + textLen(name) + textLen(second) + 12;
    int position = 0;
    beginRecord(total, position);
    addData(static_cast<const DString*>(name), position);
    addData(static_cast<const DString*>(second), position);
    addData(integer1, position);
    addData(integer2, position);
    addData(integer3, position);
    return total;
}

// ---- Holders ----------------------------------------------------------------
// The held sequence lists objects owned elsewhere; the holder frees only the
// sequence and its cells.

ReferencedTablespaceSnapshot::~ReferencedTablespaceSnapshot() {
    seq_->removeAll();
    delete seq_;
}

int ReferencedTablespaceSnapshot::duplTbspName(char* name) {
    for (QLElement* c = seq_->head; c != nullptr && c->payload != nullptr; c = c->next)
        if (sameName(static_cast<ReferencedTablespace*>(c->payload)->getName(), name)) return 1;
    return 0;
}

ReferencedBufferpoolSnapshot::~ReferencedBufferpoolSnapshot() {
    seq_->removeAll();
    delete seq_;
}

int ReferencedBufferpoolSnapshot::duplBfpName(char* name) {
    for (QLElement* c = seq_->head; c != nullptr && c->payload != nullptr; c = c->next)
        if (sameName(static_cast<ReferencedBufferpool*>(c->payload)->getName(), name)) return 1;
    return 0;
}

Referenced_Function_Snapshot::~Referenced_Function_Snapshot() {
    seq_->removeAll();
    delete seq_;
}

int Referenced_Function_Snapshot::duplFuncName(DString number) {
    for (QLElement* c = seq_->head; c != nullptr && c->payload != nullptr; c = c->next)
        if (sameName(&static_cast<ReferencedFunction*>(c->payload)->getNumberText(),
                     number.contents()))
            return 1;
    return 0;
}
