/*
 * Builds byte-exact snapshot streams for tests. Values collects tagged numbers and strings in one
 * chosen byte order and keeps a separate count of their packed widths. writeHeader turns such a
 * count into a record header's length word. SnapshotBuilder gathers interned string records and
 * body records as they are added, and bytes() lays out the file header, then the string records,
 * then the body. Indexes handed out by str() match string record positions because bytes() emits
 * those records in the order they were added, counting from 1. driverBuffer wraps the result with
 * a host-order length prefix and a trailing zero byte.
 */
#include "support/SnapshotBuilder.h"

#include <cstring>

namespace snap {

// Stores the integer 1 and inspects its lowest-addressed byte: that byte is 1 on a little-endian
// host and 0 on a big-endian one.
Order hostOrder() {
    const std::uint32_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? Order::Little : Order::Big;
}

Order otherOrder(Order o) { return o == Order::Little ? Order::Big : Order::Little; }

// Writes the tag byte, then the value's bytes, reversed when the writer's order differs from the
// host's. Example: u32(1) in a Big writer on a little-endian host gives 0x14 00 00 00 01. The size
// grows by 5 and packed() by 4, because the tag is never counted.
void Values::number(std::uint8_t tag, const void* value, std::size_t width) {
    bytes_.push_back(tag);
    const auto* p = static_cast<const unsigned char*>(value);
    // value is in host order; write it in the requested order.
    const bool reverse = order_ != hostOrder();
    for (std::size_t i = 0; i < width; ++i) bytes_.push_back(p[reverse ? width - 1 - i : i]);
    packed_ += static_cast<std::uint32_t>(width);
}

// Tags for numbers: never 0x4B, 0x8B or 0xCB.
Values& Values::u8(std::uint8_t v) { number(0x10, &v, 1); return *this; }
Values& Values::i8(std::int8_t v) { number(0x11, &v, 1); return *this; }
Values& Values::u16(std::uint16_t v) { number(0x12, &v, 2); return *this; }
Values& Values::i16(std::int16_t v) { number(0x13, &v, 2); return *this; }
Values& Values::u32(std::uint32_t v) { number(0x14, &v, 4); return *this; }
Values& Values::i32(std::int32_t v) { number(0x15, &v, 4); return *this; }
Values& Values::u64(std::uint64_t v) { number(0x16, &v, 8); return *this; }
Values& Values::i64(std::int64_t v) { number(0x17, &v, 8); return *this; }
Values& Values::f32(float v) { number(0x18, &v, 4); return *this; }
Values& Values::f64(double v) { number(0x19, &v, 8); return *this; }

Values& Values::str(std::string_view s) {
    // Chooses the narrowest tag whose length field holds the size: 255 characters still take
    // kTag1, 256 take kTag2, and 65536 take kTag4.
    std::uint8_t tag = s.size() <= 0xFF ? kTag1 : s.size() <= 0xFFFF ? kTag2 : kTag4;
    return str(s, tag);
}

// Writes the tag, then the length in the length field's width and byte order, then the characters
// unchanged. packed() counts the length field and the characters but not the tag: "T1" adds 4
// bytes and 3 packed.
Values& Values::str(std::string_view s, std::uint8_t tag) {
    bytes_.push_back(tag);
    const bool reverse = order_ != hostOrder();
    auto put = [&](const void* value, std::size_t width) {
        const auto* p = static_cast<const unsigned char*>(value);
        for (std::size_t i = 0; i < width; ++i) bytes_.push_back(p[reverse ? width - 1 - i : i]);
        packed_ += static_cast<std::uint32_t>(width);
    };
    if (tag == kTag1) {
        std::uint8_t l = static_cast<std::uint8_t>(s.size());
        put(&l, 1);
    } else if (tag == kTag2) {
        std::uint16_t l = static_cast<std::uint16_t>(s.size());
        put(&l, 2);
    } else if (tag == kTag4) {
        std::uint32_t l = static_cast<std::uint32_t>(s.size());
        put(&l, 4);
    } else {
        // With any other tag only the tag byte has been written, and nothing is counted as packed.
        return *this;
    }
    // The characters are copied as they are and never reversed, because byte order applies only to
    // the length field.
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    packed_ += static_cast<std::uint32_t>(s.size());
    return *this;
}

// Bytes go in unchanged and without a tag. All of them count as packed, so a hand-made body still
// sizes its header's length word.
Values& Values::raw(const std::vector<std::uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    packed_ += static_cast<std::uint32_t>(bytes.size());
    return *this;
}

// The other Values' bytes are copied as they stand. They are not re-encoded, so the caller keeps
// both in the same byte order.
Values& Values::append(const Values& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    packed_ += other.packed_;
    return *this;
}

void writeHeader(Values& out, const RecordHeader& h, std::uint32_t packedBody) {
    // Six tagged values: 2 + 2 + 3 + 5 + 5 + 5 = 22 bytes, of which 16 are packed. This is why the
    // default length word is 16 plus the packed body: a body of 9 packed bytes gets 25.
    out.u8(h.kind).u8(h.cls).u16(h.type).u32(h.lengthWord.value_or(16 + packedBody)).u32(h.id1).u32(h.id2);
}

SnapshotBuilder::SnapshotBuilder(Order order) : order_(order), body_(order) {}

std::uint32_t SnapshotBuilder::str(std::string_view s) {
    // The empty string needs no record and is always index 0, so no record is ever created for it.
    if (s.empty()) return 0;
    auto found = index_.find(std::string(s));
    if (found != index_.end()) return found->second;
    Values v(order_);
    v.str(s);
    stringRecords_.push_back(v);
    // Indexes count from 1: the first string added gets 1 and the second gets 2. A text seen
    // before returns its earlier index without adding a record.
    std::uint32_t index = static_cast<std::uint32_t>(stringRecords_.size());
    index_.emplace(std::string(s), index);
    return index;
}

// The record is not entered in the lookup map, so a later str() of the same text adds a second
// record with a new index.
std::uint32_t SnapshotBuilder::rawStringRecord(const Values& value) {
    stringRecords_.push_back(value);
    return static_cast<std::uint32_t>(stringRecords_.size());
}

void SnapshotBuilder::record(const RecordHeader& h, const Values& body) {
    // The header is sized from the body's packed count, not its byte count.
    writeHeader(body_, h, body.packed());
    body_.append(body);
    // These counts feed the file header's three counts unless the test overrides them.
    if (h.type == 0x2002) ++tablespaces_;
    if (h.type == 0x2003) ++functions_;
    if (h.type == 0x2016) ++bufferpools_;
}

void SnapshotBuilder::record(std::uint16_t type, const Values& body, std::uint32_t id1) {
    RecordHeader h;
    h.type = type;
    h.id1 = id1;
    record(h, body);
}

void SnapshotBuilder::rawBytes(const Values& v) { body_.append(v); }

std::vector<std::uint8_t> SnapshotBuilder::bytes() {
    // Interned first, so that the header can name them.
    std::uint32_t versionIndex = header.versionIndex ? *header.versionIndex : str(header.version);
    std::uint32_t machineIndex =
        header.machineClassIndex ? *header.machineClassIndex : str(header.machineClass);

    Values out(order_);
    // Byte-order marker: all one bits for a big-endian writer, else zero.
    std::uint32_t marker = header.marker.value_or(order_ == Order::Big ? 0xFFFFFFFFu : 0u);
    out.u32(marker);
    out.u32(header.headerLength);
    out.u32(0);
    out.u32(versionIndex);
    out.u16(header.codePage);
    out.u32(0);
    out.u32(0);
    out.i32(header.dbHeap);
    out.f64(header.commSpeed);
    out.u32(machineIndex);
    out.i32(header.queryDegree);
    out.u32(header.tablespaceCount.value_or(tablespaces_));
    out.u32(header.functionCount.value_or(functions_));
    out.u32(header.bufferpoolCount.value_or(bufferpools_));
    // The 14 fields above pack to 58 bytes, and the flag byte brings that to 59. Any other header
    // length leaves the flag out while still writing that length.
    if (header.headerLength == 59) out.u8(header.flag);

    // Each string record gets its own 0x2080 header, with a length word of 16 plus the string's
    // packed size.
    for (const Values& s : stringRecords_) {
        RecordHeader h;
        h.type = 0x2080;
        writeHeader(out, h, s.packed());
        out.append(s);
    }
    // Body records always follow all string records, however the calls were interleaved.
    out.append(body_);
    return out.bytes();
}

std::vector<char> driverBuffer(const std::vector<std::uint8_t>& snapshot) {
    // The buffer holds 4 length bytes, the snapshot and 1 spare byte. The vector starts zeroed, so
    // that last byte is 0. An empty snapshot gives 5 bytes with length 0.
    std::vector<char> buffer(snapshot.size() + 5, 0);
    std::uint32_t n = static_cast<std::uint32_t>(snapshot.size());
    // The length is copied in host order regardless of the snapshot's own order.
    std::memcpy(buffer.data(), &n, 4);
    if (!snapshot.empty()) std::memcpy(buffer.data() + 4, snapshot.data(), snapshot.size());
    return buffer;
}

std::vector<char> SnapshotBuilder::driverBuffer() { return snap::driverBuffer(bytes()); }

}  // namespace snap
