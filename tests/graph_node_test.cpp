// Graph nodes: child lists and cursor, the copy that shares child cells,
// pre-order listing, the node part of a flat record, and the registry of
// shared sub-plans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graph/QLxNode.h"
#include "model/PlanOwner.h"
#include "support/Utf8CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A concrete node: its record is the node part alone.
class TestNode : public QLxNode {
public:
    // The node type is assigned in the body because it is a base-class field, not a base
    // constructor argument.
    explicit TestNode(const char* name, char type = 'O', unsigned int inputs = 0)
        : QLxNode(inputs), name_(name) {
        nodeType = type;
    }
    // The base copy shares the source's child cells, as the copy tests below show.
    TestNode(const TestNode& other) : QLxNode(other), name_(other.name_) {}

    int createFlatDetails() override {
        int position = 0;
        // Reserves the 4-byte length word plus the node part, then writes the node part after that
        // word; the length word holds length - 4.
        beginRecord(4 + getNodeDetailsLen(), position);
        addNodeDetails(position);
        return length;
    }
    const DString& getName() const override { return name_; }
    unsigned int getPopupId() override { return 0; }
    bool canShowDetails() override { return false; }
    bool canShowStatistics() override { return false; }

    // Copies the flat record so whole byte sequences can be compared.
    Bytes record() const {
        const auto* b = reinterpret_cast<const unsigned char*>(getBuffer());
        return Bytes(b, b + getLength());
    }

private:
    DString name_;
};

// Children by the cursor, forwards or backwards.
std::vector<QLxNode*> forward(QLxNode& n) {
    std::vector<QLxNode*> out;
    // Uses the node's own child cursor, so the walk moves that cursor and must not be interleaved
    // with another walk of the same node.
    for (QLxNode* c = n.getFirstChild(); c != nullptr; c = n.getNextChild()) out.push_back(c);
    return out;
}
std::vector<QLxNode*> backward(QLxNode& n) {
    std::vector<QLxNode*> out;
    for (QLxNode* c = n.getLastChild(); c != nullptr; c = n.getPreviousChild()) out.push_back(c);
    return out;
}
std::vector<QLxNode*> listed(const QLSequence& s) {
    std::vector<QLxNode*> out;
    // Walks the sequence cells directly from head, so nothing moves the nodes' cursors.
    for (const QLElement* c = s.head; c != nullptr; c = c->next)
        out.push_back(static_cast<QLxNode*>(c->payload));
    return out;
}

// The flat node sequence, whose cells the test releases.
struct FlatNodes {
    QLSequence seq;
    // Empties the sequence when the scope ends; the listed nodes themselves belong to each test.
    ~FlatNodes() { seq.removeAll(); }
};

