/*
 * Reads a table record and the sub-records that follow it, and builds a Referenced_Table with its
 * columns and indexes. create_Table_Object reads the table record, builds its statistics and the
 * table, and then calls skipColumnGroups, setColumns and setIndexes in the order the stream holds
 * them. Column statistics, distribution values and cluster curves are nested inside those
 * sub-records. Field widths and optional fields depend on the snapshot version: readWideOrNarrow
 * widens counts from "09.00.0" on, and fields absent in older layouts are set to defaults. Each
 * sub-reader stops at its first failure, returns false and keeps whatever it had already attached
 * to the table.
 */
#include "stream/TableReaders.h"

#include "model/Operand.h"
#include "model/PlanOwner.h"
#include "model/StatRecords.h"
#include "platform/sqlt.h"
#include "stream/FramingRecords.h"
#include "stream/NameRecords.h"
#include "stream/SetupRecords.h"

namespace {

// Trace probes of the table readers (component 110).
enum : unsigned int {
    // Each reader pairs qorTraceEntry with qorTraceExit under its own probe, with an exit code of
    // 0 on success and -1 on failure.
    kProbeCreateTable = 0x1B7000A1u,
    kProbeSetColumns = 0x1B7000A2u,
    kProbeSetColumnDistribution = 0x1B7000A3u,
    kProbeSetIndexes = 0x1B7000A4u,
    kProbeClusterCurve = 0x1B7000A5u,
};

// Column groups are read only to keep the stream in step: nothing of them
// is kept. A header that is not the one expected ends the groups (or the
// members of one group) without an error. It is given back, so that the
// columns after the groups are still found when a count is too large.
void skipColumnGroups(QLStream& in, std::uint32_t count) {
    // Damage found while skipping is recorded in this local anchor and goes no further.
    jdbcCorvaneAnchor own;  // a header that cannot be given back reaches nobody
    for (std::uint32_t g = 0; g < count; ++g) {
        if (!readOptionalHeader(in, kArgumentClass, kTableColumnGroup, own)) return;
        sqlnx_column_group_rec_type group;
        in >> group;
        // The members of a group are read only while the stream holds, and a header of another
        // type ends them early.
        for (unsigned int m = 0; m < group.memberCount && !in.failed(); ++m) {
            if (!readOptionalHeader(in, kArgumentClass, kArgColumn, own)) break;
            sqlnx_column_rec_type member;
            in >> member;
        }
        // A failed stream stops all remaining groups, because every later read would fail too.
        if (in.failed()) return;
    }
}

// Reads a cluster-curve header (its class byte is not examined) and the
// curve into points; false (and "SNAPSHOT_CORRUPTED") when the header is of
// another type or the bytes end first.
bool readClusterCurveRecord(QLStream& in, QLSequence* points, jdbcCorvaneAnchor& anchor) {
    sqlnx_rec_header h;
    // When the header read fails, h keeps its default values and read is false, which selects
    // failedAt() as the offset.
    const bool read = readRecordHeader(in, h);
    if (!read || h.type != kArgClusterCurve) {
        h.recordClass = kArgumentClass;  // the class byte is not looked at
        // The offset is the start of the wrong header when one was read, or the point where the
        // bytes ran out.
        in.damaged(anchor, read ? in.headerAt() : in.failedAt(),
                   expectedRecord(kArgClusterCurve, h, read));
        return false;
    }
    // points receives the pairs as they are read, so a curve cut short still leaves its earlier
    // points in the sequence.
    if (!readClusterCurve(in, points)) {
        in.damaged(anchor, in.failedAt(), endsInside(kArgClusterCurve));
        return false;
    }
    return true;
}

}  // namespace

// ---- Records ---------------------------------------------------------------------

