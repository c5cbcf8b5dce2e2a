// One owner per plan build.
//
// The plan graph is not a tree: a shared temporary sub-plan sits in several
// child lists, a table copy shares the child cells of the table it copies,
// the flat node sequence may list a node twice, and sequences never own
// their payloads. Instead of destructors chasing shared cells, every object
// that a plan build allocates and that no other plan object owns is adopted
// by the build's PlanOwner when it is created. Objects owned by another
// object (an operator's property record, a node's child sequence, ...) are
// released by their owner's destructor and are never adopted. At the end of
// the request the owner deletes each adopted object exactly once, newest
// first, so nothing leaks and nothing is freed twice.
//
// The owner of the current build is published per thread (PlanOwner::Scope),
// so that readers deep in the walk can adopt what they create and builds on
// different threads never meet.
#pragma once

#include <cstddef>
#include <vector>

class PlanOwner {
public:
    PlanOwner() = default;
    ~PlanOwner() { releaseAll(); }
    PlanOwner(const PlanOwner&) = delete;
    PlanOwner& operator=(const PlanOwner&) = delete;

    // Takes ownership of p (which must come from `new T`); null is ignored.
    // Returns p.
    template <class T>
    T* adopt(T* p) {
        if (p != nullptr) entries_.push_back(Entry{p, &destroy<T>});
        return p;
    }

    // Deletes every adopted object, newest first, and empties the owner.
    void releaseAll();

    std::size_t size() const { return entries_.size(); }

    // The owner of the build running on this thread, or null.
    static PlanOwner* current();

    // Publishes an owner as the current one of this thread for its lifetime.
    class Scope {
    public:
        explicit Scope(PlanOwner& owner);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PlanOwner* previous_;
    };

private:
    struct Entry {
        void* object;
        void (*destroy)(void*);
    };
    template <class T>
    static void destroy(void* p) {
        delete static_cast<T*>(p);
    }
    std::vector<Entry> entries_;
};

// Hands p to the current thread's plan owner. Without a current owner the
// caller keeps ownership (unit tests that build objects by hand).
template <class T>
T* planOwned(T* p) {
    if (PlanOwner* owner = PlanOwner::current()) owner->adopt(p);
    return p;
}
