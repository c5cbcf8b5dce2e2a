// The viewer-side decoder of the two plan arrays (tools/decoder): records
// written by hand, records written by the model classes, whole plans taken
// through the request path, and malformed arrays, which must be rejected
// with a message and without touching the caller's output.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PlanDecoder.h"
#include "entry/QLMessage.h"
#include "model/Operand.h"
#include "model/OperatorRecords.h"
#include "model/Operators.h"
#include "model/PlanOwner.h"
#include "model/StatRecords.h"
#include "platform/cli/sqlcli.h"
#include "support/PlanDatabase.h"
#include "support/OperatorSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "support/Utf8CodePage.h"

namespace {

using qorplan::Argument;
using qorplan::DecodeResult;
using qorplan::Node;
using Strings = std::vector<std::string>;

// ---- Reading decoded values back ---------------------------------------------------

std::vector<Node> decodeOk(const void* data, std::size_t size) {
    // Decodes the whole array into a fresh vector; EXPECT rather than ASSERT lets the caller go on
    // checking the nodes after a failed decode, and an ok result must also carry an empty error
    // text.
    std::vector<Node> nodes;
    DecodeResult r = qorplan::decodeNodes(data, size, nodes);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.error.empty());
    return nodes;
}

std::vector<Node> decodeRecord(const QLData& d) {
    // A model object's record, exposed by getBuffer and getLength after createFlatDetails, is
    // decoded as a node array of its own.
    return decodeOk(d.getBuffer(), static_cast<std::size_t>(d.getLength()));
}

std::string join(const Strings& parts, const char* separator) {
    // The separator goes in only once some text has been collected, so an empty first part
    // suppresses the next separator: {"", "a"} joined with "," gives "a", and an empty list gives
    // "".
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

std::string describe(const qorplan::Predicate& p) {
    // Selectivity is already a text in the decoded predicate, so it prints in the array's
    // ten-decimal form, as in "2/0.2500000000/P2".
    return std::to_string(p.number) + "/" + p.selectivity + "/" + p.text;
}
std::string describe(const qorplan::StartStopPredicate& p) {
    // Fields print in record order, so the index-scan start key built below reads
    // "1/S.T.K/-7/0.2500000000/Q.P/K > 5/>".
    return std::to_string(p.number) + "/" + p.text1 + "/" + std::to_string(p.value2) + "/" +
           p.selectivity + "/" + p.text2 + "/" + p.text3 + "/" + p.text4;
}
std::string describe(const qorplan::OrderColumn& c) {
    return std::to_string(c.number) + "/" + c.name + "/" + c.direction;
}
std::string describe(const qorplan::KeyColumn& k) {
    return std::to_string(k.number) + "/" + k.name;
}
std::string describe(const qorplan::KeyProperty& k) {
    // keyColNum comes first: a model KeyProp(4, "A.T.K", 7u) reads back as "7/4/A.T.K".
    return std::to_string(k.keyColNum) + "/" + std::to_string(k.colNumber) + "/" + k.colName;
}
std::string describe(const qorplan::Dependency& d) { return d.text1 + "/" + d.text2; }
std::string describe(const qorplan::BufferPoolUsage& b) {
    return std::to_string(b.value1) + "/" + std::to_string(b.value2);
}
template <class T>
std::string describe(const std::vector<T>& list) {
    // A list prints in brackets, comma-separated, and as "[]" when empty.
    Strings parts;
    for (const T& item : list) parts.push_back(describe(item));
    return "[" + join(parts, ", ") + "]";
}
std::string describe(const Strings& names) { return "[" + join(names, ", ") + "]"; }

// One input argument as "name=value": integers in decimal, texts quoted,
// lists in brackets.
std::string describe(const Argument& a) {
    using qorplan::ArgKind;
    std::string value;
    // Text, optional-text and number arguments all hold their value in a.text, so numbers print
    // quoted, as a12='2.5000000000'; every kind not named here falls to the default and prints
    // a.integer as a signed decimal, as a10=-2.
    switch (a.kind) {
    case ArgKind::Text:
    case ArgKind::OptText:
    case ArgKind::Number: value = "'" + a.text + "'"; break;
    // Names is a column-name list, printed bracketed without quotes, as [C1].
    case ArgKind::Names: value = describe(a.names); break;
    case ArgKind::Predicates: value = describe(a.predicates); break;
    case ArgKind::StartStopPredicates: value = describe(a.startStopPredicates); break;
    case ArgKind::OrderColumns: value = describe(a.orderColumns); break;
    case ArgKind::Dependencies: value = describe(a.dependencies); break;
    case ArgKind::KeyColumns: value = describe(a.keyColumns); break;
    default: value = std::to_string(a.integer); break;
    }
    return a.name + "=" + value;
}

Strings describeArguments(const qorplan::OperatorDetails& op) {
    // Arguments keep the decoder's order, not the order of their names: in every expected list
    // below the scalar arguments come before the list arguments, so a3=[C1] follows a21.
    Strings out;
    for (const Argument& a : op.inputArguments) out.push_back(describe(a));
    return out;
}

// The cost as its eleven texts in record order.
Strings costTexts(const qorplan::Cost& c) {
    // The extra costs sit after the fourth value: a cost built as 1.5, 2.25, 3, 4, 5, 6, 7 with
    // extras 8 and 9 reads back as 1.5, 2.25, 3, 4, 8, 9, 5, 6, 7 and then the two costs that
    // setDJCost supplies.
    return {c.total,  c.cpu,    c.io,     c.value4, c.extra1,  c.extra2,
            c.value5, c.value6, c.value7, c.djCost1, c.djCost2};
}

// ---- Writing records by hand ---------------------------------------------------------

// Bytes in the viewer's encoding: little-endian integers, texts as a length
// 2n and n UCS-2 units, most significant byte first.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Bytes& u32(std::uint32_t v) {
        // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
        for (int k = 0; k < 4; ++k) b_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        return *this;
    }
    // The bit pattern is kept, so -1 is written as FF FF FF FF.
    Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& i64(std::int64_t v) {
        // The shift works on the unsigned value, so a negative number gives its two's-complement
        // bytes: -2 is FE followed by seven FF bytes.
        for (int k = 0; k < 8; ++k)
            b_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * k)));
        return *this;
    }
    // UCS-2 units, then `padding` zero units, all counted in the length.
    Bytes& units(std::u16string_view text, std::size_t padding = 0) {
        // The length counts bytes, not units, padding included: u"F1" with padding 2 writes a
        // length of 8, then 00 46 00 31 00 00 00 00.
        u32(static_cast<std::uint32_t>(2 * (text.size() + padding)));
        for (char16_t u : text) {
            b_.push_back(static_cast<std::uint8_t>(u >> 8));
            b_.push_back(static_cast<std::uint8_t>(u & 0xFF));
        }
        b_.insert(b_.end(), 2 * padding, 0);
        return *this;
    }
    Bytes& text(std::string_view ascii) {
        // Each char becomes one unit with the same value, so for ASCII the unit is the character's
        // code.
        std::u16string u(ascii.begin(), ascii.end());
        return units(u);
    }
    Bytes& append(const Bytes& other) {
        b_.insert(b_.end(), other.b_.begin(), other.b_.end());
        return *this;
    }
    // These bytes behind a length field that covers them.
    Bytes sized() const {
        Bytes out;
        // The new length word counts only the bytes behind it: a 45-byte body becomes a 49-byte
        // block whose first word is 45.
        out.u32(static_cast<std::uint32_t>(b_.size()));
        return out.append(*this);
    }
    std::vector<std::uint8_t>& bytes() { return b_; }
    const std::vector<std::uint8_t>& bytes() const { return b_; }
    std::size_t size() const { return b_.size(); }

private:
    std::vector<std::uint8_t> b_;
};

// A table-function node record: node part, name, schema, four zero bytes.
Bytes functionNode(std::uint32_t id, std::uint32_t parent, std::u16string_view name,
                   std::u16string_view functionName, std::vector<std::uint32_t> children = {}) {
    Bytes b;
    // Node part: type byte 'F', id, parent id, the node name, the child count and one word per
    // child; functionName follows as the function's name and "MATHFN" as its schema.
    b.u8('F').u32(id).u32(parent).units(name).u32(static_cast<std::uint32_t>(children.size()));
    for (std::uint32_t c : children) b.u32(c);
    b.units(functionName).text("MATHFN").u32(0);
    // For id 1, parent 0, names "F" and no children the body is 1 + 4 + 4 + 6 + 4 + 6 + 16 + 4 =
    // 45 bytes, the sum the damaged-record cases below use for their offsets.
    return b.sized();
}

// An operator record with the given input-arguments part (already sized, or
// empty for none), its cost all 1.0 and its property lists empty.
Bytes operatorNode(std::string_view name, const Bytes& inputArgs, std::uint32_t id = 1) {
    Bytes cost;
    // Eleven cost texts, the count costTexts reads back, each a 12-character number.
    for (int k = 0; k < 11; ++k) cost.text("1.0000000000");
    Bytes property;
    property.text("2.0000000000").text("0.0000000000").text("0.0000000000");
    for (int k = 0; k < 5; ++k) property.u32(0);
    for (int k = 0; k < 8; ++k) property.u32(0);
    Bytes b;
    // Type 'O', id, parent 0, the blank-padded name and a child count of 0, then the sized cost
    // and property blocks; inputArgs goes in as given, so a caller that wants a valid record
    // passes it already sized, and the last zero word closes the record.
    b.u8('O').u32(id).u32(0).text(name).u32(0).append(cost.sized()).append(property.sized());
    b.append(inputArgs).u32(0);
    return b.sized();
}

// ---- Texts -----------------------------------------------------------------------------

TEST(PlanDecoderTexts, Ucs2UnitsBecomeUtf8) {
    struct Case {
        const char* label;
        std::u16string units;
        std::size_t padding;
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII", u"F1", 0, "F1"},
        {"trailing zero units are padding", u"F1", 2, "F1"},
        {"only padding", u"", 3, ""},
        {"empty", u"", 0, ""},
        {"two-byte character", u"GR\u00D6SSE", 1, "GR\xC3\x96SSE"},
        {"three-byte character", u"\u20AC5", 0, "\xE2\x82\xAC" "5"},
        {"surrogate pair", u"A\xD83D\xDE00", 2, "A\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", u"\xD83D" "A", 0, "\xEF\xBF\xBD" "A"},
        {"high surrogate at the end", u"A\xD83D", 0, "A\xEF\xBF\xBD"},
        {"unpaired low surrogate", u"\xDE00", 0, "\xEF\xBF\xBD"},
        {"zero unit inside the text stays", std::u16string(u"A\0B", 3), 0, std::string("A\0B", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same units, with the case's padding, are written as both the node name and the
        // function name, so both must decode to the same UTF-8: trailing zero units are dropped, a
        // zero unit followed by text is kept, and a surrogate without its partner becomes the
        // three bytes EF BF BD.
        Bytes b;
        b.u8('F').u32(1).u32(0).units(c.units, c.padding).u32(0);
        b.units(c.units, c.padding).text("S").u32(0);
        Bytes record = b.sized();
        std::vector<Node> nodes = decodeOk(record.bytes().data(), record.size());
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].name, c.utf8);
        ASSERT_TRUE(nodes[0].function.has_value());
        EXPECT_EQ(nodes[0].function->name, c.utf8);
        EXPECT_EQ(nodes[0].function->schema, "S");
    }
}

TEST(PlanDecoderTexts, NumbersParse) {
    // parseNumber takes the array's ten-decimal texts, negatives included, and refuses an empty
    // text, trailing characters and a leading blank; parseInteger refuses a fraction even when it
    // is .0.
    EXPECT_EQ(qorplan::parseNumber("1.5000000000"), 1.5);
    EXPECT_EQ(qorplan::parseNumber("-0.2500000000"), -0.25);
    EXPECT_EQ(qorplan::parseNumber("100.0000000000"), 100.0);
    EXPECT_FALSE(qorplan::parseNumber("").has_value());
    EXPECT_FALSE(qorplan::parseNumber("1.5x").has_value());
    EXPECT_FALSE(qorplan::parseNumber(" 1.5").has_value());
    EXPECT_EQ(qorplan::parseInteger("-12"), -12);
    EXPECT_EQ(qorplan::parseInteger("1200"), 1200);
    EXPECT_FALSE(qorplan::parseInteger("12.0").has_value());
    EXPECT_FALSE(qorplan::parseInteger("").has_value());
}

// ---- Malformed node arrays -------------------------------------------------------------

// Every prefix of a valid array: a prefix that ends between records decodes
// to the records before it, any other is rejected, and the output is left
// as it was.
void expectEveryTruncationHandled(const std::vector<std::uint8_t>& array) {
    std::vector<Node> full = decodeOk(array.data(), array.size());
    ASSERT_FALSE(full.empty());
    // The boundaries are the offsets where a prefix may end cleanly: 0, then each record's end.
    // With records of 49, 70 and 60 bytes they are 0, 49, 119 and 179, so a cut at 119 must decode
    // two nodes and a cut at 50 must fail.
    std::vector<std::size_t> boundaries{0};
    for (const Node& n : full) boundaries.push_back(n.offset + n.recordSize);
    // The records must lie back to back and fill the whole array, or the boundaries would not
    // cover every prefix.
    ASSERT_EQ(boundaries.back(), array.size());

    for (std::size_t cut = 0; cut < array.size(); ++cut) {
        // Exactly `cut` bytes, so that a read beyond them is caught by ASan.
        std::vector<std::uint8_t> part(array.begin(), array.begin() + static_cast<long>(cut));
        // One marked node shows whether a failed decode wrote to the output; a successful decode
        // replaces it with exactly complete nodes, none for cut 0.
        std::vector<Node> out(1);
        out[0].name = "untouched";
        DecodeResult r = qorplan::decodeNodes(part.data(), part.size(), out);
        std::size_t complete = 0;
        while (complete + 1 < boundaries.size() && boundaries[complete + 1] <= cut) ++complete;
        if (boundaries[complete] == cut) {
            ASSERT_TRUE(r.ok) << cut << ": " << r.error;
            EXPECT_EQ(out.size(), complete) << cut;
        } else {
            ASSERT_FALSE(r.ok) << cut;
            EXPECT_FALSE(r.error.empty());
            // The reported offset never lies beyond the bytes that were given.
            EXPECT_LE(r.offset, cut);
            ASSERT_EQ(out.size(), 1u) << cut;
            EXPECT_EQ(out[0].name, "untouched");
        }
    }
}