QLStream& operator>>(QLStream& in, sqlnx_table_rec_type& r) {
    // From "09.00.0" on, the page and cardinality counts are read wide; before that they are read
    // narrow.
    const bool wide = in.versionAtLeast("09.00.0");
    in >> r.nameIndex >> r.creatorIndex >> r.colcount;
    readWideOrNarrow(in, r.npages, wide);
    readWideOrNarrow(in, r.fpages, wide);
    readWideOrNarrow(in, r.card, wide);
    readWideOrNarrow(in, r.overflow, wide);
    in >> r.width >> r.defaultStatsFlag >> r.createTimeIndex >> r.statsTimeIndex >>
        r.tablespaceIndex >> r.indexTablespaceIndex >> r.longTablespaceIndex >> r.columnCount >>
        r.unused >> r.indexCount;
    // Each later field is read only from the version that introduced it, and older snapshots get a
    // default in its place.
    if (in.versionAtLeast("07.01.0")) {
        in >> r.flag2;
    } else {
        // The default is the character '0', not a zero byte.
        r.flag2 = '0';
    }
    if (in.versionAtLeast("08.01.0")) {
        readWideOrNarrow(in, r.activeBlocks, wide);
        in >> r.columnGroupCount;
    } else {
        r.activeBlocks = 0;
        r.columnGroupCount = 0;
    }
    if (in.versionAtLeast("09.01.0")) {
        in >> r.extraInteger;
    } else {
        r.extraInteger = 0;
    }
    // lengthWord is not read from the stream. create_Table_Object sets it from the caller before
    // this operator runs, and only the extended length adds the four extra fields.
    if (r.lengthWord == kExtendedTableLength) {
        in >> r.extended1 >> r.extended2 >> r.extendedShort >> r.extendedTextIndex;
    } else {
        r.extended1 = 0;
        r.extended2 = 0;
        r.extendedShort = 0;
        r.extendedTextIndex = 0;
    }
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_column_group_rec_type& r) {
    // value3 is read through a long and then stored into the record.
    long value3 = r.value3;
    in >> r.value1 >> r.value2 >> value3 >> r.memberCount >> r.value4 >> r.value5;
    r.value3 = value3;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_column_stats_rec_type& r) {
    in >> r.typeSchemaIndex >> r.typeNameIndex >> r.length >> r.scale;
    readWideOrNarrow(in, r.colcard, in.versionAtLeast("09.00.0"));
    in >> r.avgcollen >> r.nmostfreq >> r.nquantiles >> r.high2keyIndex >> r.low2keyIndex >>
        r.partitionKeySeq >> r.distributionCount;
    // versionAfter is strictly later, so a snapshot of exactly "07.01.0" gets no sub-counts,
    // unlike the versionAtLeast checks.
    if (in.versionAfter("07.01.0")) {
        in >> r.subCount >> r.subDelimitedLength;
    } else {
        r.subCount = 0;
        r.subDelimitedLength = 0;
    }
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_column_distribution_rec_type& r) {
    in >> r.kind >> r.number >> r.valueIndex;
    readWideOrNarrow(in, r.count, in.versionAtLeast("09.00.0"));
    return in;
}

