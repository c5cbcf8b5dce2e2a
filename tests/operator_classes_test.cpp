// Operator classes and their flat records: type names, the framing of an
// operator record (node part, cost, property, input arguments, four zero
// bytes), the cost and property sub-records, and the input arguments of
// every class in their documented order and widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/OperatorRecords.h"
#include "model/Operators.h"
#include "model/PlanOwner.h"
#include "support/ExpectedBytes.h"
#include "support/FlatReader.h"
#include "support/Utf8CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ---- Reading records back -----------------------------------------------------

// Decodes a record from its bytes: little-endian integers, texts as a length
// 2n and n UCS-2 units (most significant byte first; ASCII expected). A read
// past the end sets overrun() and yields zeros.
using Reader = snap::FlatReader;

using snap::Expect;

// ---- Building operators -------------------------------------------------------

// A property with empty lists and the cost it owns.
Operator_Property* newProperty(Operator_Cost* cost = new Operator_Cost(1, 2, 3, 4, 5, 6, 7)) {
    // The default argument is evaluated on each call, so every call without a cost gets its own
    // new Operator_Cost. The scalar values are fixed non-zero numbers; the class cases check only
    // the input-argument part against their own expected bytes, so these values only need to be
    // the same on every build.
    return new Operator_Property({.cost = cost,
                                  .int1 = 1,
                                  .int2 = 2,
                                  .int3 = 3,
                                  .int4 = 4,
                                  .cardinality = 10.0,
                                  .float1 = 0.5f,
                                  .float2 = 0.25f,
                                  .tableNames = new TableNameSeq,
                                  .columnNames = new ColNameSeq,
                                  .predicates = new PredicateSeq,
                                  .orderColumns = new OrderColSeq,
                                  .keyProperties = new KeyPropSeq,
                                  .dependencies = new DependencySeq,
                                  .columnNames2 = new ColNameSeq,
                                  .bufferPoolsUsed = new BufferPoolUsedSeq,
                                  .int5 = 0,
                                  .short1 = 0,
                                  .numNodes = 0,
                                  .nodesList = DString()});
}

using Factory = std::function<Operator*(PlanOwner&, Operator_Property*, Operator_Cost*)>;

// The factory receives the property together with the cost that property holds, so the operator
// and its property point at one Operator_Cost object. The returned unique_ptr owns only the
// operator; list entries are handed to the PlanOwner passed in.
std::unique_ptr<Operator> build(PlanOwner& owner, const Factory& make) {
    Operator_Property* property = newProperty();
    // getCost is read after the property is built, so it yields the cost that newProperty created
    // for this property.
    return std::unique_ptr<Operator>(make(owner, property, property->getCost()));
}

// Appends one ColName per name in the given order, so {"S1", "S2"} is written in the record as a
// count of 2 followed by "S1" then "S2". An empty initializer list gives an empty sequence, which
// is written as a zero count.
ColNameSeq* columns(PlanOwner& owner, std::initializer_list<const char*> names) {
    auto* seq = new ColNameSeq;
    // Each entry goes through owner.adopt, and the pointer that call returns is what the sequence
    // stores.
    for (const char* n : names) seq->addColumnNameToSeq(owner.adopt(new ColName(DString(n))));
    return seq;
}

// Where the parts of an operator record start, read from the record itself.
struct Layout {
    // Byte offset from the start of the buffer where the cost sub-record's length field starts.
    int costAt = 0;
    // Byte offset where the property sub-record's length field starts; this is the cost offset
    // plus the cost length field plus 4.
    int propertyAt = 0;
    // Byte offset just past the property sub-record. It equals endAt when the class writes no
    // input-argument part.
    int inputArgsAt = 0;
    int endAt = 0;  // where the four closing zero bytes start
};

// Reads the node part and steps over the cost and property by their length
// fields; the input arguments run from there to the four closing bytes.
Layout layoutOf(const Operator& op) {
    // The two-argument Reader starts reading at offset 0, at the record's own length field.
    Reader r(op.getBuffer(), op.getLength());
    r.u32();   // record length
    r.byte();  // node type
    r.u32();   // node id
    r.u32();   // parent
    r.text();  // name
    // Each child is written as a 4-byte id, so two children mean 8 bytes to step over before the
    // cost sub-record.
    std::uint32_t children = r.u32();
    r.skip(static_cast<int>(4 * children));
    Layout l;
    l.costAt = r.position();
    // subRecord reads a 4-byte length n and moves past the n bytes that follow it, so the cost
    // takes n + 4 bytes in total.
    r.subRecord();
    l.propertyAt = r.position();
    r.subRecord();
    l.inputArgsAt = r.position();
    // Taken from the total length rather than read from the buffer, because the input arguments
    // are the only part whose size depends on the class.
    l.endAt = op.getLength() - 4;
    // An overrun here means one of the length fields pointed past the end of the buffer.
    EXPECT_FALSE(r.overrun());
    return l;
}

// Copies the half-open byte range [from, to) of the operator's current buffer.
Bytes slice(const Operator& op, int from, int to) {
    const auto* p = reinterpret_cast<const unsigned char*>(op.getBuffer());
    return Bytes(p + from, p + to);
}

// ---- Every class --------------------------------------------------------------

struct ClassCase {
    // Label shown by SCOPED_TRACE, so a failure names the case, such as a variant built from a
    // DString*.
    const char* label;
    // Not every name is padded to six characters: PIPE carries two blanks, while SHIP, RPD, IXAND
    // and XSCAN carry none. The same string is compared with getName and with the name text inside
    // the record.
    std::string name;     // with its trailing blanks
    // Called once per test run through build, so each run creates fresh operators, properties and
    // lists.
    Factory make;
    // Built with withLength, so it includes the part's own 4-byte length field. An empty vector
    // means no bytes at all between the property and the four closing zeros.
    Bytes inputArgs;      // the whole input-arguments part; empty when absent
};