void putU32(Bytes& b, std::uint32_t v) {
    // Least significant byte first, matching the word order of the flat record.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// ---- Child list and cursor ---------------------------------------------------------

TEST(QLxNode, ChildrenComeBackInOrderAndInReverse) {
    TestNode parent("P"), a("A"), b("B"), c("C");
    EXPECT_EQ(parent.getFirstChild(), nullptr);
    EXPECT_EQ(parent.getLastChild(), nullptr);
    EXPECT_EQ(parent.getNextChild(), nullptr);

    parent.addChild(&a);
    // A null child adds nothing, which is why the count below is 3 and not 4.
    parent.addChild(nullptr);  // ignored
    parent.addChild(&b);
    parent.addChild(&c);
    EXPECT_EQ(parent.getChildren().count, 3);
    EXPECT_EQ(forward(parent), (std::vector<QLxNode*>{&a, &b, &c}));
    EXPECT_EQ(parent.getNextChild(), nullptr);  // off the end stays off
    EXPECT_EQ(backward(parent), (std::vector<QLxNode*>{&c, &b, &a}));
    EXPECT_EQ(parent.getPreviousChild(), nullptr);
    EXPECT_EQ(a.getParent(), nullptr);  // addChild does not set the parent
}

TEST(QLxNode, NodeWithTwoParentsKeepsTheLastOne) {
    TestNode p("P"), q("Q"), shared("S");
    p.addChild(&shared);
    q.addChild(&shared);
    EXPECT_EQ(forward(p), std::vector<QLxNode*>{&shared});
    EXPECT_EQ(forward(q), std::vector<QLxNode*>{&shared});

    FlatNodes flat;
    // Listing from p gives shared id 1; listing from q appends it again at position 2 and makes q
    // its parent.
    addChildrenToSeq(&p, flat.seq);
    addChildrenToSeq(&q, flat.seq);
    EXPECT_EQ(shared.getParent(), &q);
    EXPECT_EQ(shared.getNodeId(), 2u);  // its latest listing
}

// ---- Copies ------------------------------------------------------------------------

TEST(QLxNode, CopySharesTheChildCellsOfItsSource) {
    auto table = std::make_unique<TestNode>("T", 'T');
    TestNode col1("C1", 'I'), col2("C2", 'I'), later("L", 'I'), own("O", 'I');
    table->addChild(&col1);
    table->addChild(&col2);
    table->setNodeId(9);
    table->setParent(&col1);

    // The copy keeps the node type but starts with id 0 and no parent, while its child list starts
    // at the same first cell as the source's.
    auto copy = std::make_unique<TestNode>(*table);
    EXPECT_EQ(copy->getNodeType(), 'T');
    EXPECT_EQ(copy->getNodeId(), 0u);
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getChildren().head, table->getChildren().head);
    EXPECT_EQ(forward(*copy), (std::vector<QLxNode*>{&col1, &col2}));

    // Appending to the source afterwards is not seen by the copy.
    table->addChild(&later);
    // The copy keeps its own count and tail, so it stops after col2 even though that shared cell
    // now leads on to later.
    EXPECT_EQ(copy->getChildren().count, 2);
    EXPECT_EQ(forward(*copy), (std::vector<QLxNode*>{&col1, &col2}));
    EXPECT_EQ(backward(*copy), (std::vector<QLxNode*>{&col2, &col1}));
    EXPECT_EQ(forward(*table), (std::vector<QLxNode*>{&col1, &col2, &later}));

    // Appending to the copy gives it its own cells; the source is unchanged.
    copy->addChild(&own);
    // The copy's new cell follows col2 only in the copy; the source still goes from col2 to later.
    EXPECT_EQ(forward(*copy), (std::vector<QLxNode*>{&col1, &col2, &own}));
    EXPECT_EQ(forward(*table), (std::vector<QLxNode*>{&col1, &col2, &later}));
    EXPECT_EQ(backward(*table), (std::vector<QLxNode*>{&later, &col2, &col1}));

    // Both are destroyed: every cell is freed once (ASan checks either order
    // below and the leak).
}

TEST(QLxNode, SourceMayBeDestroyedBeforeItsCopy) {
    TestNode col("C", 'I');
    auto* table = new TestNode("T", 'T');
    table->addChild(&col);
    auto* copy = new TestNode(*table);
    // The source owns the cells it shares with the copy, so the copy's destructor must leave them
    // alone.
    delete table;  // frees the shared cells
    delete copy;   // must not touch them
}

TEST(QLxNode, NodePartCountsTheChildrenItWrites) {
    TestNode table("T", 'T');
    TestNode col("C", 'I');
    col.setNodeId(5);
    table.addChild(&col);
    TestNode copy(table);
    TestNode later("L", 'I');
    table.addChild(&later);  // not a child of the copy

    copy.setNodeId(4);
    const int len = copy.createFlatDetails();
    // 4 + 21 + 2 * 1 + 4 * 1
    EXPECT_EQ(len, 31);
    Bytes expected;
    // Length word 31 - 4; the child count is 1 because the copy writes only its own count of
    // children, not the later child reachable through the shared cell.
    putU32(expected, 27);
    expected.push_back('T');
    putU32(expected, 4);
    putU32(expected, 0);  // no parent
    putU32(expected, 2);
    expected.insert(expected.end(), {0x00, 'T'});
    putU32(expected, 1);
    putU32(expected, 5);
    putU32(expected, 0);  // spare
    EXPECT_EQ(copy.record(), expected);
}

