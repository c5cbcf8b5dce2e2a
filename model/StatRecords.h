// Statistics records of the plan: table, column, distribution-value and index
// statistics as the optimizer saw them, and the current statistics of an
// index.
//
// Sub-records (RefTableStat, RefColumnStat, ReferencedColumnDistribution) are
// written into another object's flat record in two passes over the one
// description of their fields, fields() (flat/FlatFields.h):
// getFlatDetailsLen() counts and stores the sub-record's full size (its
// 4-byte length field included), then addFlatDetails() or
// writeFlatDetails() writes size - 4 followed by the fields. Explained_Index
// writes a whole record of its own (createFlatDetails()).
//
// The wide records are built from an Args aggregate whose fields are given
// by name, in order, with designated initialisers; a field left out is zero
// (or null). Texts handed in as `const DString*` are copied; a null pointer
// is taken as the empty text. The caller keeps what it passed.
#pragma once

#include <cstdint>

#include "flat/QLData.h"
#include "model/QLSequence.h"
#include "platform/DString.h"

static_assert(sizeof(long) == 8, "the plan model keeps 64-bit values in long");

class Referenced_Table;

// One point of a pair list (an index's cluster curve, a page-fetch list): two
// signed 64-bit values. Pair lists are QLSequences of QLPair*.
struct QLPair {
    long first = 0;
    long second = 0;
};

// Appends a new pair to list (null list: nothing).
void addPairToList(QLSequence* list, long first, long second);
// Deletes every pair of list, its cells and the list object itself (null: nothing).
void deletePairList(QLSequence* list);

// ---- Table statistics ------------------------------------------------------

class RefTableStat {
public:
    struct Args {
        const DString* tableName = nullptr;
        const DString* tableCreator = nullptr;
        int colcount = 0;
        long npages = 0;
        long fpages = 0;
        long card = 0;
        long overflow = 0;
        int width = 0;
        const DString* createTime = nullptr;
        const DString* statsTime = nullptr;
        const DString* tablespace = nullptr;
        const DString* indexTablespace = nullptr;
        const DString* longTablespace = nullptr;
        unsigned char defaultStatsFlag = 0;
        unsigned char tableByte2 = 0;
        long activeBlocks = 0;
        unsigned int tableValue1 = 0;
        int tableValue2 = 0;
        double tableDouble1 = 0;
        double tableDouble2 = 0;
        short tableShort1 = 0;
        const DString* tableText1 = nullptr;
    };
    explicit RefTableStat(const Args& args);
    RefTableStat(const RefTableStat& other) = default;
    RefTableStat& operator=(const RefTableStat&) = delete;
    ~RefTableStat() = default;

    unsigned int getDefaultStatsFlag() const { return defaultStatsFlag; }
    int getExplainedColcount() const { return colcount; }
    DString getTableName() const { return tableName; }
    DString getTableCreator() const { return tableCreator; }
    // At most 26 characters, always terminated.
    const char* getExplainedCreateTime() const { return createTime; }
    const char* getExplainedStatstime() const { return statsTime; }
    DString getExplainedTablespace() const { return tablespace; }
    DString getExplainedIndexTablespace() const { return indexTablespace; }
    DString getExplainedLongTablespace() const { return longTablespace; }
    long getExplainedNpages() const { return npages; }
    long getExplainedFpages() const { return fpages; }
    long getExplainedCard() const { return card; }
    long getExplainedOverflow() const { return overflow; }
    int getExplainedWidth() const { return width; }
    long getExplainedActiveBlocks() const { return activeBlocks; }
    int getFlatLength() const { return flatLength; }

    // Sub-record: size pass, then write pass into target's buffer.
    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

