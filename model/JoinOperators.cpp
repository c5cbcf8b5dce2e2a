// Join operators: nested-loop, merge and hash joins.
#include <cstdint>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

// ---- NLJN_OP -------------------------------------------------------------------------

NLJN_OP::NLJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("NLJOIN")), a(std::move(args)) {}

// Deletes the two list fields a1 and a3, the ones inputArgs writes with qlflat::list; the four
// scalar fields it writes need no release.
NLJN_OP::~NLJN_OP() {
    delete a.a1;
    delete a.a3;
}

// The field order of the flat arguments: a2 and a4 as 32-bit values, a5 and a6 as 64-bit values,
// then the lists a1 and a3. The counting and the writing both go through this template, so any
// change here moves every later byte of the record.
template <class Sink>
void NLJN_OP::inputArgs(Sink& s) const {
    s.u32(a.a2);
    s.u32(a.a4);
    s.i64(a.a5);
    s.i64(a.a6);
    qlflat::list(s, a.a1);
    qlflat::list(s, a.a3);
}

// The length comes from running inputArgs through the counting sink, so it matches what
// writeInputArgs emits through the same field sequence.
int NLJN_OP::getInputArgsLen() { return countInputArgs(*this); }

void NLJN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- MSJN_OP -------------------------------------------------------------------------

MSJN_OP::MSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("MSJOIN")), a(std::move(args)) {}

MSJN_OP::~MSJN_OP() {
    delete a.a1;
    delete a.a2;
    delete a.a3;
    delete a.a4;
    delete a.a5;
}

// Writes the three scalars a6, a7 and a8 before all five lists, so the written order does not
// follow the member numbering.
template <class Sink>
void MSJN_OP::inputArgs(Sink& s) const {
    s.u32(a.a6);
    s.u32(a.a7);
    s.u32(a.a8);
    qlflat::list(s, a.a1);
    qlflat::list(s, a.a2);
    qlflat::list(s, a.a3);
    qlflat::list(s, a.a4);
    qlflat::list(s, a.a5);
}

int MSJN_OP::getInputArgsLen() { return countInputArgs(*this); }

void MSJN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- HSJN_OP -------------------------------------------------------------------------

HSJN_OP::HSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("HSJOIN")), a(std::move(args)) {}

HSJN_OP::~HSJN_OP() {
    delete a.a1;
    delete a.a2;
}

// a5 is written before a4, so the flat order differs from the member numbering; keep it when
// adding fields.
template <class Sink>
void HSJN_OP::inputArgs(Sink& s) const {
    s.u32(a.a3);
    s.u32(a.a5);
    s.u32(a.a4);
    s.u32(a.a6);
    qlflat::list(s, a.a1);
    qlflat::list(s, a.a2);
}

int HSJN_OP::getInputArgsLen() { return countInputArgs(*this); }

void HSJN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }
