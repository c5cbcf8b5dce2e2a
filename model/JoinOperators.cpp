// Join operators: nested-loop, merge and hash joins.
#include <cstdint>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

using qlflat::addI64;
using qlflat::addList;
using qlflat::addU32;
using qlflat::listLen;
using qlflat::kU32;
using qlflat::kI64;

// ---- NLJN_OP -------------------------------------------------------------------------

NLJN_OP::NLJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 DependencySeq* a1, unsigned char a2, PredicateSeq* a3, unsigned short a4,
                 long a5, long a6)
    : Operator(xnumChildren, property, cost, DString("NLJOIN")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6) {}

NLJN_OP::~NLJN_OP() {
    delete a1;
    delete a3;
}

int NLJN_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + 2 * kU32 + 2 * kI64 + listLen(a1) + listLen(a3));
}

void NLJN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addU32(target, position, a2);
    addU32(target, position, a4);
    addI64(target, position, a5);
    addI64(target, position, a6);
    addList(target, position, a1);
    addList(target, position, a3);
}

// ---- MSJN_OP -------------------------------------------------------------------------

MSJN_OP::MSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 PredicateSeq* a1, PredicateSeq* a2, OrderColSeq* a3, OrderColSeq* a4,
                 DependencySeq* a5, unsigned char a6, unsigned short a7, unsigned int a8)
    : Operator(xnumChildren, property, cost, DString("MSJOIN")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8) {}

MSJN_OP::~MSJN_OP() {
    delete a1;
    delete a2;
    delete a3;
    delete a4;
    delete a5;
}

int MSJN_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + 3 * kU32 + listLen(a1) + listLen(a2) + listLen(a3) +
                             listLen(a4) + listLen(a5));
}

void MSJN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addU32(target, position, a6);
    addU32(target, position, a7);
    addU32(target, position, a8);
    addList(target, position, a1);
    addList(target, position, a2);
    addList(target, position, a3);
    addList(target, position, a4);
    addList(target, position, a5);
}

// ---- HSJN_OP -------------------------------------------------------------------------

HSJN_OP::HSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 PredicateSeq* a1, PredicateSeq* a2, unsigned char a3, unsigned int a4,
                 unsigned short a5, unsigned int a6)
    : Operator(xnumChildren, property, cost, DString("HSJOIN")),
      a1(a1),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6) {}

HSJN_OP::~HSJN_OP() {
    delete a1;
    delete a2;
}

int HSJN_OP::getInputArgsLen() {
    return storeInputArgsLen(kU32 + 4 * kU32 + listLen(a1) + listLen(a2));
}

void HSJN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addU32(target, position, a3);
    addU32(target, position, a5);
    addU32(target, position, a4);
    addU32(target, position, a6);
    addList(target, position, a1);
    addList(target, position, a2);
}
