// Writes the SQLite database of snapshots that the Java plan tests read,
// and, when a directory is given, each snapshot as the file ID.snap in it:
//   qor_plan_fixture DATABASE [DIRECTORY]
//   plans(id INTEGER, snapshot BLOB)
//   1: RETURN over a UNION of two IXANDs
//   2: an operator record of an unknown type (the plan cannot be built)
//   3: a UNION whose strings were written in code page 819
//   100 + t: a realistic plan around the operator of record type t, for
//            each of the 28 operator types (101 table scan ... 132 XML index
//            scan), big-endian for odd types, little-endian for even ones
//   200: one plan that uses all 28 operator types
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/OperatorSnapshots.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"

namespace {

std::vector<std::uint8_t> returnOverUnion() {
    snap::SnapshotBuilder b(snap::Order::Big);
    // RETURN: two texts, no trailing tables, a third text.
    snap::operatorRecord(b, 0x07, 1, b.values().u32(b.str("Q1")).u32(0).u32(0).u32(0));
    snap::propertyGroup(b);
    snap::simpleOperator(b, 0x1B, 2);
    snap::simpleOperator(b, 0x1A, 0);
    snap::simpleOperator(b, 0x1A, 0);
    return b.bytes();
}

std::vector<std::uint8_t> unknownOperator() {
    snap::SnapshotBuilder b(snap::Order::Little);
    snap::simpleOperator(b, 13, 0);
    return b.bytes();
}

std::vector<std::uint8_t> latin1Union() {
    snap::SnapshotBuilder b(snap::Order::Little);
    b.header.codePage = 819;
    b.str("GR\xD6SSE");
    snap::simpleOperator(b, 0x1B, 0);
    return b.bytes();
}

std::vector<std::uint8_t> operatorPlan(std::uint16_t type) {
    snap::SnapshotBuilder b(type % 2 == 1 ? snap::Order::Big : snap::Order::Little);
    snap::plan::samplePlan(b, type);
    return b.bytes();
}

std::vector<std::uint8_t> allOperatorsPlan() {
    snap::SnapshotBuilder b(snap::Order::Big);
    snap::plan::allOperatorsPlan(b);
    return b.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s DATABASE [DIRECTORY]\n", argv[0]);
        return 2;
    }
    std::remove(argv[1]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
    sqlite3_exec(db, "CREATE TABLE plans(id INTEGER, snapshot BLOB)", nullptr, nullptr, nullptr);
    std::vector<std::pair<int, std::vector<std::uint8_t>>> plans = {
        {1, returnOverUnion()}, {2, unknownOperator()}, {3, latin1Union()}};
    for (std::uint16_t type : snap::plan::kOperatorTypes) {
        plans.emplace_back(100 + type, operatorPlan(type));
    }
    plans.emplace_back(200, allOperatorsPlan());
    for (const auto& [id, bytes] : plans) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO plans VALUES(?, ?)", -1, &s, nullptr);
        sqlite3_bind_int(s, 1, id);
        sqlite3_bind_blob(s, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE) return 1;
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    if (argc == 3) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const auto& [id, bytes] : plans) {
            std::ofstream out(dir / (std::to_string(id) + ".snap"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) return 1;
        }
    }
    return 0;
}