// Each call returns a new vector whose factories have not run yet; the objects are created only
// when build calls them under a PlanOwner.
std::vector<ClassCase> classCases() {
    std::vector<ClassCase> cases;
    // Captures cases by reference, so every add appends to the vector this function returns.
    auto add = [&](const char* label, std::string name, Factory make, Bytes args) {
        cases.push_back(ClassCase{label, std::move(name), std::move(make), std::move(args)});
    };

    // A DString holding "" and a null DString* produce the same bytes: each is a zero text length
    // with no units, giving the two u32(0) after "ab".
    add(
        "RETURN_OP", "RETURN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new RETURN_OP(1, p, c,
                                 {.a1 = new DString("ab"), .a2 = new DString(""), .a3 = nullptr});
        },
        Expect().text("ab").u32(0).u32(0).withLength());
    // The number is written before the text, following field order, as a 4-byte little-endian 250.
    add(
        "PIPE_OP", "PIPE  ",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new PIPE_OP(1, p, c, {.a1 = 250, .a2 = DString("x")});
        },
        Expect().u32(250).text("x").withLength());
    // The class name differs from the record name CMPEXP. The dependency list is a count of 1
    // followed by a length-prefixed dependency holding "D1" and a zero for its null second text.
    // The whole list is wrapped once more by the outer length field.
    add("MATE_OP", "CMPEXP",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            auto* deps = new DependencySeq;
            deps->addDependToSeq(o.adopt(new Dependency(new DString("D1"), nullptr)));
            return new MATE_OP(1, p, c, deps);
        },
        Expect().u32(1).append(Expect().text("D1").u32(0).withLength()).withLength());
    // The record does not follow field order. It writes the texts a1 and a2 first, then the
    // scalars a4, a7 to a16 and a18 to a20, then the text a21. Lists come last: the column list
    // (count 1 and "C1") and then three zero counts for the three empty predicate lists. a10 takes
    // 8 bytes, and 4000000000 still fits the unsigned 4-byte field.
    add(
        "SCAN_OP", "TBSCAN",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            return new SCAN_OP(0, p, c,
                               {.a1 = DString("sobt"),
                                .a2 = DString("ADMIN.T1"),
                                .a3 = columns(o, {"C1"}),
                                .a4 = 200,
                                .a5 = new PredicateSeq,
                                .a6 = new PredicateSeq,
                                .a7 = -1,
                                .a8 = 22,
                                .a9 = -3,
                                .a10 = -2L,
                                .a11 = 65535,
                                .a12 = 7,
                                .a13 = -5,
                                .a14 = 1,
                                .a15 = 2,
                                .a16 = -1,
                                .a17 = new PredicateSeq,
                                .a18 = 35,
                                .a19 = 4000000000u,
                                .a20 = 9,
                                .a21 = DString("txt")});
        },
        Expect()
            .text("sobt")
            .text("ADMIN.T1")
            .u32(200)
            .i32(-1)
            .u32(22)
            .i32(-3)
            .i64(-2)
            .u32(65535)
            .u32(7)
            .i32(-5)
            .u32(1)
            .u32(2)
            .i32(-1)
            .u32(35)
            .u32(4000000000u)
            .u32(9)
            .text("txt")
            .u32(1)
            .text("C1")
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // 0xFE and 0xFFFE come out as 254 and 65534 in full 4-byte fields, not sign-extended. a5 and
    // a6 take 8 bytes each, which lets 1 << 40 survive. The two trailing zeros are the empty
    // dependency and predicate lists.
    add(
        "NLJN_OP", "NLJOIN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new NLJN_OP(2, p, c,
                               {.a1 = new DependencySeq,
                                .a2 = 0xFE,
                                .a3 = new PredicateSeq,
                                .a4 = 0xFFFE,
                                .a5 = -7L,
                                .a6 = 1L << 40});
        },
        Expect().u32(0xFE).u32(0xFFFE).i64(-7).i64(1LL << 40).u32(0).u32(0).withLength());
    // -128 keeps its sign as a 4-byte -128 and 255 stays 255, so these small fields are widened
    // without changing their value. After the text a22 come the column list ("K") and four zero
    // counts for the two predicate lists and the two start-stop lists.
    add(
        "ISCAN_OP", "IXSCAN",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            return new ISCAN_OP(1, p, c,
                                {.a1 = DString("S.IX"),
                                 .a2 = DString("S.T"),
                                 .a3 = columns(o, {"K"}),
                                 .a4 = new PredicateSeq,
                                 .a5 = new PredicateSeq,
                                 .a6 = new StartStopPredSeq,
                                 .a7 = new StartStopPredSeq,
                                 .a8 = -1,
                                 .a9 = 24,
                                 .a10 = -128,
                                 .a11 = 99L,
                                 .a12 = 65535,
                                 .a13 = 2,
                                 .a14 = -3,
                                 .a15 = 255,
                                 .a16 = 0,
                                 .a17 = 1,
                                 .a18 = -1,
                                 .a19 = 36,
                                 .a20 = 7u,
                                 .a21 = 128,
                                 .a22 = DString("t")});
        },
        Expect()
            .text("S.IX")
            .text("S.T")
            .i32(-1)
            .u32(24)
            .i32(-128)
            .i64(99)
            .u32(65535)
            .u32(2)
            .i32(-3)
            .u32(255)
            .u32(0)
            .u32(1)
            .i32(-1)
            .u32(36)
            .u32(7)
            .u32(128)
            .text("t")
            .u32(1)
            .text("K")
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // Same layout as the case above, but built through takeText. A null pointer there is written
    // as an empty text, as is the default DString in a22. The empty column list adds a fifth zero
    // count.
    add(
        "ISCAN_OP taking DString*", "IXSCAN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new ISCAN_OP(1, p, c,
                                {.a1 = qlflat::takeText(new DString("S.IX")),
                                 .a2 = qlflat::takeText(nullptr),
                                 .a3 = new ColNameSeq,
                                 .a4 = new PredicateSeq,
                                 .a5 = new PredicateSeq,
                                 .a6 = new StartStopPredSeq,
                                 .a7 = new StartStopPredSeq,
                                 .a8 = 1,
                                 .a9 = 2,
                                 .a10 = 3,
                                 .a11 = 4L,
                                 .a12 = 5,
                                 .a13 = 6,
                                 .a14 = 7,
                                 .a15 = 8,
                                 .a16 = 9,
                                 .a17 = 10,
                                 .a18 = 11,
                                 .a19 = 12,
                                 .a20 = 13u,
                                 .a21 = 14,
                                 .a22 = DString()});
        },
        Expect()
            .text("S.IX")
            .text("")
            .u32(1)
            .u32(2)
            .u32(3)
            .i64(4)
            .u32(5)
            .u32(6)
            .u32(7)
            .u32(8)
            .u32(9)
            .u32(10)
            .u32(11)
            .u32(12)
            .u32(13)
            .u32(14)
            .text("")
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // The DString* a18 is written in field order between a17 and a19. The five zero counts cover
    // the empty column list, the two predicate lists and the two start-stop lists.
    add(
        "EISCAN_OP", "EISCAN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new EISCAN_OP(1, p, c,
                                 {.a1 = DString("S.IX"),
                                  .a2 = DString("S.T"),
                                  .a3 = new ColNameSeq,
                                  .a4 = new PredicateSeq,
                                  .a5 = new PredicateSeq,
                                  .a6 = new StartStopPredSeq,
                                  .a7 = new StartStopPredSeq,
                                  .a8 = 1,
                                  .a9 = -2,
                                  .a10 = 3,
                                  .a11 = -4L,
                                  .a12 = 5,
                                  .a13 = 6,
                                  .a14 = -7,
                                  .a15 = 8,
                                  .a16 = 9,
                                  .a17 = 10,
                                  .a18 = new DString("Y.X"),
                                  .a19 = -11,
                                  .a20 = 12,
                                  .a21 = 13u,
                                  .a22 = 14,
                                  .a23 = DString("z")});
        },
        Expect()
            .text("S.IX")
            .text("S.T")
            .u32(1)
            .i32(-2)
            .u32(3)
            .i64(-4)
            .u32(5)
            .u32(6)
            .i32(-7)
            .u32(8)
            .u32(9)
            .u32(10)
            .text("Y.X")
            .i32(-11)
            .u32(12)
            .u32(13)
            .u32(14)
            .text("z")
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // The scalars a6 to a8 come first, 3000000000 as an unsigned 4-byte value, then five zero
    // counts for the five empty lists.
    add(
        "MSJN_OP", "MSJOIN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new MSJN_OP(2, p, c,
                               {.a1 = new PredicateSeq,
                                .a2 = new PredicateSeq,
                                .a3 = new OrderColSeq,
                                .a4 = new OrderColSeq,
                                .a5 = new DependencySeq,
                                .a6 = 200,
                                .a7 = 60000,
                                .a8 = 3000000000u});
        },
        Expect()
            .u32(200)
            .u32(60000)
            .u32(3000000000u)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // The scalars are not in field order: a3, a5, a4, a6 gives 1, 3, 2, 4 in the record. After
    // them come the two empty predicate counts.
    add(
        "HSJN_OP", "HSJOIN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new HSJN_OP(2, p, c,
                               {.a1 = new PredicateSeq,
                                .a2 = new PredicateSeq,
                                .a3 = 1,
                                .a4 = 2u,
                                .a5 = 3,
                                .a6 = 4u});
        },
        Expect().u32(1).u32(3).u32(2).u32(4).u32(0).u32(0).withLength());
    // Each null text pointer is written as a 4-byte zero length, in its own position between the
    // non-null texts.
    add(
        "SHIP_OP", "SHIP",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new SHIP_OP(1, p, c,
                               {.a1 = new DString("a"),
                                .a2 = nullptr,
                                .a3 = new DString("c"),
                                .a4 = nullptr,
                                .a5 = -5,
                                .a6 = 6});
        },
        Expect().text("a").u32(0).text("c").u32(0).i32(-5).u32(6).withLength());
    // Node id 0 here, and a1 and a3 are null, so they are written as zeros around the text "q".
    add(
        "RQUERY_OP", "RQUERY",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new RQUERY_OP(
                0, p, c, {.a1 = nullptr, .a2 = new DString("q"), .a3 = nullptr, .a4 = 4, .a5 = -5});
        },
        Expect().u32(0).text("q").u32(0).u32(4).i32(-5).withLength());
    // a9 and a10 are swapped in the record (8, 10, 9). The empty order list a12 is written as a
    // zero before the column list a11, which is a count of 1 followed by "N".
    add(
        "TQUEUE_OP", "TQUEUE",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            return new TQUEUE_OP(1, p, c,
                                 {.a1 = 1,
                                  .a2 = 2,
                                  .a3 = 3,
                                  .a4 = 4,
                                  .a5 = 5,
                                  .a6 = 6,
                                  .a7 = -7,
                                  .a8 = 8u,
                                  .a9 = 9u,
                                  .a10 = 10,
                                  .a11 = columns(o, {"N"}),
                                  .a12 = new OrderColSeq});
        },
        Expect()
            .u32(1)
            .u32(2)
            .u32(3)
            .u32(4)
            .u32(5)
            .u32(6)
            .i32(-7)
            .u32(8)
            .u32(10)
            .u32(9)
            .u32(0)
            .u32(1)
            .text("N")
            .withLength());
    // -1 keeps its sign as i32 and 255 stays 255. The final zero is the empty column list.
    add(
        "TEMP_OP", "TEMP  ",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new TEMP_OP(
                1, p, c, {.a1 = -1, .a2 = 2, .a3 = 255, .a4 = 4, .a5 = 5u, .a6 = new ColNameSeq});
        },
        Expect().i32(-1).u32(2).u32(255).u32(4).u32(5).u32(0).withLength());
    // Both texts come first, a1 and then a9. a15 follows a13 directly. The four zero counts are
    // the empty column list and the three empty predicate lists.
    add(
        "FETCH_OP", "FETCH ",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new FETCH_OP(1, p, c,
                                {.a1 = DString("A.T"),
                                 .a2 = new ColNameSeq,
                                 .a3 = new PredicateSeq,
                                 .a4 = new PredicateSeq,
                                 .a5 = 1,
                                 .a6 = -2,
                                 .a7 = 3,
                                 .a8 = -4,
                                 .a9 = DString("nine"),
                                 .a10 = 1L << 33,
                                 .a11 = 11,
                                 .a12 = 12,
                                 .a13 = -13,
                                 .a14 = new PredicateSeq,
                                 .a15 = -15});
        },
        Expect()
            .text("A.T")
            .text("nine")
            .u32(1)
            .i32(-2)
            .u32(3)
            .i32(-4)
            .i64(1LL << 33)
            .u32(11)
            .u32(12)
            .i32(-13)
            .i32(-15)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // Only two zero counts inside the length field, so the part is 12 bytes in total.
    add(
        "FILTER_OP", "FILTER",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new FILTER_OP(1, p, c, {.a1 = new PredicateSeq, .a2 = new PredicateSeq});
        },
        Expect().u32(0).u32(0).withLength());
    // The record name is GRPBY with a trailing blank. The two zeros after 65535 are the empty
    // dependency and key-column lists.
    add(
        "GROUP_OP", "GRPBY ",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new GROUP_OP(1, p, c,
                                {.a1 = 1u,
                                 .a2 = -2,
                                 .a3 = 3,
                                 .a4 = 65535,
                                 .a5 = new DependencySeq,
                                 .a6 = new KeyColSeq});
        },
        Expect().u32(1).i32(-2).u32(3).u32(65535).u32(0).u32(0).withLength());
    // The record name is RIDSCN. Its only argument is one signed 8-byte value, so the part is 12
    // bytes.
    add("IOA_OP", "RIDSCN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new IOA_OP(1, p, c, -2L);
        },
        Expect().i64(-2).withLength());
    // Bytes() is empty: IXAND writes no input-argument part, not even a length field.
    add("IXA_OP", "IXAND",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) { return new IXA_OP(2, p, c); },
        Bytes());
    // UNION also writes no input-argument part.
    add("UNION_OP", "UNION ",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) { return new UNION_OP(2, p, c); },
        Bytes());
    // The float a12 is written as text with ten decimals, "2.5000000000", between a7 and a8. The
    // empty order list's zero count comes before the column list's count of 2.
    add(
        "SORT_OP", "SORT  ",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            return new SORT_OP(1, p, c,
                               {.a1 = -1,
                                .a2 = 2,
                                .a3 = 3,
                                .a4 = 4,
                                .a5 = 65535,
                                .a6 = 1L << 35,
                                .a7 = -7,
                                .a8 = 8,
                                .a9 = 9u,
                                .a10 = new OrderColSeq,
                                .a11 = columns(o, {"S1", "S2"}),
                                .a12 = 2.5f});
        },
        Expect()
            .i32(-1)
            .u32(2)
            .u32(3)
            .u32(4)
            .u32(65535)
            .i64(1LL << 35)
            .i32(-7)
            .text("2.5000000000")
            .u32(8)
            .u32(9)
            .u32(0)
            .u32(2)
            .text("S1")
            .text("S2")
            .withLength());
    // Takes its table name by value; the record is a single text.
    add("INSERT_OP", "INSERT",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new INSERT_OP(1, p, c, DString("S.T"));
        },
        Expect().text("S.T").withLength());
    // A DString* constructor that yields the same layout as the by-value one.
    add("INSERT_OP taking DString*", "INSERT",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new INSERT_OP(1, p, c, new DString("S.U"));
        },
        Expect().text("S.U").withLength());
    // The key list is a count of 1 followed by a length-prefixed key column: its number 3 as u32,
    // then "K".
    add("UNIQUE_OP", "UNIQUE",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            auto* keys = new KeyColSeq;
            keys->addKeyColToSeq(o.adopt(new KeyCol(3, new DString("K"))));
            return new UNIQUE_OP(1, p, c, keys);
        },
        Expect().u32(1).append(Expect().u32(3).text("K").withLength()).withLength());
    add("UPDATE_OP", "UPDATE",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new UPDATE_OP(1, p, c, DString("S.T"));
        },
        Expect().text("S.T").withLength());
    // A null DString* still produces a text field, written as an empty text: length field 4
    // followed by a zero.
    add("UPDATE_OP taking null DString*", "UPDATE",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new UPDATE_OP(1, p, c, static_cast<DString*>(nullptr));
        },
        Expect().text("").withLength());
    add("DELETE_OP", "DELETE",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new DELETE_OP(1, p, c, new DString("S.V"));
        },
        Expect().text("S.V").withLength());
    // The record name has three characters and no padding; node id 0.
    add("RPD_OP", "RPD",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new RPD_OP(0, p, c, new DString("rpd"));
        },
        Expect().text("rpd").withLength());
    // The float a9 is written with six significant digits ("3.14159"), unlike the ten-decimal form
    // SORT uses. The three texts come first. The four zero counts are the empty column list, the
    // predicate list and the two start-stop lists.
    add(
        "XISCAN_OP", "XISCAN",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new XISCAN_OP(1, p, c,
                                 {.a1 = DString("S.XI"),
                                  .a2 = DString("S.N"),
                                  .a3 = DString("S.T"),
                                  .a4 = new ColNameSeq,
                                  .a5 = new PredicateSeq,
                                  .a6 = new StartStopPredSeq,
                                  .a7 = new StartStopPredSeq,
                                  .a8 = 8u,
                                  .a9 = 3.14159274f,
                                  .a10 = -10,
                                  .a11 = 11,
                                  .a12 = 12,
                                  .a13 = 255,
                                  .a14 = -14});
        },
        Expect()
            .text("S.XI")
            .text("S.N")
            .text("S.T")
            .u32(8)
            .text("3.14159")
            .i32(-10)
            .u32(11)
            .u32(12)
            .u32(255)
            .i32(-14)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .withLength());
    // Like IXAND and UNION, XANDOR writes no input-argument part.
    add("XANDOR_OP", "XANDOR",
        [](PlanOwner&, Operator_Property* p, Operator_Cost* c) { return new XANDOR_OP(2, p, c); },
        Bytes());
    // The two column lists are written one after the other with their own counts (1 and 2), then
    // the empty predicate list as a zero.
    add(
        "XSCAN_OP", "XSCAN",
        [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            return new XSCAN_OP(0, p, c,
                                {.a1 = DString("xid"),
                                 .a2 = DString("/a/b"),
                                 .a3 = columns(o, {"X1"}),
                                 .a4 = columns(o, {"Y1", "Y2"}),
                                 .a5 = new PredicateSeq});
        },
        Expect()
            .text("xid")
            .text("/a/b")
            .u32(1)
            .text("X1")
            .u32(2)
            .text("Y1")
            .text("Y2")
            .u32(0)
            .withLength());
    return cases;
}

