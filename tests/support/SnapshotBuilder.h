// Writes snapshot bytes for tests, so that a test describes a plan in a few
// lines instead of a hex dump.
//
//   snap::SnapshotBuilder b(snap::Order::Big);
//   b.header.version = "09.07.0";
//   snap::Values body(b.order());
//   body.u32(b.str("T1")).f64(12.5);
//   b.record(0x2010, body);          // class 3, kind 0, length word 16 + packed
//   std::vector<char> buffer = b.driverBuffer();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace snap {

enum class Order { Little, Big };

Order hostOrder();
Order otherOrder(Order o);

// Tag bytes of strings.
inline constexpr std::uint8_t kTag1 = 0x4B;  // 1-byte length
inline constexpr std::uint8_t kTag2 = 0x8B;  // 2-byte length
inline constexpr std::uint8_t kTag4 = 0xCB;  // 4-byte length

// Tagged values in one byte order. Numbers get a tag byte that is never a
// string tag. packed() counts the value widths without tags, which is what
// record length words count.
class Values {
public:
    explicit Values(Order order) : order_(order) {}

    Values& u8(std::uint8_t v);
    Values& i8(std::int8_t v);
    Values& u16(std::uint16_t v);
    Values& i16(std::int16_t v);
    Values& u32(std::uint32_t v);
    Values& i32(std::int32_t v);
    Values& u64(std::uint64_t v);
    Values& i64(std::int64_t v);
    Values& f32(float v);
    Values& f64(double v);
    // A string with the narrowest tag its length allows.
    Values& str(std::string_view s);
    // A string with the given tag; a tag that is none of the three writes
    // the tag byte alone (a corrupt string).
    Values& str(std::string_view s, std::uint8_t tag);
    // Raw bytes, counted as packed bytes too.
    Values& raw(const std::vector<std::uint8_t>& bytes);
    Values& append(const Values& other);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint32_t packed() const { return packed_; }
    std::size_t size() const { return bytes_.size(); }
    Order order() const { return order_; }

private:
    void number(std::uint8_t tag, const void* value, std::size_t width);
    Order order_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t packed_ = 0;
};

// One record header: kind, class, type, length word, two identifier words.
struct RecordHeader {
    std::uint8_t kind = 0;
    std::uint8_t cls = 3;
    std::uint16_t type = 0;
    std::optional<std::uint32_t> lengthWord;  // default: 16 + packed body
    std::uint32_t id1 = 0;
    std::uint32_t id2 = 0;
};

// Appends a header (22 bytes) for a body of `packedBody` packed bytes.
void writeHeader(Values& out, const RecordHeader& h, std::uint32_t packedBody);

class SnapshotBuilder {
public:
    explicit SnapshotBuilder(Order order = hostOrder());

    struct Header {
        std::optional<std::uint32_t> marker;  // default: from the byte order
        std::uint32_t headerLength = 59;      // 59 carries the trailing flag byte
        std::string version = "09.07.0";
        std::int32_t dbHeap = 1200;
        double commSpeed = 100.0;
        std::string machineClass = "LINUX64BIT";
        std::int32_t queryDegree = 1;
        // Counts of table-space, function and buffer-pool records; default:
        // the number of records of types 0x2002, 0x2003 and 0x2016 added.
        std::optional<std::uint32_t> tablespaceCount, functionCount, bufferpoolCount;
        std::uint8_t flag = 0;
        std::uint16_t codePage = 1208;
        // Overrides the string indexes (for out-of-range tests).
        std::optional<std::uint32_t> versionIndex, machineClassIndex;
    };
    Header header;

    Order order() const { return order_; }
    Values values() const { return Values(order_); }

    // Index of a string record holding s (added on first use; index 0 is
    // the empty string and needs no record).
    std::uint32_t str(std::string_view s);
    // A string record whose value is written as given (for corrupt tags and
    // forced widths); returns its index.
    std::uint32_t rawStringRecord(const Values& value);

    // Appends a record after the strings: header then body.
    void record(const RecordHeader& h, const Values& body);
    void record(std::uint16_t type, const Values& body, std::uint32_t id1 = 0);
    // Appends bytes as they are (a hand-made header, a truncated record, ...).
    void rawBytes(const Values& v);

    // The snapshot bytes.
    std::vector<std::uint8_t> bytes();
    // The buffer the driver builds: the length as 4 bytes in host order,
    // the snapshot bytes, one spare zero byte.
    std::vector<char> driverBuffer();

private:
    Order order_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<Values> stringRecords_;
    Values body_;
    std::uint32_t tablespaces_ = 0, functions_ = 0, bufferpools_ = 0;
};

// The driver buffer for arbitrary snapshot bytes.
std::vector<char> driverBuffer(const std::vector<std::uint8_t>& snapshot);

}  // namespace snap
