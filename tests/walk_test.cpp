// The operator stream walk: dispatch, listing and numbering, shared
// temporary tables, the inline input of a fetch, and its bounds on damaged
// snapshots.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "graph/QLxNode.h"
#include "graph/Walk.h"
#include "model/Operand.h"
#include "model/Operator.h"
#include "stream/FramingRecords.h"
#include "support/OperatorSnapshots.h"

namespace {

using snap::Order;
using snap::Values;

// Copies exactly length() bytes, so padded names such as "UNION " or "TEMP  " keep their trailing
// blanks and are compared against literals with the same padding.
std::string text(const DString& s) { return std::string(s.contents(), s.length()); }

// ---- Operator records used here ---------------------------------------------------------

void unionOp(snap::SnapshotBuilder& b, std::uint32_t inputs) { snap::simpleOperator(b, kOpUnion, inputs); }
// The default of no inputs makes IXAND a leaf; tests pass an explicit count only where the
// operator should own children.
void ixand(snap::SnapshotBuilder& b, std::uint32_t inputs = 0) { snap::simpleOperator(b, kOpIxa, inputs); }
// Like ixand, XANDOR defaults to no inputs and serves as a leaf.
void xandor(snap::SnapshotBuilder& b, std::uint32_t inputs = 0) { snap::simpleOperator(b, kOpXAndOr, inputs); }

// RETURN of a snapshot later than "07.01.0": three texts, no trailing tables.
void returnOp(snap::SnapshotBuilder& b, std::uint32_t inputs) {
    // The body is four 32-bit words: the value b.str returns for "R1", then three zeros for the
    // remaining texts.
    snap::operatorRecord(b, kOpReturn, inputs,
                         b.values().u32(b.str("R1")).u32(0).u32(0).u32(0));
    // Every operator builder here ends with a property group; tests that expect remaining() to be
    // zero after the last record rely on the walk reading it too.
    snap::propertyGroup(b);
}

// A temporary-table definition (newest layout, no columns).
void tempDefinition(snap::SnapshotBuilder& b, std::uint32_t id, std::uint32_t inputs) {
    snap::OperatorOptions o;
    // id1 is the identifier that snap::tempReference names; the tests expect a reference to
    // resolve only to a definition already finished earlier in the stream.
    o.id1 = id;
    snap::operatorRecord(b, kOpTemp, inputs, b.values().u8(1).u8(2).u8(3).u32(0).u8(4).u32(5), o);
    snap::propertyGroup(b);
}

// A table record ("09.07.0" layout) without columns, indexes or groups.
void tableRecord(snap::SnapshotBuilder& b, const std::string& name, const std::string& creator) {
    Values body = b.values();
    // Name and creator go in through b.str, and the listed table node takes its name from the
    // first text, as "T1" in the fetch tests shows.
    body.u32(b.str(name)).u32(b.str(creator)).i32(0);
    body.i64(10).i64(10).i64(100).i64(0).i32(8).u8(0);
    body.u32(0).u32(0).u32(0).u32(0).u32(0);   // times and table spaces
    body.u32(0).u32(0).u32(0);                 // columns, unused, indexes
    body.u8('1').i64(0).u32(0).i32(0);         // flag, active blocks, groups, extra
    // The table goes out as an argument record, not an operator record; the fetch tests expect it
    // listed as a node of type 'T' under the scan.
    snap::argumentRecord(b, kArgTable, body);
}

// A table scan of a table (newest layout).
void tableScan(snap::SnapshotBuilder& b, const std::string& table) {
    Values fixed = b.values();
    fixed.i32(1).i16(-1).i16(-1).i64(100).u8(0).u8(0).u16(0).u16(0).i32(0);
    fixed.u32(0).u32(0).u32(0);  // columns and the first two predicate lists
    fixed.u8(0).u8(0).u32(0).i16(-1).i16(-1).u32(0).u8(0).u32(0);
    // The scan declares no inputs: its only child is the table argument written after its property
    // group.
    snap::operatorRecord(b, kOpScan, 0, fixed);
    snap::propertyGroup(b);
    tableRecord(b, table, "ADMIN");
}

// A fetch without a table of its own (newest layout).
void fetch(snap::SnapshotBuilder& b, std::uint32_t inputs, bool inlineInput) {
    Values fixed = b.values();
    // The sixth field is the inline-input flag; with 1 the walk is expected to read the following
    // scan as the fetch's first input.
    fixed.i32(0).i16(-1).i16(-1).i64(5).u8(0).u8(inlineInput ? 1 : 0).u32(0);
    fixed.u32(0).u32(0).u32(0).u8(0).u8(0).u32(0).i16(-1).i16(-1);
    snap::operatorRecord(b, kOpFetch, inputs, fixed);
    snap::propertyGroup(b);
}

// ---- Running the walk ---------------------------------------------------------------------------

// Runs the walk over a builder's operator stream with a registry of its own.
struct WalkRun {
    // Delegates with the builder's bytes, so a test can also pass a byte vector it assembled
    // itself, as the test of unread input does.
    explicit WalkRun(snap::SnapshotBuilder& b) : WalkRun(b.bytes()) {}
    // The registry is published through the global pCSEHandler only while owalkstr runs and
    // cleared right after, so definitions and references resolve within this run and no later test
    // finds this run's registry installed.
    explicit WalkRun(std::vector<std::uint8_t> bytes) : run(std::move(bytes)) {
        pCSEHandler = &registry;
        // owalkstr fills flatNodes in listing order, sets error when the plan fails, reports
        // damage through run.anchor and returns the top node; the tests check all four.
        root = owalkstr(*run.in, flatNodes, error, run.anchor);
        pCSEHandler = nullptr;
    }
    ~WalkRun() { flatNodes.removeAll(); }

