// What the tool shows of a decoded plan: the number format, self cost and
// share on hand-made plans (chains, joins, shared temporary results, nodes
// listed twice, inconsistent and damaged estimates), paths, the costliest
// operators, name search and the shaped view (start node, depth, folding).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "NumberFormat.h"
#include "PlanAnalysis.h"
#include "PlanDecoder.h"
#include "PlanView.h"

namespace {

using qorview::kNone;
using qorview::PlanAnalysis;
using qorview::PlanView;
using qorview::ViewItem;

// ---- Number format ---------------------------------------------------------------------

TEST(NumberFormatTest, Quantities) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The table expects up to four significant digits below 1000 (405.25 gives 405.2, 12.3456
    // gives 12.35) and three once a K, M, G or T suffix applies (1234567 gives 1.23M). Trailing
    // zeros are dropped. Rounding that reaches 1000 of a unit moves to the next suffix (999.96
    // gives 1K, 99950 gives 100K). Past T the text switches to exponent form, and NaN and the
    // infinities get their own words.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},           {0.5, "0.5"},          {1, "1"},           {999, "999"},
        {330.5, "330.5"},   {405.25, "405.2"},     {12.3456, "12.35"}, {0.000012345, "1.234e-05"},
        {999.96, "1K"},     {1000, "1K"},          {1200, "1.2K"},     {1234, "1.23K"},
        {99950, "100K"},    {999999, "1M"},        {1133840, "1.13M"}, {1234567, "1.23M"},
        {45239184, "45.2M"}, {6.0108e6, "6.01M"},  {2.5e9, "2.5G"},    {1.5e12, "1.5T"},
        {999.9e12, "1e+15"}, {1.5e15, "1.5e+15"},  {-42.5, "-42.5"},   {-1234567, "-1.23M"},
        {nan, "NaN"},       {inf, "inf"},          {-inf, "-inf"},
    };
    // Streaming the input into the failure message names the case that broke, since a failure
    // inside the loop otherwise reports only the one shared line.
    for (const auto& c : cases) {
        EXPECT_EQ(qorview::formatQuantity(c.value), c.text) << c.value;
    }
}

