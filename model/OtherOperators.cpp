// The other operators: return, pipe, expression, remote and shipping,
// table queue, temporary table, filter, grouping, union, sort, the data
// changes, unique.
#include <cstdint>
#include <utility>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

using qlflat::addI32;
using qlflat::addI64;
using qlflat::addList;
using qlflat::addNames;
using qlflat::addU32;
using qlflat::listLen;
using qlflat::namesLen;
using qlflat::kU32;
using qlflat::kI64;
using qlflat::takeText;

// ---- RETURN_OP -----------------------------------------------------------------------

RETURN_OP::RETURN_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1, DString* a2, DString* a3)
    : Operator(xnumChildren, property, cost, DString("RETURN")), a1(a1), a2(a2), a3(a3) {}

RETURN_OP::~RETURN_OP() {
    delete a1;
    delete a2;
    delete a3;
}

int RETURN_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + QLData::textLen(a1) + QLData::textLen(a2) +
                             QLData::textLen(a3));
}

void RETURN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(static_cast<const DString*>(a1), position);
    target.addData(static_cast<const DString*>(a2), position);
    target.addData(static_cast<const DString*>(a3), position);
}

// ---- PIPE_OP -------------------------------------------------------------------------

PIPE_OP::PIPE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 unsigned char a1, DString a2)
    : Operator(xnumChildren, property, cost, DString("PIPE  ")), a1(a1), a2(std::move(a2)) {}

int PIPE_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + kU32 + QLData::textLen(a2)); }

void PIPE_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addU32(target, position, a1);
    target.addData(a2, position);
}

// ---- MATE_OP -------------------------------------------------------------------------

MATE_OP::MATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 DependencySeq* a1)
    : Operator(xnumChildren, property, cost, DString("CMPEXP")), a1(a1) {}

MATE_OP::~MATE_OP() { delete a1; }

int MATE_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + listLen(a1)); }

void MATE_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addList(target, position, a1);
}

// ---- SHIP_OP -------------------------------------------------------------------------

SHIP_OP::SHIP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 DString* a1, DString* a2, DString* a3, DString* a4, int a5, int a6)
    : Operator(xnumChildren, property, cost, DString("SHIP")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6) {}

SHIP_OP::~SHIP_OP() {
    delete a1;
    delete a2;
    delete a3;
    delete a4;
}

int SHIP_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + QLData::textLen(a1) + QLData::textLen(a2) +
                             QLData::textLen(a3) + QLData::textLen(a4) + 2 * kU32);
}

void SHIP_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(static_cast<const DString*>(a1), position);
    target.addData(static_cast<const DString*>(a2), position);
    target.addData(static_cast<const DString*>(a3), position);
    target.addData(static_cast<const DString*>(a4), position);
    addI32(target, position, a5);
    addI32(target, position, a6);
}

// ---- RQUERY_OP -----------------------------------------------------------------------

RQUERY_OP::RQUERY_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1, DString* a2, DString* a3, int a4, int a5)
    : Operator(xnumChildren, property, cost, DString("RQUERY")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5) {}

RQUERY_OP::~RQUERY_OP() {
    delete a1;
    delete a2;
    delete a3;
}

int RQUERY_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + QLData::textLen(a1) + QLData::textLen(a2) +
                             QLData::textLen(a3) + 2 * kU32);
}

void RQUERY_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(static_cast<const DString*>(a1), position);
    target.addData(static_cast<const DString*>(a2), position);
    target.addData(static_cast<const DString*>(a3), position);
    addI32(target, position, a4);
    addI32(target, position, a5);
}

// ---- TQUEUE_OP -----------------------------------------------------------------------

TQUEUE_OP::TQUEUE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, unsigned char a1, unsigned char a2, unsigned char a3,
                     unsigned short a4, unsigned short a5, unsigned short a6, int a7,
                     unsigned int a8, unsigned int a9, unsigned short a10, ColNameSeq* a11,
                     OrderColSeq* a12)
    : Operator(xnumChildren, property, cost, DString("TQUEUE")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      a10(a10),
      a11(a11),
      a12(a12) {}

TQUEUE_OP::~TQUEUE_OP() {
    delete a11;
    delete a12;
}

int TQUEUE_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + 10 * kU32 + listLen(a12) + namesLen(a11));
}

void TQUEUE_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addU32(target, position, a1);
    addU32(target, position, a2);
    addU32(target, position, a3);
    addU32(target, position, a4);
    addU32(target, position, a5);
    addU32(target, position, a6);
    addI32(target, position, a7);
    addU32(target, position, a8);
    addU32(target, position, a10);
    addU32(target, position, a9);
    addList(target, position, a12);
    addNames(target, position, a11);
}

