// The other operators: return, pipe, expression, remote and shipping,
// table queue, temporary table, filter, grouping, union, sort, the data
// changes, unique.
#include <cstdint>
#include <utility>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

using qlflat::takeText;

// ---- RETURN_OP -----------------------------------------------------------------------

RETURN_OP::RETURN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     Args args)
    : Operator(xnumChildren, property, cost, DString("RETURN")), a(std::move(args)) {}

// Each of the three texts is owned by this operator. Deleting a null pointer does nothing, so
// texts left out of Args need no check.
RETURN_OP::~RETURN_OP() {
    delete a.a1;
    delete a.a2;
    delete a.a3;
}

// The three texts are written in declaration order. opt() writes a null or empty text as a length
// of 0, so a missing text still takes its slot in the sub-record.
template <class Sink>
void RETURN_OP::inputArgs(Sink& s) const {
    s.opt(a.a1);
    s.opt(a.a2);
    s.opt(a.a3);
}

// The size comes from running inputArgs with a counting sink. writeInputArgs runs the same field
// list, so the counted size and the written bytes cannot fall out of step.
int RETURN_OP::getInputArgsLen() { return countInputArgs(*this); }

void RETURN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- PIPE_OP -------------------------------------------------------------------------

PIPE_OP::PIPE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("PIPE  ")), a(std::move(args)) {}

// a1 is an unsigned char widened to 32 bits without sign, so a byte of 200 is written as 200, not
// -56.
template <class Sink>
void PIPE_OP::inputArgs(Sink& s) const {
    s.u32(a.a1);
    // a2 is held by value, so unlike RETURN_OP's texts it has no null case.
    s.text(a.a2);
}

int PIPE_OP::getInputArgsLen() { return countInputArgs(*this); }

void PIPE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- MATE_OP -------------------------------------------------------------------------

MATE_OP::MATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 DependencySeq* dependencies)
    : Operator(xnumChildren, property, cost, DString("CMPEXP")), a1(dependencies) {}

// Only the sequence is deleted here. A null a1 is a no-op.
MATE_OP::~MATE_OP() { delete a1; }

template <class Sink>
void MATE_OP::inputArgs(Sink& s) const {
    // The dependencies are written as a count, then one Dependency sub-record per entry. Each
    // entry's texts, when null or empty, are written as a length of 0.
    qlflat::list(s, a1);
}

int MATE_OP::getInputArgsLen() { return countInputArgs(*this); }

void MATE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- SHIP_OP -------------------------------------------------------------------------

SHIP_OP::SHIP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("SHIP")), a(std::move(args)) {}

// All four texts are owned, and a null one is skipped by delete itself.
SHIP_OP::~SHIP_OP() {
    delete a.a1;
    delete a.a2;
    delete a.a3;
    delete a.a4;
}

// Four optional texts come first, then a5 and a6 as signed 32-bit integers, so a negative value
// keeps its sign.
template <class Sink>
void SHIP_OP::inputArgs(Sink& s) const {
    s.opt(a.a1);
    s.opt(a.a2);
    s.opt(a.a3);
    s.opt(a.a4);
    s.i32(a.a5);
    s.i32(a.a6);
}

int SHIP_OP::getInputArgsLen() { return countInputArgs(*this); }

void SHIP_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- RQUERY_OP -----------------------------------------------------------------------

RQUERY_OP::RQUERY_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     Args args)
    : Operator(xnumChildren, property, cost, DString("RQUERY")), a(std::move(args)) {}

RQUERY_OP::~RQUERY_OP() {
    delete a.a1;
    delete a.a2;
    delete a.a3;
}

// This has the same shape as SHIP_OP with one text fewer: three opt() texts, then a4 and a5 as
// signed 32-bit integers.
template <class Sink>
void RQUERY_OP::inputArgs(Sink& s) const {
    s.opt(a.a1);
    s.opt(a.a2);
    s.opt(a.a3);
    s.i32(a.a4);
    s.i32(a.a5);
}