// Reads one index record, whose field widths and presence follow the three layouts below.
QLStream& operator>>(QLStream& in, sqlnx_index_rec_type& r) {
    // Layouts: A from "09.07.0", B from "09.00.0" to before "09.07.0", C before.
    const bool wide = in.versionAtLeast("09.00.0");  // A and B
    // For "09.03.0", wide and layoutB are both true, so convertedUnique is one byte. For "08.02.0"
    // both are false, and it is read as an unsigned long, as it is from "09.07.0" on.
    const bool layoutB = wide && in.versionBefore("09.07.0");
    in >> r.nameIndex >> r.creatorIndex >> r.uniqueRule >> r.referenced >> r.flagB >>
        r.firstCurve >> r.int4;
    readWideOrNarrow(in, r.value5, wide);
    in >> r.int6;
    readWideOrNarrow(in, r.value7, wide);
    readWideOrNarrow(in, r.value8, wide);
    in >> r.int9 >> r.ratio29 >> r.createTimeIndex >> r.statsTimeIndex;
    if (layoutB) {
        unsigned char narrow = static_cast<unsigned char>(r.convertedUnique);
        in >> narrow;
        r.convertedUnique = narrow;
    } else {
        unsigned long full = r.convertedUnique;
        in >> full;
        r.convertedUnique = full;
    }
    readWideOrNarrow(in, r.value13, wide);
    readWideOrNarrow(in, r.value14, wide);
    readWideOrNarrow(in, r.value15, wide);
    readWideOrNarrow(in, r.value16, wide);
    // The six ratios and values 23 to 25 exist only after "07.01.0"; otherwise they are set to
    // zero.
    if (in.versionAfter("07.01.0")) {
        for (double& ratio : r.ratios17to22) in >> ratio;
        readWideOrNarrow(in, r.value23, wide);
        readWideOrNarrow(in, r.value24, wide);
        readWideOrNarrow(in, r.value25, wide);
    } else {
        for (double& ratio : r.ratios17to22) ratio = 0;
        r.value23 = 0;
        r.value24 = 0;
        r.value25 = 0;
    }
    // The fields from int26 on exist only in the wide layouts. In narrow layouts secondCurve is 0,
    // so setIndexes reads at most one curve.
    if (wide) {
        in >> r.int26 >> r.ratio27 >> r.ratio28 >> r.secondCurve;
    } else {
        r.int26 = 0;
        r.ratio27 = 0;
        r.ratio28 = 0;
        r.secondCurve = 0;
    }
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_cluster_curve_data_rec_type& r) {
    in >> r.pointCount;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_cluster_curve_data_type& r) {
    // From "09.00.0" on, the two coordinates of a point are read as unsigned long and stored as
    // signed 64-bit values; before that they are read as int.
    if (in.versionAtLeast("09.00.0")) {
        unsigned long first = static_cast<unsigned long>(r.first);
        unsigned long second = static_cast<unsigned long>(r.second);
        in >> first >> second;
        r.first = static_cast<std::int64_t>(first);
        r.second = static_cast<std::int64_t>(second);
    } else {
        int first = static_cast<int>(r.first);
        int second = static_cast<int>(r.second);
        in >> first >> second;
        r.first = first;
        r.second = second;
    }
    return in;
}

// ---- Object readers --------------------------------------------------------------

bool readClusterCurve(QLStream& in, QLSequence* points) {
    qorTraceEntry(kTraceStream, kProbeClusterCurve);
    sqlnx_cluster_curve_data_rec_type curve;
    in >> curve;
    bool complete = !in.failed();
    // Every point takes bytes: a count larger than the bytes left ends with
    // the bytes, after as many points as they hold.
    for (std::int32_t i = 0; complete && i < curve.pointCount; ++i) {
        sqlnx_cluster_curve_data_type point;
        in >> point;
        if (in.failed()) {
            complete = false;
        } else if (points != nullptr) {
            // With a null points the pairs are read only to move past them.
            addPairToList(points, point.first, point.second);
        }
    }
    qorTraceExit(kTraceStream, kProbeClusterCurve, complete ? 0 : -1);
    return complete;
}

bool setColumnDistribution(QLStream& in, unsigned int count, QLSequence& values,
                           jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeSetColumnDistribution);
    bool complete = true;
    for (unsigned int i = 0; i < count; ++i) {
        // readArgumentHeader reports its own damage to the anchor, so only the loop state is
        // changed here.
        if (!readArgumentHeader(in, kTableDistribution, anchor)) {
            complete = false;
            break;
        }
        sqlnx_column_distribution_rec_type r;
        in >> r;
        if (in.failed()) {
            in.damaged(anchor, in.failedAt(), endsInside(kTableDistribution));
            complete = false;
            break;
        }
        // Each distribution value is made with new and added to values; the column that receives
        // the sequence owns them.
        values.add(new ReferencedColumnDistribution(r.kind, r.number, in.string(r.valueIndex),
                                                    r.count, 0));
    }
    qorTraceExit(kTraceStream, kProbeSetColumnDistribution, complete ? 0 : -1);
    return complete;
}

