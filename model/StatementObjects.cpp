/*
 * Implements the statement-wide plan objects. Each of the three records lists its fields once, in
 * order, in a templated fields(), and createFlatDetails() hands that list to buildRecord to make
 * the object's flat record. The three snapshot holders each own one sequence that callers fill.
 * Each holder answers whether a name is already listed by walking the cells and testing each with
 * sameName.
 */
#include "model/StatementObjects.h"

#include <cstdio>
#include <cstring>

namespace {

// Whether a name equals the object's name, compared over the object's length.
bool sameName(const DString* objectName, const char* name) {
    // A null on either side counts as no match, so an object without a name never looks like a
    // duplicate.
    if (objectName == nullptr || name == nullptr) return false;
    return DBuffer::fromContents(name).compare(objectName->contents(), objectName->length()) == 0;
}

}  // namespace

// ---- ReferencedTablespace ---------------------------------------------------

ReferencedTablespace::~ReferencedTablespace() { delete name; }

// Written order, not declaration order: the optional name, the flag, both integers, then the two
// floats as numbers.
template <class Sink>
void ReferencedTablespace::fields(Sink& s) const {
    s.opt(name);
    s.byte(flag);
    s.i32(integer1);
    s.i32(integer2);
    s.number(value1);
    s.number(value2);
}

int ReferencedTablespace::createFlatDetails() {
    // The generic lambda lets buildRecord call fields() with whatever sink type it uses.
    return buildRecord([this](auto& s) { fields(s); });
}

// ---- ReferencedFunction -----------------------------------------------------

ReferencedFunction::ReferencedFunction(const Args& args)
    : first_(new DString(args.first != nullptr ? *args.first : DString())),
      second_(new DString(args.second != nullptr ? *args.second : DString())),
      number_(nullptr),
      values_{args.v1, args.v2, args.v3, args.v4, args.v5, args.v6},
      unsignedValue_(args.unsignedValue),
      flag_(args.flag) {
    // Sixteen characters hold any 32-bit int in "%d" form, sign included; for example, 42 becomes
    // "42".
    char text[16];
    std::snprintf(text, sizeof text, "%d", args.number);
    number_ = new DString(text);
}

ReferencedFunction::~ReferencedFunction() {
    delete first_;
    delete second_;
    delete number_;
}

template <class Sink>
void ReferencedFunction::fields(Sink& s) const {
    // The unsigned value is written as "%d" text, as the viewer expects.
    char unsignedText[16];
    // The value is cast to int before formatting, so the text follows the int value, not the
    // unsigned one.
    std::snprintf(unsignedText, sizeof unsignedText, "%d", static_cast<int>(unsignedValue_));
    s.text(*first_);
    s.text(*second_);
    s.text(*number_);
    // All six values are written in order, each as a number.
    for (double v : values_) s.number(v);
    s.text(unsignedText);
    s.byte(flag_);
}

int ReferencedFunction::createFlatDetails() {
    return buildRecord([this](auto& s) { fields(s); });
}

// ---- ReferencedBufferpool ---------------------------------------------------

ReferencedBufferpool::~ReferencedBufferpool() {
    delete name;
    delete second;
}

template <class Sink>
void ReferencedBufferpool::fields(Sink& s) const {
    s.opt(name);
    s.opt(second);
    s.i32(integer1);
    s.i32(integer2);
    s.i32(integer3);
}

int ReferencedBufferpool::createFlatDetails() {
    return buildRecord([this](auto& s) { fields(s); });
}

// ---- Holders ----------------------------------------------------------------
// The held sequence lists objects owned elsewhere; the holder frees only the
// sequence and its cells.

ReferencedTablespaceSnapshot::~ReferencedTablespaceSnapshot() {
    // The cells are removed first, then the sequence object is deleted.
    seq_->removeAll();
    delete seq_;
}

int ReferencedTablespaceSnapshot::duplTbspName(char* name) {
    // The walk stops at the end of the list or at the first cell with no payload, and returns 1 on
    // the first name that matches.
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

// Functions are matched by their number text, so 7 matches only a function whose stored text is
// "7".
int Referenced_Function_Snapshot::duplFuncName(DString number) {
    for (QLElement* c = seq_->head; c != nullptr && c->payload != nullptr; c = c->next)
        if (sameName(&static_cast<ReferencedFunction*>(c->payload)->getNumberText(),
                     number.contents()))
            return 1;
    return 0;
}
