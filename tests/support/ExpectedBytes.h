// Expected bytes of a flat record, built from its documented encoding:
// little-endian integers, texts as a length 2n and n UCS-2 units (high byte
// first), numbers as "%.10f" text, sub-records as their length - 4 and their
// fields. Tests compare what a writer produced with what this builds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace snap {

class Expect {
public:
    using Bytes = std::vector<unsigned char>;

    Expect& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b_.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    Expect& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Expect& i64(std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            b_.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i)));
        }
        return *this;
    }
    // An ASCII text.
    Expect& text(std::string_view ascii) {
        u32(static_cast<std::uint32_t>(2 * ascii.size()));
        for (char c : ascii) {
            b_.push_back(0);
            b_.push_back(static_cast<unsigned char>(c));
        }
        return *this;
    }
    Expect& number(double v) {
        char formatted[400];
        std::snprintf(formatted, sizeof formatted, "%.10f", v);
        return text(formatted);
    }
    Expect& append(const Bytes& bytes) {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A sub-record: its length - 4, then its fields.
    Expect& sub(const Expect& body) {
        u32(static_cast<std::uint32_t>(body.b_.size()));
        return append(body.b_);
    }
    Expect& predicate(std::int32_t number, double selectivity, std::string_view text) {
        return sub(Expect().i32(number).number(selectivity).text(text));
    }
    Expect& orderColumn(std::int32_t number, std::string_view name, std::string_view direction) {
        return sub(Expect().i32(number).text(name).text(direction));
    }
    Expect& dependency(std::string_view text1, std::string_view text2) {
        return sub(Expect().text(text1).text(text2));
    }
    Expect& keyColumn(std::int32_t number, std::string_view name) {
        return sub(Expect().i32(number).text(name));
    }

    const Bytes& bytes() const { return b_; }
    // The bytes behind their 4-byte length.
    Bytes withLength() const {
        Expect e;
        e.u32(static_cast<std::uint32_t>(b_.size()));
        e.append(b_);
        return e.b_;
    }

private:
    Bytes b_;
};

}  // namespace snap