bool setColumns(QLStream& in, Referenced_Table* table, unsigned int count,
                jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeSetColumns);
    bool complete = true;
    for (unsigned int i = 0; i < count; ++i) {
        // The scope is opened before the header is read, so a wrong header is reported while
        // reading ReferencedColumn.
        QLStream::Reading reading(in, kArgColumn, "ReferencedColumn");
        if (!readArgumentHeader(in, kArgColumn, anchor)) {
            complete = false;
            break;
        }
        sqlnx_column_rec_type column;
        in >> column;
        // Without statistics, the zero distributionCount skips setColumnDistribution and the
        // string indexes all stay 0.
        sqlnx_column_stats_rec_type stats;  // all zero without statistics
        if (!in.failed() && column.statsPresent != 0) {
            if (!readArgumentHeader(in, kTableColumnStats, anchor)) {
                complete = false;
                break;
            }
            in >> stats;
        }
        // The reported type is the statistics record when one was expected, because a failure
        // after the column body can only come from it.
        if (in.failed()) {
            in.damaged(anchor, in.failedAt(),
                       endsInside(column.statsPresent != 0 ? kTableColumnStats
                                                           : std::uint16_t{kArgColumn}));
            complete = false;
            break;
        }
        // Values cut short by a broken record still go with their column.
        auto* values = new QLSequence;
        // A failed distribution read still attaches the column with the values read so far, but
        // the whole call returns false.
        if (stats.distributionCount != 0 &&
            !setColumnDistribution(in, stats.distributionCount, *values, anchor)) {
            complete = false;
        }
        auto* statistics =
            new RefColumnStat({.name = &in.string(column.columnIndex),
                               .colno = static_cast<unsigned short>(column.columnNumber),
                               .statsAvailable = column.statsPresent,
                               .typeSchema = &in.string(stats.typeSchemaIndex),
                               .typeName = &in.string(stats.typeNameIndex),
                               .length = stats.length,
                               .scale = stats.scale,
                               .avgcollen = stats.avgcollen,
                               .nmostfreq = stats.nmostfreq,
                               .nquantiles = stats.nquantiles,
                               .partitionKeySeq = stats.partitionKeySeq,
                               .colcard = stats.colcard,
                               .high2key = &in.string(stats.high2keyIndex),
                               .low2key = &in.string(stats.low2keyIndex),
                               .subCount = stats.subCount,
                               .subDelimitedLength = stats.subDelimitedLength});
        // The column owns its statistics and its values; the table lists it.
        auto* referenced = planOwned(new ReferencedColumn(statistics, values, table));
        // With a null table the column is still plan-owned but is listed nowhere.
        if (table != nullptr) table->addReferencedColumn(referenced);
    }
    qorTraceExit(kTraceStream, kProbeSetColumns, complete ? 0 : -1);
    return complete;
}

bool setIndexes(QLStream& in, Referenced_Table* table, unsigned int count,
                jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeSetIndexes);
    bool complete = true;
    for (unsigned int i = 0; i < count; ++i) {
        // The scope names Explained_Index for damage found in the index or its curves.
        QLStream::Reading reading(in, kTableIndex, "Explained_Index");
        if (!readArgumentHeader(in, kTableIndex, anchor)) {
            complete = false;
            break;
        }
        sqlnx_index_rec_type r;
        in >> r;
        if (in.failed()) {
            in.damaged(anchor, in.failedAt(), endsInside(kTableIndex));
            complete = false;
            break;
        }
        // Both curve sequences are allocated before the curves are read and are freed with
        // deletePairList if either curve fails, so no half-built index is attached.
        auto* firstCurve = new QLSequence;
        auto* secondCurve = new QLSequence;
        bool curvesRead = true;
        // A curve is read only when its flag is exactly 1, and the second curve only when the
        // first one succeeded.
        if (r.firstCurve == 1) curvesRead = readClusterCurveRecord(in, firstCurve, anchor);
        if (curvesRead && r.secondCurve == 1) {
            curvesRead = readClusterCurveRecord(in, secondCurve, anchor);
        }
        if (!curvesRead) {
            deletePairList(firstCurve);
            deletePairList(secondCurve);
            complete = false;
            break;
        }
        // The index owns its two curves; the table lists it.
        auto* index = planOwned(new Explained_Index({.indexName = &in.string(r.nameIndex),
                                                     .indexCreator = &in.string(r.creatorIndex),
                                                     .uniqueRule = r.uniqueRule,
                                                     .a4 = r.int4,
                                                     .a5 = r.value5,
                                                     .a6 = r.int6,
                                                     .a7 = r.value7,
                                                     .a8 = r.value8,
                                                     .a9 = r.int9,
                                                     .createTime = in.string(r.createTimeIndex),
                                                     .statsTime = in.string(r.statsTimeIndex),
                                                     .convertedUnique = r.convertedUnique,
                                                     .a13 = r.value13,
                                                     .a14 = r.value14,
                                                     .a15 = r.value15,
                                                     .a16 = r.value16,
                                                     .a17 = r.ratios17to22[0],
                                                     .a18 = r.ratios17to22[1],
                                                     .a19 = r.ratios17to22[2],
                                                     .a20 = r.ratios17to22[3],
                                                     .a21 = r.ratios17to22[4],
                                                     .a22 = r.ratios17to22[5],
                                                     .a23 = r.value23,
                                                     .a24 = r.value24,
                                                     .a25 = r.value25,
                                                     .a26 = r.int26,
                                                     .a27 = r.ratio27,
                                                     .a28 = r.ratio28,
                                                     .a29 = r.ratio29,
                                                     .firstPairs = firstCurve,
                                                     .secondPairs = secondCurve,
                                                     .table = table,
                                                     .a33 = r.flagB,
                                                     .referenced = r.referenced}));
        // A failed index stops the loop, and the indexes already added stay on the table.
        if (table != nullptr) table->addIndex(index);
    }
    qorTraceExit(kTraceStream, kProbeSetIndexes, complete ? 0 : -1);
    return complete;
}