    // Positions in the listing start at 1, so every loop here runs from 1 to count inclusive.
    QLxNode* node(int position) const {
        return static_cast<QLxNode*>(flatNodes.elementAtPosition(position));
    }
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (int i = 1; i <= flatNodes.count; ++i) names.push_back(text(node(i)->getName()));
        return names;
    }
    // getNextChild takes no argument, so the position of the iteration is held by n; both calls
    // must go to the same node.
    static std::vector<QLxNode*> children(QLxNode* n) {
        std::vector<QLxNode*> result;
        for (QLxNode* c = n->getFirstChild(); c != nullptr; c = n->getNextChild()) result.push_back(c);
        return result;
    }
    // Compares pointers, so a temporary table linked under two consumers still counts once when it
    // was listed once.
    int timesListed(QLxNode* n) const {
        int times = 0;
        for (int i = 1; i <= flatNodes.count; ++i) times += node(i) == n ? 1 : 0;
        return times;
    }

    // Members are built in declaration order, so run, registry, an empty listing and the zeroed
    // error and root exist before the constructor body starts the walk.
    snap::OperatorStream run;
    CSEHandler registry;
    QLSequence flatNodes;
    int error = 0;
    QLxNode* root = nullptr;
};

// ---- Well-formed plans -----------------------------------------------------------------------------

TEST(Walk, ListsNumbersAndLinksInPreOrder) {
    snap::SnapshotBuilder b(Order::Big);
    // These records build RETURN over UNION; the UNION's first input is IXAND over two XANDOR
    // leaves, its second a lone IXAND.
    returnOp(b, 1);
    unionOp(b, 2);
    ixand(b, 2);
    xandor(b);
    xandor(b);
    ixand(b);
    ixand(b);  // after the last record of the plan: never read
    WalkRun w(b);

    ASSERT_EQ(w.error, 0);
    EXPECT_FALSE(w.run.anchor.hasError());
    ASSERT_NE(w.root, nullptr);
    // Pre-order: each node is listed before its inputs, and the UNION's second input comes only
    // after the whole first subtree.
    EXPECT_EQ(w.listedNames(),
              (std::vector<std::string>{"RETURN", "UNION ", "IXAND", "XANDOR", "XANDOR", "IXAND"}));
    // Node ids equal listing positions here, one through six.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.node(i)->getNodeId(), static_cast<unsigned>(i));
    EXPECT_EQ(w.root, w.node(1));
    EXPECT_EQ(w.root->getParent(), nullptr);
    EXPECT_EQ(WalkRun::children(w.node(1)), (std::vector<QLxNode*>{w.node(2)}));
    EXPECT_EQ(WalkRun::children(w.node(2)), (std::vector<QLxNode*>{w.node(3), w.node(6)}));
    EXPECT_EQ(WalkRun::children(w.node(3)), (std::vector<QLxNode*>{w.node(4), w.node(5)}));
    EXPECT_EQ(w.node(2)->getParent(), w.node(1));
    EXPECT_EQ(w.node(4)->getParent(), w.node(3));
    EXPECT_EQ(w.node(6)->getParent(), w.node(2));
    EXPECT_EQ(w.node(2)->getXnumChildren(), 2u);
    // The record after the plan is left alone.
    EXPECT_GT(w.run.in->remaining(), 0u);
}

