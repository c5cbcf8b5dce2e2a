// Operands of a plan: the tables, indexes and table functions that operators
// read, as graph nodes, and the columns of a table.
#pragma once

#include "flat/QLData.h"
#include "graph/QLxNode.h"
#include "model/QLSequence.h"
#include "platform/DString.h"

class Explained_Index;
class RefColumnStat;
class RefTableStat;
class ReferencedColumn;

class Operand : public QLxNode {
public:
    Operand(unsigned int xnumChildren, char type);
    // Copies the node part (a node without inputs), the type and popupId.
    Operand(const Operand& other);
    ~Operand() override = default;

    unsigned int getPopupId() override { return popupId; }
    bool canShowDetails() override { return false; }
    bool canShowStatistics() override { return true; }

    virtual bool canShowTableStatistics() const = 0;
    virtual bool canShowIndexStatistics() const = 0;
    virtual void getCurrentStatistics() {}

protected:
    unsigned int popupId = 0;
};

// A table read by the plan, with its statistics, columns and indexes.
//
// Owns its RefTableStat, the cells of its index list and its column
// sequence object with its cells; never the indexes or columns themselves.
//
// A copy (made by the operator walk to repeat a table below a fetch) lists
// the same index and column cells as its source and gets its own copy of
// the statistics. The source keeps owning the shared cells: the copy only
// detaches from them when destroyed, so a plan releases each cell once,
// whichever of the two goes first. A copy that is given a new index or
// column first takes private cells of its own, so the source's list is
// never extended by a copy.
class Referenced_Table : public Operand {
public:
    // Takes ownership of statistics (null: no statistics, empty names); the
    // name and creator come from it with surrounding blanks stripped.
    Referenced_Table(unsigned int xnumChildren, RefTableStat* tableStatistics);
    Referenced_Table(const Referenced_Table& other);
    ~Referenced_Table() override;

    // Table record: U32 total - 4 | node part | table statistics | U32 column
    // bytes | column records | U32 index bytes | index records | 4 zero bytes.
    // Builds the records of every column and index on the way; leaves the
    // index cursor at the end of the list (null).
    int createFlatDetails() override;

    const DString& getName() const override { return name; }
    const DString& getCreator() const { return creator; }
    bool canShowTableStatistics() const override { return true; }
    bool canShowIndexStatistics() const override { return false; }

    void addIndex(Explained_Index* index);
    void addReferencedColumn(ReferencedColumn* column);
    // A view of the index list sharing its cells: never clear it.
    QLSequence getExplainedIndexSet() const { return indexes; }
    QLSequence* getRefColumnSet() const { return columns; }
    RefTableStat* getStatistics() const { return statistics; }
    // True for a copy that still lists its source's cells.
    bool sharesIndexCells() const { return sharesIndexCells_; }
    bool sharesColumnCells() const { return sharesColumnCells_; }

    // The next index that the plan uses, from the index cursor: a cursor
    // that is null or on a cell without payload restarts at the head. The
    // cursor moves past the index found, or off the list when none is left
    // (then null is returned and the next call starts over).
    Explained_Index* getReferencedIndex();
    // The same without the restart: null once the cursor is off the list.
    Explained_Index* getNextReferencedIndex();

    // Read through to the statistics; 0 or empty without them.
    unsigned int wereDefaultStatsUsed() const;
    const char* getExplainedStatstime() const;
    const char* getExplainedCreateTime() const;
    DString getExplainedLong() const;
    DString getExplainedIndexTablespace() const;
    DString getExplainedTablespace() const;
    int getExplainedWidth() const;
    int getExplainedColcount() const;
    long getExplainedOverflow() const;
    long getExplainedCard() const;
    long getExplainedFpages() const;
    long getExplainedNpages() const;

private:
    Explained_Index* findReferencedIndex();
    void ownIndexCells();
    void ownColumnCells();

    DString name;
    DString creator;
    QLSequence indexes;
    QLElement* indexCursor = nullptr;
    RefTableStat* statistics;
    QLSequence* columns;
    int value = 0;
    bool sharesIndexCells_ = false;
    bool sharesColumnCells_ = false;
};

// An index used by the plan. Does not own its Explained_Index.
class ReferencedIndex : public Operand {
public:
    ReferencedIndex(unsigned int xnumChildren, Explained_Index* explainedIndex);
    // Takes the table's next referenced index (getReferencedIndex()); null
    // when the table has none left or table is null.
    ReferencedIndex(unsigned int xnumChildren, Referenced_Table* table);
    ~ReferencedIndex() override = default;

    // U32 total - 4 | node part (name: the index's name) | the index's table
    // name | the table's creator | 4 zero bytes. Without an index the three
    // texts are empty.
    int createFlatDetails() override;

    // The index's name; empty without an index.
    const DString& getName() const override;
    Explained_Index* getExplainedIndex() const { return index; }
    bool canShowTableStatistics() const override { return false; }
    bool canShowIndexStatistics() const override { return true; }

private:
    Explained_Index* index;
    DString emptyText;
};

// A table function read by a table scan.
class Referenced_TFunction : public Operand {
public:
    Referenced_TFunction(unsigned int xnumChildren, DString functionSchema, DString functionName);
    ~Referenced_TFunction() override = default;

    // U32 total - 4 | node part | name | schema | 4 zero bytes.
    int createFlatDetails() override;

    const DString& getName() const override { return name; }
    const DString& getSchema() const { return schema; }
    bool canShowTableStatistics() const override { return false; }
    bool canShowIndexStatistics() const override { return false; }

private:
    DString name;
    DString schema;
};

// A column of a table, with its statistics and distribution values. Not a
// graph node: its record is carried inside its table's record.
//
// Owns what it is given except the table: its RefColumnStat and its
// distributions sequence object with the cells and the
// ReferencedColumnDistribution entries in them.
class ReferencedColumn : public QLData {
public:
    ReferencedColumn(RefColumnStat* columnStatistics, QLSequence* values,
                     Referenced_Table* columnTable);
    ~ReferencedColumn() override;

    // U32 total - 4 | column statistics | U32 value count | one distribution
    // sub-record per value.
    int createFlatDetails() override;

    QLSequence* getRefColDistSeq() const { return distributions; }
    RefColumnStat* getStatistics() const { return statistics; }
    Referenced_Table* getTable() const { return table; }

    // Read through to the statistics and the table; 0 or empty without them.
    DString getColumnName() const;
    DString getTableName() const;
    DString getTableCreator() const;
    unsigned short getExplainedColno() const;
    long getExplainedColcard() const;
    const char* getExplainedHigh2key() const;
    const char* getExplainedLow2key() const;
    int getExplainedAvgcollen() const;
    int getExplainedNmostfreq() const;
    int getExplainedNquantiles() const;
    short getExplainedPartitionKeySeq() const;
    DString getExplainedTypeSchema() const;
    DString getExplainedTypeName() const;
    int getExplainedLength() const;
    short getExplainedScale() const;

private:
    QLSequence* distributions;
    RefColumnStat* statistics;
    Referenced_Table* table;
};
