// The table reader: a table record and its column groups, columns (with
// statistics and distribution values) and indexes (with cluster curves), in
// every version layout; how it ends on damaged or cut snapshots; and the
// lock-mode tables of the scan readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "flat/QLData.h"
#include "model/Operand.h"
#include "model/PlanOwner.h"
#include "model/StatRecords.h"
#include "stream/FramingRecords.h"
#include "stream/QLStreamBuf.h"
#include "stream/TableReaders.h"
#include "support/SnapshotBuilder.h"

namespace {

using snap::Order;
using snap::Values;

// ---- Writing the records -------------------------------------------------------

// The string table of a test snapshot; index 0 is the empty string.
class Strings {
public:
    // Looks the text up linearly and returns its position, appending it first when new. Since
    // texts starts with "", the empty string always maps to 0 and the first new text gets 1. A
    // repeated text returns its earlier index, so tests can call s(...) both while writing and
    // while checking.
    std::uint32_t operator()(const std::string& s) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == s) return static_cast<std::uint32_t>(i);
        texts.push_back(s);
        return static_cast<std::uint32_t>(texts.size() - 1);
    }
    // Reader adds these texts to the stream's string table in this order, so a position here is
    // the index written into the records.
    std::vector<std::string> texts{""};
};

// Versions have a fixed width, so text order is version order.
struct Version {
    std::string text;
    // Plain string comparison orders versions, because every version has the same width: "08.01.0"
    // >= "07.01.0" character by character. atLeast includes the given version, and after excludes
    // it, so after("07.01.0") is false for "07.01.0" itself.
    bool atLeast(const char* v) const { return text >= v; }
    bool after(const char* v) const { return text > v; }
};

// Writes a 22-byte header of the given type and class with a packed body of 0, so its length word
// is always 16, whatever the caller appends after it.
void header(Values& v, std::uint16_t type, std::uint8_t cls = 3) {
    snap::RecordHeader h;
    h.cls = cls;
    h.type = type;
    snap::writeHeader(v, h, 0);
}

// Narrow values are truncated to 32 bits. On the wire a wide value takes 9 bytes and a narrow one
// 5, which is where the "5 or 9" in the width counts comes from.
void wideOrNarrow(Values& v, bool wide, std::int64_t x) {
    if (wide) {
        v.i64(x);
    } else {
        v.i32(static_cast<std::int32_t>(x));
    }
}

// The defaults are distinct and several are negative, so a field read from the wrong place or with
// the wrong sign changes a compared value. columns, indexes and groups are only the counts the
// record declares; the sub-records themselves are written by each test.
struct TableSpec {
    std::string name = "T1";
    // The trailing spaces are kept in the table's statistics but not in getCreator, as
    // StatisticsTakeEveryField checks.
    std::string creator = "ADMIN   ";
    std::int32_t colcount = 3;
    std::int64_t npages = -11, fpages = -12, card = 13, overflow = 14;
    std::int32_t width = 40;
    std::uint8_t flag1 = 1;
    std::string createTime = "2024-01-02-03.04.05.000006";
    std::string statsTime = "2024-02-03-04.05.06.000007";
    std::string tablespace = "DATASPACE1", indexTablespace = "IXSPACE", longTablespace = "LONGS";
    std::uint32_t columns = 0, indexes = 0;
    std::uint8_t flag2 = 'Y';
    std::int64_t activeBlocks = -15;
    std::uint32_t groups = 0;
    std::int32_t extra = 16;
    double extended1 = 2.5, extended2 = -3.25;
    std::int16_t extendedShort = -17;
    std::string extendedText = "EXT";
};

// The table record body (its header is the caller's).
Values tableBody(Strings& s, const Version& v, const TableSpec& t, bool extended) {
    // The 62 bytes common to every version are these, each with its tag: name, creator, colcount,
    // width, first flag, two time strings, three table-space strings, the declared column count, a
    // zero word and the declared index count. The four page and cardinality values add 20 bytes
    // when narrow or 36 when wide.
    const bool wide = v.atLeast("09.00.0");
    Values b(Order::Big);
    b.u32(s(t.name)).u32(s(t.creator)).i32(t.colcount);
    wideOrNarrow(b, wide, t.npages);
    wideOrNarrow(b, wide, t.fpages);
    wideOrNarrow(b, wide, t.card);
    wideOrNarrow(b, wide, t.overflow);
    b.i32(t.width).u8(t.flag1).u32(s(t.createTime)).u32(s(t.statsTime)).u32(s(t.tablespace))
        .u32(s(t.indexTablespace)).u32(s(t.longTablespace)).u32(t.columns).u32(0).u32(t.indexes);
    // From "07.01.0" the record carries the second flag byte, 2 bytes with its tag.
    if (v.atLeast("07.01.0")) b.u8(t.flag2);
    // From "08.01.0" come the active blocks (5 or 9 bytes) and the column group count (5). The
    // group records, if any, are written after the table body by the caller.
    if (v.atLeast("08.01.0")) {
        wideOrNarrow(b, wide, t.activeBlocks);
        b.u32(t.groups);
    }
    if (v.atLeast("09.01.0")) b.i32(t.extra);
    // The extended fields depend on the flag, not on the version: 9 + 9 + 3 + 5 = 26 bytes. The
    // tests set the flag when they pass length word 136 to the reader.
    if (extended) b.f64(t.extended1).f64(t.extended2).i16(t.extendedShort).u32(s(t.extendedText));
    return b;
}

struct DistSpec {
    std::uint8_t kind;
    std::int32_t number;
    std::string value;
    std::int64_t count;
};

struct ColumnSpec {
    std::int32_t number = 1;
    std::string name = "C1";
    bool stats = true;
    std::string typeSchema = "BASICS", typeName = "INTEGER";
    std::int32_t length = 4;
    std::int16_t scale = 2;
    std::int64_t colcard = -100;
    std::int32_t avgcollen = 5, nmostfreq = 6, nquantiles = 7;
    std::string high2key = "'ZZ'", low2key = "'AA'";
    std::int16_t partitionKeySeq = -1;
    std::vector<DistSpec> values{};
    std::int16_t subCount = 8, subDelimitedLength = 9;
};

// A column record with its header, its statistics and its values.
void column(Values& b, Strings& s, const Version& v, const ColumnSpec& c) {
    // The column number is 32-bit from "09.00.0" and 16-bit before, as are the other
    // wide-or-narrow values.
    const bool wide = v.atLeast("09.00.0");
    header(b, 0x2008);
    if (wide) {
        b.i32(c.number);
    } else {
        b.i16(static_cast<std::int16_t>(c.number));
    }
    // The column's own text, "TABLE", "SCHEMA" and the 'A' byte are fixed. The last byte says
    // whether a 0x2014 statistics record follows.
    b.u32(s(c.name)).u32(s("TABLE")).u32(s("SCHEMA")).u8('A').u8(c.stats ? 1 : 0);
    // Without statistics the column ends here, so the next header written, of whatever record,
    // follows at once.
    if (!c.stats) return;
    header(b, 0x2014);
    b.u32(s(c.typeSchema)).u32(s(c.typeName)).i32(c.length).i16(c.scale);
    wideOrNarrow(b, wide, c.colcard);
    b.i32(c.avgcollen).i32(c.nmostfreq).i32(c.nquantiles).u32(s(c.high2key)).u32(s(c.low2key))
        .i16(c.partitionKeySeq).u32(static_cast<std::uint32_t>(c.values.size()));
    // The two sub-element fields exist only after "07.01.0", so "07.01.0" itself lacks them.
    if (v.after("07.01.0")) b.i16(c.subCount).i16(c.subDelimitedLength);
    // Each distribution value is its own 0x2004 record, following the statistics.
    for (const DistSpec& d : c.values) {
        header(b, 0x2004);
        b.u8(d.kind).i32(d.number).u32(s(d.value));
        wideOrNarrow(b, wide, d.count);
    }
}

using Points = std::vector<std::pair<long, long>>;

// Writes a curve header, an i32 point count and then the points. From "09.00.0" each coordinate is
// a u64, with negatives written as their two's-complement bit pattern; before that each is an i32.
void curve(Values& b, const Version& v, const Points& points, std::uint8_t cls = 3,
           std::uint16_t type = 0x2015) {
    header(b, type, cls);
    b.i32(static_cast<std::int32_t>(points.size()));
    for (const auto& [first, second] : points) {
        if (v.atLeast("09.00.0")) {
            b.u64(static_cast<std::uint64_t>(first)).u64(static_cast<std::uint64_t>(second));
        } else {
            b.i32(static_cast<std::int32_t>(first)).i32(static_cast<std::int32_t>(second));
        }
    }
}

struct IndexSpec {
    // The spaces around the name are trimmed by getIndexName but kept in the index's flat record.
    std::string name = " IX1 ";
    std::string creator = "ADMIN ";
    std::uint8_t unique = 'U';
    std::uint8_t referenced = 1;
    std::uint8_t flagB = 1;
    std::uint8_t convertedUnique = 1;
    // Curves follow when given (the second one only from "09.00.0").
    const Points* curve1 = nullptr;
    const Points* curve2 = nullptr;
    std::uint8_t curveClass = 3;
    std::uint16_t curveType = 0x2015;
};

// The numbered fields of an index get their own number as value: wide
// fields k * 2^33 + k (which needs 64 bits), narrow ones -k (which needs
// the sign), fractional ones k + 0.5.
std::int64_t wideValue(int k) { return static_cast<std::int64_t>(k) * (std::int64_t{1} << 33) + k; }
// For k = 5: wide gives 5 * 8589934592 + 5 = 42949672965, and narrow gives -5.
std::int64_t indexValue(bool wide, int k) { return wide ? wideValue(k) : -k; }

// An index record with its header and its curves, in the layout of v.
void index(Values& b, Strings& s, const Version& v, const IndexSpec& x) {
    // Layout B covers "09.00.0" up to but not including "09.07.0". Layout A from "09.07.0" and the
    // narrow layout C both write converted-unique as a u64.
    const bool wide = v.atLeast("09.00.0");
    const bool layoutB = wide && !v.atLeast("09.07.0");
    header(b, 0x2005);
    b.u32(s(x.name)).u32(s(x.creator)).u8(x.unique).u8(x.referenced).u8(x.flagB)
        .u8(x.curve1 != nullptr ? 1 : 0).i32(4);
    wideOrNarrow(b, wide, indexValue(wide, 5));
    b.i32(6);
    wideOrNarrow(b, wide, indexValue(wide, 7));
    wideOrNarrow(b, wide, indexValue(wide, 8));
    // Fields 9, 29 (the f64), then the two time strings. The f64 comes before fields 12 to 16, so
    // record order and field numbers differ at this point.
    b.i32(9).f64(29.5).u32(s("2023-01-01-00.00.00.000000")).u32(s("2023-06-01-00.00.00.000000"));
    if (layoutB) {
        b.u8(x.convertedUnique);
    } else {
        b.u64(x.convertedUnique);
    }
    // Fields 13 to 16 follow in every layout: 20 bytes narrow, 36 wide.
    for (int k = 13; k <= 16; ++k) wideOrNarrow(b, wide, indexValue(wide, k));
    // After "07.01.0" come six f64 ratios (54 bytes) and fields 23 to 25 (15 or 27 bytes). This
    // accounts for 165 against 96 in the narrow layout.
    if (v.after("07.01.0")) {
        for (int k = 17; k <= 22; ++k) b.f64(k + 0.5);
        for (int k = 23; k <= 25; ++k) wideOrNarrow(b, wide, indexValue(wide, k));
    }
    // The wide tail is 5 + 9 + 9 + 2 = 25 bytes. Together with the 7 extra bytes of the u64
    // converted-unique field, this makes layout A 230 bytes against layout B's 223.
    if (wide) b.i32(26).f64(27.5).f64(28.5).u8(x.curve2 != nullptr ? 1 : 0);
    // Curves follow the record, in the layout's point width, each with a header the caller may set
    // to another class or type.
    if (x.curve1 != nullptr) curve(b, v, *x.curve1, x.curveClass, x.curveType);
    if (x.curve2 != nullptr) curve(b, v, *x.curve2, x.curveClass, x.curveType);
}

// ---- Reading them --------------------------------------------------------------