TEST(Walk, SharedTemporaryTableIsListedOnceAndLinkedTwice) {
    snap::SnapshotBuilder b(Order::Little);
    // The outer UNION takes two inputs: a UNION over the TEMP definition with id 7 (itself over
    // IXAND), and a UNION whose only input references 7.
    unionOp(b, 2);
    unionOp(b, 1);
    tempDefinition(b, 7, 1);
    ixand(b);
    unionOp(b, 1);
    snap::tempReference(b, 7);
    WalkRun w(b);

    ASSERT_EQ(w.error, 0);
    EXPECT_FALSE(w.run.anchor.hasError());
    EXPECT_EQ(w.listedNames(),
              (std::vector<std::string>{"UNION ", "UNION ", "TEMP  ", "IXAND", "UNION "}));
    QLxNode* temp = w.node(3);
    EXPECT_EQ(w.timesListed(temp), 1);
    EXPECT_EQ(WalkRun::children(w.node(2)), (std::vector<QLxNode*>{temp}));
    EXPECT_EQ(WalkRun::children(w.node(5)), (std::vector<QLxNode*>{temp}));
    EXPECT_EQ(temp->getParent(), w.node(5));  // the last consumer
    // The shared table keeps the id of its single listing.
    EXPECT_EQ(temp->getNodeId(), 3u);
    // The reference is its header and identifier only.
    EXPECT_EQ(w.run.in->remaining(), 0u);
}

