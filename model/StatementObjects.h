// Statement-wide objects of a plan: the table spaces, functions and buffer
// pools it refers to. Each yields one flat record of the global block.
#pragma once

#include "flat/QLData.h"
#include "model/QLSequence.h"

// Its fields are public and filled by the caller; the destructor deletes name.
class ReferencedTablespace : public QLData {
public:
    ReferencedTablespace() = default;
    ~ReferencedTablespace() override;
    int createFlatDetails() override;
    template <class Sink>
    void fields(Sink& s) const;

    // This may be null, and duplTbspName treats a null name as no match.
    const DString* getName() const { return name; }

    // Must be null or allocated with new, since the destructor deletes it.
    DString* name = nullptr;  // owned
    float value1 = 0;
    float value2 = 0;
    int integer1 = 0;
    unsigned char flag = 0;
    int integer2 = 0;
};

class ReferencedFunction : public QLData {
public:
    // Fill by name, in order; any field left out is zero or null.
    struct Args {
        const DString* first = nullptr;
        const DString* second = nullptr;
        int number = 0;
        double v1 = 0;
        double v2 = 0;
        double v3 = 0;
        double v4 = 0;
        double v5 = 0;
        double v6 = 0;
        // Written as "%d" text of its int cast, after the six numbers.
        unsigned int unsignedValue = 0;
        unsigned char flag = 0;
    };
    // Keeps copies of both strings (a null one is taken as empty) and the
    // function number as "%d" text.
    explicit ReferencedFunction(const Args& args);
    // Deletes the three texts made by the constructor.
    ~ReferencedFunction() override;
    int createFlatDetails() override;
    template <class Sink>
    void fields(Sink& s) const;

    const DString& getFirst() const { return *first_; }
    const DString& getSecond() const { return *second_; }
    // This text is what duplFuncName compares against.
    const DString& getNumberText() const { return *number_; }
    // Points at exactly six doubles, which live as long as the object.
    const double* getValues() const { return values_; }
    unsigned int getUnsignedValue() const { return unsignedValue_; }
    unsigned char getFlag() const { return flag_; }

private:
    DString* first_;
    DString* second_;
    DString* number_;
    double values_[6];
    unsigned int unsignedValue_;
    unsigned char flag_;
};

// Written as the optional name, the optional second text, then the three integers; the destructor
// deletes both texts.
class ReferencedBufferpool : public QLData {
public:
    ReferencedBufferpool() = default;
    ~ReferencedBufferpool() override;
    int createFlatDetails() override;
    template <class Sink>
    void fields(Sink& s) const;

    const DString* getName() const { return name; }

    DString* name = nullptr;    // owned
    DString* second = nullptr;  // owned
    int integer1 = 0;
    int integer2 = 0;
    int integer3 = 0;
};

// Holders of one sequence each, with a duplicate-name test.
class ReferencedTablespaceSnapshot {
public:
    // getRefTbspSeq hands out this same sequence for callers to append to, and the destructor
    // deletes it.
    ReferencedTablespaceSnapshot() : seq_(new QLSequence) {}
    ~ReferencedTablespaceSnapshot();
    QLSequence* getRefTbspSeq() { return seq_; }
    // Returns 1 when a listed tablespace has this name, else 0.
    int duplTbspName(char* name);

private:
    QLSequence* seq_;
};

class ReferencedBufferpoolSnapshot {
public:
    ReferencedBufferpoolSnapshot() : seq_(new QLSequence) {}
    ~ReferencedBufferpoolSnapshot();
    QLSequence* getRefBuffPoolSeq() { return seq_; }
    // Returns 1 when a listed buffer pool has this name, else 0.
    int duplBfpName(char* name);

private:
    QLSequence* seq_;
};

class Referenced_Function_Snapshot {
public:
    Referenced_Function_Snapshot() : seq_(new QLSequence) {}
    ~Referenced_Function_Snapshot();
    QLSequence* getRefFunSeq() { return seq_; }
    // Returns 1 when a listed function's number text equals number, else 0.
    int duplFuncName(DString number);

private:
    QLSequence* seq_;
};
