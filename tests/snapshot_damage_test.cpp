// Damaged snapshots: a realistic plan with bytes flipped, counts blown up
// and the end cut off at many places. Whatever the damage, building the plan
// and its records stays inside the snapshot bytes (the sanitizer build
// checks every access), releases everything, and yields either a failed
// plan or well-formed records. A request over a damaged snapshot says where
// and why (entry/RequestDamage.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "entry/ExplainSnapshot.h"
#include "entry/QLMessage.h"
#include "entry/RequestDamage.h"
#include "model/PlanOwner.h"
#include "platform/sqlt.h"
#include "support/OperatorSnapshots.h"
#include "support/PlanDatabase.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

namespace {

// Builds the plan and, when it builds, every record; checks the records'
// length fields, and that a plan that fails names its damage. Returns
// whether the plan was built.
bool buildAndCheck(const std::vector<std::uint8_t>& snapshot) {
    std::vector<char> buffer = snap::driverBuffer(snapshot);
    PlanOwner owner;
    PlanOwner::Scope scope(owner);
    QLSequence flatNodes;
    int error = 0;
    bool built = false;
    {
        ExplainSnapshot plan(buffer.data(), flatNodes, error);
        // A plan that cannot be built says where and why.
        if (error != 0) {
            EXPECT_TRUE(plan.getDamage().found);
        }
        if (error == 0) {
            built = true;
            for (QLElement* c = flatNodes.head; c != nullptr; c = c->next) {
                auto* node = static_cast<QLxNode*>(c->payload);
                const int length = node->createFlatDetails();
                EXPECT_GE(length, 4);
                std::uint32_t field = 0;
                if (length >= 4) std::memcpy(&field, node->getBuffer(), 4);
                EXPECT_EQ(field, static_cast<std::uint32_t>(length - 4));
            }
            unsigned int globalLength = 0;
            std::unique_ptr<char[]> global(plan.getGlobalInfo(globalLength));
            EXPECT_NE(global, nullptr);
        }
    }
    flatNodes.removeAll();
    return built;
}

std::vector<std::uint8_t> samplePlan(snap::Order order, const char* version) {
    snap::SnapshotBuilder b(order);
    b.header.version = version;
    snap::plan::allOperatorsPlan(b);
    return b.bytes();
}

TEST(DamagedSnapshots, TheIntactPlanBuilds) {
    for (snap::Order order : {snap::Order::Little, snap::Order::Big})
        EXPECT_TRUE(buildAndCheck(samplePlan(order, "09.07.0")));
}

TEST(DamagedSnapshots, CutAtManyPlaces) {
    const std::vector<std::uint8_t> whole = samplePlan(snap::Order::Big, "09.07.0");
    // Every 97th byte (a step prime to every record width), and near the end.
    for (std::size_t cut = 0; cut < whole.size(); cut += cut + 40 < whole.size() ? 97 : 1) {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        const bool built = buildAndCheck(part);
        // Cut inside the header and the strings, no operator is left.
        if (cut < 200) {
            EXPECT_FALSE(built) << "cut at " << cut;
        }
    }
}

TEST(DamagedSnapshots, FlippedBytesAndBlownUpCounts) {
    std::mt19937 random(20261212);
    for (const char* version : {"09.07.0", "08.01.0"}) {
        const std::vector<std::uint8_t> whole = samplePlan(snap::Order::Little, version);
        std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
        for (int round = 0; round < 600; ++round) {
            std::vector<std::uint8_t> damaged = whole;
            const int kind = round % 3;
            const std::size_t at = position(random);
            if (kind == 0) {
                damaged[at] ^= static_cast<std::uint8_t>(1u << (round % 8));
            } else if (kind == 1) {
                // Four bytes of all ones: huge counts, lengths and indexes.
                for (std::size_t k = at; k < at + 4 && k < damaged.size(); ++k) damaged[k] = 0xFF;
            } else {
                damaged[at] = static_cast<std::uint8_t>(random());
                damaged[position(random)] = static_cast<std::uint8_t>(random());
            }
            SCOPED_TRACE(testing::Message() << version << " round " << round << " at " << at);
            buildAndCheck(damaged);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// ---- Where and why -------------------------------------------------------------------

// Where a damage must be reported, and where the snapshot is cut (0: whole).
struct Spot {
    std::uint64_t offset = 0;
    std::size_t cut = 0;
};

// One damaged snapshot and what its request must report.
struct DamageCase {
    const char* what;
    std::function<Spot(snap::SnapshotBuilder&)> write;
    std::int32_t rc;
    std::uint32_t recordType;
    const char* recordClass;
    const char* reason;
    const char* context;
};

// The offset the next record appended to the builder starts at; every
// string the rest of the snapshot names must be interned before.
std::uint64_t nextOffset(snap::SnapshotBuilder& b) { return b.bytes().size(); }

// A UNIQUE operator (0x08) with one key column, up to its argument records.
void uniqueHead(snap::SnapshotBuilder& b) {
    snap::operatorRecord(b, 0x08, 0, b.values().u32(1));
    snap::propertyGroup(b);
}

const DamageCase kDamageCases[] = {
    {"an operator record of an unknown type",
     [](snap::SnapshotBuilder& b) {
         const Spot at{nextOffset(b)};
         snap::simpleOperator(b, 0x0D, 0);
         return at;
     },
     -1, 0x0D, "operator record", "operator record of unknown type 0x0D", "operator record 0x0D"},
    {"a cluster curve where a column record must stand",
     [](snap::SnapshotBuilder& b) {
         uniqueHead(b);
         const Spot at{nextOffset(b)};
         snap::argumentRecord(b, 0x2015, b.values().i32(0));
         return at;
     },
     -1, 0x08, "UNIQUE_OP", "column record (0x2008) expected, found 0x2015", "UNIQUE_OP 0x08"},
    {"a string index beyond the string table",
     [](snap::SnapshotBuilder& b) {
         uniqueHead(b);
         snap::Values column = b.values();
         column.i32(3).u32(812).u32(0).u32(0).u8('A').u8(0);
         snap::argumentRecord(b, 0x2008, column);
         // The index is resolved once its record has been read.
         return Spot{nextOffset(b)};
     },
     // The table: the empty string, the version and the machine class.
     0, 0x08, "UNIQUE_OP", "string index 812 beyond the table of 3", "UNIQUE_OP 0x08"},
    {"a property record cut short",
     [](snap::SnapshotBuilder& b) {
         // The operator's header and input count, the property group's
         // header, and two of the record's four one-byte counters.
         const std::uint64_t at = nextOffset(b) + 22 + 5 + 22 + 2 * 2;
         snap::simpleOperator(b, 0x1B, 0);
         return Spot{at, static_cast<std::size_t>(at + 1)};
     },
     -1, 0x1001, "Operator_Property", "the snapshot ends inside a property record (0x1001)",
     "UNION_OP 0x1B > Operator_Property 0x1001"},
    {"a reference to a temporary table defined nowhere",
     [](snap::SnapshotBuilder& b) {
         snap::simpleOperator(b, 0x1B, 1);
         const Spot at{nextOffset(b)};
         snap::tempReference(b, 7);
         return at;
     },
     0, 0x14, "TEMP_OP", "reference to temporary table 7, which no record before defines",
     "TEMP_OP 0x14"},
    {"damage after strings the database converted to another code page",
     [](snap::SnapshotBuilder& b) {
         // "GROSSE" with an O umlaut in code page 819 grows by one byte in
         // UTF-8: the offset is the one in the snapshot as stored.
         b.header.codePage = 819;
         b.str("GR\xD6SSE");
         const Spot at{nextOffset(b)};
         snap::simpleOperator(b, 0x0D, 0);
         return at;
     },
     -1, 0x0D, "operator record", "operator record of unknown type 0x0D", "operator record 0x0D"},
    {"an explain header cut short",
     [](snap::SnapshotBuilder&) {
         // The marker, the header length, a word and the version index take
         // 4 x 5 bytes; the code page after them is cut.
         return Spot{20, 22};
     },
     -1, 0, "sqlnx_explain_header_rec", "the snapshot ends inside its explain header",
     "sqlnx_explain_header_rec 0x00"},
};

class RequestDamage : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db_.ok()) << db_.error(); }

    // Stores the snapshot as row id and runs the plan request over it.
    std::int32_t request(int id, const std::vector<std::uint8_t>& snapshot) {
        db_.closeStatement();
        EXPECT_TRUE(db_.store(id, snapshot)) << db_.error();
        QLMessage m = db_.process(id);
        const std::int32_t rc = m.rc;
        snap::PlanDatabase::release(m);
        return rc;
    }

    snap::PlanDatabase db_;
};

TEST_F(RequestDamage, EachDamageSaysWhereAndWhy) {
    int id = 0;
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.what);
        snap::SnapshotBuilder b(snap::Order::Big);
        const Spot spot = c.write(b);
        std::vector<std::uint8_t> bytes = b.bytes();
        if (spot.cut != 0) bytes.resize(spot.cut);
        EXPECT_EQ(request(++id, bytes), c.rc);
        const SnapshotDamage* d = lastRequestDamage();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->offset, spot.offset);
        EXPECT_EQ(d->recordType, c.recordType);
        EXPECT_EQ(d->recordClass, c.recordClass);
        EXPECT_EQ(d->reason, c.reason);
        EXPECT_EQ(d->context, c.context);
        EXPECT_EQ(d->describe(), "at byte " + std::to_string(spot.offset) + ": " + c.reason +
                                     " (reading " + c.context + ")");
    }
}

