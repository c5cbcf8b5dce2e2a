/*
 * Holds statistics for tables, columns, column distributions and indexes and flattens them into
 * records. Each record's fields template lists its values in output order; getFlatDetailsLen sizes
 * that sub-record and caches the length, and writeFlatDetails or addFlatDetails writes it. Pair
 * lists are QLSequences of heap QLPair payloads, filled by addPairToList and freed, with their
 * cells and sequence, by deletePairList. IndexStat parses blank-separated text into such lists,
 * and a copied IndexStat shares its source's cells without owning them. CurIndex owns an IndexStat
 * and Explained_Index owns a CurIndex, and each answers zero or empty when it has none.
 */
#include "model/StatRecords.h"

#include <cstdlib>
#include <cstring>

#include "model/Operand.h"

namespace {

// Copies text into a fixed field of capacity + 1 bytes: at most capacity
// bytes, always followed by a terminating zero. Null is the empty text.
void copyFixed(char* field, std::size_t capacity, const DString* text) {
    // Zeroing all capacity + 1 bytes first supplies the terminator, even when the text fills the
    // field. With capacity 4 and text ABCDEF, ABCD is copied and byte 4 stays zero; a null text
    // leaves the field all zero.
    std::memset(field, 0, capacity + 1);
    if (text == nullptr) return;
    std::size_t n = text->length();
    if (n > capacity) n = capacity;
    std::memcpy(field, text->contents(), n);
}

// A null pointer becomes an empty DString, so constructors can take optional text arguments
// without checks.
DString copyOf(const DString* text) { return text != nullptr ? *text : DString(); }

// A pair list: the number of pairs, then both values of each pair. The
// pairs are the list's cells from its head, at most count of them.
template <class Sink>
void pairs(Sink& s, const QLSequence* list) {
    // The pairs must be counted first because the count is written before them. The walk stops at
    // a null link or after count cells, whichever comes first, so a chain of 5 cells with count 3
    // writes 3.
    std::uint32_t n = 0;
    if (list != nullptr) {
        for (const QLElement* cell = list->head; cell != nullptr && n < list->count;
             cell = cell->next)
            ++n;
    }
    s.u32(n);
    if (list == nullptr) return;
    const QLElement* cell = list->head;
    // This loop emits exactly the n pairs just announced. A null payload goes out as 0 and 0, so
    // the record keeps the length the count implies.
    for (std::uint32_t i = 0; i < n && cell != nullptr; ++i, cell = cell->next) {
        const QLPair* pair = static_cast<const QLPair*>(cell->payload);
        s.i64(pair != nullptr ? pair->first : 0L);
        s.i64(pair != nullptr ? pair->second : 0L);
    }
}

// The owning table's name and creator; empty without a table.
DString nameOfTable(const Referenced_Table* table) {
    return table != nullptr ? DString(table->getName()) : DString();
}

DString creatorOfTable(const Referenced_Table* table) {
    return table != nullptr ? DString(table->getCreator()) : DString();
}

}  // namespace

// ---- Pair lists ------------------------------------------------------------

void addPairToList(QLSequence* list, long first, long second) {
    // A null list is ignored. The new pair is reachable only through the list's cell, so only
    // deletePairList frees it.
    if (list == nullptr) return;
    QLPair* pair = new QLPair{first, second};
    list->add(pair);
}

// Precondition: the payloads are QLPair values from addPairToList, and the list owns its cells. A
// list that shares another's cells goes through IndexStat::releaseList's detach path instead.
// Payloads are freed first, then the cells, then the sequence object.
void deletePairList(QLSequence* list) {
    if (list == nullptr) return;
    for (QLElement* cell = list->head; cell != nullptr; cell = cell->next) {
        delete static_cast<QLPair*>(cell->payload);
        cell->payload = nullptr;
    }
    list->removeAll();
    delete list;
}

// ---- RefTableStat ------------------------------------------------------------