// ---- Node part of the flat record -------------------------------------------------

TEST(QLxNode, NodePartLayout) {
    TestNode root("RETURN", 'O');
    TestNode scan("TBSCAN", 'O');
    TestNode t1("T1", 'T'), t2("T2", 'T');
    root.setNodeId(3);
    scan.setNodeId(7);
    scan.setParent(&root);
    t1.setNodeId(8);
    t2.setNodeId(9);
    scan.addChild(&t1);
    scan.addChild(&t2);

    // 41 = 21 fixed bytes + 12 for the six UCS-2 characters of TBSCAN + 8 for two child ids.
    EXPECT_EQ(scan.getNodeDetailsLen(), 21 + 2 * 6 + 4 * 2);
    const int len = scan.createFlatDetails();
    ASSERT_EQ(len, 4 + 41);
    Bytes expected;
    putU32(expected, 41);
    expected.push_back('O');
    putU32(expected, 7);
    // The parent is written by its node id, 3, and an absent parent is written as 0.
    putU32(expected, 3);
    putU32(expected, 12);
    for (char ch : std::string("TBSCAN")) expected.insert(expected.end(), {0x00, static_cast<unsigned char>(ch)});
    putU32(expected, 2);
    putU32(expected, 8);
    putU32(expected, 9);
    putU32(expected, 0);  // spare
    EXPECT_EQ(scan.record(), expected);

    // No parent and no children.
    EXPECT_EQ(t1.createFlatDetails(), 4 + 21 + 4);
    Bytes leaf;
    putU32(leaf, 25);
    leaf.push_back('T');
    putU32(leaf, 8);
    putU32(leaf, 0);
    putU32(leaf, 4);
    leaf.insert(leaf.end(), {0x00, 'T', 0x00, '1'});
    putU32(leaf, 0);
    putU32(leaf, 0);
    EXPECT_EQ(t1.record(), leaf);
}

// ---- Listing ----------------------------------------------------------------------

TEST(AddChildrenToSeq, ListsDescendantsInPreOrderNumberedByPosition) {
    TestNode root("R"), first("A"), grandchild("AA"), second("B"), dummy("X");
    root.addChild(&first);
    first.addChild(&grandchild);
    root.addChild(&second);

    FlatNodes flat;
    // Five cells already in the sequence make the listed nodes start at id 6, because an id is the
    // 1-based position in the whole sequence.
    for (int i = 0; i < 5; ++i) flat.seq.add(&dummy);
    // The listing walks from the first child whatever the cursor position, so the cursor left on a
    // here does not matter.
    root.getFirstChild();  // the caller's cursor position does not matter
    addChildrenToSeq(&root, flat.seq);

    ASSERT_EQ(flat.seq.count, 8);
    EXPECT_EQ(listed(flat.seq),
              (std::vector<QLxNode*>{&dummy, &dummy, &dummy, &dummy, &dummy, &first, &grandchild,
                                     &second}));
    struct Case {
        TestNode* node;
        unsigned int id;
        QLxNode* parent;
    };
    // Each node's parent becomes the node it was listed under.
    for (const Case& c : {Case{&first, 6, &root}, Case{&grandchild, 7, &first}, Case{&second, 8, &root}}) {
        EXPECT_EQ(c.node->getNodeId(), c.id) << c.node->getName().contents();
        EXPECT_EQ(c.node->getParent(), c.parent) << c.node->getName().contents();
    }
    EXPECT_EQ(root.getNodeId(), 0u);  // the node itself is not listed
}

