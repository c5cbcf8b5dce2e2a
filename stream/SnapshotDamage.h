// Where a snapshot was found damaged, and why: the first failure a plan
// build meets, kept so that the person at the other end gets to see it.
//
// The readers record every failure in their anchor as before ("SNAPSHOT_
// CORRUPTED"; return codes do not change); QLStream::damaged() also keeps
// the first one of the build, with its byte offset, the record type and the
// class being read, and a short reason, in the record that the build
// publishes for its thread (DamageScope). Failures that the readers' anchors
// pass over (a table's broken column, a property group's sub-record) are
// kept the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SnapshotDamage {
    bool found = false;
    // Byte offset in the snapshot (0: its first byte) where the damage was
    // met: the start of the record or value that is wrong, or where a read
    // ran into the end of the bytes.
    std::uint64_t offset = 0;
    // The record type and the class (or record structure) being read, the
    // innermost of what the readers had open, e.g. 0x2010 and
    // "Referenced_Table"; 0 and "" before the first record.
    std::uint32_t recordType = 0;
    std::string recordClass;
    // What was being read around it, outermost first, e.g.
    // "ISCAN_OP 0x0010 > Referenced_Table 0x2010".
    std::string context;
    // What is wrong, e.g. "column record (0x2008) expected, found 0x2015".
    std::string reason;

    // "at byte 9310: column record (0x2008) expected, found 0x2015 (reading
    // ISCAN_OP 0x0010 > Referenced_Table 0x2010)"; empty when none was found.
    std::string describe() const;
    void clear() { *this = SnapshotDamage(); }
};

// Publishes a damage record as the one the readers on this thread fill, for
// the scope's lifetime (one plan build); the previous one comes back after.
class DamageScope {
public:
    explicit DamageScope(SnapshotDamage& record);
    ~DamageScope();
    DamageScope(const DamageScope&) = delete;
    DamageScope& operator=(const DamageScope&) = delete;

    // The record of the build running on this thread, or null.
    static SnapshotDamage* current();

private:
    SnapshotDamage* previous_;
};

// A record type for a reason: "0x0D" below 0x100, else "0x2015".
std::string hexType(std::uint32_t type);

// The name of the records of a type, for reasons: "column record",
// "operator record", ... ("record" for a type not known here).
const char* recordTypeName(std::uint16_t type);
// The class an operator record of this type is read into ("SCAN_OP", ...),
// or null when the type is not an operator's.
const char* operatorClassName(std::uint16_t type);