TEST(Walk, UnresolvedReferencesLeaveTheConsumerWithoutThatInput) {
    struct Case {
        const char* name;
        void (*build)(snap::SnapshotBuilder&);
    };
    // In both cases the reference cannot resolve: the first names an id not yet defined, the
    // second names the definition it sits inside.
    const Case cases[] = {
        {"reference before its definition",
         [](snap::SnapshotBuilder& b) {
             unionOp(b, 3);
             snap::tempReference(b, 9);
             tempDefinition(b, 9, 0);
             ixand(b);
         }},
        {"reference inside its own definition",
         [](snap::SnapshotBuilder& b) {
             unionOp(b, 2);
             tempDefinition(b, 9, 1);
             unionOp(b, 1);
             snap::tempReference(b, 9);
             ixand(b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snap::SnapshotBuilder b(Order::Big);
        c.build(b);
        WalkRun w(b);
        // An unresolved reference marks the snapshot damaged through the anchor but leaves error
        // at 0, so the walk goes on with the remaining inputs.
        EXPECT_EQ(w.error, 0);
        EXPECT_STREQ(w.run.anchor.text(), kSnapshotCorrupted);
        ASSERT_NE(w.root, nullptr);
        // Every node that was built is listed, and no node is its own
        // descendant: each listed node appears once.
        for (int i = 1; i <= w.flatNodes.count; ++i) EXPECT_EQ(w.timesListed(w.node(i)), 1);
        std::vector<std::string> rootChildren;
        for (QLxNode* child : WalkRun::children(w.root)) rootChildren.push_back(text(child->getName()));
        // The last input of the root is still built, which shows the walk continued after the
        // failed reference.
        EXPECT_EQ(rootChildren.back(), "IXAND");
        EXPECT_EQ(w.run.in->remaining(), 0u);
    }
}

// ---- Damaged plans ------------------------------------------------------------------------------------

TEST(Walk, RecordsThatAreNoOperatorFailThePlan) {
    // Each type is tried as the second input of the UNION, after its IXAND input was built.
    for (std::uint16_t type :
         std::initializer_list<std::uint16_t>{0x00, 0x0D, 0x0F, 0x1D, 0x1F, 0x21, 0xFFFF}) {
        SCOPED_TRACE(type);
        snap::SnapshotBuilder b(Order::Big);
        unionOp(b, 2);
        ixand(b);
        snap::simpleOperator(b, type, 0);
        WalkRun w(b);
        // The record fails the plan: error becomes 1, and the listing keeps the two nodes built
        // before it.
        EXPECT_EQ(w.error, 1);
        EXPECT_STREQ(w.run.anchor.text(), kSnapshotCorrupted);
        ASSERT_NE(w.root, nullptr);
        EXPECT_EQ(WalkRun::children(w.root).size(), 1u);
        EXPECT_EQ(w.flatNodes.count, 2);
    }
}

TEST(Walk, ATemporaryTableOfAnotherKindIsNotBuilt) {
    snap::SnapshotBuilder b(Order::Big);
    unionOp(b, 1);
    snap::OperatorOptions o;
    // With kind set to 2 the temporary-table record is reported as damaged without failing the
    // plan: error stays 0 and only the UNION is listed.
    o.kind = 2;
    snap::simpleOperator(b, kOpTemp, 0, {}, o);
    WalkRun w(b);
    EXPECT_EQ(w.error, 0);
    EXPECT_STREQ(w.run.anchor.text(), kSnapshotCorrupted);
    EXPECT_EQ(w.flatNodes.count, 1);
}

TEST(Walk, AReaderThatBuildsNothingFailsThePlan) {
    snap::SnapshotBuilder b(Order::Big);
    unionOp(b, 1);
    snap::operatorRecord(b, kOpIxa, 0);
    snap::propertySubRecord(b, kPropProperties, snap::propertyRecordBody(b));
    // The walk builds no node from these sub-records, so the plan fails with only the UNION
    // listed.
    snap::propertySubRecord(b, kPropPE, snap::costRecordBody(b));  // not the cost header
    WalkRun w(b);
    EXPECT_EQ(w.error, 1);
    EXPECT_STREQ(w.run.anchor.text(), kSnapshotCorrupted);
    EXPECT_EQ(w.flatNodes.count, 1);
}

TEST(Walk, NoInputIsReadOnceThePlanHasFailed) {
    snap::SnapshotBuilder b(Order::Big);
    unionOp(b, 3);
    snap::RecordHeader invalid;
    // A bare header with an empty body, of a type the earlier test shows failing the plan.
    invalid.type = 0x0D;
    b.record(invalid, b.values());
    std::vector<std::uint8_t> head = b.bytes();
    ixand(b);
    ixand(b);
    std::vector<std::uint8_t> bytes = b.bytes();
    // unread is the size of the two trailing IXAND records, which must stay in the stream once the
    // plan has failed.
    const std::size_t unread = bytes.size() - head.size();
    WalkRun w(bytes);
    EXPECT_EQ(w.error, 1);
    EXPECT_EQ(w.run.in->remaining(), unread);
    EXPECT_EQ(w.flatNodes.count, 1);
}

TEST(Walk, AHugeInputCountEndsWithTheBytes) {
    snap::SnapshotBuilder b(Order::Little);
    // Four billion declared inputs with two operators behind them: the walk must stop when the
    // bytes end instead of looping over the count, and the time limit catches such a loop.
    unionOp(b, 4000000000u);
    ixand(b);
    ixand(b);
    const auto started = std::chrono::steady_clock::now();
    WalkRun w(b);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(w.error, 1);
    EXPECT_STREQ(w.run.anchor.text(), kSnapshotCorrupted);
    ASSERT_NE(w.root, nullptr);
    // Both IXAND records are still linked as the root's inputs.
    EXPECT_EQ(WalkRun::children(w.root).size(), 2u);
}

TEST(Walk, NestingIsBounded) {
    struct Case {
        int levels;
        int error;
    };
    for (const Case c : {Case{kMaxWalkDepth, 0}, Case{kMaxWalkDepth + 1, 1}}) {
        SCOPED_TRACE(c.levels);
        snap::SnapshotBuilder b(Order::Big);
        // A chain of levels operators: levels - 1 single-input UNIONs over one IXAND, one operator
        // per nesting level.
        for (int i = 1; i < c.levels; ++i) unionOp(b, 1);
        ixand(b);
        WalkRun w(b);
        // At exactly kMaxWalkDepth levels the walk succeeds; one more level fails it.
        EXPECT_EQ(w.error, c.error);
        EXPECT_EQ(w.run.anchor.hasError(), c.error != 0);
        // The operators above the failing level are built and listed.
        EXPECT_EQ(w.flatNodes.count, kMaxWalkDepth);
    }
}

// ---- Fetch with an inline input ---------------------------------------------------------------------------

TEST(WalkFetch, InlineInputIsListedTwiceAndItsTableRepeated) {
    snap::SnapshotBuilder b(Order::Big);
    // FETCH declares one input and sets the inline flag; the scan over T1 is that inline input.
    fetch(b, 1, true);
    tableScan(b, "T1");
    ixand(b);  // not an input: the fetch declares one, the table copy is the second
    WalkRun w(b);

    ASSERT_EQ(w.error, 0);
    EXPECT_FALSE(w.run.anchor.hasError());
    EXPECT_EQ(w.listedNames(),
              (std::vector<std::string>{"TBSCAN", "T1", "FETCH ", "TBSCAN", "T1", "T1"}));
    QLxNode* fetchNode = w.node(3);
    QLxNode* scan = w.node(1);
    QLxNode* table = w.node(2);
    QLxNode* copy = w.node(6);
    EXPECT_EQ(w.root, fetchNode);
    EXPECT_EQ(w.node(4), scan);
    EXPECT_EQ(w.node(5), table);
    EXPECT_NE(copy, table);
    ASSERT_NE(dynamic_cast<Referenced_Table*>(copy), nullptr);
    EXPECT_EQ(copy->getNodeType(), 'T');
    // Numbers of the second listing.
    EXPECT_EQ(scan->getNodeId(), 4u);
    EXPECT_EQ(table->getNodeId(), 5u);
    EXPECT_EQ(copy->getNodeId(), 6u);
    // The fetch's children are the inline scan and the table copy; the original table stays under
    // the scan.
    EXPECT_EQ(WalkRun::children(fetchNode), (std::vector<QLxNode*>{scan, copy}));
    EXPECT_EQ(scan->getParent(), fetchNode);
    EXPECT_EQ(copy->getParent(), fetchNode);
    EXPECT_EQ(table->getParent(), scan);
    EXPECT_GT(w.run.in->remaining(), 0u);
}

TEST(WalkFetch, FurtherDeclaredInputsFollowTheInlineOne) {
    snap::SnapshotBuilder b(Order::Big);
    // Two declared inputs: the inline scan counts as the first and its table copy follows, then
    // the IXAND is read as the second declared input.
    fetch(b, 2, true);
    tableScan(b, "T1");
    ixand(b);
    WalkRun w(b);
    ASSERT_EQ(w.error, 0);
    std::vector<std::string> names;
    for (QLxNode* child : WalkRun::children(w.root)) names.push_back(text(child->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"TBSCAN", "T1", "IXAND"}));
    EXPECT_EQ(w.run.in->remaining(), 0u);
}

TEST(WalkFetch, NoTableAtTheBottomOfTheInlineInput) {
    snap::SnapshotBuilder b(Order::Big);
    fetch(b, 1, true);
    // The inline input is an IXAND with no table below it, so no copy is made: damage is recorded,
    // error stays 0 and the fetch keeps one child.
    ixand(b);
    WalkRun w(b);
    EXPECT_EQ(w.error, 0);
    EXPECT_STREQ(w.run.anchor.text(), kSnapshotCorrupted);
    ASSERT_NE(w.root, nullptr);
    EXPECT_EQ(WalkRun::children(w.root).size(), 1u);
}

TEST(WalkFetch, AFailedInlineInputLeavesTheFetchUnlisted) {
    snap::SnapshotBuilder b(Order::Big);
    unionOp(b, 1);
    fetch(b, 1, true);
    // The inline input fails, so the fetch is neither listed nor linked under the UNION.
    snap::simpleOperator(b, 0x1D, 0);
    WalkRun w(b);
    EXPECT_EQ(w.error, 1);
    ASSERT_NE(w.root, nullptr);
    EXPECT_EQ(w.listedNames(), (std::vector<std::string>{"UNION "}));
    EXPECT_TRUE(WalkRun::children(w.root).empty());
}

}  // namespace