// Each case gets its own PlanOwner inside the loop, so adopted entries never carry over from one
// class to the next.
TEST(OperatorClasses, NamesAndKindsOfEveryClass) {
    for (const ClassCase& k : classCases()) {
        SCOPED_TRACE(k.label);
        // Declared before op, so op is destroyed first and the PlanOwner outlives the operator, by
        // the reverse order of destruction.
        PlanOwner owner;
        std::unique_ptr<Operator> op = build(owner, k.make);
        // The string is built from contents and length, so the comparison covers exactly length
        // characters, trailing blanks included.
        EXPECT_EQ(std::string(op->getName().contents(), op->getName().length()), k.name);
        EXPECT_EQ(op->getNodeType(), 'O');
        EXPECT_TRUE(op->canShowDetails());
        EXPECT_FALSE(op->canShowStatistics());
    }
}

// Framing: length field total - 4, node part with the name as given, cost
// and property located by their length fields, input arguments exactly as
// documented for the class (or absent), four zero bytes at the end.
TEST(OperatorClasses, RecordOfEveryClass) {
    // Every case must pass both the framing checks and the exact byte comparison of its
    // input-argument part.
    for (const ClassCase& k : classCases()) {
        SCOPED_TRACE(k.label);
        PlanOwner owner;
        std::unique_ptr<Operator> op = build(owner, k.make);
        // createFlatDetails returns the size it built, which must equal getLength for later reads
        // to be in bounds.
        const int total = op->createFlatDetails();
        ASSERT_EQ(total, op->getLength());
        // A fatal assertion here ends the whole test, not just this case, since ASSERT returns
        // from the test function.
        ASSERT_GT(total, 8);

        Reader r(op->getBuffer(), total);
        // The length field counts everything after itself, so it is total - 4.
        EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(total - 4));
        EXPECT_EQ(r.byte(), 'O');
        // The node id is skipped; only the parent and the child count are checked in the node
        // part.
        r.u32();
        EXPECT_EQ(r.u32(), 0u) << "a root has no parent";
        EXPECT_EQ(r.text(), k.name);
        EXPECT_EQ(r.u32(), 0u) << "no children";

        // layoutOf reads the record again from offset 0, independently of r, to locate the input
        // arguments.
        Layout l = layoutOf(*op);
        // getInputArgsLength counts the whole part including its length field, which is exactly
        // the size of the expected bytes built with withLength.
        EXPECT_EQ(op->getInputArgsLength(), static_cast<int>(k.inputArgs.size()));
        EXPECT_EQ(l.endAt - l.inputArgsAt, static_cast<int>(k.inputArgs.size()));
        EXPECT_EQ(slice(*op, l.inputArgsAt, l.endAt), k.inputArgs);
        EXPECT_EQ(slice(*op, total - 4, total), Bytes(4, 0));
    }
}

// All list arguments are null and all numbers zero, so the only thing under test is how the name
// is written.
TEST(OperatorClasses, SortNameKeepsItsBlanksInTheRecord) {
    PlanOwner owner;
    std::unique_ptr<Operator> op =
        build(owner, [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new SORT_OP(1, p, c,
                               {.a1 = 0,
                                .a2 = 0,
                                .a3 = 0,
                                .a4 = 0,
                                .a5 = 0,
                                .a6 = 0L,
                                .a7 = 0,
                                .a8 = 0,
                                .a9 = 0u,
                                .a10 = nullptr,
                                .a11 = nullptr,
                                .a12 = 0.0f});
        });
    // The return value is not needed here; the slice reads the record directly.
    op->createFlatDetails();
    // length(4) type(1) id(4) parent(4), then the name.
    const Bytes expected = {12, 0, 0, 0, 0, 'S', 0, 'O', 0, 'R', 0, 'T', 0, ' ', 0, ' '};
    // Offset 13 is 4 + 1 + 4 + 4. The 16 bytes are the text length 12 (6 units of 2 bytes)
    // followed by six units, high byte first, so each character is preceded by 0 and the two
    // blanks stay.
    EXPECT_EQ(slice(*op, 13, 13 + 16), expected);
}

// Node ids are set explicitly with setNodeId, and the join's children must be written in the order
// addChild was called.
TEST(OperatorClasses, ChildrenAreCountedInTheNodePart) {
    PlanOwner owner;
    std::unique_ptr<Operator> a = build(owner, [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
        return new IXA_OP(0, p, c);
    });
    std::unique_ptr<Operator> b = build(owner, [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
        return new UNION_OP(0, p, c);
    });
    std::unique_ptr<Operator> join =
        build(owner, [](PlanOwner&, Operator_Property* p, Operator_Cost* c) {
            return new HSJN_OP(
                2, p, c, {.a1 = nullptr, .a2 = nullptr, .a3 = 0, .a4 = 0u, .a5 = 0, .a6 = 0u});
        });
    // Distinct ids let the check below tell the two children apart and confirm their order.
    a->setNodeId(7);
    b->setNodeId(9);
    join->addChild(a.get());
    join->addChild(b.get());
    const int total = join->createFlatDetails();

    Reader r(join->getBuffer(), total);
    // Steps over the length field, node type, node id and parent (13 bytes) to reach the name.
    r.skip(4 + 1 + 4 + 4);
    EXPECT_EQ(r.text(), "HSJOIN");
    // Child count 2, then the ids 7 and 9 in the order they were added.
    EXPECT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.u32(), 7u);
    EXPECT_EQ(r.u32(), 9u);
    r.subRecord();  // cost
    r.subRecord();  // property
    // Null predicate lists are written as empty ones.
    EXPECT_EQ(r.subRecord(), join->getInputArgsLength());
    // The input arguments end exactly where the four closing bytes begin.
    EXPECT_EQ(r.position(), total - 4);
    EXPECT_FALSE(r.overrun());
}

// The cost sub-record decoded field by field: eleven numbers in the order
// total, cpu, io, s4, extra1, extra2, s5, s6, s7, dj1, dj2. Numbers of
// different text lengths must all be covered by the length field, since the
// viewer finds the property sub-record through it.
TEST(OperatorClasses, CostSubRecordFieldByField) {
    // -7.5 checks that negative costs are written with a leading minus and still counted by the
    // length field.
    auto* cost = new Operator_Cost(123456.5f, 2.25f, 3.0f, 4.0f, 5.0f, 6.0f, -7.5f);
    cost->setExtraCosts(8.0f, 0.125f);
    // Only the third and sixth of these six values (10.5 and 1e6) appear in the cost sub-record,
    // as dj1 and dj2.
    cost->setDJCost(91.0, 92.0, 10.5, 94.0, 95.0, 1e6);
    auto* property = newProperty(cost);
    // The cost pointer is shared by the property and the operator. The property comes from
    // newProperty only to supply empty lists.
    IXA_OP op(0, property, cost);
    const int total = op.createFlatDetails();

    Layout l = layoutOf(op);
    // The three-argument Reader starts at costAt, at the cost's length field.
    Reader r(op.getBuffer(), total, l.costAt);
    const std::uint32_t lengthField = r.u32();
    const char* expected[] = {"123456.5000000000", "2.2500000000", "3.0000000000",
                              "4.0000000000",      "8.0000000000", "0.1250000000",
                              "5.0000000000",      "6.0000000000", "-7.5000000000",
                              "10.5000000000",     "1000000.0000000000"};
    std::size_t chars = 0;
    for (const char* e : expected) {
        EXPECT_EQ(r.text(), e);
        chars += std::strlen(e);
    }
    // 44 covers the eleven 4-byte text lengths, and each character takes 2 bytes. The texts have
    // 145 characters in all (17 + 7 × 12 + 13 + 13 + 18), so the length field must be 334.
    EXPECT_EQ(lengthField, 44 + 2 * chars);
    // The cost ends at its start plus its length field plus the 4 bytes of that field.
    EXPECT_EQ(r.position() - l.costAt, static_cast<int>(lengthField) + 4);
    EXPECT_EQ(r.position(), l.propertyAt);
    // getFlatLength includes the property's own length field, so the field read there is
    // getFlatLength - 4.
    EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(property->getFlatLength() - 4));
}

// The property sub-record with one or two entries in every list: each list
// lands in its slot (told apart by a field of its entries) and the length
// field covers the whole of it.
TEST(OperatorClasses, PropertySubRecordFieldByField) {
    // Each list holds entries whose first written field is a distinct number (41, 31, 51, 61, 63).
    // That makes it possible to see which list ended up in which slot, even though the slots are
    // not in field order.
    PlanOwner owner;
    auto* tables = new TableNameSeq;
    tables->addTableNameToSeq(owner.adopt(new TableName(DString("ADMIN.T1"))));
    auto* cols = new ColNameSeq;
    cols->addColumnNameToSeq(owner.adopt(new ColName(DString("A.T.C1"))));
    cols->addColumnNameToSeq(owner.adopt(new ColName(DString("A.T.C2"))));
    auto* preds = new PredicateSeq;
    preds->addPredicateToSeq(owner.adopt(new Predicate(31, 0.5, DString("X = 1"))));
    auto* order = new OrderColSeq;
    DString orderName("C1");
    // The OrderCol receives the address of a local. orderName is declared before op, so it is
    // destroyed after op.
    order->addOrderColToSeq(owner.adopt(new OrderCol(41, &orderName, 'D')));
    auto* keys = new KeyPropSeq;
    // The sub-record's first field is this entry's third argument, 51, not its first.
    keys->addKeyPropToSeq(owner.adopt(new KeyProp(5, DString("K"), 51)));
    auto* deps = new DependencySeq;
    deps->addDependToSeq(owner.adopt(new Dependency(new DString("D1"), nullptr)));
    auto* cols2 = new ColNameSeq;
    auto* pools = new BufferPoolUsedSeq;
    pools->addBufferPoolUsedToSeq(owner.adopt(new BufferPoolUsed(61, 62)));
    pools->addBufferPoolUsedToSeq(owner.adopt(new BufferPoolUsed(63, 64)));

    auto* cost = new Operator_Cost;
    auto* property = new Operator_Property({.cost = cost,
                                            .int1 = 1,
                                            .int2 = 2,
                                            .int3 = 3,
                                            .int4 = -4,
                                            .cardinality = 2.5,
                                            .float1 = 0.5f,
                                            .float2 = 0.75f,
                                            .tableNames = tables,
                                            .columnNames = cols,
                                            .predicates = preds,
                                            .orderColumns = order,
                                            .keyProperties = keys,
                                            .dependencies = deps,
                                            .columnNames2 = cols2,
                                            .bufferPoolsUsed = pools,
                                            .int5 = 99,
                                            .short1 = -2,
                                            .numNodes = 3,
                                            .nodesList = DString("1,2,3")});
    IXA_OP op(0, property, cost);
    const int total = op.createFlatDetails();
    Layout l = layoutOf(op);

    Reader r(op.getBuffer(), total, l.propertyAt);
    const std::uint32_t lengthField = r.u32();
    // float2 is written before float1; all three are written as ten-decimal texts.
    EXPECT_EQ(r.text(), "2.5000000000");  // cardinality
    EXPECT_EQ(r.text(), "0.7500000000");  // float2
    EXPECT_EQ(r.text(), "0.5000000000");  // float1
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.u32(), 3u);
    // int4 = -4 is read back as its 4-byte two's-complement value.
    EXPECT_EQ(r.u32(), 0xFFFFFFFCu);
    EXPECT_EQ(r.u32(), 0xFFFFFFFEu) << "short1 sign-extended";
    // Table and column names are written as bare texts after their counts, with no per-entry
    // length field.
    EXPECT_EQ(r.u32(), 1u);  // table names
    EXPECT_EQ(r.text(), "ADMIN.T1");
    EXPECT_EQ(r.u32(), 2u);  // column names
    EXPECT_EQ(r.text(), "A.T.C1");
    EXPECT_EQ(r.text(), "A.T.C2");

    // Reads an entry's length and first field, then skips len - 4 bytes, because the first field
    // has already used 4 of the len bytes. It then checks that the entry took exactly len + 4
    // bytes.
    auto subRecordStartingWith = [&](std::uint32_t firstField) {
        int start = r.position();
        std::uint32_t len = r.u32();
        EXPECT_EQ(r.u32(), firstField);
        r.skip(static_cast<int>(len) - 4);
        EXPECT_EQ(r.position() - start, static_cast<int>(len) + 4);
    };
    // The order columns come before the predicates, although predicates come first in the
    // property's fields.
    EXPECT_EQ(r.u32(), 1u);  // order columns
    subRecordStartingWith(41);
    EXPECT_EQ(r.u32(), 1u);  // predicates
    subRecordStartingWith(31);
    EXPECT_EQ(r.u32(), 0u);  // second column names
    EXPECT_EQ(r.u32(), 1u);  // dependencies
    {
        std::uint32_t len = r.u32();
        EXPECT_EQ(r.text(), "D1");
        EXPECT_EQ(r.u32(), 0u);
        // The 12 bytes are 4 for the text length, 4 for the two UCS-2 units of "D1" and 4 for the
        // zero written for the null second text.
        EXPECT_EQ(len, 12u);  // two length fields and "D1"
    }
    EXPECT_EQ(r.u32(), 1u);  // key properties
    subRecordStartingWith(51);
    EXPECT_EQ(r.u32(), 2u);  // buffer pools used
    subRecordStartingWith(61);
    subRecordStartingWith(63);

    // Nothing else follows the lists inside the sub-record: the reads go from short1 straight to
    // the lists and end exactly at the length. So int5, numNodes and nodesList take no bytes in
    // it.
    EXPECT_EQ(r.position() - l.propertyAt, static_cast<int>(lengthField) + 4);
    EXPECT_EQ(r.position(), l.inputArgsAt);
    EXPECT_EQ(l.inputArgsAt, l.endAt) << "IXAND has no input arguments";
    EXPECT_FALSE(r.overrun());
}