TEST(PlanDecoderMalformed, EveryTruncationOfHandWrittenRecords) {
    // A function node with children 2 and 3, a PIPE with input arguments 255 and "T1", and a UNION
    // without input arguments; operator names keep their blanks to six characters.
    Bytes array = functionNode(1, 0, u"F1", u"F1", {2, 3});
    array.append(operatorNode("PIPE  ", Bytes().u32(255).text("T1").sized(), 2));
    array.append(operatorNode("UNION ", Bytes(), 3));
    expectEveryTruncationHandled(array.bytes());
}

TEST(PlanDecoderMalformed, DamagedRecordsAreRejected) {
    struct Case {
        const char* label;
        std::function<Bytes()> build;
        std::string message;  // part of the error
        std::size_t offset;   // where decoding stopped
    };
    // A complete sized block of input arguments: a 7 for the byte field and the one-unit text "T",
    // 10 bytes behind its length word.
    const Bytes pipeArgs = Bytes().u32(7).text("T").sized();
    // The operator cases carry offset 0, which the loop does not compare: "PIPE" without its two
    // blanks names no operator; 0x100 does not fit PIPE's 8-bit first field; 12 announced bytes
    // are two more than the value and the text take; 4 announced bytes end before the text's
    // length word; UNION takes no arguments, so its block meets the closing-bytes check; and an
    // empty block leaves the closing zero word to be read as a block length of 0.
    const Case cases[] = {
        {"record length one too large",
         [] {
             Bytes b = functionNode(1, 0, u"F", u"F");
             // Byte 0 is the low byte of the little-endian record length, so 45 becomes 46 and the
             // record claims more bytes than the array holds.
             b.bytes()[0] += 1;
             return b;
         },
         "length field says", 0},
        {"record length one too small",
         [] {
             Bytes b = functionNode(1, 0, u"F", u"F");
             // With a length of 44 the closing word, starting at offset 45, has only 3 bytes
             // before the record ends at 48.
             b.bytes()[0] -= 1;
             return b;
         },
         "only 3 are left inside the enclosing record", 4 + 1 + 4 + 4 + 6 + 4 + 6 + 16},
        {"closing bytes not zero",
         [] {
             Bytes b = functionNode(1, 0, u"F", u"F");
             // The last byte is the fourth of the closing zero word, at offset 48.
             b.bytes().back() = 1;
             return b;
         },
         "closing bytes: byte 4 of 4 is not zero", 4 + 1 + 4 + 4 + 6 + 4 + 6 + 16 + 3},
        {"odd text length",
         [] {
             Bytes b;
             // A text length of 3 cannot hold whole 2-byte units; its field sits at offset 13,
             // after the length word, the type byte, the id and the parent.
             b.u8('F').u32(1).u32(0).u32(3).u8(0).u8('A').u8(0);
             return b.sized();
         },
         "text length 3 is odd", 13},
        {"unknown node type",
         [] {
             Bytes b = functionNode(1, 0, u"F", u"F");
             // Byte 4, right after the length word, is the node type; 'X' is reported by its
             // value, 88.
             b.bytes()[4] = 'X';
             return b;
         },
         "unknown node type byte 88", 4},
        {"child count beyond the record",
         [] {
             Bytes b;
             // A child count of 1000 would need 4000 bytes where only one child word follows; the
             // count sits at offset 19, after the name's 6 bytes.
             b.u8('F').u32(1).u32(0).text("F").u32(1000).u32(2);
             return b.sized();
         },
         "1000 entries cannot fit", 19},
        {"a stray byte after the last record",
         [] {
             Bytes b = functionNode(1, 0, u"F", u"F");
             // The byte after a complete 49-byte record is taken as the start of another record's
             // length word, at offset 49.
             b.u8(0);
             return b;
         },
         "needs 4 bytes but only 1 are left in the array", 4 + 1 + 4 + 4 + 6 + 4 + 6 + 16 + 4},
        {"operator name that is no operator",
         [] { return operatorNode("PIPE", Bytes().u32(7).text("T").sized()); }, "\"PIPE\" is not",
         0},
        {"byte field widened to more than 8 bits",
         [] { return operatorNode("PIPE  ", Bytes().u32(0x100).text("T").sized()); },
         "256 (0x00000100) is not an unsigned 8-bit value", 0},
        {"input arguments shorter than announced",
         [] { return operatorNode("PIPE  ", Bytes().u32(12).u32(7).text("T")); },
         "12 bytes announced but the fields take 10", 0},
        {"input arguments longer than announced",
         [] { return operatorNode("PIPE  ", Bytes().u32(4).u32(7).text("T")); },
         "needs 4 bytes but only 0 are left inside the enclosing record", 0},
        {"input arguments where the operator has none",
         [pipeArgs] { return operatorNode("UNION ", pipeArgs); }, "closing bytes", 0},
        {"input arguments missing",
         [] { return operatorNode("PIPE  ", Bytes()); },
         "a1: value: needs 4 bytes but only 0 are left", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes b = c.build();
        // Two default nodes must still be in the output after each rejection.
        std::vector<Node> out(2);
        DecodeResult r = qorplan::decodeNodes(b.bytes().data(), b.size(), out);
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // Every message starts with the array's name and the failing record's index, whichever
        // field failed.
        EXPECT_EQ(r.error.rfind("node records: node record[", 0), 0u) << r.error;
        if (c.offset != 0) {
            EXPECT_EQ(r.offset, c.offset) << r.error;
        }
        // Whatever the damage, the reported offset stays within the bytes or just past their end.
        EXPECT_LT(r.offset, b.size() + 1);
        EXPECT_EQ(out.size(), 2u) << "the output is left as it was";
    }
}

TEST(PlanDecoderMalformed, NoBytesAndNoData) {
    std::vector<Node> out;
    // A null pointer with size 0 is an empty array, accepted with no nodes; with size 12 it is
    // refused, and a global block of 0 bytes is refused as well.
    DecodeResult empty = qorplan::decodeNodes(nullptr, 0, out);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(out.empty());
    DecodeResult missing = qorplan::decodeNodes(nullptr, 12, out);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    qorplan::GlobalInfo g;
    EXPECT_FALSE(qorplan::decodeGlobalInfo(nullptr, 0, g).ok);
}

// ---- Records written by the model classes ------------------------------------------------

// Everything a test builds that no plan object owns goes to the owner.
class DecoderModelRecords : public ::testing::Test {
public:
    template <class T>
    T* own(T* p) {
        // Hands the object to the PlanOwner and returns the same pointer, so an object can be
        // built and registered inside one expression.
        return owner.adopt(p);
    }

    // A property with empty lists and the cost it owns.
    static Operator_Property* newProperty() {
        // The cost built here is the one a test gets back through getCost and passes to the
        // operator; every list starts empty.
        return new Operator_Property({.cost = new Operator_Cost(1, 2, 3, 4, 5, 6, 7),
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

    ColNameSeq* columns(std::initializer_list<const char*> names) {
        // Only the column names go to the owner; the sequence itself is returned to be placed in
        // an operator's arguments or a property.
        auto* seq = new ColNameSeq;
        for (const char* n : names) seq->addColumnNameToSeq(own(new ColName(DString(n))));
        return seq;
    }
    PredicateSeq* predicates(std::initializer_list<std::pair<int, double>> numbers,
                             std::initializer_list<const char*> texts) {
        auto* seq = new PredicateSeq;
        // texts is walked in step with numbers, so it must hold at least as many entries: {{2,
        // 0.25}} with {"P2"} gives one predicate numbered 2 with text P2.
        auto t = texts.begin();
        for (const auto& [number, selectivity] : numbers)
            seq->addPredicateToSeq(own(new Predicate(number, selectivity, DString(*t++))));
        return seq;
    }
    OrderColSeq* orderColumns(std::initializer_list<std::pair<const char*, char>> columns) {
        auto* seq = new OrderColSeq;
        // Order columns are numbered 1, 2 and so on in the order given; direction 'A' reads back
        // as Asc, 'D' as Desc, and another value, 'X' or '\0' below, as None.
        int number = 1;
        for (const auto& [name, direction] : columns) {
            DString n(name);
            seq->addOrderColToSeq(
                own(new OrderCol(number++, &n, static_cast<unsigned char>(direction))));
        }
        return seq;
    }
    DependencySeq* dependencies(const char* text1, const char* text2) {
        auto* seq = new DependencySeq;
        // A null text1 or text2 leaves that pointer null, and it decodes as an empty text:
        // dependencies("D1", nullptr) reads back as "D1/".
        seq->addDependToSeq(own(new Dependency(text1 ? new DString(text1) : nullptr,
                                               text2 ? new DString(text2) : nullptr)));
        return seq;
    }
    KeyColSeq* keyColumns(int number, const char* name) {
        auto* seq = new KeyColSeq;
        seq->addKeyColToSeq(own(new KeyCol(number, new DString(name))));
        return seq;
    }

protected:
    PlanOwner owner;
};

using OperatorFactory =
    std::function<Operator*(DecoderModelRecords&, Operator_Property*, Operator_Cost*)>;

struct ClassCase {
    std::string name;  // with its trailing blanks
    OperatorFactory make;
    // In classCases this is false for IXAND, UNION and XANDOR, the operators built without an
    // argument block, whose expected list is empty.
    bool hasInputArguments;
    // Each argument as describe prints it, in the decoder's order.
    Strings arguments;
};

// Extreme values per field width, so that a field read with the wrong width
// or sign shows.
std::vector<ClassCase> classCases() {
    using M = DecoderModelRecords;
    using P = Operator_Property*;
    using C = Operator_Cost*;
    return {
        {"RETURN",
         [](M&, P p, C c) {
             // A null text pointer decodes like an empty text, so a2 and a3 both read back as ''.
             return new RETURN_OP(1, p, c,
                                  {.a1 = new DString("ab"), .a2 = new DString(""), .a3 = nullptr});
         },
         true,
         {"a1='ab'", "a2=''", "a3=''"}},
        {"PIPE  ",
         [](M&, P p, C c) { return new PIPE_OP(1, p, c, {.a1 = 250, .a2 = DString("x")}); },
         true,
         {"a1=250", "a2='x'"}},
        {"CMPEXP",
         [](M& m, P p, C c) { return new MATE_OP(1, p, c, m.dependencies("D1", nullptr)); },
         true,
         {"a1=[D1/]"}},
        {"TBSCAN",
         [](M& m, P p, C c) {
             // Values outside the signed 32-bit range come back whole: a19 = 4000000000 stays
             // unsigned and a10 = -2L keeps its sign; the empty predicate list a6 still appears as
             // a6=[].
             return new SCAN_OP(0, p, c,
                                {.a1 = DString("sobt"),
                                 .a2 = DString("ADMIN.T1"),
                                 .a3 = m.columns({"C1"}),
                                 .a4 = 200,
                                 .a5 = m.predicates({{2, 0.25}}, {"P2"}),
                                 .a6 = m.predicates({}, {}),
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
                                 .a17 = m.predicates({{3, 1.0}}, {"P3"}),
                                 .a18 = 35,
                                 .a19 = 4000000000u,
                                 .a20 = 9,
                                 .a21 = DString("txt")});
         },
         true,
         {"a1='sobt'",
          "a2='ADMIN.T1'",
          "a4=200",
          "a7=-1",
          "a8=22",
          "a9=-3",
          "a10=-2",
          "a11=65535",
          "a12=7",
          "a13=-5",
          "a14=1",
          "a15=2",
          "a16=-1",
          "a18=35",
          "a19=4000000000",
          "a20=9",
          "a21='txt'",
          "a3=[C1]",
          "a5=[2/0.2500000000/P2]",
          "a6=[]",
          "a17=[3/1.0000000000/P3]"}},
        {"NLJOIN",
         [](M& m, P p, C c) {
             // 0xFE and 0xFFFE come back as 254 and 65534, so a2 and a4 are read without sign; a6
             // = 1 << 40 needs all 64 bits and reads as 1099511627776.
             return new NLJN_OP(2, p, c,
                                {.a1 = m.dependencies("D1", "D2"),
                                 .a2 = 0xFE,
                                 .a3 = m.predicates({{1, 0.5}}, {"J1"}),
                                 .a4 = 0xFFFE,
                                 .a5 = -7L,
                                 .a6 = 1L << 40});
         },
         true,
         {"a2=254", "a4=65534", "a5=-7", "a6=1099511627776", "a1=[D1/D2]",
          "a3=[1/0.5000000000/J1]"}},
        {"IXSCAN",
         [](M& m, P p, C c) {
             // One start key whose fields print in describe's order: number, text1, value2,
             // selectivity, text2, text3, text4.
             auto* starts = new StartStopPredSeq;
             starts->addPredicateToSeq(m.own(new StartStopPred({.number = 1,
                                                                .text1 = new DString("S.T.K"),
                                                                .value2 = -7,
                                                                .selectivity = 0.25,
                                                                .text2 = new DString("Q.P"),
                                                                .text3 = new DString("K > 5"),
                                                                .text4 = new DString(">")})));
             // -128, 128, -32768 and 65535 sit at the ends of 8- and 16-bit ranges and must each
             // come back unchanged; the empty lists a4, a5 and a7 still appear.
             return new ISCAN_OP(1, p, c,
                                 {.a1 = DString("S.IX"),
                                  .a2 = DString("S.T"),
                                  .a3 = m.columns({"K"}),
                                  .a4 = new PredicateSeq,
                                  .a5 = new PredicateSeq,
                                  .a6 = starts,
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
                                  .a19 = -32768,
                                  .a20 = 7u,
                                  .a21 = 128,
                                  .a22 = DString("t")});
         },
         true,
         {"a1='S.IX'", "a2='S.T'",   "a8=-1",
          "a9=24",     "a10=-128",   "a11=99",
          "a12=65535", "a13=2",      "a14=-3",
          "a15=255",   "a16=0",      "a17=1",
          "a18=-1",    "a19=-32768", "a20=7",
          "a21=128",   "a22='t'",    "a3=[K]",
          "a4=[]",     "a5=[]",      "a6=[1/S.T.K/-7/0.2500000000/Q.P/K > 5/>]",
          "a7=[]"}},
        {"EISCAN",
         [](M&, P p, C c) {
             // a18 is a text pointer here and reads back as 'Y.X' among the scalar arguments.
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
         true,
         {"a1='S.IX'", "a2='S.T'", "a8=1",  "a9=-2",  "a10=3",     "a11=-4",  "a12=5",  "a13=6",
          "a14=-7",    "a15=8",    "a16=9", "a17=10", "a18='Y.X'", "a19=-11", "a20=12", "a21=13",
          "a22=14",    "a23='z'",  "a3=[]", "a4=[]",  "a5=[]",     "a6=[]",   "a7=[]"}},
        {"MSJOIN",
         [](M& m, P p, C c) {
             // The order column with 'X' reads as None; 60000 and 3000000000 exceed the signed 16-
             // and 32-bit ranges and come back whole.
             return new MSJN_OP(2, p, c,
                                {.a1 = m.predicates({{4, 0.5}}, {"R"}),
                                 .a2 = new PredicateSeq,
                                 .a3 = m.orderColumns({{"A.B.C", 'A'}}),
                                 .a4 = m.orderColumns({{"A.B.D", 'X'}}),
                                 .a5 = new DependencySeq,
                                 .a6 = 200,
                                 .a7 = 60000,
                                 .a8 = 3000000000u});
         },
         true,
         {"a6=200", "a7=60000", "a8=3000000000", "a1=[4/0.5000000000/R]", "a2=[]",
          "a3=[1/A.B.C/Asc]", "a4=[1/A.B.D/None]", "a5=[]"}},
        {"HSJOIN",
         [](M&, P p, C c) {
             // The decoder lists a3, a5, a4, a6, so the expected order does not follow the field
             // numbers.
             return new HSJN_OP(2, p, c,
                                {.a1 = new PredicateSeq,
                                 .a2 = new PredicateSeq,
                                 .a3 = 1,
                                 .a4 = 2u,
                                 .a5 = 3,
                                 .a6 = 4u});
         },
         true,
         {"a3=1", "a5=3", "a4=2", "a6=4", "a1=[]", "a2=[]"}},
        {"SHIP",
         [](M&, P p, C c) {
             // The null pointers a2 and a4 read back as '', like empty texts.
             return new SHIP_OP(1, p, c,
                                {.a1 = new DString("a"),
                                 .a2 = nullptr,
                                 .a3 = new DString("c"),
                                 .a4 = nullptr,
                                 .a5 = -5,
                                 .a6 = 6});
         },
         true,
         {"a1='a'", "a2=''", "a3='c'", "a4=''", "a5=-5", "a6=6"}},
        {"RQUERY",
         [](M&, P p, C c) {
             return new RQUERY_OP(
                 0, p, c,
                 {.a1 = nullptr, .a2 = new DString("q"), .a3 = nullptr, .a4 = 4, .a5 = -5});
         },
         true,
         {"a1=''", "a2='q'", "a3=''", "a4=4", "a5=-5"}},
        {"TQUEUE",
         [](M& m, P p, C c) {
             // a10 comes between a8 and a9 in the decoded order, as the fourth short sits between
             // the column count and the order-column count in the table-queue reader case.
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
                                   .a11 = m.columns({"N"}),
                                   .a12 = m.orderColumns({{"S.T.N", 'D'}})});
         },
         true,
         {"a1=1", "a2=2", "a3=3", "a4=4", "a5=5", "a6=6", "a7=-7", "a8=8", "a10=10", "a9=9",
          "a12=[1/S.T.N/Desc]", "a11=[N]"}},
        {"TEMP  ",
         [](M&, P p, C c) {
             return new TEMP_OP(
                 1, p, c, {.a1 = -1, .a2 = 2, .a3 = 255, .a4 = 4, .a5 = 5u, .a6 = new ColNameSeq});
         },
         true,
         {"a1=-1", "a2=2", "a3=255", "a4=4", "a5=5", "a6=[]"}},
        {"FETCH ",
         [](M&, P p, C c) {
             // The text a9 is listed right after a1, before the integers; a10 = 1 << 33 reads as
             // 8589934592.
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
         true,
         {"a1='A.T'", "a9='nine'", "a5=1", "a6=-2", "a7=3", "a8=-4", "a10=8589934592", "a11=11",
          "a12=12", "a13=-13", "a15=-15", "a2=[]", "a3=[]", "a4=[]", "a14=[]"}},
        {"FILTER",
         [](M& m, P p, C c) {
             // A selectivity of 1e-7 still prints with ten decimals, as 0.0000001000.
             return new FILTER_OP(1, p, c,
                                  {.a1 = m.predicates({{1, 0.5}, {2, 1e-7}}, {"X > 1", "Y"}),
                                   .a2 = new PredicateSeq});
         },
         true,
         {"a1=[1/0.5000000000/X > 1, 2/0.0000001000/Y]", "a2=[]"}},
        {"GRPBY ",
         [](M& m, P p, C c) {
             // Both lists come after the four scalars, dependencies before key columns, the same
             // order as in the group-by reader case.
             return new GROUP_OP(1, p, c,
                                 {.a1 = 1u,
                                  .a2 = -2,
                                  .a3 = 3,
                                  .a4 = 65535,
                                  .a5 = m.dependencies("G1", "G2"),
                                  .a6 = m.keyColumns(3, "K")});
         },
         true,
         {"a1=1", "a2=-2", "a3=3", "a4=65535", "a5=[G1/G2]", "a6=[3/K]"}},
        {"RIDSCN", [](M&, P p, C c) { return new IOA_OP(1, p, c, -2L); }, true, {"a1=-2"}},
        {"IXAND", [](M&, P p, C c) { return new IXA_OP(2, p, c); }, false, {}},
        {"UNION ", [](M&, P p, C c) { return new UNION_OP(2, p, c); }, false, {}},
        {"SORT  ",
         [](M& m, P p, C c) {
             // The float a12 reads back as the number text '2.5000000000' and is listed after a7;
             // a6 = 1 << 35 reads as 34359738368.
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
                                 .a11 = m.columns({"S1", "S2"}),
                                 .a12 = 2.5f});
         },
         true,
         {"a1=-1", "a2=2", "a3=3", "a4=4", "a5=65535", "a6=34359738368", "a7=-7",
          "a12='2.5000000000'", "a8=8", "a9=9", "a10=[]", "a11=[S1, S2]"}},
        {"INSERT",
         [](M&, P p, C c) { return new INSERT_OP(1, p, c, DString("S.T")); },
         true,
         {"a1='S.T'"}},
        {"UNIQUE",
         [](M& m, P p, C c) { return new UNIQUE_OP(1, p, c, m.keyColumns(3, "K")); },
         true,
         {"a1=[3/K]"}},
        {"UPDATE",
         [](M&, P p, C c) { return new UPDATE_OP(1, p, c, static_cast<DString*>(nullptr)); },
         true,
         {"a1=''"}},
        {"DELETE",
         [](M&, P p, C c) { return new DELETE_OP(1, p, c, new DString("S.V")); },
         true,
         {"a1='S.V'"}},
        {"RPD",
         [](M&, P p, C c) { return new RPD_OP(0, p, c, new DString("rpd")); },
         true,
         {"a1='rpd'"}},
        {"XISCAN",
         [](M&, P p, C c) {
             // The float a9 = 3.14159274f reads back as '3.14159', not in the ten-decimal form the
             // other numbers take.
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
         true,
         {"a1='S.XI'", "a2='S.N'", "a3='S.T'", "a8=8", "a9='3.14159'", "a10=-10", "a11=11",
          "a12=12", "a13=255", "a14=-14", "a4=[]", "a5=[]", "a6=[]", "a7=[]"}},
        {"XANDOR", [](M&, P p, C c) { return new XANDOR_OP(2, p, c); }, false, {}},
        {"XSCAN",
         [](M& m, P p, C c) {
             return new XSCAN_OP(0, p, c,
                                 {.a1 = DString("xid"),
                                  .a2 = DString("/a/b"),
                                  .a3 = m.columns({"X1"}),
                                  .a4 = m.columns({"Y1", "Y2"}),
                                  .a5 = new PredicateSeq});
         },
         true,
         {"a1='xid'", "a2='/a/b'", "a3=[X1]", "a4=[Y1, Y2]", "a5=[]"}},
    };
}

TEST_F(DecoderModelRecords, InputArgumentsOfEveryOperatorClass) {
    for (const ClassCase& k : classCases()) {
        SCOPED_TRACE(k.name);
        Operator_Property* property = newProperty();
        // The operator receives the property and its cost, and the unique_ptr ends the operator at
        // the end of each case.
        std::unique_ptr<Operator> op(k.make(*this, property, property->getCost()));
        op->setNodeId(1);
        // Node id 1 is set first, then createFlatDetails builds the record that getBuffer and
        // getLength expose to decodeRecord.
        op->createFlatDetails();
        std::vector<Node> nodes = decodeRecord(*op);
        ASSERT_EQ(nodes.size(), 1u);
        const Node& n = nodes[0];
        EXPECT_EQ(n.type, 'O');
        EXPECT_EQ(n.name, k.name);
        // recordSize counts the whole record, length word included, and must equal the object's
        // own length.
        EXPECT_EQ(n.recordSize, static_cast<std::size_t>(op->getLength()));
        ASSERT_TRUE(n.op.has_value());
        // An operator record carries none of the table, index or function parts.
        EXPECT_FALSE(n.table || n.index || n.function);
        EXPECT_EQ(n.op->hasInputArguments, k.hasInputArguments);
        EXPECT_EQ(describeArguments(*n.op), k.arguments);
    }
}

// Cost, properties with every list filled, and the node part with a parent
// and children.
TEST_F(DecoderModelRecords, CostPropertyAndNodePart) {
    auto* cost = new Operator_Cost(1.5f, 2.25f, 3, 4, 5, 6, 7);
    cost->setExtraCosts(8, 9);
    // Only the third and sixth arguments of setDJCost reach the record: 10.5 and -11 read back as
    // the last two cost texts.
    cost->setDJCost(0, 0, 10.5, 0, 0, -11);
    auto* tables = new TableNameSeq;
    tables->addTableNameToSeq(own(new TableName(DString("ADMIN.T1"))));
    tables->addTableNameToSeq(own(new TableName(DString("TFNUM_LINT"))));
    auto* keys = new KeyPropSeq;
    // KeyProp(4, "A.T.K", 7u) reads back with 7 as the key column number and 4 as the column
    // number.
    keys->addKeyPropToSeq(own(new KeyProp(4, DString("A.T.K"), 7u)));
    auto* pools = new BufferPoolUsedSeq;
    pools->addBufferPoolUsedToSeq(own(new BufferPoolUsed(1, -2)));
    auto* property = new Operator_Property(
        {.cost = cost,
         .int1 = -1,
         .int2 = 2,
         .int3 = -3,
         .int4 = 4,
         .cardinality = 1234.5,
         .float1 = 0.5f,
         .float2 = 0.125f,
         .tableNames = tables,
         .columnNames = columns({"A.T.C1"}),
         .predicates = predicates({{9, 0.75}}, {"C1 = 5"}),
         .orderColumns = orderColumns({{"A.T.C1", 'A'}, {"A.T.C2", 'D'}, {"A.T.C3", '\0'}}),
         .keyProperties = keys,
         .dependencies = dependencies("D1", nullptr),
         .columnNames2 = columns({"A.T.C9"}),
         .bufferPoolsUsed = pools,
         .int5 = 99,
         .short1 = -2,
         .numNodes = 3,
         .nodesList = DString("1 2 3")});
    // The node part holds ids, not pointers: parent 3 and children 7 and 9 come from setNodeId on
    // the linked operators, all set before createFlatDetails writes the record.
    FILTER_OP op(2, property, cost, {.a1 = new PredicateSeq, .a2 = new PredicateSeq});
    // The linked UNION operators get properties of their own and a null cost; only op is
    // flattened.
    UNION_OP parent(1, newProperty(), nullptr);
    UNION_OP first(0, newProperty(), nullptr), second(0, newProperty(), nullptr);
    parent.setNodeId(3);
    op.setNodeId(5);
    first.setNodeId(7);
    second.setNodeId(9);
    op.setParent(&parent);
    op.addChild(&first);
    op.addChild(&second);
    op.createFlatDetails();

    std::vector<Node> nodes = decodeRecord(op);
    ASSERT_EQ(nodes.size(), 1u);
    const Node& n = nodes[0];
    EXPECT_EQ(n.id, 5u);
    EXPECT_EQ(n.parentId, 3u);
    EXPECT_EQ(n.children, (std::vector<std::uint32_t>{7, 9}));
    ASSERT_TRUE(n.op.has_value());
    EXPECT_EQ(costTexts(n.op->cost),
              (Strings{"1.5000000000", "2.2500000000", "3.0000000000", "4.0000000000",
                       "8.0000000000", "9.0000000000", "5.0000000000", "6.0000000000",
                       "7.0000000000", "10.5000000000", "-11.0000000000"}));
    const qorplan::Property& p = n.op->property;
    // Numbers read back as ten-decimal texts, and parseNumber turns 1234.5000000000 back into
    // 1234.5.
    EXPECT_EQ(p.cardinality, "1234.5000000000");
    EXPECT_EQ(p.float2, "0.1250000000");
    EXPECT_EQ(p.float1, "0.5000000000");
    EXPECT_EQ(p.int1, -1);
    EXPECT_EQ(p.int2, 2);
    EXPECT_EQ(p.int3, -3);
    EXPECT_EQ(p.int4, 4);
    EXPECT_EQ(p.short1, -2);
    EXPECT_EQ(p.tableNames, (Strings{"ADMIN.T1", "TFNUM_LINT"}));
    EXPECT_EQ(p.columnNames, Strings{"A.T.C1"});
    EXPECT_EQ(describe(p.orderColumns), "[1/A.T.C1/Asc, 2/A.T.C2/Desc, 3/A.T.C3/None]");
    EXPECT_EQ(describe(p.predicates), "[9/0.7500000000/C1 = 5]");
    EXPECT_EQ(p.columnNames2, Strings{"A.T.C9"});
    EXPECT_EQ(describe(p.dependencies), "[D1/]");
    EXPECT_EQ(describe(p.keyProperties), "[7/4/A.T.K]");
    EXPECT_EQ(describe(p.bufferPoolsUsed), "[1/-2]");
    EXPECT_EQ(qorplan::parseNumber(p.cardinality), 1234.5);

    // Parent and children are not owned by the operator.
    op.setParent(nullptr);
}

// Sizes of index and column records from their layouts.
std::size_t numberLength(double v) {
    // 400 bytes hold any %.10f result: the largest double prints with 309 integer digits, plus a
    // sign, the point and ten decimals; 29.5 gives the 13 characters 29.5000000000.
    char text[400];
    return static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.10f", v));
}

class DecoderTableRecords : public DecoderModelRecords {
protected:
    struct IndexValues {
        const char* name;
        bool referenced;
        // Passed through whole; the decoded flag depends only on the low byte, so 256 reads as
        // 'N'.
        unsigned long convertedUnique;
        // The decoded a33 flag is true only when this is exactly 1.
        unsigned char a33;
        // Number of pairs in the first list; 0 leaves the list null.
        std::size_t firstPairs;
    };

    Referenced_Table* newTable() {
        // The padded and oversized texts show what the record keeps: the statistics keep "T1  "
        // and " ADMIN " as given, while createTime is cut to 26 characters.
        DString name("T1  "), creator(" ADMIN "), created("2024-01-02-03.04.05.000006-LONGER"),
            stats("2024-02-03-04.05.06.000007"), ts("DATASPACE1"), its("IXSPACE"), lts("LONGS"),
            text("EXT");
        // card = 1 << 40 and tableValue1 = 4000000000 check the 64-bit and unsigned widths.
        auto* stat = new RefTableStat({.tableName = &name,
                                       .tableCreator = &creator,
                                       .colcount = 2,
                                       .npages = -11,
                                       .fpages = 12,
                                       .card = 1L << 40,
                                       .overflow = 14,
                                       .width = 40,
                                       .createTime = &created,
                                       .statsTime = &stats,
                                       .tablespace = &ts,
                                       .indexTablespace = &its,
                                       .longTablespace = &lts,
                                       .defaultStatsFlag = 1,
                                       .tableByte2 = 'Y',
                                       .activeBlocks = -15,
                                       .tableValue1 = 4000000000u,
                                       .tableValue2 = -16,
                                       .tableDouble1 = 2.5,
                                       .tableDouble2 = -3.25,
                                       .tableShort1 = -17,
                                       .tableText1 = &text});
        return own(new Referenced_Table(0, stat));
    }

    ReferencedColumn* newColumn(Referenced_Table* table, const char* name, int values) {
        DString n(name), schema("BASICS"), type("INTEGER"), high("'ZZ'"), low("'AA'");
        // colno 65535 reads back as an unsigned 65535 and colcard -100 keeps its sign.
        auto* stat = new RefColumnStat({.name = &n,
                                        .colno = 65535,
                                        .statsAvailable = 1,
                                        .typeSchema = &schema,
                                        .typeName = &type,
                                        .length = 4,
                                        .scale = -2,
                                        .avgcollen = 5,
                                        .nmostfreq = 6,
                                        .nquantiles = 7,
                                        .partitionKeySeq = -1,
                                        .colcard = -100,
                                        .high2key = &high,
                                        .low2key = &low,
                                        .subCount = 8,
                                        .subDelimitedLength = 9});
        auto* distributions = new QLSequence;
        for (int k = 0; k < values; ++k) {
            // The first value is kind 'F' with count 3 and text "10", every later one kind 'Q'
            // with count -4 and text "twenty", so values = 2 gives one of each.
            distributions->add(new ReferencedColumnDistribution(
                k == 0 ? 'F' : 'Q', k, DString(k == 0 ? "10" : "twenty"), k == 0 ? 3 : -4));
        }
        return own(new ReferencedColumn(stat, distributions, table));
    }

    Explained_Index* newIndex(Referenced_Table* table, const IndexValues& v) {
        DString n(v.name), c(" ADMIN ");
        QLSequence* pairs = nullptr;
        if (v.firstPairs > 0) {
            pairs = new QLSequence;
            // Pair k, counted from 0, is (k + 1, -(k << 40)), so the third pair is (3,
            // -2199023255552).
            for (std::size_t k = 0; k < v.firstPairs; ++k)
                addPairToList(pairs, static_cast<long>(k) + 1, -(static_cast<long>(k) << 40));
        }
        return own(
            new Explained_Index({.indexName = &n,
                                 .indexCreator = &c,
                                 .uniqueRule = 'U',
                                 .a4 = -4,
                                 .a5 = 5,
                                 .a6 = 6,
                                 .a7 = 7,
                                 .a8 = 1L << 36,
                                 .a9 = 9,
                                 .createTime = DString("c"),
                                 .statsTime = DString("s"),
                                 .convertedUnique = v.convertedUnique,
                                 .a13 = 13,
                                 .a14 = 14,
                                 .a15 = 15,
                                 .a16 = 16,
                                 .a17 = 17.5,
                                 .a18 = 18.5,
                                 .a19 = 19.5,
                                 .a20 = 20.5,
                                 .a21 = 21.5,
                                 .a22 = 22.5,
                                 .a23 = 23,
                                 .a24 = 24,
                                 .a25 = 25,
                                 .a26 = -26,
                                 .a27 = 27.5,
                                 .a28 = 28.5,
                                 .a29 = 29.5,
                                 .firstPairs = pairs,
                                 .secondPairs = nullptr,
                                 .table = table,
                                 .a33 = v.a33,
                                 .referenced = static_cast<unsigned char>(v.referenced ? 1 : 0)}));
    }

    // 163 + 2 x (five texts and nine numbers) + 4 + 16 per pair, twice.
    static std::size_t indexRecordSize(const char* name, std::size_t firstPairs) {
        // texts counts UCS-2 units: the index name, the creator as the 5 units of ADMIN, an empty
        // text, "c" and "s", then the nine numbers as %.10f writes them, 13 each. For IXB without
        // pairs that is 127 units, so 163 + 254 + 4 + 4 = 425 bytes; IXA's three pairs add 48,
        // giving 473.
        std::size_t texts = std::strlen(name) + std::strlen("ADMIN") + 0 + 1 + 1;
        for (double v : {29.5, 17.5, 18.5, 19.5, 20.5, 21.5, 22.5, 27.5, 28.5})
            texts += numberLength(v);
        return 163 + 2 * texts + 4 + 16 * firstPairs + 4;
    }
};

TEST_F(DecoderTableRecords, TableAtFullDepth) {
    Referenced_Table* table = newTable();
    table->addReferencedColumn(newColumn(table, "C1", 2));
    table->addReferencedColumn(newColumn(table, "C2", 0));  // no distribution values
    const IndexValues indexes[] = {
        {"IXA", true, 1, 1, 3},
        {"IXB", false, 0, 2, 0},  // not used by the plan, still carried
        {"IXC", false, 256, 0, 0},  // converted unique looks at the low byte only
    };
    for (const IndexValues& v : indexes) table->addIndex(newIndex(table, v));
    table->setNodeId(4);
    table->createFlatDetails();

    std::vector<Node> nodes = decodeRecord(*table);
    ASSERT_EQ(nodes.size(), 1u);
    const Node& n = nodes[0];
    EXPECT_EQ(n.type, 'T');
    EXPECT_EQ(n.id, 4u);
    EXPECT_EQ(n.parentId, 0u);
    EXPECT_EQ(n.name, "T1");
    EXPECT_TRUE(n.children.empty());
    ASSERT_TRUE(n.table.has_value());
    const qorplan::TableDetails& t = *n.table;

    const qorplan::TableStatistics& s = t.statistics;
    // The statistics keep the names as read; the node name is stripped.
    EXPECT_EQ(s.tableName, "T1  ");
    EXPECT_EQ(s.tableCreator, " ADMIN ");
    EXPECT_EQ(s.createTime, "2024-01-02-03.04.05.000006") << "cut to 26 characters";
    EXPECT_EQ(s.statsTime, "2024-02-03-04.05.06.000007");
    EXPECT_EQ(s.tablespace, "DATASPACE1");
    EXPECT_EQ(s.indexTablespace, "IXSPACE");
    EXPECT_EQ(s.longTablespace, "LONGS");
    EXPECT_EQ(s.npages, -11);
    EXPECT_EQ(s.fpages, 12);
    EXPECT_EQ(s.card, std::int64_t{1} << 40);
    EXPECT_EQ(s.colcount, 2);
    EXPECT_EQ(s.overflow, 14);
    EXPECT_EQ(s.defaultStatsFlag, 1u);
    EXPECT_EQ(s.tableByte2, 'Y');
    EXPECT_EQ(s.activeBlocks, -15);
    EXPECT_EQ(s.tableValue1, 4000000000u);
    EXPECT_EQ(s.tableValue2, -16);
    EXPECT_EQ(s.tableDouble1, "2.5000000000");
    EXPECT_EQ(s.tableDouble2, "-3.2500000000");
    EXPECT_EQ(s.tableShort1, -17);
    EXPECT_EQ(s.tableText1, "EXT");

    ASSERT_EQ(t.columns.size(), 2u);
    for (const qorplan::Column& c : t.columns) {
        const qorplan::ColumnStatistics& cs = c.statistics;
        EXPECT_EQ(cs.colcard, -100);
        EXPECT_EQ(cs.colno, 65535u);
        EXPECT_EQ(cs.typeSchema, "BASICS");
        EXPECT_EQ(cs.typeName, "INTEGER");
        EXPECT_EQ(cs.length, 4);
        EXPECT_EQ(cs.scale, -2);
        EXPECT_EQ(cs.avgcollen, 5);
        EXPECT_EQ(cs.nmostfreq, 6);
        EXPECT_EQ(cs.nquantiles, 7);
        EXPECT_EQ(cs.high2key, "'ZZ'");
        EXPECT_EQ(cs.low2key, "'AA'");
        EXPECT_EQ(cs.partitionKeySeq, -1);
        EXPECT_EQ(cs.subCount, 8);
        EXPECT_EQ(cs.subDelimitedLength, 9);
    }
    EXPECT_EQ(t.columns[0].statistics.name, "C1");
    ASSERT_EQ(t.columns[0].distribution.size(), 2u);
    EXPECT_EQ(t.columns[0].distribution[0].kind, 'F');
    EXPECT_EQ(t.columns[0].distribution[0].count, 3);
    EXPECT_EQ(t.columns[0].distribution[0].value, "10");
    EXPECT_EQ(t.columns[0].distribution[1].kind, 'Q');
    EXPECT_EQ(t.columns[0].distribution[1].count, -4);
    EXPECT_EQ(t.columns[0].distribution[1].value, "twenty");
    EXPECT_EQ(t.columns[1].statistics.name, "C2");
    EXPECT_TRUE(t.columns[1].distribution.empty());
    // Column record: 8 + statistics (68 + 2 x five texts) + values (17 + 2n each).
    const std::size_t statistics = 68 + 2 * (2 + 6 + 7 + 4 + 4);
    // Worked out: statistics = 68 + 2 x 23 = 114; C1 adds values of 17 + 4 and 17 + 12 bytes, so 8
    // + 114 + 21 + 29 = 172, and C2 gives 8 + 114 = 122, 294 in all.
    EXPECT_EQ(t.columnBytes, (8 + statistics + (17 + 2 * 2) + (17 + 2 * 6)) + (8 + statistics));

    ASSERT_EQ(t.indexes.size(), 3u);
    std::size_t indexBytes = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(indexes[k].name);
        const qorplan::Index& x = t.indexes[k];
        EXPECT_EQ(x.indexName, indexes[k].name);
        EXPECT_EQ(x.indexCreator, "ADMIN");
        EXPECT_EQ(x.createTime, "c");
        EXPECT_EQ(x.statsTime, "s");
        EXPECT_EQ(x.uniqueRule, 'U');
        EXPECT_EQ(x.a4, -4);
        EXPECT_EQ(x.a5, 5);
        EXPECT_EQ(x.a6, 6);
        EXPECT_EQ(x.a7, 7);
        EXPECT_EQ(x.a8, std::int64_t{1} << 36);
        EXPECT_EQ(x.a9, 9);
        EXPECT_EQ(x.a13, 13);
        EXPECT_EQ(x.a14, 14);
        EXPECT_EQ(x.a15, 15);
        EXPECT_EQ(x.a16, 16);
        EXPECT_EQ(x.a17to22, (std::array<std::string, 6>{"17.5000000000", "18.5000000000",
                                                          "19.5000000000", "20.5000000000",
                                                          "21.5000000000", "22.5000000000"}));
        EXPECT_EQ(x.a23, 23);
        EXPECT_EQ(x.a24, 24);
        EXPECT_EQ(x.a25, 25);
        EXPECT_EQ(x.a26, -26);
        EXPECT_EQ(x.a27, "27.5000000000");
        EXPECT_EQ(x.a28, "28.5000000000");
        EXPECT_EQ(x.a29, "29.5000000000");
        // The decoded flag is 'Y' when the low byte is nonzero: 1 gives 'Y', 0 and 256 give 'N'.
        EXPECT_EQ(x.convertedUnique, indexes[k].convertedUnique % 256 != 0 ? 'Y' : 'N');
        EXPECT_EQ(x.a33IsOne, indexes[k].a33 == 1);
        ASSERT_EQ(x.firstPairs.size(), indexes[k].firstPairs);
        for (std::size_t p = 0; p < x.firstPairs.size(); ++p) {
            EXPECT_EQ(x.firstPairs[p].first, static_cast<std::int64_t>(p) + 1);
            EXPECT_EQ(x.firstPairs[p].second, -(static_cast<std::int64_t>(p) << 40));
        }
        EXPECT_TRUE(x.secondPairs.empty());
        EXPECT_EQ(x.recordSize, indexRecordSize(indexes[k].name, indexes[k].firstPairs));
        indexBytes += indexRecordSize(indexes[k].name, indexes[k].firstPairs);
    }
    // The index bytes: the sum of the records, each its leading length plus 4.
    EXPECT_EQ(t.indexBytes, indexBytes);
}

TEST_F(DecoderTableRecords, TableWithoutColumnsOrIndexes) {
    Referenced_Table* table = newTable();
    table->createFlatDetails();
    std::vector<Node> nodes = decodeRecord(*table);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_TRUE(nodes[0].table.has_value());
    // With no columns or indexes both byte counts are 0, and the statistics still keep the padded
    // name.
    EXPECT_EQ(nodes[0].table->columnBytes, 0u);
    EXPECT_EQ(nodes[0].table->indexBytes, 0u);
    EXPECT_TRUE(nodes[0].table->columns.empty());
    EXPECT_TRUE(nodes[0].table->indexes.empty());
    EXPECT_EQ(nodes[0].table->statistics.tableName, "T1  ");
}

TEST_F(DecoderTableRecords, IndexAndTableFunctionNodes) {
    Referenced_Table* table = newTable();
    table->addIndex(newIndex(table, {"IXA", true, 1, 1, 0}));
    table->setNodeId(8);
    // The index node reads back with the name IXA, the table's one index, and names its table T1
    // and creator ADMIN without the padding.
    ReferencedIndex index(1, table);
    index.setNodeId(7);
    index.addChild(table);
    Referenced_TFunction function(0, DString("MATHFN"), DString("TF1"));
    function.setNodeId(9);
    function.setParent(&index);
    index.createFlatDetails();
    function.createFlatDetails();

    // The two records are joined into one array; the second decodes at an offset equal to the
    // first record's length.
    std::vector<std::uint8_t> array(index.getBuffer(), index.getBuffer() + index.getLength());
    array.insert(array.end(), function.getBuffer(), function.getBuffer() + function.getLength());
    std::vector<Node> nodes = decodeOk(array.data(), array.size());
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].type, 'I');
    EXPECT_EQ(nodes[0].id, 7u);
    EXPECT_EQ(nodes[0].name, "IXA");
    EXPECT_EQ(nodes[0].children, std::vector<std::uint32_t>{8});
    ASSERT_TRUE(nodes[0].index.has_value());
    EXPECT_EQ(nodes[0].index->tableName, "T1");
    EXPECT_EQ(nodes[0].index->tableCreator, "ADMIN");
    EXPECT_EQ(nodes[1].type, 'F');
    EXPECT_EQ(nodes[1].offset, static_cast<std::size_t>(index.getLength()));
    EXPECT_EQ(nodes[1].parentId, 7u);
    EXPECT_EQ(nodes[1].name, "TF1");
    ASSERT_TRUE(nodes[1].function.has_value());
    EXPECT_EQ(nodes[1].function->name, "TF1");
    EXPECT_EQ(nodes[1].function->schema, "MATHFN");
    function.setParent(nullptr);
}

// ---- Whole plans through the request path ---------------------------------------------

using snap::SnapshotBuilder;
using snap::Values;

// The two arrays of a plan request, copied to their exact lengths.
struct Response {
    // rc starts at 1, so a request that never sets it does not pass as a success.
    std::int32_t rc = 1;
    std::vector<std::uint8_t> global;
    std::vector<std::uint8_t> nodes;
};

// A SQLite database holding one snapshot, read by the request path through
// the call-level interface as the viewer's statement would.
class DecoderPlanRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment switch is read from QOR_ENV_87, so clearing it before and after each
        // test keeps one test's setting out of the next.
        unsetenv("QOR_ENV_87");
        ASSERT_TRUE(db_.ok()) << db_.error();
    }
    void TearDown() override { unsetenv("QOR_ENV_87"); }

    // Stores the snapshot, runs a plan request over it and returns both
    // arrays.
    Response run(const std::vector<std::uint8_t>& snapshot) {
        Response out;
        // Each run replaces any plan an earlier run stored under id 1.
        EXPECT_TRUE(db_.exec("DELETE FROM plans")) << db_.error();
        EXPECT_TRUE(db_.store(1, snapshot)) << db_.error();
        QLMessage m = db_.process(1);
        out.rc = m.rc;
        if (m.pGlobalInfo != nullptr)
            out.global.assign(m.pGlobalInfo, m.pGlobalInfo + m.globalInfoLength);
        if (m.pFlatNodes != nullptr) {
            out.nodes.assign(m.pFlatNodes, m.pFlatNodes + m.flatNodesLength);
            // One more byte follows the node array and must be zero; it is read at index
            // flatNodesLength, just past the copied bytes.
            EXPECT_EQ(m.pFlatNodes[m.flatNodesLength], 0) << "the spare byte";
        }
        // Both arrays are copied above before the message is released.
        snap::PlanDatabase::release(m);
        return out;
    }

    // Both arrays decoded; the request must succeed.
    qorplan::Plan decodedPlan(const std::vector<std::uint8_t>& snapshot, Response* raw = nullptr) {
        // raw receives the undecoded arrays when a test needs their bytes.
        Response r = run(snapshot);
        EXPECT_EQ(r.rc, 0);
        qorplan::Plan plan;
        DecodeResult d = qorplan::decodePlan(r.global.data(), r.global.size(), r.nodes.data(),
                                             r.nodes.size(), plan);
        EXPECT_TRUE(d.ok) << d.error;
        if (raw != nullptr) *raw = std::move(r);
        return plan;
    }

    snap::PlanDatabase db_;
};

// ---- Writing snapshots (version "09.07.0", the builder's default) ----

struct ColumnValue {
    std::uint8_t kind;
    std::int32_t number;
    std::string value;
    std::int64_t count;
};

struct TableColumn {
    std::int32_t number;
    std::string name;
    bool statistics = true;
    std::vector<ColumnValue> values;
};

struct TableIndex {
    std::string name;
    bool referenced;
    std::vector<std::pair<std::int64_t, std::int64_t>> curve;  // the first cluster curve
};

struct TableContents {
    std::string name;
    std::string creator = "ADMIN   ";
    std::vector<TableColumn> columns;
    std::vector<TableIndex> indexes;
};

// A table record with its extended fields (length word 136), then its
// column, statistics, value, index and cluster-curve records.
void tableRecords(SnapshotBuilder& b, std::uint16_t type, const TableContents& t) {
    // Texts enter each record as the word b.str returns for them; the 64-bit fields after the
    // column count read back as npages -11, fpages 12, card 1 << 40 and overflow 14.
    Values body = b.values();
    body.u32(b.str(t.name)).u32(b.str(t.creator)).i32(static_cast<std::int32_t>(t.columns.size()));
    body.i64(-11).i64(12).i64(std::int64_t{1} << 40).i64(14).i32(40).u8(1);
    body.u32(b.str("2024-01-02-03.04.05.000006")).u32(b.str("2024-02-03-04.05.06.000007"));
    body.u32(b.str("DATASPACE1")).u32(b.str("IXSPACE")).u32(b.str("LONGS"));
    body.u32(static_cast<std::uint32_t>(t.columns.size())).u32(0);
    body.u32(static_cast<std::uint32_t>(t.indexes.size()));
    // The 0 written for tableValue1 is the value the end-to-end test reads back.
    body.u8('Y').i64(-15).u32(0).i32(-16);
    body.f64(2.5).f64(-3.25).i16(-17).u32(b.str("EXT"));
    // The 16 bytes ahead of the body plus the packed body must equal 136, the extended layout's
    // length word, so a field added or dropped here fails this check first.
    EXPECT_EQ(16 + body.packed(), 136u);
    snap::argumentRecord(b, type, body);

    for (const TableColumn& c : t.columns) {
        // A column record ends with direction 'A' and a flag telling whether a statistics record
        // follows; with the flag 0 none is written and the decoded statistics stay zeros and empty
        // texts.
        snap::argumentRecord(b, 0x2008, b.values().i32(c.number).u32(b.str(c.name))
                                            .u32(b.str("TABLE")).u32(b.str("SCHEMA"))
                                            .u8('A').u8(c.statistics ? 1 : 0));
        if (!c.statistics) continue;
        Values stats = b.values();
        // The statistics carry the count of the 0x2004 value records written right after them.
        stats.u32(b.str("BASICS")).u32(b.str("INTEGER")).i32(4).i16(-2).i64(-100).i32(5).i32(6)
            .i32(7).u32(b.str("'ZZ'")).u32(b.str("'AA'")).i16(-1)
            .u32(static_cast<std::uint32_t>(c.values.size())).i16(8).i16(9);
        snap::argumentRecord(b, 0x2014, stats);
        for (const ColumnValue& v : c.values) {
            snap::argumentRecord(b, 0x2004, b.values().u8(v.kind).i32(v.number)
                                                .u32(b.str(v.value)).i64(v.count));
        }
    }
    for (const TableIndex& x : t.indexes) {
        Values r = b.values();
        // The creator "ADMIN " reads back stripped; the fourth byte tells whether a cluster-curve
        // record follows.
        r.u32(b.str(x.name)).u32(b.str("ADMIN ")).u8('U').u8(x.referenced ? 1 : 0).u8(1)
            .u8(x.curve.empty() ? 0 : 1);
        r.i32(4).i64(5).i32(6).i64(7).i64(std::int64_t{1} << 36).i32(9).f64(29.5);
        r.u32(b.str("2023-01-01-00.00.00.000000")).u32(b.str("2023-06-01-00.00.00.000000"));
        r.u64(1).i64(13).i64(14).i64(15).i64(16);
        for (int k = 17; k <= 22; ++k) r.f64(k + 0.5);
        r.i64(23).i64(24).i64(25).i32(-26).f64(27.5).f64(28.5).u8(0);
        snap::argumentRecord(b, 0x2005, r);
        // The 0x2015 record exists only for a non-empty curve: a point count, then each pair as
        // two 64-bit words.
        if (!x.curve.empty()) {
            Values points = b.values();
            points.i32(static_cast<std::int32_t>(x.curve.size()));
            for (const auto& [first, second] : x.curve) {
                points.u64(static_cast<std::uint64_t>(first))
                    .u64(static_cast<std::uint64_t>(second));
            }
            snap::argumentRecord(b, 0x2015, points);
        }
    }
}

void column(SnapshotBuilder& b, std::uint16_t type, std::int32_t number, const std::string& name,
            const std::string& table, std::uint8_t direction = 'A') {
    // The schema is always "ADMIN  " with two blanks, which reads back as ADMIN.
    snap::argumentRecord(b, type,
                         snap::columnRecord(b, {number, name, table, "ADMIN  ", direction}));
}

void predicate(SnapshotBuilder& b, std::uint16_t type, std::uint32_t number, double selectivity,
               const std::string& text) {
    snap::argumentRecord(b, type, snap::predicateRecord(b, number, selectivity, text));
}

// A start or stop key on ADMIN.T2.K, second name Q.PRED, value2 -7,
// selectivity 0.25.
void keyPredicate(SnapshotBuilder& b, std::uint16_t type, std::int16_t number, char character,
                  const std::string& text) {
    Values body = b.values();
    // "K", "T2" and "ADMIN  " read back as ADMIN.T2.K, and "PRED" with " Q " as Q.PRED, blanks
    // stripped; the character byte ends up last in the decoded key.
    body.u16(0xBEEF).i16(number).u32(b.str("K")).u32(b.str("T2")).u32(b.str("ADMIN  "));
    body.u8(static_cast<std::uint8_t>(character)).u32(b.str("PRED")).u32(b.str(" Q "));
    body.i32(-7).f64(0.25).u32(b.str(text));
    snap::argumentRecord(b, type, body);
}

// The table T2 that the fetch and its index scan each carry.
const TableContents kT2{"T2", "ADMIN   ", {{1, "K", true, {}}}, {{" IX2 ", true, {}}}};

