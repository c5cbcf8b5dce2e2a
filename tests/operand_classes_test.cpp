// Operand classes: the referenced-index cursor of a table, table copies that
// share their source's cells, and the records of tables (at full depth),
// columns, indexes and table functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/Operand.h"
#include "model/PlanOwner.h"
#include "model/StatRecords.h"
#include "support/FlatReader.h"
#include "support/Utf8CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Decodes a record: little-endian integers, texts as a length 2n and n UCS-2
// units, most significant byte first (ASCII expected). A read past the end
// sets overrun() and yields zeros.
using Reader = snap::FlatReader;

// Copies the object's serialized record, its buffer up to getLength, for byte-for-byte comparison.
Bytes recordOf(const QLData& d) {
    const auto* p = reinterpret_cast<const unsigned char*>(d.getBuffer());
    return Bytes(p, p + d.getLength());
}

// Builds statistics, indexes and columns; every object that no other object
// owns is adopted by the fixture's owner.
class Operands : public ::testing::Test {
protected:
    // Builds table statistics with card 1000 and two columns. The same time string serves as both
    // the create and stats time, and one tablespace name fills all three tablespace fields.
    static RefTableStat* newTableStat(const char* name, const char* creator) {
        DString n(name), c(creator), t("2024-01-02-03.04.05.000006"), ts("TS1");
        return new RefTableStat({.tableName = &n,
                                 .tableCreator = &c,
                                 .colcount = 2,
                                 .npages = 10,
                                 .fpages = 11,
                                 .card = 1000,
                                 .overflow = 0,
                                 .width = 40,
                                 .createTime = &t,
                                 .statsTime = &t,
                                 .tablespace = &ts,
                                 .indexTablespace = &ts,
                                 .longTablespace = &ts,
                                 .defaultStatsFlag = 0,
                                 .tableByte2 = '0',
                                 .activeBlocks = 0,
                                 .tableValue1 = 0,
                                 .tableValue2 = 0,
                                 .tableDouble1 = 0.5,
                                 .tableDouble2 = 0.25,
                                 .tableShort1 = -1,
                                 .tableText1 = nullptr});
    }

    Referenced_Table* newTable(const char* name = "T1", const char* creator = "ADMIN") {
        // The table is adopted by the fixture's owner, so the test body never deletes it.
        return owner.adopt(new Referenced_Table(0, newTableStat(name, creator)));
    }

    // Each index carries one pair, (1, 2), in its first pair list and no second list. The
    // referenced argument becomes the 0 or 1 flag that the referenced-index cursor tests.
    Explained_Index* newIndex(Referenced_Table* table, const char* name, bool referenced) {
        DString n(name), c("ADMIN");
        auto* pairs = new QLSequence;
        addPairToList(pairs, 1, 2);
        return owner.adopt(
            new Explained_Index({.indexName = &n,
                                 .indexCreator = &c,
                                 .uniqueRule = 'U',
                                 .a4 = 1,
                                 .a5 = 2,
                                 .a6 = 3,
                                 .a7 = 4,
                                 .a8 = 5,
                                 .a9 = 6,
                                 .createTime = DString("c"),
                                 .statsTime = DString("s"),
                                 .convertedUnique = 0,
                                 .a13 = 13,
                                 .a14 = 14,
                                 .a15 = 15,
                                 .a16 = 16,
                                 .a17 = 0.1,
                                 .a18 = 0.2,
                                 .a19 = 0.3,
                                 .a20 = 0.4,
                                 .a21 = 0.5,
                                 .a22 = 0.6,
                                 .a23 = 23,
                                 .a24 = 24,
                                 .a25 = 25,
                                 .a26 = 26,
                                 .a27 = 0.7,
                                 .a28 = 0.8,
                                 .a29 = 0.9,
                                 .firstPairs = pairs,
                                 .secondPairs = nullptr,
                                 .table = table,
                                 .a33 = 1,
                                 .referenced = static_cast<unsigned char>(referenced ? 1 : 0)}));
    }

    // A table whose index list has one index per flag, named A, B, C, ...
    Referenced_Table* tableWithIndexes(const std::vector<bool>& referenced) {
        Referenced_Table* table = newTable();
        // The one-letter name is bumped after each index, giving A, B, C in the order the indexes
        // are added, which is also the order the cursor visits.
        char name[2] = {'A', '\0'};
        for (bool r : referenced) {
            table->addIndex(newIndex(table, name, r));
            ++name[0];
        }
        return table;
    }

    ReferencedColumn* newColumn(Referenced_Table* table, const char* name, int values) {
        DString n(name), schema("BASICS"), type("INTEGER"), high("99"), low("1");
        // The column statistics give colcard 500, type INTEGER, and 99 and 1 as the second-highest
        // and second-lowest keys. ColumnReadsThroughToStatisticsAndTable reads these back through
        // the column.
        auto* stat = new RefColumnStat({.name = &n,
                                        .colno = 1,
                                        .statsAvailable = 1,
                                        .typeSchema = &schema,
                                        .typeName = &type,
                                        .length = 4,
                                        .scale = 0,
                                        .avgcollen = 4,
                                        .nmostfreq = 10,
                                        .nquantiles = 20,
                                        .partitionKeySeq = 0,
                                        .colcard = 500,
                                        .high2key = &high,
                                        .low2key = &low,
                                        .subCount = 0,
                                        .subDelimitedLength = 0});
        auto* distributions = new QLSequence;
        // Adds one distribution entry per requested value. The column record later writes one
        // sub-record for each of them, after their count.
        for (int i = 0; i < values; ++i) {
            distributions->add(new ReferencedColumnDistribution('F', i, DString("v"), 7 + i));
        }
        return owner.adopt(new ReferencedColumn(stat, distributions, table));
    }

    static std::string nameOf(const Explained_Index* index) {
        // Maps a null index to the string "null", so absent indexes show up in vector comparisons.
        return index == nullptr ? "null" : index->getIndexName().contents();
    }

    // Frees every adopted object when the fixture is torn down.
    PlanOwner owner;
};

// ---- The referenced-index cursor -------------------------------------------------

struct CursorCase {
    const char* label;
    std::vector<bool> referenced;  // index list A, B, C, ...
    std::vector<std::string> taken;  // what successive ReferencedIndex constructions hold
};

TEST_F(Operands, SuccessiveReferencedIndexesFollowTheCursor) {
    // Each constructed ReferencedIndex takes the next referenced index of its table. With A and B,
    // it wraps straight from B to A. With an unreferenced C after B, one construction gets null
    // before the wrap. With nothing referenced, or no indexes at all, every construction gets
    // null.
    const CursorCase cases[] = {
        {"A, B: restart after the end", {true, true}, {"A", "B", "A", "B"}},
        {"A, B, C unreferenced: null, then restart", {true, true, false}, {"A", "B", "null", "A"}},
        {"only B referenced", {false, true}, {"B", "B"}},
        {"A and C referenced", {true, false, true}, {"A", "C", "A"}},
        {"none referenced", {false, false}, {"null", "null"}},
        {"no indexes", {}, {"null", "null"}},
    };
    for (const CursorCase& k : cases) {
        SCOPED_TRACE(k.label);
        Referenced_Table* table = tableWithIndexes(k.referenced);
        std::vector<std::string> taken;
        for (std::size_t i = 0; i < k.taken.size(); ++i) {
            // A new node is built on each pass; constructing it is what moves the table's cursor.
            ReferencedIndex node(1, table);
            taken.push_back(nameOf(node.getExplainedIndex()));
        }
        EXPECT_EQ(taken, k.taken);
    }
}

