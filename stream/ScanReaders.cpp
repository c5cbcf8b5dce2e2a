// Readers of the operators that access stored data: table, index, extended
// index, XML index and XML scans, fetch, remote data, and the row-identifier
// combiners. The scans also build the table, index and table-function nodes
// they read and attach them to their operator.
#include "stream/OperatorReaders.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "model/Operand.h"
#include "model/OperatorRecords.h"
#include "model/Operators.h"
#include "model/PlanOwner.h"
#include "model/StatRecords.h"
#include "stream/FramingRecords.h"
#include "stream/NameRecords.h"
#include "stream/PropertyReaders.h"
#include "stream/SetupRecords.h"
#include "stream/TableReaders.h"

namespace {

// Length words of the newest record layouts: with any other length word the
// record has the older layout (narrower row count, fewer trailing fields).
constexpr int kScanNewestLength = 77;
constexpr int kIScanNewestLength = 88;
constexpr int kEIScanNewestLength = 96;
constexpr int kFetchNewestLength = 64;
constexpr int kIoaNewestLength = 28;

bool sameText(const DString& text, const char* literal) {
    return DBuffer::fromContents(text.contents()).compare(literal, std::strlen(literal)) == 0;
}

bool sameText(const DString& a, const DString& b) {
    return DBuffer::fromContents(a.contents()).compare(b.contents(), b.length()) == 0;
}

// The name an operator shows for the table it reads: the derived tables "dt"
// and "cse" stand alone, any other table is creator "." name.
DString scannedTableName(const Referenced_Table& table) {
    const DString& name = table.getName();
    if (sameText(name, "dt")) return DString("dt");
    if (sameText(name, "cse")) return DString("cse");
    return table.getCreator() + "." + name;
}

// The string whose index is read next (empty beyond the string table).
DString readIndexedString(QLStream& in) {
    unsigned int index = 0;
    in >> index;
    return in.string(index);
}

// A start or stop key from a key-predicate record: number, the qualified
// column name, value2, selectivity, the qualified second name, the predicate
// text and the one-character text; handed to the plan's owner.
StartStopPred* makeStartStopPred(const QLStream& in, const sqlnx_key_predicate_rec_type& r) {
    sqlnx_column_rec_type column;
    column.columnIndex = r.columnIndex;
    column.tableIndex = r.tableIndex;
    column.schemaIndex = r.schemaIndex;
    DString* text1 = newQualifiedColumnName(in, column);
    auto* text2 =
        new DString(in.string(r.secondSchemaIndex).strip() + "." + in.string(r.secondNameIndex));
    DString* text3 = in.newString(r.textIndex);
    const char character[2] = {static_cast<char>(r.character), '\0'};
    auto* text4 = new DString(character);
    return planOwned(new StartStopPred({.number = r.number,
                                        .text1 = text1,
                                        .value2 = r.value2,
                                        .selectivity = r.selectivity,
                                        .text2 = text2,
                                        .text3 = text3,
                                        .text4 = text4}));
}

bool readKeyPredicateRun(QLStream& in, std::uint32_t count, std::uint16_t type,
                         StartStopPredSeq& seq, jdbcCorvaneAnchor& anchor) {
    return readArgumentRun<sqlnx_key_predicate_rec_type>(
        in, count, type, anchor, [&](const sqlnx_key_predicate_rec_type& r) {
            seq.addPredicateToSeq(makeStartStopPred(in, r));
        });
}

// The column run of an index scan: count column records, among which cluster
// curves may stand; a curve is read and dropped and does not count. Any
// other header, or the end of the bytes, is corruption.
bool readIndexColumnRun(QLStream& in, std::uint32_t count, ColNameSeq& seq,
                        jdbcCorvaneAnchor& anchor) {
    std::uint32_t read = 0;
    while (read < count) {  // every pass consumes a header, so the bytes end it
        sqlnx_rec_header h;
        const bool headerRead = readRecordHeader(in, h);
        if (!headerRead || h.recordClass != kArgumentClass ||
            (h.type != kArgColumn && h.type != kArgClusterCurve)) {
            in.damaged(anchor, headerRead ? in.headerAt() : in.failedAt(),
                       expectedRecord(kArgColumn, h, headerRead));
            return false;
        }
        if (h.type == kArgClusterCurve) {
            if (!readClusterCurve(in, nullptr)) {
                in.damaged(anchor, in.failedAt(), endsInside(kArgClusterCurve));
                return false;
            }
            continue;
        }
        sqlnx_column_rec_type r;
        in >> r;
        if (in.failed()) {
            in.damaged(anchor, in.failedAt(), endsInside(kArgColumn));
            return false;
        }
        seq.addColumnNameToSeq(makeColName(in, r));
        ++read;
    }
    return true;
}

// A table record that must come next: a header of type 0x2010 (its class
// byte is not looked at), then the table. Null with "SNAPSHOT_CORRUPTED"
// when the header has another type or the table cannot be read.
Referenced_Table* readRequiredTable(QLStream& in, jdbcCorvaneAnchor& anchor) {
    sqlnx_rec_header h;
    const bool read = readRecordHeader(in, h);
    if (!read || h.type != kArgTable) {
        // The class byte is not looked at: name the type found whatever it is.
        h.recordClass = kArgumentClass;
        in.damaged(anchor, read ? in.headerAt() : in.failedAt(),
                   expectedRecord(kArgTable, h, read));
        return nullptr;
    }
    Referenced_Table* table = nullptr;
    create_Table_Object(in, &table, static_cast<int>(h.length), anchor);
    return table;
}

// Fields 2 to 15 of the index scan and the extended index scan.
struct IndexScanHead {
    short tableLock = 0;
    short rowLock = 0;
    long rowCount = 0;
    DString indexName;
    DString indexCreator;
    unsigned short short1 = 0;
    unsigned short short2 = 0;
    int value2 = 0;
    unsigned int columnCount = 0;
    unsigned int predicate1Count = 0;  // 0x2009
    unsigned int startKeyCount = 0;
    unsigned int stopKeyCount = 0;
    unsigned int predicate2Count = 0;  // 0x200A
};

void readIndexScanHead(QLStream& in, bool wideRowCount, IndexScanHead& f) {
    int firstValue = 0;  // not used
    in >> firstValue >> f.tableLock >> f.rowLock;
    f.rowCount = readWideValue(in, wideRowCount);
    f.indexName = readIndexedString(in);
    f.indexCreator = readIndexedString(in);
    in >> f.short1 >> f.short2 >> f.value2 >> f.columnCount >> f.predicate1Count >>
        f.startKeyCount >> f.stopKeyCount >> f.predicate2Count;
}

// The last fixed arguments of both index scans: block and global lock by
// version, and in the newest layout a third value, byte and text.
struct IndexScanTail {
    short blockLock = kNoLock;
    short globalLock = kNoLock;
    unsigned int thirdValue = 0;
    unsigned char thirdByte = 0;
    DString text;
};

void readIndexScanTail(QLStream& in, bool newest, IndexScanTail& t) {
    if (in.versionAtLeast("08.01.0")) in >> t.blockLock;
    if (in.versionAtLeast("09.00.0")) in >> t.globalLock;
    if (newest) {
        in >> t.thirdValue >> t.thirdByte;
        t.text = readIndexedString(in);
    }
}

// The argument lists of an index scan, owned here until its operator takes
// them.
struct IndexScanLists {
    std::unique_ptr<ColNameSeq> columns = std::make_unique<ColNameSeq>();
    std::unique_ptr<StartStopPredSeq> startKeys = std::make_unique<StartStopPredSeq>();
    std::unique_ptr<StartStopPredSeq> stopKeys = std::make_unique<StartStopPredSeq>();
    std::unique_ptr<PredicateSeq> predicates1 = std::make_unique<PredicateSeq>();  // 0x2009
    std::unique_ptr<PredicateSeq> predicates2 = std::make_unique<PredicateSeq>();  // 0x200A
};

// The argument records of an index scan after its property group: the
// table, then columns, start keys, stop keys, first and second predicates.
Referenced_Table* readIndexScanArguments(QLStream& in, const IndexScanHead& f,
                                         IndexScanLists& lists, jdbcCorvaneAnchor& anchor) {
    Referenced_Table* table = readRequiredTable(in, anchor);
    if (table == nullptr) return nullptr;
    const bool complete =
        readIndexColumnRun(in, f.columnCount, *lists.columns, anchor) &&
        readKeyPredicateRun(in, f.startKeyCount, kArgStartKey, *lists.startKeys, anchor) &&
        readKeyPredicateRun(in, f.stopKeyCount, kArgStopKey, *lists.stopKeys, anchor) &&
        readPredicateRun(in, f.predicate1Count, kArgPredicate1, *lists.predicates1, anchor) &&
        readPredicateRun(in, f.predicate2Count, kArgPredicate2, *lists.predicates2, anchor);
    return complete ? table : nullptr;
}

// Index node over the table as the operator's child. The node takes the
// table's next referenced index; a table without one gives a node without an
// index, which stays in the graph and shows empty texts.
void attachIndexScanOperands(Operator* op, Referenced_Table* table) {
    auto* index = planOwned(new ReferencedIndex(1, table));
    index->addChild(table);
    op->addChild(index);
}

// A trailing table: below an index node when the table has a referenced
// index, else the operator's child itself. The index node holds the index
// that was found (asking the table again would move its cursor on to the
// next referenced index, or to none).
void attachTrailingTable(Operator* op, Referenced_Table* table) {
    Explained_Index* found = table->getReferencedIndex();
    if (found == nullptr) {
        op->addChild(table);
        return;
    }
    auto* index = planOwned(new ReferencedIndex(1, found));
    index->addChild(table);
    op->addChild(index);
}

// The XML index scan's index: among the table's referenced indexes, the one
// with the given name and creator gets an index node, with the table itself
// below it, as the operator's child. No match: no child. The index keeps its
// creator without blanks, so the operator's creator is compared stripped too:
// a creator padded with blanks in the operator's record still matches.
void attachMatchingIndex(Operator* op, Referenced_Table* table, const DString& name,
                         const DString& creator) {
    const DString strippedCreator = creator.strip();
    for (Explained_Index* index = table->getReferencedIndex(); index != nullptr;
         index = table->getNextReferencedIndex()) {
        if (sameText(index->getIndexName(), name) &&
            sameText(index->getIndexCreator(), strippedCreator)) {
            auto* node = planOwned(new ReferencedIndex(1, index));
            node->addChild(table);
            op->addChild(node);
            return;
        }
    }
}

}  // namespace