// RETURN over a nested-loop join of a sort over a table scan and a fetch
// over an index scan; statement-wide table space, function and buffer pool.
std::vector<std::uint8_t> realisticPlan() {
    // Written big-endian, while the arrays the request returns are read further down as
    // little-endian.
    SnapshotBuilder b(snap::Order::Big);
    b.header.commSpeed = 1.5;
    b.header.queryDegree = 4;
    b.header.dbHeap = 2048;
    // The table-space, function and buffer-pool records become the global block's three lists,
    // read back as DATASPACE1, MATHFN with ABS, and DEFAULTPOOL1.
    b.record(0x2002, b.values().u32(b.str("DATASPACE1")).f32(0.5f).f32(2.25f).i32(3).i32(-4)
                         .u8('Y').u32(0).i32(0));
    Values fn = b.values();
    fn.u32(b.str("MATHFN")).u32(b.str("ABS")).i32(42);
    // Six numbers, 0.5 to 3.0 in steps of 0.5.
    for (int k = 1; k <= 6; ++k) fn.f64(k * 0.5);
    fn.u32(9).u8(1);
    b.record(0x2003, fn);
    b.record(0x2016, b.values().u32(b.str("DEFAULTPOOL1")).u32(b.str("X")).i32(1).i32(-2).i32(3));

    // RETURN: three texts (the second absent) and no trailing tables.
    snap::operatorRecord(b, 0x07, 1,
                         b.values().u32(b.str("r1")).u32(0).u32(0)
                             .u32(b.str("GR\xC3\x96SSE \xF0\x9F\x98\x80")));
    // The non-ASCII third text must come back byte for byte after the trip through the UCS-2 node
    // array.
    snap::propertyGroup(b);

    // NLJOIN, with every kind of property sub-record.
    snap::operatorRecord(b, 0x02, 2,
                         b.values().u8(0xFE).u16(65000).i64(-5).i64(std::int64_t{1} << 40)
                             .u32(1).u32(1));
    // Only these three property values differ from the defaults: counters[0] reads back as int1 9,
    // cardinality as 12.5 and cost[0] as the total 1234.5.
    snap::PropertyValues joinProperties;
    joinProperties.counters[0] = 9;
    joinProperties.cardinality = 12.5f;
    joinProperties.cost[0] = 1234.5f;
    snap::propertyGroup(b, joinProperties);
    // Each sub-record type fills one property list in turn, from table names to buffer pools;
    // 0x100C sets short1 to -3 and 0x100D supplies the two costs 3.5 and 6.25.
    snap::propertySubRecord(b, 0x1002, snap::tableNameRecord(b, "T1", "ADMIN   "));
    snap::propertySubRecord(b, 0x1003, snap::columnRecord(b, {1, "C1", "T1", "ADMIN"}));
    snap::propertySubRecord(b, 0x1004, snap::predicateRecord(b, 4, 0.125, "T1.C1 = T2.K"));
    snap::propertySubRecord(b, 0x1005, snap::columnRecord(b, {2, "C2", "T1", "ADMIN", 'D'}));
    snap::propertySubRecord(b, 0x1006, snap::keyRecord(b, 7, 3, "K", "T2", "ADMIN"));
    snap::propertySubRecord(b, 0x1007, snap::indexNameRecord(b, "D1", "D2"));
    snap::propertySubRecord(b, 0x1008, snap::columnRecord(b, {9, "C9", "T1", "ADMIN"}));
    snap::propertySubRecord(b, 0x1009, snap::bufferUsedRecord(b, 1, -2));
    snap::propertySubRecord(b, 0x100C, snap::peRecord(b, -3, 2, "0 1"));
    snap::propertySubRecord(b, 0x100D, snap::djRecord(b, {1, 2, 3.5, 4, 5, 6.25}));
    // The 0x200D predicate and the 0x2011 dependency are the join's own input arguments, a3 and
    // a1.
    predicate(b, 0x200D, 7, 0.125, "Q1.C1 = Q2.K");
    snap::argumentRecord(b, 0x2011, snap::indexNameRecord(b, "DA", "DB"));

    // SORT: two order columns, one column.
    snap::operatorRecord(b, 0x11, 1,
                         b.values().u8(3).u8(250).i64(123456789012).i32(-9).u16(1).u16(2).u32(2)
                             .u16(1).u8(200).u32(4000000000u));
    snap::propertyGroup(b);
    // The order columns are written C2 descending, then C1 ascending, and a10 keeps that order.
    column(b, 0x2008, 2, "C2", "T1", 'D');
    column(b, 0x2008, 1, "C1", "T1", 'A');
    column(b, 0x2017, 1, "C1", "T1");

    // TBSCAN of T1: columns with and without values or statistics, two
    // indexes that the plan does not use, one with a three-point curve.
    snap::operatorRecord(b, 0x01, 0,
                         b.values().i32(0x1FE).i16(2).i16(3).i64(0x100000005LL).u8(7).u8(8)
                             .u16(11).u16(12).i32(-13).u32(1).u32(1).u32(1).u8(14).u8(15).u32(1)
                             .i16(1).i16(0).u32(19).u8(20).u32(b.str("T21")));
    // The scan's table record becomes node 5, T1; its first index " IX1A " carries three curve
    // points, the last with second value -6 << 40.
    snap::propertyGroup(b);
    tableRecords(b, 0x2010,
                 {"T1",
                  "ADMIN   ",
                  {{1, "C1", true, {{'F', 1, "10", 3}, {'Q', 2, "twenty", -4}}},
                   {2, "C2", true, {}},
                   {3, "C3", false, {}}},
                  {{" IX1A ", false, {{1, 2}, {3, 4}, {5, std::int64_t{-6} << 40}}},
                   {"IX1B", false, {}}}});
    column(b, 0x2008, 1, "C1", "T1");
    // The 0x2009, 0x200A and 0x2019 predicates land in a6, a5 and a17, so a5 holds P2 and a6 P1
    // despite the stream order.
    predicate(b, 0x2009, 1, 0.5, "P1");
    predicate(b, 0x200A, 2, 0.25, "P2");
    predicate(b, 0x2019, 3, 0.75, "P3");

    // FETCH of T2 over its index scan (not inline).
    snap::operatorRecord(b, 0x05, 1,
                         b.values().i32(-4).i16(2).i16(3).i64(std::int64_t{1} << 33).u8(1).u8(0)
                             .u32(b.str("F9")).u32(1).u32(1).u32(0).u8(11).u8(12).u32(0).i16(1)
                             .i16(0));
    snap::propertyGroup(b);
    // The fetch's copy of T2 becomes node 7.
    tableRecords(b, 0x2010, kT2);
    column(b, 0x2008, 1, "K", "T2");
    predicate(b, 0x2009, 5, 0.5, "F1");

    // IXSCAN of T2 by IX2, with a start and a stop key.
    snap::operatorRecord(b, 0x10, 0,
                         b.values().i32(99).i16(2).i16(3).i64(77).u32(b.str("IX2"))
                             .u32(b.str("ADMIN  ")).u16(12).u16(13).i32(-14).u32(1).u32(0)
                             .u32(1).u32(1).u32(0).u8(15).u8(16).u8(17).i16(1).i16(0).u32(20)
                             .u8(21).u32(b.str("X22")));
    snap::propertyGroup(b);
    // The index scan carries T2 again, so T2 appears as two separate nodes, 7 and 10.
    tableRecords(b, 0x2010, kT2);
    column(b, 0x2008, 1, "K", "T2");
    // 0x200B is the start key and 0x200C the stop key, read back as a6 and a7.
    keyPredicate(b, 0x200B, 1, '>', "K > 5");
    keyPredicate(b, 0x200C, 2, '<', "K < 9");
    return b.bytes();
}

// "id type name parent [children]"
std::string shape(const Node& n) {
    // Builds "id type name parent [children]", as "4 O TBSCAN 3 [5]".
    Strings children;
    for (std::uint32_t c : n.children) children.push_back(std::to_string(c));
    return std::to_string(n.id) + " " + n.type + " " + n.name + " " + std::to_string(n.parentId) +
           " [" + join(children, ",") + "]";
}

// The cost every operator record gets when propertyGroup is called without values; only the join
// overrides it below.
const Strings kDefaultCost = {"100.0000000000", "20.0000000000", "80.0000000000",
                              "4.0000000000",   "0.0000000000",  "0.0000000000",
                              "5.0000000000",   "6.0000000000",  "7.0000000000",
                              "0.0000000000",   "0.0000000000"};

