#include "model/StatRecords.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/Operand.h"

namespace {

// Copies text into a fixed field of capacity + 1 bytes: at most capacity
// bytes, always followed by a terminating zero. Null is the empty text.
void copyFixed(char* field, std::size_t capacity, const DString* text) {
    std::memset(field, 0, capacity + 1);
    if (text == nullptr) return;
    std::size_t n = text->length();
    if (n > capacity) n = capacity;
    std::memcpy(field, text->contents(), n);
}

DString copyOf(const DString* text) { return text != nullptr ? *text : DString(); }

// Size of a fractional number written as "%.10f" text.
int numberSize(double value) { return QLData::textLen(qlFormatNumber(value)); }

void writeNumber(QLData& target, double value, int& position) {
    target.addData(qlFormatNumber(value), position);
}

// Whether a sub-record whose stored size is `size` (at least `minimum`, the
// size of its fixed part) fits at position in target's record.
bool fits(const QLData& target, int position, int size, int minimum) {
    return target.getBuffer() != nullptr && size >= minimum && position >= 0 &&
           position <= target.getLength() - size;
}

// Number of pairs a pair list writes: its cells from the head, at most count.
std::int64_t pairCount(const QLSequence* list) {
    if (list == nullptr) return 0;
    std::int64_t n = 0;
    for (const QLElement* cell = list->head; cell != nullptr && n < list->count; cell = cell->next) ++n;
    return n;
}

// Writes a pair list: the count as U32, then both values of each pair.
void writePairs(QLData& target, const QLSequence* list, std::int64_t n, int& position) {
    target.addData(static_cast<unsigned int>(n), position);
    if (list == nullptr) return;
    const QLElement* cell = list->head;
    for (std::int64_t i = 0; i < n && cell != nullptr; ++i, cell = cell->next) {
        const QLPair* pair = static_cast<const QLPair*>(cell->payload);
        target.addData(pair != nullptr ? pair->first : 0L, position);
        target.addData(pair != nullptr ? pair->second : 0L, position);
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
    if (list == nullptr) return;
    QLPair* pair = new QLPair{first, second};
    list->add(pair);
}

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

RefTableStat::RefTableStat(const DString* tableName, const DString* tableCreator, int colcount,
                           long npages, long fpages, long card, long overflow, int width,
                           const DString* createTime, const DString* statsTime,
                           const DString* tablespace, const DString* indexTablespace,
                           const DString* longTablespace, unsigned char defaultStatsFlag,
                           unsigned char tableByte2, long activeBlocks, unsigned int tableValue1,
                           int tableValue2, double tableDouble1, double tableDouble2,
                           short tableShort1, const DString* tableText1)
    : defaultStatsFlag(defaultStatsFlag),
      colcount(colcount),
      tableName(copyOf(tableName)),
      tableCreator(copyOf(tableCreator)),
      tablespace(copyOf(tablespace)),
      indexTablespace(copyOf(indexTablespace)),
      longTablespace(copyOf(longTablespace)),
      npages(npages),
      fpages(fpages),
      card(card),
      overflow(overflow),
      width(width),
      tableByte2(tableByte2),
      activeBlocks(activeBlocks),
      tableValue1(tableValue1),
      tableValue2(tableValue2),
      tableDouble1(tableDouble1),
      tableDouble2(tableDouble2),
      tableShort1(tableShort1),
      tableText1(copyOf(tableText1)) {
    copyFixed(this->createTime, kTimeChars, createTime);
    copyFixed(this->statsTime, kTimeChars, statsTime);
}

int RefTableStat::getFlatDetailsLen() {
    // Length field, three I64, colcount, I64, flag, byte, I64, two U32, short;
    // then the eight texts and two numbers, each with its own length field.
    flatLength = 4 + 3 * 8 + 4 + 8 + 4 + 1 + 8 + 4 + 4 + 4;
    flatLength += QLData::textLen(tableName) + QLData::textLen(tableCreator) +
                  QLData::textLen(createTime) + QLData::textLen(statsTime) +
                  QLData::textLen(tablespace) + QLData::textLen(indexTablespace) +
                  QLData::textLen(longTablespace) + QLData::textLen(tableText1) +
                  numberSize(tableDouble1) + numberSize(tableDouble2);
    return flatLength;
}

void RefTableStat::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 105)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(tableName, position);
    target.addData(tableCreator, position);
    target.addData(static_cast<const char*>(createTime), position);
    target.addData(static_cast<const char*>(statsTime), position);
    target.addData(tablespace, position);
    target.addData(indexTablespace, position);
    target.addData(longTablespace, position);
    target.addData(npages, position);
    target.addData(fpages, position);
    target.addData(card, position);
    target.addData(colcount, position);
    target.addData(overflow, position);
    target.addData(defaultStatsFlag, position);
    target.addData(tableByte2, position);
    target.addData(activeBlocks, position);
    target.addData(tableValue1, position);
    target.addData(tableValue2, position);
    writeNumber(target, tableDouble1, position);
    writeNumber(target, tableDouble2, position);
    target.addData(static_cast<int>(tableShort1), position);
    target.addData(tableText1, position);
}