// ---- TEMP_OP -------------------------------------------------------------------------

TEMP_OP::TEMP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 int a1, int a2, unsigned char a3, unsigned char a4, unsigned int a5,
                 ColNameSeq* a6)
    : Operator(xnumChildren, property, cost, DString("TEMP  ")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6) {}

TEMP_OP::~TEMP_OP() { delete a6; }

int TEMP_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + 5 * kU32 + namesLen(a6)); }

void TEMP_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addI32(target, position, a1);
    addI32(target, position, a2);
    addU32(target, position, a3);
    addU32(target, position, a4);
    addU32(target, position, a5);
    addNames(target, position, a6);
}

// ---- FILTER_OP -----------------------------------------------------------------------

FILTER_OP::FILTER_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, PredicateSeq* a1, PredicateSeq* a2)
    : Operator(xnumChildren, property, cost, DString("FILTER")), a1(a1), a2(a2) {}

FILTER_OP::~FILTER_OP() {
    delete a1;
    delete a2;
}

int FILTER_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + listLen(a1) + listLen(a2)); }

void FILTER_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addList(target, position, a1);
    addList(target, position, a2);
}

// ---- GROUP_OP ------------------------------------------------------------------------

GROUP_OP::GROUP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   unsigned int a1, int a2, int a3, unsigned short a4, DependencySeq* a5,
                   KeyColSeq* a6)
    : Operator(xnumChildren, property, cost, DString("GRPBY ")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6) {}

GROUP_OP::~GROUP_OP() {
    delete a5;
    delete a6;
}

int GROUP_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + 4 * kU32 + listLen(a5) + listLen(a6));
}

void GROUP_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addU32(target, position, a1);
    addI32(target, position, a2);
    addI32(target, position, a3);
    addU32(target, position, a4);
    addList(target, position, a5);
    addList(target, position, a6);
}

// ---- UNION_OP ------------------------------------------------------------------------

UNION_OP::UNION_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("UNION ")) {}

// ---- SORT_OP -------------------------------------------------------------------------

SORT_OP::SORT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 int a1, int a2, unsigned short a3, unsigned short a4, unsigned short a5,
                 long a6, int a7, unsigned char a8, unsigned int a9, OrderColSeq* a10,
                 ColNameSeq* a11, float a12)
    : Operator(xnumChildren, property, cost, DString("SORT  ")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      a10(a10),
      a11(a11),
      a12(a12) {}

SORT_OP::~SORT_OP() {
    delete a10;
    delete a11;
}

int SORT_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + 5 * kU32 + kI64 + kU32 + qlflat::numberFieldLen(a12) +
                             2 * kU32 + listLen(a10) + namesLen(a11));
}

void SORT_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addI32(target, position, a1);
    addI32(target, position, a2);
    addU32(target, position, a3);
    addU32(target, position, a4);
    addU32(target, position, a5);
    addI64(target, position, a6);
    addI32(target, position, a7);
    target.addNumber(a12, position);
    addU32(target, position, a8);
    addU32(target, position, a9);
    addList(target, position, a10);
    addNames(target, position, a11);
}

// ---- INSERT_OP, UPDATE_OP, DELETE_OP -------------------------------------------------

INSERT_OP::INSERT_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1)
    : Operator(xnumChildren, property, cost, DString("INSERT")), a1(std::move(a1)) {}

INSERT_OP::INSERT_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1)
    : INSERT_OP(xnumChildren, property, cost, takeText(a1)) {}

int INSERT_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + QLData::textLen(a1)); }

void INSERT_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
}

UPDATE_OP::UPDATE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1)
    : Operator(xnumChildren, property, cost, DString("UPDATE")), a1(std::move(a1)) {}

UPDATE_OP::UPDATE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1)
    : UPDATE_OP(xnumChildren, property, cost, takeText(a1)) {}

int UPDATE_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + QLData::textLen(a1)); }

void UPDATE_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
}

DELETE_OP::DELETE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1)
    : Operator(xnumChildren, property, cost, DString("DELETE")), a1(std::move(a1)) {}

DELETE_OP::DELETE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1)
    : DELETE_OP(xnumChildren, property, cost, takeText(a1)) {}

int DELETE_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + QLData::textLen(a1)); }

void DELETE_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
}

// ---- UNIQUE_OP -----------------------------------------------------------------------

UNIQUE_OP::UNIQUE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, KeyColSeq* a1)
    : Operator(xnumChildren, property, cost, DString("UNIQUE")), a1(a1) {}

UNIQUE_OP::~UNIQUE_OP() { delete a1; }

int UNIQUE_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + listLen(a1)); }

void UNIQUE_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addList(target, position, a1);
}