// An intact plan reports no damage, also right after a request that did:
// each request starts afresh.
TEST_F(RequestDamage, AnIntactPlanAfterADamagedOneReportsNone) {
    snap::SnapshotBuilder damaged(snap::Order::Little);
    snap::simpleOperator(damaged, 0x0D, 0);
    EXPECT_EQ(request(1, damaged.bytes()), -1);
    ASSERT_NE(lastRequestDamage(), nullptr);
    EXPECT_EQ(request(2, samplePlan(snap::Order::Little, "09.07.0")), 0);
    EXPECT_EQ(lastRequestDamage(), nullptr);
}

// The first damage goes to the trace (component 110, error point 1 of probe
// 0x1B70000A) when the component is traced.
TEST_F(RequestDamage, TheDamageGoesToTheTrace) {
    const std::string path = testing::TempDir() + "damage_trace_" + std::to_string(getpid());
    std::remove(path.c_str());
    setenv("QOR_TRACE", "110", 1);
    setenv("QOR_TRACE_FILE", path.c_str(), 1);
    sqltReloadSettings();
    snap::SnapshotBuilder b(snap::Order::Big);
    const std::uint64_t at = nextOffset(b);
    snap::simpleOperator(b, 0x0D, 0);
    const std::int32_t rc = request(1, b.bytes());
    unsetenv("QOR_TRACE");
    unsetenv("QOR_TRACE_FILE");
    sqltReloadSettings();
    EXPECT_EQ(rc, -1);

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(path.c_str());
    EXPECT_NE(text.str().find("error 0x1B70000A point 1: at byte " + std::to_string(at) +
                              ": operator record of unknown type 0x0D"),
              std::string::npos)
        << text.str();
}

}  // namespace
