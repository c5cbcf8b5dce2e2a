// Ordered, doubly linked lists of untyped payload pointers with 1-based
// positions, and the typed wrappers that name each kind of list.
//
// A sequence owns its cells, never its payloads.
#pragma once

#include <cstdint>

#include "platform/DString.h"

class QLElement {
public:
    explicit QLElement(void* item) : payload(item) {}
    // Unlinks the cell from its neighbours.
    ~QLElement();
    QLElement(const QLElement&) = delete;
    QLElement& operator=(const QLElement&) = delete;

    void* payload;
    QLElement* prev = nullptr;
    QLElement* next = nullptr;
};

class QLSequence {
public:
    QLSequence() = default;
    // A copy lists the same cells as its source (the three fields are
    // copied); only one of the two may be cleared or destroyed with cells.
    QLSequence(const QLSequence&) = default;
    QLSequence& operator=(const QLSequence&) = default;
    // The sequence does not free its cells on destruction: owners call
    // removeAll() (the typed wrappers do so in their destructors).
    ~QLSequence() = default;

    void add(void* payload);
    // Payload at 1-based position; null when position is below 1 or above count.
    void* elementAtPosition(int position) const;
    void removeAll();
    // Forgets the cells without freeing them: used by a copy that shares its
    // source's cells, so that only the source frees them.
    void detach() { head = tail = nullptr; count = 0; }

    QLElement* head = nullptr;
    QLElement* tail = nullptr;
    std::int64_t count = 0;
};

// Column and table names listed by operators.
class ColName {
public:
    explicit ColName(const DString& name) : name_(name) {}
    const DString& getName() const { return name_; }

private:
    DString name_;
};

class TableName {
public:
    explicit TableName(const DString& name) : name_(name) {}
    const DString& getName() const { return name_; }

private:
    DString name_;
};

class BufferPoolUsed;
class Dependency;
class KeyCol;
class KeyProp;
class OrderCol;
class Predicate;
class StartStopPred;

// Typed wrappers: a sequence whose insert takes the right payload type and
// whose destructor frees the cells (never the payloads).
template <class Payload>
class QLTypedSequence : public QLSequence {
public:
    using PayloadType = Payload;

    QLTypedSequence() = default;
    ~QLTypedSequence() { removeAll(); }
    QLTypedSequence(const QLTypedSequence&) = delete;
    QLTypedSequence& operator=(const QLTypedSequence&) = delete;

    QLSequence& getSequence() { return *this; }
    const QLSequence& getSequence() const { return *this; }
    int numberOfElements() const { return static_cast<int>(count); }
    Payload* at(int position) const { return static_cast<Payload*>(elementAtPosition(position)); }

protected:
    void addTyped(Payload* p) { add(p); }
};

class BufferPoolUsedSeq : public QLTypedSequence<BufferPoolUsed> {
public:
    void addBufferPoolUsedToSeq(BufferPoolUsed* p) { addTyped(p); }
};
class ColNameSeq : public QLTypedSequence<ColName> {
public:
    void addColumnNameToSeq(ColName* p) { addTyped(p); }
};
class DependencySeq : public QLTypedSequence<Dependency> {
public:
    void addDependToSeq(Dependency* p) { addTyped(p); }
};
class KeyColSeq : public QLTypedSequence<KeyCol> {
public:
    void addKeyColToSeq(KeyCol* p) { addTyped(p); }
};
class KeyPropSeq : public QLTypedSequence<KeyProp> {
public:
    void addKeyPropToSeq(KeyProp* p) { addTyped(p); }
};
class PredicateSeq : public QLTypedSequence<Predicate> {
public:
    void addPredicateToSeq(Predicate* p) { addTyped(p); }
};
class OrderColSeq : public QLTypedSequence<OrderCol> {
public:
    void addOrderColToSeq(OrderCol* p) { addTyped(p); }
};
class StartStopPredSeq : public QLTypedSequence<StartStopPred> {
public:
    void addPredicateToSeq(StartStopPred* p) { addTyped(p); }
};
class TableNameSeq : public QLTypedSequence<TableName> {
public:
    void addTableNameToSeq(TableName* p) { addTyped(p); }
};
