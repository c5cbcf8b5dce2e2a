// Whole plans through the driver, as the viewer asks for them: a realistic
// plan around each of the 28 operator types and one plan that uses all of
// them, read from a database through the call-level interface. Each request
// must succeed and give one node record per graph node, in walk order, with
// the expected names, a tree whose parents and children agree, and record
// lengths that add up. Repeated requests must not keep any memory. The
// same plans read by the operator walk alone must be read to their last
// byte, every table with all of its columns, values and indexes.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

#include "entry/ExplainSnapshot.h"
#include "entry/QLMessage.h"
#include "graph/QLxNode.h"
#include "graph/Walk.h"
#include "model/Operand.h"
#include "model/Operator.h"
#include "model/OperatorRecords.h"
#include "model/Operators.h"
#include "model/PlanOwner.h"
#include "model/QLSequence.h"
#include "model/StatRecords.h"
#include "platform/cli/sqlcli.h"
#include "support/OperatorSnapshots.h"
#include "support/PlanDatabase.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its interface header is not
// installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using snap::Order;

// Bytes the process holds in the heap right now.
std::size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// ---- Node records ------------------------------------------------------------------------

// The node part of one record, as the viewer reads it.
struct FlatNode {
    char type = 0;
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    std::string name;
    std::vector<std::uint32_t> children;
};

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

// Splits the node array into its records. Every record must fit, start with
// its length (total - 4) and end with four zero bytes; the records must
// fill the array exactly, and one zero byte must follow it.
std::vector<FlatNode> readNodes(const unsigned char* bytes, std::uint32_t length) {
    std::vector<FlatNode> nodes;
    EXPECT_EQ(bytes[length], 0) << "the byte after the records";
    std::uint32_t at = 0;
    while (at < length) {
        if (length - at < 8) {
            ADD_FAILURE() << "a record cut short at " << at;
            break;
        }
        const std::uint32_t size = le32(bytes + at) + 4;
        if (size < 25 || size > length - at) {
            ADD_FAILURE() << "record at " << at << " claims " << size << " bytes";
            break;
        }
        const unsigned char* r = bytes + at;
        EXPECT_EQ(le32(r + size - 4), 0u) << "last four bytes of record " << nodes.size() + 1;
        FlatNode n;
        n.type = static_cast<char>(r[4]);
        n.id = le32(r + 5);
        n.parent = le32(r + 9);
        const std::uint32_t nameBytes = le32(r + 13);
        std::uint32_t p = 17;
        if (nameBytes % 2 != 0 || nameBytes > size - p - 8) {
            ADD_FAILURE() << "name of record " << nodes.size() + 1 << " overruns it";
            break;
        }
        for (std::uint32_t i = 0; i < nameBytes; i += 2) {
            n.name.push_back(r[p + i] == 0 ? static_cast<char>(r[p + i + 1]) : '?');
        }
        p += nameBytes;
        const std::uint32_t count = le32(r + p);
        p += 4;
        if (count > (size - p - 4) / 4) {
            ADD_FAILURE() << "children of record " << nodes.size() + 1 << " overrun it";
            break;
        }
        for (std::uint32_t i = 0; i < count; ++i) n.children.push_back(le32(r + p + 4 * i));
        nodes.push_back(n);
        at += size;
    }
    return nodes;
}

// Expected nodes in walk order, one text each: two blanks per level below
// the root, the node type, ":" and the name with its trailing blanks.
using Tree = std::vector<std::string>;

struct ExpectedNode {
    char type;
    std::string name;
    std::size_t parent;  // 1-based position of the parent, 0 for the root
};

std::vector<ExpectedNode> parseTree(const Tree& tree) {
    std::vector<ExpectedNode> out;
    std::vector<std::size_t> open;  // position of the last node at each depth
    for (const std::string& line : tree) {
        const std::size_t blanks = line.find_first_not_of(' ');
        const std::size_t depth = blanks / 2;
        open.resize(depth);
        ExpectedNode e{line[blanks], line.substr(blanks + 2), depth == 0 ? 0 : open.back()};
        out.push_back(e);
        open.push_back(out.size());
    }
    return out;
}

// The records must be the tree's nodes in walk order, numbered by their
// position; each node's parent lists it among its children, and each child
// names its parent.
void expectTree(const std::vector<FlatNode>& nodes, const Tree& tree) {
    const std::vector<ExpectedNode> expected = parseTree(tree);
    ASSERT_EQ(nodes.size(), expected.size());
    std::map<std::uint32_t, const FlatNode*> byId;
    for (const FlatNode& n : nodes) byId[n.id] = &n;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FlatNode& n = nodes[i];
        SCOPED_TRACE("node " + std::to_string(i + 1) + " " + tree[i]);
        EXPECT_EQ(n.type, expected[i].type);
        EXPECT_EQ(n.name, expected[i].name);
        EXPECT_EQ(n.id, i + 1);
        EXPECT_EQ(n.parent, expected[i].parent);
        if (n.parent != 0 && byId.count(n.parent) != 0) {
            const std::vector<std::uint32_t>& siblings = byId[n.parent]->children;
            EXPECT_NE(std::find(siblings.begin(), siblings.end(), n.id), siblings.end())
                << "not among its parent's children";
        }
        for (std::uint32_t child : n.children) {
            ASSERT_EQ(byId.count(child), 1u) << "child " << child << " has no record";
            EXPECT_EQ(byId[child]->parent, n.id) << "child " << child;
        }
    }
}

// ---- Plans and their trees -----------------------------------------------------------------

struct OperatorCase {
    std::uint16_t type;
    Tree tree;
};

const OperatorCase kOperatorCases[] = {
    {0x01, {"O:RETURN", "  O:TBSCAN", "    T:ORDERS"}},
    {0x02,
     {"O:RETURN", "  O:NLJOIN", "    O:TBSCAN", "      T:CUSTOMER", "    O:IXSCAN",
      "      I:ORDERS_IX2", "        T:ORDERS"}},
    {0x03,
     {"O:RETURN", "  O:MSJOIN", "    O:SORT  ", "      O:TBSCAN", "        T:ORDERS",
      "    O:SORT  ", "      O:TBSCAN", "        T:CUSTOMER"}},
    {0x04, {"O:RETURN", "  O:FILTER", "    O:TBSCAN", "      T:ORDERS"}},
    {0x05,
     {"O:RETURN", "  O:FETCH ", "    T:ORDERS", "    O:IXSCAN", "      I:ORDERS_IX2",
      "        T:ORDERS"}},
    {0x06, {"O:RETURN", "  O:INSERT", "    O:TBSCAN", "      F:GENROWS"}},
    {0x07,
     {"O:RETURN", "  I:ORDERS_IX2", "    T:ORDERS", "  T:CUSTOMER", "  O:TBSCAN",
      "    T:ORDERS"}},
    {0x08, {"O:RETURN", "  O:UNIQUE", "    O:SORT  ", "      O:TBSCAN", "        T:ORDERS"}},
    {0x09, {"O:RETURN", "  O:TQUEUE", "    O:TBSCAN", "      T:ORDERS"}},
    {0x0A,
     {"O:RETURN", "  O:HSJOIN", "    O:TBSCAN", "      T:ORDERS", "    O:TBSCAN",
      "      T:CUSTOMER"}},
    {0x0B, {"O:RETURN", "  O:RQUERY", "    I:RORDERS_IX2", "      T:RORDERS"}},
    {0x0C, {"O:RETURN", "  O:EISCAN", "    I:ORDERS_IX2", "      T:ORDERS"}},
    {0x0E, {"O:RETURN", "  O:RPD", "    I:RORDERS_IX2", "      T:RORDERS"}},
    {0x10, {"O:RETURN", "  O:IXSCAN", "    I:ORDERS_IX2", "      T:ORDERS"}},
    {0x11, {"O:RETURN", "  O:SORT  ", "    O:TBSCAN", "      T:ORDERS"}},
    {0x12, {"O:RETURN", "  O:NLJOIN", "    O:TBSCAN", "      T:DOCS", "    O:XSCAN"}},
    {0x13, {"O:RETURN", "  O:DELETE", "    O:TBSCAN", "      T:ORDERS"}},
    // The union reads the temporary result twice: one node, listed once.
    {0x14, {"O:RETURN", "  O:UNION ", "    O:TEMP  ", "      O:TBSCAN", "        T:ORDERS"}},
    {0x15, {"O:RETURN", "  O:CMPEXP", "    O:TBSCAN", "      T:ORDERS"}},
    {0x16, {"O:RETURN", "  O:PIPE  ", "    O:TBSCAN", "      T:ORDERS"}},
    {0x17, {"O:RETURN", "  O:UPDATE", "    O:TBSCAN", "      T:ORDERS"}},
    {0x18,
     {"O:RETURN", "  O:XANDOR", "    O:XISCAN", "      I:DOCS_IX2", "        T:DOCS",
      "    O:XISCAN", "      I:DOCS_IX2", "        T:DOCS"}},
    {0x19, {"O:RETURN", "  O:GRPBY ", "    O:SORT  ", "      O:TBSCAN", "        T:ORDERS"}},
    {0x1A,
     {"O:RETURN", "  O:FETCH ", "    T:ORDERS", "    O:RIDSCN", "      O:IXAND",
      "        O:IXSCAN", "          I:ORDERS_IX2", "            T:ORDERS", "        O:IXSCAN",
      "          I:ORDERS_IX2", "            T:ORDERS"}},
    {0x1B,
     {"O:RETURN", "  O:UNION ", "    O:TBSCAN", "      T:ORDERS", "    O:TBSCAN",
      "      T:CUSTOMER"}},
    {0x1C,
     {"O:RETURN", "  O:FETCH ", "    T:ORDERS", "    O:RIDSCN", "      O:SORT  ",
      "        O:IXSCAN", "          I:ORDERS_IX2", "            T:ORDERS"}},
    {0x1E, {"O:RETURN", "  O:SHIP", "    I:RORDERS_IX2", "      T:RORDERS"}},
    {0x20, {"O:RETURN", "  O:XISCAN", "    I:DOCS_IX2", "      T:DOCS"}},
};

// The plan with every operator type (one copy). Its second node is the
// return's trailing table, which snapshots up to "07.01.0" cannot carry.
const Tree kAllOperators = {
    "O:RETURN",
    "  T:CUSTOMER",
    "  O:INSERT",
    "    O:UNIQUE",
    "      O:TQUEUE",
    "        O:UNION ",
    "          O:GRPBY ",
    "            O:SORT  ",
    "              O:HSJOIN",
    "                O:TBSCAN",
    "                  T:ORDERS",
    "                O:MSJOIN",
    "                  O:TEMP  ",
    "                    O:TBSCAN",
    "                      F:GENROWS",
    "          O:FILTER",
    "            O:NLJOIN",
    "              O:FETCH ",
    "                T:ORDERS",
    "                O:RIDSCN",
    "                  O:IXAND",
    "                    O:IXSCAN",
    "                      I:ORDERS_IX2",
    "                        T:ORDERS",
    "                    O:EISCAN",
    "                      I:ORDERS_IX2",
    "                        T:ORDERS",
    "              O:XSCAN",
    "          O:DELETE",
    "            O:UPDATE",
    "              O:PIPE  ",
    "                O:CMPEXP",
    "                  O:TBSCAN",
    "          O:XANDOR",
    "            O:XISCAN",
    "              I:DOCS_IX2",
    "                T:DOCS",
    "            O:XISCAN",
    "              I:DOCS_IX2",
    "                T:DOCS",
    "          O:SHIP",
    "            I:RORDERS_IX2",
    "              T:RORDERS",
    "          O:RQUERY",
    "            T:CUSTOMER",
    "          O:RPD",
    "            I:RORDERS_IX2",
    "              T:RORDERS",
};

std::vector<std::uint8_t> samplePlan(std::uint16_t type, Order order) {
    snap::SnapshotBuilder b(order);
    EXPECT_TRUE(snap::plan::samplePlan(b, type));
    return b.bytes();
}

std::vector<std::uint8_t> allOperatorsPlan(Order order, const std::string& version = "09.07.0",
                                           const snap::plan::Scale& scale = {}) {
    snap::SnapshotBuilder b(order);
    b.header.version = version;
    snap::plan::allOperatorsPlan(b, scale);
    return b.bytes();
}

// ---- Every record read whole ------------------------------------------------------------

// What the records of one table carry.
struct TableShape {
    std::int64_t columns;
    std::int64_t withStatistics;  // the first ones; each has `values` distribution values
    std::int64_t values;
    std::int64_t indexes;
    std::int64_t referenced;      // the last ones
    std::int64_t curvePoints;     // of each cluster curve
};

using Shapes = std::map<std::string, TableShape>;

// The tables of the sample plans, and of the plan with every operator
// (all scaled alike there; CUSTOMER has no referenced index in either).
const Shapes kSampleTables = {
    {"ORDERS", {4, 3, 3, 3, 2, 3}},
    {"CUSTOMER", {3, 2, 3, 1, 0, 3}},
    {"DOCS", {2, 1, 2, 3, 2, 3}},
    {"RORDERS", {2, 1, 3, 3, 2, 3}},
};
const Shapes kAllOperatorsTables = {
    {"ORDERS", {4, 3, 3, 3, 2, 3}},
    {"CUSTOMER", {4, 3, 3, 3, 0, 3}},
    {"DOCS", {4, 3, 3, 3, 2, 3}},
    {"RORDERS", {4, 3, 3, 3, 2, 3}},
};

template <class T>
std::vector<T*> payloads(const QLSequence& seq) {
    std::vector<T*> out;
    for (QLElement* c = seq.head; c != nullptr && c->payload != nullptr; c = c->next) {
        out.push_back(static_cast<T*>(c->payload));
    }
    return out;
}

// Reads a snapshot with the operator walk alone: the walk must succeed
// without recording any corruption, end exactly at the last byte, and every
// table node must carry all of its columns, distribution values, indexes
// and cluster-curve points. (The table reader's own errors reach nobody, so
// a table read short shows only here.)
void expectReadWhole(const std::vector<std::uint8_t>& bytes, const Shapes& shapes,
                     bool secondCurves) {
    snap::OperatorStream run(bytes);
    CSEHandler registry;
    CSEHandler* previous = pCSEHandler;
    pCSEHandler = &registry;
    QLSequence flatNodes;
    int error = 0;
    QLxNode* root = owalkstr(*run.in, flatNodes, error, run.anchor);
    pCSEHandler = previous;

    EXPECT_NE(root, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(run.anchor.hasError()) << run.anchor.text();
    EXPECT_FALSE(run.in->failed());
    EXPECT_EQ(run.in->remaining(), 0u) << "bytes left after the last operator";
    for (QLxNode* node : payloads<QLxNode>(flatNodes)) {
        auto* table = dynamic_cast<Referenced_Table*>(node);
        if (table == nullptr) continue;
        const std::string name = table->getName().contents();
        SCOPED_TRACE("table " + name);
        ASSERT_EQ(shapes.count(name), 1u);
        const TableShape& shape = shapes.at(name);
        const std::vector<ReferencedColumn*> columns =
            payloads<ReferencedColumn>(*table->getRefColumnSet());
        EXPECT_EQ(static_cast<std::int64_t>(columns.size()), shape.columns);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const bool statistics = static_cast<std::int64_t>(k) < shape.withStatistics;
            EXPECT_EQ(columns[k]->getRefColDistSeq()->count, statistics ? shape.values : 0) << k;
            EXPECT_EQ(columns[k]->getExplainedColno(), k + 1);
        }
        const std::vector<Explained_Index*> indexes =
            payloads<Explained_Index>(table->getExplainedIndexSet());
        EXPECT_EQ(static_cast<std::int64_t>(indexes.size()), shape.indexes);
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            const bool referenced =
                static_cast<std::int64_t>(k) >= shape.indexes - shape.referenced;
            EXPECT_EQ(indexes[k]->isReferenced(), referenced) << k;
            EXPECT_EQ(indexes[k]->getFirstPairList()->count, shape.curvePoints) << k;
            EXPECT_EQ(indexes[k]->getSecondPairList()->count, secondCurves ? shape.curvePoints : 0)
                << k;
        }
    }
    flatNodes.removeAll();
}

TEST(PlanRecords, SamplePlansAreReadToTheirLastByte) {
    for (std::uint16_t type : snap::plan::kOperatorTypes) {
        SCOPED_TRACE("operator type " + std::to_string(type));
        expectReadWhole(samplePlan(type, Order::Little), kSampleTables, true);
    }
}

TEST(PlanRecords, AllOperatorsPlanIsReadToItsLastByteInEveryVersion) {
    for (const char* version : {"09.07.0", "09.05.0", "09.01.0", "09.00.0", "08.01.0", "07.02.0",
                                "07.01.0", "06.01.0"}) {
        SCOPED_TRACE(version);
        const bool secondCurves = std::string(version) >= "09.00.0";
        expectReadWhole(allOperatorsPlan(Order::Big, version), kAllOperatorsTables, secondCurves);
    }
}

// ---- Record sizes --------------------------------------------------------------------------

// A record of exactly 4 + size bytes, for one sub-record after its length.
class SizedRecord : public QLData {
public:
    explicit SizedRecord(int size) {
        int position = 0;
        beginRecord(4 + size, position);
    }
    int createFlatDetails() override { return length; }
};

// Checks that every record writes what it counted, and tallies the records
// checked by kind: a whole record is as long as createFlatDetails() answers
// and starts with that length - 4; a sub-record written after its size pass
// advances the position by exactly that size, starts with size - 4, and
// fits the record sized for it.
class RecordSizes {
public:
    void whole(const std::string& kind, QLData& record) {
        SCOPED_TRACE(kind);
        const int total = record.createFlatDetails();
        EXPECT_FALSE(record.recordFailed());
        ASSERT_EQ(total, record.getLength());
        ASSERT_GE(total, 4);
        EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(record.getBuffer())),
                  static_cast<std::uint32_t>(total - 4));
        ++seen[kind];
    }

    template <class Sub>
    void sub(const std::string& kind, Sub& record) {
        SCOPED_TRACE(kind);
        const int size = record.getFlatDetailsLen();
        ASSERT_GE(size, 4);
        SizedRecord target(size);
        int position = 4;
        record.addFlatDetails(target, position);
        EXPECT_EQ(position, 4 + size);
        EXPECT_FALSE(target.recordFailed());
        EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(target.getBuffer()) + 4),
                  static_cast<std::uint32_t>(size - 4));
        ++seen[kind];
    }

    template <class Record, class Seq>
    void list(const std::string& kind, const Seq* seq) {
        if (seq == nullptr) return;
        for (Record* r : payloads<Record>(*seq)) sub(kind, *r);
    }

    void inputArgs(const std::string& kind, Operator& op) {
        SCOPED_TRACE(kind);
        const int size = op.getInputArgsLen();
        if (size == 0) return;  // IXAND, UNION and XANDOR have none
        SizedRecord target(size);
        int position = 4;
        op.addInputArgs(target, position);
        EXPECT_EQ(position, 4 + size);
        EXPECT_FALSE(target.recordFailed());
        EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(target.getBuffer()) + 4),
                  static_cast<std::uint32_t>(size - 4));
        ++seen[kind];
    }

    void node(QLxNode& n) {
        if (auto* op = dynamic_cast<Operator*>(&n)) {
            std::string name(op->getName().contents(), op->getName().length());
            name.erase(name.find_last_not_of(' ') + 1);
            whole(name, *op);
            inputArgs("input arguments of " + name, *op);
            sub("cost", *op->getCost());
            Operator_Property& p = *op->getProperty();
            sub("property", p);
            list<Predicate>("predicate", p.getPredicates());
            list<OrderCol>("order column", p.getOrderColumns());
            list<KeyProp>("key property", p.getKeyProperties());
            list<Dependency>("dependency", p.getDependencies());
            list<BufferPoolUsed>("buffer pool used", p.getBufferPoolsUsed());
            // The sub-records that only operators' own lists carry.
            if (auto* scan = dynamic_cast<ISCAN_OP*>(op)) {
                list<StartStopPred>("start or stop key", scan->args().a6);
                list<StartStopPred>("start or stop key", scan->args().a7);
            }
            if (auto* group = dynamic_cast<GROUP_OP*>(op)) {
                list<KeyCol>("key column", group->args().a6);
            }
        } else if (auto* table = dynamic_cast<Referenced_Table*>(&n)) {
            whole("table", *table);
            sub("table statistics", *table->getStatistics());
            for (ReferencedColumn* c : payloads<ReferencedColumn>(*table->getRefColumnSet())) {
                whole("column", *c);
                sub("column statistics", *c->getStatistics());
                list<ReferencedColumnDistribution>("distribution value", c->getRefColDistSeq());
            }
            for (Explained_Index* i : payloads<Explained_Index>(table->getExplainedIndexSet())) {
                whole("index", *i);
            }
        } else if (dynamic_cast<ReferencedIndex*>(&n) != nullptr) {
            whole("index node", n);
        } else {
            whole("table function", n);
        }
    }

    std::map<std::string, int> seen;
};

// Every kind of record the plans below must contain.
const char* const kRecordKinds[] = {
    "RETURN",
    "TBSCAN",
    "NLJOIN",
    "MSJOIN",
    "FILTER",
    "FETCH",
    "INSERT",
    "UNIQUE",
    "TQUEUE",
    "HSJOIN",
    "RQUERY",
    "EISCAN",
    "RPD",
    "IXSCAN",
    "SORT",
    "XSCAN",
    "DELETE",
    "TEMP",
    "CMPEXP",
    "PIPE",
    "UPDATE",
    "XANDOR",
    "GRPBY",
    "IXAND",
    "UNION",
    "RIDSCN",
    "SHIP",
    "XISCAN",
    "input arguments of RETURN",
    "input arguments of TBSCAN",
    "input arguments of NLJOIN",
    "input arguments of MSJOIN",
    "input arguments of FILTER",
    "input arguments of FETCH",
    "input arguments of INSERT",
    "input arguments of UNIQUE",
    "input arguments of TQUEUE",
    "input arguments of HSJOIN",
    "input arguments of RQUERY",
    "input arguments of EISCAN",
    "input arguments of RPD",
    "input arguments of IXSCAN",
    "input arguments of SORT",
    "input arguments of XSCAN",
    "input arguments of DELETE",
    "input arguments of TEMP",
    "input arguments of CMPEXP",
    "input arguments of PIPE",
    "input arguments of UPDATE",
    "input arguments of GRPBY",
    "input arguments of RIDSCN",
    "input arguments of SHIP",
    "input arguments of XISCAN",
    "cost",
    "property",
    "predicate",
    "order column",
    "key property",
    "dependency",
    "buffer pool used",
    "start or stop key",
    "key column",
    "table",
    "table statistics",
    "column",
    "column statistics",
    "distribution value",
    "index",
    "index node",
    "table function",
    "table space",
    "function",
    "buffer pool",
};