// Every list pointer is null, and each is still written, as a zero count.
TEST(OperatorClasses, PropertyWithoutListsWritesEightZeroCounts) {
    auto* cost = new Operator_Cost;
    auto* property = new Operator_Property({.cost = cost,
                                            .int1 = 0,
                                            .int2 = 0,
                                            .int3 = 0,
                                            .int4 = 0,
                                            .cardinality = 0,
                                            .float1 = 0,
                                            .float2 = 0,
                                            .tableNames = nullptr,
                                            .columnNames = nullptr,
                                            .predicates = nullptr,
                                            .orderColumns = nullptr,
                                            .keyProperties = nullptr,
                                            .dependencies = nullptr,
                                            .columnNames2 = nullptr,
                                            .bufferPoolsUsed = nullptr,
                                            .int5 = 0,
                                            .short1 = 0,
                                            .numNodes = 0,
                                            .nodesList = DString()});
    UNION_OP op(2, property, cost);
    const int total = op.createFlatDetails();
    Layout l = layoutOf(op);
    Reader r(op.getBuffer(), total, l.propertyAt);
    const std::uint32_t lengthField = r.u32();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.text(), "0.0000000000");
    // Steps over int1 to int4 and short1, 20 bytes.
    r.skip(5 * 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.u32(), 0u) << "count " << i;
    EXPECT_EQ(r.position() - l.propertyAt, static_cast<int>(lengthField) + 4);
    // The sum is 136: three text lengths (12 bytes), three texts of 12 characters (72 bytes), five
    // scalars (20 bytes) and eight counts (32 bytes). This matches the formula 40 + 72 + 28 - 4.
    EXPECT_EQ(lengthField, 40u + 2 * 3 * 12 + 7 * 4 - 4);
}

