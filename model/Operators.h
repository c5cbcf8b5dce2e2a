// The operator classes, one per operator type of the plan.
//
// Every constructor starts with (xnumChildren, property, cost) and passes the
// class's type name to Operator; the arguments a1, a2, ... that follow become
// the class's fields in that order. Each class owns the DString* and
// sequence arguments it is given and deletes those that are not null
// (sequences free their cells, never the entries).
//
// Each class describes its input-arguments sub-record once, in
// inputArgs(Sink&) (flat/FlatFields.h); getInputArgsLen() counts it and
// writeInputArgs()/addInputArgs() write it: U32 size - 4, then the fields in
// the order listed at each class. 8- and 16-bit fields are written as 32-bit integers widened by their
// own signedness, long fields as 64-bit integers, texts in text form (a null
// or empty DString* as a length of 0), float fields as "%.10f" text, name
// sequences as a count and one text per name, and sub-record sequences as a
// count and one sub-record per entry. IXAND, UNION and XANDOR have no
// input-arguments sub-record.
#pragma once

#include "model/Operator.h"

// Written: a1, a2, a3 (null or empty: length 0).
class RETURN_OP : public Operator {
public:
    RETURN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* a1, DString* a2, DString* a3);
    ~RETURN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString* a1;
    DString* a2;
    DString* a3;
};

// Written: a1, a2.
class PIPE_OP : public Operator {
public:
    PIPE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            unsigned char a1, DString a2);
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    unsigned int a1;
    DString a2;
};

// Written: a1.
class MATE_OP : public Operator {
public:
    MATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            DependencySeq* a1);
    ~MATE_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DependencySeq* a1;
};

// Written: a1, a2, a4, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a18,
// a19, a20, a21, a3, a5, a6, a17.
class SCAN_OP : public Operator {
public:
    SCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            DString a1, DString a2, ColNameSeq* a3, unsigned char a4, PredicateSeq* a5,
            PredicateSeq* a6, short a7, short a8, signed char a9, long a10, unsigned short a11,
            unsigned short a12, int a13, unsigned char a14, unsigned char a15, short a16,
            PredicateSeq* a17, short a18, unsigned int a19, unsigned char a20, DString a21);
    ~SCAN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
    DString a2;
    ColNameSeq* a3;
    unsigned char a4;
    PredicateSeq* a5;
    PredicateSeq* a6;
    short a7;
    short a8;
    signed char a9;
    long a10;
    unsigned short a11;
    unsigned short a12;
    int a13;
    unsigned char a14;
    unsigned char a15;
    short a16;
    PredicateSeq* a17;
    short a18;
    unsigned int a19;
    unsigned char a20;
    DString a21;
};

// Written: a2, a4, a5, a6, a1, a3.
class NLJN_OP : public Operator {
public:
    NLJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            DependencySeq* a1, unsigned char a2, PredicateSeq* a3, unsigned short a4, long a5,
            long a6);
    ~NLJN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DependencySeq* a1;
    unsigned char a2;
    PredicateSeq* a3;
    unsigned short a4;
    long a5;
    long a6;
};

// Written: a1, a2, a8 .. a22, a3, a4, a5, a6, a7.
class ISCAN_OP : public Operator {
public:
    ISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             DString a1, DString a2, ColNameSeq* a3, PredicateSeq* a4, PredicateSeq* a5,
             StartStopPredSeq* a6, StartStopPredSeq* a7, short a8, short a9, signed char a10,
             long a11, unsigned short a12, unsigned short a13, int a14, unsigned char a15,
             unsigned char a16, unsigned char a17, short a18, short a19, unsigned int a20,
             unsigned char a21, DString a22);
    // Takes ownership of a1 and a2: keeps copies of their texts (null: empty)
    // and deletes them.
    ISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             DString* a1, DString* a2, ColNameSeq* a3, PredicateSeq* a4, PredicateSeq* a5,
             StartStopPredSeq* a6, StartStopPredSeq* a7, short a8, short a9, signed char a10,
             long a11, unsigned short a12, unsigned short a13, int a14, unsigned char a15,
             unsigned char a16, unsigned char a17, short a18, short a19, unsigned int a20,
             unsigned char a21, DString a22);
    ~ISCAN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
    DString a2;
    ColNameSeq* a3;
    PredicateSeq* a4;
    PredicateSeq* a5;
    StartStopPredSeq* a6;
    StartStopPredSeq* a7;
    short a8;
    short a9;
    signed char a10;
    long a11;
    unsigned short a12;
    unsigned short a13;
    int a14;
    unsigned char a15;
    unsigned char a16;
    unsigned char a17;
    short a18;
    short a19;
    unsigned int a20;
    unsigned char a21;
    DString a22;
};

