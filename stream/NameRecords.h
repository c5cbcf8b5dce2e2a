// Small name records shared by the operator readers, the property reader
// and the table reader: table name, column, key and index name. None of them
// has a record header of its own here: the caller reads the header first.
//
// String fields are 32-bit string indexes, resolved through the reader's
// string table (QLStream::string: an index beyond the table is the empty
// string). Fields are named in stream order.
//
// Qualified names:
//   column record:     strip(schema) "." table "." column
//   key record:        strip(schema) "." table "." column   (its last three fields)
//   table-name record: strip(creator) "." name
//   property table name: as the table-name record, except that the name
//                      "TFNUM_LINT" stands alone.
#pragma once

#include <cstdint>

#include "platform/DString.h"
#include "stream/QLStream.h"

// Table name: name first, then creator.
struct sqlnx_tablename_rec_type {
    std::uint32_t nameIndex = 0;
    std::uint32_t creatorIndex = 0;
};

// Column record (argument type 0x2008 and the property column sub-records).
struct sqlnx_column_rec_type {
    std::int32_t columnNumber = 0;   // 16 bits, widened with sign, before "09.00.0"
    std::uint32_t columnIndex = 0;   // column name
    std::uint32_t tableIndex = 0;    // table name (qualified names only)
    std::uint32_t schemaIndex = 0;   // schema (qualified names only)
    std::uint8_t direction = 0;      // order columns: 'A' ascending, 'D' descending
    std::uint8_t statsPresent = 0;   // table columns: non-zero, a statistics record follows
};

// Key record (property sub-record 0x1006).
struct sqlnx_key_rec_type {
    std::uint32_t keyColNum = 0;     // 16 bits before "09.00.0"
    std::int32_t colNumber = 0;      // 16 bits, widened with sign, before "09.00.0"
    std::uint32_t columnIndex = 0;
    std::uint32_t tableIndex = 0;
    std::uint32_t schemaIndex = 0;
};

// Index name (property sub-record 0x1007, dependency argument 0x2011): two
// string indexes, in stream order. A Dependency takes the first as its
// text1 and the second as its text2.
struct sqlnx_indexname_rec_type {
    std::uint32_t firstIndex = 0;
    std::uint32_t secondIndex = 0;
};

// Readers, field by field in stream order; the column and key records pick
// their widths by the snapshot version.
QLStream& operator>>(QLStream& in, sqlnx_tablename_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_column_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_key_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_indexname_rec_type& r);

// ---- Names built from the records ------------------------------------------
// Each comes as a value and as a new DString that the caller owns.

// strip(schema) "." table "." column.
DString qualifiedColumnName(const QLStream& in, const sqlnx_column_rec_type& r);
DString* newQualifiedColumnName(const QLStream& in, const sqlnx_column_rec_type& r);

// strip(schema) "." table "." column of a key record.
DString qualifiedKeyName(const QLStream& in, const sqlnx_key_rec_type& r);
DString* newQualifiedKeyName(const QLStream& in, const sqlnx_key_rec_type& r);

// strip(creator) "." name.
DString qualifiedTableName(const QLStream& in, const sqlnx_tablename_rec_type& r);
DString* newQualifiedTableName(const QLStream& in, const sqlnx_tablename_rec_type& r);

// The name of a table listed in an operator's properties: "TFNUM_LINT" when
// the name is "TFNUM_LINT", otherwise strip(creator) "." name.
DString propertyTableName(const QLStream& in, const sqlnx_tablename_rec_type& r);
DString* newPropertyTableName(const QLStream& in, const sqlnx_tablename_rec_type& r);