TEST(AddChildrenToSeq, SharedChildIsListedOnEachPath) {
    TestNode root("R"), a("A"), b("B"), shared("S");
    root.addChild(&a);
    root.addChild(&b);
    a.addChild(&shared);
    b.addChild(&shared);
    FlatNodes flat;
    addChildrenToSeq(&root, flat.seq);
    // A child reached by two paths appears once per path; its id and parent come from the last
    // listing, position 4 under b.
    EXPECT_EQ(listed(flat.seq), (std::vector<QLxNode*>{&a, &shared, &b, &shared}));
    EXPECT_EQ(shared.getNodeId(), 4u);
    EXPECT_EQ(shared.getParent(), &b);
}

TEST(AddChildrenToSeq, CyclesEnd) {
    // a -> b -> c -> a, and c -> c.
    TestNode a("A"), b("B"), c("C");
    a.addChild(&b);
    b.addChild(&c);
    c.addChild(&a);
    c.addChild(&c);
    FlatNodes flat;
    addChildrenToSeq(&a, flat.seq);
    // From a, b and c are listed, but c's child a and c itself are skipped while they are on the
    // current path.
    EXPECT_EQ(listed(flat.seq), (std::vector<QLxNode*>{&b, &c}));
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(c.getParent(), &b);

    // The marks are gone: listing again from another node works the same way.
    FlatNodes again;
    addChildrenToSeq(&b, again.seq);
    // From b, the path is b then c, so a is now listed under c and the walk stops when it comes
    // back to b.
    EXPECT_EQ(listed(again.seq), (std::vector<QLxNode*>{&c, &a}));
}

TEST(AddChildrenToSeq, DeepChainStopsAtTheDepthLimit) {
    const int n = kMaxGraphDepth + 500;
    std::vector<std::unique_ptr<TestNode>> chain;
    for (int i = 0; i <= n; ++i) chain.push_back(std::make_unique<TestNode>("N"));
    for (int i = 0; i < n; ++i) chain[i]->addChild(chain[i + 1].get());
    FlatNodes flat;
    // A chain of kMaxGraphDepth + 500 links is listed only as deep as kMaxGraphDepth.
    addChildrenToSeq(chain[0].get(), flat.seq);
    EXPECT_EQ(flat.seq.count, kMaxGraphDepth);
    // Chain node k is listed at position k, so the deepest listed node has id kMaxGraphDepth.
    EXPECT_EQ(chain[kMaxGraphDepth]->getNodeId(), static_cast<unsigned int>(kMaxGraphDepth));
    EXPECT_EQ(chain[kMaxGraphDepth + 1]->getNodeId(), 0u);  // too deep: not listed
}

TEST(AddChildrenToSeq, ListingOfSharedLevelsIsBounded) {
    // Every level lists the next one twice: 2^60 paths.
    std::vector<std::unique_ptr<TestNode>> levels;
    for (int i = 0; i < 60; ++i) levels.push_back(std::make_unique<TestNode>("L"));
    for (int i = 0; i + 1 < 60; ++i) {
        levels[i]->addChild(levels[i + 1].get());
        levels[i]->addChild(levels[i + 1].get());
    }
    FlatNodes flat;
    addChildrenToSeq(levels[0].get(), flat.seq);
    // Doubling at each of the 59 links would give 2^59 listings of the last level; the listing
    // stops at kMaxFlatNodes cells.
    EXPECT_EQ(flat.seq.count, kMaxFlatNodes);

    // The listing that stopped early left no node marked as being on its
    // path: another parent of the second level lists it.
    TestNode other("X");
    other.addChild(levels[1].get());
    FlatNodes again;
    addChildrenToSeq(&other, again.seq);
    ASSERT_EQ(again.seq.count, kMaxFlatNodes);
    // The first cell is levels[1], so the stopped listing did not leave that node marked as on its
    // path.
    EXPECT_EQ(again.seq.head->payload, levels[1].get());
}

// ---- Ownership ----------------------------------------------------------------------

TEST(QLxNode, PlanOwnerReleasesASharedGraphOnce) {
    PlanOwner owner;
    {
        // While the scope is open, planOwned registers each new node with owner.
        PlanOwner::Scope scope(owner);
        auto* root = planOwned(new TestNode("R"));
        auto* consumer1 = planOwned(new TestNode("C1"));
        auto* consumer2 = planOwned(new TestNode("C2"));
        auto* temp = planOwned(new TestNode("TEMP"));
        auto* table = planOwned(new TestNode("T", 'T'));
        auto* column = planOwned(new TestNode("COL", 'I'));
        table->addChild(column);
        auto* copy = planOwned(new TestNode(*table));
        root->addChild(consumer1);
        root->addChild(consumer2);
        consumer1->addChild(temp);
        consumer2->addChild(temp);
        temp->addChild(table);
        consumer2->addChild(copy);
        FlatNodes flat;
        addChildrenToSeq(root, flat.seq);
        // Ten listings: C1, TEMP, T, COL, C2, TEMP again, T again, COL again, the copy, and COL
        // through the copy's shared cell.
        EXPECT_EQ(flat.seq.count, 10);
    }
    // Seven nodes were registered, although the graph lists them ten times and the copy shares a
    // child cell; each is released once.
    EXPECT_EQ(owner.size(), 7u);
    owner.releaseAll();  // ASan: no double free, no leak
    EXPECT_EQ(owner.size(), 0u);
}

// ---- Registry of shared sub-plans -----------------------------------------------

TEST(CSEHandler, EarliestDefinitionOfAnIdWins) {
    TestNode a("A"), b("B"), c("C");
    CSEHandler registry;
    EXPECT_EQ(registry.getNode(7), nullptr);
    registry.addNode(7, &a);
    registry.addNode(7, &b);
    // The null definition keeps id 8, so the later &c for 8 is ignored.
    registry.addNode(8, nullptr);  // a failed definition still takes the id
    registry.addNode(8, &c);
    // Id 0 is an ordinary key.
    registry.addNode(0, &c);
    struct Case {
        unsigned int id;
        QLxNode* node;
    };
    for (const Case& k : {Case{7, &a}, Case{8, nullptr}, Case{0, &c}, Case{9, nullptr}}) {
        EXPECT_EQ(registry.getNode(k.id), k.node) << k.id;
    }
}

TEST(CSEHandler, ManyDefinitions) {
    std::vector<std::unique_ptr<TestNode>> nodes;
    CSEHandler registry;
    for (unsigned int id = 0; id < 50000; ++id) {
        nodes.push_back(std::make_unique<TestNode>("N"));
        // Only multiples of 3 are defined, so the ids between them must find nothing.
        registry.addNode(id * 3, nodes.back().get());
    }
    for (unsigned int id = 0; id < 50000; ++id) {
        ASSERT_EQ(registry.getNode(id * 3), nodes[id].get()) << id;
        ASSERT_EQ(registry.getNode(id * 3 + 1), nullptr) << id;
    }
}

TEST(CSEHandler, RegistryPointerIsPerThread) {
    CSEHandler registry;
    // The pointer must start out null on this thread, so earlier tests have to reset it as this
    // test does at its end.
    ASSERT_EQ(pCSEHandler, nullptr);
    pCSEHandler = &registry;
    CSEHandler* seenByOther = &registry;
    // Another thread sees its own null pointer, because pCSEHandler is per thread.
    std::thread other([&] { seenByOther = pCSEHandler; });
    other.join();
    EXPECT_EQ(seenByOther, nullptr);
    EXPECT_EQ(pCSEHandler, &registry);
    pCSEHandler = nullptr;
}

}  // namespace
