// Trailing tables of the operators that carry them (remote query, ship,
// return and RPD): after the operator's property group and argument
// records, `count` table records of type 0x2018, each followed by
// everything that belongs to its table (TableReaders.h).
//
// The operator is built and stored before its trailing tables are read, so
// a broken trailing table leaves the operator in place with the tables
// attached before it.
#pragma once

#include <cstdint>

#include "stream/QLStream.h"

class QLxNode;

// Reads `count` trailing tables and attaches each one to op, in stream
// order. A table that has a referenced index gets an index node for that
// index (ReferencedIndex with one input) with the table as its child, and
// the index node becomes op's child; a table without one becomes op's
// child itself. Tables and index nodes belong to the plan's owner.
//
// Returns false, with "SNAPSHOT_CORRUPTED" in the anchor, at the first
// header whose record type is not 0x2018 (its class byte is not examined),
// or when the bytes end before a header or inside a table record. Nothing
// more is read then; what was attached before stays attached. A count
// larger than the bytes could hold ends as soon as they run out.
bool readTrailingTables(QLStream& in, QLxNode* op, std::uint32_t count,
                        jdbcCorvaneAnchor& anchor);