// Written: a1, a2, a8 .. a23, a3, a4, a5, a6, a7.
class EISCAN_OP : public Operator {
public:
    EISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString a1, DString a2, ColNameSeq* a3, PredicateSeq* a4, PredicateSeq* a5,
              StartStopPredSeq* a6, StartStopPredSeq* a7, short a8, short a9, signed char a10,
              long a11, unsigned short a12, unsigned short a13, int a14, unsigned char a15,
              unsigned char a16, unsigned char a17, DString* a18, short a19, short a20,
              unsigned int a21, unsigned char a22, DString a23);
    ~EISCAN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
    DString a2;
    ColNameSeq* a3;
    PredicateSeq* a4;
    PredicateSeq* a5;
    StartStopPredSeq* a6;
    StartStopPredSeq* a7;
    short a8;
    short a9;
    signed char a10;
    long a11;
    unsigned short a12;
    unsigned short a13;
    int a14;
    unsigned char a15;
    unsigned char a16;
    unsigned char a17;
    DString* a18;
    short a19;
    short a20;
    unsigned int a21;
    unsigned char a22;
    DString a23;
};

// Written: a6, a7, a8, a1, a2, a3, a4, a5.
class MSJN_OP : public Operator {
public:
    MSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            PredicateSeq* a1, PredicateSeq* a2, OrderColSeq* a3, OrderColSeq* a4,
            DependencySeq* a5, unsigned char a6, unsigned short a7, unsigned int a8);
    ~MSJN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    PredicateSeq* a1;
    PredicateSeq* a2;
    OrderColSeq* a3;
    OrderColSeq* a4;
    DependencySeq* a5;
    unsigned char a6;
    unsigned short a7;
    unsigned int a8;
};

// Written: a3, a5, a4, a6, a1, a2.
class HSJN_OP : public Operator {
public:
    HSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            PredicateSeq* a1, PredicateSeq* a2, unsigned char a3, unsigned int a4,
            unsigned short a5, unsigned int a6);
    ~HSJN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    PredicateSeq* a1;
    PredicateSeq* a2;
    unsigned char a3;
    unsigned int a4;
    unsigned short a5;
    unsigned int a6;
};

// Written: a1 .. a6.
class SHIP_OP : public Operator {
public:
    SHIP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            DString* a1, DString* a2, DString* a3, DString* a4, int a5, int a6);
    ~SHIP_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString* a1;
    DString* a2;
    DString* a3;
    DString* a4;
    int a5;
    int a6;
};

// Written: a1 .. a5.
class RQUERY_OP : public Operator {
public:
    RQUERY_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* a1, DString* a2, DString* a3, int a4, int a5);
    ~RQUERY_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString* a1;
    DString* a2;
    DString* a3;
    int a4;
    int a5;
};

// Written: a1 .. a8, a10, a9, a12, a11.
class TQUEUE_OP : public Operator {
public:
    TQUEUE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              unsigned char a1, unsigned char a2, unsigned char a3, unsigned short a4,
              unsigned short a5, unsigned short a6, int a7, unsigned int a8, unsigned int a9,
              unsigned short a10, ColNameSeq* a11, OrderColSeq* a12);
    ~TQUEUE_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    unsigned char a1;
    unsigned char a2;
    unsigned char a3;
    unsigned short a4;
    unsigned short a5;
    unsigned short a6;
    int a7;
    unsigned int a8;
    unsigned int a9;
    unsigned short a10;
    ColNameSeq* a11;
    OrderColSeq* a12;
};

// Written: a1 .. a6.
class TEMP_OP : public Operator {
public:
    TEMP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, int a1,
            int a2, unsigned char a3, unsigned char a4, unsigned int a5, ColNameSeq* a6);
    ~TEMP_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    int a1;
    int a2;
    unsigned char a3;
    unsigned char a4;
    unsigned int a5;
    ColNameSeq* a6;
};

