// The scan-family operator readers: table scan, index and extended index
// scan, XML index scan, XML scan, fetch, remote data and row-identifier
// scan. Each family has one table of cases over versions and layouts; every
// case checks where the reader leaves the stream, the operator's input
// arguments as its flat record carries them, and the operand nodes it
// attaches. A last table covers damaged records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graph/Walk.h"
#include "model/Operand.h"
#include "model/Operators.h"
#include "model/PlanOwner.h"
#include "model/StatRecords.h"
#include "stream/FramingRecords.h"
#include "stream/OperatorReaders.h"
#include "support/FlatReader.h"
#include "support/OperatorSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

namespace {

using snap::SnapshotBuilder;
using snap::Values;
using Strings = std::vector<std::string>;

// ---- Reading flat records back ---------------------------------------------------

// Little-endian integers; texts as a length 2n and n UCS-2 units, most
// significant byte first (ASCII expected). A read past the end yields zeros
// and sets overrun().
using Reader = snap::FlatReader;

// The input-arguments part of an operator's flat record, after its length
// field: the node part, the cost and the property sub-records are passed.
Reader inputArgs(Operator& op) {
    // The flat record is built first. The reader then spans getBuffer() over getLength() bytes, so
    // both are taken only after this call.
    op.createFlatDetails();
    Reader r(op.getBuffer(), op.getLength());
    r.u32();   // record length
    r.byte();  // node type
    r.u32();   // node id
    r.u32();   // parent id
    r.text();  // name
    // The node part ends with a count followed by that many 4-byte entries, and they are stepped
    // over as one block. For example, a count of 3 skips 12 bytes.
    r.skip(4 * static_cast<int>(r.u32()));
    r.subRecord();  // cost
    r.subRecord();  // property
    // The returned reader stands at the first input argument. Each test then reads the arguments
    // one by one in the order the flat record lays them out, and a wrong field width shows up as a
    // mismatch on every later field.
    r.u32();            // input-arguments length
    return r;
}

// Walks the children with getFirstChild, then repeated getNextChild on the same node until null,
// so the result follows the node's own child order. It is empty for a node without children.
std::vector<QLxNode*> childrenOf(QLxNode* node) {
    std::vector<QLxNode*> out;
    for (QLxNode* c = node->getFirstChild(); c != nullptr; c = node->getNextChild()) {
        out.push_back(c);
    }
    return out;
}

// "T:T1" for a table node named T1, "I:" for an index node without index.
std::string describe(QLxNode* node) {
    // With an empty name the result ends at the colon. The index-scan test relies on this to
    // expect "I:" for an index node without an index.
    return std::string(1, node->getNodeType()) + ":" + node->getName().contents();
}

// ---- Writing snapshots ---------------------------------------------------------------

bool atLeast(const SnapshotBuilder& b, const char* version) { return b.header.version >= version; }

// Writes a 64-bit count when wide, else a 32-bit one. scanFixed passes -5 only to the narrow form,
// where the cast keeps it; 0x100000005 is only ever written wide, since the narrow form would drop
// its high word.
void rowCount(Values& v, bool wide, std::int64_t value) {
    if (wide) {
        v.i64(value);
    } else {
        v.i32(static_cast<std::int32_t>(value));
    }
}

// With the defaults, {"IX1"} is a referenced index of creator ADMIN. The referenced flag is what
// the scan readers look at when they choose which index to attach, as the index-scan and
// remote-data cases show.
struct IndexSpec {
    std::string name;
    std::string creator = "ADMIN";
    bool referenced = true;
};

// The default creator carries trailing blanks. The tests still expect "ADMIN.T1" in the flat
// records, so the readers drop the blanks when they join creator and name.
struct TableSpec {
    std::string name = "T1";
    std::string creator = "ADMIN   ";
    std::vector<IndexSpec> indexes;
};

// A table record (type 0x2010 or 0x2018) without columns, followed by its
// index records. Index records are written in the layout of "09.07.0".
void tableRecord(SnapshotBuilder& b, std::uint16_t type, const TableSpec& t) {
    // Row counts become 64-bit from "09.00.0". atLeast compares version texts, which orders these
    // versions correctly because every field has two digits, e.g. "08.01.0" comes before
    // "09.00.0".
    const bool wide = atLeast(b, "09.00.0");
    Values body = b.values();
    body.u32(b.str(t.name)).u32(b.str(t.creator)).i32(2);
    for (int i = 0; i < 4; ++i) rowCount(body, wide, 10 + i);
    body.i32(40).u8(0);
    for (int i = 0; i < 5; ++i) body.u32(0);  // times and table spaces
    // The third of these words is the index count. Exactly that many index records follow this
    // table record.
    body.u32(0).u32(0).u32(static_cast<std::uint32_t>(t.indexes.size()));
    // Later versions add fields at the end of the table record: a flag byte from 7.1, a row count
    // and a word from 8.1, and a 32-bit word from 9.1.
    if (atLeast(b, "07.01.0")) body.u8('Y');
    if (atLeast(b, "08.01.0")) {
        rowCount(body, wide, 0);
        body.u32(0);
    }
    if (atLeast(b, "09.01.0")) body.i32(0);
    snap::argumentRecord(b, type, body);

    for (const IndexSpec& x : t.indexes) {
        // An ASSERT in a void helper returns only from the helper. A case that asks for indexes
        // with another version therefore stops writing them and fails, while the calling test goes
        // on.
        ASSERT_EQ(b.header.version, "09.07.0") << "index records are written in one layout";
        Values r = b.values();
        // Name, creator, a kind byte 'U', the referenced flag, then two zero bytes. The referenced
        // flag is the field the scan readers use to pick an index.
        r.u32(b.str(x.name)).u32(b.str(x.creator)).u8('U').u8(x.referenced ? 1 : 0).u8(0).u8(0);
        // The rest of the index record is zero or fixed filler sized to the "09.07.0" layout. None
        // of these values is checked by the tests.
        r.i32(4).i64(5).i32(6).i64(7).i64(8).i32(9).f64(0.5).u32(0).u32(0).u64(0);
        for (int i = 0; i < 4; ++i) r.i64(0);
        for (int i = 0; i < 6; ++i) r.f64(0);
        for (int i = 0; i < 3; ++i) r.i64(0);
        r.i32(0).f64(0).f64(0).u8(0);
        snap::argumentRecord(b, 0x2005, r);
    }
}

// A table-function record (type 0x2013).
void tableFunctionRecord(SnapshotBuilder& b, const std::string& name, const std::string& schema) {
    // Name and schema texts, a byte and a word, then a row count whose width follows the same
    // "09.00.0" rule as the table record.
    Values body = b.values();
    body.u32(b.str(name)).u32(b.str(schema)).u8(0).i32(0);
    rowCount(body, atLeast(b, "09.00.0"), 0);
    body.i32(0).u32(0);
    snap::argumentRecord(b, 0x2013, body);
}

// The column is named in table TAB of schema "SCH  ". The flat record gives it back as
// "SCH.TAB.<name>" with the schema's blanks dropped. The type can be overridden, though no caller
// here does so.
void column(SnapshotBuilder& b, const std::string& name, std::uint16_t type = 0x2008) {
    snap::argumentRecord(b, type, snap::columnRecord(b, {5, name, "TAB", "SCH  "}));
}

// Writes a predicate of the given run type with a fixed 0.5 figure. The flat record lists it as
// "<number> <text>", e.g. "1 P1".
void predicate(SnapshotBuilder& b, std::uint16_t type, std::uint32_t number,
               const std::string& text) {
    snap::argumentRecord(b, type, snap::predicateRecord(b, number, 0.5, text));
}

struct KeySpec {
    std::int16_t number;
    char character;
    std::string text;
};

// A key-predicate record: column C1 of ADMIN.T1 (schema written with
// blanks), second name Q.PRED, value2 -7, selectivity 0.25.
void keyPredicate(SnapshotBuilder& b, std::uint16_t type, const KeySpec& k) {
    // Only the key number, the character and the text vary per case. In the flat record, key -3 of
    // the index scan reads "-3|ADMIN.T1.C1|-7|0.2500000000|Q.PRED|C1 > 5|>": number, qualified
    // column, value2, selectivity, joined second name, text, then the character.
    Values body = b.values();
    body.u16(0xBEEF).i16(k.number).u32(b.str("C1")).u32(b.str("T1")).u32(b.str("ADMIN  "));
    body.u8(static_cast<std::uint8_t>(k.character)).u32(b.str("PRED")).u32(b.str(" Q "));
    body.i32(-7).f64(0.25).u32(b.str(k.text));
    snap::argumentRecord(b, type, body);
}

// A cluster curve standing among column records, with two points.
void clusterCurve(SnapshotBuilder& b) {
    // A point count of 2, then four values, 64-bit from "09.00.0" and 32-bit before. It stands
    // between column records and is not counted among them.
    Values body = b.values();
    body.i32(2);
    for (int i = 1; i <= 4; ++i) {
        if (atLeast(b, "09.00.0")) {
            body.u64(static_cast<std::uint64_t>(i));
        } else {
            body.i32(i);
        }
    }
    snap::argumentRecord(b, 0x2015, body);
}

// An id no other record here uses, so readOperator can tell the sentinel from any other record of
// type 0x1B.
constexpr std::uint32_t kSentinelId = 4242;

// The record after the one under test: a reader must leave the stream at
// its header.
void sentinel(SnapshotBuilder& b) {
    // Written as an operator record with no inputs. readOperator checks both its type and its id1
    // after the reader returns.
    snap::OperatorOptions o;
    o.id1 = kSentinelId;
    snap::operatorRecord(b, 0x1B, 0, o);
}

// Sets the length word in the operator header explicitly. The tests pair each word with one field
// layout, e.g. 77 with the newest table-scan fields and 68 with the older ones.
snap::OperatorOptions lengthWord(std::uint32_t word) {
    snap::OperatorOptions o;
    o.lengthWord = word;
    return o;
}

// The newest layout gets the length word of the fields written; an older
// one the given word.
snap::OperatorOptions layout(bool newest, std::uint32_t olderWord) {
    return newest ? snap::OperatorOptions{} : lengthWord(olderWord);
}

// ---- Running a reader -----------------------------------------------------------------

struct ReadResult {
    Operator* op = nullptr;
    unsigned int inputs = 0;
    // Only the fetch reader is handed this flag. For every other reader it stays 0, which the
    // damaged-record test also checks.
    unsigned char inlineFlag = 0;
    bool atSentinel = false;  // the stream then stood at the sentinel's header
};

// Reads the operator record header the stream stands at and calls the reader
// of its type. The operator goes to the run's plan owner, as the walk does.
ReadResult readOperator(snap::OperatorStream& run) {
    QLStream& in = *run.in;
    sqlnx_rec_header h;
    // Consumes the operator header, so each reader starts at its fixed arguments.
    readRecordHeader(in, h);
    ReadResult r;
    // The header's length field is the word that layout() or lengthWord() chose. Five of the eight
    // readers take it to tell their layouts apart.
    const int word = static_cast<int>(h.length);
    switch (h.type) {
        case 0x01: read_scan_op(in, &r.op, &r.inputs, word, run.anchor); break;
        case 0x05: read_fetch_op(in, &r.op, &r.inputs, word, &r.inlineFlag, run.anchor); break;
        case 0x0C: read_eiscan_op(in, &r.op, &r.inputs, word, run.anchor); break;
        case 0x0E: read_rpd_op(in, &r.op, &r.inputs, run.anchor); break;
        case 0x10: read_iscan_op(in, &r.op, &r.inputs, word, run.anchor); break;
        case 0x12: read_xscan_op(in, &r.op, &r.inputs, run.anchor); break;
        case 0x1C: read_ioa_op(in, &r.op, &r.inputs, word, run.anchor); break;
        case 0x20: read_xiscan_op(in, &r.op, &r.inputs, run.anchor); break;
        // Only the eight scan-family types are dispatched. Anything else fails the test and leaves
        // r.op null.
        default: ADD_FAILURE() << "not a scan-family record: " << h.type;
    }
    // Called even when r.op is null, as after a damaged record, so every path hands the result
    // over the same way.
    planOwned(r.op);
    sqlnx_rec_header next;
    // The && means a failed header read leaves atSentinel false. Requiring both type and id
    // catches a reader that stops a record too early or reads one too far.
    r.atSentinel = readRecordHeader(in, next) && next.type == 0x1B && next.id1 == kSentinelId;
    return r;
}

// ---- Table scan ----------------------------------------------------------------------

enum class Scanned { Table, Function, Nothing };

// One row per table-scan layout. The a-numbered fields are the expected input arguments in
// flat-record order, with -1 where the version writes no such field (a16 and a18 for 7.1).
struct ScanCase {
    const char* name;
    std::string version;
    bool newest;  // length word 77, else 68
    Scanned object;
    std::string tableName;
    std::size_t fixedBytes;  // after the input count, tags included
    // Expected input arguments.
    std::string a1, a2;
    std::int64_t a10;
    std::int32_t a14, a15, a16, a18;
    std::uint32_t a19, a20;
    std::string a21;
    Strings a17;
    std::string child;  // "" for none
};

// The test compares the size of these values with fixedBytes, so a change here that shifts the
// layout shows up before any reader runs. The columns parameter lets the damaged case announce a
// column record it then breaks.
Values scanFixed(SnapshotBuilder& b, bool newest, std::uint32_t columns = 1) {
    Values f = b.values();
    f.i32(0x1FE).i16(2).i16(3);  // a9 keeps the low byte as signed: -2
    // The newest layout gets a count above 32 bits, so reading only its low word would fail the
    // a10 check. Older layouts get -5, which the reader must sign-extend to 64 bits.
    rowCount(f, newest, newest ? 0x100000005LL : -5);
    // columns sets the number of column records, and the two following 1s the counts of the two
    // predicate runs written after them.
    f.u8(7).u8(8).u16(11).u16(12).i32(-13).u32(columns).u32(1).u32(1);
    if (atLeast(b, "07.01.0")) f.u8(14).u8(15);
    if (atLeast(b, "08.01.0")) f.u32(1).i16(1);  // third predicate count, block lock
    if (atLeast(b, "09.00.0")) f.i16(0);         // global lock
    // Only the newest layout carries these three trailing fields. Otherwise the expected a19, a20
    // and a21 are 0, 0 and "".
    if (newest) f.u32(19).u8(20).u32(b.str("T21"));
    return f;
}

TEST(ScanReaders, TableScan) {
    // The cse and dt rows expect the bare table name in a2, where T1 rows expect "ADMIN.T1". The
    // function row's node is named after the function (F:TF1), not after its a2 text.
    const ScanCase cases[] = {
        {"newest layout", "09.07.0", true, Scanned::Table, "T1", 77, "sobt", "ADMIN.T1",
         0x100000005LL, 14, 15, 29, 35, 19, 20, "T21", {"3 P3"}, "T:T1"},
        {"older layout: 32-bit row count, no trailing fields", "09.07.0", false, Scanned::Table,
         "T1", 61, "sobt", "ADMIN.T1", -5, 14, 15, 29, 35, 0, 0, "", {"3 P3"}, "T:T1"},
        {"version 7.1: no third run, block or global lock", "07.01.0", false, Scanned::Table, "T1",
         50, "sobt", "ADMIN.T1", -5, 14, 15, -1, -1, 0, 0, "", {}, "T:T1"},
        {"version 8.1: no global lock", "08.01.0", false, Scanned::Table, "T1", 58, "sobt",
         "ADMIN.T1", -5, 14, 15, 29, -1, 0, 0, "", {"3 P3"}, "T:T1"},
        {"a column record right after the properties", "09.07.0", true, Scanned::Nothing, "", 77,
         "soip", "", 0x100000005LL, 14, 15, 29, 35, 19, 20, "T21", {"3 P3"}, ""},
        {"table cse stands alone", "09.07.0", true, Scanned::Table, "cse", 77, "sobt", "cse",
         0x100000005LL, 14, 15, 29, 35, 19, 20, "T21", {"3 P3"}, "T:cse"},
        {"table dt stands alone", "09.07.0", true, Scanned::Table, "dt", 77, "sobt", "dt",
         0x100000005LL, 14, 15, 29, 35, 19, 20, "T21", {"3 P3"}, "T:dt"},
        {"table function", "09.07.0", true, Scanned::Function, "", 77, "sobt", "TFNUM_LINT",
         0x100000005LL, 14, 15, 29, 35, 19, 20, "T21", {"3 P3"}, "F:TF1"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuilder b(snap::Order::Big);
        b.header.version = c.version;
        const Values fixed = scanFixed(b, c.newest);
        EXPECT_EQ(fixed.size(), c.fixedBytes);
        // Table-scan records older than the newest layout carry the length word 68.
        snap::operatorRecord(b, 0x01, 2, fixed, layout(c.newest, 68));
        snap::propertyGroup(b);
        // Scanned::Nothing writes no object record, so the column record follows the properties
        // directly, no child is attached, and a1 and a2 take the values the row expects.
        if (c.object == Scanned::Table) tableRecord(b, 0x2010, {c.tableName, "ADMIN   ", {}});
        if (c.object == Scanned::Function) tableFunctionRecord(b, "TF1", "MATHFN");
        column(b, "C1");
        predicate(b, 0x2009, 1, "P1");
        predicate(b, 0x200A, 2, "P2");
        // The third predicate run exists only from 8.1, matching the third count that scanFixed
        // writes from that version.
        if (atLeast(b, "08.01.0")) predicate(b, 0x2019, 3, "P3");
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        // Streaming the anchor text into the failure message explains why the reader built
        // nothing.
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_FALSE(run.anchor.hasError());
        EXPECT_TRUE(r.atSentinel);
        EXPECT_EQ(r.inputs, 2u);
        EXPECT_EQ(r.op->getXnumChildren(), 2u);
        EXPECT_STREQ(r.op->getName().contents(), "TBSCAN");

        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.text(), c.a1);
        EXPECT_EQ(a.text(), c.a2);
        EXPECT_EQ(a.i32(), 7);    // a4 first byte
        EXPECT_EQ(a.i32(), 3);    // a7 table lock 2
        EXPECT_EQ(a.i32(), 24);   // a8 row lock 3
        EXPECT_EQ(a.i32(), -2);   // a9
        // Read as 64 bits whatever the layout, so the older 32-bit count comes back widened: -5
        // stays -5.
        EXPECT_EQ(a.i64(), c.a10);
        EXPECT_EQ(a.i32(), 11);
        EXPECT_EQ(a.i32(), 12);
        EXPECT_EQ(a.i32(), -13);
        EXPECT_EQ(a.i32(), c.a14);
        EXPECT_EQ(a.i32(), c.a15);
        EXPECT_EQ(a.i32(), c.a16);
        EXPECT_EQ(a.i32(), c.a18);
        EXPECT_EQ(a.u32(), c.a19);
        EXPECT_EQ(a.u32(), c.a20);
        EXPECT_EQ(a.text(), c.a21);
        EXPECT_EQ(a.names(), Strings{"SCH.TAB.C1"});
        EXPECT_EQ(a.predicates(), Strings{"2 P2"});  // a5: the 0x200A run
        EXPECT_EQ(a.predicates(), Strings{"1 P1"});  // a6: the 0x2009 run
        // Empty for 7.1, where no third run is written.
        EXPECT_EQ(a.predicates(), c.a17);
        // Flags a flat record shorter than the arguments read. Bytes left after them are not
        // checked.
        EXPECT_FALSE(a.overrun());

        std::vector<QLxNode*> children = childrenOf(r.op);
        if (c.child.empty()) {
            EXPECT_TRUE(children.empty());
        } else {
            ASSERT_EQ(children.size(), 1u);
            EXPECT_EQ(describe(children[0]), c.child);
        }
    }
}

// ---- Index scan and extended index scan -----------------------------------------------

struct IndexScanCase {
    const char* name;
    std::uint16_t type;  // 0x10 index scan, 0x0C extended index scan
    std::string version;
    bool newest;  // length word 88 (index scan) or 96 (extended)
    std::vector<IndexSpec> indexes;
    // Expected input arguments.
    std::int64_t rowCount;
    // a15 is the first byte (1 before 6.1, where it is not written). a16 and a17 are the two 7.1
    // bytes. block and global are the 8.1 and 9.0 locks, with -1 where absent.
    std::int32_t a15, a16, a17, block, global;
    std::uint32_t third, thirdByte;
    std::string text;
    std::string indexNode;  // the index node's name ("" without index)
};

Values indexScanFixed(SnapshotBuilder& b, std::uint16_t type, bool newest) {
    Values f = b.values();
    f.i32(-1).i16(1).i16(0);  // not used; table lock 1; row lock 0
    rowCount(f, newest, newest ? 0x100000005LL : -5);
    // Index name and a padded creator. The flat record gives back "ADMIN.IX1", without the blanks.
    f.u32(b.str("IX1")).u32(b.str("ADMIN  ")).u16(12).u16(13).i32(-14);
    f.u32(2).u32(1).u32(1).u32(1).u32(1);  // columns, 0x2009, start, stop, 0x200A
    // The extended scan writes its three bytes and two texts whatever the version. The texts come
    // back as one "Y.X": second before first, blanks trimmed.
    if (type == 0x0C) {
        f.u8(0).u8(16).u8(17).u32(b.str(" X ")).u32(b.str(" Y "));
    } else {
        // Before 6.1 the plain index scan has no first byte, and the reader reports 1 for it.
        if (atLeast(b, "06.01.0")) f.u8(0);
        if (atLeast(b, "07.01.0")) f.u8(16).u8(17);
    }
    if (atLeast(b, "08.01.0")) f.i16(2);
    if (atLeast(b, "09.00.0")) f.i16(3);
    if (newest) f.u32(20).u8(21).u32(b.str("T22"));
    return f;
}

// The runs after the table: two columns with a cluster curve between them,
// one start key, one stop key, one 0x2009 and one 0x200A predicate.
void indexScanRuns(SnapshotBuilder& b) {
    column(b, "C1");
    clusterCurve(b);  // not counted among the two columns
    column(b, "C2");
    // A start key of type 0x200B and a stop key of type 0x200C, matching the one start and one
    // stop count in indexScanFixed.
    keyPredicate(b, 0x200B, {-3, '>', "C1 > 5"});
    keyPredicate(b, 0x200C, {4, '<', "C1 < 9"});
    predicate(b, 0x2009, 1, "P1");
    predicate(b, 0x200A, 2, "P2");
}

TEST(ScanReaders, IndexScans) {
    // IX0 is not referenced, so the reader passes it over and attaches IX1, the first referenced
    // index.
    const std::vector<IndexSpec> firstUnreferenced = {{"IX0", "ADMIN", false}, {"IX1"}};
    const IndexScanCase cases[] = {
        {"index scan, newest layout: the referenced index", 0x10, "09.07.0", true,
         firstUnreferenced, 0x100000005LL, 0, 16, 17, 30, 38, 20, 21, "T22", "IX1"},
        {"index scan, older layout", 0x10, "09.07.0", false, firstUnreferenced, -5, 0, 16, 17, 30,
         38, 0, 0, "", "IX1"},
        {"index scan 6.1 reads its first byte", 0x10, "06.01.0", false, {}, -5, 0, 0, 0, -1, -1,
         0, 0, "", ""},
        {"index scan before 6.1: first byte 1", 0x10, "05.02.0", false, {}, -5, 1, 0, 0, -1, -1,
         0, 0, "", ""},
        {"no referenced index: an index node without index", 0x10, "09.07.0", true,
         {{"IX1", "ADMIN", false}}, 0x100000005LL, 0, 16, 17, 30, 38, 20, 21, "T22", ""},
        {"extended index scan, newest layout", 0x0C, "09.07.0", true, {{"IX1"}}, 0x100000005LL,
         0, 16, 17, 30, 38, 20, 21, "T22", "IX1"},
        {"extended index scan 6.1 always reads its three bytes", 0x0C, "06.01.0", false, {}, -5,
         0, 16, 17, -1, -1, 0, 0, "", ""},
    };
    for (const IndexScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool extended = c.type == 0x0C;
        SnapshotBuilder b(snap::Order::Little);
        b.header.version = c.version;
        snap::operatorRecord(b, c.type, 1, indexScanFixed(b, c.type, c.newest),
                             layout(c.newest, 60));
        snap::propertyGroup(b);
        // The index records follow the table record, and the reader looks for the referenced index
        // among them.
        tableRecord(b, 0x2010, {"T1", "ADMIN   ", c.indexes});
        indexScanRuns(b);
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_FALSE(run.anchor.hasError());
        EXPECT_TRUE(r.atSentinel);
        EXPECT_EQ(r.inputs, 1u);
        EXPECT_STREQ(r.op->getName().contents(), extended ? "EISCAN" : "IXSCAN");

        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.text(), "ADMIN.IX1");
        EXPECT_EQ(a.text(), "ADMIN.T1");
        EXPECT_EQ(a.i32(), 2);   // a8 table lock 1
        EXPECT_EQ(a.i32(), 21);  // a9 row lock 0
        EXPECT_EQ(a.i32(), 0);   // a10
        EXPECT_EQ(a.i64(), c.rowCount);
        EXPECT_EQ(a.i32(), 12);
        EXPECT_EQ(a.i32(), 13);
        EXPECT_EQ(a.i32(), -14);
        EXPECT_EQ(a.i32(), c.a15);
        EXPECT_EQ(a.i32(), c.a16);
        EXPECT_EQ(a.i32(), c.a17);
        // Only the extended scan has the joined text between a17 and the lock fields.
        if (extended) {
            EXPECT_EQ(a.text(), "Y.X");
        }
        EXPECT_EQ(a.i32(), c.block);
        EXPECT_EQ(a.i32(), c.global);
        EXPECT_EQ(a.u32(), c.third);
        EXPECT_EQ(a.u32(), c.thirdByte);
        EXPECT_EQ(a.text(), c.text);
        EXPECT_EQ(a.names(), (Strings{"SCH.TAB.C1", "SCH.TAB.C2"}));
        EXPECT_EQ(a.predicates(), Strings{"2 P2"});  // a4: the 0x200A run
        EXPECT_EQ(a.predicates(), Strings{"1 P1"});  // a5: the 0x2009 run
        EXPECT_EQ(a.keys(), Strings{"-3|ADMIN.T1.C1|-7|0.2500000000|Q.PRED|C1 > 5|>"});
        EXPECT_EQ(a.keys(), Strings{"4|ADMIN.T1.C1|-7|0.2500000000|Q.PRED|C1 < 9|<"});
        EXPECT_FALSE(a.overrun());

        // The index node, with the table below it.
        std::vector<QLxNode*> children = childrenOf(r.op);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(describe(children[0]), "I:" + c.indexNode);
        // The index child is a ReferencedIndex in every case. Its explained index is null when no
        // index of the table is referenced, and the node is then still attached, with an empty
        // name.
        auto* index = dynamic_cast<ReferencedIndex*>(children[0]);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->getExplainedIndex() == nullptr, c.indexNode.empty());
        // The flat record must build even when the node has no index.
        EXPECT_GT(index->createFlatDetails(), 0);
        // In every case the table node sits below the index node, not beside it.
        std::vector<QLxNode*> below = childrenOf(index);
        ASSERT_EQ(below.size(), 1u);
        EXPECT_EQ(describe(below[0]), "T:T1");
    }
}