// Builds the plan of a snapshot outside the driver and checks every record
// of it: the nodes, what they carry, and the statement-wide objects.
void checkRecordSizes(const std::vector<std::uint8_t>& bytes, RecordSizes& sizes) {
    std::vector<char> buffer = snap::driverBuffer(bytes);
    PlanOwner owner;
    PlanOwner::Scope scope(owner);
    QLSequence flatNodes;
    int error = 0;
    {
        ExplainSnapshot plan(buffer.data(), flatNodes, error);
        ASSERT_EQ(error, 0);
        for (QLxNode* n : payloads<QLxNode>(flatNodes)) sizes.node(*n);
        for (QLData* t : payloads<QLData>(*plan.getReferencedTablespaces()))
            sizes.whole("table space", *t);
        for (QLData* f : payloads<QLData>(*plan.getReferencedFunction()))
            sizes.whole("function", *f);
        for (QLData* b : payloads<QLData>(*plan.getReferencedBufferpools()))
            sizes.whole("buffer pool", *b);
    }
    flatNodes.removeAll();
}

TEST(PlanRecords, EveryRecordWritesWhatItCounted) {
    RecordSizes sizes;
    for (Order order : {Order::Big, Order::Little}) {
        for (std::uint16_t type : snap::plan::kOperatorTypes) {
            SCOPED_TRACE("operator type " + std::to_string(type));
            checkRecordSizes(samplePlan(type, order), sizes);
        }
    }
    for (const char* version : {"09.07.0", "09.01.0", "09.00.0", "08.01.0", "07.01.0", "06.01.0"}) {
        SCOPED_TRACE(version);
        snap::SnapshotBuilder b(Order::Big);
        b.header.version = version;
        b.header.machineClass = "CU";
        snap::plan::allOperatorsPlan(b);
        checkRecordSizes(b.bytes(), sizes);
    }
    for (const char* kind : kRecordKinds) EXPECT_GT(sizes.seen[kind], 0) << kind;
}

// ---- Requests through the driver ---------------------------------------------------------

// A SQLite database of snapshots, opened through the call-level interface,
// with the viewer's statement positioned on a row.
class PlanEndToEnd : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db_.ok()) << db_.error(); }

    void exec(const std::string& sql) { ASSERT_TRUE(db_.exec(sql)) << db_.error(); }
    void store(int id, const std::vector<std::uint8_t>& snapshot) {
        ASSERT_TRUE(db_.store(id, snapshot)) << db_.error();
    }
    // Runs the plan request for row id; the caller releases the arrays.
    QLMessage process(int id) { return db_.process(id); }
    static void release(QLMessage& m) { snap::PlanDatabase::release(m); }

    // The node records of a successful request for row id.
    std::vector<FlatNode> nodesOf(int id) {
        QLMessage m = process(id);
        std::vector<FlatNode> nodes;
        EXPECT_EQ(m.rc, 0);
        EXPECT_NE(m.pGlobalInfo, nullptr);
        if (m.rc == 0 && m.pFlatNodes != nullptr) {
            nodes = readNodes(m.pFlatNodes, m.flatNodesLength);
        }
        release(m);
        return nodes;
    }

    snap::PlanDatabase db_;
};

TEST_F(PlanEndToEnd, EachOperatorTypeInARealisticPlan) {
    for (Order order : {Order::Big, Order::Little}) {
        for (const OperatorCase& c : kOperatorCases) store(c.type, samplePlan(c.type, order));
        for (const OperatorCase& c : kOperatorCases) {
            SCOPED_TRACE("operator type " + std::to_string(c.type) +
                         (order == Order::Big ? ", big-endian" : ", little-endian"));
            expectTree(nodesOf(c.type), c.tree);
        }
        exec("DELETE FROM plans");
    }
}

