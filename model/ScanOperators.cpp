// Operators that access stored data: table, index, XML index and XML scans,
// fetch, remote data, and the row-identifier combiners.
#include <cstdint>
#include <utility>

#include "model/OperatorRecords.h"
#include "model/Operators.h"

using qlflat::takeText;

// ---- SCAN_OP -------------------------------------------------------------------------

SCAN_OP::SCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                 DString a1, DString a2, ColNameSeq* a3, unsigned char a4, PredicateSeq* a5,
                 PredicateSeq* a6, short a7, short a8, signed char a9, long a10,
                 unsigned short a11, unsigned short a12, int a13, unsigned char a14,
                 unsigned char a15, short a16, PredicateSeq* a17, short a18, unsigned int a19,
                 unsigned char a20, DString a21)
    : Operator(xnumChildren, property, cost, DString("TBSCAN")),
      a1(std::move(a1)),
      a2(std::move(a2)),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      a10(a10),
      a11(a11),
      a12(a12),
      a13(a13),
      a14(a14),
      a15(a15),
      a16(a16),
      a17(a17),
      a18(a18),
      a19(a19),
      a20(a20),
      a21(std::move(a21)) {}

SCAN_OP::~SCAN_OP() {
    delete a3;
    delete a5;
    delete a6;
    delete a17;
}

template <class Sink>
void SCAN_OP::inputArgs(Sink& s) const {
    s.text(a1);
    s.text(a2);
    s.u32(a4);
    s.i32(a7);
    s.i32(a8);
    s.i32(a9);
    s.i64(a10);
    s.u32(a11);
    s.u32(a12);
    s.i32(a13);
    s.u32(a14);
    s.u32(a15);
    s.i32(a16);
    s.i32(a18);
    s.u32(a19);
    s.u32(a20);
    s.text(a21);
    qlflat::names(s, a3);
    qlflat::list(s, a5);
    qlflat::list(s, a6);
    qlflat::list(s, a17);
}

int SCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void SCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- ISCAN_OP ------------------------------------------------------------------------

ISCAN_OP::ISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString a1, DString a2, ColNameSeq* a3, PredicateSeq* a4, PredicateSeq* a5,
                   StartStopPredSeq* a6, StartStopPredSeq* a7, short a8, short a9,
                   signed char a10, long a11, unsigned short a12, unsigned short a13, int a14,
                   unsigned char a15, unsigned char a16, unsigned char a17, short a18, short a19,
                   unsigned int a20, unsigned char a21, DString a22)
    : Operator(xnumChildren, property, cost, DString("IXSCAN")),
      a1(std::move(a1)),
      a2(std::move(a2)),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      a10(a10),
      a11(a11),
      a12(a12),
      a13(a13),
      a14(a14),
      a15(a15),
      a16(a16),
      a17(a17),
      a18(a18),
      a19(a19),
      a20(a20),
      a21(a21),
      a22(std::move(a22)) {}

ISCAN_OP::ISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString* a1, DString* a2, ColNameSeq* a3, PredicateSeq* a4, PredicateSeq* a5,
                   StartStopPredSeq* a6, StartStopPredSeq* a7, short a8, short a9,
                   signed char a10, long a11, unsigned short a12, unsigned short a13, int a14,
                   unsigned char a15, unsigned char a16, unsigned char a17, short a18, short a19,
                   unsigned int a20, unsigned char a21, DString a22)
    : ISCAN_OP(xnumChildren, property, cost, takeText(a1), takeText(a2), a3, a4, a5, a6, a7, a8,
               a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, std::move(a22)) {}

ISCAN_OP::~ISCAN_OP() {
    delete a3;
    delete a4;
    delete a5;
    delete a6;
    delete a7;
}

template <class Sink>
void ISCAN_OP::inputArgs(Sink& s) const {
    s.text(a1);
    s.text(a2);
    s.i32(a8);
    s.i32(a9);
    s.i32(a10);
    s.i64(a11);
    s.u32(a12);
    s.u32(a13);
    s.i32(a14);
    s.u32(a15);
    s.u32(a16);
    s.u32(a17);
    s.i32(a18);
    s.i32(a19);
    s.u32(a20);
    s.u32(a21);
    s.text(a22);
    qlflat::names(s, a3);
    qlflat::list(s, a4);
    qlflat::list(s, a5);
    qlflat::list(s, a6);
    qlflat::list(s, a7);
}

int ISCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void ISCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- EISCAN_OP -----------------------------------------------------------------------

EISCAN_OP::EISCAN_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1, DString a2, ColNameSeq* a3,
                     PredicateSeq* a4, PredicateSeq* a5, StartStopPredSeq* a6,
                     StartStopPredSeq* a7, short a8, short a9, signed char a10, long a11,
                     unsigned short a12, unsigned short a13, int a14, unsigned char a15,
                     unsigned char a16, unsigned char a17, DString* a18, short a19, short a20,
                     unsigned int a21, unsigned char a22, DString a23)
    : Operator(xnumChildren, property, cost, DString("EISCAN")),
      a1(std::move(a1)),
      a2(std::move(a2)),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      a10(a10),
      a11(a11),
      a12(a12),
      a13(a13),
      a14(a14),
      a15(a15),
      a16(a16),
      a17(a17),
      a18(a18),
      a19(a19),
      a20(a20),
      a21(a21),
      a22(a22),
      a23(std::move(a23)) {}

EISCAN_OP::~EISCAN_OP() {
    delete a3;
    delete a4;
    delete a5;
    delete a6;
    delete a7;
    delete a18;
}