    static constexpr int kTimeChars = 26;

private:
    unsigned int defaultStatsFlag;
    int colcount;
    DString tableName;
    DString tableCreator;
    char createTime[kTimeChars + 1];
    char statsTime[kTimeChars + 1];
    DString tablespace;
    DString indexTablespace;
    DString longTablespace;
    long npages;
    long fpages;
    long card;
    long overflow;
    int flatLength = 0;
    int width;
    unsigned char tableByte2;
    long activeBlocks;
    unsigned int tableValue1;
    int tableValue2;
    double tableDouble1;
    double tableDouble2;
    short tableShort1;
    DString tableText1;
};

// ---- Column statistics -----------------------------------------------------

class RefColumnStat {
public:
    struct Args {
        const DString* name = nullptr;
        unsigned short colno = 0;
        unsigned char statsAvailable = 0;
        const DString* typeSchema = nullptr;
        const DString* typeName = nullptr;
        int length = 0;
        short scale = 0;
        int avgcollen = 0;
        int nmostfreq = 0;
        int nquantiles = 0;
        short partitionKeySeq = 0;
        long colcard = 0;
        const DString* high2key = nullptr;
        const DString* low2key = nullptr;
        short subCount = 0;
        short subDelimitedLength = 0;
    };
    explicit RefColumnStat(const Args& args);
    RefColumnStat(const RefColumnStat& other) = default;
    RefColumnStat& operator=(const RefColumnStat&) = delete;
    ~RefColumnStat() = default;

    unsigned int isColumnStatisticsAvailable() const { return statsAvailable; }
    const DString& getColumnName() const { return name; }
    unsigned short getExplainedColno() const { return colno; }
    const DString& getColumnTypeSchema() const { return typeSchema; }
    const DString& getColumnTypeName() const { return typeName; }
    int getExplainedColLength() const { return length; }
    short getExplainedColScale() const { return scale; }
    long getExplainedColcard() const { return colcard; }
    // At most 33 characters, always terminated.
    const char* getExplainedHigh2key() const { return high2key; }
    const char* getExplainedLow2key() const { return low2key; }
    int getExplainedAvgcollen() const { return avgcollen; }
    int getExplainedNmostfreq() const { return nmostfreq; }
    int getExplainedNquantiles() const { return nquantiles; }
    short getExplainedPartitionKeySeq() const { return partitionKeySeq; }
    short getExplainedSubCount() const { return subCount; }
    short getExplainedSubDelimitedLength() const { return subDelimitedLength; }
    int getFlatLength() const { return flatLength; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

    static constexpr int kKeyChars = 33;

private:
    unsigned int statsAvailable;
    DString name;
    unsigned short colno;
    DString typeSchema;
    DString typeName;
    int length;
    short scale;
    long colcard;
    char high2key[kKeyChars + 1];
    char low2key[kKeyChars + 1];
    int avgcollen;
    int nmostfreq;
    int nquantiles;
    short partitionKeySeq;
    int flatLength = 0;
    short subCount;
    short subDelimitedLength;
};

// One distribution value of a column (listed in its ReferencedColumn's
// distributions sequence).
class ReferencedColumnDistribution {
public:
    ReferencedColumnDistribution(unsigned char kind, int number, const DString& value, long count,
                                 int flatLength = 0);
    ReferencedColumnDistribution(const ReferencedColumnDistribution&) = delete;
    ReferencedColumnDistribution& operator=(const ReferencedColumnDistribution&) = delete;
    ~ReferencedColumnDistribution() = default;

    unsigned char getKind() const { return kind_; }
    int getNumber() const { return number_; }
    const DString& getValue() const { return value_; }
    long getCount() const { return count_; }
    int getFlatLength() const { return flatLength_; }

    int getFlatDetailsLen();
    void addFlatDetails(QLData& target, int& position) const;
    void writeFlatDetails(qlflat::FieldWriter& out) const;
    template <class Sink>
    void fields(Sink& s) const;

private:
    unsigned char kind_;
    int number_;  // kept, not written
    DString value_;
    long count_;
    int flatLength_;
};

// ---- Current statistics of an index ----------------------------------------

// Owns its two pair lists (their cells and pairs). A copy lists the same
// cells as its source and frees none of them; the source must outlive it.
class IndexStat {
public:
    IndexStat();
    IndexStat(const IndexStat& other);
    IndexStat& operator=(const IndexStat&) = delete;
    ~IndexStat();