void create_Table_Object(QLStream& in, Referenced_Table** table, int lengthWord,
                         jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeCreateTable);
    // The header the caller read introduces the table.
    const std::uint16_t type = in.headerType();
    QLStream::Reading reading(in, type, "Referenced_Table");
    sqlnx_table_rec_type r;
    // lengthWord must be set before operator>> runs, because that operator decides from it whether
    // the extended fields follow.
    r.lengthWord = lengthWord;
    in >> r;
    // On a failed table record, *table is left unchanged and no sub-records are read.
    if (in.failed()) {
        in.damaged(anchor, in.failedAt(), endsInside(type));
        qorTraceExit(kTraceStream, kProbeCreateTable, -1);
        return;
    }
    auto* statistics = new RefTableStat({.tableName = &in.string(r.nameIndex),
                                         .tableCreator = &in.string(r.creatorIndex),
                                         .colcount = r.colcount,
                                         .npages = r.npages,
                                         .fpages = r.fpages,
                                         .card = r.card,
                                         .overflow = r.overflow,
                                         .width = r.width,
                                         .createTime = &in.string(r.createTimeIndex),
                                         .statsTime = &in.string(r.statsTimeIndex),
                                         .tablespace = &in.string(r.tablespaceIndex),
                                         .indexTablespace = &in.string(r.indexTablespaceIndex),
                                         .longTablespace = &in.string(r.longTablespaceIndex),
                                         .defaultStatsFlag = r.defaultStatsFlag,
                                         .tableByte2 = r.flag2,
                                         .activeBlocks = r.activeBlocks,
                                         .tableValue1 = r.columnGroupCount,
                                         .tableValue2 = r.extraInteger,
                                         .tableDouble1 = r.extended1,
                                         .tableDouble2 = r.extended2,
                                         .tableShort1 = r.extendedShort,
                                         .tableText1 = &in.string(r.extendedTextIndex)});
    // The table owns its statistics.
    Referenced_Table* built = planOwned(new Referenced_Table(0, statistics));
    // With a null table, the built object is still plan-owned and its sub-records are still read.
    if (table != nullptr) *table = built;

    // Errors of the sub-records reach nobody: the table keeps what was read
    // before them.
    jdbcCorvaneAnchor own;
    // Column groups come before columns in the stream, and columns come before indexes, so this
    // order has to be kept. Each reader is also limited by the count in the table record.
    skipColumnGroups(in, r.columnGroupCount);
    setColumns(in, built, r.columnCount, own);
    setIndexes(in, built, r.indexCount, own);
    // The exit code is 0 even when a sub-record failed, because those failures only went to the
    // local anchor.
    qorTraceExit(kTraceStream, kProbeCreateTable, 0);
}