template <class Sink>
void EISCAN_OP::inputArgs(Sink& s) const {
    s.text(a1);
    s.text(a2);
    s.i32(a8);
    s.i32(a9);
    s.i32(a10);
    s.i64(a11);
    s.u32(a12);
    s.u32(a13);
    s.i32(a14);
    s.u32(a15);
    s.u32(a16);
    s.u32(a17);
    s.opt(a18);
    s.i32(a19);
    s.i32(a20);
    s.u32(a21);
    s.u32(a22);
    s.text(a23);
    qlflat::names(s, a3);
    qlflat::list(s, a4);
    qlflat::list(s, a5);
    qlflat::list(s, a6);
    qlflat::list(s, a7);
}

int EISCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void EISCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- XISCAN_OP -----------------------------------------------------------------------

XISCAN_OP::XISCAN_OP(unsigned int xnumChildren, Operator_Property* property,
                     Operator_Cost* cost, DString a1, DString a2, DString a3, ColNameSeq* a4,
                     PredicateSeq* a5, StartStopPredSeq* a6, StartStopPredSeq* a7,
                     unsigned int a8, float a9, short a10, short a11, short a12,
                     unsigned char a13, short a14)
    : Operator(xnumChildren, property, cost, DString("XISCAN")),
      a1(std::move(a1)),
      a2(std::move(a2)),
      a3(std::move(a3)),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      a9Text(qlflat::formatDefault(a9)),
      a10(a10),
      a11(a11),
      a12(a12),
      a13(a13),
      a14(a14) {}

XISCAN_OP::~XISCAN_OP() {
    delete a4;
    delete a5;
    delete a6;
    delete a7;
}

template <class Sink>
void XISCAN_OP::inputArgs(Sink& s) const {
    s.text(a1);
    s.text(a2);
    s.text(a3);
    s.u32(a8);
    s.text(a9Text);
    s.i32(a10);
    s.i32(a11);
    s.i32(a12);
    s.u32(a13);
    s.i32(a14);
    qlflat::names(s, a4);
    qlflat::list(s, a5);
    qlflat::list(s, a6);
    qlflat::list(s, a7);
}

int XISCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void XISCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- XSCAN_OP ------------------------------------------------------------------------

XSCAN_OP::XSCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString a1, DString a2, ColNameSeq* a3, ColNameSeq* a4, PredicateSeq* a5)
    : Operator(xnumChildren, property, cost, DString("XSCAN")),
      a1(std::move(a1)),
      a2(std::move(a2)),
      a3(a3),
      a4(a4),
      a5(a5) {}

XSCAN_OP::~XSCAN_OP() {
    delete a3;
    delete a4;
    delete a5;
}

template <class Sink>
void XSCAN_OP::inputArgs(Sink& s) const {
    s.text(a1);
    s.text(a2);
    qlflat::names(s, a3);
    qlflat::names(s, a4);
    qlflat::list(s, a5);
}

int XSCAN_OP::getInputArgsLen() { return countInputArgs(*this); }

void XSCAN_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- FETCH_OP ------------------------------------------------------------------------

FETCH_OP::FETCH_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString a1, ColNameSeq* a2, PredicateSeq* a3, PredicateSeq* a4, int a5,
                   short a6, short a7, int a8, DString a9, long a10, unsigned char a11,
                   unsigned char a12, short a13, PredicateSeq* a14, short a15)
    : Operator(xnumChildren, property, cost, DString("FETCH ")),
      a1(std::move(a1)),
      a2(a2),
      a3(a3),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(std::move(a9)),
      a10(a10),
      a11(a11),
      a12(a12),
      a13(a13),
      a14(a14),
      a15(a15) {}

FETCH_OP::~FETCH_OP() {
    delete a2;
    delete a3;
    delete a4;
    delete a14;
}

template <class Sink>
void FETCH_OP::inputArgs(Sink& s) const {
    s.text(a1);
    s.text(a9);
    s.i32(a5);
    s.i32(a6);
    s.i32(a7);
    s.i32(a8);
    s.i64(a10);
    s.u32(a11);
    s.u32(a12);
    s.i32(a13);
    s.i32(a15);
    qlflat::names(s, a2);
    qlflat::list(s, a3);
    qlflat::list(s, a4);
    qlflat::list(s, a14);
}

int FETCH_OP::getInputArgsLen() { return countInputArgs(*this); }

void FETCH_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- RPD_OP --------------------------------------------------------------------------

RPD_OP::RPD_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
               DString* a1)
    : Operator(xnumChildren, property, cost, DString("RPD")), a1(a1) {}

RPD_OP::~RPD_OP() { delete a1; }

template <class Sink>
void RPD_OP::inputArgs(Sink& s) const {
    s.opt(a1);
}

int RPD_OP::getInputArgsLen() { return countInputArgs(*this); }

void RPD_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

// ---- IOA_OP, IXA_OP, XANDOR_OP -------------------------------------------------------

IOA_OP::IOA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
               long a1)
    : Operator(xnumChildren, property, cost, DString("RIDSCN")), a1(a1) {}

template <class Sink>
void IOA_OP::inputArgs(Sink& s) const {
    s.i64(a1);
}

int IOA_OP::getInputArgsLen() { return countInputArgs(*this); }

void IOA_OP::writeInputArgs(qlflat::FieldWriter& out) const { writeInputArgsOf(*this, out); }

IXA_OP::IXA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("IXAND")) {}

XANDOR_OP::XANDOR_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("XANDOR")) {}