int RQUERY_OP::getInputArgsLen() { return countInputArgs(*this); }

void RQUERY_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- TQUEUE_OP -----------------------------------------------------------------------

TQUEUE_OP::TQUEUE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     Args args)
    : Operator(xnumChildren, property, cost, DString("TQUEUE")), a(std::move(args)) {}

// Only a11 and a12 are heap-owned. The other ten fields are plain integers held by value.
TQUEUE_OP::~TQUEUE_OP() {
    delete a.a11;
    delete a.a12;
}

// The bytes a1..a3 and the shorts a4..a6 widen to 32 bits without sign, while a7 keeps its sign.
template <class Sink>
void TQUEUE_OP::inputArgs(Sink& s) const {
    s.u32(a.a1);
    s.u32(a.a2);
    s.u32(a.a3);
    s.u32(a.a4);
    s.u32(a.a5);
    s.u32(a.a6);
    s.i32(a.a7);
    s.u32(a.a8);
    // The written order, not the declaration order, fixes the layout. a10 is written before a9,
    // and a12's ordering columns come before a11's names, as listed at the class.
    s.u32(a.a10);
    s.u32(a.a9);
    qlflat::list(s, a.a12);
    qlflat::names(s, a.a11);
}

int TQUEUE_OP::getInputArgsLen() { return countInputArgs(*this); }

void TQUEUE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- TEMP_OP -------------------------------------------------------------------------

TEMP_OP::TEMP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("TEMP  ")), a(std::move(args)) {}

// a6 is the only owned field.
TEMP_OP::~TEMP_OP() { delete a.a6; }

// a3, a4 and a5 are all unsigned and are written as unsigned 32-bit fields. The name sequence a6
// goes last, as a count and one text per name.
template <class Sink>
void TEMP_OP::inputArgs(Sink& s) const {
    s.i32(a.a1);
    s.i32(a.a2);
    s.u32(a.a3);
    s.u32(a.a4);
    s.u32(a.a5);
    qlflat::names(s, a.a6);
}

int TEMP_OP::getInputArgsLen() { return countInputArgs(*this); }

void TEMP_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- FILTER_OP -----------------------------------------------------------------------

FILTER_OP::FILTER_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     Args args)
    : Operator(xnumChildren, property, cost, DString("FILTER")), a(std::move(args)) {}

// Both predicate sequences are owned. Either one may be null.
FILTER_OP::~FILTER_OP() {
    delete a.a1;
    delete a.a2;
}

// a1 is written before a2, each as a count followed by one Predicate sub-record per entry.
template <class Sink>
void FILTER_OP::inputArgs(Sink& s) const {
    qlflat::list(s, a.a1);
    qlflat::list(s, a.a2);
}

int FILTER_OP::getInputArgsLen() { return countInputArgs(*this); }

void FILTER_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- GROUP_OP ------------------------------------------------------------------------

GROUP_OP::GROUP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   Args args)
    : Operator(xnumChildren, property, cost, DString("GRPBY ")), a(std::move(args)) {}

GROUP_OP::~GROUP_OP() {
    delete a.a5;
    delete a.a6;
}

// a1 and a4 are written unsigned, a2 and a3 signed. The dependency list a5 comes before the key
// columns a6.
template <class Sink>
void GROUP_OP::inputArgs(Sink& s) const {
    s.u32(a.a1);
    s.i32(a.a2);
    s.i32(a.a3);
    s.u32(a.a4);
    qlflat::list(s, a.a5);
    qlflat::list(s, a.a6);
}

int GROUP_OP::getInputArgsLen() { return countInputArgs(*this); }

void GROUP_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- UNION_OP ------------------------------------------------------------------------

UNION_OP::UNION_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("UNION ")) {}

// ---- SORT_OP -------------------------------------------------------------------------