// A reader over some bytes (exactly as many as given, so that a read past
// them is seen by the address sanitizer), with a version and a string table,
// inside a plan owner that releases what the reader built.
struct Reader {
    // Members are initialized in declaration order. bytes is moved in first, so buf points at the
    // member's storage rather than the argument's. owner is built before scope, which takes it by
    // reference. Reordering the members would break both.
    Reader(std::vector<std::uint8_t> data, const Strings& strings, const Version& version)
        : bytes(std::move(data)),
          buf(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size())),
          io(&buf),
          in(io),
          scope(owner) {
        // Every test writes big-endian, so values are swapped on little-endian hosts.
        in.setSwap(Order::Big != snap::hostOrder());
        in.setVersion(DString(version.text.c_str()));
        // Strings are added in table order, so index i in the records names texts[i], with the
        // empty string at 0.
        for (const std::string& t : strings.texts) in.addString(new DString(t.c_str()));
    }
    Reader(const Values& v, const Strings& strings, const Version& version)
        : Reader(v.bytes(), strings, version) {}

    // Returns null when the table record itself cannot be read, as the cut tests check. The anchor
    // collects any error text.
    Referenced_Table* table(int lengthWord) {
        Referenced_Table* t = nullptr;
        create_Table_Object(in, &t, lengthWord, anchor);
        return t;
    }

    std::vector<std::uint8_t> bytes;
    QLStreamBuf buf;
    std::iostream io;
    QLStream in;
    PlanOwner owner;
    PlanOwner::Scope scope;
    jdbcCorvaneAnchor anchor;
};

template <class T>
std::vector<T*> payloads(const QLSequence* seq) {
    std::vector<T*> out;
    if (seq == nullptr) return out;
    // The walk stops after the tail instead of following tail->next. A null sequence or a null
    // head yields an empty vector.
    for (QLElement* cell = seq->head; cell != nullptr; cell = cell == seq->tail ? nullptr : cell->next)
        out.push_back(static_cast<T*>(cell->payload));
    return out;
}
std::vector<ReferencedColumn*> columnsOf(Referenced_Table* t) {
    return payloads<ReferencedColumn>(t->getRefColumnSet());
}
std::vector<Explained_Index*> indexesOf(Referenced_Table* t) {
    // getExplainedIndexSet returns a sequence by value. It is kept in a local so that the pointer
    // passed on stays valid during the walk.
    QLSequence view = t->getExplainedIndexSet();
    return payloads<Explained_Index>(&view);
}
Points pointsOf(const QLSequence* seq) {
    Points out;
    for (QLPair* p : payloads<QLPair>(seq)) out.emplace_back(p->first, p->second);
    return out;
}

// A flat record target for comparing sub-records.
class Sink : public QLData {
public:
    // Starts a flat record of the given size at position 0. createFlatDetails only reports the
    // length, so the content is whatever addFlatDetails writes.
    explicit Sink(int size) {
        int position = 0;
        beginRecord(size, position);
    }
    int createFlatDetails() override { return length; }
    std::string bytes() const { return std::string(getBuffer(), static_cast<std::size_t>(getLength())); }
};
std::string flatOf(RefTableStat& stat) {
    // The buffer is 4 bytes longer than the details, which are written from offset 4. Two stats
    // compare equal only if both have the same length and the same detail bytes.
    const int size = stat.getFlatDetailsLen();
    Sink sink(size + 4);
    int position = 4;
    stat.addFlatDetails(sink, position);
    return sink.bytes();
}
std::string flatOf(Explained_Index& index) {
    // The index builds its own flat buffer, and the comparison covers all of its reported length.
    index.createFlatDetails();
    return std::string(index.getBuffer(), static_cast<std::size_t>(index.getLength()));
}

// ---- Table record ---------------------------------------------------------------

// Bytes of a table record body, counted field by field: 62 bytes that every
// version has, the four page and cardinality values (5 or 9 bytes each),
// the second flag byte (2), active blocks (5 or 9), the column group count
// (5), the extra integer (5) and the extended fields (9 + 9 + 3 + 5).
TEST(TableRecord, WidthsFollowTheVersionAndTheLengthWord) {
    struct Case {
        const char* version;
        int lengthWord;
        std::size_t bodyBytes;
    };
    const Case cases[] = {
        {"06.01.0", 100, 62 + 20},
        {"07.01.0", 100, 62 + 20 + 2},
        {"08.01.0", 100, 62 + 20 + 2 + 5 + 5},
        {"09.00.0", 114, 62 + 36 + 2 + 9 + 5},
        {"09.01.0", 114, 62 + 36 + 2 + 9 + 5 + 5},
        {"09.07.0", 114, 62 + 36 + 2 + 9 + 5 + 5},
        {"09.07.0", 136, 62 + 36 + 2 + 9 + 5 + 5 + 26},
        {"09.01.0", 136, 62 + 36 + 2 + 9 + 5 + 5 + 26},
        {"08.01.0", 135, 62 + 20 + 2 + 5 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " length word " << c.lengthWord);
        const Version v{c.version};
        Strings s;
        TableSpec layout;
        Values body = tableBody(s, v, layout, c.lengthWord == 136);
        // Checks the writer against the counts above before the reader is blamed. Example:
        // "09.00.0" gives 62 + 36 + 2 + 9 + 5 = 114.
        ASSERT_EQ(body.size(), c.bodyBytes);  // the writer agrees with the count
        // A word placed after the body proves the reader stopped exactly at its end: it must still
        // read as 0xC0FFEE.
        body.u32(0xC0FFEE);                   // whatever follows the table
        Reader r(body, s, v);
        // Length word 135 on "08.01.0" is read without the extended fields, and 136 on "09.01.0"
        // with them. So only the value 136 switches them on, in any version tested.
        Referenced_Table* t = r.table(c.lengthWord);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(r.anchor.hasError());
        EXPECT_EQ(r.in.position(), c.bodyBytes);
        unsigned int after = 0;
        r.in >> after;
        EXPECT_EQ(after, 0xC0FFEEu);
        // No columns, no indexes.
        EXPECT_TRUE(columnsOf(t).empty());
        EXPECT_TRUE(indexesOf(t).empty());
    }
}