// Table scan: fixed arguments, property group, an optional scanned object
// (table 0x2010 or table function 0x2013), then the column run and the
// 0x2009, 0x200A and 0x2019 predicate runs.
void read_scan_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                  jdbcCorvaneAnchor& anchor) {
    const bool newest = lengthWord == kScanNewestLength;
    unsigned int count = 0;
    in >> count;
    *inputs = count;
    int firstValue = 0;
    short tableLock = 0;
    short rowLock = 0;
    in >> firstValue >> tableLock >> rowLock;
    const long rowCount = readWideValue(in, newest);
    unsigned char firstByte = 0;
    unsigned char secondByte = 0;  // not used
    unsigned short short1 = 0;
    unsigned short short2 = 0;
    int value2 = 0;
    unsigned int columnCount = 0;
    unsigned int predicate1Count = 0;  // 0x2009
    unsigned int predicate2Count = 0;  // 0x200A
    in >> firstByte >> secondByte >> short1 >> short2 >> value2 >> columnCount >>
        predicate1Count >> predicate2Count;
    unsigned char byte14 = 0;
    unsigned char byte15 = 0;
    if (in.versionAtLeast("07.01.0")) in >> byte14 >> byte15;
    unsigned int predicate3Count = 0;  // 0x2019
    short blockLock = kNoLock;
    if (in.versionAtLeast("08.01.0")) in >> predicate3Count >> blockLock;
    short globalLock = kNoLock;
    if (in.versionAtLeast("09.00.0")) in >> globalLock;
    unsigned int thirdValue = 0;
    unsigned char thirdByte = 0;
    DString text;
    if (newest) {
        in >> thirdValue >> thirdByte;
        text = readIndexedString(in);
    }

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;

    // The scanned object; any other record is given back.
    DString objectText("soip");
    DString tableName;
    Referenced_Table* table = nullptr;
    Referenced_TFunction* function = nullptr;
    if (!in.exhausted()) {
        sqlnx_rec_header h;
        if (!readRecordHeader(in, h)) {
            in.damaged(anchor, in.failedAt(), "the snapshot ends inside a record header");
            return;
        }
        if (h.type == kArgTable) {
            create_Table_Object(in, &table, static_cast<int>(h.length), anchor);
            if (table == nullptr) return;
            objectText = "sobt";
            tableName = scannedTableName(*table);
        } else if (h.type == kArgTableFunction) {
            create_TableFunc_Object(in, &function);
            planOwned(function);
            if (in.failed()) {
                in.damaged(anchor, in.failedAt(), endsInside(kArgTableFunction));
                return;
            }
            objectText = "sobt";
            tableName = "TFNUM_LINT";
        } else if (!giveBackHeader(in, anchor)) {
            return;
        }
    }

    auto columns = std::make_unique<ColNameSeq>();
    auto predicates1 = std::make_unique<PredicateSeq>();
    auto predicates2 = std::make_unique<PredicateSeq>();
    auto predicates3 = std::make_unique<PredicateSeq>();
    if (!readColumnNameRun(in, columnCount, kArgColumn, *columns, anchor) ||
        !readPredicateRun(in, predicate1Count, kArgPredicate1, *predicates1, anchor) ||
        !readPredicateRun(in, predicate2Count, kArgPredicate2, *predicates2, anchor) ||
        !readPredicateRun(in, predicate3Count, kArgPredicate3, *predicates3, anchor)) {
        return;
    }

    Operator_Cost* cost = property->getCost();
    auto* op = new SCAN_OP(count, property.release(), cost,
                           {.a1 = objectText,
                            .a2 = tableName,
                            .a3 = columns.release(),
                            .a4 = firstByte,
                            .a5 = predicates2.release(),  // 0x200A
                            .a6 = predicates1.release(),  // 0x2009
                            .a7 = tableLockMode(tableLock),
                            .a8 = rowLockMode(rowLock),
                            .a9 = static_cast<signed char>(firstValue),
                            .a10 = rowCount,
                            .a11 = short1,
                            .a12 = short2,
                            .a13 = value2,
                            .a14 = byte14,
                            .a15 = byte15,
                            .a16 = blockLockMode(blockLock),
                            .a17 = predicates3.release(),
                            .a18 = globalLockMode(globalLock),
                            .a19 = thirdValue,
                            .a20 = thirdByte,
                            .a21 = text});
    if (table != nullptr) op->addChild(table);
    if (function != nullptr) op->addChild(function);
    *out = op;
}