SORT_OP::SORT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 Args args)
    : Operator(xnumChildren, property, cost, DString("SORT  ")), a(std::move(args)) {}

// a10 and a11 are the only owned fields. a12 is a float held by value.
SORT_OP::~SORT_OP() {
    delete a.a10;
    delete a.a11;
}

template <class Sink>
void SORT_OP::inputArgs(Sink& s) const {
    s.i32(a.a1);
    s.i32(a.a2);
    s.u32(a.a3);
    s.u32(a.a4);
    s.u32(a.a5);
    // a6 is a long and is the only 64-bit field in this sub-record.
    s.i64(a.a6);
    s.i32(a.a7);
    // a12 is declared last but written right after a7, as text with ten digits after the point:
    // 0.5f gives 0.5000000000.
    s.number(a.a12);
    s.u32(a.a8);
    s.u32(a.a9);
    // Ordering columns go before column names, each as its own count-prefixed sequence.
    qlflat::list(s, a.a10);
    qlflat::names(s, a.a11);
}

int SORT_OP::getInputArgsLen() { return countInputArgs(*this); }

void SORT_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- INSERT_OP, UPDATE_OP, DELETE_OP -------------------------------------------------

ChangeOperator::ChangeOperator(unsigned int xnumChildren, Operator_Property* property,
                               Operator_Cost* cost, DString name, DString target)
    : Operator(xnumChildren, property, cost, std::move(name)), a1(std::move(target)) {}

// INSERT, UPDATE and DELETE all share this sub-record: just the target table's name, in text form.
template <class Sink>
void ChangeOperator::inputArgs(Sink& s) const {
    s.text(a1);
}

int ChangeOperator::getInputArgsLen() { return countInputArgs(*this); }

// The subclasses add no fields, so this one writer serves all three of them.
void ChangeOperator::writeInputArgs(qlflat::FieldWriter& out) const {
    writeInputArgsOf(*this, out);
}

// The operator name is fixed here. Callers pass only the target table's name.
INSERT_OP::INSERT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     DString target)
    : ChangeOperator(xnumChildren, property, cost, DString("INSERT"), std::move(target)) {}

// takeText turns the owned pointer into a text value before delegating, so both constructors end
// in the same ChangeOperator call.
INSERT_OP::INSERT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     DString* target)
    : INSERT_OP(xnumChildren, property, cost, takeText(target)) {}

UPDATE_OP::UPDATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     DString target)
    : ChangeOperator(xnumChildren, property, cost, DString("UPDATE"), std::move(target)) {}

// This is the same delegation as in INSERT_OP: the pointer is consumed by takeText, and UPDATE
// supplies the name.
UPDATE_OP::UPDATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     DString* target)
    : UPDATE_OP(xnumChildren, property, cost, takeText(target)) {}

DELETE_OP::DELETE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     DString target)
    : ChangeOperator(xnumChildren, property, cost, DString("DELETE"), std::move(target)) {}

// This is the same delegation, with DELETE supplying the name.
DELETE_OP::DELETE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                     DString* target)
    : DELETE_OP(xnumChildren, property, cost, takeText(target)) {}

// ---- UNIQUE_OP -----------------------------------------------------------------------

UNIQUE_OP::UNIQUE_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, KeyColSeq* keyColumns)
    : Operator(xnumChildren, property, cost, DString("UNIQUE")), a1(keyColumns) {}

// The key-column sequence is owned. A null a1 makes this a no-op.
UNIQUE_OP::~UNIQUE_OP() { delete a1; }

template <class Sink>
void UNIQUE_OP::inputArgs(Sink& s) const {
    // Key columns are written as a count and one KeyCol sub-record each. A KeyCol with a null name
    // is written with empty text.
    qlflat::list(s, a1);
}

// As elsewhere, the count and the write both run inputArgs, so the stored size matches what
// writeInputArgs emits.
int UNIQUE_OP::getInputArgsLen() { return countInputArgs(*this); }

void UNIQUE_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }
