// Operators that access stored data: table, index, XML index and XML scans,
// fetch, remote data, and the row-identifier combiners.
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

int SCAN_OP::getInputArgsLen() {
    std::int64_t size = kU32 + QLData::textLen(a1) + QLData::textLen(a2) + 13 * kU32 + kI64 +
                        QLData::textLen(a21) + namesLen(a3) + listLen(a5) + listLen(a6) +
                        listLen(a17);
    return storeInputArgsLen(size);
}

void SCAN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
    target.addData(a2, position);
    addU32(target, position, a4);
    addI32(target, position, a7);
    addI32(target, position, a8);
    addI32(target, position, a9);
    addI64(target, position, a10);
    addU32(target, position, a11);
    addU32(target, position, a12);
    addI32(target, position, a13);
    addU32(target, position, a14);
    addU32(target, position, a15);
    addI32(target, position, a16);
    addI32(target, position, a18);
    addU32(target, position, a19);
    addU32(target, position, a20);
    target.addData(a21, position);
    addNames(target, position, a3);
    addList(target, position, a5);
    addList(target, position, a6);
    addList(target, position, a17);
}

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

int ISCAN_OP::getInputArgsLen() {
    std::int64_t size = kU32 + QLData::textLen(a1) + QLData::textLen(a2) + 13 * kU32 + kI64 +
                        QLData::textLen(a22) + namesLen(a3) + listLen(a4) + listLen(a5) +
                        listLen(a6) + listLen(a7);
    return storeInputArgsLen(size);
}

void ISCAN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
    target.addData(a2, position);
    addI32(target, position, a8);
    addI32(target, position, a9);
    addI32(target, position, a10);
    addI64(target, position, a11);
    addU32(target, position, a12);
    addU32(target, position, a13);
    addI32(target, position, a14);
    addU32(target, position, a15);
    addU32(target, position, a16);
    addU32(target, position, a17);
    addI32(target, position, a18);
    addI32(target, position, a19);
    addU32(target, position, a20);
    addU32(target, position, a21);
    target.addData(a22, position);
    addNames(target, position, a3);
    addList(target, position, a4);
    addList(target, position, a5);
    addList(target, position, a6);
    addList(target, position, a7);
}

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

int EISCAN_OP::getInputArgsLen() {
    std::int64_t size = kU32 + QLData::textLen(a1) + QLData::textLen(a2) + 13 * kU32 + kI64 +
                        QLData::textLen(a18) + QLData::textLen(a23) + namesLen(a3) +
                        listLen(a4) + listLen(a5) + listLen(a6) + listLen(a7);
    return storeInputArgsLen(size);
}

void EISCAN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
    target.addData(a2, position);
    addI32(target, position, a8);
    addI32(target, position, a9);
    addI32(target, position, a10);
    addI64(target, position, a11);
    addU32(target, position, a12);
    addU32(target, position, a13);
    addI32(target, position, a14);
    addU32(target, position, a15);
    addU32(target, position, a16);
    addU32(target, position, a17);
    target.addData(static_cast<const DString*>(a18), position);
    addI32(target, position, a19);
    addI32(target, position, a20);
    addU32(target, position, a21);
    addU32(target, position, a22);
    target.addData(a23, position);
    addNames(target, position, a3);
    addList(target, position, a4);
    addList(target, position, a5);
    addList(target, position, a6);
    addList(target, position, a7);
}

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

int XISCAN_OP::getInputArgsLen() {
    std::int64_t size = kU32 + QLData::textLen(a1) + QLData::textLen(a2) + QLData::textLen(a3) +
                        kU32 + QLData::textLen(a9Text) + 5 * kU32 + namesLen(a4) + listLen(a5) +
                        listLen(a6) + listLen(a7);
    return storeInputArgsLen(size);
}

void XISCAN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
    target.addData(a2, position);
    target.addData(a3, position);
    addU32(target, position, a8);
    target.addData(a9Text, position);
    addI32(target, position, a10);
    addI32(target, position, a11);
    addI32(target, position, a12);
    addU32(target, position, a13);
    addI32(target, position, a14);
    addNames(target, position, a4);
    addList(target, position, a5);
    addList(target, position, a6);
    addList(target, position, a7);
}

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

int XSCAN_OP::getInputArgsLen() {
    std::int64_t size = kU32 + QLData::textLen(a1) + QLData::textLen(a2) + namesLen(a3) +
                        namesLen(a4) + listLen(a5);
    return storeInputArgsLen(size);
}

void XSCAN_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
    target.addData(a2, position);
    addNames(target, position, a3);
    addNames(target, position, a4);
    addList(target, position, a5);
}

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

int FETCH_OP::getInputArgsLen() {
    std::int64_t size = kU32 + QLData::textLen(a1) + QLData::textLen(a9) + 4 * kU32 + kI64 +
                        4 * kU32 + namesLen(a2) + listLen(a3) + listLen(a4) + listLen(a14);
    return storeInputArgsLen(size);
}

void FETCH_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(a1, position);
    target.addData(a9, position);
    addI32(target, position, a5);
    addI32(target, position, a6);
    addI32(target, position, a7);
    addI32(target, position, a8);
    addI64(target, position, a10);
    addU32(target, position, a11);
    addU32(target, position, a12);
    addI32(target, position, a13);
    addI32(target, position, a15);
    addNames(target, position, a2);
    addList(target, position, a3);
    addList(target, position, a4);
    addList(target, position, a14);
}

// ---- RPD_OP --------------------------------------------------------------------------

RPD_OP::RPD_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
               DString* a1)
    : Operator(xnumChildren, property, cost, DString("RPD")), a1(a1) {}

RPD_OP::~RPD_OP() { delete a1; }

int RPD_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + QLData::textLen(a1)); }

void RPD_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    target.addData(static_cast<const DString*>(a1), position);
}

// ---- IOA_OP, IXA_OP, XANDOR_OP -------------------------------------------------------

IOA_OP::IOA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
               long a1)
    : Operator(xnumChildren, property, cost, DString("RIDSCN")), a1(a1) {}

int IOA_OP::getInputArgsLen() { return storeInputArgsLen(kU32 + kI64); }

void IOA_OP::addInputArgs(QLData& target, int& position) {
    addInputArgsLength(target, position);
    addI64(target, position, a1);
}

IXA_OP::IXA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("IXAND")) {}

XANDOR_OP::XANDOR_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost)
    : Operator(xnumChildren, property, cost, DString("XANDOR")) {}
