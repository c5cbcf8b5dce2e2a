/*
 * Tracks, for each thread, the damage record that the running plan build fills, and formats record
 * types for damage reasons. DamageScope swaps the thread's pointer in for one build and restores
 * the previous pointer afterwards, so scopes nest. recordTypeName and operatorClassName map a type
 * to a readable name by scanning two constant tables linearly. hexType prints a type in the form
 * these reasons use.
 */
#include "stream/SnapshotDamage.h"

#include <cstdio>


namespace {

// thread_local keeps builds on different threads from writing into each other's records. It is
// null when no scope is open.
thread_local SnapshotDamage* currentRecord = nullptr;

// One entry of the lookup tables below, pairing a record type with its name.
struct TypeName {
    std::uint16_t type;
    const char* name;
};

// Operator record types and the classes they are read into.
constexpr TypeName kOperatorClasses[] = {
    {0x01, "SCAN_OP"},   {0x02, "NLJN_OP"},   {0x03, "MSJN_OP"},   {0x04, "FILTER_OP"},
    {0x05, "FETCH_OP"},  {0x06, "INSERT_OP"}, {0x07, "RETURN_OP"}, {0x08, "UNIQUE_OP"},
    {0x09, "TQUEUE_OP"}, {0x0A, "HSJN_OP"},   {0x0B, "RQUERY_OP"}, {0x0C, "EISCAN_OP"},
    {0x0E, "RPD_OP"},    {0x10, "ISCAN_OP"},  {0x11, "SORT_OP"},   {0x12, "XSCAN_OP"},
    {0x13, "DELETE_OP"}, {0x14, "TEMP_OP"},   {0x15, "MATE_OP"},   {0x16, "PIPE_OP"},
    {0x17, "UPDATE_OP"}, {0x18, "XANDOR_OP"}, {0x19, "GROUP_OP"},  {0x1A, "IXA_OP"},
    {0x1B, "UNION_OP"},  {0x1C, "IOA_OP"},    {0x1E, "SHIP_OP"},   {0x20, "XISCAN_OP"},
};

// The records other than operator records, by type.
constexpr TypeName kRecordNames[] = {
    {0x1001, "property record"},
    {0x1002, "table name record"},
    {0x1003, "column record"},
    {0x1004, "predicate record"},
    {0x1005, "order column record"},
    {0x1006, "key record"},
    {0x1007, "index name record"},
    {0x1008, "column record"},
    {0x1009, "buffer pool used record"},
    {0x100A, "cost record"},
    {0x100B, "extra cost record"},
    {0x100C, "node list record"},
    {0x100D, "further costs record"},
    {0x2002, "table space record"},
    {0x2003, "function record"},
    {0x2004, "distribution value record"},
    {0x2005, "index record"},
    {0x2006, "target table record"},
    {0x2008, "column record"},
    {0x2009, "predicate record"},
    {0x200A, "predicate record"},
    {0x200B, "start key record"},
    {0x200C, "stop key record"},
    {0x200D, "join predicate record"},
    {0x200E, "order column record"},
    {0x200F, "order column record"},
    {0x2010, "table record"},
    {0x2011, "dependency record"},
    {0x2012, "predicate record"},
    {0x2013, "table function record"},
    {0x2014, "column statistics record"},
    {0x2015, "cluster curve record"},
    {0x2016, "buffer pool record"},
    {0x2017, "column record"},
    {0x2018, "table record"},
    {0x2019, "predicate record"},
    {0x201A, "column group record"},
    {0x201C, "XPath record"},
    {0x201D, "XML identifier record"},
    {0x2080, "string record"},
};

}  // namespace

// Context is appended only when present. For example, offset 120 with the reason "the snapshot
// ends inside table record (0x2010)" and no context gives "at byte 120: the snapshot ends inside
// table record (0x2010)".
std::string SnapshotDamage::describe() const {
    if (!found) return {};
    std::string text = "at byte " + std::to_string(offset) + ": " + reason;
    if (!context.empty()) text += " (reading " + context + ")";
    return text;
}

// The record that was current is saved, so scopes must end in reverse order of creation for each
// one to restore the right record.
DamageScope::DamageScope(SnapshotDamage& record) : previous_(currentRecord) {
    currentRecord = &record;
}

DamageScope::~DamageScope() { currentRecord = previous_; }

// Returns null outside any DamageScope, so callers have to check before filling the record.
SnapshotDamage* DamageScope::current() { return currentRecord; }

// %02X and %04X are minimum widths: 0x10 gives "0x10", 0x100 gives "0x0100", and values above
// 0xFFFF print more digits, which still fit the 16-byte buffer.
std::string hexType(std::uint32_t type) {
    char text[16];
    std::snprintf(text, sizeof text, type < 0x100 ? "0x%02X" : "0x%04X", type);
    return text;
}

const char* recordTypeName(std::uint16_t type) {
    // Operator types are checked first. Every operator type listed is below 0x100 and every other
    // listed type is above 0x1000, so the order never hides a name.
    if (operatorClassName(type) != nullptr) return "operator record";
    for (const TypeName& t : kRecordNames) {
        if (t.type == type) return t.name;
    }
    return "record";
}

// Returns the first matching entry in kOperatorClasses.
const char* operatorClassName(std::uint16_t type) {
    for (const TypeName& t : kOperatorClasses) {
        if (t.type == type) return t.name;
    }
    return nullptr;
}
