#include "stream/OperatorReaders.h"

#include <cstring>

#include "model/Operators.h"
#include "stream/FramingRecords.h"
#include "stream/NameRecords.h"
#include "stream/PropertyReaders.h"
#include "stream/TrailingTables.h"

// ---- Data-change and pipe operators -------------------------------------------------
//
// input count | class-2 header + property group | target table: a class-3
// header of type 0x2006 and a table-name record. A pipe has one byte
// between its input count and its property group.

namespace {

bool sameText(const DString& text, const char* literal) {
    return std::strcmp(text.contents(), literal) == 0;
}

// The one required argument record of a data-change or pipe operator.
// False, with "SNAPSHOT_CORRUPTED" in the anchor, when the header is not
// class 3 / type 0x2006 or the bytes end inside the record.
bool readTargetTable(QLStream& in, sqlnx_tablename_rec_type& target, jdbcCorvaneAnchor& anchor) {
    if (!readArgumentHeader(in, kArgTargetTable, anchor)) return false;
    in >> target;
    if (in.failed()) {
        in.damaged(anchor, in.failedAt(), endsInside(kArgTargetTable));
        return false;
    }
    return true;
}

// The target of a data-change operator: the tables "dt" and "cse" are named
// alone, any other table as strip(creator) "." name.
DString changeTargetName(const QLStream& in, const sqlnx_tablename_rec_type& target) {
    const DString& name = in.string(target.nameIndex);
    if (sameText(name, "dt") || sameText(name, "cse")) return name;
    return qualifiedTableName(in, target);
}

// The table of a pipe: its name alone, never with the creator ("dt" and
// "cse" included).
DString pipeTableName(const QLStream& in, const sqlnx_tablename_rec_type& target) {
    return in.string(target.nameIndex);
}

// DELETE_OP, INSERT_OP and UPDATE_OP differ only in their class.
template <class ChangeOp>
void readChangeOperator(QLStream& in, Operator** out, unsigned int* inputs,
                        jdbcCorvaneAnchor& anchor) {
    in >> *inputs;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    sqlnx_tablename_rec_type target;
    if (!readTargetTable(in, target, anchor)) {
        delete property;  // no operator took it
        return;
    }
    *out = new ChangeOp(*inputs, property, property->getCost(),
                        new DString(changeTargetName(in, target)));
}

}  // namespace

void read_delete_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    readChangeOperator<DELETE_OP>(in, out, inputs, anchor);
}

void read_insert_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    readChangeOperator<INSERT_OP>(in, out, inputs, anchor);
}

void read_update_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    readChangeOperator<UPDATE_OP>(in, out, inputs, anchor);
}

void read_pipe_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    unsigned char pipeByte = 0;
    in >> *inputs >> pipeByte;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    sqlnx_tablename_rec_type target;
    if (!readTargetTable(in, target, anchor)) {
        delete property;  // no operator took it
        return;
    }
    *out = new PIPE_OP(*inputs, property, property->getCost(),
                       {.a1 = pipeByte, .a2 = pipeTableName(in, target)});
}

// ---- Remote query, ship and return ------------------------------------------------
//
// input count | fixed arguments (string indexes, bytes, the trailing-table
// count) | class-2 header + property group | trailing tables (type 0x2018).
// The operator is stored before its trailing tables are read and stays
// stored when one of them is broken. Its texts are copies of the string
// table's strings, which the operator owns.

void read_rquery_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    unsigned int text1 = 0, text2 = 0, text3 = 0, tableCount = 0;
    unsigned char byte1 = 0, byte2 = 0;
    in >> *inputs >> text1 >> text2 >> text3 >> byte1 >> byte2 >> tableCount;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    auto* op = new RQUERY_OP(*inputs, property, property->getCost(),
                             {.a1 = in.newString(text1),
                              .a2 = in.newString(text2),
                              .a3 = in.newString(text3),
                              .a4 = byte1,
                              .a5 = byte2});
    *out = op;
    readTrailingTables(in, op, tableCount, anchor);
}

void read_ship_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    unsigned int text1 = 0, text2 = 0, text3 = 0, text4 = 0, tableCount = 0;
    unsigned char byte1 = 0, byte2 = 0;
    in >> *inputs >> text1 >> text2 >> text3 >> text4 >> byte1 >> byte2 >> tableCount;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    auto* op = new SHIP_OP(*inputs, property, property->getCost(),
                           {.a1 = in.newString(text1),
                            .a2 = in.newString(text2),
                            .a3 = in.newString(text3),
                            .a4 = in.newString(text4),
                            .a5 = byte1,
                            .a6 = byte2});
    *out = op;
    readTrailingTables(in, op, tableCount, anchor);
}

// Snapshots up to "07.01.0" carry no fixed arguments: the texts are empty
// and there are no trailing tables.
void read_return_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    unsigned int text1 = 0, text2 = 0, text3 = 0, tableCount = 0;
    in >> *inputs;
    if (in.versionAfter("07.01.0")) in >> text1 >> text2 >> tableCount >> text3;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    auto* op = new RETURN_OP(
        *inputs, property, property->getCost(),
        {.a1 = in.newString(text1), .a2 = in.newString(text2), .a3 = in.newString(text3)});
    *out = op;
    readTrailingTables(in, op, tableCount, anchor);
}

// Union: the input count, then the property group; no fixed arguments and
// no argument records.
void read_union_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    in >> *inputs;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    *out = new UNION_OP(*inputs, property, property->getCost());
}