RefTableStat::RefTableStat(const Args& args)
    : defaultStatsFlag(args.defaultStatsFlag),
      colcount(args.colcount),
      tableName(copyOf(args.tableName)),
      tableCreator(copyOf(args.tableCreator)),
      tablespace(copyOf(args.tablespace)),
      indexTablespace(copyOf(args.indexTablespace)),
      longTablespace(copyOf(args.longTablespace)),
      npages(args.npages),
      fpages(args.fpages),
      card(args.card),
      overflow(args.overflow),
      width(args.width),
      tableByte2(args.tableByte2),
      activeBlocks(args.activeBlocks),
      tableValue1(args.tableValue1),
      tableValue2(args.tableValue2),
      tableDouble1(args.tableDouble1),
      tableDouble2(args.tableDouble2),
      tableShort1(args.tableShort1),
      tableText1(copyOf(args.tableText1)) {
    // The two times go into fixed character fields through copyFixed, cut to kTimeChars bytes and
    // zero-terminated; every other text is copied whole as a DString.
    copyFixed(createTime, kTimeChars, args.createTime);
    copyFixed(statsTime, kTimeChars, args.statsTime);
}

// The call order is the record layout: the names, the fixed times and the three tablespaces first,
// then the page and row counts, the flag, a single byte, the values and doubles, and a trailing
// text. Reordering a call changes the flattened record.
template <class Sink>
void RefTableStat::fields(Sink& s) const {
    s.text(tableName);
    s.text(tableCreator);
    s.text(createTime);
    s.text(statsTime);
    s.text(tablespace);
    s.text(indexTablespace);
    s.text(longTablespace);
    s.i64(npages);
    s.i64(fpages);
    s.i64(card);
    s.i32(colcount);
    s.i64(overflow);
    s.u32(defaultStatsFlag);
    s.byte(tableByte2);
    s.i64(activeBlocks);
    s.u32(tableValue1);
    s.i32(tableValue2);
    s.number(tableDouble1);
    s.number(tableDouble2);
    s.i32(tableShort1);
    s.text(tableText1);
}

// This is not const because it stores the computed size in flatLength as well as returning it.
int RefTableStat::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void RefTableStat::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

// Writes the same bytes as writeFlatDetails into target at position, which writeAt receives by
// reference.
void RefTableStat::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- RefColumnStat -----------------------------------------------------------

RefColumnStat::RefColumnStat(const Args& args)
    : statsAvailable(args.statsAvailable),
      name(copyOf(args.name)),
      colno(args.colno),
      typeSchema(copyOf(args.typeSchema)),
      typeName(copyOf(args.typeName)),
      length(args.length),
      scale(args.scale),
      colcard(args.colcard),
      avgcollen(args.avgcollen),
      nmostfreq(args.nmostfreq),
      nquantiles(args.nquantiles),
      partitionKeySeq(args.partitionKeySeq),
      subCount(args.subCount),
      subDelimitedLength(args.subDelimitedLength) {
    // high2key and low2key are held in fixed fields of kKeyChars plus one bytes, unlike the other
    // texts.
    copyFixed(high2key, kKeyChars, args.high2key);
    copyFixed(low2key, kKeyChars, args.low2key);
}

// The column record layout: name, cardinality and number, the two type names, sizes and counts,
// the two fixed key fields, then the partition and sub-element values.
template <class Sink>
void RefColumnStat::fields(Sink& s) const {
    s.text(name);
    s.i64(colcard);
    s.u32(colno);
    s.text(typeSchema);
    s.text(typeName);
    s.i32(length);
    s.i32(scale);
    s.i32(avgcollen);
    s.i32(nmostfreq);
    s.i32(nquantiles);
    s.text(high2key);
    s.text(low2key);
    s.i32(partitionKeySeq);
    s.i32(subCount);
    s.i32(subDelimitedLength);
}

int RefColumnStat::getFlatDetailsLen() {
    flatLength = qlflat::subRecordSize(*this);
    return flatLength;
}