// Index scan: fixed arguments, property group, the required table, then
// the column run (cluster curves may stand among it), start keys, stop
// keys, 0x2009 and 0x200A predicates. Children: an index node of the
// table's next referenced index, with the table below it.
void read_iscan_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                   jdbcCorvaneAnchor& anchor) {
    const bool newest = lengthWord == kIScanNewestLength;
    unsigned int count = 0;
    in >> count;
    *inputs = count;
    IndexScanHead f;
    readIndexScanHead(in, newest, f);
    unsigned char firstByte = 1;
    if (in.versionAtLeast("06.01.0")) in >> firstByte;
    unsigned char byte16 = 0;
    unsigned char byte17 = 0;
    if (in.versionAtLeast("07.01.0")) in >> byte16 >> byte17;
    IndexScanTail t;
    readIndexScanTail(in, newest, t);

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    IndexScanLists lists;
    Referenced_Table* table = readIndexScanArguments(in, f, lists, anchor);
    if (table == nullptr) return;

    Operator_Cost* cost = property->getCost();
    auto* op = new ISCAN_OP(count, property.release(), cost,
                            {.a1 = f.indexCreator.strip() + "." + f.indexName,
                             .a2 = scannedTableName(*table),
                             .a3 = lists.columns.release(),
                             .a4 = lists.predicates2.release(),  // 0x200A
                             .a5 = lists.predicates1.release(),  // 0x2009
                             .a6 = lists.startKeys.release(),
                             .a7 = lists.stopKeys.release(),
                             .a8 = tableLockMode(f.tableLock),
                             .a9 = rowLockMode(f.rowLock),
                             .a10 = 0,
                             .a11 = f.rowCount,
                             .a12 = f.short1,
                             .a13 = f.short2,
                             .a14 = f.value2,
                             .a15 = firstByte,
                             .a16 = byte16,
                             .a17 = byte17,
                             .a18 = blockLockMode(t.blockLock),
                             .a19 = globalLockMode(t.globalLock),
                             .a20 = t.thirdValue,
                             .a21 = t.thirdByte,
                             .a22 = t.text});
    attachIndexScanOperands(op, table);
    *out = op;
}

