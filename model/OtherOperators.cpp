// The other operators: return, pipe, expression, remote and shipping,
// table queue, temporary table, filter, grouping, union, sort, the data
// changes, unique.
#include <cstdint>
#include <utility>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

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

template <class Sink>
void RETURN_OP::inputArgs(Sink& s) const {
    s.opt(a1);
    s.opt(a2);
    s.opt(a3);
}

int RETURN_OP::getInputArgsLen() { return countInputArgs(*this); }

void RETURN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- PIPE_OP -------------------------------------------------------------------------

PIPE_OP::PIPE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 unsigned char a1, DString a2)
    : Operator(xnumChildren, property, cost, DString("PIPE  ")), a1(a1), a2(std::move(a2)) {}

template <class Sink>
void PIPE_OP::inputArgs(Sink& s) const {
    s.u32(a1);
    s.text(a2);
}

int PIPE_OP::getInputArgsLen() { return countInputArgs(*this); }

void PIPE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- MATE_OP -------------------------------------------------------------------------

MATE_OP::MATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 DependencySeq* a1)
    : Operator(xnumChildren, property, cost, DString("CMPEXP")), a1(a1) {}

MATE_OP::~MATE_OP() { delete a1; }

template <class Sink>
void MATE_OP::inputArgs(Sink& s) const {
    qlflat::list(s, a1);
}

int MATE_OP::getInputArgsLen() { return countInputArgs(*this); }

void MATE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void SHIP_OP::inputArgs(Sink& s) const {
    s.opt(a1);
    s.opt(a2);
    s.opt(a3);
    s.opt(a4);
    s.i32(a5);
    s.i32(a6);
}

int SHIP_OP::getInputArgsLen() { return countInputArgs(*this); }

void SHIP_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void RQUERY_OP::inputArgs(Sink& s) const {
    s.opt(a1);
    s.opt(a2);
    s.opt(a3);
    s.i32(a4);
    s.i32(a5);
}

int RQUERY_OP::getInputArgsLen() { return countInputArgs(*this); }

void RQUERY_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void TQUEUE_OP::inputArgs(Sink& s) const {
    s.u32(a1);
    s.u32(a2);
    s.u32(a3);
    s.u32(a4);
    s.u32(a5);
    s.u32(a6);
    s.i32(a7);
    s.u32(a8);
    s.u32(a10);
    s.u32(a9);
    qlflat::list(s, a12);
    qlflat::names(s, a11);
}

int TQUEUE_OP::getInputArgsLen() { return countInputArgs(*this); }

void TQUEUE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void TEMP_OP::inputArgs(Sink& s) const {
    s.i32(a1);
    s.i32(a2);
    s.u32(a3);
    s.u32(a4);
    s.u32(a5);
    qlflat::names(s, a6);
}

int TEMP_OP::getInputArgsLen() { return countInputArgs(*this); }

void TEMP_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- FILTER_OP -----------------------------------------------------------------------

FILTER_OP::FILTER_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, PredicateSeq* a1, PredicateSeq* a2)
    : Operator(xnumChildren, property, cost, DString("FILTER")), a1(a1), a2(a2) {}

FILTER_OP::~FILTER_OP() {
    delete a1;
    delete a2;
}

template <class Sink>
void FILTER_OP::inputArgs(Sink& s) const {
    qlflat::list(s, a1);
    qlflat::list(s, a2);
}

int FILTER_OP::getInputArgsLen() { return countInputArgs(*this); }

void FILTER_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void GROUP_OP::inputArgs(Sink& s) const {
    s.u32(a1);
    s.i32(a2);
    s.i32(a3);
    s.u32(a4);
    qlflat::list(s, a5);
    qlflat::list(s, a6);
}

int GROUP_OP::getInputArgsLen() { return countInputArgs(*this); }

void GROUP_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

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

template <class Sink>
void SORT_OP::inputArgs(Sink& s) const {
    s.i32(a1);
    s.i32(a2);
    s.u32(a3);
    s.u32(a4);
    s.u32(a5);
    s.i64(a6);
    s.i32(a7);
    s.number(a12);
    s.u32(a8);
    s.u32(a9);
    qlflat::list(s, a10);
    qlflat::names(s, a11);
}

int SORT_OP::getInputArgsLen() { return countInputArgs(*this); }

void SORT_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- INSERT_OP, UPDATE_OP, DELETE_OP -------------------------------------------------

INSERT_OP::INSERT_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1)
    : Operator(xnumChildren, property, cost, DString("INSERT")), a1(std::move(a1)) {}

INSERT_OP::INSERT_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1)
    : INSERT_OP(xnumChildren, property, cost, takeText(a1)) {}

template <class Sink>
void INSERT_OP::inputArgs(Sink& s) const {
    s.text(a1);
}

int INSERT_OP::getInputArgsLen() { return countInputArgs(*this); }

void INSERT_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

UPDATE_OP::UPDATE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1)
    : Operator(xnumChildren, property, cost, DString("UPDATE")), a1(std::move(a1)) {}

UPDATE_OP::UPDATE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1)
    : UPDATE_OP(xnumChildren, property, cost, takeText(a1)) {}

template <class Sink>
void UPDATE_OP::inputArgs(Sink& s) const {
    s.text(a1);
}

int UPDATE_OP::getInputArgsLen() { return countInputArgs(*this); }

void UPDATE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

DELETE_OP::DELETE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1)
    : Operator(xnumChildren, property, cost, DString("DELETE")), a1(std::move(a1)) {}

DELETE_OP::DELETE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString* a1)
    : DELETE_OP(xnumChildren, property, cost, takeText(a1)) {}

template <class Sink>
void DELETE_OP::inputArgs(Sink& s) const {
    s.text(a1);
}

int DELETE_OP::getInputArgsLen() { return countInputArgs(*this); }

void DELETE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- UNIQUE_OP -----------------------------------------------------------------------

UNIQUE_OP::UNIQUE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, KeyColSeq* a1)
    : Operator(xnumChildren, property, cost, DString("UNIQUE")), a1(a1) {}

UNIQUE_OP::~UNIQUE_OP() { delete a1; }

template <class Sink>
void UNIQUE_OP::inputArgs(Sink& s) const {
    qlflat::list(s, a1);
}

int UNIQUE_OP::getInputArgsLen() { return countInputArgs(*this); }

void UNIQUE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }
