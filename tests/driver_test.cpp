#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "entry/ExplainSnapshot.h"
#include "entry/QLMessage.h"
#include "entry/SnapshotFetch.h"
#include "graph/QLxNode.h"
#include "model/Operand.h"
#include "model/PlanOwner.h"
#include "platform/cli/sqlcli.h"
#include "support/OperatorSnapshots.h"
#include "support/PlanDatabase.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

// Allocation failure on demand: once armed with a size, the next throwing
// operator new or new[] of exactly that many bytes throws std::bad_alloc,
// and the next nothrow one of g_failNothrowOfSize bytes answers null (each
// then disarms). Every form of new and delete is replaced so that they all
// meet the same heap.
std::atomic<std::size_t> g_failAllocationOfSize{0};
std::atomic<std::size_t> g_failNothrowOfSize{0};

namespace {
void* allocate(std::size_t size, std::atomic<std::size_t>& failing) {
    std::size_t armed = failing.load();
    if (armed != 0 && size == armed && failing.compare_exchange_strong(armed, 0)) {
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}
void* allocateOrThrow(std::size_t size) {
    void* p = allocate(size, g_failAllocationOfSize);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, g_failNothrowOfSize);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, g_failNothrowOfSize);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using snap::Order;

// A SQLite database holding snapshots, opened through the call-level
// interface, with the viewer's statement positioned on a row.
class DriverTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db_.ok()) << db_.error(); }

    void exec(const std::string& sql) { ASSERT_TRUE(db_.exec(sql)) << db_.error(); }
    void store(int id, const std::vector<std::uint8_t>& snapshot) {
        ASSERT_TRUE(db_.store(id, snapshot)) << db_.error();
    }
    QLMessage request(const std::string& column = "SNAPSHOT", int id = 1) {
        return db_.request(column, id);
    }
    static void release(QLMessage& m) { snap::PlanDatabase::release(m); }

    snap::PlanDatabase db_;
};

// A plan of one UNION operator without inputs.
std::vector<std::uint8_t> unionPlan(Order order = Order::Big) {
    snap::SnapshotBuilder b(order);
    snap::simpleOperator(b, 0x1B, 0);
    return b.bytes();
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

TEST_F(DriverTest, PlanRequestReturnsBothArrays) {
    for (Order order : {Order::Little, Order::Big}) {
        exec("DELETE FROM plans");
        store(1, unionPlan(order));
        QLMessage m = request();
        jdbc_QL_processBLOB(m);
        ASSERT_EQ(m.rc, 0);
        ASSERT_NE(m.pGlobalInfo, nullptr);
        EXPECT_EQ(le32(m.pGlobalInfo) + 4, m.globalInfoLength);
        ASSERT_NE(m.pFlatNodes, nullptr);
        // One record: its length field covers the rest; a zero byte follows.
        EXPECT_EQ(le32(m.pFlatNodes) + 4, m.flatNodesLength);
        EXPECT_EQ(m.pFlatNodes[4], 'O');
        EXPECT_EQ(m.pFlatNodes[m.flatNodesLength], 0);
        release(m);
    }
}

TEST_F(DriverTest, EachFailingCallGivesItsOwnCode) {
    store(1, unionPlan());
    struct Case {
        const char* function;
        SQLRETURN rc;
    };
    const Case cases[] = {
        {"SQLSetConnection", -2}, {"SQLDescribeCol", 1}, {"SQLBindCol", -1},
        {"SQLFetch", 100},        {"SQLAllocStmt", -1},  {"SQLGetLength", 1},
        {"SQLGetSubString", -1},
    };
    for (const Case& c : cases) {
        QLMessage m = request();
        qorcliTestReset();
        qorcliTestForceReturn(c.function, c.rc, 0);
        jdbc_QL_processBLOB(m);
        EXPECT_EQ(m.rc, c.rc) << c.function;
        EXPECT_EQ(m.pGlobalInfo, nullptr) << c.function;
        EXPECT_EQ(m.pFlatNodes, nullptr) << c.function;
        qorcliTestReset();
        release(m);
    }
}

TEST_F(DriverTest, NoRowGivesOneHundred) {
    store(1, unionPlan());
    QLMessage m = request("SNAPSHOT", 2);
    jdbc_QL_processBLOB(m);
    EXPECT_EQ(m.rc, 100);
    release(m);
}

TEST_F(DriverTest, SnapshotThatFailsToBuildGivesMinusOne) {
    snap::SnapshotBuilder b(Order::Big);
    snap::simpleOperator(b, 13, 0);  // no such operator
    store(1, b.bytes());
    store(2, {});  // an empty snapshot
    for (int id : {1, 2}) {
        QLMessage m = request("SNAPSHOT", id);
        jdbc_QL_processBLOB(m);
        EXPECT_EQ(m.rc, -1) << id;
        EXPECT_EQ(m.pGlobalInfo, nullptr);
        EXPECT_EQ(m.pFlatNodes, nullptr);
        EXPECT_EQ(m.globalInfoLength, 0u);
        release(m);
    }
}

TEST_F(DriverTest, SnapshotIsReadInChunksOf1024Bytes) {
    struct Case {
        std::size_t size;
        long chunks;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {5000, 5}};
    for (const Case& c : cases) {
        exec("DELETE FROM plans");
        std::vector<std::uint8_t> bytes(c.size);
        for (std::size_t k = 0; k < c.size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7);
        store(1, bytes);
        for (const char* column : {"SNAPSHOT", "TEXT_SNAPSHOT"}) {
            QLMessage m = request(column);
            qorcliTestReset();
            SnapshotBuffer buffer;
            StatementHandle second;
            ASSERT_EQ(fetchSnapshot(m, buffer, second), 0) << c.size << " " << column;
            EXPECT_EQ(qorcliTestCallCount("SQLGetSubString"), c.chunks) << c.size;
            std::uint32_t n;
            std::memcpy(&n, buffer.get(), 4);
            ASSERT_EQ(n, c.size);
            if (c.size > 0) {
                EXPECT_EQ(std::memcmp(buffer.get() + 4, bytes.data(), c.size), 0) << column;
            }
        }
    }
}

TEST(ConversionChoice, Thresholds) {
    struct Case {
        std::int32_t udfMemSz;
        int span;
        const char* expected;
    };
    const Case cases[] = {
        {245, 499999, "QLBLOB_CP_SMALL"}, {245, 500000, nullptr},
        {489, 1000000, "QLBLOB_CP_LARGE"}, {489, 1000001, nullptr},
        {244, 10, nullptr},  // 499712 bytes: too little memory
        {0, 10, nullptr},
    };
    for (const Case& c : cases) {
        const char* f = conversionFunctionFor(c.udfMemSz, c.span);
        if (c.expected == nullptr) {
            EXPECT_EQ(f, nullptr) << c.udfMemSz << " " << c.span;
        } else {
            ASSERT_NE(f, nullptr) << c.udfMemSz << " " << c.span;
            EXPECT_STREQ(f, c.expected);
        }
    }
}

// A plan whose strings (table names) are in code page 819.
std::vector<std::uint8_t> latin1Plan(Order order, bool utf8Strings, std::uint16_t codePage) {
    snap::SnapshotBuilder b(order);
    b.header.codePage = codePage;
    b.str(utf8Strings ? "GR\xC3\x96SSE" : "GR\xD6SSE");
    b.str(utf8Strings ? "CAF\xC3\x89" : "CAF\xC9");
    b.str("PLAIN");
    snap::simpleOperator(b, 0x1B, 0);
    return b.bytes();
}

TEST_F(DriverTest, StringsWrittenInAnotherCodePageAreSplicedIn) {
    for (Order order : {Order::Little, Order::Big}) {
        exec("DELETE FROM plans");
        store(1, latin1Plan(order, false, 819));
        QLMessage m = request();
        SnapshotBuffer buffer;
        StatementHandle second;
        ASSERT_EQ(fetchSnapshot(m, buffer, second), 0);
        qorcliTestReset();
        convertSnapshotStrings(m, buffer);
        EXPECT_EQ(qorcliTestCallCount("SQLExecDirect"), 1);
        // The same snapshot with its strings in UTF-8; the header, code page
        // included, is unchanged.
        std::vector<std::uint8_t> expected = latin1Plan(order, true, 819);
        std::uint32_t n;
        std::memcpy(&n, buffer.get(), 4);
        ASSERT_EQ(n, expected.size());
        EXPECT_EQ(std::memcmp(buffer.get() + 4, expected.data(), n), 0);
    }
}

TEST_F(DriverTest, NoConversionWhenNotAskedForOrNotPossible) {
    struct Case {
        const char* what;
        std::uint16_t codePage;
        const char* select;
        const char* version;
        const char* statement;  // null: the real query
        std::uint32_t headerLength;
    };
    const Case cases[] = {
        {"equal code pages", 1208, "SNAPSHOT", "0", nullptr, 59},
        {"another select list", 819, "SNAPSHOT2", "0", nullptr, 59},
        {"another version", 819, "SNAPSHOT", "1", nullptr, 59},
        {"no FROM in the text", 819, "SNAPSHOT", "0", "SELECT SNAPSHOT", 59},
        {"a 72-byte header", 819, "SNAPSHOT", "0", nullptr, 58},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM plans");
        snap::SnapshotBuilder b(Order::Big);
        b.header.codePage = c.codePage;
        b.header.headerLength = c.headerLength;
        b.str("GR\xD6SSE");
        snap::simpleOperator(b, 0x1B, 0);
        std::vector<std::uint8_t> bytes = b.bytes();
        store(1, bytes);
        QLMessage m = request();
        std::strcpy(db_.selectList, c.select);
        std::strcpy(db_.version, c.version);
        std::string statement = c.statement != nullptr ? c.statement : db_.query();
        m.stmtText = statement.data();
        SnapshotBuffer buffer;
        StatementHandle second;
        ASSERT_EQ(fetchSnapshot(m, buffer, second), 0);
        qorcliTestReset();
        convertSnapshotStrings(m, buffer);
        EXPECT_EQ(qorcliTestCallCount("SQLExecDirect"), 0) << c.what;
        EXPECT_EQ(std::memcmp(buffer.get() + 4, bytes.data(), bytes.size()), 0) << c.what;
        std::strcpy(db_.selectList, "SNAPSHOT");
        std::strcpy(db_.version, "0");
    }
}

TEST(SnapshotStrings, WalkStaysInsideTheSnapshot) {
    snap::SnapshotBuilder b(Order::Little);
    b.str("ABC");
    b.str("DEFGH");
    snap::simpleOperator(b, 0x1B, 0);
    std::vector<std::uint8_t> bytes = b.bytes();
    std::vector<char> buffer = snap::driverBuffer(bytes);
    int start = 0, span = 0, codePage = 0;
    unsigned int marker = 1;
    getSnapshotStrings(buffer.data(), start, span, codePage, marker);
    EXPECT_EQ(start, 75);
    // Four string records: the version, the machine class and the two above.
    const int records = (22 + 2 + 3) + (22 + 2 + 5) + (22 + 2 + 7) + (22 + 2 + 10);
    EXPECT_EQ(span, records);
    EXPECT_EQ(codePage, 1208);
    EXPECT_EQ(marker, 0u);

    // Cut inside the last string record: damaged, no span.
    for (std::size_t cut : {std::size_t(74 + 27 + 22 + 3), std::size_t(74 + records - 1), std::size_t(50)}) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        std::vector<char> buf = snap::driverBuffer(part);
        getSnapshotStrings(buf.data(), start, span, codePage, marker);
        EXPECT_EQ(span, -1) << cut;
    }
}

// Memory that runs out while the snapshot is decoded: no plan, and what the
// request holds (the second statement, the snapshot buffer, the decoder's
// sequences, the sub-plan registry) is released all the same.
TEST_F(DriverTest, AllocationFailureWhileDecodingReleasesTheRequest) {
    snap::SnapshotBuilder b(Order::Big);
    b.header.machineClass = std::string(997, 'M');  // its text is the only 998-byte block
    snap::simpleOperator(b, 0x1B, 0);
    store(1, b.bytes());
    QLMessage m = request();
    SQLHSTMT before = 0;
    ASSERT_EQ(SQLAllocStmt(db_.connection(), &before), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(before, SQL_DROP), SQL_SUCCESS);

    g_failAllocationOfSize = 998;
    jdbc_QL_processBLOB(m);
    const bool failed = g_failAllocationOfSize.exchange(0) == 0;
    ASSERT_TRUE(failed) << "no allocation of the machine class";
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.pGlobalInfo, nullptr);
    EXPECT_EQ(m.pFlatNodes, nullptr);
    EXPECT_EQ(pCSEHandler, nullptr);
    // Every statement handle made since `before` is gone again.
    for (SQLHSTMT h = before + 1; h <= before + 8; ++h) {
        EXPECT_EQ(qorcliLastError(h, nullptr, 0, nullptr), SQL_INVALID_HANDLE) << h;
    }
    release(m);

    // The next request over the same row works.
    QLMessage again = request();
    jdbc_QL_processBLOB(again);
    EXPECT_EQ(again.rc, 0);
    release(again);
}

// Runs the plan request far down the stack, so that whatever it leaves
// pointing into its frames lies below anything the caller uses afterwards.
[[gnu::noinline]] void processDeepDown(QLMessage& m) {
    volatile char pad[64 * 1024];
    pad[0] = 0;
    jdbc_QL_processBLOB(m);
    pad[sizeof pad - 1] = pad[0];
}