TEST(NumberFormatTest, Shares) {
    // Shares keep one decimal below 10% and whole percents from 10% up (9.96 rounds to 10%, 68.06
    // to 68%). A trailing .0 is dropped. Any positive value under 0.05% shows as <0.1% rather than
    // 0%, and negatives clamp to 0%.
    const struct {
        double percent;
        const char* text;
    } cases[] = {
        {0, "0%"},        {0.04, "<0.1%"}, {0.05, "0.1%"},  {0.4, "0.4%"}, {4.24, "4.2%"},
        {4.0, "4%"},      {9.96, "10%"},   {68.06, "68%"},  {100, "100%"}, {-1, "0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qorview::formatShare(c.percent), c.text) << c.percent;
    }
}

// ---- Hand-made plans -------------------------------------------------------------------

std::string costText(double v) {
    char out[64];
    std::snprintf(out, sizeof out, "%.10f", v);  // as the records carry it ("nan", "inf" included)
    return out;
}

// Builds an operator node of type 'O' whose total cost and cardinality are stored as decimal text
// through costText, so the analysis has to parse them back and meets NaN and infinity as the words
// snprintf prints for them.
qorplan::Node op(std::uint32_t id, const char* name, double cost, std::vector<std::uint32_t> children,
                 double rows = 100) {
    qorplan::Node n;
    n.type = 'O';
    n.id = id;
    n.name = name;
    n.children = std::move(children);
    n.op.emplace();
    n.op->cost.total = costText(cost);
    n.op->property.cardinality = costText(rows);
    return n;
}

// Builds a table node of type 'T' with a statistics block; the creator is padded with blanks,
// which the analysis trims when it names the table, as the SHOP.SALES check below shows.
qorplan::Node table(std::uint32_t id, const char* name, std::vector<std::uint32_t> children = {}) {
    qorplan::Node n;
    n.type = 'T';
    n.id = id;
    n.name = name;
    n.children = std::move(children);
    n.table.emplace();
    n.table->statistics.tableCreator = "SHOP    ";
    n.table->statistics.card = 5000;
    return n;
}

// Builds an index node of type 'I' with an empty index block, so it carries neither cost nor
// statistics.
qorplan::Node index(std::uint32_t id, const char* name, std::vector<std::uint32_t> children) {
    qorplan::Node n;
    n.type = 'I';
    n.id = id;
    n.name = name;
    n.children = std::move(children);
    n.index.emplace();
    return n;
}

// Keeps the nodes in the order given, duplicates included: several cases list a node twice and
// expect the analysis to merge the copies.
qorplan::Plan planOf(std::vector<qorplan::Node> nodes) {
    qorplan::Plan p;
    p.nodes = std::move(nodes);
    return p;
}

// Self cost by id; -1 for an operator without one.
std::map<std::uint32_t, double> selfCosts(const PlanAnalysis& a) {
    std::map<std::uint32_t, double> out;
    for (const qorview::PlanNode& n : a.nodes()) {
        // Only operators enter the map, so expected maps list operator ids only; -1 lets an
        // operator without a self cost be compared like one that has it.
        if (n.isOperator()) out[n.id] = n.selfCost.value_or(-1);
    }
    return out;
}

double shareSum(const PlanAnalysis& a) {
    double sum = 0;
    // A node without a share adds nothing, so damaged costs do not turn the sum into NaN.
    for (const qorview::PlanNode& n : a.nodes()) sum += n.share.value_or(0);
    return sum;
}

TEST(PlanAnalysisTest, SelfCostIsCostLessWhatIsBelowCountedOnce) {
    // Each case gives the plan's nodes, the self cost expected for each operator, the total, and
    // whether the shares should reach 100%.
    struct Case {
        const char* what;
        std::vector<qorplan::Node> nodes;
        std::map<std::uint32_t, double> self;
        double total;
        bool sharesAddUp;  // to 100%
    };
    // Self cost is the node's cost less the self costs of every distinct node below it. In the
    // chain SORT gets 90 - 60 = 30 and RETURN 100 - 90 = 10; in the join HSJOIN gets 190 - 50 - 70
    // = 70. Where that would go below zero, as for the NLJOIN whose inputs cost 70 against its 50,
    // the self cost is 0, and those shares then add up to 700% of the total 10.
    const std::vector<Case> cases = {
        {"chain",
         {op(1, "RETURN", 100, {2}), op(2, "SORT  ", 90, {3}), op(3, "TBSCAN", 60, {4}), table(4, "ORDERS")},
         {{1, 10}, {2, 30}, {3, 60}},
         100,
         true},
        {"join",
         {op(1, "RETURN", 200, {2}), op(2, "HSJOIN", 190, {3, 5}), op(3, "TBSCAN", 50, {4}), table(4, "A"),
          op(5, "TBSCAN", 70, {6}), table(6, "B")},
         {{1, 10}, {2, 70}, {3, 50}, {5, 70}},
         200,
         true},
        // The temporary result (4) is read by a table scan and by a filter; the
        // union pays for it once. Subtracting both inputs' costs would give the
        // union 2649 - 2600 - 2595 < 0.
        {"temporary result with two consumers",
         {op(1, "RETURN", 2650, {2}), op(2, "UNION ", 2649, {3, 8}), op(3, "TBSCAN", 2600, {4}),
          op(4, "TEMP  ", 2590, {5}), op(5, "GRPBY ", 2580, {6}), op(6, "TBSCAN", 2500, {7}), table(7, "SALES"),
          op(8, "FILTER", 2595, {4})},
         {{1, 1}, {2, 44}, {3, 10}, {4, 10}, {5, 80}, {6, 2500}, {8, 5}},
         2650,
         true},
        // The consumer that reads the shared result again sits deeper in
        // another branch: the join below the union pays for it, the union
        // not again.
        {"temporary result read again in another branch",
         {op(1, "RETURN", 100, {2}), op(2, "UNION ", 99, {3, 5}), op(3, "TEMP  ", 30, {4}),
          op(4, "TBSCAN", 25, {}), op(5, "NLJOIN", 60, {6, 7}), op(6, "TBSCAN", 10, {}),
          op(7, "FILTER", 32, {3})},
         {{1, 1}, {2, 39}, {3, 5}, {4, 25}, {5, 18}, {6, 10}, {7, 2}},
         100,
         true},
        // The records list the fetch's inline index scan before the fetch and
        // again after it: one node.
        {"node listed twice below an inline fetch",
         {op(1, "RETURN", 7.5, {5}), op(6, "IXSCAN", 3.5, {7}), index(7, "ORDERS_IX", {8}), table(8, "ORDERS"),
          op(5, "FETCH ", 7.25, {6, 9}), op(6, "IXSCAN", 3.5, {7}), index(7, "ORDERS_IX", {8}),
          table(8, "ORDERS"), table(9, "ORDERS")},
         {{1, 0.25}, {5, 3.75}, {6, 3.5}},
         7.5,
         true},
        {"inputs that cost more than their consumer",
         {op(1, "RETURN", 10, {2}), op(2, "NLJOIN", 50, {3, 4}), op(3, "TBSCAN", 40, {}), op(4, "TBSCAN", 30, {})},
         {{1, 0}, {2, 0}, {3, 40}, {4, 30}},
         10,
         false},
        // Damaged records: no number is no cost, so no self cost; what is
        // below counts with the self costs it has.
        {"costs that are no numbers",
         {op(1, "RETURN", 50, {2}), op(2, "SORT  ", std::numeric_limits<double>::quiet_NaN(), {3}),
          op(3, "TBSCAN", std::numeric_limits<double>::infinity(), {4}), op(4, "TBSCAN", 20, {})},
         {{1, 30}, {2, -1}, {3, -1}, {4, 20}},
         50,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qorplan::Plan plan = planOf(c.nodes);
        const PlanAnalysis a(plan);
        // Trace of the first shared case: below the union are 3 (10), 8 (5), 4 (10), 5 (80) and 6
        // (2500), which sum to 2605, so its self cost is 2649 - 2605 = 44. In the second, TEMP 3
        // is reached twice from the union but counted once: 99 - (5 + 25 + 18 + 10 + 2) = 39.
        EXPECT_EQ(selfCosts(a), c.self);
        ASSERT_TRUE(a.totalCost().has_value());
        // The total is the root's cost, not the sum of self costs; the damaged-graph test shows
        // two roots adding theirs (10 + 5 = 15).
        EXPECT_DOUBLE_EQ(*a.totalCost(), c.total);
        for (const qorview::PlanNode& n : a.nodes()) {
            if (n.selfCost) {
                EXPECT_GE(*n.selfCost, 0) << n.id;
                ASSERT_TRUE(n.share.has_value()) << n.id;
                // Share is self cost as a percent of the total: SORT in the chain gets 30 / 100 *
                // 100 = 30.
                EXPECT_DOUBLE_EQ(*n.share, *n.selfCost / c.total * 100) << n.id;
            } else {
                // No self cost, as for the NaN and infinite costs, means no share either.
                EXPECT_FALSE(n.share.has_value()) << n.id;
            }
        }
        if (c.sharesAddUp) {
            EXPECT_NEAR(shareSum(a), 100.0, 1e-9);
        }
    }
}

TEST(PlanAnalysisTest, OneEntryPerNodeWithAllItsParents) {
    const qorplan::Plan plan = planOf({op(1, "RETURN", 2650, {2}), op(2, "UNION ", 2649, {3, 8}),
                                       op(3, "TBSCAN", 2600, {4}), op(4, "TEMP  ", 2590, {5}),
                                       op(5, "TBSCAN", 2500, {6}), table(6, "SALES"), op(8, "FILTER", 2595, {4}),
                                       op(3, "TBSCAN", 2600, {4})});
    const PlanAnalysis a(plan);
    // Node 3 is listed twice, so the seven distinct ids 1, 2, 3, 4, 5, 6 and 8 make seven entries.
    ASSERT_EQ(a.nodes().size(), 7u);
    const std::size_t temp = a.find(4);
    ASSERT_NE(temp, kNone);
    std::vector<std::uint32_t> parents;
    // parents holds indices into nodes(); they are mapped to ids, in the order the parents were
    // met.
    for (std::size_t p : a.node(temp).parents) parents.push_back(a.node(p).id);
    EXPECT_EQ(parents, (std::vector<std::uint32_t>{3, 8}));
    // Of the two parents the first, 3, is the one the tree hangs TEMP under, and pathText follows
    // these tree parents up to the root.
    EXPECT_EQ(a.node(temp).treeParent, a.find(3));
    EXPECT_EQ(a.node(a.find(2)).name, "UNION");
    // Operator names lose their trailing blanks; table names join the trimmed creator and the name
    // with a dot.
    EXPECT_EQ(a.node(a.find(6)).name, "SHOP.SALES");
    EXPECT_EQ(a.roots(), (std::vector<std::size_t>{a.find(1)}));
    EXPECT_EQ(qorview::pathText(a, a.find(6)), "1 RETURN > 2 UNION > 3 TBSCAN > 4 TEMP > 5 TBSCAN > 6 table SHOP.SALES");
    const qorview::PlanCounts counts = a.counts();
    // Operators 1, 2, 3, 4, 5 and 8; the table is counted on its own.
    EXPECT_EQ(counts.operators, 6u);
    EXPECT_EQ(counts.tables, 1u);
}

TEST(PlanAnalysisTest, DamagedGraphsEndInRootsNotInLoops) {
    // 2 and 3 are each other's child, 1 names a node that does not exist.
    const qorplan::Plan plan = planOf({op(1, "RETURN", 10, {99, 4}), op(2, "SORT  ", 5, {3}),
                                       op(3, "TBSCAN", 4, {2}), op(4, "TBSCAN", 3, {})});
    const PlanAnalysis a(plan);
    // The unknown id 99 is kept on its parent instead of being dropped.
    EXPECT_EQ(a.node(a.find(1)).missingChildren, (std::vector<std::uint32_t>{99}));
    // Neither 2 nor 3 lacks a parent, yet the loop still gets a root: 2, with 3 hanging below it.
    EXPECT_EQ(a.roots(), (std::vector<std::size_t>{a.find(1), a.find(2)}));
    EXPECT_EQ(a.node(a.find(3)).treeParent, a.find(2));
    // The edge from 3 back up to 2 is not counted below 3, so 3 keeps its full 4 and 2 gets 5 - 4
    // = 1.
    EXPECT_DOUBLE_EQ(a.node(a.find(3)).selfCost.value_or(-1), 4);
    EXPECT_DOUBLE_EQ(a.node(a.find(2)).selfCost.value_or(-1), 1);
    EXPECT_DOUBLE_EQ(a.totalCost().value_or(-1), 15);

    const PlanView view(a, {});
    ASSERT_EQ(view.top().size(), 2u);
    const std::vector<ViewItem>& below = view.below(a.find(1));
    ASSERT_EQ(below.size(), 2u);
    // The missing child comes after the real one, although 99 is listed first.
    EXPECT_EQ(below[1].kind, ViewItem::Kind::Missing);
    EXPECT_EQ(below[1].missingId, 99u);
}

TEST(PlanAnalysisTest, CostliestAndMatching) {
    const qorplan::Plan plan = planOf({op(1, "RETURN", 200, {2}), op(2, "HSJOIN", 190, {3, 5}),
                                       op(3, "TBSCAN", 50, {4}), table(4, "ORDERS"), op(5, "TBSCAN", 70, {6}),
                                       table(6, "ORDER_LINES")});
    const PlanAnalysis a(plan);
    std::vector<std::uint32_t> top;
    for (std::size_t n : a.costliest(3)) top.push_back(a.node(n).id);
    // HSJOIN's self cost is 190 - 50 - 70 = 70, tying scan 5; the tie goes to the earlier node.
    EXPECT_EQ(top, (std::vector<std::uint32_t>{2, 5, 3}));  // 70, 70 (in node order), 50
    // Only the four operators rank, since tables have no self cost.
    EXPECT_EQ(a.costliest(10).size(), 4u);

    std::vector<std::uint32_t> found;
    // Matching finds a part of a node's name regardless of case: here the tables 4 and 6, and with
    // tbscan the two scans.
    for (std::size_t n : a.matching("order")) found.push_back(a.node(n).id);
    EXPECT_EQ(found, (std::vector<std::uint32_t>{4, 6}));
    EXPECT_EQ(a.matching("tbscan").size(), 2u);
    EXPECT_TRUE(a.matching("nothing of that name").empty());
}

// ---- Shaped views --------------------------------------------------------------------------

// RETURN 1 (1000) > UNION 2 (999) > five scans of 600, 300, 60, 5 and 4,
// each over a table.
qorplan::Plan unionPlan() {
    // Scans get the odd ids 3 to 11 and their tables the even ids 4 to 12; the union's self cost
    // is 999 - 969 = 30.
    std::vector<qorplan::Node> nodes = {op(1, "RETURN", 1000, {2}), op(2, "UNION ", 999, {3, 5, 7, 9, 11})};
    const double costs[] = {600, 300, 60, 5, 4};
    for (std::uint32_t k = 0; k < 5; ++k) {
        nodes.push_back(op(3 + 2 * k, "TBSCAN", costs[k], {4 + 2 * k}));
        nodes.push_back(table(4 + 2 * k, "T"));
    }
    return planOf(nodes);
}

TEST(PlanViewTest, FoldsCheapInputsIntoOneSummary) {
    const qorplan::Plan plan = unionPlan();
    const PlanAnalysis a(plan);
    // With a 1% threshold of the total 1000, scans 9 (5, 0.5%) and 11 (4, 0.4%) fall below it
    // while 3, 5 and 7 (60%, 30%, 6%) stay, so the union shows three scans and one summary.
    const PlanView view(a, {.foldPercent = 1.0});
    ASSERT_TRUE(view.ok());
    const std::vector<ViewItem>& below = view.below(a.find(2));
    ASSERT_EQ(below.size(), 4u);
    EXPECT_EQ(below[0].node, a.find(3));
    EXPECT_EQ(below[2].node, a.find(7));
    ASSERT_EQ(below[3].kind, ViewItem::Kind::Folded);
    const qorview::FoldedPart& f = view.folds()[below[3].folded];
    // The count is of operators only; their tables are folded too but not counted.
    EXPECT_EQ(f.operators, 2u);
    EXPECT_DOUBLE_EQ(f.selfCost, 9);
    EXPECT_EQ(qorview::foldedText(f), "... 2 operators, 0.9% of cost");
    EXPECT_FALSE(view.shown(a.find(9)));
    EXPECT_EQ(view.foldOf(a.find(10)), below[3].folded);  // the table goes with its scan
}

TEST(PlanViewTest, DepthAndStart) {
    const qorplan::Plan plan = unionPlan();
    const PlanAnalysis a(plan);
    // RETURN and UNION fill the two levels, so all five scans go into one fold.
    const PlanView twoLevels(a, {.depth = 2});
    const std::vector<ViewItem>& below = twoLevels.below(a.find(2));
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(twoLevels.folds()[below[0].folded].operators, 5u);

    // Starting at scan 5 shows its subtree, the table included, and nothing above it.
    const PlanView fromScan(a, {.start = 5});
    ASSERT_TRUE(fromScan.ok());
    ASSERT_EQ(fromScan.top().size(), 1u);
    EXPECT_EQ(fromScan.top()[0].node, a.find(5));
    EXPECT_TRUE(fromScan.shown(a.find(6)));
    EXPECT_FALSE(fromScan.shown(a.find(1)));

    // A start id that names no node makes the view report failure through ok().
    EXPECT_FALSE(PlanView(a, {.start = 77}).ok());
}

}  // namespace
