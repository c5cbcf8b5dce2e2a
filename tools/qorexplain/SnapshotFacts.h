// What the plan header shows of the snapshot itself: its version and the
// byte order of the machine that wrote it. The two arrays do not carry
// them, so they are read from the snapshot's explain header and string
// records with the library's own reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qortool {

struct SnapshotHeaderFacts {
    std::optional<std::string> version;    // "09.07.0"; none when unreadable
    std::optional<std::string> byteOrder;  // "big-endian" or "little-endian"
};

// Reads the explain header and the string records of the snapshot bytes;
// anything it cannot read stays empty. Never reads outside the bytes.
SnapshotHeaderFacts readSnapshotFacts(const std::vector<std::uint8_t>& snapshot);

}  // namespace qortool
