/*
 * Decodes two byte arrays, a global information block and a run of node records, into the qorplan
 * structures, with integers little-endian and texts as UCS-2 with the high byte first. Every read
 * goes through Reader, whose limit is narrowed by each length-prefixed record or announced region
 * and restored only when that part ends with its bytes used exactly. Operator records take their
 * input-argument layout from kOperatorClasses by exact name, and 4-byte integer arguments are
 * checked against the width and signedness the layout declares. The first failure is kept with its
 * byte offset and the path of nested parts that led to it. The public entry points assign their
 * output only on success and turn any std::exception into an out-of-memory result.
 */
#include "PlanDecoder.h"

#include <charconv>
#include <exception>
#include <new>
#include <utility>

namespace qorplan {

namespace {

// ---- Input-argument layouts -------------------------------------------------------
//
// One table per operator class, in the order the fields follow the
// input-arguments length. The integer kinds carry the width and signedness
// of the class's field, so that a value the writer widened wrongly shows up.

using K = ArgKind;

constexpr ArgumentLayout kReturn[] = {{"a1", K::OptText}, {"a2", K::OptText}, {"a3", K::OptText}};
constexpr ArgumentLayout kPipe[] = {{"a1", K::U8}, {"a2", K::Text}};
constexpr ArgumentLayout kMate[] = {{"a1", K::Dependencies}};
// Fixed-size fields come first and the lists a3, a5, a6 and a17 last, so names are out of numeric
// order; decodeArgument reads in array order, not by name.
constexpr ArgumentLayout kScan[] = {
    {"a1", K::Text},        {"a2", K::Text},        {"a4", K::U8},          {"a7", K::I16},
    {"a8", K::I16},         {"a9", K::I8},          {"a10", K::I64},        {"a11", K::U16},
    {"a12", K::U16},        {"a13", K::I32},        {"a14", K::U8},         {"a15", K::U8},
    {"a16", K::I16},        {"a18", K::I16},        {"a19", K::U32},        {"a20", K::U8},
    {"a21", K::Text},       {"a3", K::Names},       {"a5", K::Predicates},  {"a6", K::Predicates},
    {"a17", K::Predicates},
};
// Same pattern: the dependency list a1 and the predicate list a3 are read after the four scalars.
constexpr ArgumentLayout kNljn[] = {{"a2", K::U8},  {"a4", K::U16},          {"a5", K::I64},
                                    {"a6", K::I64}, {"a1", K::Dependencies}, {"a3", K::Predicates}};
constexpr ArgumentLayout kIscan[] = {
    {"a1", K::Text},        {"a2", K::Text},        {"a8", K::I16},
    {"a9", K::I16},         {"a10", K::I8},         {"a11", K::I64},
    {"a12", K::U16},        {"a13", K::U16},        {"a14", K::I32},
    {"a15", K::U8},         {"a16", K::U8},         {"a17", K::U8},
    {"a18", K::I16},        {"a19", K::I16},        {"a20", K::U32},
    {"a21", K::U8},         {"a22", K::Text},       {"a3", K::Names},
    {"a4", K::Predicates},  {"a5", K::Predicates},  {"a6", K::StartStopPredicates},
    {"a7", K::StartStopPredicates},
};
// Matches kIscan up to a17, then inserts the optional text a18, so each later field is one number
// higher than in kIscan: a19 here is kIscan's a18.
constexpr ArgumentLayout kEiscan[] = {
    {"a1", K::Text},        {"a2", K::Text},        {"a8", K::I16},
    {"a9", K::I16},         {"a10", K::I8},         {"a11", K::I64},
    {"a12", K::U16},        {"a13", K::U16},        {"a14", K::I32},
    {"a15", K::U8},         {"a16", K::U8},         {"a17", K::U8},
    {"a18", K::OptText},    {"a19", K::I16},        {"a20", K::I16},
    {"a21", K::U32},        {"a22", K::U8},         {"a23", K::Text},
    {"a3", K::Names},       {"a4", K::Predicates},  {"a5", K::Predicates},
    {"a6", K::StartStopPredicates},                 {"a7", K::StartStopPredicates},
};
constexpr ArgumentLayout kMsjn[] = {{"a6", K::U8},           {"a7", K::U16},
                                    {"a8", K::U32},          {"a1", K::Predicates},
                                    {"a2", K::Predicates},   {"a3", K::OrderColumns},
                                    {"a4", K::OrderColumns}, {"a5", K::Dependencies}};
constexpr ArgumentLayout kHsjn[] = {{"a3", K::U8},  {"a5", K::U16},        {"a4", K::U32},
                                    {"a6", K::U32}, {"a1", K::Predicates}, {"a2", K::Predicates}};
constexpr ArgumentLayout kShip[] = {{"a1", K::OptText}, {"a2", K::OptText}, {"a3", K::OptText},
                                    {"a4", K::OptText}, {"a5", K::I32},     {"a6", K::I32}};
constexpr ArgumentLayout kRquery[] = {{"a1", K::OptText}, {"a2", K::OptText}, {"a3", K::OptText},
                                      {"a4", K::I32},     {"a5", K::I32}};
// a10 is read before a9 and a12 before a11; the array order is the byte order.
constexpr ArgumentLayout kTqueue[] = {
    {"a1", K::U8},  {"a2", K::U8},  {"a3", K::U8},  {"a4", K::U16},          {"a5", K::U16},
    {"a6", K::U16}, {"a7", K::I32}, {"a8", K::U32}, {"a10", K::U16},         {"a9", K::U32},
    {"a12", K::OrderColumns},       {"a11", K::Names},
};
constexpr ArgumentLayout kTemp[] = {{"a1", K::I32}, {"a2", K::I32},  {"a3", K::U8},
                                    {"a4", K::U8},  {"a5", K::U32}, {"a6", K::Names}};
constexpr ArgumentLayout kFetch[] = {
    {"a1", K::Text},  {"a9", K::Text},        {"a5", K::I32},         {"a6", K::I16},
    {"a7", K::I16},   {"a8", K::I32},         {"a10", K::I64},        {"a11", K::U8},
    {"a12", K::U8},   {"a13", K::I16},        {"a15", K::I16},        {"a2", K::Names},
    {"a3", K::Predicates},                    {"a4", K::Predicates},  {"a14", K::Predicates},
};
constexpr ArgumentLayout kFilter[] = {{"a1", K::Predicates}, {"a2", K::Predicates}};
constexpr ArgumentLayout kGroup[] = {{"a1", K::U32},          {"a2", K::I32}, {"a3", K::I32},
                                     {"a4", K::U16},          {"a5", K::Dependencies},
                                     {"a6", K::KeyColumns}};
constexpr ArgumentLayout kIoa[] = {{"a1", K::I64}};
// a12, of kind Number, sits between a7 and a8 and is read as a text like the other text kinds.
constexpr ArgumentLayout kSort[] = {
    {"a1", K::I32}, {"a2", K::I32},    {"a3", K::U16}, {"a4", K::U16},          {"a5", K::U16},
    {"a6", K::I64}, {"a7", K::I32},    {"a12", K::Number}, {"a8", K::U8},       {"a9", K::U32},
    {"a10", K::OrderColumns},          {"a11", K::Names},
};
// One layout serves INSERT, UPDATE and DELETE.
constexpr ArgumentLayout kChange[] = {{"a1", K::Text}};
constexpr ArgumentLayout kUnique[] = {{"a1", K::KeyColumns}};
constexpr ArgumentLayout kRpd[] = {{"a1", K::OptText}};
// a9 is the text its constructor formatted (six significant digits).
constexpr ArgumentLayout kXiscan[] = {
    {"a1", K::Text},  {"a2", K::Text},  {"a3", K::Text},  {"a8", K::U32},
    {"a9", K::Text},  {"a10", K::I16},  {"a11", K::I16},  {"a12", K::I16},
    {"a13", K::U8},   {"a14", K::I16},  {"a4", K::Names}, {"a5", K::Predicates},
    {"a6", K::StartStopPredicates},     {"a7", K::StartStopPredicates},
};
constexpr ArgumentLayout kXscan[] = {{"a1", K::Text},  {"a2", K::Text},
                                     {"a3", K::Names}, {"a4", K::Names},
                                     {"a5", K::Predicates}};

// Pairs an operator name with its input-argument layout, count being the layout's length. When
// hasInputArguments is false no input-arguments part is read at all, not even its length field.
struct OperatorClass {
    std::string_view name;  // exact, trailing blanks included
    const ArgumentLayout* layout;
    std::size_t count;
    bool hasInputArguments;
};

// The array length N is deduced, so count always matches the layout array.
template <std::size_t N>
constexpr OperatorClass withArgs(std::string_view name, const ArgumentLayout (&layout)[N]) {
    return OperatorClass{name, layout, N, true};
}
constexpr OperatorClass withoutArgs(std::string_view name) {
    return OperatorClass{name, nullptr, 0, false};
}

// Names must match the record exactly: some are padded to six characters and some are not, so
// "IXAND" is found but "IXAND " is not, and "UNION " is found but "UNION" is not.
constexpr OperatorClass kOperatorClasses[] = {
    withArgs("RETURN", kReturn),  withArgs("PIPE  ", kPipe),     withArgs("CMPEXP", kMate),
    withArgs("TBSCAN", kScan),    withArgs("NLJOIN", kNljn),     withArgs("IXSCAN", kIscan),
    withArgs("EISCAN", kEiscan),  withArgs("MSJOIN", kMsjn),     withArgs("HSJOIN", kHsjn),
    withArgs("SHIP", kShip),      withArgs("RQUERY", kRquery),   withArgs("TQUEUE", kTqueue),
    withArgs("TEMP  ", kTemp),    withArgs("FETCH ", kFetch),    withArgs("FILTER", kFilter),
    withArgs("GRPBY ", kGroup),   withArgs("RIDSCN", kIoa),      withoutArgs("IXAND"),
    withoutArgs("UNION "),        withArgs("SORT  ", kSort),     withArgs("INSERT", kChange),
    withArgs("UNIQUE", kUnique),  withArgs("UPDATE", kChange),   withArgs("DELETE", kChange),
    withArgs("RPD", kRpd),        withArgs("XISCAN", kXiscan),   withoutArgs("XANDOR"),
    withArgs("XSCAN", kXscan),
};

// Linear scan; returns the first exact match, or nullptr when no name matches.
const OperatorClass* findOperatorClass(std::string_view name) {
    for (const OperatorClass& c : kOperatorClasses) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// ---- Text ------------------------------------------------------------------------------

void appendUtf8(std::string& out, std::uint32_t cp) {
    // Picks 1 to 4 bytes by range; e.g. 0xE9 is below 0x800 and gives 0xC3 0xA9. Callers never
    // pass above 0x10FFFF, the largest value a surrogate pair yields.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UCS-2 code units, most significant byte first, to UTF-8. Trailing zero
// units are padding; a surrogate pair is one character; an unpaired
// surrogate becomes U+FFFD.
std::string utf8FromUcs2BigEndian(const std::uint8_t* bytes, std::size_t units) {
    // Unit k is bytes 2k and 2k+1 with the first as the high byte; 0x00 0x41 gives 0x41.
    auto unitAt = [bytes](std::size_t k) -> std::uint32_t {
        return static_cast<std::uint32_t>(bytes[2 * k]) << 8 | bytes[2 * k + 1];
    };
    while (units > 0 && unitAt(units - 1) == 0) --units;
    std::string out;
    // One byte per unit is a lower bound on the output; longer encodings grow the string.
    out.reserve(units);
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t u = unitAt(k);
        // A high surrogate in the last unit has no partner and falls through to U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const std::uint32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // 0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00); D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // A low surrogate without a high one before it, or a high one not followed by a low one,
        // becomes U+FFFD; zero units inside the text are kept, only trailing ones were dropped.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

// ---- Reader ----------------------------------------------------------------------------

// A place in the arrays' structure, for error messages: a label, an optional
// list index and an optional detail (a decoded name).
struct Label {
    // The views must stay valid while the label is on the path; callers pass literals, layout
    // names or the node's own name.
    std::string_view text;
    std::int64_t index = -1;
    std::string_view detail;
};

// Every read of the decoder goes through here. A read never goes past the
// current limit: the array's end, or the end of the record or region being
// decoded. The first failure is kept with its offset and the structure path;
// after it every read fails without touching the bytes.
class Reader {
public:
    // The limit starts at the array end and is narrowed by beginSized and beginRegion; pos_ never
    // passes it.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), limit_(size) {}

    bool failed() const { return failed_; }
    std::size_t position() const { return pos_; }
    std::size_t size() const { return size_; }
    // Reports 0 once failed, so loops and count checks built on it stop.
    std::size_t left() const { return failed_ ? 0 : limit_ - pos_; }
    const std::string& error() const { return error_; }
    std::size_t errorOffset() const { return errorOffset_; }

    // Only the first failure is kept; later calls leave message and offset unchanged. Always
    // returns false so callers can write return r.fail(...). The path joins the active scopes,
    // e.g. node record[2] > operator "SORT  " > input arguments > a10 > order columns > entry[0].
    bool fail(const std::string& what) {
        if (failed_) return false;
        failed_ = true;
        errorOffset_ = pos_;
        std::string path;
        for (const Label& l : path_) {
            if (!path.empty()) path += " > ";
            path.append(l.text);
            if (l.index >= 0) path += "[" + std::to_string(l.index) + "]";
            if (!l.detail.empty()) {
                path += " \"";
                path.append(l.detail);
                path += "\"";
            }
        }
        error_ = path.empty() ? what : path + ": " + what;
        error_ += " (at byte " + std::to_string(pos_) + ")";
        return false;
    }

    // Fails with the offset of a field that was already read.
    bool failAt(std::size_t at, const std::string& what) {
        // Moves pos_ back so the offset points at the start of the field at fault; no read
        // follows, since the reader is now failed.
        if (failed_) return false;
        pos_ = at;
        return fail(what);
    }

    // ---- Primitive reads; integers are little-endian ----

    bool take(std::size_t n, const char* what, const std::uint8_t*& p) {
        if (failed_) return false;
        // Compared as n > limit_ - pos_ so pos_ + n cannot overflow; pos_ <= limit_ holds
        // throughout.
        if (n > limit_ - pos_) {
            return fail(std::string(what) + ": needs " + std::to_string(n) + " bytes but only " +
                        std::to_string(limit_ - pos_) + " are left " + where());
        }
        p = data_ + pos_;
        pos_ += n;
        return true;
    }

    bool u8(std::uint8_t& v, const char* what) {
        const std::uint8_t* p = nullptr;
        if (!take(1, what, p)) return false;
        v = p[0];
        return true;
    }

    bool u32le(std::uint32_t& v, const char* what) {
        const std::uint8_t* p = nullptr;
        if (!take(4, what, p)) return false;
        // Little-endian: bytes 01 02 00 00 give 0x201, that is 513.
        v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        return true;
    }

    bool i32le(std::int32_t& v, const char* what) {
        std::uint32_t raw = 0;
        if (!u32le(raw, what)) return false;
        v = static_cast<std::int32_t>(raw);
        return true;
    }

    bool i64le(std::int64_t& v, const char* what) {
        const std::uint8_t* p = nullptr;
        if (!take(8, what, p)) return false;
        std::uint64_t raw = 0;
        // Built from the last byte down, so the first byte ends up least significant.
        for (int k = 7; k >= 0; --k) raw = raw << 8 | p[k];
        v = static_cast<std::int64_t>(raw);
        return true;
    }

    // A 4-byte field holding a value of the given width and signedness.
    bool widened(ArgKind kind, std::int64_t& v, const char* what) {
        std::uint32_t raw = 0;
        if (!u32le(raw, what)) return false;
        // The same 4 bytes are read both ways: 0xFFFFFFFF is -1 as signed, which I8 and I16
        // accept, while U8 rejects it as 4294967295 > 0xFF.
        const std::int64_t asSigned = static_cast<std::int32_t>(raw);
        switch (kind) {
        // v is assigned before the range test, so on failure it still holds the value read;
        // badWidth returns false, so each || yields true only in range.
        case ArgKind::U8:
            v = raw;
            return raw <= 0xFF || badWidth(what, raw, "an unsigned 8-bit value");
        case ArgKind::I8:
            v = asSigned;
            return (asSigned >= -128 && asSigned <= 127) ||
                   badWidth(what, raw, "a signed 8-bit value");
        case ArgKind::U16:
            v = raw;
            return raw <= 0xFFFF || badWidth(what, raw, "an unsigned 16-bit value");
        case ArgKind::I16:
            v = asSigned;
            return (asSigned >= -32768 && asSigned <= 32767) ||
                   badWidth(what, raw, "a signed 16-bit value");
        case ArgKind::U32:
            v = raw;
            return true;
        case ArgKind::I32:
            v = asSigned;
            return true;
        // decodeArgument sends only the six 4-byte kinds here; any other kind fails the decode.
        default:
            return fail(std::string(what) + ": not a 4-byte integer kind");
        }
    }

    template <class T>
    bool widenedTo(ArgKind kind, T& v, const char* what) {
        // The range check runs before the cast, so T keeps the value whenever it can hold the
        // kind's range.
        std::int64_t wide = 0;
        if (!widened(kind, wide, what)) return false;
        v = static_cast<T>(wide);
        return true;
    }

    bool text(std::string& out, const char* what) {
        std::uint32_t length = 0;
        // The length counts bytes, not characters: 6 means three UCS-2 units.
        if (!u32le(length, what)) return false;
        if (length % 2 != 0) {
            // The offset points back at the length field rather than past it.
            return failAt(pos_ - 4, std::string(what) + ": text length " +
                                        std::to_string(length) + " is odd");
        }
        const std::uint8_t* p = nullptr;
        if (!take(length, what, p)) return false;
        out = utf8FromUcs2BigEndian(p, length / 2);
        return true;
    }

    bool zeros(std::size_t n, const char* what) {
        const std::size_t at = pos_;
        const std::uint8_t* p = nullptr;
        if (!take(n, what, p)) return false;
        for (std::size_t k = 0; k < n; ++k) {
            if (p[k] != 0) {
                // On a non-zero byte pos_ moves to that byte, so the offset names it; the message
                // counts bytes from 1.
                pos_ = at + k;
                return fail(std::string(what) + ": byte " + std::to_string(k + 1) + " of " +
                            std::to_string(n) + " is not zero");
            }
        }
        return true;
    }

    // A list count whose entries take at least minBytes each.
    bool count(std::uint32_t& n, std::size_t minBytes, const char* what) {
        if (!u32le(n, what)) return false;
        // Rejects a count that cannot fit before any entry is read, so reserve never acts on a
        // forged count: 1000 entries of 16 bytes with 100 left fail, as 1000 > 6. Dividing avoids
        // overflow of n * minBytes; every caller passes a nonzero minBytes.
        if (n > left() / minBytes) {
            return failAt(pos_ - 4, std::string(what) + ": " + std::to_string(n) +
                                        " entries cannot fit in the " + std::to_string(left()) +
                                        " bytes that are left");
        }
        return true;
    }

    // ---- Bounded parts ----

    struct Frame {
        // Limit to restore when the part ends.
        std::size_t savedLimit = 0;
        // Offset one past the part's last byte.
        std::size_t end = 0;
        std::size_t start = 0;  // after the length field, if any
    };

    // A part that starts with its own length field (the bytes after it):
    // reads are limited to those bytes until end().
    bool beginSized(Frame& f) {
        std::uint32_t length = 0;
        if (!u32le(length, "length field")) return false;
        // Checked here as well as in beginRegion so the failure offset points at the length field.
        if (length > limit_ - pos_) {
            return failAt(pos_ - 4, "length field says " + std::to_string(length) +
                                        " bytes follow but only " + std::to_string(limit_ - pos_) +
                                        " are left " + where());
        }
        return beginRegion(f, length);
    }

    // A region of a known number of bytes (no length field of its own).
    bool beginRegion(Frame& f, std::uint64_t bytes) {
        if (failed_) return false;
        if (bytes > limit_ - pos_) {
            return fail(std::to_string(bytes) + " bytes announced but only " +
                        std::to_string(limit_ - pos_) + " are left " + where());
        }
        // depth_ only selects the wording of where().
        ++depth_;
        f.savedLimit = limit_;
        f.start = pos_;
        // bytes <= limit_ - pos_ here, so the cast keeps its value and the new limit never passes
        // the old one.
        f.end = pos_ + static_cast<std::size_t>(bytes);
        limit_ = f.end;
        return true;
    }

    // Checks that the fields took exactly the announced bytes.
    bool end(const Frame& f) {
        if (failed_) return false;
        // Too few bytes used fails as well: leftover bytes inside a part are never skipped. Parts
        // must end in reverse order of beginning, as each restores the limit saved by its own
        // begin.
        if (pos_ != f.end) {
            return fail(std::to_string(f.end - f.start) + " bytes announced but the fields take " +
                        std::to_string(pos_ - f.start));
        }
        limit_ = f.savedLimit;
        --depth_;
        return true;
    }

    // True once failed, so region loops stop.
    bool atRegionEnd(const Frame& f) const { return failed_ || pos_ >= f.end; }

    // ---- Structure path for messages ----

    class Scope {
    public:
        // Pushes a label for the scope's lifetime; scopes nest with the calls, and copying is
        // disabled so each label is popped once.
        Scope(Reader& r, std::string_view text, std::int64_t index = -1,
              std::string_view detail = {})
            : r_(r) {
            r_.path_.push_back(Label{text, index, detail});
        }
        ~Scope() { r_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Reader& r_;
    };

private:
    const char* where() const {
        // depth_ > 0 means some record or region limit is active.
        return depth_ > 0 ? "inside the enclosing record" : "in the array";
    }
    bool badWidth(const char* what, std::uint32_t raw, const char* expected) {
        // The offset points at the 4-byte field just read.
        return failAt(pos_ - 4, std::string(what) + ": " + std::to_string(raw) + " (0x" +
                                    hex(raw) + ") is not " + expected + " widened to 32 bits");
    }
    static std::string hex(std::uint32_t v) {
        // Always eight digits: 255 gives "000000FF".
        static const char digits[] = "0123456789ABCDEF";
        std::string s(8, '0');
        for (int k = 7; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = digits[v & 0xF];
        return s;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    // Current read limit: the array end or the end of the innermost open part.
    std::size_t limit_;
    std::size_t pos_ = 0;
    int depth_ = 0;  // records and regions entered and not yet ended
    bool failed_ = false;
    std::string error_;
    std::size_t errorOffset_ = 0;
    // Active scopes, outermost first, joined into the message by fail.
    std::vector<Label> path_;
};

// ---- Lists ---------------------------------------------------------------------------------

// A count, then that many entries decoded by one(r, entry); each entry takes
// at least minBytes.
template <class T, class One>
bool decodeList(Reader& r, std::vector<T>& out, std::size_t minBytes, const char* what, One one) {
    // Each list gets its own scope and each entry an indexed one.
    Reader::Scope scope(r, what);
    std::uint32_t n = 0;
    if (!r.count(n, minBytes, "count")) return false;
    // Cleared first so a reused vector holds only this list.
    out.clear();
    out.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        Reader::Scope entry(r, "entry", k);
        T item;
        // On failure out keeps the entries already decoded; the public functions then leave their
        // output untouched.
        if (!one(r, item)) return false;
        out.push_back(std::move(item));
    }
    return true;
}

bool decodeNames(Reader& r, std::vector<std::string>& out, const char* what) {
    // Minimum 4 bytes per name: the length field of an empty text.
    return decodeList(r, out, 4, what,
                      [](Reader& rr, std::string& name) { return rr.text(name, "name"); });
}

// ---- Operator sub-records -------------------------------------------------------------------

bool decodePredicate(Reader& r, Predicate& p) {
    Reader::Frame f;
    // Each sub-record has its own length frame, and end(f) requires its fields to fill it exactly.
    return r.beginSized(f) && r.i32le(p.number, "number") &&
           r.text(p.selectivity, "selectivity") && r.text(p.text, "text") &&
           r.end(f);
}

bool decodeStartStop(Reader& r, StartStopPredicate& p) {
    Reader::Frame f;
    return r.beginSized(f) && r.i32le(p.number, "number") &&
           r.text(p.text1, "text1") && r.i32le(p.value2, "value2") &&
           r.text(p.selectivity, "selectivity") && r.text(p.text2, "text2") &&
           r.text(p.text3, "text3") && r.text(p.text4, "text4") &&
           r.end(f);
}

bool decodeOrderColumn(Reader& r, OrderColumn& c) {
    Reader::Frame f;
    return r.beginSized(f) && r.i32le(c.number, "column number") &&
           r.text(c.name, "name") && r.text(c.direction, "direction") &&
           r.end(f);
}

bool decodeKeyColumn(Reader& r, KeyColumn& c) {
    Reader::Frame f;
    return r.beginSized(f) && r.i32le(c.number, "number") &&
           r.text(c.name, "name") && r.end(f);
}

bool decodeKeyProperty(Reader& r, KeyProperty& k) {
    Reader::Frame f;
    return r.beginSized(f) && r.u32le(k.keyColNum, "key column number") &&
           r.i32le(k.colNumber, "column number") && r.text(k.colName, "column name") &&
           r.end(f);
}

bool decodeDependency(Reader& r, Dependency& d) {
    Reader::Frame f;
    return r.beginSized(f) && r.text(d.text1, "text1") &&
           r.text(d.text2, "text2") && r.end(f);
}

bool decodeBufferPoolUsage(Reader& r, BufferPoolUsage& b) {
    Reader::Frame f;
    return r.beginSized(f) && r.i32le(b.value1, "value1") &&
           r.i32le(b.value2, "value2") && r.end(f);
}

// Smallest sizes of the sub-records (length field and empty texts).
constexpr std::size_t kPredicateMin = 16;
// Each minimum is the length field, the fixed fields and 4 bytes per empty text: a start/stop
// predicate is 4 + 4 + 4 + 4 + 4 * 4 = 32.
constexpr std::size_t kStartStopMin = 32;
constexpr std::size_t kOrderColumnMin = 16;
constexpr std::size_t kKeyColumnMin = 12;
constexpr std::size_t kKeyPropertyMin = 16;
constexpr std::size_t kDependencyMin = 12;
constexpr std::size_t kBufferPoolUsageMin = 12;
// 4 length + 1 kind + 8 count + 4 empty value = 17.
constexpr std::size_t kDistributionMin = 17;
// Pairs have no length field: two 8-byte integers.
constexpr std::size_t kPairBytes = 16;

bool decodePredicates(Reader& r, std::vector<Predicate>& out, const char* what) {
    return decodeList(r, out, kPredicateMin, what, decodePredicate);
}
bool decodeStartStops(Reader& r, std::vector<StartStopPredicate>& out, const char* what) {
    return decodeList(r, out, kStartStopMin, what, decodeStartStop);
}
bool decodeOrderColumns(Reader& r, std::vector<OrderColumn>& out, const char* what) {
    return decodeList(r, out, kOrderColumnMin, what, decodeOrderColumn);
}
bool decodeKeyColumns(Reader& r, std::vector<KeyColumn>& out, const char* what) {
    return decodeList(r, out, kKeyColumnMin, what, decodeKeyColumn);
}
bool decodeDependencies(Reader& r, std::vector<Dependency>& out, const char* what) {
    return decodeList(r, out, kDependencyMin, what, decodeDependency);
}

// ---- Operator record parts -----------------------------------------------------------------

bool decodeCost(Reader& r, Cost& c) {
    // The cost values are kept as decoded texts, not parsed.
    Reader::Scope scope(r, "cost");
    Reader::Frame f;
    return r.beginSized(f) && r.text(c.total, "total cost") &&
           r.text(c.cpu, "cpu cost") && r.text(c.io, "io cost") && r.text(c.value4, "value4") &&
           r.text(c.extra1, "extra1") && r.text(c.extra2, "extra2") &&
           r.text(c.value5, "value5") && r.text(c.value6, "value6") &&
           r.text(c.value7, "value7") && r.text(c.djCost1, "djCost1") &&
           r.text(c.djCost2, "djCost2") && r.end(f);
}

bool decodeProperty(Reader& r, Property& p) {
    Reader::Scope scope(r, "property");
    Reader::Frame f;
    // Fixed scalars first, then the lists in a fixed order, all inside the property's own length
    // frame.
    return r.beginSized(f) && r.text(p.cardinality, "cardinality") &&
           r.text(p.float2, "float2") && r.text(p.float1, "float1") &&
           r.i32le(p.int1, "int1") && r.i32le(p.int2, "int2") && r.i32le(p.int3, "int3") &&
           r.i32le(p.int4, "int4") && r.widenedTo(ArgKind::I16, p.short1, "short1") &&
           decodeNames(r, p.tableNames, "table names") &&
           decodeNames(r, p.columnNames, "column names") &&
           decodeOrderColumns(r, p.orderColumns, "order columns") &&
           decodePredicates(r, p.predicates, "predicates") &&
           decodeNames(r, p.columnNames2, "second column names") &&
           decodeDependencies(r, p.dependencies, "dependencies") &&
           decodeList(r, p.keyProperties, kKeyPropertyMin, "key properties",
                      decodeKeyProperty) &&
           decodeList(r, p.bufferPoolsUsed, kBufferPoolUsageMin, "buffer pools used",
                      decodeBufferPoolUsage) &&
           r.end(f);
}

bool decodeArgument(Reader& r, const ArgumentLayout& layout, Argument& a) {
    // Name and kind are set before decoding, so a partly decoded argument still says what it was
    // meant to be.
    a.name = layout.name;
    a.kind = layout.kind;
    Reader::Scope scope(r, layout.name);
    switch (layout.kind) {
    case ArgKind::U8:
    case ArgKind::I8:
    case ArgKind::U16:
    case ArgKind::I16:
    case ArgKind::U32:
    case ArgKind::I32:
        // The six 4-byte kinds share one path that checks the declared width.
        return r.widened(layout.kind, a.integer, "value");
    case ArgKind::I64:
        return r.i64le(a.integer, "value");
    case ArgKind::Text:
    // Text, OptText and Number read the same bytes; only the kind kept in the argument tells them
    // apart.
    case ArgKind::OptText:
    case ArgKind::Number:
        return r.text(a.text, "text");
    case ArgKind::Names:
        return decodeNames(r, a.names, "names");
    case ArgKind::Predicates:
        return decodePredicates(r, a.predicates, "predicates");
    case ArgKind::StartStopPredicates:
        return decodeStartStops(r, a.startStopPredicates, "start/stop predicates");
    case ArgKind::OrderColumns:
        return decodeOrderColumns(r, a.orderColumns, "order columns");
    case ArgKind::Dependencies:
        return decodeDependencies(r, a.dependencies, "dependencies");
    case ArgKind::KeyColumns:
        return decodeKeyColumns(r, a.keyColumns, "key columns");
    }
    // Reached only for a value outside the enumerators.
    return r.fail("unknown argument kind");
}

bool decodeOperator(Reader& r, const std::string& name, OperatorDetails& op) {
    const OperatorClass* cls = findOperatorClass(name);
    // An unknown name fails before any of the operator's bytes are read.
    if (cls == nullptr) return r.fail("\"" + name + "\" is not the name of an operator");
    // Fixed order: cost, property, input arguments if the class has them, then four zero bytes.
    if (!decodeCost(r, op.cost) || !decodeProperty(r, op.property)) return false;
    op.hasInputArguments = cls->hasInputArguments;
    if (cls->hasInputArguments) {
        Reader::Scope scope(r, "input arguments");
        Reader::Frame f;
        // The layout's fields must fill the announced length exactly; spare or missing bytes fail
        // in end.
        if (!r.beginSized(f)) return false;
        op.inputArguments.reserve(cls->count);
        for (std::size_t k = 0; k < cls->count; ++k) {
            Argument a;
            if (!decodeArgument(r, cls->layout[k], a)) return false;
            op.inputArguments.push_back(std::move(a));
        }
        if (!r.end(f)) return false;
    }
    // Read for every class, directly after the property when there are no input arguments.
    return r.zeros(4, "closing bytes");
}

// ---- Table record parts -------------------------------------------------------------------------

bool decodeTableStatistics(Reader& r, TableStatistics& s) {
    Reader::Scope scope(r, "table statistics");
    Reader::Frame f;
    return r.beginSized(f) && r.text(s.tableName, "tableName") &&
           r.text(s.tableCreator, "tableCreator") && r.text(s.createTime, "createTime") &&
           r.text(s.statsTime, "statsTime") && r.text(s.tablespace, "tablespace") &&
           r.text(s.indexTablespace, "indexTablespace") &&
           r.text(s.longTablespace, "longTablespace") && r.i64le(s.npages, "npages") &&
           r.i64le(s.fpages, "fpages") && r.i64le(s.card, "card") &&
           r.i32le(s.colcount, "colcount") && r.i64le(s.overflow, "overflow") &&
           r.widenedTo(ArgKind::U8, s.defaultStatsFlag, "defaultStatsFlag") &&
           r.u8(s.tableByte2, "tableByte2") && r.i64le(s.activeBlocks, "activeBlocks") &&
           r.u32le(s.tableValue1, "tableValue1") && r.i32le(s.tableValue2, "tableValue2") &&
           r.text(s.tableDouble1, "tableDouble1") && r.text(s.tableDouble2, "tableDouble2") &&
           r.widenedTo(ArgKind::I16, s.tableShort1, "tableShort1") &&
           r.text(s.tableText1, "tableText1") && r.end(f);
}

bool decodeColumnStatistics(Reader& r, ColumnStatistics& s) {
    Reader::Scope scope(r, "column statistics");
    Reader::Frame f;
    return r.beginSized(f) && r.text(s.name, "name") &&
           r.i64le(s.colcard, "colcard") && r.widenedTo(ArgKind::U16, s.colno, "colno") &&
           r.text(s.typeSchema, "typeSchema") && r.text(s.typeName, "typeName") &&
           r.i32le(s.length, "length") && r.widenedTo(ArgKind::I16, s.scale, "scale") &&
           r.i32le(s.avgcollen, "avgcollen") && r.i32le(s.nmostfreq, "nmostfreq") &&
           r.i32le(s.nquantiles, "nquantiles") && r.text(s.high2key, "high2key") &&
           r.text(s.low2key, "low2key") &&
           r.widenedTo(ArgKind::I16, s.partitionKeySeq, "partitionKeySeq") &&
           r.widenedTo(ArgKind::I16, s.subCount, "subCount") &&
           r.widenedTo(ArgKind::I16, s.subDelimitedLength, "subDelimitedLength") &&
           r.end(f);
}

bool decodeDistributionValue(Reader& r, DistributionValue& d) {
    Reader::Frame f;
    // kind is one raw byte, not a widened 4-byte field.
    return r.beginSized(f) && r.u8(d.kind, "kind") &&
           r.i64le(d.count, "count") && r.text(d.value, "value") &&
           r.end(f);
}

bool decodeColumn(Reader& r, Column& c) {
    Reader::Frame f;
    // A column's frame encloses its statistics frame and its distribution list.
    return r.beginSized(f) && decodeColumnStatistics(r, c.statistics) &&
           decodeList(r, c.distribution, kDistributionMin, "distribution values",
                      decodeDistributionValue) &&
           r.end(f);
}

bool decodePairs(Reader& r, std::vector<IndexPair>& out, const char* what) {
    // Each pair is two raw integers with no frame of its own.
    return decodeList(r, out, kPairBytes, what, [](Reader& rr, IndexPair& p) {
        return rr.i64le(p.first, "first") && rr.i64le(p.second, "second");
    });
}

bool decodeIndex(Reader& r, Index& x) {
    // Taken before the length field, so recordSize covers the whole record.
    const std::size_t start = r.position();
    Reader::Frame f;
    std::uint32_t emptyText = 0;
    std::uint8_t converted = 0;
    std::uint32_t a33 = 0;
    if (!(r.beginSized(f) && r.text(x.indexName, "indexName") &&
          r.text(x.indexCreator, "indexCreator") && r.u32le(emptyText, "empty text"))) {
        return false;
    }
    if (emptyText != 0) {
        return r.failAt(r.position() - 4,
                        "the empty text has length " + std::to_string(emptyText) + ", not 0");
    }
    if (!(r.text(x.createTime, "createTime") && r.text(x.statsTime, "statsTime") &&
          r.i32le(x.a9, "a9") && r.text(x.a29, "a29") && r.i64le(x.a5, "a5") &&
          r.i32le(x.a6, "a6") && r.i64le(x.a7, "a7") && r.i64le(x.a14, "a14") &&
          r.i64le(x.a15, "a15") && r.i64le(x.a16, "a16") && r.i64le(x.a8, "a8") &&
          r.u8(x.uniqueRule, "uniqueRule") && r.i32le(x.a4, "a4") &&
          r.u8(converted, "convertedUnique"))) {
        return false;
    }
    // Only the two letters pass; the offset goes back to the byte just read.
    if (converted != 'Y' && converted != 'N') {
        return r.failAt(r.position() - 1, "convertedUnique is byte " +
                                              std::to_string(converted) + ", neither 'Y' nor 'N'");
    }
    x.convertedUnique = static_cast<char>(converted);
    if (!(r.i64le(x.a13, "a13") && r.u32le(a33, "a33 flag"))) return false;
    // A 32-bit field used as a flag: only 0 and 1 pass.
    if (a33 > 1) {
        return r.failAt(r.position() - 4,
                        "a33 flag is " + std::to_string(a33) + ", neither 0 nor 1");
    }
    x.a33IsOne = a33 == 1;
    if (!(decodePairs(r, x.firstPairs, "first pair list") &&
          decodePairs(r, x.secondPairs, "second pair list"))) {
        return false;
    }
    // The six texts a17 to a22 are stored in one array, in this order.
    static const char* const kNames[6] = {"a17", "a18", "a19", "a20", "a21", "a22"};
    for (std::size_t k = 0; k < 6; ++k) {
        if (!r.text(x.a17to22[k], kNames[k])) return false;
    }
    // A single zero byte ends the fields, and end(f) then requires the frame to be used up.
    if (!(r.i64le(x.a23, "a23") && r.i64le(x.a24, "a24") && r.i64le(x.a25, "a25") &&
          r.i32le(x.a26, "a26") && r.text(x.a27, "a27") && r.text(x.a28, "a28") &&
          r.zeros(1, "closing byte") && r.end(f))) {
        return false;
    }
    x.recordSize = r.position() - start;
    return true;
}

// Records back to back filling a region of the announced number of bytes.
template <class T, class One>
bool decodeRecordRegion(Reader& r, std::vector<T>& out, std::uint32_t bytes, const char* what,
                        const char* entryLabel, One one) {
    // Unlike decodeList there is no count: records are read until the announced bytes are used.
    // Each record starts with a length field, so every pass consumes bytes or fails, and a
    // zero-byte region yields no records.
    Reader::Scope scope(r, what);
    Reader::Frame region;
    // Inside the region limit, a record that runs past it fails in take before its own end check.
    if (!r.beginRegion(region, bytes)) return false;
    for (std::int64_t k = 0; !r.atRegionEnd(region); ++k) {
        Reader::Scope entry(r, entryLabel, k);
        T item;
        if (!one(r, item)) return false;
        out.push_back(std::move(item));
    }
    return r.end(region);
}

bool decodeTable(Reader& r, TableDetails& t) {
    // Fixed order: statistics, column byte count and columns, index byte count and indexes, then
    // four zero bytes.
    if (!decodeTableStatistics(r, t.statistics)) return false;
    if (!r.u32le(t.columnBytes, "column bytes")) return false;
    if (!decodeRecordRegion(r, t.columns, t.columnBytes, "columns", "column", decodeColumn)) {
        return false;
    }
    if (!r.u32le(t.indexBytes, "index bytes")) return false;
    if (!decodeRecordRegion(r, t.indexes, t.indexBytes, "indexes", "index", decodeIndex)) {
        return false;
    }
    return r.zeros(4, "closing bytes");
}

// ---- Node records -------------------------------------------------------------------------------

bool decodeNode(Reader& r, std::int64_t number, Node& n) {
    // Taken before the length field, so the offset and recordSize cover the whole record.
    n.offset = r.position();
    Reader::Scope scope(r, "node record", number);
    Reader::Frame f;
    std::uint8_t type = 0;
    std::uint32_t children = 0;
    if (!(r.beginSized(f) && r.u8(type, "node type"))) return false;
    // Only four type bytes are accepted; n.offset + 4 points at the type byte, just past the
    // length field.
    if (type != 'O' && type != 'T' && type != 'I' && type != 'F') {
        return r.failAt(n.offset + 4, "unknown node type byte " + std::to_string(type));
    }
    n.type = static_cast<char>(type);
    if (!(r.u32le(n.id, "node id") && r.u32le(n.parentId, "parent id") && r.text(n.name, "name") &&
          r.count(children, 4, "child count"))) {
        return false;
    }
    n.children.reserve(children);
    for (std::uint32_t k = 0; k < children; ++k) {
        std::uint32_t child = 0;
        if (!r.u32le(child, "child id")) return false;
        n.children.push_back(child);
    }
    bool ok = false;
    switch (type) {
    case 'O': {
        Reader::Scope what(r, "operator", -1, n.name);
        ok = decodeOperator(r, n.name, n.op.emplace());
        break;
    }
    case 'T': {
        Reader::Scope what(r, "table", -1, n.name);
        ok = decodeTable(r, n.table.emplace());
        break;
    }
    case 'I': {
        Reader::Scope what(r, "index", -1, n.name);
        IndexNodeDetails& d = n.index.emplace();
        ok = r.text(d.tableName, "table name") && r.text(d.tableCreator, "table creator") &&
             r.zeros(4, "closing bytes");
        break;
    }
    case 'F': {
        Reader::Scope what(r, "table function", -1, n.name);
        TableFunctionDetails& d = n.function.emplace();
        ok = r.text(d.name, "function name") && r.text(d.schema, "schema") &&
             r.zeros(4, "closing bytes");
        break;
    }
    default:
        // The type was checked above, so this case is not reached.
        return false;  // rejected above
    }
    // The detail parsers must leave the record's bytes used exactly.
    if (!ok || !r.end(f)) return false;
    // recordSize includes the 4-byte length field.
    n.recordSize = r.position() - n.offset;
    return true;
}

// ---- Global information block -----------------------------------------------------------------

bool decodeTablespace(Reader& r, Tablespace& t) {
    Reader::Frame f;
    return r.beginSized(f) && r.text(t.name, "name") && r.u8(t.flag, "flag") &&
           r.i32le(t.integer1, "first integer") && r.i32le(t.integer2, "second integer") &&
           r.text(t.value1, "first value") && r.text(t.value2, "second value") &&
           r.end(f);
}

bool decodeFunction(Reader& r, Function& fn) {
    Reader::Frame f;
    if (!(r.beginSized(f) && r.text(fn.first, "first string") &&
          r.text(fn.second, "second string") && r.text(fn.number, "function number"))) {
        return false;
    }
    // Reads one text per element already in fn.values, so the count comes from that member's type.
    for (std::string& v : fn.values) {
        if (!r.text(v, "value")) return false;
    }
    return r.text(fn.unsignedValue, "unsigned value") && r.u8(fn.flag, "flag") &&
           r.end(f);
}

bool decodeBufferpool(Reader& r, Bufferpool& b) {
    Reader::Frame f;
    return r.beginSized(f) && r.text(b.name, "name") &&
           r.text(b.second, "second string") && r.i32le(b.integer1, "first integer") &&
           r.i32le(b.integer2, "second integer") && r.i32le(b.integer3, "third integer") &&
           r.end(f);
}

bool decodeGlobal(Reader& r, GlobalInfo& g) {
    std::uint32_t byteCount = 0;
    if (!r.u32le(byteCount, "byte count")) return false;
    // u32le succeeded, so size >= 4 and size - 4 does not wrap. The byte count must cover exactly
    // the rest of the array; the failure points at offset 0.
    if (byteCount != r.size() - 4) {
        return r.failAt(0, "byte count " + std::to_string(byteCount) + " does not match the " +
                               std::to_string(r.size() - 4) + " bytes that follow it");
    }
    std::uint32_t envSwitch = 0;
    if (!(r.text(g.machineClass, "machine class") && r.text(g.queryDegree, "query degree") &&
          r.text(g.dbHeap, "database heap") && r.text(g.commSpeed, "communication speed") &&
          r.u32le(envSwitch, "environment switch"))) {
        return false;
    }
    if (envSwitch > 1) {
        return r.failAt(r.position() - 4, "environment switch is " +
                                              std::to_string(envSwitch) + ", neither 0 nor 1");
    }
    g.environmentSwitch = envSwitch;
    std::uint32_t t = 0, fBytes = 0, b = 0;
    // Each of the three object groups is announced by its byte count and then read as a region of
    // that size.
    if (!(r.widenedTo(ArgKind::I8, g.headerFlag, "header flag") &&
          r.u32le(t, "table-space bytes") &&
          decodeRecordRegion(r, g.tablespaces, t, "table spaces", "table space",
                             decodeTablespace) &&
          r.u32le(fBytes, "function bytes") &&
          decodeRecordRegion(r, g.functions, fBytes, "functions", "function", decodeFunction) &&
          r.u32le(b, "buffer-pool bytes") &&
          decodeRecordRegion(r, g.bufferpools, b, "buffer pools", "buffer pool",
                             decodeBufferpool))) {
        return false;
    }
    // The block ends with as many zero bytes as the object records took.
    const std::uint64_t fill = std::uint64_t{t} + fBytes + b;
    // The sum is taken in 64 bits so three large counts cannot wrap; e.g. 40 table-space bytes, no
    // functions and 24 buffer-pool bytes require exactly 64 bytes left, all zero.
    if (r.left() != fill) {
        return r.fail("zero fill: " + std::to_string(fill) + " bytes expected after the records, " +
                      std::to_string(r.left()) + " found");
    }
    // fill equals left() here, so the cast keeps its value.
    return r.zeros(static_cast<std::size_t>(fill), "zero fill");
}

DecodeResult failure(const Reader& r, const char* array) {
    DecodeResult result;
    // The array name prefixes the reader's message; the offset is relative to that array.
    result.error = std::string(array) + ": " + r.error();
    result.offset = r.errorOffset();
    return result;
}

DecodeResult outOfMemory(const char* array) {
    DecodeResult result;
    // The offset stays at its default.
    result.error = std::string(array) + ": out of memory while decoding";
    return result;
}

DecodeResult success() {
    DecodeResult result;
    result.ok = true;
    return result;
}

// A null pointer is accepted only with size 0; then the global block fails reading its byte count,
// while the node array decodes to no records.
bool nullWithBytes(const void* data, std::size_t size) { return data == nullptr && size != 0; }

}  // namespace

// ---- Public interface ---------------------------------------------------------------------

const char* argKindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::U8: return "u8";
    case ArgKind::I8: return "i8";
    case ArgKind::U16: return "u16";
    case ArgKind::I16: return "i16";
    case ArgKind::U32: return "u32";
    case ArgKind::I32: return "i32";
    case ArgKind::I64: return "i64";
    case ArgKind::Text: return "text";
    case ArgKind::OptText: return "optional text";
    case ArgKind::Number: return "number";
    case ArgKind::Names: return "names";
    case ArgKind::Predicates: return "predicates";
    case ArgKind::StartStopPredicates: return "start/stop predicates";
    case ArgKind::OrderColumns: return "order columns";
    case ArgKind::Dependencies: return "dependencies";
    case ArgKind::KeyColumns: return "key columns";
    }
    // Values outside the enumerators give "?".
    return "?";
}

const ArgumentLayout* operatorArgumentLayout(std::string_view operatorName, std::size_t* count,
                                             bool* hasInputArguments) {
    // Both out-pointers may be null. A class without input arguments gives nullptr, 0 and false,
    // the same as an unknown name.
    const OperatorClass* cls = findOperatorClass(operatorName);
    if (count != nullptr) *count = cls != nullptr ? cls->count : 0;
    if (hasInputArguments != nullptr) *hasInputArguments = cls != nullptr && cls->hasInputArguments;
    return cls != nullptr ? cls->layout : nullptr;
}

const Argument* OperatorDetails::argument(std::string_view name) const {
    // First argument with that name, or nullptr; a class without input arguments has none.
    for (const Argument& a : inputArguments) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

DecodeResult decodeGlobalInfo(const void* data, std::size_t size, GlobalInfo& out) noexcept {
    const char* const array = "global information block";
    try {
        if (nullWithBytes(data, size)) {
            DecodeResult result;
            result.error = std::string(array) + ": no data for " + std::to_string(size) + " bytes";
            return result;
        }
        Reader r(static_cast<const std::uint8_t*>(data), size);
        // Decoded into a local, so out keeps its old value on every failure.
        GlobalInfo g;
        if (!decodeGlobal(r, g)) return failure(r, array);
        out = std::move(g);
        return success();
    } catch (const std::exception&) {
        // Any std::exception, not only std::bad_alloc, is reported as out of memory.
        return outOfMemory(array);
    }
}

DecodeResult decodeNodes(const void* data, std::size_t size, std::vector<Node>& out) noexcept {
    const char* const array = "node records";
    try {
        if (nullWithBytes(data, size)) {
            DecodeResult result;
            result.error = std::string(array) + ": no data for " + std::to_string(size) + " bytes";
            return result;
        }
        Reader r(static_cast<const std::uint8_t*>(data), size);
        std::vector<Node> nodes;
        // Records follow each other to the array's end; each node consumes its own length-prefixed
        // record, and k numbers the labels in messages.
        for (std::int64_t k = 0; r.position() < size; ++k) {
            Node n;
            if (!decodeNode(r, k, n)) return failure(r, array);
            nodes.push_back(std::move(n));
        }
        out = std::move(nodes);
        return success();
    } catch (const std::exception&) {
        return outOfMemory(array);
    }
}

DecodeResult decodePlan(const void* globalInfo, std::size_t globalInfoSize, const void* nodes,
                        std::size_t nodesSize, Plan& out) noexcept {
    Plan plan;
    // The global block is decoded first; on its failure the nodes are not read, and out changes
    // only when both succeed.
    DecodeResult result = decodeGlobalInfo(globalInfo, globalInfoSize, plan.global);
    if (!result) return result;
    result = decodeNodes(nodes, nodesSize, plan.nodes);
    if (!result) return result;
    out = std::move(plan);
    return result;
}

std::optional<double> parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The whole text must be consumed: "1.5e3" gives 1500, while " 1.5", "+1.5", "1.5x" and values
    // out of range give nullopt.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Base 10 over the whole text: "-12" gives -12; "+12", "12 " and values beyond the int64 range
    // give nullopt.
    const auto [end, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace qorplan