// Written: a1, a9, a5, a6, a7, a8, a10, a11, a12, a13, a15, a2, a3, a4, a14.
class FETCH_OP : public Operator {
public:
    FETCH_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             DString a1, ColNameSeq* a2, PredicateSeq* a3, PredicateSeq* a4, int a5, short a6,
             short a7, int a8, DString a9, long a10, unsigned char a11, unsigned char a12,
             short a13, PredicateSeq* a14, short a15);
    ~FETCH_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
    ColNameSeq* a2;
    PredicateSeq* a3;
    PredicateSeq* a4;
    int a5;
    short a6;
    short a7;
    int a8;
    DString a9;
    long a10;
    unsigned char a11;
    unsigned char a12;
    short a13;
    PredicateSeq* a14;
    short a15;
};

// Written: a1, a2.
class FILTER_OP : public Operator {
public:
    FILTER_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              PredicateSeq* a1, PredicateSeq* a2);
    ~FILTER_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    PredicateSeq* a1;
    PredicateSeq* a2;
};

// Written: a1 .. a6.
class GROUP_OP : public Operator {
public:
    GROUP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             unsigned int a1, int a2, int a3, unsigned short a4, DependencySeq* a5,
             KeyColSeq* a6);
    ~GROUP_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    unsigned int a1;
    int a2;
    int a3;
    unsigned short a4;
    DependencySeq* a5;
    KeyColSeq* a6;
};

// Written: a1.
class IOA_OP : public Operator {
public:
    IOA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, long a1);
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    long a1;
};

// No input arguments.
class IXA_OP : public Operator {
public:
    IXA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost);
};

// No input arguments.
class UNION_OP : public Operator {
public:
    UNION_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost);
};

// Written: a1 .. a7, a12, a8, a9, a10, a11.
class SORT_OP : public Operator {
public:
    SORT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, int a1,
            int a2, unsigned short a3, unsigned short a4, unsigned short a5, long a6, int a7,
            unsigned char a8, unsigned int a9, OrderColSeq* a10, ColNameSeq* a11, float a12);
    ~SORT_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    int a1;
    int a2;
    unsigned short a3;
    unsigned short a4;
    unsigned short a5;
    long a6;
    int a7;
    unsigned char a8;
    unsigned int a9;
    OrderColSeq* a10;
    ColNameSeq* a11;
    float a12;
};

// Written: a1. The DString* form takes ownership: keeps a copy of the text
// (null: empty) and deletes it.
class INSERT_OP : public Operator {
public:
    INSERT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString a1);
    INSERT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* a1);
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
};

// Written: a1.
class UNIQUE_OP : public Operator {
public:
    UNIQUE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              KeyColSeq* a1);
    ~UNIQUE_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    KeyColSeq* a1;
};

// As INSERT_OP.
class UPDATE_OP : public Operator {
public:
    UPDATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString a1);
    UPDATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* a1);
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
};

// As INSERT_OP.
class DELETE_OP : public Operator {
public:
    DELETE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString a1);
    DELETE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* a1);
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
};

// Written: a1 (null or empty: length 0).
class RPD_OP : public Operator {
public:
    RPD_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
           DString* a1);
    ~RPD_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;
    const DString* getText() const { return a1; }

private:
    DString* a1;
};

// Written: a1, a2, a3, a8, a9 as its six-significant-digit text, a10 .. a14,
// a4, a5, a6, a7.
class XISCAN_OP : public Operator {
public:
    XISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString a1, DString a2, DString a3, ColNameSeq* a4, PredicateSeq* a5,
              StartStopPredSeq* a6, StartStopPredSeq* a7, unsigned int a8, float a9, short a10,
              short a11, short a12, unsigned char a13, short a14);
    ~XISCAN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;
    // a9 with default stream formatting (six significant digits).
    const DString& getA9Text() const { return a9Text; }

private:
    DString a1;
    DString a2;
    DString a3;
    ColNameSeq* a4;
    PredicateSeq* a5;
    StartStopPredSeq* a6;
    StartStopPredSeq* a7;
    unsigned int a8;
    float a9;
    DString a9Text;
    short a10;
    short a11;
    short a12;
    unsigned char a13;
    short a14;
};

// No input arguments.
class XANDOR_OP : public Operator {
public:
    XANDOR_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost);
};

// Written: a1, a2, a3, a4, a5.
class XSCAN_OP : public Operator {
public:
    XSCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             DString a1, DString a2, ColNameSeq* a3, ColNameSeq* a4, PredicateSeq* a5);
    ~XSCAN_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    DString a1;
    DString a2;
    ColNameSeq* a3;
    ColNameSeq* a4;
    PredicateSeq* a5;
};