// Extended index scan: as the index scan, except that its three version
// bytes are always present and are followed by two names X and Y, shown as
// Y "." X.
void read_eiscan_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor) {
    const bool newest = lengthWord == kEIScanNewestLength;
    unsigned int count = 0;
    in >> count;
    *inputs = count;
    IndexScanHead f;
    readIndexScanHead(in, newest, f);
    unsigned char byte15 = 0;
    unsigned char byte16 = 0;
    unsigned char byte17 = 0;
    in >> byte15 >> byte16 >> byte17;
    const DString nameX = readIndexedString(in);
    const DString nameY = readIndexedString(in);
    auto extendedName = std::make_unique<DString>(nameY.strip() + "." + nameX.strip());
    IndexScanTail t;
    readIndexScanTail(in, newest, t);

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    IndexScanLists lists;
    Referenced_Table* table = readIndexScanArguments(in, f, lists, anchor);
    if (table == nullptr) return;

    Operator_Cost* cost = property->getCost();
    auto* op = new EISCAN_OP(count, property.release(), cost,
                             {.a1 = f.indexCreator.strip() + "." + f.indexName,
                              .a2 = scannedTableName(*table),
                              .a3 = lists.columns.release(),
                              .a4 = lists.predicates2.release(),  // 0x200A
                              .a5 = lists.predicates1.release(),  // 0x2009
                              .a6 = lists.startKeys.release(),
                              .a7 = lists.stopKeys.release(),
                              .a8 = tableLockMode(f.tableLock),
                              .a9 = rowLockMode(f.rowLock),
                              .a10 = 0,
                              .a11 = f.rowCount,
                              .a12 = f.short1,
                              .a13 = f.short2,
                              .a14 = f.value2,
                              .a15 = byte15,
                              .a16 = byte16,
                              .a17 = byte17,
                              .a18 = extendedName.release(),
                              .a19 = blockLockMode(t.blockLock),
                              .a20 = globalLockMode(t.globalLock),
                              .a21 = t.thirdValue,
                              .a22 = t.thirdByte,
                              .a23 = t.text});
    attachIndexScanOperands(op, table);
    *out = op;
}

