// Flat record buffer and the primitives that encode one value into it.
#include "flat/QLData.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "entry/CVSServer.h"

namespace {

// Longest text written in text form; a longer one is written as an empty
// text (length 0) by the writers and measured the same way by textLen, so
// records stay well formed and their sizes cannot overflow.
constexpr std::size_t kMaxTextBytes = std::size_t{1} << 26;

// "%.10f" of the largest double has 309 integer digits; with sign, point,
// ten decimals and the terminator it needs 322 bytes.
constexpr std::size_t kNumberBufferSize = 384;

std::size_t textBytes(const char* text) {
    if (text == nullptr) return 0;
    std::size_t n = std::strlen(text);
    return n > kMaxTextBytes ? 0 : n;
}

std::int64_t fieldLen(std::size_t n) { return 4 + 2 * static_cast<std::int64_t>(n); }

void writeU32LittleEndian(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v & 0xFFu);
    p[1] = static_cast<char>((v >> 8) & 0xFFu);
    p[2] = static_cast<char>((v >> 16) & 0xFFu);
    p[3] = static_cast<char>((v >> 24) & 0xFFu);
}

void writeU64LittleEndian(char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// Text form at target + position: a little-endian length 2n, then 2n bytes
// holding the UCS-2 units (most significant byte first) followed by zero
// units when the conversion yields fewer bytes, or all zero when it fails.
// The conversion writes straight into the record: it puts its own
// big-endian length where ours goes and its units right after it, within
// the 4 + 2n bytes of the field, and our length is written over its one.
void writeTextForm(char* target, int& position, const char* text, std::size_t n) {
    const std::size_t room = 2 * n;
    char* field = target + position;
    char* units = field + 4;
    std::size_t produced = 0;
    if (n > 0) {
        int at = position;
        int counter = 0;
        jdbcPutStringWithConvertToUCS2(target, const_cast<char*>(text), static_cast<int>(n), &at,
                                       &counter);
        if (counter >= 4) {
            produced = static_cast<std::size_t>(counter - 4);
            if (produced > room) produced = room;
        }
    }
    std::memset(units + produced, 0, room - produced);
    writeU32LittleEndian(field, static_cast<std::uint32_t>(room));
    position += static_cast<int>(fieldLen(n));
}

// "%.10f" of value into out; NaN and infinities as "nan", "inf", "-inf".
// Returns the text's length.
std::size_t formatNumber(double value, char (&out)[kNumberBufferSize]) {
    const char* special = nullptr;
    if (std::isnan(value)) special = "nan";
    else if (std::isinf(value)) special = value < 0 ? "-inf" : "inf";
    if (special != nullptr) {
        std::size_t n = std::strlen(special);
        std::memcpy(out, special, n + 1);
        return n;
    }
    // Fixed notation with ten digits after the point, exactly as "%.10f"
    // prints in the "C" locale, whatever the process locale is.
    std::to_chars_result r =
        std::to_chars(out, out + sizeof out - 1, value, std::chars_format::fixed, 10);
    if (r.ec != std::errc()) {
        out[0] = '\0';
        return 0;
    }
    *r.ptr = '\0';
    return static_cast<std::size_t>(r.ptr - out);
}

}  // namespace

QLData::~QLData() { releaseBuffer(); }

void QLData::releaseBuffer() {
    delete[] buffer;
    buffer = nullptr;
    length = 0;
}

void QLData::beginRecord(int total, int& position) {
    releaseBuffer();
    if (total < 4) total = 4;
    buffer = new (std::nothrow) char[static_cast<std::size_t>(total)]();
    length = buffer != nullptr ? total : 0;
    position = 0;
    addData(static_cast<unsigned int>(total - 4), position);
}

// ---- Writers into this object's buffer -------------------------------------
// Each checks that its bytes lie inside the record: one that does not fit
// writes nothing but still advances the position (FieldWriter).

void QLData::addData(unsigned int value, int& position) {
    writeAt(position, [&](qlflat::FieldWriter& out) { out.u32(value); });
}

void QLData::addData(int value, int& position) {
    addData(static_cast<unsigned int>(value), position);
}

void QLData::addData(unsigned long value, int& position) {
    writeAt(position, [&](qlflat::FieldWriter& out) { out.i64(static_cast<std::int64_t>(value)); });
}

void QLData::addData(long value, int& position) {
    addData(static_cast<unsigned long>(value), position);
}

void QLData::addData(char value, int& position) {
    writeAt(position,
            [&](qlflat::FieldWriter& out) { out.byte(static_cast<unsigned char>(value)); });
}

void QLData::addData(unsigned char value, int& position) {
    addData(static_cast<char>(value), position);
}

