// Flat record buffer and the primitives that encode one value into it.
#include "flat/QLData.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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

int textFieldLen(std::size_t n) { return static_cast<int>(4 + 2 * n); }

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
    position += textFieldLen(n);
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

// Every member writer checks that its bytes lie inside the record. A record
// is sized before it is written, so a write that does not fit is a sizing
// fault: it writes nothing but still advances the position, and the rest of
// the record keeps its layout.
bool QLData::fits(int position, std::size_t count) const {
    return buffer != nullptr && position >= 0 &&
           count <= static_cast<std::size_t>(length) &&
           static_cast<std::size_t>(position) <= static_cast<std::size_t>(length) - count;
}

// ---- Writers into this object's buffer -------------------------------------

void QLData::addData(unsigned int value, int& position) {
    if (fits(position, 4)) writeU32LittleEndian(buffer + position, value);
    position += 4;
}

void QLData::addData(int value, int& position) { addData(static_cast<unsigned int>(value), position); }

void QLData::addData(unsigned long value, int& position) {
    if (fits(position, 8)) writeU64LittleEndian(buffer + position, value);
    position += 8;
}

void QLData::addData(long value, int& position) { addData(static_cast<unsigned long>(value), position); }

void QLData::addData(char value, int& position) {
    if (fits(position, 1)) buffer[position] = value;
    position += 1;
}

void QLData::addData(unsigned char value, int& position) { addData(static_cast<char>(value), position); }

void QLData::addData(const char* text, int& position) {
    std::size_t n = textBytes(text);
    if (fits(position, static_cast<std::size_t>(textFieldLen(n)))) {
        writeTextForm(buffer, position, text, n);
    } else {
        position += textFieldLen(n);
    }
}

void QLData::addData(const DString& text, int& position) { addData(text.contents(), position); }

void QLData::addData(const DString* text, int& position) {
    if (text == nullptr) {
        addData(0u, position);
        return;
    }
    addData(text->contents(), position);  // an empty text gives a length of 0
}

void QLData::appendData(const char* source, int& position, unsigned int count) {
    if (source == nullptr) return;
    if (fits(position, count)) std::memcpy(buffer + position, source, count);
    position += static_cast<int>(count);
}

void QLData::addNumber(double value, int& position) {
    char text[kNumberBufferSize];
    formatNumber(value, text);
    addData(static_cast<const char*>(text), position);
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

int QLData::textLen(const char* text) { return textFieldLen(textBytes(text)); }

int QLData::textLen(const DString& text) { return textLen(text.contents()); }

int QLData::textLen(const DString* text) { return text == nullptr ? 4 : textLen(text->contents()); }

int QLData::numberLen(double value) {
    char text[kNumberBufferSize];
    return static_cast<int>(formatNumber(value, text));
}

DString qlFormatNumber(double value) {
    char text[kNumberBufferSize];
    formatNumber(value, text);
    return DString(text);
}