TEST_F(DecoderPlanRequest, RealisticPlanEndToEnd) {
    Response raw;
    qorplan::Plan plan = decodedPlan(realisticPlan(), &raw);
    const std::vector<Node>& nodes = plan.nodes;

    Strings shapes;
    for (const Node& n : nodes) shapes.push_back(shape(n));
    EXPECT_EQ(shapes, (Strings{"1 O RETURN 0 [2]", "2 O NLJOIN 1 [3,6]", "3 O SORT   2 [4]",
                               "4 O TBSCAN 3 [5]", "5 T T1 4 []", "6 O FETCH  2 [7,8]",
                               "7 T T2 6 []", "8 O IXSCAN 6 [9]", "9 I IX2 8 [10]",
                               "10 T T2 9 []"}));
    ASSERT_EQ(nodes.size(), 10u);
    // The records lie back to back and fill the array.
    std::size_t at = 0;
    // Each record must start where the one before it ends.
    for (const Node& n : nodes) {
        EXPECT_EQ(n.offset, at);
        at += n.recordSize;
    }
    EXPECT_EQ(at, raw.nodes.size());

    // Operators: cost, properties and input arguments.
    for (std::size_t k : {0, 2, 3, 5, 7}) {
        SCOPED_TRACE(nodes[k].name);
        ASSERT_TRUE(nodes[k].op.has_value());
        EXPECT_EQ(costTexts(nodes[k].op->cost), kDefaultCost);
        const qorplan::Property& p = nodes[k].op->property;
        EXPECT_EQ(p.cardinality, "250.0000000000");
        EXPECT_EQ(p.float1, "0.5000000000");
        EXPECT_EQ(p.float2, "0.2500000000");
        EXPECT_EQ((std::vector<std::int32_t>{p.int1, p.int2, p.int3, p.int4, p.short1}),
                  (std::vector<std::int32_t>{1, 2, 3, 4, 0}));
        EXPECT_TRUE(p.tableNames.empty() && p.columnNames.empty() && p.orderColumns.empty() &&
                    p.predicates.empty() && p.columnNames2.empty() && p.dependencies.empty() &&
                    p.keyProperties.empty() && p.bufferPoolsUsed.empty());
    }
    const qorplan::OperatorDetails& join = *nodes[1].op;
    EXPECT_EQ(costTexts(join.cost),
              (Strings{"1234.5000000000", "20.0000000000", "80.0000000000", "4.0000000000",
                       "0.0000000000", "0.0000000000", "5.0000000000", "6.0000000000",
                       "7.0000000000", "3.5000000000", "6.2500000000"}));
    EXPECT_EQ(join.property.cardinality, "12.5000000000");
    EXPECT_EQ(join.property.int1, 9);
    EXPECT_EQ(join.property.short1, -3);
    EXPECT_EQ(join.property.tableNames, Strings{"ADMIN.T1"});
    EXPECT_EQ(join.property.columnNames, Strings{"ADMIN.T1.C1"});
    EXPECT_EQ(describe(join.property.orderColumns), "[2/ADMIN.T1.C2/Desc]");
    EXPECT_EQ(describe(join.property.predicates), "[4/0.1250000000/T1.C1 = T2.K]");
    EXPECT_EQ(join.property.columnNames2, Strings{"ADMIN.T1.C9"});
    EXPECT_EQ(describe(join.property.dependencies), "[D1/D2]");
    EXPECT_EQ(describe(join.property.keyProperties), "[7/3/ADMIN.T2.K]");
    EXPECT_EQ(describe(join.property.bufferPoolsUsed), "[1/-2]");

    // The absent second text reads back as a2=''.
    EXPECT_EQ(describeArguments(*nodes[0].op),
              (Strings{"a1='r1'", "a2=''", "a3='GR\xC3\x96SSE \xF0\x9F\x98\x80'"}));
    EXPECT_EQ(describeArguments(join),
              (Strings{"a2=254", "a4=65000", "a5=-5", "a6=1099511627776", "a1=[DA/DB]",
                       "a3=[7/0.1250000000/Q1.C1 = Q2.K]"}));
    // a5=1 is the column count, a12 is a number the record does not carry, and a10 keeps the
    // stream order of the order columns.
    EXPECT_EQ(describeArguments(*nodes[2].op),
              (Strings{"a1=3", "a2=250", "a3=1", "a4=2", "a5=1", "a6=123456789012", "a7=-9",
                       "a12='0.0000000000'", "a8=200", "a9=4000000000",
                       "a10=[2/ADMIN.T1.C2/Desc, 1/ADMIN.T1.C1/Asc]", "a11=[ADMIN.T1.C1]"}));
    // Lock indexes 2, 3, 1 and 0 translate to 3, 24, 29 and 35.
    EXPECT_EQ(describeArguments(*nodes[3].op),
              (Strings{"a1='sobt'", "a2='ADMIN.T1'", "a4=7", "a7=3", "a8=24", "a9=-2",
                       "a10=4294967301", "a11=11", "a12=12", "a13=-13", "a14=14", "a15=15",
                       "a16=29", "a18=35", "a19=19", "a20=20", "a21='T21'", "a3=[ADMIN.T1.C1]",
                       "a5=[2/0.2500000000/P2]", "a6=[1/0.5000000000/P1]",
                       "a17=[3/0.7500000000/P3]"}));
    // The same lock translation applies here: 2 and 3 give a6=3 and a7=24, and 1 and 0 give a13=29
    // and a15=35.
    EXPECT_EQ(describeArguments(*nodes[5].op),
              (Strings{"a1='ADMIN.T2'", "a9='F9'", "a5=1", "a6=3", "a7=24", "a8=-4",
                       "a10=8589934592", "a11=11", "a12=12", "a13=29", "a15=35",
                       "a2=[ADMIN.T2.K]", "a3=[]", "a4=[5/0.5000000000/F1]", "a14=[]"}));
    EXPECT_EQ(describeArguments(*nodes[7].op),
              (Strings{"a1='ADMIN.IX2'", "a2='ADMIN.T2'", "a8=3", "a9=24", "a10=0", "a11=77",
                       "a12=12", "a13=13", "a14=-14", "a15=15", "a16=16", "a17=17", "a18=29",
                       "a19=35", "a20=20", "a21=21", "a22='X22'", "a3=[ADMIN.T2.K]", "a4=[]",
                       "a5=[]", "a6=[1/ADMIN.T2.K/-7/0.2500000000/Q.PRED/K > 5/>]",
                       "a7=[2/ADMIN.T2.K/-7/0.2500000000/Q.PRED/K < 9/<]"}));
    // Arguments can be looked up by name: a10 holds the 64-bit value, and an unknown name gives
    // nullptr.
    const Argument* a10 = nodes[3].op->argument("a10");
    ASSERT_NE(a10, nullptr);
    EXPECT_EQ(a10->kind, qorplan::ArgKind::I64);
    EXPECT_EQ(nodes[3].op->argument("a99"), nullptr);

    // Tables: statistics as read, columns, indexes.
    for (std::size_t k : {4, 6, 9}) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(nodes[k].table.has_value());
        const qorplan::TableStatistics& s = nodes[k].table->statistics;
        EXPECT_EQ(s.tableName, nodes[k].name);
        EXPECT_EQ(s.tableCreator, "ADMIN   ");
        EXPECT_EQ(s.createTime, "2024-01-02-03.04.05.000006");
        EXPECT_EQ(s.statsTime, "2024-02-03-04.05.06.000007");
        EXPECT_EQ(s.tablespace, "DATASPACE1");
        EXPECT_EQ(s.indexTablespace, "IXSPACE");
        EXPECT_EQ(s.longTablespace, "LONGS");
        EXPECT_EQ(s.npages, -11);
        EXPECT_EQ(s.fpages, 12);
        EXPECT_EQ(s.card, std::int64_t{1} << 40);
        EXPECT_EQ(s.overflow, 14);
        EXPECT_EQ(s.defaultStatsFlag, 1u);
        EXPECT_EQ(s.tableByte2, 'Y');
        EXPECT_EQ(s.activeBlocks, -15);
        // tableValue1 reads back as the 0 that tableRecords writes.
        EXPECT_EQ(s.tableValue1, 0u);
        EXPECT_EQ(s.tableValue2, -16);
        EXPECT_EQ(s.tableDouble1, "2.5000000000");
        EXPECT_EQ(s.tableDouble2, "-3.2500000000");
        EXPECT_EQ(s.tableShort1, -17);
        EXPECT_EQ(s.tableText1, "EXT");
    }
    const qorplan::TableDetails& t1 = *nodes[4].table;
    // colcount is the record's count of 3, which includes the column without statistics.
    EXPECT_EQ(t1.statistics.colcount, 3);
    ASSERT_EQ(t1.columns.size(), 3u);
    EXPECT_EQ(t1.columns[0].statistics.name, "C1");
    EXPECT_EQ(t1.columns[0].statistics.colno, 1u);
    EXPECT_EQ(t1.columns[0].statistics.typeName, "INTEGER");
    EXPECT_EQ(t1.columns[0].statistics.colcard, -100);
    EXPECT_EQ(t1.columns[0].statistics.scale, -2);
    EXPECT_EQ(t1.columns[0].statistics.high2key, "'ZZ'");
    EXPECT_EQ(t1.columns[0].statistics.subDelimitedLength, 9);
    ASSERT_EQ(t1.columns[0].distribution.size(), 2u);
    EXPECT_EQ(t1.columns[0].distribution[1].kind, 'Q');
    EXPECT_EQ(t1.columns[0].distribution[1].value, "twenty");
    EXPECT_EQ(t1.columns[0].distribution[1].count, -4);
    EXPECT_TRUE(t1.columns[1].distribution.empty()) << "a column without values";
    EXPECT_EQ(t1.columns[1].statistics.typeName, "INTEGER");
    // Without statistics: zeros and empty texts.
    EXPECT_EQ(t1.columns[2].statistics.name, "C3");
    EXPECT_EQ(t1.columns[2].statistics.colno, 3u);
    EXPECT_EQ(t1.columns[2].statistics.typeName, "");
    EXPECT_EQ(t1.columns[2].statistics.colcard, 0);
    // Indexes the plan does not use are carried all the same.
    ASSERT_EQ(t1.indexes.size(), 2u);
    // The blanks around " IX1A " are stripped.
    EXPECT_EQ(t1.indexes[0].indexName, "IX1A");
    EXPECT_EQ(t1.indexes[1].indexName, "IX1B");
    ASSERT_EQ(t1.indexes[0].firstPairs.size(), 3u);
    EXPECT_EQ(t1.indexes[0].firstPairs[2].second, std::int64_t{-6} << 40);
    EXPECT_TRUE(t1.indexes[1].firstPairs.empty());
    EXPECT_TRUE(t1.indexes[0].secondPairs.empty());
    EXPECT_EQ(t1.indexBytes, t1.indexes[0].recordSize + t1.indexes[1].recordSize);
    // Each curve pair adds 16 bytes, so three pairs make IX1A 48 bytes longer than IX1B.
    EXPECT_EQ(t1.indexes[1].recordSize + 48, t1.indexes[0].recordSize) << "three pairs";
    for (const qorplan::Index& x : t1.indexes) {
        EXPECT_EQ(x.indexCreator, "ADMIN");
        EXPECT_EQ(x.uniqueRule, 'U');
        EXPECT_EQ(x.a4, 4);
        EXPECT_EQ(x.a5, 5);
        EXPECT_EQ(x.a6, 6);
        EXPECT_EQ(x.a7, 7);
        EXPECT_EQ(x.a8, std::int64_t{1} << 36);
        EXPECT_EQ(x.a9, 9);
        EXPECT_EQ(x.a29, "29.5000000000");
        EXPECT_EQ(x.createTime, "2023-01-01-00.00.00.000000");
        EXPECT_EQ(x.convertedUnique, 'Y');
        EXPECT_EQ(x.a13, 13);
        EXPECT_EQ(x.a16, 16);
        EXPECT_EQ(x.a17to22[5], "22.5000000000");
        EXPECT_EQ(x.a25, 25);
        EXPECT_EQ(x.a26, -26);
        EXPECT_EQ(x.a28, "28.5000000000");
        EXPECT_TRUE(x.a33IsOne);
    }
    // The IX2 index node names its table T2 and its creator ADMIN, both stripped.
    ASSERT_TRUE(nodes[8].index.has_value());
    EXPECT_EQ(nodes[8].index->tableName, "T2");
    EXPECT_EQ(nodes[8].index->tableCreator, "ADMIN");
    ASSERT_EQ(nodes[9].table->indexes.size(), 1u);
    EXPECT_EQ(nodes[9].table->indexes[0].indexName, "IX2");

    // The global block.
    const qorplan::GlobalInfo& g = plan.global;
    // The header's machineClass is left at the builder's value here; the global-block test below
    // sets it explicitly.
    EXPECT_EQ(g.machineClass, "LINUX64BIT");
    EXPECT_EQ(g.queryDegree, "4");
    EXPECT_EQ(g.dbHeap, "2048");
    EXPECT_EQ(g.commSpeed, "1.5000000000");
    EXPECT_EQ(qorplan::parseNumber(g.commSpeed), 1.5);
    // SetUp cleared QOR_ENV_87, so the environment switch is 0.
    EXPECT_EQ(g.environmentSwitch, 0u);
    EXPECT_EQ(g.headerFlag, 0);
    ASSERT_EQ(g.tablespaces.size(), 1u);
    EXPECT_EQ(g.tablespaces[0].name, "DATASPACE1");
    EXPECT_EQ(g.tablespaces[0].flag, 'Y');
    EXPECT_EQ(g.tablespaces[0].integer1, 3);
    EXPECT_EQ(g.tablespaces[0].integer2, -4);
    EXPECT_EQ(g.tablespaces[0].value1, "0.5000000000");
    EXPECT_EQ(g.tablespaces[0].value2, "2.2500000000");
    ASSERT_EQ(g.functions.size(), 1u);
    EXPECT_EQ(g.functions[0].first, "MATHFN");
    EXPECT_EQ(g.functions[0].second, "ABS");
    EXPECT_EQ(g.functions[0].number, "42");
    EXPECT_EQ(g.functions[0].values,
              (std::array<std::string, 6>{"0.5000000000", "1.0000000000", "1.5000000000",
                                          "2.0000000000", "2.5000000000", "3.0000000000"}));
    EXPECT_EQ(g.functions[0].unsignedValue, "9");
    EXPECT_EQ(g.functions[0].flag, 1);
    ASSERT_EQ(g.bufferpools.size(), 1u);
    EXPECT_EQ(g.bufferpools[0].name, "DEFAULTPOOL1");
    EXPECT_EQ(g.bufferpools[0].second, "X");
    EXPECT_EQ(g.bufferpools[0].integer1, 1);
    EXPECT_EQ(g.bufferpools[0].integer2, -2);
    EXPECT_EQ(g.bufferpools[0].integer3, 3);
    // Record sizes from their layouts; the object records are counted twice,
    // the second time as zero fill at the end of the block.
    const std::size_t t = 25 + 2 * (10 + 12 + 12);
    const std::size_t f = 45 + 2 * (6 + 3 + 2 + 6 * 12 + 1);
    const std::size_t b = 24 + 2 * (12 + 1);
    // Texts count in units: the header holds LINUX64BIT, 4, 2048 and 1.5000000000, so 40 + 2 x 27
    // = 94; t = 25 + 2 x 34 = 93 for DATASPACE1 and two numbers, f = 45 + 2 x 84 = 213, b = 24 + 2
    // x 13 = 50; with the zero fill repeating the 356 object bytes the block is 94 + 712 = 806
    // bytes.
    EXPECT_EQ(raw.global.size(), 40 + 2 * (10 + 1 + 4 + 12) + 2 * (t + f + b));
    EXPECT_EQ(std::vector<std::uint8_t>(raw.global.end() - static_cast<long>(t + f + b),
                                        raw.global.end()),
              std::vector<std::uint8_t>(t + f + b, 0));
}

TEST_F(DecoderPlanRequest, ScanOfATableWithoutColumnsOrIndexes) {
    SnapshotBuilder b(snap::Order::Little);
    // Every field is zero except the lock-index shorts, set to -1.
    snap::operatorRecord(b, 0x01, 0,
                         b.values().i32(0).i16(-1).i16(-1).i64(0).u8(0).u8(0).u16(0).u16(0)
                             .i32(0).u32(0).u32(0).u32(0).u8(0).u8(0).u32(0).i16(-1).i16(-1)
                             .u32(0).u8(0).u32(0));
    snap::propertyGroup(b);
    tableRecords(b, 0x2010, {"EMPTY", "ADMIN", {}, {}});
    qorplan::Plan plan = decodedPlan(b.bytes());
    ASSERT_EQ(plan.nodes.size(), 2u);
    EXPECT_EQ(shape(plan.nodes[0]), "1 O TBSCAN 0 [2]");
    EXPECT_EQ(shape(plan.nodes[1]), "2 T EMPTY 1 []");
    ASSERT_TRUE(plan.nodes[1].table.has_value());
    const qorplan::TableDetails& t = *plan.nodes[1].table;
    EXPECT_EQ(t.columnBytes, 0u);
    EXPECT_EQ(t.indexBytes, 0u);
    EXPECT_TRUE(t.columns.empty());
    EXPECT_TRUE(t.indexes.empty());
    EXPECT_EQ(t.statistics.colcount, 0);
    // Lock indexes of -1 stay -1.
    EXPECT_EQ(plan.nodes[0].op->argument("a7")->integer, -1);
    EXPECT_EQ(plan.nodes[0].op->argument("a18")->integer, -1);
}

// A temporary result defined below a hash join and read again by a filter
// and a grouping: the shared node is listed once and sits in three child
// lists; its parent is the last operator that refers to it.
TEST_F(DecoderPlanRequest, SharedTemporaryResultEndToEnd) {
    SnapshotBuilder b(snap::Order::Little);
    snap::simpleOperator(b, 0x1B, 2);  // UNION
    snap::operatorRecord(b, 0x0A, 2,
                         b.values().u8(1).u16(500).u32(3000000000u).u32(1).u32(1).u32(6));
    snap::propertyGroup(b);
    // The 0x200D predicate fills a1 and the 0x200A predicate a2.
    predicate(b, 0x200D, 1, 0.5, "J");
    predicate(b, 0x200A, 2, 0.25, "R");
    snap::OperatorOptions definition;
    // Kind 0 with id1 7 makes this TEMP record the definition that the later tempReference(b, 7)
    // calls point back to.
    definition.kind = 0;
    definition.id1 = 7;
    snap::operatorRecord(b, 0x14, 1, b.values().u8(255).u8(2).u8(3).u32(1).u8(4).u32(5),
                         definition);
    snap::propertyGroup(b);
    column(b, 0x2008, 1, "C", "EMPTY");
    snap::operatorRecord(b, 0x01, 0,
                         b.values().i32(0).i16(-1).i16(-1).i64(0).u8(0).u8(0).u16(0).u16(0)
                             .i32(0).u32(0).u32(0).u32(0).u8(0).u8(0).u32(0).i16(-1).i16(-1)
                             .u32(0).u8(0).u32(0));
    snap::propertyGroup(b);
    tableRecords(b, 0x2010, {"EMPTY", "ADMIN", {}, {}});
    snap::operatorRecord(b, 0x04, 1, b.values().u32(1).u32(0));  // FILTER
    snap::propertyGroup(b);
    predicate(b, 0x200A, 3, 0.5, "F");
    // A reference puts the TEMP node in this operator's children instead of repeating its records.
    snap::tempReference(b, 7);
    // The key count of 1 reads back as a1=1, the leading value seen in the group-by reader case.
    snap::operatorRecord(b, 0x19, 1, b.values().u8(1).u8(2).u16(65535).u32(1).u32(1));  // GRPBY
    snap::propertyGroup(b);
    column(b, 0x2008, 4, "G", "EMPTY");
    snap::argumentRecord(b, 0x2011, snap::indexNameRecord(b, "GA", "GB"));
    snap::tempReference(b, 7);

    qorplan::Plan plan = decodedPlan(b.bytes());
    Strings shapes;
    for (const Node& n : plan.nodes) shapes.push_back(shape(n));
    EXPECT_EQ(shapes, (Strings{"1 O UNION  0 [2,7]", "2 O HSJOIN 1 [3,6]", "3 O TEMP   7 [4]",
                               "4 O TBSCAN 3 [5]", "5 T EMPTY 4 []", "6 O FILTER 2 [3]",
                               "7 O GRPBY  1 [3]"}));
    ASSERT_EQ(plan.nodes.size(), 7u);
    EXPECT_FALSE(plan.nodes[0].op->hasInputArguments);
    EXPECT_EQ(describeArguments(*plan.nodes[1].op),
              (Strings{"a3=1", "a5=500", "a4=3000000000", "a6=6", "a1=[1/0.5000000000/J]",
                       "a2=[2/0.2500000000/R]"}));
    EXPECT_EQ(describeArguments(*plan.nodes[2].op),
              (Strings{"a1=255", "a2=2", "a3=3", "a4=4", "a5=5", "a6=[ADMIN.EMPTY.C]"}));
    EXPECT_EQ(describeArguments(*plan.nodes[5].op),
              (Strings{"a1=[3/0.5000000000/F]", "a2=[]"}));
    EXPECT_EQ(describeArguments(*plan.nodes[6].op),
              (Strings{"a1=1", "a2=1", "a3=2", "a4=65535", "a5=[GA/GB]",
                       "a6=[4/ADMIN.EMPTY.G]"}));
}

