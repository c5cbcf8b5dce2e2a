// The operator classes, one per operator type of the plan.
//
// Every constructor starts with (xnumChildren, property, cost) and passes the
// class's type name to Operator. An operator with more than one argument
// takes them as its Args, an aggregate whose fields a1, a2, ... are given by
// name, in order, with designated initialisers:
//
//   new HSJN_OP(inputs, property, cost,
//               {.a1 = joinPredicates, .a2 = residualPredicates, .a3 = firstByte,
//                .a4 = firstValue, .a5 = firstShort, .a6 = lastValue});
//
// so that two arguments given in crossed order do not compile, and one left
// out is zero (or empty, or null). Each class keeps its Args as its fields,
// and owns the DString* and sequence arguments it is given: it deletes those
// that are not null (sequences free their cells, never the entries).
//
// Each class describes its input-arguments sub-record once, in
// inputArgs(Sink&) (flat/FlatFields.h); getInputArgsLen() counts it and
// writeInputArgs()/addInputArgs() write it: U32 size - 4, then the fields in
// the order listed at each class. 8- and 16-bit fields are written as 32-bit
// integers widened by their own signedness, long fields as 64-bit integers,
// texts in text form (a null or empty DString* as a length of 0), float
// fields as "%.10f" text, name sequences as a count and one text per name,
// and sub-record sequences as a count and one sub-record per entry. IXAND,
// UNION and XANDOR have no input-arguments sub-record.
#pragma once

#include "model/Operator.h"

// Written: a1, a2, a3 (null or empty: length 0).
class RETURN_OP : public Operator {
public:
    struct Args {
        DString* a1 = nullptr;
        DString* a2 = nullptr;
        DString* a3 = nullptr;
    };
    RETURN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              Args args);
    ~RETURN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1, a2.
