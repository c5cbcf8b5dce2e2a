// Operands of a plan: tables, indexes, table functions, and table columns.
#include "model/Operand.h"

#include <cstdint>
#include <utility>

#include "model/Operator.h"
#include "model/StatRecords.h"

namespace {

// Statistics written in place of missing ones, so that a record keeps its
// layout: every number 0 and every text empty.
RefTableStat emptyTableStat() { return RefTableStat({}); }

// Column counterpart of emptyTableStat: a zeroed column record used when a column has no
// statistics.
RefColumnStat emptyColumnStat() { return RefColumnStat({}); }

// The next cell of seq after cell, or null at seq's own tail.
QLElement* nextIn(const QLSequence& seq, QLElement* cell) {
    // Stops at the tail instead of following next, because a tail's next need not be null when the
    // cells are shared with another sequence.
    return cell == seq.tail ? nullptr : cell->next;
}

// Gives seq private cells listing the same payloads, in order, and returns the
// new cell that stands where `mark` stood (null when mark is not among them).
QLElement* takePrivateCells(QLSequence& seq, const QLElement* mark) {
    // Takes at most seq.count cells, stopping at the tail, and adds the same payload pointers to
    // new cells. For example, with cells A, B, C and mark at B, fresh gets A', B', C' and B' is
    // returned.
    QLSequence fresh;
    QLElement* newMark = nullptr;
    std::int64_t seen = 0;
    for (QLElement* cell = seq.head; cell != nullptr && seen < seq.count; ++seen) {
        fresh.add(cell->payload);
        if (cell == mark) newMark = fresh.tail;
        cell = nextIn(seq, cell);
    }
    // The old cells are neither freed nor changed here; the sequence they were copied from still
    // holds them.
    seq = fresh;  // the shared cells stay with their owner
    return newMark;
}

}  // namespace

// ---- Operand -------------------------------------------------------------------

Operand::Operand(unsigned int xnumChildren, char type) : QLxNode(xnumChildren) {
    // nodeType is a base member, so it is set in the body once QLxNode is built; 'T', 'I' and 'F'
    // are the values the subclasses here pass.
    nodeType = type;
}

// Copies keep the node type and popupId along with the QLxNode part.
Operand::Operand(const Operand& other) : QLxNode(other), popupId(other.popupId) {
    nodeType = other.nodeType;
}

// ---- Referenced_Table ------------------------------------------------------------

Referenced_Table::Referenced_Table(unsigned int xnumChildren, RefTableStat* tableStatistics)
    : Operand(xnumChildren, 'T'), statistics(tableStatistics), columns(new QLSequence) {
    // Name and creator are taken stripped from the statistics; with no statistics both keep their
    // default values.
    if (statistics != nullptr) {
        name = statistics->getTableName().strip();
        creator = statistics->getTableCreator().strip();
    }
}

// The statistics are deep-copied, but indexes and the new columns sequence reuse the source's
// cells. Each flag is set only when the source list had a head, so an empty list starts out owned.
// The cursor restarts at the head.
Referenced_Table::Referenced_Table(const Referenced_Table& other)
    : Operand(other),
      name(other.name),
      creator(other.creator),
      indexes(other.indexes),
      statistics(other.statistics != nullptr ? new RefTableStat(*other.statistics) : nullptr),
      columns(new QLSequence(*other.columns)),
      value(other.value),
      sharesIndexCells_(other.indexes.head != nullptr),
      sharesColumnCells_(other.columns->head != nullptr) {
    indexCursor = indexes.head;
}

// Shared cells are only detached so the source table keeps them; owned cells are removed. The
// columns sequence object and the statistics always belong to this table.
Referenced_Table::~Referenced_Table() {
    if (sharesIndexCells_) {
        indexes.detach();
    } else {
        indexes.removeAll();
    }
    if (sharesColumnCells_) {
        columns->detach();
    } else {
        columns->removeAll();
    }
    delete columns;
    delete statistics;
}

// Copy-on-write before the first change: after this the index list has its own cells, and the
// cursor is remapped so iteration keeps its place.
void Referenced_Table::ownIndexCells() {
    if (!sharesIndexCells_) return;
    indexCursor = takePrivateCells(indexes, indexCursor);
    sharesIndexCells_ = false;
}

// The column list has no cursor, so there is no mark to remap.
void Referenced_Table::ownColumnCells() {
    if (!sharesColumnCells_) return;
    takePrivateCells(*columns, nullptr);
    sharesColumnCells_ = false;
}

// A null index is ignored, and the cells are made private first so the table this one was copied
// from is not changed.
void Referenced_Table::addIndex(Explained_Index* index) {
    if (index == nullptr) return;
    ownIndexCells();
    indexes.add(index);
}

// A null column is ignored; as with addIndex, the cells are copied before the first addition.
void Referenced_Table::addReferencedColumn(ReferencedColumn* column) {
    if (column == nullptr) return;
    ownColumnCells();
    columns->add(column);
}

