// Join operators: nested-loop, merge and hash joins.
#include <cstdint>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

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

template <class Sink>
void NLJN_OP::inputArgs(Sink& s) const {
    s.u32(a2);
    s.u32(a4);
    s.i64(a5);
    s.i64(a6);
    qlflat::list(s, a1);
    qlflat::list(s, a3);
}

int NLJN_OP::getInputArgsLen() { return countInputArgs(*this); }

void NLJN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void MSJN_OP::inputArgs(Sink& s) const {
    s.u32(a6);
    s.u32(a7);
    s.u32(a8);
    qlflat::list(s, a1);
    qlflat::list(s, a2);
    qlflat::list(s, a3);
    qlflat::list(s, a4);
    qlflat::list(s, a5);
}

int MSJN_OP::getInputArgsLen() { return countInputArgs(*this); }

void MSJN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void HSJN_OP::inputArgs(Sink& s) const {
    s.u32(a3);
    s.u32(a5);
    s.u32(a4);
    s.u32(a6);
    qlflat::list(s, a1);
    qlflat::list(s, a2);
}

int HSJN_OP::getInputArgsLen() { return countInputArgs(*this); }

void HSJN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }
