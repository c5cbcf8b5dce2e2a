// The property group of an operator record: property record, cost record,
// extra cost record, and the class-2 sub-records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "flat/QLData.h"
#include "model/Operator.h"
#include "model/OperatorRecords.h"
#include "stream/FramingRecords.h"
#include "stream/PropertyReaders.h"
#include "support/OperatorSnapshots.h"
#include "support/Utf8CodePage.h"

namespace {

using snap::Order;
using snap::Values;

// Builds the std::string from exactly length() bytes of the DString instead of stopping at a NUL.
std::string text(const DString& s) { return std::string(s.contents(), s.length()); }
// A null pointer shows as "<null>", so a missing name fails visibly instead of crashing.
std::string text(const DString* s) { return s != nullptr ? text(*s) : std::string("<null>"); }

// The header that follows a group in an operator record: a class-3
// argument record.
void argumentAfter(snap::SnapshotBuilder& b) {
    // Its class-3 header is what the reader meets after the last sub-record, ending the group.
    snap::argumentRecord(b, kArgColumn, snap::columnRecord(b, {1, "C", "T", "S"}));
}

// Reads the group (opening header included) from the builder's operator
// stream; the runner stays open for further checks.
struct GroupRead {
    // Records the position before reading, then reads the whole group with the run's anchor for
    // errors. The reader returns null on failure; otherwise property owns the new object.
    explicit GroupRead(snap::SnapshotBuilder& b) : run(b) {
        groupStart = run.in->position();
        property.reset(readOperatorProperties(*run.in, run.anchor));
    }
    snap::OperatorStream run;
    std::size_t groupStart = 0;
    std::unique_ptr<Operator_Property> property;