void RefColumnStat::writeFlatDetails(qlflat::FieldWriter& out) const { out.subRecord(*this); }

void RefColumnStat::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- ReferencedColumnDistribution ------------------------------------------

ReferencedColumnDistribution::ReferencedColumnDistribution(unsigned char kind, int number,
                                                           const DString& value, long count,
                                                           int flatLength)
    : kind_(kind), number_(number), value_(value), count_(count), flatLength_(flatLength) {}

// Only kind, count and value are flattened, in that order.
template <class Sink>
void ReferencedColumnDistribution::fields(Sink& s) const {
    s.byte(kind_);
    s.i64(count_);
    s.text(value_);
}

// Replaces the flat length given to the constructor with the size computed from fields; the
// constructor's value lasts only until this is called.
int ReferencedColumnDistribution::getFlatDetailsLen() {
    flatLength_ = qlflat::subRecordSize(*this);
    return flatLength_;
}

void ReferencedColumnDistribution::writeFlatDetails(qlflat::FieldWriter& out) const {
    out.subRecord(*this);
}

void ReferencedColumnDistribution::addFlatDetails(QLData& target, int& position) const {
    target.writeAt(position, [this](qlflat::FieldWriter& out) { writeFlatDetails(out); });
}

// ---- IndexStat -----------------------------------------------------------------

IndexStat::IndexStat() : pageFetchPairList(new QLSequence), dpPageFetchPairList(new QLSequence) {}

// A copy gets new sequence objects that list the same cells and pairs as the source (QLSequence's
// copy takes head, tail and count) and marks them as not owned. The source must therefore outlive
// any read of the copy's lists.
IndexStat::IndexStat(const IndexStat& other)
    : nleaf(other.nleaf),
      nlevels(other.nlevels),
      firstKeyCard(other.firstKeyCard),
      fullKeyCard(other.fullKeyCard),
      clusterRatio(other.clusterRatio),
      statsTime(other.statsTime),
      clusterFactor(other.clusterFactor),
      first2KeyCard(other.first2KeyCard),
      first3KeyCard(other.first3KeyCard),
      first4KeyCard(other.first4KeyCard),
      convertedUnique(other.convertedUnique),
      sequentialPages(other.sequentialPages),
      averageSequentialGap(other.averageSequentialGap),
      averageSequentialFetchGap(other.averageSequentialFetchGap),
      averageSequentialPages(other.averageSequentialPages),
      averageSequentialFetchPages(other.averageSequentialFetchPages),
      randomPages(other.randomPages),
      randomFetchPages(other.randomFetchPages),
      numberOfRecordIds(other.numberOfRecordIds),
      numberOfRecordIdsDeleted(other.numberOfRecordIdsDeleted),
      numberOfEmptyLeafs(other.numberOfEmptyLeafs),
      averagePartitionClusterRatio(other.averagePartitionClusterRatio),
      averagePartitionClusterFactor(other.averagePartitionClusterFactor),
      dataPartitionClusterFactor(other.dataPartitionClusterFactor),
      dataPartitionClusterCurve(other.dataPartitionClusterCurve),
      pageFetchPairs(other.pageFetchPairs),
      pageFetchPairList(new QLSequence(*other.pageFetchPairList)),
      ownsPageFetchCells(false),
      dpPageFetchPairs(other.dpPageFetchPairs),
      dpPageFetchPairList(new QLSequence(*other.dpPageFetchPairList)),
      ownsDPPageFetchCells(false) {}

// Each list goes through releaseList with its own ownership flag, so a copy forgets the shared
// cells and only the source frees them.
IndexStat::~IndexStat() {
    releaseList(pageFetchPairList, ownsPageFetchCells);
    releaseList(dpPageFetchPairList, ownsDPPageFetchCells);
}

