// Checks of one operator reader over a record written with the snapshot
// builder: the reader's input count, name and cost, where the stream stands
// afterwards, and the input-arguments bytes of the operator's flat record
// against the bytes built from their documented encoding.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/Operator.h"
#include "stream/FramingRecords.h"
#include "support/ExpectedBytes.h"
#include "support/OperatorSnapshots.h"

namespace snap::readers {

using Bytes = Expect::Bytes;

// The input-arguments sub-record of an operator's flat record: the bytes
// before the record's four closing zero bytes.
inline Bytes inputArguments(Operator& op) {
    const int total = op.createFlatDetails();
    const int length = op.getInputArgsLength();
    if (total < length + 4 || length < 4) return {};
    const char* end = op.getBuffer() + total - 4;
    return Bytes(end - length, end);
}

// ---- Writing records ------------------------------------------------------------------

inline void predicate(snap::SnapshotBuilder& b, std::uint16_t type, std::uint32_t number,
                      double selectivity, const std::string& text) {
    snap::argumentRecord(b, type, snap::predicateRecord(b, number, selectivity, text));
}

inline void column(snap::SnapshotBuilder& b, std::uint16_t type, const snap::ColumnSpec& c) {
    snap::argumentRecord(b, type, snap::columnRecord(b, c));
}

inline void dependency(snap::SnapshotBuilder& b, const std::string& first,
                       const std::string& second) {
    snap::argumentRecord(b, 0x2011, snap::indexNameRecord(b, first, second));
}

// The record that follows the operator in the stream: its first input.
inline constexpr std::uint16_t kNextOperator = 0x1B;
inline void nextOperator(snap::SnapshotBuilder& b) { snap::simpleOperator(b, kNextOperator, 0); }

using Reader = void (*)(QLStream&, Operator**, unsigned int*, int, jdbcCorvaneAnchor&);

// One case: a reader, the record it reads, and what it must build. A family
// of readers names its usual input count as DefaultInputs.
template <std::uint32_t DefaultInputs>
struct ReaderCase {
    const char* name;
    Reader reader;
    // Writes the operator's record (header, fixed arguments, property
    // group, argument records) and whatever follows it.
    std::function<void(snap::SnapshotBuilder&)> write;
    // The input arguments after their length field; unset: the record is
    // corrupt and no operator is built.
    std::function<Expect()> arguments;
    const char* typeName = "";
    std::uint32_t inputs = DefaultInputs;
};

// Reads the operator's record header, runs the reader with the header's
// length word, and checks the result.
template <std::uint32_t DefaultInputs>
void checkReader(const ReaderCase<DefaultInputs>& c, snap::Order order) {
    SCOPED_TRACE(c.name);
    snap::SnapshotBuilder b(order);
    b.header.version = "09.07.0";
    c.write(b);
    snap::OperatorStream run(b);
    QLStream& in = *run.in;
    ASSERT_FALSE(run.anchor.hasError());

    sqlnx_rec_header h;
    ASSERT_TRUE(readRecordHeader(in, h));
    Operator* raw = nullptr;
    unsigned int inputs = 0;
    c.reader(in, &raw, &inputs, static_cast<int>(h.length), run.anchor);
    std::unique_ptr<Operator> op(raw);

    if (!c.arguments) {
        EXPECT_EQ(op, nullptr);
        EXPECT_STREQ(run.anchor.text(), kSnapshotCorrupted);
        return;
    }
    ASSERT_NE(op, nullptr) << run.anchor.text();
    EXPECT_FALSE(run.anchor.hasError()) << run.anchor.text();
    EXPECT_EQ(inputs, c.inputs);
    EXPECT_EQ(op->getXnumChildren(), c.inputs);
    EXPECT_EQ(std::string(op->getName().contents(), op->getName().length()), c.typeName);
    ASSERT_NE(op->getProperty(), nullptr);
    EXPECT_EQ(op->getCost(), op->getProperty()->getCost());
    EXPECT_EQ(op->getCost()->getTotalCostValue(), 100.0f);  // the property group's s1

    // The reader stops right after its last argument record: the next
    // record header is the first input's.
    sqlnx_rec_header next;
    ASSERT_TRUE(readRecordHeader(in, next));
    EXPECT_EQ(next.type, kNextOperator);

    Expect expected;
    expected.sub(c.arguments());
    EXPECT_EQ(inputArguments(*op), expected.bytes());
}

}  // namespace snap::readers