// XML index scan: fixed arguments, property group, start keys, stop keys,
// the required table, the column run and the 0x2009 predicates. Its index is
// looked up by name among the table's referenced indexes.
void read_xiscan_op(QLStream& in, Operator** out, unsigned int* inputs,
                    jdbcCorvaneAnchor& anchor) {
    unsigned int count = 0;
    in >> count;
    *inputs = count;
    unsigned int columnCount = 0;
    unsigned int predicateCount = 0;  // 0x2009
    unsigned int startKeyCount = 0;
    unsigned int stopKeyCount = 0;
    unsigned int unused = 0;
    unsigned int value8 = 0;
    float value9 = 0;
    in >> columnCount >> predicateCount >> startKeyCount >> stopKeyCount >> unused >> value8 >>
        value9;
    const DString indexName = readIndexedString(in);
    const DString indexCreator = readIndexedString(in);
    const DString secondName = readIndexedString(in);
    const DString secondSchema = readIndexedString(in);
    short value10 = 0;
    short value11 = 0;
    short value12 = 0;
    unsigned char value13 = 0;
    short globalLock = kNoLock;
    in >> value10 >> value11 >> value12 >> value13 >> globalLock;
    if (in.versionAtLeast("09.07.0")) {
        unsigned int later1 = 0;
        unsigned char later2 = 0;
        unsigned int later3 = 0;
        in >> later1 >> later2 >> later3;  // not used
    }

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    auto startKeys = std::make_unique<StartStopPredSeq>();
    auto stopKeys = std::make_unique<StartStopPredSeq>();
    if (!readKeyPredicateRun(in, startKeyCount, kArgStartKey, *startKeys, anchor) ||
        !readKeyPredicateRun(in, stopKeyCount, kArgStopKey, *stopKeys, anchor)) {
        return;
    }
    Referenced_Table* table = readRequiredTable(in, anchor);
    if (table == nullptr) return;
    auto columns = std::make_unique<ColNameSeq>();
    auto predicates = std::make_unique<PredicateSeq>();
    if (!readColumnNameRun(in, columnCount, kArgColumn, *columns, anchor) ||
        !readPredicateRun(in, predicateCount, kArgPredicate1, *predicates, anchor)) {
        return;
    }

    Operator_Cost* cost = property->getCost();
    auto* op = new XISCAN_OP(count, property.release(), cost,
                             {.a1 = indexCreator.strip() + "." + indexName,
                              .a2 = secondSchema.strip() + "." + secondName,
                              .a3 = scannedTableName(*table),
                              .a4 = columns.release(),
                              .a5 = predicates.release(),
                              .a6 = startKeys.release(),
                              .a7 = stopKeys.release(),
                              .a8 = value8,
                              .a9 = value9,
                              .a10 = value10,
                              .a11 = value11,
                              .a12 = value12,
                              .a13 = value13,
                              .a14 = globalLockMode(globalLock)});
    *out = op;
    attachMatchingIndex(op, table, indexName, indexCreator);
}