// An owned list loses its pairs, cells and sequence object through deletePairList. A shared list
// has head, tail and count cleared before its sequence object is deleted. The pointer is then
// nulled, so a second call does nothing.
void IndexStat::releaseList(QLSequence*& list, bool ownsCells) {
    if (list == nullptr) return;
    if (ownsCells) {
        deletePairList(list);
    } else {
        list->detach();  // the source frees these cells and pairs
        delete list;
    }
    list = nullptr;
}

// Any previous list, owned or shared, is released first, so after a setter even a copied IndexStat
// owns a fresh list of its own. Words are runs of non-blank characters read by strtol in base 10.
// For 10 20 30 the pairs are (10, 20) and (30, 0); a word that is not a number reads as 0, and
// empty or all-blank text leaves an empty list.
void IndexStat::rebuildPairs(const DString& text, QLSequence*& list, bool& ownsCells) {
    releaseList(list, ownsCells);
    list = new QLSequence;
    ownsCells = true;
    // One pass over the blank-separated words; two words per pair.
    const char* p = text.contents();
    const char* end = p + text.length();
    bool haveFirst = false;
    long first = 0;
    while (p < end) {
        while (p < end && *p == ' ') ++p;
        if (p >= end) break;
        const char* start = p;
        while (p < end && *p != ' ') ++p;
        DString word(start, static_cast<std::size_t>(p - start), ' ');
        long value = std::strtol(word.contents(), nullptr, 10);
        if (!haveFirst) {
            first = value;
            haveFirst = true;
        } else {
            addPairToList(list, first, value);
            haveFirst = false;
        }
    }
    // With an odd number of words, the last value has no partner; it is kept with 0 as its second
    // value.
    if (haveFirst) addPairToList(list, first, 0);
}

// The stored copy is parsed rather than the argument, so pageFetchPairs and its list agree after
// this call.
void IndexStat::setPageFetchPairs(DString text) {
    pageFetchPairs = text;
    rebuildPairs(pageFetchPairs, pageFetchPairList, ownsPageFetchCells);
}

void IndexStat::setDPPageFetchPairs(DString text) {
    dpPageFetchPairs = text;
    rebuildPairs(dpPageFetchPairs, dpPageFetchPairList, ownsDPPageFetchCells);
}

// ---- CurIndex ------------------------------------------------------------------

CurIndex::CurIndex(const CurIndex& other)
    : qualName(other.qualName),
      stat(other.stat != nullptr ? new IndexStat(*other.stat) : nullptr) {}

// CurIndex owns stat. Its copy constructor gives the copy a new IndexStat copy, which shares the
// source's pair cells.
CurIndex::~CurIndex() { delete stat; }

// Joins creator and name with a dot: creator ADMIN and name IX1 give ADMIN.IX1, with no blanks
// stripped.
void CurIndex::setQualName(DString creator, DString name) { qualName = creator + "." + name; }

