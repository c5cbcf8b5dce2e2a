// Damaged snapshots: a realistic plan with bytes flipped, counts blown up
// and the end cut off at many places. Whatever the damage, building the plan
// and its records stays inside the snapshot bytes (the sanitizer build
// checks every access), releases everything, and yields either a failed
// plan or well-formed records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "entry/ExplainSnapshot.h"
#include "model/PlanOwner.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

namespace {

// Builds the plan and, when it builds, every record; checks the records'
// length fields. Returns whether the plan was built.
bool buildAndCheck(const std::vector<std::uint8_t>& snapshot) {
    std::vector<char> buffer = snap::driverBuffer(snapshot);
    PlanOwner owner;
    PlanOwner::Scope scope(owner);
    QLSequence flatNodes;
    int error = 0;
    bool built = false;
    {
        ExplainSnapshot plan(buffer.data(), flatNodes, error);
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
        if (cut < 200) EXPECT_FALSE(built) << "cut at " << cut;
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

}  // namespace