// A plan without table spaces, functions or buffer pools: no object
// records, no zero fill.
TEST_F(DecoderPlanRequest, GlobalBlockWithoutStatementObjects) {
    SnapshotBuilder b(snap::Order::Big);
    b.header.machineClass = "AIX64";
    b.header.queryDegree = -1;
    b.header.dbHeap = 1200;
    b.header.commSpeed = 1.5;
    snap::simpleOperator(b, 0x1B, 0);
    Response raw;
    qorplan::Plan plan = decodedPlan(b.bytes(), &raw);
    // 40 + 2 x (5 + 2 + 4 + 12) = 86 bytes: the units of AIX64, -1, 1200 and 1.5000000000, with
    // nothing after them.
    EXPECT_EQ(raw.global.size(), 40u + 2 * (5 + 2 + 4 + 12));
    EXPECT_EQ(plan.global.machineClass, "AIX64");
    EXPECT_EQ(plan.global.queryDegree, "-1");
    EXPECT_EQ(qorplan::parseInteger(plan.global.queryDegree), -1);
    EXPECT_EQ(plan.global.dbHeap, "1200");
    EXPECT_EQ(plan.global.commSpeed, "1.5000000000");
    EXPECT_TRUE(plan.global.tablespaces.empty());
    EXPECT_TRUE(plan.global.functions.empty());
    EXPECT_TRUE(plan.global.bufferpools.empty());
    ASSERT_EQ(plan.nodes.size(), 1u);
    EXPECT_EQ(shape(plan.nodes[0]), "1 O UNION  0 []");
    EXPECT_FALSE(plan.nodes[0].op->hasInputArguments);
}

TEST_F(DecoderPlanRequest, EnvironmentSwitchAndHeaderFlag) {
    struct Case {
        const char* value;  // null: not set
        std::uint32_t headerLength;
        std::uint8_t flag;
        std::uint32_t expectedSwitch;
        std::int32_t expectedFlag;
    };
    // The switch is 1 for "yes", "YES" and "YESTERDAY" and 0 for "ye", "Yes" and when unset. With
    // header length 59 the flag byte reads with sign whatever the switch, 0x80 as -128 and 0xFF as
    // -1; with 58 there is no flag byte and it reads 0.
    const Case cases[] = {
        {"yes", 59, 0x80, 1, -128},      {"YESTERDAY", 59, 0x7F, 1, 127},
        {"ye", 59, 0xFF, 0, -1},         {"Yes", 59, 1, 0, 1},
        {nullptr, 59, 0, 0, 0},          {"YES", 58, 0x80, 1, 0},  // no flag byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " " +
                     std::to_string(c.headerLength));
        if (c.value != nullptr) {
            setenv("QOR_ENV_87", c.value, 1);
        } else {
            unsetenv("QOR_ENV_87");
        }
        SnapshotBuilder b(snap::Order::Little);
        b.header.headerLength = c.headerLength;
        b.header.flag = c.flag;
        snap::simpleOperator(b, 0x1B, 0);
        qorplan::Plan plan = decodedPlan(b.bytes());
        EXPECT_EQ(plan.global.environmentSwitch, c.expectedSwitch);
        EXPECT_EQ(plan.global.headerFlag, c.expectedFlag);
    }
}

// ---- Malformed real arrays ----------------------------------------------------------------

class DecoderMalformedPlans : public DecoderPlanRequest {
protected:
    void SetUp() override {
        DecoderPlanRequest::SetUp();
        // Every test here starts from the two arrays of the same realistic plan.
        raw_ = run(realisticPlan());
        ASSERT_EQ(raw_.rc, 0);
    }
    Response raw_;
};

TEST_F(DecoderMalformedPlans, EveryTruncationOfTheNodeArray) {
    expectEveryTruncationHandled(raw_.nodes);
}

TEST_F(DecoderMalformedPlans, EveryTruncationOfTheGlobalBlock) {
    // Every strict prefix of the global block is refused, the empty one included, and the output
    // keeps its marker.
    for (std::size_t cut = 0; cut < raw_.global.size(); ++cut) {
        std::vector<std::uint8_t> part(raw_.global.begin(),
                                       raw_.global.begin() + static_cast<long>(cut));
        qorplan::GlobalInfo g;
        g.machineClass = "untouched";
        DecodeResult r = qorplan::decodeGlobalInfo(part.data(), part.size(), g);
        ASSERT_FALSE(r.ok) << cut;
        EXPECT_EQ(r.error.rfind("global information block: ", 0), 0u) << r.error;
        EXPECT_EQ(g.machineClass, "untouched");
    }
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The request's arrays are little-endian even for a big-endian snapshot: bytes 31 00 00 00
    // read as 49.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
void setLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

TEST_F(DecoderMalformedPlans, WrongLengthFields) {
    std::vector<Node> nodes = decodeOk(raw_.nodes.data(), raw_.nodes.size());
    ASSERT_EQ(nodes.size(), 10u);
    struct Case {
        const char* label;
        bool globalBlock;
        std::size_t at;  // offset of the length field
        std::int64_t delta;
        std::string message;
    };
    // In the table record T1: its statistics follow the node part.
    const std::size_t t1 = nodes[4].offset;
    // T1's node part is the length word, type byte, id, parent, the name "T1" as 4 + 4 bytes and a
    // child count of 0; the statistics' length word follows it.
    const std::size_t statistics = t1 + 4 + 1 + 4 + 4 + 4 + 2 * 2 + 4;
    // Each block's length word counts only the bytes after it, so the next field starts 4 + length
    // further on.
    const std::size_t columnBytes = statistics + 4 + le32(raw_.nodes, statistics);
    const std::size_t firstColumn = columnBytes + 4;
    const std::size_t indexBytes = columnBytes + 4 + le32(raw_.nodes, columnBytes);
    const std::size_t firstIndex = indexBytes + 4;
    const Case cases[] = {
        {"first node record +1", false, 0, 1, "node record[0]: "},
        {"first node record -1", false, 0, -1, "node record[0] > "},
        {"table statistics -2", false, statistics, -2, "table statistics"},
        {"column bytes +4", false, columnBytes, 4, "columns"},
        {"column bytes -1", false, columnBytes, -1, "columns"},
        {"first column record +2", false, firstColumn, 2, "column[0]"},
        {"index bytes -16", false, indexBytes, -16, "indexes"},
        {"first index record +16", false, firstIndex, 16, "index[0]"},
        {"block byte count +1", true, 0, 1, "byte count"},
        {"block byte count -1", true, 0, -1, "byte count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> bytes = c.globalBlock ? raw_.global : raw_.nodes;
        // A negative delta wraps through the unsigned cast, which lands on the length minus the
        // delta here because every field changed is larger than the delta.
        setLe32(bytes, c.at, static_cast<std::uint32_t>(le32(bytes, c.at) + c.delta));
        DecodeResult r;
        if (c.globalBlock) {
            qorplan::GlobalInfo g;
            r = qorplan::decodeGlobalInfo(bytes.data(), bytes.size(), g);
        } else {
            std::vector<Node> out;
            r = qorplan::decodeNodes(bytes.data(), bytes.size(), out);
            // A rejected array leaves the empty output empty.
            EXPECT_TRUE(out.empty());
        }
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

// Fields whose values the layout restricts.
TEST_F(DecoderMalformedPlans, FieldValuesOutsideTheirRange) {
    std::vector<Node> nodes = decodeOk(raw_.nodes.data(), raw_.nodes.size());
    ASSERT_EQ(nodes.size(), 10u);
    auto textBytes = [](std::size_t characters) { return 4 + 2 * characters; };
    // The first index record of T1 ("IX1A" of "ADMIN").
    const qorplan::TableDetails& t1 = *nodes[4].table;
    // T1's record ends with its 4 closing bytes, and the index records, indexBytes long, sit right
    // before them.
    const std::size_t index = nodes[4].offset + nodes[4].recordSize - 4 - t1.indexBytes;
    // The empty text follows the index record's length word, the name IX1A and the creator ADMIN.
    const std::size_t emptyText = index + 4 + textBytes(4) + textBytes(5);
    // From the empty text's 4-byte length the sum steps over the fields up to the converted-unique
    // byte, among them two 26-unit times and one 13-unit number text.
    const std::size_t converted = emptyText + 4 + 2 * textBytes(26) + 4 + textBytes(13) + 8 + 4 +
                                  8 + 3 * 8 + 8 + 1 + 4;
    // The a33 word starts 9 bytes after the converted-unique byte.
    const std::size_t a33 = converted + 1 + 8;
    // The block: four texts, then the switch and the header flag.
    const std::size_t envSwitch = 4 + textBytes(10) + textBytes(1) + textBytes(4) + textBytes(12);
    // envSwitch is 4 + 24 + 6 + 12 + 28 = 74, the byte count and the units of LINUX64BIT, 4, 2048
    // and 1.5000000000; the flag word follows at 78.
    const std::size_t flag = envSwitch + 4;
    using B = std::vector<std::uint8_t>;
    struct Case {
        const char* label;
        bool globalBlock;
        std::size_t at;
        B before;  // what the plan put there
        B after;   // the damage
        std::string message;
    };
    // The header flag must be sign-extended in its word: 80 00 00 00 is refused, since -128 would
    // be 80 FF FF FF.
    const Case cases[] = {
        {"index: empty text not empty", false, emptyText, B{0, 0, 0, 0}, B{2, 0, 0, 0},
         "the empty text has length 2"},
        {"index: converted unique neither Y nor N", false, converted, B{'Y'}, B{'X'},
         "convertedUnique is byte 88"},
        {"index: a33 flag neither 0 nor 1", false, a33, B{1, 0, 0, 0}, B{2, 0, 0, 0},
         "a33 flag is 2"},
        {"block: switch neither 0 nor 1", true, envSwitch, B{0, 0, 0, 0}, B{2, 0, 0, 0},
         "environment switch is 2"},
        {"block: header flag not sign-extended", true, flag, B{0, 0, 0, 0}, B{0x80, 0, 0, 0},
         "header flag: 128 (0x00000080) is not a signed 8-bit value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> bytes = c.globalBlock ? raw_.global : raw_.nodes;
        const auto at = bytes.begin() + static_cast<long>(c.at);
        // The bytes at the computed offset must first hold what the plan put there, so a shifted
        // layout fails here and not as an unrelated decode error.
        ASSERT_EQ(B(at, at + static_cast<long>(c.before.size())), c.before);
        std::copy(c.after.begin(), c.after.end(), at);
        DecodeResult r;
        if (c.globalBlock) {
            qorplan::GlobalInfo g;
            r = qorplan::decodeGlobalInfo(bytes.data(), bytes.size(), g);
        } else {
            std::vector<Node> out;
            r = qorplan::decodeNodes(bytes.data(), bytes.size(), out);
        }
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_EQ(r.offset, c.at) << r.error;
    }
}

TEST_F(DecoderMalformedPlans, ZeroFillOfTheGlobalBlockMustBeZero) {
    std::vector<std::uint8_t> bytes = raw_.global;
    // Seven bytes from the end lie inside the 356 bytes of zero fill.
    bytes[bytes.size() - 7] = 1;
    qorplan::GlobalInfo g;
    DecodeResult r = qorplan::decodeGlobalInfo(bytes.data(), bytes.size(), g);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("zero fill"), std::string::npos) << r.error;
    EXPECT_EQ(r.offset, bytes.size() - 7);
}

// Any single damaged byte: decoded or rejected, never read out of bounds
// (run under AddressSanitizer).
TEST_F(DecoderMalformedPlans, EverySingleByteDamage) {
    for (std::vector<std::uint8_t>* array : {&raw_.nodes, &raw_.global}) {
        for (std::size_t at = 0; at < array->size(); ++at) {
            std::vector<std::uint8_t> bytes = *array;
            // XOR with 0xFF flips every bit of one byte, so over the loop each length, count, type
            // byte and text unit is damaged in turn.
            bytes[at] ^= 0xFF;
            DecodeResult r;
            if (array == &raw_.nodes) {
                std::vector<Node> out;
                r = qorplan::decodeNodes(bytes.data(), bytes.size(), out);
            } else {
                qorplan::GlobalInfo g;
                r = qorplan::decodeGlobalInfo(bytes.data(), bytes.size(), g);
            }
            // ok and an empty error must agree in every outcome, and the offset never passes the
            // end.
            ASSERT_EQ(r.ok, r.error.empty()) << at;
            ASSERT_LE(r.offset, bytes.size()) << at;
        }
    }
}

}  // namespace