TEST_F(Operands, NextReferencedIndexDoesNotRestart) {
    Referenced_Table* table = tableWithIndexes({true, false, true});
    // getReferencedIndex starts again at the first referenced index, A. getNextReferencedIndex
    // skips the unreferenced B to reach C, then stays null after the end rather than wrapping.
    EXPECT_EQ(nameOf(table->getReferencedIndex()), "A");
    EXPECT_EQ(nameOf(table->getNextReferencedIndex()), "C");
    EXPECT_EQ(nameOf(table->getNextReferencedIndex()), "null");
    EXPECT_EQ(nameOf(table->getNextReferencedIndex()), "null");
    EXPECT_EQ(nameOf(table->getReferencedIndex()), "A");
}

TEST_F(Operands, TableRecordLeavesTheCursorToRestart) {
    Referenced_Table* table = tableWithIndexes({true, true});
    EXPECT_EQ(nameOf(table->getReferencedIndex()), "A");
    // Building the table's record walks its index list, yet the next getReferencedIndex call still
    // starts from A.
    table->createFlatDetails();
    EXPECT_EQ(nameOf(table->getReferencedIndex()), "A");
}

// ---- Table copies ----------------------------------------------------------------------

TEST_F(Operands, CopySharesCellsAndStartsItsCursorAtTheHead) {
    Referenced_Table* source = tableWithIndexes({true, true});
    ReferencedColumn* column = newColumn(source, "C1", 1);
    source->addReferencedColumn(column);
    EXPECT_EQ(nameOf(source->getReferencedIndex()), "A");

    // The copy gets its own statistics object with the same values. It points at the same first
    // index and column cells as the source, but through its own column set.
    auto copy = std::make_unique<Referenced_Table>(*source);
    EXPECT_EQ(copy->getNodeType(), 'T');
    EXPECT_STREQ(copy->getName().contents(), "T1");
    EXPECT_STREQ(copy->getCreator().contents(), "ADMIN");
    EXPECT_NE(copy->getStatistics(), source->getStatistics());
    EXPECT_EQ(copy->getExplainedCard(), 1000);
    EXPECT_EQ(copy->getExplainedIndexSet().head, source->getExplainedIndexSet().head);
    EXPECT_EQ(copy->getRefColumnSet()->head, source->getRefColumnSet()->head);
    EXPECT_NE(copy->getRefColumnSet(), source->getRefColumnSet());
    EXPECT_EQ(nameOf(copy->getReferencedIndex()), "A") << "the copy's cursor starts at the head";
    EXPECT_EQ(nameOf(source->getReferencedIndex()), "B") << "the source's cursor is its own";

    // Both records carry the same columns and indexes.
    copy->createFlatDetails();
    source->createFlatDetails();
    Bytes a = recordOf(*copy), b = recordOf(*source);
    // Sizes are checked first, so a length mismatch stops the test before the byte comparison.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a, b);
}

// Released in either order, copies of copies included, each cell is freed
// exactly once (the sanitizer build reports double frees, use after free
// and leaks).
TEST_F(Operands, CopiesReleaseWithoutDoubleFreeInEitherOrder) {
    // Both deletion orders are tried, so the shared cells are released correctly whether the
    // source or its copies go first.
    for (bool sourceFirst : {false, true}) {
        SCOPED_TRACE(sourceFirst ? "source first" : "copy first");
        // These tables are created with new and deleted by hand, not adopted, because the test
        // itself chooses the order in which they are deleted.
        auto* source = new Referenced_Table(0, newTableStat("T2", "S"));
        source->addIndex(newIndex(source, "A", true));
        source->addReferencedColumn(newColumn(source, "C1", 2));
        auto* copy = new Referenced_Table(*source);
        auto* copyOfCopy = new Referenced_Table(*copy);
        EXPECT_TRUE(copy->sharesIndexCells());
        EXPECT_TRUE(copyOfCopy->sharesColumnCells());
        if (sourceFirst) {
            delete source;
            delete copy;
            delete copyOfCopy;
        } else {
            delete copyOfCopy;
            delete copy;
            delete source;
        }
    }
}