TEST(TableRecord, FieldsAndTheirDefaults) {
    struct Case {
        const char* version;
        bool extended;
        std::uint8_t flag2;
        std::int64_t activeBlocks;
        std::uint32_t groups;
        std::int32_t extra;
    };
    const Case cases[] = {
        // Before "07.01.0" the second flag byte is the character "0".
        {"06.01.0", false, '0', 0, 0, 0},
        {"07.01.0", false, 'Y', 0, 0, 0},
        {"08.01.0", false, 'Y', -15, 0, 0},
        {"09.00.0", false, 'Y', wideValue(15), 0, 0},
        {"09.01.0", false, 'Y', wideValue(15), 0, 16},
        {"09.07.0", true, 'Y', wideValue(15), 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Version v{c.version};
        const bool wide = v.atLeast("09.00.0");
        Strings s;
        TableSpec layout;
        // Wide versions get values that need 64 bits, so a 32-bit read would change them.
        if (wide) {
            layout.npages = wideValue(11);
            layout.activeBlocks = wideValue(15);
        }
        Reader r(tableBody(s, v, layout, c.extended), s, v);
        sqlnx_table_rec_type rec;
        // The extended fields are read only when the record's length word is 136. 0 stands for a
        // record without them.
        rec.lengthWord = c.extended ? 136 : 0;
        // The 0x77 sentinels show the reader writes the defaults of absent fields instead of
        // leaving what was there.
        rec.flag2 = 0x77;  // defaults are stored, not left
        rec.activeBlocks = 0x77;
        rec.extended1 = 0x77;
        r.in >> rec;
        EXPECT_FALSE(r.in.failed());
        EXPECT_EQ(r.in.string(rec.nameIndex).contents(), std::string("T1"));
        EXPECT_EQ(rec.npages, layout.npages);
        EXPECT_EQ(rec.fpages, -12);
        EXPECT_EQ(rec.flag2, c.flag2);
        EXPECT_EQ(rec.activeBlocks, c.activeBlocks);
        EXPECT_EQ(rec.columnGroupCount, c.groups);
        EXPECT_EQ(rec.extraInteger, c.extra);
        EXPECT_EQ(rec.extended1, c.extended ? 2.5 : 0.0);
        EXPECT_EQ(rec.extendedShort, c.extended ? -17 : 0);
        EXPECT_EQ(r.in.string(rec.extendedTextIndex).contents(),
                  std::string(c.extended ? "EXT" : ""));
    }
}

// Every field reaches its place in the table's statistics: the record built
// by the reader equals, byte for byte, one built by hand from the values.
TEST(TableRecord, StatisticsTakeEveryField) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "length word 136" : "length word 114");
        const Version v{"09.07.0"};
        Strings s;
        TableSpec layout;
        layout.npages = wideValue(11);
        layout.fpages = wideValue(12);
        layout.card = wideValue(13);
        layout.overflow = wideValue(14);
        layout.activeBlocks = wideValue(15);
        Reader r(tableBody(s, v, layout, extended), s, v);
        Referenced_Table* t = r.table(extended ? 136 : 114);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->getName().contents(), "T1");
        // getName and getCreator return trimmed text, while the expected statistics below are
        // built from the untrimmed strings.
        EXPECT_STREQ(t->getCreator().contents(), "ADMIN");
        EXPECT_EQ(t->getExplainedNpages(), wideValue(11));
        EXPECT_EQ(t->getExplainedWidth(), 40);
        // Follows from flag1, which is 1 in TableSpec.
        EXPECT_EQ(t->wereDefaultStatsUsed(), 1u);
        EXPECT_STREQ(t->getExplainedCreateTime(), "2024-01-02-03.04.05.000006");

        const DString name("T1"), creator("ADMIN   "), create(layout.createTime.c_str()),
            stats(layout.statsTime.c_str()), ts("DATASPACE1"), its("IXSPACE"), lts("LONGS"),
            text(extended ? "EXT" : "");
        RefTableStat expected({.tableName = &name,
                               .tableCreator = &creator,
                               .colcount = 3,
                               .npages = wideValue(11),
                               .fpages = wideValue(12),
                               .card = wideValue(13),
                               .overflow = wideValue(14),
                               .width = 40,
                               .createTime = &create,
                               .statsTime = &stats,
                               .tablespace = &ts,
                               .indexTablespace = &its,
                               .longTablespace = &lts,
                               .defaultStatsFlag = 1,
                               .tableByte2 = 'Y',
                               .activeBlocks = wideValue(15),
                               .tableValue1 = 0,
                               .tableValue2 = 16,
                               .tableDouble1 = extended ? 2.5 : 0,
                               .tableDouble2 = extended ? -3.25 : 0,
                               .tableShort1 = static_cast<short>(extended ? -17 : 0),
                               .tableText1 = &text});
        // Comparing flat records byte for byte covers every field at once, including the ones with
        // no getter.
        EXPECT_EQ(flatOf(*t->getStatistics()), flatOf(expected));
    }
}

// ---- Columns ------------------------------------------------------------------------