// The cursor moves past each cell before that cell is checked, so the next call resumes after the
// index just returned. Null payloads and unreferenced indexes are skipped; at the end the cursor
// is null and null is returned.
Explained_Index* Referenced_Table::findReferencedIndex() {
    while (indexCursor != nullptr) {
        QLElement* cell = indexCursor;
        indexCursor = nextIn(indexes, cell);
        auto* index = static_cast<Explained_Index*>(cell->payload);
        if (index != nullptr && index->isReferenced()) return index;
    }
    return nullptr;
}

// Restarts from the head only when the cursor is null or on a cell without payload; otherwise it
// resumes where the last search left off.
Explained_Index* Referenced_Table::getReferencedIndex() {
    if (indexCursor == nullptr || indexCursor->payload == nullptr) indexCursor = indexes.head;
    return findReferencedIndex();
}

Explained_Index* Referenced_Table::getNextReferencedIndex() { return findReferencedIndex(); }

// Missing statistics are written as a zeroed record so the layout stays the same.
int Referenced_Table::createFlatDetails() {
    RefTableStat zeroStat = emptyTableStat();
    RefTableStat& stat = statistics != nullptr ? *statistics : zeroStat;

    // The records of the columns and indexes are built first: the table's
    // record carries their lengths before their bytes. Both lists are walked
    // up to their end or the first cell without payload.
    std::int64_t columnBytes = 0;
    for (QLElement* cell = columns->head; cell != nullptr && cell->payload != nullptr;
         cell = nextIn(*columns, cell)) {
        auto* column = static_cast<ReferencedColumn*>(cell->payload);
        column->createFlatDetails();
        columnBytes += column->getLength();
    }
    std::int64_t indexBytes = 0;
    // indexCursor is reused as the loop variable, so this call resets any iteration begun by
    // getReferencedIndex.
    for (indexCursor = indexes.head; indexCursor != nullptr && indexCursor->payload != nullptr;
         indexCursor = nextIn(indexes, indexCursor)) {
        auto* index = static_cast<Explained_Index*>(indexCursor->payload);
        index->createFlatDetails();
        indexBytes += index->getLength();
    }
    // Leaves the cursor null, so a later getReferencedIndex starts from the head.
    indexCursor = nullptr;

    // Layout: node part, statistics, column byte total, column records, index byte total, index
    // records, four zero bytes. For example, columns of 40 and 52 bytes put 92 before the column
    // records.
    return buildRecord([&](auto& s) {
        nodePart(s);
        s.sub(stat);
        s.u32(static_cast<std::uint32_t>(columnBytes));
        for (QLElement* cell = columns->head; cell != nullptr && cell->payload != nullptr;
             cell = nextIn(*columns, cell)) {
            s.record(*static_cast<const ReferencedColumn*>(cell->payload));
        }
        s.u32(static_cast<std::uint32_t>(indexBytes));
        // The index cursor walks the list and is left at its end (null).
        for (indexCursor = indexes.head; indexCursor != nullptr && indexCursor->payload != nullptr;
             indexCursor = nextIn(indexes, indexCursor)) {
            s.record(*static_cast<const Explained_Index*>(indexCursor->payload));
        }
        indexCursor = nullptr;
        s.zeros(4);  // the record's closing zero bytes
    });
}

// These getters return 0, an empty text or an empty DString when the table has no statistics, so
// callers need no null check.
unsigned int Referenced_Table::wereDefaultStatsUsed() const {
    return statistics != nullptr ? statistics->getDefaultStatsFlag() : 0;
}

const char* Referenced_Table::getExplainedStatstime() const {
    return statistics != nullptr ? statistics->getExplainedStatstime() : "";
}

const char* Referenced_Table::getExplainedCreateTime() const {
    return statistics != nullptr ? statistics->getExplainedCreateTime() : "";
}

DString Referenced_Table::getExplainedLong() const {
    return statistics != nullptr ? statistics->getExplainedLongTablespace() : DString();
}

DString Referenced_Table::getExplainedIndexTablespace() const {
    return statistics != nullptr ? statistics->getExplainedIndexTablespace() : DString();
}

DString Referenced_Table::getExplainedTablespace() const {
    return statistics != nullptr ? statistics->getExplainedTablespace() : DString();
}

int Referenced_Table::getExplainedWidth() const {
    return statistics != nullptr ? statistics->getExplainedWidth() : 0;
}

int Referenced_Table::getExplainedColcount() const {
    return statistics != nullptr ? statistics->getExplainedColcount() : 0;
}

long Referenced_Table::getExplainedOverflow() const {
    return statistics != nullptr ? statistics->getExplainedOverflow() : 0;
}

long Referenced_Table::getExplainedCard() const {
    return statistics != nullptr ? statistics->getExplainedCard() : 0;
}

long Referenced_Table::getExplainedFpages() const {
    return statistics != nullptr ? statistics->getExplainedFpages() : 0;
}

long Referenced_Table::getExplainedNpages() const {
    return statistics != nullptr ? statistics->getExplainedNpages() : 0;
}

// ---- ReferencedIndex ---------------------------------------------------------------

ReferencedIndex::ReferencedIndex(unsigned int xnumChildren, Explained_Index* explainedIndex)
    : Operand(xnumChildren, 'I'), index(explainedIndex) {}