    // Keep the text and rebuild the pair list from its blank-separated words
    // (decimal integers, two per pair; an odd last word pairs with 0).
    void setPageFetchPairs(DString text);
    void setDPPageFetchPairs(DString text);
    const DString& getPageFetchPairs() const { return pageFetchPairs; }
    const DString& getDPPageFetchPairs() const { return dpPageFetchPairs; }
    const QLSequence* getPageFetchPairList() const { return pageFetchPairList; }
    const QLSequence* getDPPageFetchPairList() const { return dpPageFetchPairList; }

    long nleaf = 0;
    int nlevels = 0;
    long firstKeyCard = 0;
    long fullKeyCard = 0;
    int clusterRatio = 0;
    DString statsTime;
    double clusterFactor = 0;
    long first2KeyCard = 0;
    long first3KeyCard = 0;
    long first4KeyCard = 0;
    unsigned char convertedUnique = 0;
    long sequentialPages = 0;
    double averageSequentialGap = 0;
    double averageSequentialFetchGap = 0;
    double averageSequentialPages = 0;
    double averageSequentialFetchPages = 0;
    long randomPages = 0;
    double randomFetchPages = 0;
    long numberOfRecordIds = 0;
    long numberOfRecordIdsDeleted = 0;
    long numberOfEmptyLeafs = 0;
    int averagePartitionClusterRatio = 0;
    double averagePartitionClusterFactor = 0;
    double dataPartitionClusterFactor = 0;
    DString dataPartitionClusterCurve;

private:
    static void rebuildPairs(const DString& text, QLSequence*& list, bool& ownsCells);
    static void releaseList(QLSequence*& list, bool ownsCells);

    DString pageFetchPairs;
    QLSequence* pageFetchPairList;
    bool ownsPageFetchCells = true;
    DString dpPageFetchPairs;
    QLSequence* dpPageFetchPairList;
    bool ownsDPPageFetchCells = true;
};

// Owns its IndexStat; a copy holds a copy of it.
class CurIndex {
public:
    CurIndex() = default;
    explicit CurIndex(IndexStat* statistics) : stat(statistics) {}
    CurIndex(const CurIndex& other);
    CurIndex& operator=(const CurIndex&) = delete;
    ~CurIndex();

    // The qualified name becomes creator "." name.
    void setQualName(DString creator, DString name);
    const DString& getQualName() const { return qualName; }
    const IndexStat* getIndexStat() const { return stat; }

    // Each gives 0 (or the empty text, or null) without statistics.
    long getNleaf() const;
    int getNlevels() const;
    long getFirstKeyCard() const;
    long getFullKeyCard() const;
    int getClusterRatio() const;
    DString getStatsTime() const;
    double getClusterFactor() const;
    long getFirst2KeyCard() const;
    long getFirst3KeyCard() const;
    long getFirst4KeyCard() const;
    unsigned char getConvertedUnique() const;
    long getSequentialPages() const;
    double getAverageSequentialGap() const;
    double getAverageSequentialFetchGap() const;
    double getAverageSequentialPages() const;
    double getAverageSequentialFetchPages() const;
    long getRandomPages() const;
    double getRandomFetchPages() const;
    long getNumberOfRecordIds() const;
    long getNumberOfRecordIdsDeleted() const;
    long getNumberOfEmptyLeafs() const;
    int getAveragePartitionClusterRatio() const;
    double getAveragePartitionClusterFactor() const;
    double getDataPartitionClusterFactor() const;
    DString getDataPartitionClusterCurve() const;
    DString getPageFetchPairs() const;
    const QLSequence* getPageFetchPairList() const;
    DString getDPPageFetchPairs() const;
    const QLSequence* getDPPageFetchPairList() const;

private:
    DString qualName;
    IndexStat* stat = nullptr;
};

// ---- Index -----------------------------------------------------------------

// One index of a table, listed in the table's indexes sequence. Its record is
// carried inside the table's record.
//
// Takes ownership of both pair lists (cells and pairs; null is an empty list)
// and of the current statistics once set. Does not own its table.
class Explained_Index : public QLData {
public:
    struct Args {
        const DString* indexName = nullptr;
        const DString* indexCreator = nullptr;
        unsigned char uniqueRule = 0;
        int a4 = 0;
        long a5 = 0;
        int a6 = 0;
        long a7 = 0;
        long a8 = 0;
        int a9 = 0;
        DString createTime;
        DString statsTime;
        unsigned long convertedUnique = 0;
        long a13 = 0;
        long a14 = 0;
        long a15 = 0;
        long a16 = 0;
        double a17 = 0;
        double a18 = 0;
        double a19 = 0;
        double a20 = 0;
        double a21 = 0;
        double a22 = 0;
        long a23 = 0;
        long a24 = 0;
        long a25 = 0;
        int a26 = 0;
        double a27 = 0;
        double a28 = 0;
        double a29 = 0;
        QLSequence* firstPairs = nullptr;
        QLSequence* secondPairs = nullptr;
        Referenced_Table* table = nullptr;
        unsigned char a33 = 0;
        unsigned char referenced = 0;
    };
    explicit Explained_Index(const Args& args);
    ~Explained_Index() override;