// ---- XML index scan -------------------------------------------------------------------

TEST(ScanReaders, XmlIndexScanFindsItsIndexByName) {
    struct Case {
        const char* name;
        std::string version;
        std::vector<IndexSpec> indexes;
        int match;  // 1-based position of the index expected, 0 for none
        const char* creator = "ADMIN";  // as the operator's record writes it
    };
    const Case cases[] = {
        {"a creator padded with blanks", "09.07.0", {{"IXA"}, {"IXM"}}, 2, "ADMIN   "},
        {"the referenced index of that name and creator", "09.07.0",
         {{"IXM", "ADMIN", false}, {"IXA"}, {"IXM", "OTHER"}, {"IXM"}}, 4},
        {"the first index", "09.07.0", {{"IXM"}, {"IXA"}}, 1},
        {"no index of that name", "09.07.0", {{"IXA"}, {"IXM", "ADMIN", false}}, 0},
        {"version 9.0 has no trailing fields", "09.00.0", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuilder b(snap::Order::Big);
        b.header.version = c.version;
        Values f = b.values();
        // Four 1s, then 99 and 8, then a float. The flat record gives back the 8 as is and the
        // float 1.5 as the text "1.5".
        f.u32(1).u32(1).u32(1).u32(1).u32(99).u32(8).f32(1.5f);
        // Index name and creator, then a second name and schema that come back joined as
        // "SCH.SECOND".
        f.u32(b.str("IXM")).u32(b.str(c.creator)).u32(b.str("SECOND")).u32(b.str(" SCH "));
        f.i16(-10).i16(11).i16(12).u8(13).i16(9);
        // The three trailing fields exist from "09.07.0" only.
        if (atLeast(b, "09.07.0")) f.u32(0).u8(0).u32(0);
        snap::operatorRecord(b, 0x20, 0, f);
        snap::propertyGroup(b);
        // In this layout the key records come before the table record, the reverse of the index
        // scans.
        keyPredicate(b, 0x200B, {1, '=', "K1"});
        keyPredicate(b, 0x200C, {2, '=', "K2"});
        tableRecord(b, 0x2010, {"T1", "ADMIN", c.indexes});
        column(b, "C1");
        predicate(b, 0x2009, 1, "P1");
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_FALSE(run.anchor.hasError());
        EXPECT_TRUE(r.atSentinel);

        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.text(), "ADMIN.IXM");
        EXPECT_EQ(a.text(), "SCH.SECOND");
        EXPECT_EQ(a.text(), "ADMIN.T1");
        EXPECT_EQ(a.u32(), 8u);
        EXPECT_EQ(a.text(), "1.5");
        EXPECT_EQ(a.i32(), -10);
        EXPECT_EQ(a.i32(), 11);
        EXPECT_EQ(a.i32(), 12);
        EXPECT_EQ(a.i32(), 13);
        EXPECT_EQ(a.i32(), 44);  // global lock 9
        EXPECT_EQ(a.names(), Strings{"SCH.TAB.C1"});
        EXPECT_EQ(a.predicates(), Strings{"1 P1"});
        EXPECT_EQ(a.keys().size(), 1u);
        EXPECT_EQ(a.keys().size(), 1u);
        EXPECT_FALSE(a.overrun());

        std::vector<QLxNode*> children = childrenOf(r.op);
        // With no matching index the operator gets no child at all, unlike the index scan, which
        // attaches an index node without an index.
        if (c.match == 0) {
            EXPECT_TRUE(children.empty());
            continue;
        }
        ASSERT_EQ(children.size(), 1u);
        auto* index = dynamic_cast<ReferencedIndex*>(children[0]);
        ASSERT_NE(index, nullptr);
        std::vector<QLxNode*> below = childrenOf(index);
        ASSERT_EQ(below.size(), 1u);
        auto* table = dynamic_cast<Referenced_Table*>(below[0]);
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->getName().contents(), "T1");
        // The attached index must be the table's explained index at the matched position. The
        // cases show the choice goes by name, by creator with trailing blanks ignored, and by the
        // referenced flag, taking the first index that qualifies.
        EXPECT_EQ(index->getExplainedIndex(),
                  table->getExplainedIndexSet().elementAtPosition(c.match));
    }
}

// ---- XML scan -------------------------------------------------------------------------

TEST(ScanReaders, XmlScan) {
    struct Case {
        const char* name;
        Strings xids, xpaths;
        std::string a1, a2;
    };
    const Case cases[] = {
        {"no identifier and no XPath: empty texts", {}, {}, "", ""},
        {"the last record of each run wins", {"X1", "X2"}, {"/a/b"}, "X2", "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuilder b(snap::Order::Big);
        Values f = b.values();
        // The third and fourth counts announce the identifier and XPath runs. They follow the
        // vectors, so the reader takes every run record written.
        f.u32(1).u32(2).u32(static_cast<std::uint32_t>(c.xids.size()))
            .u32(static_cast<std::uint32_t>(c.xpaths.size())).u32(1);
        snap::operatorRecord(b, 0x12, 1, f);
        snap::propertyGroup(b);
        // Each run record holds a word and a text. The flat record keeps only the last text of
        // each run, e.g. X2 over X1, and an empty text for an empty run.
        for (const std::string& x : c.xids) {
            snap::argumentRecord(b, 0x201D, b.values().u32(7).u32(b.str(x)));
        }
        for (const std::string& x : c.xpaths) {
            snap::argumentRecord(b, 0x201C, b.values().u32(7).u32(b.str(x)));
        }
        predicate(b, 0x2009, 1, "P1");
        // Three column records. The flat record splits them into a list of one and a list of two,
        // consistent with the 1 and 2 that open the fixed arguments.
        column(b, "C1");
        column(b, "C2");
        column(b, "C3");
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_TRUE(r.atSentinel);
        EXPECT_EQ(r.inputs, 1u);
        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.text(), c.a1);
        EXPECT_EQ(a.text(), c.a2);
        EXPECT_EQ(a.names(), Strings{"SCH.TAB.C1"});
        EXPECT_EQ(a.names(), (Strings{"SCH.TAB.C2", "SCH.TAB.C3"}));
        EXPECT_EQ(a.predicates(), Strings{"1 P1"});
        EXPECT_FALSE(a.overrun());
        EXPECT_TRUE(childrenOf(r.op).empty());
    }
}

