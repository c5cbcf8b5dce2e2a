/*
 * Tests a doubly linked sequence of payload pointers, its ColNameSeq wrapper and the PlanOwner
 * that releases adopted objects. The QLSequence tests on ints add stack-held values and check
 * positions, emptying, duplicates and copying. They verify the links with expectConsistent and end
 * with removeAll before the payloads leave scope. Tracked objects log their id when destroyed, so
 * the log shows the order of release.
 */
#include <gtest/gtest.h>

#include "model/PlanOwner.h"
#include "model/QLSequence.h"

namespace {

// Walks next from head and prev from tail and checks they agree with count.
void expectConsistent(const QLSequence& s) {
    // ASSERT, not EXPECT: if head or tail disagrees with count, the walk below proves nothing, so
    // the helper returns at once.
    ASSERT_EQ(s.head == nullptr, s.count == 0);
    ASSERT_EQ(s.tail == nullptr, s.count == 0);
    std::int64_t forward = 0;
    const QLElement* last = nullptr;
    for (const QLElement* c = s.head; c != nullptr; c = c->next) {
        EXPECT_EQ(c->prev, last);
        last = c;
        ++forward;
    }
    EXPECT_EQ(forward, s.count);
    EXPECT_EQ(last, s.tail);
}

TEST(QLSequence, PositionsAreOneBasedAndBounded) {
    QLSequence s;
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(s.elementAtPosition(1), nullptr);  // empty
    s.add(&a);
    expectConsistent(s);
    EXPECT_EQ(s.head, s.tail);
    s.add(&b);
    s.add(&c);
    expectConsistent(s);
    struct Case { int position; void* expected; };
    // Positions count from 1; 0, negatives and anything past count give nullptr.
    for (const Case& k : {Case{1, &a}, Case{2, &b}, Case{3, &c}, Case{4, nullptr}, Case{0, nullptr},
                          Case{-1, nullptr}}) {
        EXPECT_EQ(s.elementAtPosition(k.position), k.expected) << "position " << k.position;
    }
    s.removeAll();
}

TEST(QLSequence, RemoveAllEmptiesAndAllowsReuse) {
    QLSequence s;
    int a = 1, b = 2;
    s.add(&a);
    s.add(&b);
    s.removeAll();
    expectConsistent(s);
    EXPECT_EQ(s.count, 0);
    s.add(&b);
    expectConsistent(s);
    EXPECT_EQ(s.head, s.tail);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.elementAtPosition(1), &b);
    s.removeAll();
}

TEST(QLSequence, SamePayloadTwiceIsListedTwice) {
    QLSequence s;
    int a = 1;
    s.add(&a);
    // add does not check for an existing payload, so one pointer takes positions 1 and 2.
    s.add(&a);
    expectConsistent(s);
    EXPECT_EQ(s.elementAtPosition(1), &a);
    EXPECT_EQ(s.elementAtPosition(2), &a);
    s.removeAll();
}

TEST(QLSequence, TypedWrapperFreesCellsNotPayloads) {
    auto* name = new ColName(DString("SCHEMA.T1.C1"));
    {
        ColNameSeq first;
        ColNameSeq second;
        first.addColumnNameToSeq(name);
        second.addColumnNameToSeq(name);
        EXPECT_EQ(first.numberOfElements(), 1);
        // ColNameSeq is itself the QLSequence; getSequence returns the object.
        EXPECT_EQ(&first.getSequence(), static_cast<QLSequence*>(&first));
    }
    // Both wrappers are gone; the payload they listed is intact.
    EXPECT_STREQ(name->getName().contents(), "SCHEMA.T1.C1");
    delete name;
}

TEST(QLSequence, CopySharesCells) {
    QLSequence s;
    int a = 1, b = 2;
    s.add(&a);
    // The copy takes the source's head but keeps its own count, so appends through s leave
    // copy.count at 1.
    QLSequence copy(s);
    EXPECT_EQ(copy.head, s.head);
    s.add(&b);  // appended through the source: the copy's count does not see it
    EXPECT_EQ(copy.count, 1);
    // The copy is detached before the source removes the cells both refer to.
    copy.detach();
    s.removeAll();
}

struct Tracked {
    explicit Tracked(std::vector<int>& into, int number) : log(into), id(number) {}
    ~Tracked() { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

TEST(PlanOwner, ReleasesEachAdoptedObjectOnceNewestFirst) {
    std::vector<int> log;
    {
        PlanOwner owner;
        PlanOwner::Scope scope(owner);
        planOwned(new Tracked(log, 1));
        planOwned(new Tracked(log, 2));
        // A null pointer is not adopted: size stays 2.
        owner.adopt<Tracked>(nullptr);
        EXPECT_EQ(owner.size(), 2u);
        // Newest first, each object once; the owner is then empty but still takes new objects.
        owner.releaseAll();
        EXPECT_EQ(log, (std::vector<int>{2, 1}));
        EXPECT_EQ(owner.size(), 0u);
        planOwned(new Tracked(log, 3));
    }  // the owner's destructor releases what came after releaseAll
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST(PlanOwner, ScopeIsPerThreadAndNests) {
    EXPECT_EQ(PlanOwner::current(), nullptr);
    PlanOwner outer, inner;
    {
        PlanOwner::Scope a(outer);
        EXPECT_EQ(PlanOwner::current(), &outer);
        {
            PlanOwner::Scope b(inner);
            EXPECT_EQ(PlanOwner::current(), &inner);
        }
        EXPECT_EQ(PlanOwner::current(), &outer);
    }
    EXPECT_EQ(PlanOwner::current(), nullptr);
}

}  // namespace