// XML scan: five counts, property group, then the XML identifier and XPath
// runs (the last record of each names a1 and a2), the 0x2009 predicates and
// two column runs.
void read_xscan_op(QLStream& in, Operator** out, unsigned int* inputs,
                   jdbcCorvaneAnchor& anchor) {
    unsigned int count = 0;
    in >> count;
    *inputs = count;
    unsigned int column1Count = 0;
    unsigned int column2Count = 0;
    unsigned int xidCount = 0;
    unsigned int xpathCount = 0;
    unsigned int predicateCount = 0;
    in >> column1Count >> column2Count >> xidCount >> xpathCount >> predicateCount;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    // Without an identifier or XPath record the text is empty.
    DString xid;
    DString xpath;
    if (!readArgumentRun<sqlnx_xid_rec_type>(
            in, xidCount, kArgXid, anchor,
            [&](const sqlnx_xid_rec_type& r) { xid = in.string(r.second); }) ||
        !readArgumentRun<sqlnx_xpath_rec_type>(
            in, xpathCount, kArgXPath, anchor,
            [&](const sqlnx_xpath_rec_type& r) { xpath = in.string(r.second); })) {
        return;
    }
    auto predicates = std::make_unique<PredicateSeq>();
    auto columns1 = std::make_unique<ColNameSeq>();
    auto columns2 = std::make_unique<ColNameSeq>();
    if (!readPredicateRun(in, predicateCount, kArgPredicate1, *predicates, anchor) ||
        !readColumnNameRun(in, column1Count, kArgColumn, *columns1, anchor) ||
        !readColumnNameRun(in, column2Count, kArgColumn, *columns2, anchor)) {
        return;
    }

    Operator_Cost* cost = property->getCost();
    *out = new XSCAN_OP(count, property.release(), cost,
                        {.a1 = xid,
                         .a2 = xpath,
                         .a3 = columns1.release(),
                         .a4 = columns2.release(),
                         .a5 = predicates.release()});
}