// ---- Fetch ----------------------------------------------------------------------------

Values fetchFixed(SnapshotBuilder& b, bool newest, bool tablePresent, bool inlineInput) {
    Values f = b.values();
    f.i32(-8).i16(4).i16(6);  // a8, table lock 4, row lock 6
    rowCount(f, newest, newest ? 0x100000005LL : -5);
    // The table byte decides whether a table record follows the properties. The inline byte comes
    // back through the reader's inline flag.
    f.u8(tablePresent ? 1 : 0).u8(inlineInput ? 1 : 0).u32(b.str("A9"));
    f.u32(1).u32(1).u32(1);  // columns, 0x2009, 0x200A
    if (atLeast(b, "07.01.0")) f.u8(11).u8(12);
    if (atLeast(b, "08.01.0")) f.u32(1).i16(6);  // 0x2019, block lock 6
    // Written only in the newest layout, which the tests pair with the length word 64.
    if (newest) f.i16(9);                        // global lock 9
    return f;
}

TEST(ScanReaders, Fetch) {
    struct Case {
        const char* name;
        std::string version;
        bool newest;  // length word 64
        bool tablePresent;
        bool inlineInput;
        std::uint32_t declaredInputs;
        // Expected.
        std::uint32_t inputs;
        std::string a1;
        std::int64_t a10;
        std::int32_t a11, a12, a13, a15;
        Strings a14;
    };
    // An inline fetch counts one input more than its record declares (1 becomes 2, 2 becomes 3).
    // Without the inline byte, the declared count stands.
    const Case cases[] = {
        {"inline, one declared input: two inputs", "09.07.0", true, true, true, 1, 2, "ADMIN.T1",
         0x100000005LL, 11, 12, 34, 44, {"3 P3"}},
        {"no table: the next record is the first column", "09.07.0", false, false, false, 1, 1,
         "", -5, 11, 12, 34, -1, {"3 P3"}},
        {"version 7.1: no third run and no block lock", "07.01.0", false, true, true, 2, 3,
         "ADMIN.T1", -5, 11, 12, -1, -1, {}},
        {"version 6.1: no version-7.1 bytes", "06.01.0", false, true, false, 1, 1, "ADMIN.T1",
         -5, 0, 0, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuilder b(snap::Order::Big);
        b.header.version = c.version;
        snap::operatorRecord(b, 0x05, c.declaredInputs,
                             fetchFixed(b, c.newest, c.tablePresent, c.inlineInput),
                             layout(c.newest, 50));
        snap::propertyGroup(b);
        // With no table, the first column record follows the properties directly, a1 is empty and
        // no child is attached.
        if (c.tablePresent) tableRecord(b, 0x2010, {});
        column(b, "C1");
        predicate(b, 0x2009, 1, "P1");
        predicate(b, 0x200A, 2, "P2");
        if (atLeast(b, "08.01.0")) predicate(b, 0x2019, 3, "P3");
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_FALSE(run.anchor.hasError());
        EXPECT_TRUE(r.atSentinel);
        EXPECT_EQ(r.inputs, c.inputs);
        EXPECT_EQ(r.op->getXnumChildren(), c.inputs);
        EXPECT_EQ(r.inlineFlag, c.inlineInput ? 1 : 0);

        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.text(), c.a1);
        EXPECT_EQ(a.text(), "A9");
        EXPECT_EQ(a.i32(), c.tablePresent ? 1 : 0);  // a5
        EXPECT_EQ(a.i32(), 5);                       // a6 table lock 4
        EXPECT_EQ(a.i32(), 27);                      // a7 row lock 6
        EXPECT_EQ(a.i32(), -8);
        EXPECT_EQ(a.i64(), c.a10);
        EXPECT_EQ(a.i32(), c.a11);
        EXPECT_EQ(a.i32(), c.a12);
        EXPECT_EQ(a.i32(), c.a13);
        EXPECT_EQ(a.i32(), c.a15);
        EXPECT_EQ(a.names(), Strings{"SCH.TAB.C1"});
        EXPECT_EQ(a.predicates(), Strings{"2 P2"});  // a3: the 0x200A run
        EXPECT_EQ(a.predicates(), Strings{"1 P1"});  // a4: the 0x2009 run
        EXPECT_EQ(a.predicates(), c.a14);
        EXPECT_FALSE(a.overrun());

        std::vector<QLxNode*> children = childrenOf(r.op);
        // The only child is the fetch's own table, when it is present.
        ASSERT_EQ(children.size(), c.tablePresent ? 1u : 0u);
        if (c.tablePresent) {
            EXPECT_EQ(describe(children[0]), "T:T1");
        }
    }
}