// ---- RefColumnStat -----------------------------------------------------------

RefColumnStat::RefColumnStat(const DString* name, unsigned short colno,
                             unsigned char statsAvailable, const DString* typeSchema,
                             const DString* typeName, int length, short scale, int avgcollen,
                             int nmostfreq, int nquantiles, short partitionKeySeq, long colcard,
                             const DString* high2key, const DString* low2key, short subCount,
                             short subDelimitedLength)
    : statsAvailable(statsAvailable),
      name(copyOf(name)),
      colno(colno),
      typeSchema(copyOf(typeSchema)),
      typeName(copyOf(typeName)),
      length(length),
      scale(scale),
      colcard(colcard),
      avgcollen(avgcollen),
      nmostfreq(nmostfreq),
      nquantiles(nquantiles),
      partitionKeySeq(partitionKeySeq),
      subCount(subCount),
      subDelimitedLength(subDelimitedLength) {
    copyFixed(this->high2key, kKeyChars, high2key);
    copyFixed(this->low2key, kKeyChars, low2key);
}

int RefColumnStat::getFlatDetailsLen() {
    // Length field, colcard, then nine 4-byte integers; then the five texts.
    flatLength = 4 + 8 + 9 * 4;
    flatLength += QLData::textLen(name) + QLData::textLen(typeSchema) + QLData::textLen(typeName) +
                  QLData::textLen(high2key) + QLData::textLen(low2key);
    return flatLength;
}

void RefColumnStat::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 68)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(name, position);
    target.addData(colcard, position);
    target.addData(static_cast<unsigned int>(colno), position);
    target.addData(typeSchema, position);
    target.addData(typeName, position);
    target.addData(length, position);
    target.addData(static_cast<int>(scale), position);
    target.addData(avgcollen, position);
    target.addData(nmostfreq, position);
    target.addData(nquantiles, position);
    target.addData(static_cast<const char*>(high2key), position);
    target.addData(static_cast<const char*>(low2key), position);
    target.addData(static_cast<int>(partitionKeySeq), position);
    target.addData(static_cast<int>(subCount), position);
    target.addData(static_cast<int>(subDelimitedLength), position);
}

// ---- ReferencedColumnDistribution ------------------------------------------

ReferencedColumnDistribution::ReferencedColumnDistribution(unsigned char kind, int number,
                                                           const DString& value, long count,
                                                           int flatLength)
    : kind(kind), number(number), value(value), count(count), flatLength(flatLength) {}

int ReferencedColumnDistribution::getFlatDetailsLen() {
    flatLength = 4 + 1 + 8 + QLData::textLen(value);
    return flatLength;
}

void ReferencedColumnDistribution::addFlatDetails(QLData& target, int& position) const {
    if (!fits(target, position, flatLength, 17)) return;
    target.addData(static_cast<unsigned int>(flatLength - 4), position);
    target.addData(kind, position);
    target.addData(count, position);
    target.addData(value, position);
}

// ---- IndexStat -----------------------------------------------------------------

IndexStat::IndexStat() : pageFetchPairList(new QLSequence), dpPageFetchPairList(new QLSequence) {}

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

IndexStat::~IndexStat() {
    releaseList(pageFetchPairList, ownsPageFetchCells);
    releaseList(dpPageFetchPairList, ownsDPPageFetchCells);
}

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
    if (haveFirst) addPairToList(list, first, 0);
}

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
    : qualName(other.qualName), stat(other.stat != nullptr ? new IndexStat(*other.stat) : nullptr) {}

CurIndex::~CurIndex() { delete stat; }

void CurIndex::setQualName(DString creator, DString name) { qualName = creator + "." + name; }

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

Explained_Index::Explained_Index(const DString* indexName, const DString* indexCreator,
                                 unsigned char uniqueRule, int a4, long a5, int a6, long a7,
                                 long a8, int a9, DString createTime, DString statsTime,
                                 unsigned long convertedUnique, long a13, long a14, long a15,
                                 long a16, double a17, double a18, double a19, double a20,
                                 double a21, double a22, long a23, long a24, long a25, int a26,
                                 double a27, double a28, double a29, QLSequence* firstPairs,
                                 QLSequence* secondPairs, Referenced_Table* table,
                                 unsigned char a33, unsigned char referenced)
    : indexName(copyOf(indexName).strip()),
      indexCreator(copyOf(indexCreator).strip()),
      uniqueRule(uniqueRule),
      a4(a4),
      a5(a5),
      a6(a6),
      a7(a7),
      a8(a8),
      a9(a9),
      createTime(createTime),
      statsTime(statsTime),
      convertedUnique(static_cast<unsigned char>(convertedUnique & 0xFFu)),
      a13(a13),
      a14(a14),
      a15(a15),
      a16(a16),
      a17(a17),
      a18(a18),
      a19(a19),
      a20(a20),
      a21(a21),
      a22(a22),
      a23(a23),
      a24(a24),
      a25(a25),
      a26(a26),
      a27(a27),
      a28(a28),
      a29(a29),
      firstPairs(firstPairs),
      secondPairs(secondPairs),
      table(table),
      a33(a33),
      referenced(referenced) {}

Explained_Index::~Explained_Index() {
    deletePairList(firstPairs);
    if (secondPairs != firstPairs) deletePairList(secondPairs);
    delete current;
}

DString Explained_Index::getTableName() const { return nameOfTable(table); }

DString Explained_Index::getTableCreator() const { return creatorOfTable(table); }

int Explained_Index::createFlatDetails() {
    const std::int64_t firstCount = pairCount(firstPairs);
    const std::int64_t secondCount = pairCount(secondPairs);
    const double numbers[] = {a29, a17, a18, a19, a20, a21, a22, a27, a28};
    // Length field; a9, a5, a6, a7, a14-a16, a8, uniqueRule, a4, converted
    // unique, a13, the a33 flag, a23-a25, a26 and the closing zero byte; then
    // the five texts and nine numbers with their length fields, and the two
    // pair lists.
    std::int64_t total = 4 + 4 + 8 + 4 + 8 + 3 * 8 + 8 + 1 + 4 + 1 + 8 + 4 + 3 * 8 + 4 + 1;
    total += textLen(indexName) + textLen(indexCreator) + textLen(emptyText) +
             textLen(createTime) + textLen(statsTime);
    for (double v : numbers) total += numberSize(v);
    total += 4 + 16 * firstCount + 4 + 16 * secondCount;
    if (total > INT_MAX) {
        // Beyond what one record can carry: no record.
        releaseBuffer();
        return 0;
    }

    int position = 0;
    beginRecord(static_cast<int>(total), position);
    addData(indexName, position);
    addData(indexCreator, position);
    addData(emptyText, position);
    addData(createTime, position);
    addData(statsTime, position);
    addData(a9, position);
    writeNumber(*this, a29, position);
    addData(a5, position);
    addData(a6, position);
    addData(a7, position);
    addData(a14, position);
    addData(a15, position);
    addData(a16, position);
    addData(a8, position);
    addData(uniqueRule, position);
    addData(a4, position);
    addData(static_cast<unsigned char>(convertedUnique != 0 ? 'Y' : 'N'), position);
    addData(a13, position);
    addData(static_cast<unsigned int>(a33 == 1 ? 1 : 0), position);
    writePairs(*this, firstPairs, firstCount, position);
    writePairs(*this, secondPairs, secondCount, position);
    writeNumber(*this, a17, position);
    writeNumber(*this, a18, position);
    writeNumber(*this, a19, position);
    writeNumber(*this, a20, position);
    writeNumber(*this, a21, position);
    writeNumber(*this, a22, position);
    addData(a23, position);
    addData(a24, position);
    addData(a25, position);
    addData(a26, position);
    writeNumber(*this, a27, position);
    writeNumber(*this, a28, position);
    // The last byte stays zero.
    return static_cast<int>(total);
}

void Explained_Index::setCurrentStatistics(CurIndex* statistics) {
    if (statistics == current) return;
    delete current;
    current = statistics;
}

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
