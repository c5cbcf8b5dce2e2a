// Value encoding of flat records: little-endian integers, UCS-2 texts with
// a length of twice the source bytes, numbers as "%.10f" text.
#include <gtest/gtest.h>

#include <cstdio>

#include <clocale>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "flat/QLData.h"
#include "support/Utf8CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A record of a given size whose contents a test writes by hand.
class Record : public QLData {
public:
    explicit Record(int size) : size_(size) {}
    int createFlatDetails() override {
        int position = 0;
        beginRecord(size_, position);
        if (fill_) fill_(*this, position);
        return length;
    }
    // Starts a record of `size` bytes and returns the position after its
    // length field.
    int begin() {
        int position = 0;
        beginRecord(size_, position);
        return position;
    }
    Bytes bytes(int from, int count) const {
        return Bytes(reinterpret_cast<const unsigned char*>(buffer) + from,
                     reinterpret_cast<const unsigned char*>(buffer) + from + count);
    }
    std::function<void(Record&, int&)> fill_;

private:
    int size_;
};

Bytes ucs2Field(std::uint32_t length, const Bytes& units) {
    Bytes b;
    b.reserve(4 + units.size());
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<unsigned char>(length >> shift));
    for (unsigned char unit : units) b.push_back(unit);
    return b;
}

// "0.5000000000" as UCS-2 units.
Bytes ucs2Of(const std::string& ascii) {
    Bytes b;
    for (char c : ascii) {
        b.push_back(0);
        b.push_back(static_cast<unsigned char>(c));
    }
    return b;
}