    // The header the stream stands at, read and given back.
    sqlnx_rec_header peek() {
        // Reads the next header, then gives it back so the stream stands before it again. This
        // shows where the reader left the stream.
        sqlnx_rec_header h;
        EXPECT_TRUE(readRecordHeader(*run.in, h));
        giveBackHeader(*run.in, run.anchor);
        return h;
    }
};

// A group with no sub-records, followed by the argument record.
TEST(PropertyGroup, WithoutSubRecords) {
    snap::SnapshotBuilder b(Order::Big);
    snap::propertyGroup(b);
    argumentAfter(b);
    GroupRead r(b);
    ASSERT_NE(r.property, nullptr);
    Operator_Property& p = *r.property;

    // Each of the eight lists exists even when empty, so numberOfElements can be asked without a
    // null check.
    ASSERT_NE(p.getTableNames(), nullptr);
    ASSERT_NE(p.getColumnNames(), nullptr);
    ASSERT_NE(p.getPredicates(), nullptr);
    ASSERT_NE(p.getOrderColumns(), nullptr);
    ASSERT_NE(p.getKeyProperties(), nullptr);
    ASSERT_NE(p.getDependencies(), nullptr);
    ASSERT_NE(p.getColumnNames2(), nullptr);
    ASSERT_NE(p.getBufferPoolsUsed(), nullptr);
    EXPECT_EQ(p.getTableNames()->numberOfElements() + p.getColumnNames()->numberOfElements() +
                  p.getPredicates()->numberOfElements() +
                  p.getOrderColumns()->numberOfElements() +
                  p.getKeyProperties()->numberOfElements() +
                  p.getDependencies()->numberOfElements() +
                  p.getColumnNames2()->numberOfElements() +
                  p.getBufferPoolsUsed()->numberOfElements(),
              0);
    EXPECT_EQ(p.getNumNodes(), 0);
    EXPECT_TRUE(p.getNodesList().isEmpty());
    // 250 is the cardinality the builder writes when no value is given.
    EXPECT_DOUBLE_EQ(p.getCardinalityValue(), 250.0);

    // s1 to s7 in stream order.
    Operator_Cost* cost = p.getCost();
    ASSERT_NE(cost, nullptr);
    EXPECT_FLOAT_EQ(cost->getTotalCostValue(), 100.0f);
    EXPECT_FLOAT_EQ(cost->getCPUCostValue(), 20.0f);
    EXPECT_FLOAT_EQ(cost->getIOCostValue(), 80.0f);
    EXPECT_FLOAT_EQ(cost->getValue4(), 4.0f);
    EXPECT_FLOAT_EQ(cost->getValue5(), 5.0f);
    EXPECT_FLOAT_EQ(cost->getValue6(), 6.0f);
    EXPECT_FLOAT_EQ(cost->getValue7(), 7.0f);
    // With no extra cost record or DJ record, the extra costs and the DJ cost stay 0.
    EXPECT_EQ(cost->getExtra1(), 0.0f);
    EXPECT_EQ(cost->getExtra2(), 0.0f);
    EXPECT_EQ(cost->getDJCost1(), 0.0);

    // The argument header that ended the group is read again by the reader.
    const sqlnx_rec_header next = r.peek();
    EXPECT_EQ(next.recordClass, 3);
    EXPECT_EQ(next.type, kArgColumn);
    // Meeting the following header ends the group normally, not as an error.
    EXPECT_FALSE(r.run.anchor.hasError());
}

// Writes a property record into a flat record, to see where its values went.
class Sink : public QLData {
public:
    // Overridden to do nothing, since the test only needs beginRecord, which begin makes
    // reachable.
    int createFlatDetails() override { return 0; }
    void begin(int total, int& position) { beginRecord(total, position); }
};

// Assembles four bytes as a little-endian unsigned value; for example, bytes 0B 00 00 00 give 11.
// u[3] is widened before the 24-bit shift so the top bit cannot overflow an int.
std::uint32_t u32At(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

// A flat text: length 2n, then n UCS-2 units, most significant byte first.
std::string flatText(const char* buffer, int& at) {
    // The four-byte length counts bytes, 2n for n units; for "1.5" it is 6.
    const std::uint32_t bytes = u32At(buffer + at);
    at += 4;
    std::string s;
    // The second byte of each unit is its low byte, so for ASCII text the loop keeps buffer[at + i
    // + 1] and drops the zero high byte. An odd trailing byte is not read.
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) s += buffer[at + i + 1];
    // Moves past the whole text, so at points to the next field.
    at += static_cast<int>(bytes);
    return s;
}

TEST(PropertyGroup, PropertyRecordFieldsReachTheRecord) {
    snap::SnapshotBuilder b(Order::Little);
    snap::PropertyValues v;
    // Distinct values show where each counter lands in the flat record.
    v.counters[0] = 11;
    v.counters[1] = 12;
    v.counters[2] = 13;
    v.counters[3] = 200;
    v.cardinality = 42.5f;
    v.estimate1 = 1.5f;
    v.estimate2 = 2.25f;
    snap::propertyGroup(b, v);
    // The PE record's first value, -7, is expected after the counters, and its 3 and "1 2 3"
    // become the node count and node list.
    snap::propertySubRecord(b, kPropPE, snap::peRecord(b, -7, 3, "1 2 3"));
    argumentAfter(b);
    GroupRead r(b);
    ASSERT_NE(r.property, nullptr);

    Sink sink;
    int position = 0;
    // getFlatDetailsLen gives the bytes addFlatDetails will write. The record starts with a 4-byte
    // length word, hence 4 + length.
    const int length = r.property->getFlatDetailsLen();
    sink.begin(4 + length, position);
    r.property->addFlatDetails(sink, position);
    // position must end exactly at the record's end, showing that the stated length matches what
    // was written.
    ASSERT_EQ(position, 4 + length);

    const char* buffer = sink.getBuffer();
    int at = 8;  // record length, then the property's own length
    // Float values are written as text with ten decimals, and the two estimates come in reverse
    // order, estimate2 before estimate1.
    EXPECT_EQ(flatText(buffer, at), "42.5000000000");  // cardinality
    EXPECT_EQ(flatText(buffer, at), "2.2500000000");   // float2
    EXPECT_EQ(flatText(buffer, at), "1.5000000000");   // float1
    EXPECT_EQ(u32At(buffer + at), 11u);
    EXPECT_EQ(u32At(buffer + at + 4), 12u);
    EXPECT_EQ(u32At(buffer + at + 8), 13u);
    EXPECT_EQ(u32At(buffer + at + 12), 200u);
    // Read as a signed 32-bit field right after the four counters.
    EXPECT_EQ(static_cast<std::int32_t>(u32At(buffer + at + 16)), -7);  // short1
    EXPECT_EQ(r.property->getNumNodes(), 3);
    EXPECT_EQ(text(r.property->getNodesList()), "1 2 3");
}

TEST(PropertyGroup, ExtraCostRecordByMachineClass) {
    struct Case {
        const char* machineClass;
        bool writeExtra;
        bool ok;
        float extra1;
        float extra2;
    };
    // Classes "CS" and "CU" require the extra cost record. Other classes, including "CUX" and "C"
    // that only share a prefix, do not, and their extra costs stay 0.
    const Case cases[] = {
        {"CS", true, true, 1.5f, 2.5f},
        {"CU", true, true, 3.0f, -1.0f},
        {"CS", false, false, 0, 0},  // required but missing
        {"CU", false, false, 0, 0},
        {"CUX", false, true, 0, 0},
        {"C", false, true, 0, 0},
        {"LINUX64BIT", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machineClass << (c.writeExtra ? " with" : " without"));
        snap::SnapshotBuilder b(Order::Big);
        b.header.machineClass = c.machineClass;
        snap::PropertyValues v;
        // The extra cost record is written only when the case asks for it.
        if (c.writeExtra) v.extraCost = std::make_pair(c.extra1, c.extra2);
        snap::propertyGroup(b, v);
        snap::propertySubRecord(b, kPropPE, snap::peRecord(b, 1, 2, "N"));
        argumentAfter(b);
        GroupRead r(b);
        // A missing required record makes the reader return null and leave kSnapshotCorrupted on
        // the anchor.
        ASSERT_EQ(r.property != nullptr, c.ok);
        if (!c.ok) {
            EXPECT_STREQ(r.run.anchor.text(), kSnapshotCorrupted);
            continue;
        }
        EXPECT_FLOAT_EQ(r.property->getCost()->getExtra1(), c.extra1);
        EXPECT_FLOAT_EQ(r.property->getCost()->getExtra2(), c.extra2);
        EXPECT_EQ(r.property->getNumNodes(), 2);
    }
}

TEST(PropertyGroup, EverySubRecordGoesToItsList) {
    snap::SnapshotBuilder b(Order::Little);
    b.header.version = "09.01.0";
    snap::propertyGroup(b);
    // Owners come with surrounding blanks, such as "ADMIN   ", and the names below expect them
    // trimmed and joined to the name with a dot.
    snap::propertySubRecord(b, kPropTableName, snap::tableNameRecord(b, "T1", "ADMIN   "));
    snap::propertySubRecord(b, kPropTableName, snap::tableNameRecord(b, "TFNUM_LINT", "BASICS"));
    snap::propertySubRecord(b, kPropColumn, snap::columnRecord(b, {1, "C1", "T1", " ADMIN "}));
    snap::propertySubRecord(b, kPropPredicate, snap::predicateRecord(b, 4, 0.01, "C1 > 3"));
    snap::propertySubRecord(b, kPropOrderColumn,
                            snap::columnRecord(b, {6, "C6", "T1", "ADMIN", 'D'}));
    snap::propertySubRecord(b, kPropKey, snap::keyRecord(b, 2, 9, "K9", "T1", "ADMIN  "));
    snap::propertySubRecord(b, kPropIndexName, snap::indexNameRecord(b, "IX1", "IXOWNER"));
    snap::propertySubRecord(b, kPropColumn2, snap::columnRecord(b, {8, "C8", "T2", "ADMIN"}));
    snap::propertySubRecord(b, kPropBufferUsed, snap::bufferUsedRecord(b, 5, -6));
    const double dj[6] = {1, 2, 3.25, 4, 5, 6.5};
    snap::propertySubRecord(b, kPropDJ, snap::djRecord(b, dj));
    argumentAfter(b);
    GroupRead r(b);
    ASSERT_NE(r.property, nullptr);
    Operator_Property& p = *r.property;

    // Lists count from 1, in the order their sub-records appear in the stream.
    ASSERT_EQ(p.getTableNames()->numberOfElements(), 2);
    EXPECT_EQ(text(p.getTableNames()->at(1)->getName()), "ADMIN.T1");
    // The second table is expected without its owner, unlike the first.
    EXPECT_EQ(text(p.getTableNames()->at(2)->getName()), "TFNUM_LINT");
    ASSERT_EQ(p.getColumnNames()->numberOfElements(), 1);
    EXPECT_EQ(text(p.getColumnNames()->at(1)->getName()), "ADMIN.T1.C1");
    ASSERT_EQ(p.getPredicates()->numberOfElements(), 1);
    EXPECT_EQ(p.getPredicates()->at(1)->getPredNumber(), 4);
    EXPECT_EQ(text(p.getPredicates()->at(1)->getPredText()), "C1 > 3");
    ASSERT_EQ(p.getOrderColumns()->numberOfElements(), 1);
    EXPECT_EQ(p.getOrderColumns()->at(1)->getColumnNumber(), 6);
    EXPECT_EQ(text(p.getOrderColumns()->at(1)->getName()), "ADMIN.T1.C6");
    // Direction 'D' in the order column record is expected to read as "Desc".
    EXPECT_EQ(text(p.getOrderColumns()->at(1)->getDirection()), "Desc");
    ASSERT_EQ(p.getKeyProperties()->numberOfElements(), 1);
    EXPECT_EQ(p.getKeyProperties()->at(1)->getKeyColNum(), 2u);
    EXPECT_EQ(p.getKeyProperties()->at(1)->getColNumber(), 9);
    EXPECT_EQ(text(p.getKeyProperties()->at(1)->getColName()), "ADMIN.T1.K9");
    ASSERT_EQ(p.getDependencies()->numberOfElements(), 1);
    // The index name record lands in the dependencies list, with its name as text1 and its owner
    // as text2.
    EXPECT_EQ(text(p.getDependencies()->at(1)->getText1()), "IX1");
    EXPECT_EQ(text(p.getDependencies()->at(1)->getText2()), "IXOWNER");
    ASSERT_EQ(p.getColumnNames2()->numberOfElements(), 1);
    EXPECT_EQ(text(p.getColumnNames2()->at(1)->getName()), "ADMIN.T2.C8");
    ASSERT_EQ(p.getBufferPoolsUsed()->numberOfElements(), 1);
    EXPECT_EQ(p.getBufferPoolsUsed()->at(1)->getValue1(), 5);
    EXPECT_EQ(p.getBufferPoolsUsed()->at(1)->getValue2(), -6);
    // Of the DJ record's six values, the third (3.25) and the sixth (6.5) become DJCost1 and
    // DJCost2.
    EXPECT_DOUBLE_EQ(p.getCost()->getDJCost1(), 3.25);
    EXPECT_DOUBLE_EQ(p.getCost()->getDJCost2(), 6.5);
    // After all ten sub-records the stream still stands at the argument header.
    EXPECT_EQ(r.peek().type, kArgColumn);
}

TEST(PropertyGroup, LaterPEAndDJRecordsWin) {
    snap::SnapshotBuilder b(Order::Big);
    snap::propertyGroup(b);
    const double first[6] = {0, 0, 1, 0, 0, 2};
    const double second[6] = {0, 0, 3, 0, 0, 4};
    // Repeated PE and DJ records are each read in turn, replacing the earlier values, so the last
    // of each decides.
    snap::propertySubRecord(b, kPropPE, snap::peRecord(b, 1, 2, "0 1"));
    snap::propertySubRecord(b, kPropDJ, snap::djRecord(b, first));
    snap::propertySubRecord(b, kPropPE, snap::peRecord(b, 3, 4, "0 1 2 3"));
    snap::propertySubRecord(b, kPropDJ, snap::djRecord(b, second));
    argumentAfter(b);
    GroupRead r(b);
    ASSERT_NE(r.property, nullptr);
    EXPECT_EQ(r.property->getNumNodes(), 4);
    EXPECT_EQ(text(r.property->getNodesList()), "0 1 2 3");
    EXPECT_DOUBLE_EQ(r.property->getCost()->getDJCost1(), 3);
    EXPECT_DOUBLE_EQ(r.property->getCost()->getDJCost2(), 4);
}

TEST(PropertyGroup, RepeatedGroupRecordsArePassedOverByTheirLengthWord) {
    // The length word counts from the start of the 22-byte header: 40 moves
    // 18 bytes on from the end of the header.
    struct Case {
        std::uint16_t type;
        std::uint32_t lengthWord;
        std::size_t bodyBytes;
    };
    // A length word of 22 covers the header alone, and 100 moves 78 bytes past it.
    const Case cases[] = {
        {kPropCost, 40, 18},
        {kPropProperties, 40, 18},
        {kPropExtraCost, 22, 0},
        {kPropCost, 100, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " " << c.lengthWord);
        snap::SnapshotBuilder b(Order::Big);
        snap::propertyGroup(b);
        // Bytes that would be read as a different cost were they not skipped.
        std::vector<std::uint8_t> skipped(c.bodyBytes, 0x41);
        // Writes bodyBytes filler bytes under the chosen length word. The reader must follow that
        // word to land on the PE record.
        snap::propertySubRecord(b, c.type, b.values().raw(skipped), c.lengthWord);
        snap::propertySubRecord(b, kPropPE, snap::peRecord(b, 1, 5, "P"));
        argumentAfter(b);
        GroupRead r(b);
        ASSERT_NE(r.property, nullptr);
        EXPECT_EQ(r.property->getNumNodes(), 5);
        // The total stays 100 from the group's own cost record, so the repeated record was
        // skipped, not read.
        EXPECT_FLOAT_EQ(r.property->getCost()->getTotalCostValue(), 100.0f);
        EXPECT_EQ(r.peek().type, kArgColumn);
    }
}

TEST(PropertyGroup, SkipsThatWouldLeaveTheBytesOrGoBackAreCorrupt) {
    struct Case {
        const char* name;
        std::uint32_t lengthWord;
    };
    // A length word below 22 ends inside the header, 0 points back at the same header, and 100000
    // runs past the bytes. Each is expected to make the group corrupt.
    const Case cases[] = {
        {"length word below the header", 21},
        {"length word zero (would re-read the same header)", 0},
        {"past the end of the bytes", 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snap::SnapshotBuilder b(Order::Big);
        snap::propertyGroup(b);
        // The cost record has a normal body but a bad length word.
        snap::propertySubRecord(b, kPropCost, b.values(), c.lengthWord);
        argumentAfter(b);
        GroupRead r(b);
        // The reader returns null and leaves kSnapshotCorrupted on the anchor.
        EXPECT_EQ(r.property, nullptr);
        EXPECT_STREQ(r.run.anchor.text(), kSnapshotCorrupted);
    }
}

TEST(PropertyGroup, CorruptFraming) {
    struct Case {
        const char* name;
        std::uint8_t cls;
        std::uint16_t type;
        bool afterProperty;  // in place of the cost header; else a sub-record
    };
    const Case cases[] = {
        {"cost header of another type", 2, kPropPE, true},
        {"cost header of class 3", 3, kPropCost, true},
        {"sub-record type 0x100E", 2, 0x100E, false},
        {"sub-record type 0x1000", 2, 0x1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snap::SnapshotBuilder b(Order::Little);
        // Builds the group by hand, so the header after the property record, or after a cost
        // record, can have any class and type.
        snap::propertySubRecord(b, kPropProperties, snap::propertyRecordBody(b));
        if (!c.afterProperty) snap::propertySubRecord(b, kPropCost, snap::costRecordBody(b));
        snap::RecordHeader h;
        h.cls = c.cls;
        h.type = c.type;
        b.record(h, snap::costRecordBody(b));
        argumentAfter(b);

        snap::OperatorStream run(b);
        // The opening header is read first, so operator>> can be used on its own and the anchor
        // checked afterwards.
        ASSERT_TRUE(readPropertyGroupHeader(*run.in, run.anchor));
        const std::size_t groupStart = run.in->position();
        Operator_Property* property = nullptr;
        *run.in >> &property;
        EXPECT_EQ(property, nullptr);
        // The stream stands just after the offending header; the caller's
        // anchor is untouched.
        const std::size_t offending = groupStart + 63 + (c.afterProperty ? 0 : 22 + 35);
        EXPECT_EQ(run.in->position(), offending + kRecordHeaderBytes);
        EXPECT_FALSE(run.anchor.hasError());
    }
}

TEST(PropertyGroup, EndOfTheBytes) {
    struct Case {
        const char* name;
        std::size_t cut;        // bytes taken off the end
        std::size_t stray;      // bytes added after the group
        bool ok;
    };
    // Five stray bytes, fewer than a header needs, are expected to end the group like the end of
    // the bytes. A cut inside either record makes the group corrupt.
    const Case cases[] = {
        {"group ends the snapshot", 0, 0, true},
        {"a few stray bytes after the group", 0, 5, true},
        {"cut inside the PE record", 3, 0, false},
        {"cut inside the cost record", 13 + 22 + 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snap::SnapshotBuilder b(Order::Big);
        snap::propertyGroup(b);
        snap::propertySubRecord(b, kPropPE, snap::peRecord(b, 1, 6, "X"));
        // Taking the bytes out of the builder lets the test cut or extend them before the stream
        // is made.
        std::vector<std::uint8_t> bytes = b.bytes();
        bytes.resize(bytes.size() - c.cut);
        bytes.insert(bytes.end(), c.stray, 0);
        snap::OperatorStream run(std::move(bytes));
        std::unique_ptr<Operator_Property> property(readOperatorProperties(*run.in, run.anchor));
        ASSERT_EQ(property != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(property->getNumNodes(), 6);
        }
        // The anchor carries an error exactly when the read fails.
        EXPECT_EQ(run.anchor.hasError(), !c.ok);
    }
}

TEST(PropertyGroup, OpeningHeaderMustBeClassTwo) {
    snap::SnapshotBuilder b(Order::Big);
    // argumentRecord writes a class-3 header even with the kPropProperties type, but the group
    // must open with a class-2 header.
    snap::argumentRecord(b, kPropProperties, snap::propertyRecordBody(b));
    snap::propertySubRecord(b, kPropCost, snap::costRecordBody(b));
    argumentAfter(b);
    GroupRead r(b);
    EXPECT_EQ(r.property, nullptr);
    EXPECT_STREQ(r.run.anchor.text(), kSnapshotCorrupted);
}

TEST(CostRecord, SevenValuesAndNothingWhenCutShort) {
    snap::SnapshotBuilder b(Order::Little);
    snap::PropertyValues v;
    // Only the cost body is written, with no header, so operator>> reads the seven values at once.
    b.rawBytes(snap::costRecordBody(b, v));
    std::vector<std::uint8_t> bytes = b.bytes();
    {
        snap::OperatorStream run(bytes);
        Operator_Cost* cost = nullptr;
        *run.in >> &cost;
        std::unique_ptr<Operator_Cost> owned(cost);
        ASSERT_NE(cost, nullptr);
        EXPECT_FLOAT_EQ(cost->getValue7(), 7.0f);
        // Reading the seven values uses up every byte written.
        EXPECT_EQ(run.in->remaining(), 0u);
    }
    // Dropping the last byte leaves the seventh value short, and operator>> is expected to give
    // null, not a partial cost.
    bytes.pop_back();
    snap::OperatorStream run(bytes);
    Operator_Cost* cost = nullptr;
    *run.in >> &cost;
    EXPECT_EQ(cost, nullptr);
}

}  // namespace
