// Readers of an operator's property group: the property record, its cost
// record (and for the machine classes "CU" and "CS" the extra cost record),
// then any number of class-2 sub-records (table names, columns, predicates,
// order columns, key properties, dependencies, second columns, buffer pools
// used, the PE and DJ records), ended by the first header whose class byte
// is not 2, which is given back.
#pragma once

#include "stream/FramingRecords.h"
#include "stream/QLStream.h"

class Operator_Cost;
class Operator_Property;

// Reads the seven cost values and stores a new Operator_Cost(s1..s7) into
// *cost, which the caller owns. Examines no header. Stores nothing when the
// bytes end before the seventh value.
QLStream& operator>>(QLStream& in, Operator_Cost** cost);

// Reads a property group; the stream stands just after the class-2 header
// that opens it. On success stores a new Operator_Property (owning its cost
// and its eight sequences; the entries in them belong to the plan's owner)
// into *property, which the caller owns, and leaves the stream at the header
// that ended the group (or at the end of the bytes).
//
// On corruption *property is left as it was, whatever was built is
// released, and the stream stands after the offending header: the header
// after the property record is not class 2 / type 0x100A; for "CU" and "CS"
// the header after the cost is not class 2 / type 0x100B; a class-2
// sub-record has a type outside 0x1001..0x100D; a skipped sub-record's
// length would move outside the bytes; the bytes end inside the group.
QLStream& operator>>(QLStream& in, Operator_Property** property);

// What an operator reader calls after its fixed arguments: the class-2
// header that opens the group, then the group. Null, with
// "SNAPSHOT_CORRUPTED" in the anchor, when either is corrupt; the caller
// owns the result (and then passes it to its operator's constructor, with
// property->getCost() as the cost).
Operator_Property* readOperatorProperties(QLStream& in, jdbcCorvaneAnchor& anchor);