// Takes the table's next referenced index through getReferencedIndex, which moves the table's
// cursor; a null table gives a null index.
ReferencedIndex::ReferencedIndex(unsigned int xnumChildren, Referenced_Table* table)
    : Operand(xnumChildren, 'I'), index(table != nullptr ? table->getReferencedIndex() : nullptr) {}

// Returns a reference to emptyText when there is no index, so callers never get a dangling
// reference.
const DString& ReferencedIndex::getName() const {
    return index != nullptr ? index->getIndexName() : emptyText;
}

// With no index, both texts are written empty, so the record keeps its layout.
int ReferencedIndex::createFlatDetails() {
    const DString tableName = index != nullptr ? index->getTableName() : DString();
    const DString tableCreator = index != nullptr ? index->getTableCreator() : DString();
    return buildRecord([&](auto& s) {
        nodePart(s);
        s.text(tableName);
        s.text(tableCreator);
        s.zeros(4);  // the record's closing zero bytes
    });
}

// ---- Referenced_TFunction ------------------------------------------------------------

Referenced_TFunction::Referenced_TFunction(unsigned int xnumChildren, DString functionSchema,
                                           DString functionName)
    : Operand(xnumChildren, 'F'),
      name(std::move(functionName)),
      schema(std::move(functionSchema)) {}

// The name is written before the schema, the reverse of the constructor's argument order.
int Referenced_TFunction::createFlatDetails() {
    return buildRecord([this](auto& s) {
        nodePart(s);
        s.text(name);
        s.text(schema);
        s.zeros(4);  // the record's closing zero bytes
    });
}

// ---- ReferencedColumn -------------------------------------------------------------------

ReferencedColumn::ReferencedColumn(RefColumnStat* columnStatistics, QLSequence* values,
                                   Referenced_Table* columnTable)
    : distributions(values), statistics(columnStatistics), table(columnTable) {}

// Each distribution payload is deleted before the cells are removed, then the sequence itself; the
// table pointer is not owned and is left alone.
ReferencedColumn::~ReferencedColumn() {
    if (distributions != nullptr) {
        qlflat::forEachPayload(*distributions, [](void* p) {
            delete static_cast<ReferencedColumnDistribution*>(p);
        });
        distributions->removeAll();
        delete distributions;
    }
    delete statistics;
}

// Unlike the operand records, a column record has no node part and no closing zero bytes: just the
// statistics, zeroed when missing, and the list of distributions.
int ReferencedColumn::createFlatDetails() {
    RefColumnStat zeroStat = emptyColumnStat();
    RefColumnStat& stat = statistics != nullptr ? *statistics : zeroStat;
    return buildRecord([&](auto& s) {
        s.sub(stat);
        qlflat::listOf<ReferencedColumnDistribution>(s, distributions);
    });
}

DString ReferencedColumn::getColumnName() const {
    return statistics != nullptr ? statistics->getColumnName() : DString();
}

// The table name and creator come from the owning table, not from the column statistics, and are
// empty when there is no table.
DString ReferencedColumn::getTableName() const {
    return table != nullptr ? table->getName() : DString();
}

DString ReferencedColumn::getTableCreator() const {
    return table != nullptr ? table->getCreator() : DString();
}

// As with the table getters, each column getter returns zero or an empty value when the column has
// no statistics.
unsigned short ReferencedColumn::getExplainedColno() const {
    return statistics != nullptr ? statistics->getExplainedColno() : 0;
}

long ReferencedColumn::getExplainedColcard() const {
    return statistics != nullptr ? statistics->getExplainedColcard() : 0;
}

const char* ReferencedColumn::getExplainedHigh2key() const {
    return statistics != nullptr ? statistics->getExplainedHigh2key() : "";
}

const char* ReferencedColumn::getExplainedLow2key() const {
    return statistics != nullptr ? statistics->getExplainedLow2key() : "";
}

int ReferencedColumn::getExplainedAvgcollen() const {
    return statistics != nullptr ? statistics->getExplainedAvgcollen() : 0;
}

int ReferencedColumn::getExplainedNmostfreq() const {
    return statistics != nullptr ? statistics->getExplainedNmostfreq() : 0;
}

int ReferencedColumn::getExplainedNquantiles() const {
    return statistics != nullptr ? statistics->getExplainedNquantiles() : 0;
}

short ReferencedColumn::getExplainedPartitionKeySeq() const {
    return statistics != nullptr ? statistics->getExplainedPartitionKeySeq() : 0;
}

DString ReferencedColumn::getExplainedTypeSchema() const {
    return statistics != nullptr ? statistics->getColumnTypeSchema() : DString();
}

DString ReferencedColumn::getExplainedTypeName() const {
    return statistics != nullptr ? statistics->getColumnTypeName() : DString();
}

int ReferencedColumn::getExplainedLength() const {
    return statistics != nullptr ? statistics->getExplainedColLength() : 0;
}

short ReferencedColumn::getExplainedScale() const {
    return statistics != nullptr ? statistics->getExplainedColScale() : 0;
}