// Every getter answers 0, an empty DString or null when no IndexStat is attached, so callers need
// no null check.
long CurIndex::getNleaf() const { return stat ? stat->nleaf : 0; }
int CurIndex::getNlevels() const { return stat ? stat->nlevels : 0; }
long CurIndex::getFirstKeyCard() const { return stat ? stat->firstKeyCard : 0; }
long CurIndex::getFullKeyCard() const { return stat ? stat->fullKeyCard : 0; }
int CurIndex::getClusterRatio() const { return stat ? stat->clusterRatio : 0; }
DString CurIndex::getStatsTime() const { return stat ? stat->statsTime : DString(); }
double CurIndex::getClusterFactor() const { return stat ? stat->clusterFactor : 0; }
long CurIndex::getFirst2KeyCard() const { return stat ? stat->first2KeyCard : 0; }
long CurIndex::getFirst3KeyCard() const { return stat ? stat->first3KeyCard : 0; }
long CurIndex::getFirst4KeyCard() const { return stat ? stat->first4KeyCard : 0; }
unsigned char CurIndex::getConvertedUnique() const { return stat ? stat->convertedUnique : 0; }
long CurIndex::getSequentialPages() const { return stat ? stat->sequentialPages : 0; }
double CurIndex::getAverageSequentialGap() const { return stat ? stat->averageSequentialGap : 0; }
double CurIndex::getAverageSequentialFetchGap() const {
    return stat ? stat->averageSequentialFetchGap : 0;
}
double CurIndex::getAverageSequentialPages() const {
    return stat ? stat->averageSequentialPages : 0;
}
double CurIndex::getAverageSequentialFetchPages() const {
    return stat ? stat->averageSequentialFetchPages : 0;
}
long CurIndex::getRandomPages() const { return stat ? stat->randomPages : 0; }
double CurIndex::getRandomFetchPages() const { return stat ? stat->randomFetchPages : 0; }
long CurIndex::getNumberOfRecordIds() const { return stat ? stat->numberOfRecordIds : 0; }
long CurIndex::getNumberOfRecordIdsDeleted() const {
    return stat ? stat->numberOfRecordIdsDeleted : 0;
}
long CurIndex::getNumberOfEmptyLeafs() const { return stat ? stat->numberOfEmptyLeafs : 0; }
int CurIndex::getAveragePartitionClusterRatio() const {
    return stat ? stat->averagePartitionClusterRatio : 0;
}
double CurIndex::getAveragePartitionClusterFactor() const {
    return stat ? stat->averagePartitionClusterFactor : 0;
}
double CurIndex::getDataPartitionClusterFactor() const {
    return stat ? stat->dataPartitionClusterFactor : 0;
}
DString CurIndex::getDataPartitionClusterCurve() const {
    return stat ? stat->dataPartitionClusterCurve : DString();
}
DString CurIndex::getPageFetchPairs() const { return stat ? stat->getPageFetchPairs() : DString(); }
// The returned list belongs to the IndexStat and stays valid only while this CurIndex keeps it.
const QLSequence* CurIndex::getPageFetchPairList() const {
    return stat ? stat->getPageFetchPairList() : nullptr;
}
DString CurIndex::getDPPageFetchPairs() const {
    return stat ? stat->getDPPageFetchPairs() : DString();
}
const QLSequence* CurIndex::getDPPageFetchPairList() const {
    return stat ? stat->getDPPageFetchPairList() : nullptr;
}

// ---- Explained_Index -----------------------------------------------------------

Explained_Index::Explained_Index(const Args& args)
    : indexName(copyOf(args.indexName).strip()),
      indexCreator(copyOf(args.indexCreator).strip()),
      uniqueRule(args.uniqueRule),
      a4(args.a4),
      a5(args.a5),
      a6(args.a6),
      a7(args.a7),
      a8(args.a8),
      a9(args.a9),
      createTime(args.createTime),
      statsTime(args.statsTime),
      convertedUnique(static_cast<unsigned char>(args.convertedUnique & 0xFFu)),
      a13(args.a13),
      a14(args.a14),
      a15(args.a15),
      a16(args.a16),
      a17(args.a17),
      a18(args.a18),
      a19(args.a19),
      a20(args.a20),
      a21(args.a21),
      a22(args.a22),
      a23(args.a23),
      a24(args.a24),
      a25(args.a25),
      a26(args.a26),
      a27(args.a27),
      a28(args.a28),
      a29(args.a29),
      firstPairs(args.firstPairs),
      secondPairs(args.secondPairs),
      table(args.table),
      a33(args.a33),
      referenced(args.referenced) {}

// firstPairs and secondPairs are owned pair lists; when both point at the same list, it is freed
// once. current is owned too and is replaced only through setCurrentStatistics.
Explained_Index::~Explained_Index() {
    deletePairList(firstPairs);
    if (secondPairs != firstPairs) deletePairList(secondPairs);
    delete current;
}

DString Explained_Index::getTableName() const { return nameOfTable(table); }

DString Explained_Index::getTableCreator() const { return creatorOfTable(table); }