TEST_F(Operands, CopyGivenANewIndexTakesCellsOfItsOwn) {
    Referenced_Table* source = tableWithIndexes({true, true});
    source->addReferencedColumn(newColumn(source, "C1", 0));
    auto copy = std::make_unique<Referenced_Table>(*source);
    EXPECT_EQ(nameOf(copy->getReferencedIndex()), "A");  // cursor on B

    // Adding to the copy gives it cells of its own. The next expectations show its lists growing
    // to 3 indexes and 2 columns, while its cursor stays on B.
    copy->addIndex(newIndex(copy.get(), "X", true));
    copy->addReferencedColumn(newColumn(copy.get(), "C2", 0));
    EXPECT_FALSE(copy->sharesIndexCells());
    EXPECT_FALSE(copy->sharesColumnCells());
    EXPECT_EQ(copy->getExplainedIndexSet().count, 3);
    EXPECT_EQ(copy->getRefColumnSet()->count, 2);
    EXPECT_EQ(nameOf(copy->getReferencedIndex()), "B") << "the cursor keeps its place";
    EXPECT_EQ(nameOf(copy->getReferencedIndex()), "X");

    // The source's list is not extended through the shared tail.
    EXPECT_EQ(source->getExplainedIndexSet().count, 2);
    EXPECT_EQ(source->getRefColumnSet()->count, 1);
    std::vector<std::string> seen;
    // Walks the source's referenced indexes from the start until null. Only A and B appear, so X
    // went only into the copy's list.
    for (Explained_Index* i = source->getReferencedIndex(); i != nullptr;
         i = source->getNextReferencedIndex()) {
        seen.push_back(nameOf(i));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
}

// ---- Records ------------------------------------------------------------------------

TEST_F(Operands, TableRecordAtFullDepth) {
    // The name and creator carry leading and trailing blanks, so the record shows that they are
    // stripped.
    Referenced_Table* table = newTable("T1  ", " ADMIN ");
    ReferencedColumn* c1 = newColumn(table, "C1", 2);
    ReferencedColumn* c2 = newColumn(table, "C2", 0);
    table->addReferencedColumn(c1);
    table->addReferencedColumn(c2);
    Explained_Index* a = newIndex(table, "A", true);
    Explained_Index* b = newIndex(table, "B", false);  // not used by the plan, still carried
    table->addIndex(a);
    table->addIndex(b);
    table->setNodeId(4);

    const int total = table->createFlatDetails();
    ASSERT_EQ(total, table->getLength());
    Reader r(table->getBuffer(), total);
    // The record opens with the length of what follows (total − 4), the type byte 'T' and the node
    // id 4. The second-to-last u32 before the statistics is the child count, which is 1 and
    // followed by the child's id in IndexNodeListsItsTableAsChild.
    EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(total - 4));
    EXPECT_EQ(r.byte(), 'T');
    EXPECT_EQ(r.u32(), 4u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.text(), "T1") << "blanks stripped";
    EXPECT_EQ(r.u32(), 0u);
    // The statistics sub-record has the length of the statistics' own record minus its 4-byte
    // prefix.
    EXPECT_EQ(r.subRecordLength(), static_cast<std::uint32_t>(table->getStatistics()->getFlatLength() - 4));

    // The column section is a byte total followed by each column's record, back to back, in the
    // order the columns were added.
    const std::uint32_t columnBytes = r.u32();
    EXPECT_EQ(columnBytes, static_cast<std::uint32_t>(c1->getLength() + c2->getLength()));
    EXPECT_EQ(r.bytes(c1->getLength()), recordOf(*c1));
    EXPECT_EQ(r.bytes(c2->getLength()), recordOf(*c2));

    // The index section is laid out the same way and includes the unreferenced index B.
    const std::uint32_t indexBytes = r.u32();
    EXPECT_EQ(indexBytes, static_cast<std::uint32_t>(a->getLength() + b->getLength()));
    EXPECT_EQ(r.bytes(a->getLength()), recordOf(*a));
    EXPECT_EQ(r.bytes(b->getLength()), recordOf(*b));
    // Four zero bytes end the record, and the reader must then be exactly at the total length.
    EXPECT_EQ(r.bytes(4), Bytes(4, 0));
    EXPECT_EQ(r.position(), total);
    EXPECT_FALSE(r.overrun());

    // The column records themselves: statistics, value count, values.
    Reader col(c1->getBuffer(), c1->getLength());
    // A column record is its length prefix, a statistics sub-record, the count of values (2), and
    // one sub-record per value.
    EXPECT_EQ(col.u32(), static_cast<std::uint32_t>(c1->getLength() - 4));
    col.subRecord();
    EXPECT_EQ(col.u32(), 2u);
    col.subRecord();
    col.subRecord();
    EXPECT_EQ(col.position(), c1->getLength());
    Reader empty(c2->getBuffer(), c2->getLength());
    empty.u32();
    empty.subRecord();
    EXPECT_EQ(empty.u32(), 0u);
    EXPECT_EQ(empty.position(), c2->getLength()) << "a column without values ends at its count";
}