// The column binding the request makes on the viewer's statement names the
// request's own variables; it must not stay behind once the request is
// over, or the viewer's next fetch writes into a stack frame long gone.
TEST_F(DriverTest, ViewersStatementKeepsNoBindingAfterTheRequest) {
    store(1, unionPlan());
    store(2, unionPlan());
    QLMessage m = request();
    const std::string all = "SELECT SNAPSHOT FROM plans ORDER BY id";
    ASSERT_EQ(SQLExecDirect(m.stmtHandle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(all.c_str())),
                            SQL_NTS),
              SQL_SUCCESS);
    processDeepDown(m);
    ASSERT_EQ(m.rc, 0);
    release(m);

    // The viewer moves its statement to the next row. The request's fetch
    // made locator 1 of this connection; a binding left behind would make 2.
    ASSERT_EQ(SQLFetch(m.stmtHandle), SQL_SUCCESS);
    SQLHSTMT other = 0;
    ASSERT_EQ(SQLAllocStmt(db_.connection(), &other), SQL_SUCCESS);
    SQLINTEGER length = 0, indicator = 0;
    EXPECT_EQ(SQLGetLength(other, SQL_C_BLOB_LOCATOR, 1, &length, &indicator), SQL_SUCCESS);
    EXPECT_EQ(SQLGetLength(other, SQL_C_BLOB_LOCATOR, 2, &length, &indicator), SQL_ERROR);
    SQLFreeStmt(other, SQL_DROP);
}

// A node record that cannot be built when the records are counted but can
// when they are copied must not make the copy run past the array: the
// answer is either no plan or a node array whose records fill it exactly.
TEST_F(DriverTest, NodeRecordMissingFromTheCountIsNotCopiedPastTheArray) {
    snap::SnapshotBuilder b(Order::Big);
    snap::simpleOperator(b, 0x1B, 2);
    snap::simpleOperator(b, 0x1B, 0);
    snap::simpleOperator(b, 0x1B, 0);
    store(1, b.bytes());
    QLMessage m = request();
    jdbc_QL_processBLOB(m);
    ASSERT_EQ(m.rc, 0);
    ASSERT_GE(m.flatNodesLength, 8u);
    const std::size_t firstRecord = le32(m.pFlatNodes) + 4;
    ASSERT_LT(firstRecord, m.flatNodesLength) << "one record only";
    release(m);

    m = request();
    g_failNothrowOfSize = firstRecord;
    jdbc_QL_processBLOB(m);
    const bool failed = g_failNothrowOfSize.exchange(0) == 0;
    ASSERT_TRUE(failed) << "no node record of " << firstRecord << " bytes";
    if (m.rc == 0) {
        ASSERT_NE(m.pFlatNodes, nullptr);
        std::uint64_t walked = 0;
        while (walked + 4 <= m.flatNodesLength) walked += le32(m.pFlatNodes + walked) + 4;
        EXPECT_EQ(walked, m.flatNodesLength);
        EXPECT_EQ(m.pFlatNodes[m.flatNodesLength], 0);
    } else {
        EXPECT_EQ(m.rc, -1);
        EXPECT_EQ(m.pFlatNodes, nullptr);
    }
    release(m);
}

// A table whose column record cannot be had fails the request: the viewer
// never gets a table record that silently lacks a column.
TEST_F(DriverTest, TableWhoseColumnRecordCannotBeHadFailsTheRequest) {
    snap::SnapshotBuilder b(Order::Big);
    snap::plan::statementObjects(b);
    snap::plan::TableScanSpec scan;
    scan.table.columns = 1;
    scan.table.columnsWithoutStatistics = 0;
    scan.table.valuesPerColumn = 5;
    snap::plan::tableScan(b, scan);
    const std::vector<std::uint8_t> snapshot = b.bytes();

    // The size of the column's record, from the same plan built directly.
    std::size_t columnRecord = 0;
    {
        std::vector<char> buffer = snap::driverBuffer(snapshot);
        PlanOwner owner;
        PlanOwner::Scope scope(owner);
        QLSequence flatNodes;
        int error = 0;
        ExplainSnapshot plan(buffer.data(), flatNodes, error);
        ASSERT_EQ(error, 0);
        for (QLElement* c = flatNodes.head; c != nullptr; c = c->next) {
            auto* table = dynamic_cast<Referenced_Table*>(static_cast<QLxNode*>(c->payload));
            if (table == nullptr) continue;
            ASSERT_EQ(table->getRefColumnSet()->count, 1);
            auto* column = static_cast<ReferencedColumn*>(table->getRefColumnSet()->head->payload);
            columnRecord = static_cast<std::size_t>(column->createFlatDetails());
        }
        flatNodes.removeAll();
    }
    ASSERT_GT(columnRecord, 0u);

    store(1, snapshot);
    QLMessage m = request();
    g_failNothrowOfSize = columnRecord;
    jdbc_QL_processBLOB(m);
    const bool failed = g_failNothrowOfSize.exchange(0) == 0;
    ASSERT_TRUE(failed) << "no record of " << columnRecord << " bytes";
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.pGlobalInfo, nullptr);
    EXPECT_EQ(m.pFlatNodes, nullptr);
    release(m);

    // With memory to spare the same request succeeds.
    m = request();
    jdbc_QL_processBLOB(m);
    EXPECT_EQ(m.rc, 0);
    release(m);
}

}  // namespace