TEST(FlatData, IntegersAreLittleEndian) {
    struct Case {
        const char* name;
        std::function<void(Record&, int&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"u32 1", [](Record& r, int& p) { r.addData(1u, p); }, {1, 0, 0, 0}},
        {"i32 -2", [](Record& r, int& p) { r.addData(-2, p); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"u64", [](Record& r, int& p) { r.addData(0x0102030405060708ul, p); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"i64 -2", [](Record& r, int& p) { r.addData(-2l, p); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"char", [](Record& r, int& p) { r.addData('O', p); }, {0x4F}},
        {"unsigned char", [](Record& r, int& p) { r.addData(static_cast<unsigned char>(0xFE), p); },
         {0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r(4 + static_cast<int>(c.bytes.size()));
        int position = r.begin();
        c.write(r, position);
        EXPECT_EQ(position, r.getLength());
        EXPECT_EQ(r.bytes(4, static_cast<int>(c.bytes.size())), c.bytes);
    }
}

TEST(FlatData, TextForm) {
    struct Case {
        const char* name;
        const char* text;
        Bytes field;
    };
    const Case cases[] = {
        {"ascii", "abc", ucs2Field(6, {0, 0x61, 0, 0x62, 0, 0x63})},
        {"empty", "", ucs2Field(0, {})},
        {"null", nullptr, ucs2Field(0, {})},
        // Fewer converted bytes than 2n: trailing zero units.
        {"latin", "\xC3\xA9", ucs2Field(4, {0x00, 0xE9, 0, 0})},
        {"japanese", "\xE6\x97\xA5\xE6\x9C\xAC",
         ucs2Field(12, {0x65, 0xE5, 0x67, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Not UTF-8: the length stays, the units are all zero.
        {"invalid", "a\xFF", ucs2Field(4, {0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int size = static_cast<int>(c.field.size());
        EXPECT_EQ(QLData::textLen(c.text), size);

        // Into a record.
        Record r(4 + size);
        int position = r.begin();
        r.addData(c.text, position);
        EXPECT_EQ(position, 4 + size);
        EXPECT_EQ(r.bytes(4, size), c.field);

        // Into a caller's array that holds garbage: every byte of the field is
        // written, and nothing after it.
        std::vector<char> target(size + 4, '\x5A');
        position = 2;
        QLData::addData(c.text, target.data() + 0, position);
        EXPECT_EQ(position, 2 + size);
        EXPECT_EQ(Bytes(target.begin() + 2, target.begin() + 2 + size), c.field);
        EXPECT_EQ(target[size + 2], '\x5A');
        EXPECT_EQ(target[size + 3], '\x5A');
    }
}

TEST(FlatData, StringForms) {
    const Bytes abc = ucs2Field(6, {0, 0x61, 0, 0x62, 0, 0x63});
    const Bytes empty = ucs2Field(0, {});
    const DString text("abc");
    const DString none;
    struct Case {
        const char* name;
        std::function<void(Record&, int&)> write;
        int len;
        Bytes field;
    };
    const Case cases[] = {
        {"DString", [&](Record& r, int& p) { r.addData(text, p); }, QLData::textLen(text), abc},
        {"DString*", [&](Record& r, int& p) { r.addData(&text, p); }, QLData::textLen(&text), abc},
        {"null DString*", [](Record& r, int& p) { r.addData(static_cast<const DString*>(nullptr), p); },
         QLData::textLen(static_cast<const DString*>(nullptr)), empty},
        {"empty DString*", [&](Record& r, int& p) { r.addData(&none, p); }, QLData::textLen(&none),
         empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.len, static_cast<int>(c.field.size()));
        Record r(4 + static_cast<int>(c.field.size()));
        int position = r.begin();
        c.write(r, position);
        EXPECT_EQ(position, r.getLength());
        EXPECT_EQ(r.bytes(4, static_cast<int>(c.field.size())), c.field);
    }
}

TEST(FlatData, LongTextIsConvertedWhole) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += (i % 2 == 0) ? "x" : "\xC3\xA9";
    const int size = QLData::textLen(text.c_str());
    ASSERT_EQ(size, 4 + 2 * static_cast<int>(text.size()));
    Record r(4 + size);
    int position = r.begin();
    r.addData(text.c_str(), position);
    Bytes field = r.bytes(4, size);
    // 20000 characters of one unit each, then zero units up to 2n bytes.
    EXPECT_EQ(field[4 + 2 * 19998], 0x00);
    EXPECT_EQ(field[4 + 2 * 19998 + 1], 'x');
    EXPECT_EQ(field[4 + 2 * 19999], 0x00);
    EXPECT_EQ(field[4 + 2 * 19999 + 1], 0xE9);
    for (std::size_t i = 4 + 2 * 20000; i < field.size(); ++i) ASSERT_EQ(field[i], 0) << i;
}

TEST(FlatData, NumbersAreFixedTextWithTenDecimals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::string text;
    };
    const Case cases[] = {
        {0.5, "0.5000000000"},
        {-1.25, "-1.2500000000"},
        {0, "0.0000000000"},
        {static_cast<double>(0.1f), "0.1000000015"},  // a float is widened first
        {1e15, "1000000000000000.0000000000"},
        {nan, "nan"},
        {-nan, "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(qlFormatNumber(c.value).contents()), c.text);
        EXPECT_EQ(QLData::numberLen(c.value), static_cast<int>(c.text.size()));
    }

    // Huge values are formatted whole.
    std::string huge = qlFormatNumber(1e300).contents();
    EXPECT_EQ(huge.size(), 301u + 11u);
    EXPECT_EQ(huge.substr(0, 4), "1000");
    EXPECT_EQ(huge.substr(huge.size() - 11), ".0000000000");
    EXPECT_EQ(QLData::numberLen(-std::numeric_limits<double>::max()), 1 + 309 + 11);
}

TEST(FlatData, NumbersRoundAsPrintfDoesAndIgnoreTheLocale) {
    // Values where the eleventh digit decides the rounding, tiny and large
    // magnitudes, and negative zero: the text is printf's "%.10f" in the C
    // locale.
    const double values[] = {0.00000000005, 0.00000000015, 2.5e-11, -4.99999999995e-11,
                             1.0 / 3.0,     2.0 / 3.0,     123456.78901234567,
                             -0.0,          1e-300,        6.02214076e23,
                             static_cast<double>(3.14159274f), 999999999.99999999995};
    for (double v : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.10f", v);
        EXPECT_EQ(std::string(qlFormatNumber(v).contents()), expected) << v;
    }
    // A process locale with a decimal comma does not change the text.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_STREQ(qlFormatNumber(1.5).contents(), "1.5000000000");
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(FlatData, NumberIsWrittenAsText) {
    const Bytes expected = ucs2Field(24, ucs2Of("0.5000000000"));
    Record r(4 + 28);
    int position = r.begin();
    r.addNumber(0.5f, position);
    EXPECT_EQ(position, 32);
    EXPECT_EQ(r.bytes(4, 28), expected);

    std::vector<char> target(28, '\x5A');
    position = 0;
    QLData::addNumber(0.5, target.data(), position);
    EXPECT_EQ(position, 28);
    EXPECT_EQ(Bytes(target.begin(), target.end()), expected);
}

TEST(FlatData, AppendData) {
    Record r(4 + 3);
    int position = r.begin();
    r.appendData(nullptr, position, 3);  // nothing at all
    EXPECT_EQ(position, 4);
    r.appendData("xyz", position, 3);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(r.bytes(4, 3), (Bytes{'x', 'y', 'z'}));
}

TEST(FlatData, RecordStartsWithTheCountOfBytesThatFollowAndIsRebuiltInPlace) {
    Record r(4 + 4 + 10);
    r.fill_ = [](Record& self, int& p) {
        self.addData(7u, p);
        self.addData("abc", p);
    };
    const int len = r.createFlatDetails();
    ASSERT_EQ(len, 18);
    ASSERT_EQ(r.getLength(), 18);
    Bytes first = r.bytes(0, len);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{14, 0, 0, 0}));
    EXPECT_EQ(Bytes(first.begin() + 4, first.begin() + 8), (Bytes{7, 0, 0, 0}));

    EXPECT_EQ(r.createFlatDetails(), len);  // the first buffer is released (leak check)
    EXPECT_EQ(r.bytes(0, len), first);
}

// A writer that was sized too small must not write past the record.
TEST(FlatData, WritesOutsideTheRecordAreDropped) {
    Record r(4 + 4);
    int position = r.begin();
    r.addData(1u, position);
    r.addData(2u, position);             // no room left
    r.addData("abc", position);          // no room left
    r.appendData("xyz", position, 3);    // no room left
    EXPECT_EQ(position, 4 + 4 + 4 + 10 + 3);  // the layout still advances
    EXPECT_EQ(r.bytes(0, 8), (Bytes{4, 0, 0, 0, 1, 0, 0, 0}));

    int negative = -4;
    r.addData(3u, negative);
    EXPECT_EQ(r.bytes(0, 8), (Bytes{4, 0, 0, 0, 1, 0, 0, 0}));
}

// ---- One description per record ----------------------------------------------------

Bytes bytesOf(const QLData& record, int from, int count) {
    const auto* p = reinterpret_cast<const unsigned char*>(record.getBuffer());
    return Bytes(p + from, p + from + count);
}

// A record described once, by a field list the test supplies, and a second
// record that carries it whole.
class Described : public QLData {
public:
    explicit Described(std::function<void(qlflat::FieldCounter&)> count,
                       std::function<void(qlflat::FieldWriter&)> write)
        : count_(std::move(count)), write_(std::move(write)) {}
    int createFlatDetails() override {
        return buildRecord([this](auto& s) {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, qlflat::FieldCounter>) {
                count_(s);
            } else {
                write_(s);
            }
        });
    }

private:
    std::function<void(qlflat::FieldCounter&)> count_;
    std::function<void(qlflat::FieldWriter&)> write_;
};

class Carrier : public QLData {
public:
    explicit Carrier(QLData& carried) : carried_(carried) {}
    int createFlatDetails() override {
        return buildRecord([this](auto& s) {
            s.u32(7);
            s.record(carried_);
        });
    }

private:
    QLData& carried_;
};

TEST(FlatRecordSizes, OneDescriptionGivesTheSizeAndTheBytes) {
    auto fields = [](auto& s) {
        s.u32(7);
        s.text("abc");
        s.opt(nullptr);
        s.number(0.5);
        s.zeros(2);
    };
    Described record(fields, fields);
    const Bytes expected = [] {
        Bytes b = {7, 0, 0, 0};
        const Bytes abc = ucs2Field(6, ucs2Of("abc"));
        b.insert(b.end(), abc.begin(), abc.end());
        b.insert(b.end(), {0, 0, 0, 0});
        const Bytes half = ucs2Field(24, ucs2Of("0.5000000000"));
        b.insert(b.end(), half.begin(), half.end());
        b.insert(b.end(), {0, 0});
        return b;
    }();
    const int total = record.createFlatDetails();
    ASSERT_EQ(total, 4 + static_cast<int>(expected.size()));
    EXPECT_FALSE(record.recordFailed());
    EXPECT_EQ(bytesOf(record, 0, 4), (Bytes{static_cast<unsigned char>(total - 4), 0, 0, 0}));
    EXPECT_EQ(bytesOf(record, 4, total - 4), expected);

    Carrier carrier(record);
    ASSERT_EQ(carrier.createFlatDetails(), 8 + total);
    EXPECT_EQ(bytesOf(carrier, 8, total), bytesOf(record, 0, total));
}

// A record whose description writes another length than it counted: the
// process stops in debug and sanitizer builds; a release build fails the
// record, which then has no buffer.
TEST(FlatRecordSizesDeathTest, WrittenLengthOtherThanCountedFailsTheRecord) {
    Described record([](auto& s) { s.u32(1); },
                     [](auto& s) {
                         s.u32(1);
                         s.u32(2);
                     });
    if constexpr (qlflat::kStrictRecordSizes) {
        EXPECT_DEATH(record.createFlatDetails(), "counted 8 bytes, wrote 12");
    } else {
        EXPECT_EQ(record.createFlatDetails(), 0);
        EXPECT_TRUE(record.recordFailed());
        EXPECT_EQ(record.getBuffer(), nullptr);
        EXPECT_EQ(record.getLength(), 0);
    }
}

// A record that carries one whose buffer could not be had, or that failed,
// fails too instead of leaving it out.
TEST(FlatRecordSizes, ARecordCarryingAFailedOneFails) {
    Described unbuilt([](auto& s) { s.u32(1); }, [](auto& s) { s.u32(1); });
    Carrier carrier(unbuilt);
    EXPECT_EQ(carrier.createFlatDetails(), 0);
    EXPECT_TRUE(carrier.recordFailed());
    EXPECT_EQ(carrier.getBuffer(), nullptr);

    ASSERT_EQ(unbuilt.createFlatDetails(), 8);
    EXPECT_EQ(carrier.createFlatDetails(), 16);
    EXPECT_FALSE(carrier.recordFailed());
}

}  // namespace