TEST_F(Operands, TableWithoutColumnsOrIndexes) {
    Referenced_Table* table = newTable();
    // With no columns and no indexes, both section totals are 0, and the record still ends with
    // its four zero bytes.
    const int total = table->createFlatDetails();
    Reader r(table->getBuffer(), total);
    r.u32();
    r.byte();
    r.u32();
    r.u32();
    r.text();
    r.u32();
    r.subRecord();
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.bytes(4), Bytes(4, 0));
    EXPECT_EQ(r.position(), total);
    EXPECT_FALSE(r.overrun());
}

// Without statistics a table has empty names and writes all-zero statistics,
// so the record keeps its layout.
TEST_F(Operands, TableWithoutStatisticsStaysWellFormed) {
    // With null statistics, the name is empty and the default-statistics flag reads 0. The record
    // keeps the same layout with an empty name text.
    Referenced_Table table(0, nullptr);
    EXPECT_TRUE(table.getName().isEmpty());
    EXPECT_EQ(table.wereDefaultStatsUsed(), 0u);
    const int total = table.createFlatDetails();
    Reader r(table.getBuffer(), total);
    EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(total - 4));
    r.byte();
    r.u32();
    r.u32();
    EXPECT_EQ(r.text(), "");
    r.u32();
    r.subRecord();
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.bytes(4), Bytes(4, 0));
    EXPECT_EQ(r.position(), total);
    EXPECT_FALSE(r.overrun());
}

TEST_F(Operands, IndexNodeRecords) {
    Referenced_Table* table = tableWithIndexes({true});
    Referenced_Table* noUsedIndexes = tableWithIndexes({false});
    struct Case {
        const char* label;
        std::unique_ptr<ReferencedIndex> node;
        std::string name, tableName, creator;
    };
    Case cases[] = {
        {"with an index", std::make_unique<ReferencedIndex>(1, table), "A", "T1", "ADMIN"},
        {"null index", std::make_unique<ReferencedIndex>(1, static_cast<Explained_Index*>(nullptr)),
         "", "", ""},
        {"table without referenced indexes", std::make_unique<ReferencedIndex>(1, noUsedIndexes),
         "", "", ""},
        {"null table",
         std::make_unique<ReferencedIndex>(1, static_cast<Referenced_Table*>(nullptr)), "", "", ""},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.label);
        ReferencedIndex& node = *k.node;
        EXPECT_EQ(node.getNodeType(), 'I');
        EXPECT_EQ(std::string(node.getName().contents()), k.name);
        node.setNodeId(3);
        const int total = node.createFlatDetails();
        // The fixed part is 21 bytes: length 4 + type 1 + id 4 + zero u32 4 + child count 4 +
        // trailing zeros 4. Each of the three texts adds 4 bytes plus 2 per character. With A, T1
        // and ADMIN that is 21 + 12 + 2 × 8 = 49 bytes.
        EXPECT_EQ(total, static_cast<int>(21 + 12 + 2 * (k.name.size() + k.tableName.size() +
                                                         k.creator.size())));
        Reader r(node.getBuffer(), total);
        EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(total - 4));
        EXPECT_EQ(r.byte(), 'I');
        EXPECT_EQ(r.u32(), 3u);
        EXPECT_EQ(r.u32(), 0u);
        EXPECT_EQ(r.text(), k.name);
        EXPECT_EQ(r.u32(), 0u);
        EXPECT_EQ(r.text(), k.tableName);
        EXPECT_EQ(r.text(), k.creator);
        EXPECT_EQ(r.bytes(4), Bytes(4, 0));
        EXPECT_EQ(r.position(), total);
        EXPECT_FALSE(r.overrun());
    }
}