void QLData::addData(const char* text, int& position) {
    writeAt(position, [&](qlflat::FieldWriter& out) { out.text(text); });
}

void QLData::addData(const DString& text, int& position) { addData(text.contents(), position); }

void QLData::addData(const DString* text, int& position) {
    writeAt(position, [&](qlflat::FieldWriter& out) { out.opt(text); });
}

void QLData::appendData(const char* source, int& position, unsigned int count) {
    writeAt(position, [&](qlflat::FieldWriter& out) { out.raw(source, count); });
}

void QLData::addNumber(double value, int& position) {
    writeAt(position, [&](qlflat::FieldWriter& out) { out.number(value); });
}

// ---- Writers into a caller's array -----------------------------------------

void QLData::addData(unsigned int value, char* target, int& position) {
    writeU32LittleEndian(target + position, value);
    position += 4;
}

void QLData::addData(const char* text, char* target, int& position) {
    writeTextForm(target, position, text, textBytes(text));
}

void QLData::addNumber(double value, char* target, int& position) {
    char text[kNumberBufferSize];
    formatNumber(value, text);
    addData(static_cast<const char*>(text), target, position);
}

// ---- Sizes -------------------------------------------------------------------

int QLData::textLen(const char* text) { return static_cast<int>(fieldLen(textBytes(text))); }

int QLData::textLen(const DString& text) { return textLen(text.contents()); }

int QLData::textLen(const DString* text) { return text == nullptr ? 4 : textLen(text->contents()); }

int QLData::numberLen(double value) { return qlflat::numberTextLen(value); }

DString qlFormatNumber(double value) {
    char text[kNumberBufferSize];
    formatNumber(value, text);
    return DString(text);
}

// ---- Field descriptions ------------------------------------------------------

namespace qlflat {

std::int64_t textFieldLen(const char* text) { return fieldLen(textBytes(text)); }

int numberTextLen(double value) {
    char text[kNumberBufferSize];
    return static_cast<int>(formatNumber(value, text));
}

void recordSizeMismatch(const std::type_info& type, const char* what, std::int64_t counted,
                        std::int64_t written) {
    if (!kStrictRecordSizes) return;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::fprintf(stderr,
                 "qorexplain: flat %s of %s: counted %lld bytes, wrote %lld: its size and its "
                 "bytes disagree\n",
                 what, status == 0 && name ? name.get() : type.name(),
                 static_cast<long long>(counted), static_cast<long long>(written));
    std::abort();
}

void FieldCounter::record(const QLData& built) {
    if (built.recordFailed() || built.getBuffer() == nullptr) fault_ = true;
    bytes_ += built.getLength();
}

bool FieldWriter::room(std::int64_t n) {
    if (fits(n)) return true;
    fault_ = true;
    return false;
}

void FieldWriter::u32(std::uint32_t v) {
    if (room(4)) writeU32LittleEndian(data_ + pos_, v);
    pos_ += 4;
}

void FieldWriter::i64(std::int64_t v) {
    if (room(8)) writeU64LittleEndian(data_ + pos_, static_cast<std::uint64_t>(v));
    pos_ += 8;
}

void FieldWriter::byte(unsigned char v) {
    if (room(1)) data_[pos_] = static_cast<char>(v);
    pos_ += 1;
}

void FieldWriter::text(const char* t) {
    const std::size_t n = textBytes(t);
    const std::int64_t size = fieldLen(n);
    if (room(size)) {
        int at = static_cast<int>(pos_);
        writeTextForm(data_, at, t, n);
    }
    pos_ += size;
}

void FieldWriter::opt(const DString* t) {
    if (t == nullptr) {
        u32(0);
    } else {
        text(t->contents());  // an empty text gives a length of 0
    }
}

void FieldWriter::number(double v) {
    char formatted[kNumberBufferSize];
    formatNumber(v, formatted);
    text(static_cast<const char*>(formatted));
}

void FieldWriter::zeros(std::size_t n) {
    const auto size = static_cast<std::int64_t>(n);
    if (room(size)) std::memset(data_ + pos_, 0, n);
    pos_ += size;
}

void FieldWriter::raw(const char* source, std::size_t n) {
    if (source == nullptr) return;
    const auto size = static_cast<std::int64_t>(n);
    if (room(size)) std::memcpy(data_ + pos_, source, n);
    pos_ += size;
}

void FieldWriter::record(const QLData& built) {
    if (built.recordFailed() || built.getBuffer() == nullptr) fault_ = true;
    raw(built.getBuffer(), static_cast<std::size_t>(built.getLength()));
}

}  // namespace qlflat
