/*
 * Reads the four small name records from a QLStream one field at a time and builds dotted names
 * from the string indexes they carry. The column and key readers compare the stream's version with
 * "09.00.0" to pick 16-bit or 32-bit number fields; the table-name and index-name records have one
 * layout. Each name builder resolves its indexes through the stream's string table, and each has a
 * twin that wraps the same result in a new DString for the caller.
 */
#include "stream/NameRecords.h"

#include <cstring>

namespace {

// Column and key records carry 16-bit numbers before this version.
constexpr const char* kWideNumbersVersion = "09.00.0";

constexpr const char* kTableFunctionCount = "TFNUM_LINT";

// strip(first) "." second "." third
DString joinQualified(const DString& schema, const DString& table, const DString& column) {
    // Only the leading part goes through strip(); the table and column texts are joined exactly as
    // the string table holds them.
    return schema.strip() + "." + table + "." + column;
}

}  // namespace

QLStream& operator>>(QLStream& in, sqlnx_tablename_rec_type& r) {
    return in >> r.nameIndex >> r.creatorIndex;
}

QLStream& operator>>(QLStream& in, sqlnx_column_rec_type& r) {
    if (in.versionBefore(kWideNumbersVersion)) {
        // The old layout holds the number in a short, so assigning it back widens it with sign: a
        // stored 0xFFFF ends as -1 in columnNumber.
        short number = static_cast<short>(r.columnNumber);
        in >> number;
        r.columnNumber = number;
    } else {
        int number = r.columnNumber;
        in >> number;
        r.columnNumber = number;
    }
    // These trailing fields have the same width in both layouts, so they are read after the
    // version branch.
    return in >> r.columnIndex >> r.tableIndex >> r.schemaIndex >> r.direction >> r.statsPresent;
}

QLStream& operator>>(QLStream& in, sqlnx_key_rec_type& r) {
    if (in.versionBefore(kWideNumbersVersion)) {
        // keyColNum is read unsigned and colNumber signed, so the same stored 0xFFFF becomes 65535
        // in keyColNum but -1 in colNumber.
        unsigned short keyColNum = static_cast<unsigned short>(r.keyColNum);
        short colNumber = static_cast<short>(r.colNumber);
        in >> keyColNum >> colNumber;
        r.keyColNum = keyColNum;
        r.colNumber = colNumber;
    } else {
        unsigned int keyColNum = r.keyColNum;
        int colNumber = r.colNumber;
        in >> keyColNum >> colNumber;
        r.keyColNum = keyColNum;
        r.colNumber = colNumber;
    }
    return in >> r.columnIndex >> r.tableIndex >> r.schemaIndex;
}

QLStream& operator>>(QLStream& in, sqlnx_indexname_rec_type& r) {
    return in >> r.firstIndex >> r.secondIndex;
}

DString qualifiedColumnName(const QLStream& in, const sqlnx_column_rec_type& r) {
    return joinQualified(in.string(r.schemaIndex), in.string(r.tableIndex),
                         in.string(r.columnIndex));
}

DString* newQualifiedColumnName(const QLStream& in, const sqlnx_column_rec_type& r) {
    return new DString(qualifiedColumnName(in, r));
}

DString qualifiedKeyName(const QLStream& in, const sqlnx_key_rec_type& r) {
    return joinQualified(in.string(r.schemaIndex), in.string(r.tableIndex),
                         in.string(r.columnIndex));
}

DString* newQualifiedKeyName(const QLStream& in, const sqlnx_key_rec_type& r) {
    return new DString(qualifiedKeyName(in, r));
}

DString qualifiedTableName(const QLStream& in, const sqlnx_tablename_rec_type& r) {
    // Unlike the column and key names there are only two parts, and only the creator is stripped.
    return in.string(r.creatorIndex).strip() + "." + in.string(r.nameIndex);
}

DString* newQualifiedTableName(const QLStream& in, const sqlnx_tablename_rec_type& r) {
    return new DString(qualifiedTableName(in, r));
}

DString propertyTableName(const QLStream& in, const sqlnx_tablename_rec_type& r) {
    const DString& name = in.string(r.nameIndex);
    const std::size_t n = std::strlen(kTableFunctionCount);
    // The match needs the exact length and bytes, so a name that differs only in case or in extra
    // characters is not matched and falls through to the creator-qualified form.
    if (name.length() == n && std::memcmp(name.contents(), kTableFunctionCount, n) == 0) {
        return DString(kTableFunctionCount);
    }
    return qualifiedTableName(in, r);
}

DString* newPropertyTableName(const QLStream& in, const sqlnx_tablename_rec_type& r) {
    return new DString(propertyTableName(in, r));
}