// The index record layout has an empty text slot after the creator. convertedUnique, which keeps
// the argument's low byte (0x159 gives 0x59), goes out as Y if nonzero and N if zero. a33 goes out
// as 1 only when it equals 1, otherwise 0. Each pair list carries its own count, and the record
// ends with one zero byte.
template <class Sink>
void Explained_Index::fields(Sink& s) const {
    s.text(indexName);
    s.text(indexCreator);
    s.text(emptyText);
    s.text(createTime);
    s.text(statsTime);
    s.i32(a9);
    s.number(a29);
    s.i64(a5);
    s.i32(a6);
    s.i64(a7);
    s.i64(a14);
    s.i64(a15);
    s.i64(a16);
    s.i64(a8);
    s.byte(uniqueRule);
    s.i32(a4);
    s.byte(static_cast<unsigned char>(convertedUnique != 0 ? 'Y' : 'N'));
    s.i64(a13);
    s.u32(a33 == 1 ? 1u : 0u);
    pairs(s, firstPairs);
    pairs(s, secondPairs);
    s.number(a17);
    s.number(a18);
    s.number(a19);
    s.number(a20);
    s.number(a21);
    s.number(a22);
    s.i64(a23);
    s.i64(a24);
    s.i64(a25);
    s.i32(a26);
    s.number(a27);
    s.number(a28);
    s.zeros(1);  // the record's closing zero byte
}

// The record is built from fields through a generic lambda, and the int from buildRecord is passed
// on.
int Explained_Index::createFlatDetails() {
    return buildRecord([this](auto& s) { fields(s); });
}

// Takes ownership of statistics and frees the previous one. Passing the pointer already held does
// nothing, because deleting it first would leave current dangling; passing null frees the old
// statistics and leaves none.
void Explained_Index::setCurrentStatistics(CurIndex* statistics) {
    if (statistics == current) return;
    delete current;
    current = statistics;
}

// These getters answer 0 or an empty DString when there are no current statistics. Otherwise they
// forward to CurIndex, which in turn answers 0 when it has no IndexStat.
long Explained_Index::getCurrentNleaf() const { return current ? current->getNleaf() : 0; }
int Explained_Index::getCurrentNlevels() const { return current ? current->getNlevels() : 0; }
long Explained_Index::getCurrentFirstKeyCard() const {
    return current ? current->getFirstKeyCard() : 0;
}
long Explained_Index::getCurrentFullKeyCard() const {
    return current ? current->getFullKeyCard() : 0;
}
int Explained_Index::getCurrentClusterratio() const {
    return current ? current->getClusterRatio() : 0;
}
DString Explained_Index::getCurrentStatsTime() const {
    return current ? current->getStatsTime() : DString();
}
double Explained_Index::getCurrentClusterfactor() const {
    return current ? current->getClusterFactor() : 0;
}
long Explained_Index::getCurrentFirst2KeyCard() const {
    return current ? current->getFirst2KeyCard() : 0;
}
long Explained_Index::getCurrentFirst3KeyCard() const {
    return current ? current->getFirst3KeyCard() : 0;
}
long Explained_Index::getCurrentFirst4KeyCard() const {
    return current ? current->getFirst4KeyCard() : 0;
}
long Explained_Index::getCurrentSequentialPages() const {
    return current ? current->getSequentialPages() : 0;
}
long Explained_Index::getCurrentRandomPages() const {
    return current ? current->getRandomPages() : 0;
}
long Explained_Index::getCurrentNumberOfRecordIds() const {
    return current ? current->getNumberOfRecordIds() : 0;
}
long Explained_Index::getCurrentNumberOfRecordIdsDeleted() const {
    return current ? current->getNumberOfRecordIdsDeleted() : 0;
}
long Explained_Index::getCurrentNumberOfEmptyLeafs() const {
    return current ? current->getNumberOfEmptyLeafs() : 0;
}
DString Explained_Index::getCurrentPageFetchPairs() const {
    return current ? current->getPageFetchPairs() : DString();
}
DString Explained_Index::getCurrentDPPageFetchPairs() const {
    return current ? current->getDPPageFetchPairs() : DString();
}