// Each predicate is written as its own length-prefixed entry whose first field is the predicate's
// number, so the numbers show both the order within a list and the order of the two lists.
TEST(OperatorClasses, FilterInputArgumentsWithPredicates) {
    PlanOwner owner;
    auto* first = new PredicateSeq;
    first->addPredicateToSeq(owner.adopt(new Predicate(1, 0.25, DString("A > 1"))));
    first->addPredicateToSeq(owner.adopt(new Predicate(2, 1.0, DString("B < 2"))));
    auto* second = new PredicateSeq;
    second->addPredicateToSeq(owner.adopt(new Predicate(3, 0.5, DString("C = 3"))));
    Operator_Property* property = newProperty();
    // The cost comes from the property, as build does.
    FILTER_OP op(1, property, property->getCost(), {.a1 = first, .a2 = second});
    const int total = op.createFlatDetails();
    Layout l = layoutOf(op);

    Reader r(op.getBuffer(), total, l.inputArgsAt);
    // The length field of the whole input-argument part, checked against the position after the
    // last predicate.
    const std::uint32_t lengthField = r.u32();
    EXPECT_EQ(r.u32(), 2u);
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < 2; ++i) {
        int start = r.position();
        std::uint32_t len = r.u32();
        numbers.push_back(r.u32());
        r.skip(static_cast<int>(len) - 4);
        EXPECT_EQ(r.position() - start, static_cast<int>(len) + 4);
    }
    // The second list's count follows the first list's entries directly.
    EXPECT_EQ(r.u32(), 1u);
    std::uint32_t len = r.u32();
    numbers.push_back(r.u32());
    r.skip(static_cast<int>(len) - 4);
    // {1, 2, 3} means a1's entries are written in insertion order, and before a2's.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(r.position() - l.inputArgsAt, static_cast<int>(lengthField) + 4);
    EXPECT_EQ(r.position(), l.endAt);
    EXPECT_FALSE(r.overrun());
}

// All three texts are null, so only their zero lengths are written.
TEST(OperatorClasses, ReturnWithThreeNullTextsWritesSixteenBytes) {
    Operator_Property* property = newProperty();
    RETURN_OP op(1, property, property->getCost(), {.a1 = nullptr, .a2 = nullptr, .a3 = nullptr});
    op.createFlatDetails();
    Layout l = layoutOf(op);
    EXPECT_EQ(op.getInputArgsLength(), 16);
    // A length field of 12 followed by three 4-byte zero lengths: 16 bytes.
    const Bytes expected = {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(slice(op, l.inputArgsAt, l.endAt), expected);
}

// A second createFlatDetails on the same operator must rebuild the record, not append to it: same
// size, same bytes.
TEST(OperatorClasses, SecondBuildGivesTheSameRecord) {
    PlanOwner owner;
    std::unique_ptr<Operator> op =
        build(owner, [](PlanOwner& o, Operator_Property* p, Operator_Cost* c) {
            return new SCAN_OP(0, p, c,
                               {.a1 = DString("sobt"),
                                .a2 = DString("S.T"),
                                .a3 = columns(o, {"C"}),
                                .a4 = 1,
                                .a5 = new PredicateSeq,
                                .a6 = new PredicateSeq,
                                .a7 = 1,
                                .a8 = 2,
                                .a9 = 3,
                                .a10 = 4L,
                                .a11 = 5,
                                .a12 = 6,
                                .a13 = 7,
                                .a14 = 8,
                                .a15 = 9,
                                .a16 = 10,
                                .a17 = new PredicateSeq,
                                .a18 = 11,
                                .a19 = 12u,
                                .a20 = 13,
                                .a21 = DString("t")});
        });
    // The bytes are copied right away, since the second build may reuse or replace the buffer.
    const int first = op->createFlatDetails();
    const Bytes before = slice(*op, 0, first);
    const int second = op->createFlatDetails();
    EXPECT_EQ(second, first);
    EXPECT_EQ(slice(*op, 0, second), before);
}

TEST(OperatorClasses, CostAndCardinalityTexts) {
    auto* cost = new Operator_Cost(1234567.0f, 0.5f, 3.25f, 0, 0, 0, 0);
    auto* property = new Operator_Property({.cost = cost,
                                            .int1 = 0,
                                            .int2 = 0,
                                            .int3 = 0,
                                            .int4 = 0,
                                            .cardinality = 42.125,
                                            .float1 = 0,
                                            .float2 = 0,
                                            .tableNames = nullptr,
                                            .columnNames = nullptr,
                                            .predicates = nullptr,
                                            .orderColumns = nullptr,
                                            .keyProperties = nullptr,
                                            .dependencies = nullptr,
                                            .columnNames2 = nullptr,
                                            .bufferPoolsUsed = nullptr,
                                            .int5 = 0,
                                            .short1 = 0,
                                            .numNodes = 7,
                                            .nodesList = DString("1,3")});
    // The getters are read without createFlatDetails ever being called, and both lists are null.
    FILTER_OP op(1, property, cost, {.a1 = nullptr, .a2 = nullptr});
    // These texts use six significant digits with an exponent for large values, so 1234567 becomes
    // "1.23457e+06". The flat record instead uses ten decimals.
    EXPECT_STREQ(op.getTotalCost().contents(), "1.23457e+06");
    EXPECT_STREQ(op.getCPUCost().contents(), "0.5");
    EXPECT_STREQ(op.getIOCost().contents(), "3.25");
    EXPECT_STREQ(op.getCardinality().contents(), "42.125");
    // numNodes and nodesList are read back through the operator, although they take no bytes in
    // the property sub-record.
    EXPECT_EQ(op.getNumNodes(), 7);
    EXPECT_STREQ(op.getNodesList().contents(), "1,3");

    DString cell("row text");
    // The unique_ptr takes ownership of the row returned by buildDetailsRow. The first element is
    // the given cell text and the second is left empty.
    std::unique_ptr<DetailsRow> row(cost->buildDetailsRow(cell));
    EXPECT_STREQ(row->getElement1().contents(), "row text");
    EXPECT_TRUE(row->getElement2().isEmpty());
}

}  // namespace