// An inline fetch through the walk: its own table, then its inline input
// (a table scan), then a copy of the scan's table; nothing more is read.
TEST(ScanReaders, InlineFetchThroughTheWalk) {
    SnapshotBuilder b(snap::Order::Little);
    snap::operatorRecord(b, 0x05, 1, fetchFixed(b, true, true, true));
    snap::propertyGroup(b);
    tableRecord(b, 0x2010, {});
    column(b, "C1");
    predicate(b, 0x2009, 1, "P1");
    predicate(b, 0x200A, 2, "P2");
    predicate(b, 0x2019, 3, "P3");
    Values scan = b.values();
    // The inline scan's fixed arguments are spelled out field by field in the newest layout with
    // zero counts, so its only following record is its table.
    scan.i32(0).i16(-1).i16(-1).i64(1).u8(0).u8(0).u16(0).u16(0).i32(0).u32(0).u32(0).u32(0);
    scan.u8(0).u8(0).u32(0).i16(-1).i16(-1).u32(0).u8(0).u32(0);
    snap::operatorRecord(b, 0x01, 0, scan);
    snap::propertyGroup(b);
    // T2 belongs to the scan. The walk puts it under the scan and also leaves a T2 node as the
    // fetch's third child.
    tableRecord(b, 0x2010, {"T2", "ADMIN", {}});
    sentinel(b);

    snap::OperatorStream run(b);
    // The walk reaches the CSE registry through the global pCSEHandler. A local registry is
    // swapped in, and the previous one is restored before any assertion can return early and leave
    // the global pointing at a dead object.
    CSEHandler registry;
    CSEHandler* previous = pCSEHandler;
    pCSEHandler = &registry;
    QLSequence flatNodes;
    int error = 0;
    QLxNode* root = owalkstr(*run.in, flatNodes, error, run.anchor);
    pCSEHandler = previous;

    EXPECT_EQ(error, 0);
    EXPECT_FALSE(run.anchor.hasError()) << run.anchor.text();
    ASSERT_NE(root, nullptr);
    std::vector<QLxNode*> children = childrenOf(root);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(describe(children[0]), "T:T1");
    EXPECT_EQ(describe(children[1]), "O:TBSCAN");
    EXPECT_EQ(describe(children[2]), "T:T2");
    std::vector<QLxNode*> scanChildren = childrenOf(children[1]);
    ASSERT_EQ(scanChildren.size(), 1u);
    // The two T2 nodes are distinct objects, so the fetch's third child is not the scan's own
    // table node.
    EXPECT_NE(scanChildren[0], children[2]);  // a copy, not the scan's own table
    sqlnx_rec_header next;
    // The walk must stop at the sentinel: nothing after the scan's table is read.
    EXPECT_TRUE(readRecordHeader(*run.in, next) && next.id1 == kSentinelId);
    flatNodes.removeAll();
}

