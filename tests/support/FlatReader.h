// Reads a flat record the way the viewer does: little-endian integers,
// texts as a length 2n and n UCS-2 units (high byte first), sub-records as
// their length - 4 and their fields. A read that would leave the record
// reads nothing, returns zero or empty, and marks the reader overrun.
//
//   snap::FlatReader r(node.getBuffer(), node.getLength());
//   EXPECT_EQ(r.u32(), total - 4);
//   r.nodePart();
//   r.subRecord();  // cost
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace snap {

class FlatReader {
public:
    using Bytes = std::vector<unsigned char>;
    using Strings = std::vector<std::string>;

    FlatReader(const char* data, int size, int position = 0)
        : data_(reinterpret_cast<const unsigned char*>(data)), size_(size), pos_(position) {}

    std::uint32_t u32() {
        if (!take(4)) return 0;
        const unsigned char* p = data_ + pos_ - 4;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() {
        if (!take(8)) return 0;
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | data_[pos_ - 8 + i];
        return static_cast<std::int64_t>(v);
    }
    unsigned char byte() { return take(1) ? data_[pos_ - 1] : 0; }

    // A text; a unit beyond ASCII reads as '?'.
    std::string text() {
        const std::uint32_t len = u32();
        if (len % 2 != 0 || !take(static_cast<int>(len))) {
            overrun_ = true;
            return {};
        }
        std::string out;
        for (std::uint32_t i = 0; i < len; i += 2) {
            const unsigned char high = data_[pos_ - len + i];
            const unsigned char low = data_[pos_ - len + i + 1];
            out.push_back(high == 0 ? static_cast<char>(low) : '?');
        }
        return out;
    }

    // The next n bytes.
    Bytes bytes(int n) {
        if (!take(n)) return {};
        return Bytes(data_ + pos_ - n, data_ + pos_);
    }
    // The bytes from here up to position end; the reader then stands there.
    Bytes rest(int end) {
        Bytes out;
        if (pos_ <= end && end <= size_) out.assign(data_ + pos_, data_ + end);
        pos_ = end;
        return out;
    }
    void skip(int n) { take(n); }

    // Steps over a sub-record by its length field; returns its full size
    // (the length field included), or 0 when it overruns the record.
    int subRecord() {
        const std::uint32_t len = u32();
        if (!take(static_cast<int>(len))) return 0;
        return static_cast<int>(len) + 4;
    }
    // Steps over a sub-record by its length field; returns that field.
    std::uint32_t subRecordLength() {
        const std::uint32_t len = u32();
        take(static_cast<int>(len));
        return len;
    }

    // The node part that starts every node record, after the record length:
    // type, id, parent, name, children.
    void nodePart() {
        byte();
        u32();   // node id
        u32();   // parent
        text();  // name
        skip(static_cast<int>(4 * u32()));
    }

    // NAMES: a count and one text per name.
    Strings names() {
        Strings out;
        for (std::uint32_t n = u32(); n > 0 && !overrun_; --n) out.push_back(text());
        return out;
    }
    // LIST of predicate sub-records, each as "number text".
    Strings predicates() {
        Strings out;
        for (std::uint32_t n = u32(); n > 0 && !overrun_; --n) {
            u32();  // length
            const std::int32_t number = i32();
            text();  // selectivity
            out.push_back(std::to_string(number) + " " + text());
        }
        return out;
    }
    // LIST of start/stop key sub-records, each as
    // "number|text1|value2|selectivity|text2|text3|text4".
    Strings keys() {
        Strings out;
        for (std::uint32_t n = u32(); n > 0 && !overrun_; --n) {
            u32();  // length
            std::string k = std::to_string(i32());
            k += "|" + text();
            k += "|" + std::to_string(i32());
            k += "|" + text();
            k += "|" + text();
            k += "|" + text();
            k += "|" + text();
            out.push_back(k);
        }
        return out;
    }

    int position() const { return pos_; }
    bool overrun() const { return overrun_; }

private:
    bool take(int n) {
        if (n < 0 || pos_ > size_ - n) {
            overrun_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }

    const unsigned char* data_;
    int size_;
    int pos_;
    bool overrun_ = false;
};

}  // namespace snap