    int createFlatDetails() override;
    template <class Sink>
    void fields(Sink& s) const;

    const DString& getIndexName() const { return indexName; }
    const DString& getIndexCreator() const { return indexCreator; }
    unsigned char getExplainedUniqueRule() const { return uniqueRule; }
    const DString& getExplainedStatsTime() const { return statsTime; }
    const DString& getExplainedCreateTime() const { return createTime; }
    // "Y" when the converted-unique byte is non-zero, else "N".
    const char* getExplainedConvertedUnique() const { return convertedUnique != 0 ? "Y" : "N"; }
    // Through the table; empty without one.
    DString getTableName() const;
    DString getTableCreator() const;
    Referenced_Table* getTable() const { return table; }
    unsigned char getReferencedFlag() const { return referenced; }
    bool isReferenced() const { return referenced != 0; }
    const QLSequence* getFirstPairList() const { return firstPairs; }
    const QLSequence* getSecondPairList() const { return secondPairs; }

    // Current statistics (owned; replaces and deletes any earlier one).
    void setCurrentStatistics(CurIndex* current);
    const CurIndex* getCurrentStatistics() const { return current; }
    long getCurrentNleaf() const;
    int getCurrentNlevels() const;
    long getCurrentFirstKeyCard() const;
    long getCurrentFullKeyCard() const;
    int getCurrentClusterratio() const;
    DString getCurrentStatsTime() const;
    double getCurrentClusterfactor() const;
    long getCurrentFirst2KeyCard() const;
    long getCurrentFirst3KeyCard() const;
    long getCurrentFirst4KeyCard() const;
    long getCurrentSequentialPages() const;
    long getCurrentRandomPages() const;
    long getCurrentNumberOfRecordIds() const;
    long getCurrentNumberOfRecordIdsDeleted() const;
    long getCurrentNumberOfEmptyLeafs() const;
    DString getCurrentPageFetchPairs() const;
    DString getCurrentDPPageFetchPairs() const;

private:
    DString indexName;
    DString indexCreator;
    unsigned char uniqueRule;
    int a4;
    long a5;
    int a6;
    long a7;
    long a8;
    int a9;
    DString createTime;
    DString statsTime;
    unsigned char convertedUnique;
    long a13, a14, a15, a16;
    double a17, a18, a19, a20, a21, a22;
    long a23, a24, a25;
    int a26;
    double a27, a28, a29;
    QLSequence* firstPairs;
    QLSequence* secondPairs;
    Referenced_Table* table;
    unsigned char a33;
    unsigned char referenced;
    DString emptyText;
    CurIndex* current = nullptr;
};