TEST_F(PlanEndToEnd, AllOperatorsInOnePlanInEveryLayout) {
    struct Case {
        std::string version;
        std::string machineClass;  // "CU" and "CS" carry an extra cost record
    };
    const Case cases[] = {
        {"09.07.0", "LINUX64BIT"}, {"09.07.0", "CU"}, {"09.05.0", "CS"},
        {"09.01.0", "LINUX64BIT"}, {"09.00.0", "LINUX64BIT"}, {"08.01.0", "LINUX64BIT"},
        {"07.02.0", "LINUX64BIT"}, {"07.01.0", "LINUX64BIT"}, {"06.01.0", "LINUX64BIT"},
    };
    int id = 1;
    for (const Case& c : cases) {
        for (Order order : {Order::Big, Order::Little}) {
            SCOPED_TRACE(c.version + " " + c.machineClass +
                         (order == Order::Big ? ", big-endian" : ", little-endian"));
            snap::SnapshotBuilder b(order);
            b.header.version = c.version;
            b.header.machineClass = c.machineClass;
            snap::plan::allOperatorsPlan(b);
            store(id, b.bytes());
            Tree tree = kAllOperators;
            if (c.version <= "07.01.0") tree.erase(tree.begin() + 1);
            expectTree(nodesOf(id), tree);
            ++id;
        }
    }
}

TEST_F(PlanEndToEnd, ScaledPlanKeepsItsShape) {
    snap::plan::Scale scale;
    scale.copies = 3;
    scale.columns = 40;
    scale.valuesPerColumn = 12;
    scale.indexes = 4;
    scale.curvePoints = 10;
    scale.predicates = 5;
    const std::vector<std::uint8_t> bytes = allOperatorsPlan(Order::Big, "09.07.0", scale);
    EXPECT_GT(bytes.size(), 1000000u);
    store(1, bytes);
    const std::vector<FlatNode> nodes = nodesOf(1);
    // Six nodes above the union, then each copy's branches under it.
    const std::size_t perCopy = kAllOperators.size() - 6;
    ASSERT_EQ(nodes.size(), 6 + scale.copies * perCopy);
    const std::vector<ExpectedNode> one = parseTree(kAllOperators);
    for (std::uint32_t copy = 0; copy < scale.copies; ++copy) {
        const std::string suffix = copy == 0 ? "" : "_" + std::to_string(copy + 1);
        for (std::size_t k = 0; k < perCopy; ++k) {
            const ExpectedNode& e = one[6 + k];
            const FlatNode& n = nodes[6 + copy * perCopy + k];
            std::string name = e.name;
            // Tables and indexes of later copies carry the copy's suffix.
            if (e.type == 'T') name += suffix;
            if (e.type == 'I') name.insert(name.find("_IX"), suffix);
            EXPECT_EQ(n.type, e.type) << copy << " " << k;
            EXPECT_EQ(n.name, name) << copy << " " << k;
        }
    }
}

TEST_F(PlanEndToEnd, RepeatedRequestsKeepNoMemory) {
    store(1, allOperatorsPlan(Order::Big));
    // The first requests fill the process-wide caches (code pages, the
    // reader's scratch buffer) and the allocator's own caches of free
    // blocks, which the heap statistics count as in use.
    for (int i = 0; i < 100; ++i) {
        QLMessage m = process(1);
        ASSERT_EQ(m.rc, 0);
        release(m);
    }
    EXPECT_EQ(nodesOf(1).size(), kAllOperators.size());
    db_.closeStatement();
    const std::size_t before = allocatedBytes();
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        QLMessage m = process(1);
        if (m.rc != 0 || m.pFlatNodes == nullptr) ++failures;
        release(m);
    }
    EXPECT_EQ(failures, 0);
    db_.closeStatement();
    const std::size_t after = allocatedBytes();
    // Keeping as little as 16 bytes per request would add 3200.
    EXPECT_LT(after, before + 2048) << "before " << before << ", after " << after;
}

}  // namespace