// ---- Remote data ------------------------------------------------------------------------

TEST(ScanReaders, RemoteDataTrailingTables) {
    struct Case {
        const char* name;
        std::vector<TableSpec> tables;
        Strings children;         // of the operator
        Strings belowIndexNodes;  // the table below each index node, in order
    };
    // In the last row IX0 is unreferenced while IX5 and IX6 both are; the node shows IX5, the
    // first referenced index, with T3 below it.
    const Case cases[] = {
        {"no trailing tables: nothing read after the properties", {}, {}, {}},
        {"a table with a referenced index goes below its index node; one without, directly",
         {{"T1", "ADMIN", {{"IX1"}, {"IX2", "ADMIN", false}}}, {"T2", "ADMIN", {}}},
         {"I:IX1", "T:T2"},
         {"T:T1"}},
        {"the index node shows the index that was found",
         {{"T3", "ADMIN", {{"IX0", "ADMIN", false}, {"IX5"}, {"IX6"}}}},
         {"I:IX5"},
         {"T:T3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuilder b(snap::Order::Big);
        const auto tableCount = static_cast<std::uint32_t>(c.tables.size());
        // A text and the number of trailing table records of type 0x2018 that follow the
        // properties. A count of 0 means nothing is read after the property group.
        snap::operatorRecord(b, 0x0E, 1, b.values().u32(b.str("REMOTE")).u32(tableCount));
        snap::propertyGroup(b);
        for (const TableSpec& t : c.tables) tableRecord(b, 0x2018, t);
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_FALSE(run.anchor.hasError());
        EXPECT_TRUE(r.atSentinel);
        EXPECT_EQ(r.inputs, 1u);
        // The operator keeps the text itself as well as writing it into its flat record.
        EXPECT_STREQ(static_cast<RPD_OP*>(r.op)->getText()->contents(), "REMOTE");
        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.text(), "REMOTE");

        Strings children;
        Strings below;
        for (QLxNode* child : childrenOf(r.op)) {
            children.push_back(describe(child));
            // Only index nodes have a table below them. A table without a referenced index is a
            // direct child and adds nothing to the below list.
            if (child->getNodeType() != 'I') continue;
            EXPECT_GT(child->createFlatDetails(), 0);
            for (QLxNode* t : childrenOf(child)) below.push_back(describe(t));
        }
        EXPECT_EQ(children, c.children);
        EXPECT_EQ(below, c.belowIndexNodes);
    }
}

// ---- Row-identifier scan --------------------------------------------------------------

TEST(ScanReaders, RowIdentifierScanRowCount) {
    struct Case {
        std::uint32_t lengthWord;
        std::int64_t rowCount;
    };
    // The length word 28 pairs with a 64-bit count and 24 with a 32-bit one. The fixed-argument
    // sizes 9 and 5 differ by the four extra bytes.
    for (const Case& c : {Case{28, 0x100000007LL}, Case{24, -7}}) {
        SCOPED_TRACE(c.lengthWord);
        SnapshotBuilder b(snap::Order::Big);
        Values f = b.values();
        rowCount(f, c.lengthWord == 28, c.rowCount);
        EXPECT_EQ(f.size(), c.lengthWord == 28 ? 9u : 5u);
        snap::operatorRecord(b, 0x1C, 2, f, lengthWord(c.lengthWord));
        snap::propertyGroup(b);
        sentinel(b);

        snap::OperatorStream run(b);
        ReadResult r = readOperator(run);
        ASSERT_NE(r.op, nullptr) << run.anchor.text();
        EXPECT_TRUE(r.atSentinel);
        EXPECT_EQ(r.inputs, 2u);
        EXPECT_STREQ(r.op->getName().contents(), "RIDSCN");
        Reader a = inputArgs(*r.op);
        EXPECT_EQ(a.i64(), c.rowCount);
        EXPECT_FALSE(a.overrun());
    }
}

// ---- Damaged records -------------------------------------------------------------------

TEST(ScanReaders, DamagedRecordsBuildNoOperator) {
    struct Case {
        const char* name;
        std::function<void(SnapshotBuilder&)> write;
        std::size_t cut;      // bytes taken off the end of the snapshot
        bool operatorStored;  // only the remote-data reader keeps its operator
    };
    const Case cases[] = {
        {"table scan column run: second header of class 2",
         [](SnapshotBuilder& b) {
             // Two columns are announced. The second column record is written as a property
             // sub-record, which gives its header another class.
             snap::operatorRecord(b, 0x01, 0, scanFixed(b, true, 2));
             snap::propertyGroup(b);
             tableRecord(b, 0x2010, {});
             column(b, "C1");
             snap::propertySubRecord(b, 0x2008, snap::columnRecord(b, {1, "C2", "T", "S"}));
         },
         0, false},
        {"table scan cut inside its fixed arguments",
         [](SnapshotBuilder& b) { snap::operatorRecord(b, 0x01, 0, scanFixed(b, true)); }, 30,
         false},
        {"table scan whose table record is cut",
         [](SnapshotBuilder& b) {
             snap::operatorRecord(b, 0x01, 0, scanFixed(b, true));
             snap::propertyGroup(b);
             tableRecord(b, 0x2010, {});
         },
         10, false},
        {"index scan whose table record has another type",
         [](SnapshotBuilder& b) {
             snap::operatorRecord(b, 0x10, 0, indexScanFixed(b, 0x10, true));
             snap::propertyGroup(b);
             // The table record has type 0x2018, where the index scan reads 0x2010.
             tableRecord(b, 0x2018, {});
             indexScanRuns(b);
         },
         0, false},
        {"index scan column run meets a predicate",
         [](SnapshotBuilder& b) {
             snap::operatorRecord(b, 0x10, 0, indexScanFixed(b, 0x10, true));
             snap::propertyGroup(b);
             tableRecord(b, 0x2010, {"T1", "ADMIN", {{"IX1"}}});
             // Two columns are announced, but a predicate follows the first one.
             column(b, "C1");
             predicate(b, 0x2009, 1, "P1");
         },
         0, false},
        {"extended index scan stop keys of the wrong type",
         [](SnapshotBuilder& b) {
             snap::operatorRecord(b, 0x0C, 0, indexScanFixed(b, 0x0C, true));
             snap::propertyGroup(b);
             tableRecord(b, 0x2010, {});
             column(b, "C1");
             column(b, "C2");
             // The stop key is written with the start-key type 0x200B.
             keyPredicate(b, 0x200B, {1, '=', "K"});
             keyPredicate(b, 0x200B, {2, '=', "K"});
         },
         0, false},
        {"XML index scan without its table",
         [](SnapshotBuilder& b) {
             Values f = b.values();
             // Zero counts and no table record, so a column record stands where the table is read.
             f.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).f32(0).u32(0).u32(0).u32(0).u32(0);
             f.i16(0).i16(0).i16(0).u8(0).i16(0).u32(0).u8(0).u32(0);
             snap::operatorRecord(b, 0x20, 0, f);
             snap::propertyGroup(b);
             column(b, "C1");
         },
         0, false},
        {"XML scan identifier run of the wrong type",
         [](SnapshotBuilder& b) {
             // One identifier is announced, but the only run record has the XPath type 0x201C.
             snap::operatorRecord(b, 0x12, 0, b.values().u32(0).u32(0).u32(1).u32(0).u32(0));
             snap::propertyGroup(b);
             snap::argumentRecord(b, 0x201C, b.values().u32(0).u32(0));
         },
         0, false},
        {"fetch third predicate run of the wrong type",
         [](SnapshotBuilder& b) {
             snap::operatorRecord(b, 0x05, 1, fetchFixed(b, true, true, true));
             snap::propertyGroup(b);
             tableRecord(b, 0x2010, {});
             column(b, "C1");
             predicate(b, 0x2009, 1, "P1");
             predicate(b, 0x200A, 2, "P2");
             // The third run is written as 0x200A instead of 0x2019.
             predicate(b, 0x200A, 3, "P3");
         },
         0, false},
        {"row-identifier scan whose property header has class 3",
         [](SnapshotBuilder& b) {
             // No property group: a column record follows the fixed arguments, and its header is
             // met where the property header is read.
             snap::operatorRecord(b, 0x1C, 0, b.values().i64(1));
             column(b, "C1");
         },
         0, false},
        {"remote data trailing record of another type",
         [](SnapshotBuilder& b) {
             // Two trailing tables are announced, and the second has type 0x2010. This reader
             // keeps the operator it built before the trailing tables.
             snap::operatorRecord(b, 0x0E, 0, b.values().u32(b.str("R")).u32(2));
             snap::propertyGroup(b);
             tableRecord(b, 0x2018, {"T1", "ADMIN", {{"IX1"}}});
             tableRecord(b, 0x2010, {});
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuilder b(snap::Order::Little);
        c.write(b);
        std::vector<std::uint8_t> bytes = b.bytes();
        // Keeps the subtraction in the resize from wrapping below zero.
        ASSERT_LT(c.cut, bytes.size());
        bytes.resize(bytes.size() - c.cut);

        // The stream opens from the raw bytes, and an error at this point would come from opening,
        // not from the reader.
        snap::OperatorStream run(std::move(bytes));
        ASSERT_FALSE(run.anchor.hasError());
        ReadResult r = readOperator(run);
        EXPECT_STREQ(run.anchor.text(), "SNAPSHOT_CORRUPTED");
        EXPECT_EQ(r.op != nullptr, c.operatorStored);
        // No reader reports an inline flag for a damaged record, the fetch case included.
        EXPECT_EQ(r.inlineFlag, 0);
        if (r.op != nullptr) {
            // An operator kept after a damaged trailing record must still build its flat record.
            EXPECT_GT(r.op->createFlatDetails(), 0);
        }
    }
}

}  // namespace