TEST(TableColumns, StatisticsAndValuesInEveryVersion) {
    for (const char* version : {"07.01.0", "08.01.0", "09.00.0", "09.07.0"}) {
        SCOPED_TRACE(version);
        const Version v{version};
        const bool wide = v.atLeast("09.00.0");
        Strings s;
        TableSpec layout;
        // Three columns are declared and exactly three are written after the table body.
        layout.columns = 3;
        Values b = tableBody(s, v, layout, false);
        ColumnSpec withValues;
        withValues.number = 7;
        // In wide versions the column cardinality needs 64 bits, and in narrow ones the sign.
        withValues.colcard = wide ? wideValue(100) : -100;
        withValues.values = {{'F', 1, "'X'", wide ? wideValue(3) : -3}, {'Q', 2, "'Y'", 40}};
        column(b, s, v, withValues);
        ColumnSpec noStats;  // followed at once by the next column
        noStats.number = 8;
        noStats.name = "C2";
        noStats.stats = false;
        column(b, s, v, noStats);
        ColumnSpec noValues;
        noValues.number = 9;
        noValues.name = "C3";
        column(b, s, v, noValues);
        Reader r(b, s, v);
        Referenced_Table* t = r.table(0);
        ASSERT_NE(t, nullptr);
        // The reader consumed every byte, including the values of the first column and the
        // record-less second column.
        EXPECT_EQ(r.in.position(), b.size());
        const auto cols = columnsOf(t);
        ASSERT_EQ(cols.size(), 3u);

        const RefColumnStat* c1 = cols[0]->getStatistics();
        EXPECT_EQ(cols[0]->getTable(), t);
        EXPECT_STREQ(c1->getColumnName().contents(), "C1");
        EXPECT_EQ(c1->getExplainedColno(), 7);
        EXPECT_EQ(c1->isColumnStatisticsAvailable(), 1u);
        EXPECT_STREQ(c1->getColumnTypeSchema().contents(), "BASICS");
        EXPECT_STREQ(c1->getColumnTypeName().contents(), "INTEGER");
        EXPECT_EQ(c1->getExplainedColLength(), 4);
        EXPECT_EQ(c1->getExplainedColScale(), 2);
        EXPECT_EQ(c1->getExplainedColcard(), withValues.colcard);
        EXPECT_EQ(c1->getExplainedAvgcollen(), 5);
        EXPECT_EQ(c1->getExplainedNmostfreq(), 6);
        EXPECT_EQ(c1->getExplainedNquantiles(), 7);
        EXPECT_STREQ(c1->getExplainedHigh2key(), "'ZZ'");
        EXPECT_STREQ(c1->getExplainedLow2key(), "'AA'");
        EXPECT_EQ(c1->getExplainedPartitionKeySeq(), -1);
        // Sub-element fields exist only after "07.01.0".
        EXPECT_EQ(c1->getExplainedSubCount(), v.after("07.01.0") ? 8 : 0);
        EXPECT_EQ(c1->getExplainedSubDelimitedLength(), v.after("07.01.0") ? 9 : 0);
        // Both distribution values written for C1 come back in the order written.
        const auto values = payloads<ReferencedColumnDistribution>(cols[0]->getRefColDistSeq());
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0]->getKind(), 'F');
        EXPECT_EQ(values[0]->getNumber(), 1);
        EXPECT_STREQ(values[0]->getValue().contents(), "'X'");
        EXPECT_EQ(values[0]->getCount(), wide ? wideValue(3) : -3);
        EXPECT_EQ(values[0]->getFlatLength(), 0);
        EXPECT_EQ(values[1]->getCount(), 40);

        const RefColumnStat* c2 = cols[1]->getStatistics();
        EXPECT_STREQ(c2->getColumnName().contents(), "C2");
        EXPECT_EQ(c2->getExplainedColno(), 8);
        // A column without a statistics record keeps empty strings and zeros for all the
        // statistics fields.
        EXPECT_EQ(c2->isColumnStatisticsAvailable(), 0u);
        EXPECT_STREQ(c2->getColumnTypeName().contents(), "");
        EXPECT_EQ(c2->getExplainedColcard(), 0);
        EXPECT_STREQ(c2->getExplainedHigh2key(), "");
        EXPECT_EQ(c2->getExplainedSubCount(), 0);
        EXPECT_TRUE(payloads<ReferencedColumnDistribution>(cols[1]->getRefColDistSeq()).empty());

        EXPECT_STREQ(cols[2]->getStatistics()->getColumnName().contents(), "C3");
        EXPECT_EQ(cols[2]->getStatistics()->isColumnStatisticsAvailable(), 1u);
        EXPECT_TRUE(payloads<ReferencedColumnDistribution>(cols[2]->getRefColDistSeq()).empty());
    }
}