class PIPE_OP : public Operator {
public:
    struct Args {
        unsigned char a1 = 0;
        DString a2;
    };
    PIPE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1.
class MATE_OP : public Operator {
public:
    MATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
            DependencySeq* dependencies);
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
    struct Args {
        DString a1;
        DString a2;
        ColNameSeq* a3 = nullptr;
        unsigned char a4 = 0;
        PredicateSeq* a5 = nullptr;
        PredicateSeq* a6 = nullptr;
        short a7 = 0;
        short a8 = 0;
        signed char a9 = 0;
        long a10 = 0;
        unsigned short a11 = 0;
        unsigned short a12 = 0;
        int a13 = 0;
        unsigned char a14 = 0;
        unsigned char a15 = 0;
        short a16 = 0;
        PredicateSeq* a17 = nullptr;
        short a18 = 0;
        unsigned int a19 = 0;
        unsigned char a20 = 0;
        DString a21;
    };
    SCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~SCAN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a2, a4, a5, a6, a1, a3.
class NLJN_OP : public Operator {
public:
    struct Args {
        DependencySeq* a1 = nullptr;
        unsigned char a2 = 0;
        PredicateSeq* a3 = nullptr;
        unsigned short a4 = 0;
        long a5 = 0;
        long a6 = 0;
    };
    NLJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~NLJN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// The arguments of the index scan (ISCAN_OP) and, up to a17, of the extended
// index scan (EISCAN_OP).
struct IndexScanArgs {
    DString a1;
    DString a2;
    ColNameSeq* a3 = nullptr;
    PredicateSeq* a4 = nullptr;
    PredicateSeq* a5 = nullptr;
    StartStopPredSeq* a6 = nullptr;
    StartStopPredSeq* a7 = nullptr;
    short a8 = 0;
    short a9 = 0;
    signed char a10 = 0;
    long a11 = 0;
    unsigned short a12 = 0;
    unsigned short a13 = 0;
    int a14 = 0;
    unsigned char a15 = 0;
    unsigned char a16 = 0;
    unsigned char a17 = 0;
    short a18 = 0;
    short a19 = 0;
    unsigned int a20 = 0;
    unsigned char a21 = 0;
    DString a22;
};

// Written: a1, a2, a8 .. a22, a3, a4, a5, a6, a7. Texts handed over as
// owned DString* are given as qlflat::takeText(pointer).
class ISCAN_OP : public Operator {
public:
    using Args = IndexScanArgs;
    ISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             Args args);
    ~ISCAN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1, a2, a8 .. a23, a3, a4, a5, a6, a7.
class EISCAN_OP : public Operator {
public:
    struct Args {
        DString a1;
        DString a2;
        ColNameSeq* a3 = nullptr;
        PredicateSeq* a4 = nullptr;
        PredicateSeq* a5 = nullptr;
        StartStopPredSeq* a6 = nullptr;
        StartStopPredSeq* a7 = nullptr;
        short a8 = 0;
        short a9 = 0;
        signed char a10 = 0;
        long a11 = 0;
        unsigned short a12 = 0;
        unsigned short a13 = 0;
        int a14 = 0;
        unsigned char a15 = 0;
        unsigned char a16 = 0;
        unsigned char a17 = 0;
        DString* a18 = nullptr;
        short a19 = 0;
        short a20 = 0;
        unsigned int a21 = 0;
        unsigned char a22 = 0;
        DString a23;
    };
    EISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              Args args);
    ~EISCAN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a6, a7, a8, a1, a2, a3, a4, a5.
class MSJN_OP : public Operator {
public:
    struct Args {
        PredicateSeq* a1 = nullptr;
        PredicateSeq* a2 = nullptr;
        OrderColSeq* a3 = nullptr;
        OrderColSeq* a4 = nullptr;
        DependencySeq* a5 = nullptr;
        unsigned char a6 = 0;
        unsigned short a7 = 0;
        unsigned int a8 = 0;
    };
    MSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~MSJN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a3, a5, a4, a6, a1, a2.
class HSJN_OP : public Operator {
public:
    struct Args {
        PredicateSeq* a1 = nullptr;
        PredicateSeq* a2 = nullptr;
        unsigned char a3 = 0;
        unsigned int a4 = 0;
        unsigned short a5 = 0;
        unsigned int a6 = 0;
    };
    HSJN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~HSJN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1 .. a6.
class SHIP_OP : public Operator {
public:
    struct Args {
        DString* a1 = nullptr;
        DString* a2 = nullptr;
        DString* a3 = nullptr;
        DString* a4 = nullptr;
        int a5 = 0;
        int a6 = 0;
    };
    SHIP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~SHIP_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1 .. a5.
class RQUERY_OP : public Operator {
public:
    struct Args {
        DString* a1 = nullptr;
        DString* a2 = nullptr;
        DString* a3 = nullptr;
        int a4 = 0;
        int a5 = 0;
    };
    RQUERY_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              Args args);
    ~RQUERY_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1 .. a8, a10, a9, a12, a11.
class TQUEUE_OP : public Operator {
public:
    struct Args {
        unsigned char a1 = 0;
        unsigned char a2 = 0;
        unsigned char a3 = 0;
        unsigned short a4 = 0;
        unsigned short a5 = 0;
        unsigned short a6 = 0;
        int a7 = 0;
        unsigned int a8 = 0;
        unsigned int a9 = 0;
        unsigned short a10 = 0;
        ColNameSeq* a11 = nullptr;
        OrderColSeq* a12 = nullptr;
    };
    TQUEUE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              Args args);
    ~TQUEUE_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1 .. a6.
class TEMP_OP : public Operator {
public:
    struct Args {
        int a1 = 0;
        int a2 = 0;
        unsigned char a3 = 0;
        unsigned char a4 = 0;
        unsigned int a5 = 0;
        ColNameSeq* a6 = nullptr;
    };
    TEMP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~TEMP_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1, a9, a5, a6, a7, a8, a10, a11, a12, a13, a15, a2, a3, a4, a14.
class FETCH_OP : public Operator {
public:
    struct Args {
        DString a1;
        ColNameSeq* a2 = nullptr;
        PredicateSeq* a3 = nullptr;
        PredicateSeq* a4 = nullptr;
        int a5 = 0;
        short a6 = 0;
        short a7 = 0;
        int a8 = 0;
        DString a9;
        long a10 = 0;
        unsigned char a11 = 0;
        unsigned char a12 = 0;
        short a13 = 0;
        PredicateSeq* a14 = nullptr;
        short a15 = 0;
    };
    FETCH_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             Args args);
    ~FETCH_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1, a2.
class FILTER_OP : public Operator {
public:
    struct Args {
        PredicateSeq* a1 = nullptr;
        PredicateSeq* a2 = nullptr;
    };
    FILTER_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              Args args);
    ~FILTER_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1 .. a6.
class GROUP_OP : public Operator {
public:
    struct Args {
        unsigned int a1 = 0;
        int a2 = 0;
        int a3 = 0;
        unsigned short a4 = 0;
        DependencySeq* a5 = nullptr;
        KeyColSeq* a6 = nullptr;
    };
    GROUP_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             Args args);
    ~GROUP_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// Written: a1.
class IOA_OP : public Operator {
public:
    IOA_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
           long rowCount);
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
    struct Args {
        int a1 = 0;
        int a2 = 0;
        unsigned short a3 = 0;
        unsigned short a4 = 0;
        unsigned short a5 = 0;
        long a6 = 0;
        int a7 = 0;
        unsigned char a8 = 0;
        unsigned int a9 = 0;
        OrderColSeq* a10 = nullptr;
        ColNameSeq* a11 = nullptr;
        float a12 = 0;
    };
    SORT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost, Args args);
    ~SORT_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};

// INSERT, UPDATE and DELETE: one operator that changes a table, apart from
// its name. Written: a1, the target table's name. The DString* form of each
// constructor takes ownership: keeps a copy of the text (null: empty) and
// deletes it.
class ChangeOperator : public Operator {
public:
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

protected:
    ChangeOperator(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
                   DString name, DString target);

private:
    DString a1;
};

class INSERT_OP : public ChangeOperator {
public:
    INSERT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString target);
    INSERT_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* target);
};

class UPDATE_OP : public ChangeOperator {
public:
    UPDATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString target);
    UPDATE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* target);
};