TEST_F(Operands, IndexNodeListsItsTableAsChild) {
    Referenced_Table* table = tableWithIndexes({true});
    table->setNodeId(8);
    ReferencedIndex node(1, table);
    // With the table as its child, the record's child count becomes 1, followed by the table's
    // node id, 8.
    node.addChild(table);
    const int total = node.createFlatDetails();
    Reader r(node.getBuffer(), total);
    r.u32();
    r.byte();
    r.u32();
    r.u32();
    EXPECT_EQ(r.text(), "A");
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.u32(), 8u);
    EXPECT_EQ(r.text(), "T1");
    EXPECT_EQ(r.text(), "ADMIN");
    EXPECT_EQ(r.bytes(4), Bytes(4, 0));
    EXPECT_EQ(r.position(), total);
}

TEST_F(Operands, TableFunctionRecordWritesNameThenSchema) {
    // The constructor takes the schema first, then the name. The record writes the name F1 twice
    // and then the schema.
    Referenced_TFunction function(0, DString("MATHFN"), DString("F1"));
    EXPECT_EQ(function.getNodeType(), 'F');
    const int total = function.createFlatDetails();
    Reader r(function.getBuffer(), total);
    EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(total - 4));
    EXPECT_EQ(r.byte(), 'F');
    r.u32();
    r.u32();
    EXPECT_EQ(r.text(), "F1");
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.text(), "F1");
    EXPECT_EQ(r.text(), "MATHFN");
    EXPECT_EQ(r.bytes(4), Bytes(4, 0));
    EXPECT_EQ(r.position(), total);
}

TEST_F(Operands, KindsOfOperands) {
    Referenced_Table* table = newTable();
    ReferencedIndex index(1, table);
    Referenced_TFunction function(0, DString("S"), DString("F"));
    struct Case {
        const char* label;
        Operand* operand;
        bool tableStatistics, indexStatistics;
    };
    // No kind of operand shows details, and each shows statistics. Only the table shows table
    // statistics, and only the index shows index statistics.
    const Case cases[] = {
        {"table", table, true, false},
        {"index", &index, false, true},
        {"table function", &function, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_FALSE(k.operand->canShowDetails());
        EXPECT_TRUE(k.operand->canShowStatistics());
        EXPECT_EQ(k.operand->canShowTableStatistics(), k.tableStatistics);
        EXPECT_EQ(k.operand->canShowIndexStatistics(), k.indexStatistics);
    }
}

TEST_F(Operands, ColumnReadsThroughToStatisticsAndTable) {
    Referenced_Table* table = newTable();
    ReferencedColumn* column = newColumn(table, "C9", 0);
    // The column answers its name, colcard, high key and type from its statistics, and its table
    // name and creator from the table it was built with.
    EXPECT_STREQ(column->getColumnName().contents(), "C9");
    EXPECT_STREQ(column->getTableName().contents(), "T1");
    EXPECT_STREQ(column->getTableCreator().contents(), "ADMIN");
    EXPECT_EQ(column->getExplainedColcard(), 500);
    EXPECT_STREQ(column->getExplainedHigh2key(), "99");
    EXPECT_STREQ(column->getExplainedTypeName().contents(), "INTEGER");
}

}  // namespace