// Fetch: fixed arguments (with the table-present and inline flags),
// property group, the table when present, then the column run and the
// 0x2009, 0x200A and 0x2019 predicate runs. An inline fetch counts one input
// more: the table copy the walk adds below it.
void read_fetch_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                   unsigned char* inlineFlag, jdbcCorvaneAnchor& anchor) {
    // Until the operator is built there is no inline input to read.
    *inlineFlag = 0;
    const bool newest = lengthWord == kFetchNewestLength;
    unsigned int count = 0;
    int value8 = 0;
    short tableLock = 0;
    short rowLock = 0;
    in >> count >> value8 >> tableLock >> rowLock;
    const long rowCount = readWideValue(in, newest);
    unsigned char tablePresent = 0;
    unsigned char inlineInput = 0;
    in >> tablePresent >> inlineInput;
    const DString value9 = readIndexedString(in);
    unsigned int columnCount = 0;
    unsigned int predicate1Count = 0;  // 0x2009
    unsigned int predicate2Count = 0;  // 0x200A
    in >> columnCount >> predicate1Count >> predicate2Count;
    unsigned char byte11 = 0;
    unsigned char byte12 = 0;
    if (in.versionAtLeast("07.01.0")) in >> byte11 >> byte12;
    unsigned int predicate3Count = 0;  // 0x2019
    short blockLock = kNoLock;
    if (in.versionAtLeast("08.01.0")) in >> predicate3Count >> blockLock;
    short globalLock = kNoLock;
    if (newest) in >> globalLock;
    *inputs = inlineInput != 0 ? count + 1 : count;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    Referenced_Table* table = nullptr;
    DString tableName;
    if (tablePresent != 0) {
        sqlnx_rec_header h;  // its type is not looked at
        if (!readRecordHeader(in, h)) {
            in.damaged(anchor, in.failedAt(), "the snapshot ends before the fetched table");
            return;
        }
        create_Table_Object(in, &table, static_cast<int>(h.length), anchor);
        if (table == nullptr) return;
        tableName = scannedTableName(*table);
    }
    auto columns = std::make_unique<ColNameSeq>();
    auto predicates1 = std::make_unique<PredicateSeq>();
    auto predicates2 = std::make_unique<PredicateSeq>();
    auto predicates3 = std::make_unique<PredicateSeq>();
    if (!readColumnNameRun(in, columnCount, kArgColumn, *columns, anchor) ||
        !readPredicateRun(in, predicate1Count, kArgPredicate1, *predicates1, anchor) ||
        !readPredicateRun(in, predicate2Count, kArgPredicate2, *predicates2, anchor) ||
        !readPredicateRun(in, predicate3Count, kArgPredicate3, *predicates3, anchor)) {
        return;
    }

    Operator_Cost* cost = property->getCost();
    auto* op = new FETCH_OP(*inputs, property.release(), cost,
                            {.a1 = tableName,
                             .a2 = columns.release(),
                             .a3 = predicates2.release(),  // 0x200A
                             .a4 = predicates1.release(),  // 0x2009
                             .a5 = tablePresent,
                             .a6 = tableLockMode(tableLock),
                             .a7 = rowLockMode(rowLock),
                             .a8 = value8,
                             .a9 = value9,
                             .a10 = rowCount,
                             .a11 = byte11,
                             .a12 = byte12,
                             .a13 = blockLockMode(blockLock),
                             .a14 = predicates3.release(),
                             .a15 = globalLockMode(globalLock)});
    if (table != nullptr) op->addChild(table);
    *inlineFlag = inlineInput;
    *out = op;
}

// Remote data: a text and a trailing-table count, property group; the
// operator is built and stored at once, then each trailing table (type
// 0x2018) is read and attached, below an index node when the table has a
// referenced index. A broken trailing table leaves the operator stored.
void read_rpd_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    unsigned int count = 0;
    unsigned int textIndex = 0;
    unsigned int tableCount = 0;
    in >> count >> textIndex >> tableCount;
    *inputs = count;

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    Operator_Cost* cost = property->getCost();
    // The operator owns its text: give it a copy, never the string table's.
    auto* op = new RPD_OP(count, property.release(), cost, in.newString(textIndex));
    *out = op;

    for (unsigned int i = 0; i < tableCount; ++i) {  // every pass consumes a header
        sqlnx_rec_header h;
        const bool read = readRecordHeader(in, h);
        if (!read || h.type != kArgTrailingTable) {
            h.recordClass = kArgumentClass;  // the class byte is not looked at
            in.damaged(anchor, read ? in.headerAt() : in.failedAt(),
                       expectedRecord(kArgTrailingTable, h, read));
            return;
        }
        Referenced_Table* table = nullptr;
        create_Table_Object(in, &table, static_cast<int>(h.length), anchor);
        if (table == nullptr) return;
        attachTrailingTable(op, table);
    }
}

// Row-identifier scan: a row count (64 bits in the newest layout, else 32
// bits widened with their sign) and the property group.
void read_ioa_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                 jdbcCorvaneAnchor& anchor) {
    unsigned int count = 0;
    in >> count;
    *inputs = count;
    const long rowCount = readWideValue(in, lengthWord == kIoaNewestLength);

    std::unique_ptr<Operator_Property> property(readOperatorProperties(in, anchor));
    if (property == nullptr) return;
    Operator_Cost* cost = property->getCost();
    *out = new IOA_OP(count, property.release(), cost, rowCount);
}

// Index ANDing: the input count, then the property group; no fixed
// arguments and no argument records.
void read_ixa_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    in >> *inputs;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    *out = new IXA_OP(*inputs, property, property->getCost());
}

// XANDOR: as the index ANDing.
void read_xandor_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor) {
    in >> *inputs;
    Operator_Property* property = readOperatorProperties(in, anchor);
    if (property == nullptr) return;
    *out = new XANDOR_OP(*inputs, property, property->getCost());
}