class DELETE_OP : public ChangeOperator {
public:
    DELETE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString target);
    DELETE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              DString* target);
};

// Written: a1.
class UNIQUE_OP : public Operator {
public:
    UNIQUE_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              KeyColSeq* keyColumns);
    ~UNIQUE_OP() override;
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    KeyColSeq* a1;
};

// Written: a1 (null or empty: length 0).
class RPD_OP : public Operator {
public:
    RPD_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
           DString* text);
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
    struct Args {
        DString a1;
        DString a2;
        DString a3;
        ColNameSeq* a4 = nullptr;
        PredicateSeq* a5 = nullptr;
        StartStopPredSeq* a6 = nullptr;
        StartStopPredSeq* a7 = nullptr;
        unsigned int a8 = 0;
        float a9 = 0;
        short a10 = 0;
        short a11 = 0;
        short a12 = 0;
        unsigned char a13 = 0;
        short a14 = 0;
    };
    XISCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
              Args args);
    ~XISCAN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;
    // a9 with default stream formatting (six significant digits).
    const DString& getA9Text() const { return a9Text; }

private:
    Args a;
    DString a9Text;
};

// No input arguments.
class XANDOR_OP : public Operator {
public:
    XANDOR_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost);
};

// Written: a1, a2, a3, a4, a5.
class XSCAN_OP : public Operator {
public:
    struct Args {
        DString a1;
        DString a2;
        ColNameSeq* a3 = nullptr;
        ColNameSeq* a4 = nullptr;
        PredicateSeq* a5 = nullptr;
    };
    XSCAN_OP(unsigned int xnumChildren, Operator_Property* property, Operator_Cost* cost,
             Args args);
    ~XSCAN_OP() override;
    const Args& args() const { return a; }
    int getInputArgsLen() override;
    void writeInputArgs(qlflat::FieldWriter& out) const override;
    template <class Sink>
    void inputArgs(Sink& s) const;

private:
    Args a;
};
