// Operators that access stored data: table, index, XML index and XML scans,
// fetch, remote data, and the row-identifier combiners.
#include <cstdint>
#include <utility>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

using qlflat::takeText;

// ---- SCAN_OP -------------------------------------------------------------------------

SCAN_OP::SCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("TBSCAN")), a(std::move(args)) {}

// The pointer-held arguments a3, a5, a6 and a17 belong to the operator and are deleted here, so
// they must never also be adopted by a PlanOwner; they are the same four that inputArgs writes as
// names or lists.
SCAN_OP::~SCAN_OP() {
    delete a.a3;
    delete a.a5;
    delete a.a6;
    delete a.a17;
}

// The call order is the flattened field order: texts and scalars first, in an order that does not
// follow the argument numbers (a4 before a7, a18 after a16), then the name list a3 and the lists
// a5, a6 and a17. Moving a call changes the record layout.
template <class Sink>
void SCAN_OP::inputArgs(Sink& s) const {
    s.text(a.a1);
    s.text(a.a2);
    s.u32(a.a4);
    s.i32(a.a7);
    s.i32(a.a8);
    s.i32(a.a9);
    s.i64(a.a10);
    s.u32(a.a11);
    s.u32(a.a12);
    s.i32(a.a13);
    s.u32(a.a14);
    s.u32(a.a15);
    s.i32(a.a16);
    s.i32(a.a18);
    s.u32(a.a19);
    s.u32(a.a20);
    s.text(a.a21);
    qlflat::names(s, a.a3);
    qlflat::list(s, a.a5);
    qlflat::list(s, a.a6);
    qlflat::list(s, a.a17);
}

int SCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void SCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- ISCAN_OP ------------------------------------------------------------------------

ISCAN_OP::ISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   Args args)
    : Operator(xnumChildren, property, cost, DString("IXSCAN")), a(std::move(args)) {}

// The five lists a3 through a7 are owned and freed here; they are exactly the ones flattened after
// the scalars.
ISCAN_OP::~ISCAN_OP() {
    delete a.a3;
    delete a.a4;
    delete a.a5;
    delete a.a6;
    delete a.a7;
}

// The same pattern as SCAN_OP: two texts, the scalars a8 to a21 in numeric order, the text a22,
// then the names a3 and the lists a4 to a7.
template <class Sink>
void ISCAN_OP::inputArgs(Sink& s) const {
    s.text(a.a1);
    s.text(a.a2);
    s.i32(a.a8);
    s.i32(a.a9);
    s.i32(a.a10);
    s.i64(a.a11);
    s.u32(a.a12);
    s.u32(a.a13);
    s.i32(a.a14);
    s.u32(a.a15);
    s.u32(a.a16);
    s.u32(a.a17);
    s.i32(a.a18);
    s.i32(a.a19);
    s.u32(a.a20);
    s.u32(a.a21);
    s.text(a.a22);
    qlflat::names(s, a.a3);
    qlflat::list(s, a.a4);
    qlflat::list(s, a.a5);
    qlflat::list(s, a.a6);
    qlflat::list(s, a.a7);
}

int ISCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void ISCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- EISCAN_OP -----------------------------------------------------------------------

EISCAN_OP::EISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     Args args)
    : Operator(xnumChildren, property, cost, DString("EISCAN")), a(std::move(args)) {}

// Besides the five lists, a18 is owned as well; unlike them, it is written among the scalars
// through s.opt.
EISCAN_OP::~EISCAN_OP() {
    delete a.a3;
    delete a.a4;
    delete a.a5;
    delete a.a6;
    delete a.a7;
    delete a.a18;
}

// This follows ISCAN_OP, with one extra argument a18 written through s.opt after a17. That shifts
// the later scalars to a19 through a22 and the closing text to a23.
template <class Sink>
void EISCAN_OP::inputArgs(Sink& s) const {
    s.text(a.a1);
    s.text(a.a2);
    s.i32(a.a8);
    s.i32(a.a9);
    s.i32(a.a10);
    s.i64(a.a11);
    s.u32(a.a12);
    s.u32(a.a13);
    s.i32(a.a14);
    s.u32(a.a15);
    s.u32(a.a16);
    s.u32(a.a17);
    s.opt(a.a18);
    s.i32(a.a19);
    s.i32(a.a20);
    s.u32(a.a21);
    s.u32(a.a22);
    s.text(a.a23);
    qlflat::names(s, a.a3);
    qlflat::list(s, a.a4);
    qlflat::list(s, a.a5);
    qlflat::list(s, a.a6);
    qlflat::list(s, a.a7);
}

int EISCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void EISCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- XISCAN_OP -----------------------------------------------------------------------

XISCAN_OP::XISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     Args args)
    : Operator(xnumChildren, property, cost, DString("XISCAN")),
      a(std::move(args)),
      a9Text(qlflat::formatDefault(a.a9)) {}

// Only a4 to a7 are owned here; a1 to a3 go out through s.text and are not deleted.
XISCAN_OP::~XISCAN_OP() {
    delete a.a4;
    delete a.a5;
    delete a.a6;
    delete a.a7;
}

// a9 is not written directly: the record gets a9Text, the text formatDefault built from a.a9 in
// the constructor, so a later change to a.a9 does not reach the output. That initializer reads a
// after the move, so a has to be declared before a9Text.
template <class Sink>
void XISCAN_OP::inputArgs(Sink& s) const {
    s.text(a.a1);
    s.text(a.a2);
    s.text(a.a3);
    s.u32(a.a8);
    s.text(a9Text);
    s.i32(a.a10);
    s.i32(a.a11);
    s.i32(a.a12);
    s.u32(a.a13);
    s.i32(a.a14);
    qlflat::names(s, a.a4);
    qlflat::list(s, a.a5);
    qlflat::list(s, a.a6);
    qlflat::list(s, a.a7);
}

int XISCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void XISCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- XSCAN_OP ------------------------------------------------------------------------

XSCAN_OP::XSCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   Args args)
    : Operator(xnumChildren, property, cost, DString("XSCAN")), a(std::move(args)) {}

// XSCAN_OP owns two name lists, a3 and a4, and one list, a5.
XSCAN_OP::~XSCAN_OP() {
    delete a.a3;
    delete a.a4;
    delete a.a5;
}

template <class Sink>
void XSCAN_OP::inputArgs(Sink& s) const {
    s.text(a.a1);
    s.text(a.a2);
    qlflat::names(s, a.a3);
    qlflat::names(s, a.a4);
    qlflat::list(s, a.a5);
}

int XSCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void XSCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- FETCH_OP ------------------------------------------------------------------------

FETCH_OP::FETCH_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   Args args)
    : Operator(xnumChildren, property, cost, DString("FETCH ")), a(std::move(args)) {}

// FETCH_OP owns a2, a3, a4 and a14. Although a14 is numbered among the scalars, it is written last
// as a list.
FETCH_OP::~FETCH_OP() {
    delete a.a2;
    delete a.a3;
    delete a.a4;
    delete a.a14;
}

// The text a9 follows a1 directly, before the scalars a5 to a8, so the field order here differs
// from the argument order.
template <class Sink>
void FETCH_OP::inputArgs(Sink& s) const {
    s.text(a.a1);
    s.text(a.a9);
    s.i32(a.a5);
    s.i32(a.a6);
    s.i32(a.a7);
    s.i32(a.a8);
    s.i64(a.a10);
    s.u32(a.a11);
    s.u32(a.a12);
    s.i32(a.a13);
    s.i32(a.a15);
    qlflat::names(s, a.a2);
    qlflat::list(s, a.a3);
    qlflat::list(s, a.a4);
    qlflat::list(s, a.a14);
}

int FETCH_OP::getInputArgsLen() { return countInputArgs(*this); }

void FETCH_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- RPD_OP --------------------------------------------------------------------------

RPD_OP::RPD_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
               DString* text)
    : Operator(xnumChildren, property, cost, DString("RPD")), a1(text) {}

// The operator owns its single text pointer, which inputArgs writes through s.opt, the same call
// EISCAN_OP uses for its owned a18.
RPD_OP::~RPD_OP() { delete a1; }

template <class Sink>
void RPD_OP::inputArgs(Sink& s) const {
    s.opt(a1);
}

int RPD_OP::getInputArgsLen() { return countInputArgs(*this); }

void RPD_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- IOA_OP, IXA_OP, XANDOR_OP -------------------------------------------------------

IOA_OP::IOA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
               long rowCount)
    : Operator(xnumChildren, property, cost, DString("RIDSCN")), a1(rowCount) {}

// The row count, passed as a long, is written as a 64-bit field; only a value is held, so there is
// nothing to free.
template <class Sink>
void IOA_OP::inputArgs(Sink& s) const {
    s.i64(a1);
}

int IOA_OP::getInputArgsLen() { return countInputArgs(*this); }

void IOA_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// IXA_OP and XANDOR_OP pass only the child count, property, cost and their label to Operator;
// their constructors take no argument values.
IXA_OP::IXA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("IXAND")) {}

XANDOR_OP::XANDOR_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("XANDOR")) {}
