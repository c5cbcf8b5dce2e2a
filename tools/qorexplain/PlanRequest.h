// A plan request made the way the viewer makes it: a connection through
// the call-level interface, an open statement whose current row holds the
// snapshot, and the library's driver jdbc_QL_processBLOB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream/SnapshotDamage.h"

namespace qortool {

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the request (or the settings call) answered a failure
inline constexpr int kExitUsage = 2;   // bad arguments, a missing or unreadable file or database

// Snapshot files above this size are refused: each is read whole into
// memory and stored in an in-memory database.
inline constexpr std::uint64_t kMaxSnapshotFileBytes = 256ull * 1024 * 1024;

// Where the snapshot comes from: a raw snapshot file, or the first row of a
// query on an SQLite database.
struct PlanSource {
    std::string snapshotFile;  // set for the file form
    std::string database;      // set, with query, for the database form
    std::string query;
};

struct PlanResponse {
    // False when the request could not be made (see error); then nothing
    // else is set.
    bool made = false;
    int exitCode = kExitOk;  // for a request that could not be made
    std::string error;

    std::int32_t rc = 1;
    std::vector<std::uint8_t> globalInfo;  // exactly globalInfoLength bytes
    std::vector<std::uint8_t> flatNodes;   // exactly flatNodesLength bytes (no spare byte)
    // Set when the query found no row, or a null snapshot, before the
    // request was made; the request then answers a failing code.
    std::string note;
    // The snapshot's bytes as the tool read them for what the arrays do not
    // carry (version, byte order): the file, or the query's value after a
    // successful request. Empty when not read.
    std::vector<std::uint8_t> snapshot;
    // Where the snapshot was found damaged, and why (found is false when it
    // was not): with rc -1 what stopped the plan, with rc 0 what the plan
    // was built past.
    SnapshotDamage damage;
};

// Makes the request. Every failure to reach the point of calling the
// driver is reported through made = false with a message and exit code 2.
PlanResponse requestPlan(const PlanSource& source);

// "the snapshot could not be decoded (rc -1)" and the like: what a non-zero
// return code of a plan request means, for a message.
std::string describePlanCode(std::int32_t rc);

// "the snapshot is damaged at byte 1234: operator record of unknown type
// 0x0D (reading ...)", or "" when damage found nothing.
std::string describeDamage(const SnapshotDamage& damage);

// The login name of the caller ("" when unknown): the user id the requests
// carry.
std::string loginName();

}  // namespace qortool