// Column groups are read past; none is kept. A header that is not the
// expected one ends the groups, or the members of one group, and is read
// again by what comes next: with a group count larger than the groups
// present the table's columns are still read, and with a member count
// larger than the members of a group the next group is still found.
TEST(TableColumns, ColumnGroupsAreSkipped) {
    struct Case {
        const char* what;
        std::uint32_t declaredGroups;
        // Each group header declares a member count, followed by a u32, a u32, an i64, that count
        // as a u16, and two i32s.
        std::uint16_t firstGroupMembers;  // declared; two are present in each group
    };
    const Case cases[] = {
        {"as declared", 2, 2},
        {"more groups declared than present", 5, 2},
        {"more members declared than present", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Version v{"09.07.0"};
        Strings s;
        TableSpec layout;
        layout.columns = 1;
        layout.indexes = 1;
        layout.groups = c.declaredGroups;
        Values b = tableBody(s, v, layout, false);
        for (int g = 0; g < 2; ++g) {
            header(b, 0x201A);
            b.u32(1).u32(2).i64(3).u16(g == 0 ? c.firstGroupMembers : 2).i32(4).i32(5);
            for (int m = 0; m < 2; ++m) {
                ColumnSpec member;
                member.name = "GROUPED";
                member.stats = false;
                column(b, s, v, member);
            }
        }
        column(b, s, v, ColumnSpec{});
        index(b, s, v, IndexSpec{});
        Reader r(b, s, v);
        Referenced_Table* t = r.table(0);
        ASSERT_NE(t, nullptr);
        const auto cols = columnsOf(t);
        // Grouped members are never kept, so only C1 is a column of the table.
        ASSERT_EQ(cols.size(), 1u);
        EXPECT_STREQ(cols[0]->getStatistics()->getColumnName().contents(), "C1");
        EXPECT_EQ(indexesOf(t).size(), 1u);
        // Everything, up to the end of the index, was read.
        EXPECT_EQ(r.in.position(), b.size());
    }
}

// ---- Indexes --------------------------------------------------------------------------

// Index record bytes, counted field by field. Layout A ("09.07.0" on): 230;
// layout B ("09.00.0" up to "09.07.0"): 223, the converted-unique field
// being one byte instead of eight; layout C (before "09.00.0"): 32-bit
// values, 165 after "07.01.0" and 96 without the fields that come after it.
TEST(TableIndexes, ThreeLayouts) {
    struct Case {
        const char* version;
        std::size_t recordBytes;
        bool wide;
        bool ratios;  // fields 17 to 25
    };
    const Case cases[] = {
        {"09.07.0", 230, true, true},
        {"09.01.0", 223, true, true},
        {"09.00.0", 223, true, true},
        {"08.01.0", 165, false, true},
        {"07.01.0", 96, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Version v{c.version};
        Strings s;
        Values b(Order::Big);
        IndexSpec layout;
        layout.convertedUnique = 1;
        index(b, s, v, layout);
        // The 22 header bytes come first, then the record bytes counted in the comment above.
        ASSERT_EQ(b.size(), 22 + c.recordBytes);
        Reader r(b, s, v);
        sqlnx_rec_header h;
        // The header is read separately, because the record reader starts at the record's body.
        r.in >> h;
        sqlnx_index_rec_type rec;
        r.in >> rec;
        EXPECT_FALSE(r.in.failed());
        EXPECT_EQ(r.in.position(), b.size());
        EXPECT_EQ(rec.uniqueRule, 'U');
        EXPECT_EQ(rec.referenced, 1);
        EXPECT_EQ(rec.int4, 4);
        EXPECT_EQ(rec.value5, indexValue(c.wide, 5));
        EXPECT_EQ(rec.value8, indexValue(c.wide, 8));
        EXPECT_EQ(rec.ratio29, 29.5);
        EXPECT_EQ(rec.convertedUnique, 1u);
        EXPECT_EQ(rec.value16, indexValue(c.wide, 16));
        // Index 5 of the ratio array is field 22, the last ratio written.
        EXPECT_EQ(rec.ratios17to22[5], c.ratios ? 22.5 : 0.0);
        EXPECT_EQ(rec.value25, c.ratios ? indexValue(c.wide, 25) : 0);
        EXPECT_EQ(rec.int26, c.wide ? 26 : 0);
        EXPECT_EQ(rec.ratio28, c.wide ? 28.5 : 0.0);
    }
}

// The reader hands every field to its place in the index: its record equals
// that of an index built by hand from the values.
TEST(TableIndexes, IndexTakesEveryField) {
    for (const char* version : {"09.07.0", "08.01.0"}) {
        SCOPED_TRACE(version);
        const Version v{version};
        const bool wide = v.atLeast("09.00.0");
        Strings s;
        Values b(Order::Big);
        const Points points{{1, 2}, {3, 4}};
        IndexSpec layout;
        layout.flagB = 1;
        layout.referenced = 0;
        layout.curve1 = &points;
        index(b, s, v, layout);
        Reader r(b, s, v);
        // The owner adopts the table, so it and the indexes added to it are released with the
        // Reader.
        auto* table = r.owner.adopt(new Referenced_Table(0, nullptr));
        ASSERT_TRUE(setIndexes(r.in, table, 1, r.anchor));
        const auto built = indexesOf(table);
        ASSERT_EQ(built.size(), 1u);
        // The name is trimmed here, while the expected record below is built from the untrimmed "
        // IX1 " and "ADMIN ".
        EXPECT_STREQ(built[0]->getIndexName().contents(), "IX1");
        EXPECT_STREQ(built[0]->getIndexCreator().contents(), "ADMIN");
        EXPECT_EQ(built[0]->getTable(), table);
        EXPECT_FALSE(built[0]->isReferenced());

        const DString name(" IX1 "), creator("ADMIN ");
        // The expected first curve has the same two points. The second is an empty sequence,
        // because no second curve is written.
        auto* expectedPoints = new QLSequence;
        addPairToList(expectedPoints, 1, 2);
        addPairToList(expectedPoints, 3, 4);
        auto iv = [&](int k) { return indexValue(wide, k); };
        const bool after71 = v.after("07.01.0");
        Explained_Index expected({.indexName = &name,
                                  .indexCreator = &creator,
                                  .uniqueRule = 'U',
                                  .a4 = 4,
                                  .a5 = iv(5),
                                  .a6 = 6,
                                  .a7 = iv(7),
                                  .a8 = iv(8),
                                  .a9 = 9,
                                  .createTime = DString("2023-01-01-00.00.00.000000"),
                                  .statsTime = DString("2023-06-01-00.00.00.000000"),
                                  .convertedUnique = 1,
                                  .a13 = iv(13),
                                  .a14 = iv(14),
                                  .a15 = iv(15),
                                  .a16 = iv(16),
                                  .a17 = 17.5,
                                  .a18 = 18.5,
                                  .a19 = 19.5,
                                  .a20 = 20.5,
                                  .a21 = 21.5,
                                  .a22 = 22.5,
                                  .a23 = after71 ? iv(23) : 0,
                                  .a24 = after71 ? iv(24) : 0,
                                  .a25 = after71 ? iv(25) : 0,
                                  .a26 = wide ? 26 : 0,
                                  .a27 = wide ? 27.5 : 0,
                                  .a28 = wide ? 28.5 : 0,
                                  .a29 = 29.5,
                                  .firstPairs = expectedPoints,
                                  .secondPairs = new QLSequence,
                                  .table = table,
                                  .a33 = 1,
                                  .referenced = 0});
        // The whole flat record is compared, so one misplaced field, or a curve point on the wrong
        // side, fails it.
        EXPECT_EQ(flatOf(*built[0]), flatOf(expected));
    }
}

TEST(TableIndexes, ClusterCurves) {
    const Points three{{1, 2}, {3, 4}, {5, 6}};
    // These coordinates need 64 bits. The -1 is written as a u64 bit pattern and must come back as
    // -1.
    const Points wideOnes{{wideValue(1), -1}, {7, wideValue(2)}};
    const Points negative{{-1, -2}};
    const Points none{};
    struct Case {
        const char* version;
        const Points* first;
        const Points* second;
    };
    const Case cases[] = {
        {"09.07.0", nullptr, nullptr},
        {"09.07.0", &three, nullptr},
        {"09.07.0", nullptr, &wideOnes},
        {"09.00.0", &wideOnes, &three},
        {"09.07.0", &none, &none},
        {"08.01.0", &negative, nullptr},  // 32-bit points, widened with their sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " first " << (c.first ? c.first->size() : 0)
                                        << " second " << (c.second ? c.second->size() : 0));
        const Version v{c.version};
        Strings s;
        Values b(Order::Big);
        IndexSpec layout;
        layout.curve1 = c.first;
        layout.curve2 = c.second;
        index(b, s, v, layout);
        // The second index is found only if the first one's curves were read to their last byte.
        index(b, s, v, IndexSpec{});  // the next index follows the curves
        Reader r(b, s, v);
        auto* table = r.owner.adopt(new Referenced_Table(0, nullptr));
        EXPECT_TRUE(setIndexes(r.in, table, 2, r.anchor));
        EXPECT_FALSE(r.anchor.hasError());
        EXPECT_EQ(r.in.position(), b.size());
        const auto built = indexesOf(table);
        ASSERT_EQ(built.size(), 2u);
        // An absent curve reads as an empty list, the same as a curve with zero points.
        EXPECT_EQ(pointsOf(built[0]->getFirstPairList()), c.first ? *c.first : none);
        EXPECT_EQ(pointsOf(built[0]->getSecondPairList()), c.second ? *c.second : none);
    }
}

// The class byte of a cluster-curve header is not examined; its type is.
TEST(TableIndexes, ClusterCurveHeader) {
    const Version v{"09.07.0"};
    const Points points{{1, 2}};
    for (std::uint16_t type : {std::uint16_t{0x2015}, std::uint16_t{0x2008}}) {
        SCOPED_TRACE(type);
        Strings s;
        Values b(Order::Big);
        index(b, s, v, IndexSpec{});  // an index without curves
        index(b, s, v, IndexSpec{.curve1 = &points, .curveClass = 2, .curveType = type});
        Reader r(b, s, v);
        auto* table = r.owner.adopt(new Referenced_Table(0, nullptr));
        // The first index has no curves and reads normally. The second carries its curve with
        // class 2 and the given type.
        const bool read = setIndexes(r.in, table, 2, r.anchor);
        const auto built = indexesOf(table);
        if (type == 0x2015) {
            EXPECT_TRUE(read);
            EXPECT_FALSE(r.anchor.hasError());
            ASSERT_EQ(built.size(), 2u);
            EXPECT_EQ(pointsOf(built[1]->getFirstPairList()), points);
        } else {
            EXPECT_FALSE(read);
            EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
            // With type 0x2008 the curve header is rejected: setIndexes returns false and reports
            // the error, and only the first index is added.
            EXPECT_EQ(built.size(), 1u);  // the index with the broken curve is not added
        }
    }
}

// ---- Damaged and cut snapshots ------------------------------------------------------

// A header of another class or type where a sub-record must begin: the
// reader says so and keeps what it read before.
TEST(TableDamage, UnexpectedHeaders) {
    struct Case {
        const char* what;
        std::uint32_t columnCount;  // declared
        std::uint32_t indexCount;   // declared
        std::size_t columns;        // read
        std::size_t indexes;        // read
    };
    // Present: two columns, then one index.
    const Case cases[] = {
        {"as declared", 2, 1, 2, 1},
        // The third column header is the index's: the table keeps its two
        // columns, and the index, its header gone, is not found.
        {"one column too many", 3, 1, 2, 0},
        {"one index too many", 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Version v{"09.07.0"};
        Strings s;
        TableSpec layout;
        layout.columns = c.columnCount;
        layout.indexes = c.indexCount;
        Values b = tableBody(s, v, layout, false);
        column(b, s, v, ColumnSpec{});
        column(b, s, v, ColumnSpec{.name = "C2"});
        index(b, s, v, IndexSpec{});
        Reader r(b, s, v);
        // The first index is written right after the second column. With three columns declared,
        // the index's header is taken as a third column and rejected. With two indexes declared,
        // the stream ends where the second index should begin.
        Referenced_Table* t = r.table(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(columnsOf(t).size(), c.columns);
        EXPECT_EQ(indexesOf(t).size(), c.indexes);
        // Errors below the table record reach nobody.
        EXPECT_FALSE(r.anchor.hasError());
    }
}

TEST(TableDamage, SubRecordReadersReportWrongHeaders) {
    const Version v{"09.07.0"};
    Strings s;
    Values b(Order::Big);
    // A column-type header with class 2. setColumns rejects it for its class, and the distribution
    // and index readers for its type.
    header(b, 0x2008, 2);  // class 2
    b.u32(0);
    {
        // Each check needs a fresh Reader, because the previous one has consumed the header.
        Reader r(b, s, v);
        auto* table = r.owner.adopt(new Referenced_Table(0, nullptr));
        EXPECT_FALSE(setColumns(r.in, table, 1, r.anchor));
        EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
    }
    {
        Reader r(b, s, v);
        QLSequence values;
        EXPECT_FALSE(setColumnDistribution(r.in, 1, values, r.anchor));
        EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
        // Nothing is added to the sequence when the first header is already wrong.
        EXPECT_EQ(values.count, 0);
    }
    {
        Reader r(b, s, v);
        auto* table = r.owner.adopt(new Referenced_Table(0, nullptr));
        EXPECT_FALSE(setIndexes(r.in, table, 1, r.anchor));
        EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
    }
}

// A complete table with every kind of sub-record, cut after each of its
// bytes: the reader never reads past the cut, builds nothing from a record
// that was cut, and (under the address sanitizer) neither over-reads nor
// leaks. The table exists once its own record is whole.
TEST(TableDamage, CutAfterEveryByte) {
    for (const char* version : {"09.07.0", "08.01.0"}) {
        SCOPED_TRACE(version);
        const Version v{version};
        Strings s;
        TableSpec layout;
        layout.columns = 2;
        layout.indexes = 2;
        // True for both versions tested, so one group with one member always precedes the columns.
        layout.groups = v.atLeast("08.01.0") ? 1 : 0;
        Values b = tableBody(s, v, layout, false);
        // Cuts inside these bytes leave no table. Cuts after them must give a table with whatever
        // complete sub-records came before the cut.
        const std::size_t tableBytes = b.size();
        if (layout.groups != 0) {
            header(b, 0x201A);
            b.u32(1).u32(2).i64(3).u16(1).i32(4).i32(5);
            column(b, s, v, ColumnSpec{.stats = false});
        }
        ColumnSpec c1;
        c1.values = {{'F', 1, "'X'", 3}, {'Q', 2, "'Y'", 4}};
        column(b, s, v, c1);
        column(b, s, v, ColumnSpec{.name = "C2"});
        const Points points{{1, 2}, {3, 4}};
        index(b, s, v, IndexSpec{.curve1 = &points, .curve2 = v.atLeast("09.00.0") ? &points : nullptr});
        index(b, s, v, IndexSpec{.name = "IX2"});
        const std::vector<std::uint8_t> full = b.bytes();

        std::size_t lastColumns = 0, lastIndexes = 0;
        // Covers every length from 0 to the whole stream inclusive. Each Reader holds exactly cut
        // bytes, so any over-read falls outside its buffer.
        for (std::size_t cut = 0; cut <= full.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << full.size());
            Reader r(std::vector<std::uint8_t>(full.begin(), full.begin() + cut), s, v);
            Referenced_Table* t = r.table(0);
            EXPECT_LE(r.in.position(), cut);
            if (cut < tableBytes) {
                EXPECT_EQ(t, nullptr);
                EXPECT_STREQ(r.anchor.text(), "SNAPSHOT_CORRUPTED");
                continue;
            }
            ASSERT_NE(t, nullptr);
            EXPECT_FALSE(r.anchor.hasError());
            const std::size_t columns = columnsOf(t).size();
            const std::size_t indexes = indexesOf(t).size();
            // More bytes never give less.
            EXPECT_GE(columns, lastColumns);
            EXPECT_GE(indexes, lastIndexes);
            lastColumns = columns;
            lastIndexes = indexes;
            // An index appears only once its first curve is whole, so the two points are always
            // there.
            if (indexes > 0) {
                EXPECT_EQ(pointsOf(indexesOf(t)[0]->getFirstPairList()), points);
            }
            if (cut == full.size()) {
                EXPECT_EQ(columns, 2u);
                EXPECT_EQ(indexes, 2u);
                EXPECT_EQ(payloads<ReferencedColumnDistribution>(
                              columnsOf(t)[0]->getRefColDistSeq()).size(),
                          2u);
            }
        }
    }
}

// Counts far beyond the bytes: every loop ends with the bytes, at once,
// having built no more than the bytes held.
TEST(TableDamage, HugeCountsOnAShortStream) {
    const Version v{"09.07.0"};
    struct Case {
        const char* what;
        std::uint32_t columns, indexes, groups;
        bool withOneColumn;
    };
    const Case cases[] = {
        {"columns", 0xFFFFFFFFu, 0, 0, false},
        {"indexes", 0, 0xFFFFFFFFu, 0, false},
        {"column groups", 0, 0, 0xFFFFFFFFu, false},
        {"columns after one column", 0xFFFFFFFFu, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings s;
        TableSpec layout;
        // A count of 0xFFFFFFFF must not drive a loop past the data. Each reader stops when the
        // bytes run out, right after the table body or the one column.
        layout.columns = c.columns;
        layout.indexes = c.indexes;
        layout.groups = c.groups;
        Values b = tableBody(s, v, layout, false);
        if (c.withOneColumn) column(b, s, v, ColumnSpec{.stats = false});
        Reader r(b, s, v);
        Referenced_Table* t = r.table(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(columnsOf(t).size(), c.withOneColumn ? 1u : 0u);
        EXPECT_TRUE(indexesOf(t).empty());
        EXPECT_EQ(r.in.position(), b.size());
        // The table, and the one column when there is one.
        EXPECT_EQ(r.owner.size(), c.withOneColumn ? 2u : 1u);
    }
}

TEST(TableDamage, HugeCountsInsideRecords) {
    const Version v{"09.07.0"};
    Strings s;
    // A distribution count of 2^32 - 1 with one value present.
    {
        Values b(Order::Big);
        header(b, 0x2004);
        b.u8('F').i32(1).u32(s("'X'")).i64(3);
        Reader r(b, s, v);
        QLSequence values;
        // The reader returns false once the bytes run out, after adding the one value present.
        EXPECT_FALSE(setColumnDistribution(r.in, 0xFFFFFFFFu, values, r.anchor));
        EXPECT_EQ(values.count, 1);
        // Nothing owns these values, so the test deletes them and empties the sequence itself.
        for (auto* d : payloads<ReferencedColumnDistribution>(&values)) delete d;
        values.removeAll();
    }
    // A cluster curve claiming 2^31 - 1 points, with one present; and a
    // negative point count, which reads none.
    for (std::int32_t count : {0x7FFFFFFF, -5}) {
        SCOPED_TRACE(count);
        Values b(Order::Big);
        // The stream holds the count and one point: 5 + 9 + 9 = 23 bytes.
        b.i32(count).u64(1).u64(2);
        Reader r(b, s, v);
        QLSequence* points = new QLSequence;
        // A negative count reads no points and returns true. 0x7FFFFFFF reads the one point and
        // returns false when the bytes end.
        EXPECT_EQ(readClusterCurve(r.in, points), count < 0);
        const Points expected = count < 0 ? Points{} : Points{{1, 2}};
        EXPECT_EQ(pointsOf(points), expected);
        deletePairList(points);
        // A discarded curve is read the same way.
        Reader again(b, s, v);
        // With nullptr the points are read and discarded. The stream ends at 5 bytes for a
        // negative count, after only the count, and at 23 otherwise.
        EXPECT_EQ(readClusterCurve(again.in, nullptr), count < 0);
        EXPECT_EQ(again.in.position(), count < 0 ? 5u : b.size());
    }
}

// ---- Lock modes -------------------------------------------------------------------------

TEST(LockModes, TranslationAtAndBeyondEachTable) {
    struct Case {
        const char* table;
        short (*translate)(short);
        short index;
        short expected;
    };
    // Tested values: table indexes 0 to 9 give 1 to 10, row indexes 3 to 6 give 24 to 27, block
    // indexes 0 to 6 give 28 to 34, and global indexes 0 to 9 give 35 to 44. The first index past
    // each range and any negative index give -1.
    const Case cases[] = {
        {"table", tableLockMode, 0, 1},     {"table", tableLockMode, 9, 10},
        {"table", tableLockMode, 10, -1},   {"table", tableLockMode, -1, -1},
        {"table", tableLockMode, -2, -1},   {"table", tableLockMode, 32767, -1},
        {"row", rowLockMode, 3, 24},        {"row", rowLockMode, 6, 27},
        {"row", rowLockMode, 7, -1},        {"row", rowLockMode, -1, -1},
        {"block", blockLockMode, 0, 28},    {"block", blockLockMode, 6, 34},
        {"block", blockLockMode, 7, -1},    {"block", blockLockMode, -32768, -1},
        {"global", globalLockMode, 0, 35},  {"global", globalLockMode, 9, 44},
        {"global", globalLockMode, 10, -1}, {"global", globalLockMode, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " lock index " << c.index);
        EXPECT_EQ(c.translate(c.index), c.expected);
    }
}

}  // namespace
