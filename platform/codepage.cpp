// Code pages and code-page conversion of the platform support layer, over ICU.
#include "platform/sqlnls.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <langinfo.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace {

// Code pages with an explicit ICU converter, width and composition. Code
// pages not listed here are tried as the ICU name "ibm-<n>".
struct CodePageEntry {
    unsigned int codePage;
    const char* icuName;
    int maxWidth;             // bytes of the longest character
    unsigned int singleByte;  // parts reported by sqlnlssplitcp2
    unsigned int doubleByte;
};

constexpr CodePageEntry kCodePages[] = {
    // Unicode. 1208 reports itself as its single-byte part and UTF-16 as its
    // double-byte part. 13488 is UCS-2: 2 bytes per code unit (text beyond
    // U+FFFF, which UCS-2 lacks, passes as surrogate pairs); 1200 is UTF-16,
    // where such a character takes 4 bytes.
    {1208, "UTF-8", 4, 1208, 1200},
    {1200, "UTF-16BE", 4, 0, 1200},
    {13488, "UTF-16BE", 2, 0, 13488},
    // Single-byte pages.
    {367, "US-ASCII", 1, 367, 0},
    {437, "ibm-437_P100-1995", 1, 437, 0},
    {813, "ibm-813_P100-1995", 1, 813, 0},  // ISO 8859-7
    {819, "ISO-8859-1", 1, 819, 0},
    {850, "ibm-850_P100-1995", 1, 850, 0},
    {852, "ibm-852_P100-1995", 1, 852, 0},
    {855, "ibm-855_P100-1995", 1, 855, 0},
    {857, "ibm-857_P100-1995", 1, 857, 0},
    {862, "ibm-862_P100-1995", 1, 862, 0},
    {866, "ibm-866_P100-1995", 1, 866, 0},
    {874, "ibm-874_P100-1995", 1, 874, 0},
    {878, "ibm-878_P100-1996", 1, 878, 0},  // KOI8-R
    {912, "ibm-912_P100-1995", 1, 912, 0},  // ISO 8859-2
    {915, "ibm-915_P100-1995", 1, 915, 0},  // ISO 8859-5
    {916, "ibm-916_P100-1995", 1, 916, 0},  // ISO 8859-8
    {920, "ibm-920_P100-1995", 1, 920, 0},  // ISO 8859-9
    {923, "ibm-923_P100-1998", 1, 923, 0},  // ISO 8859-15
    {1051, "ibm-1051_P100-1995", 1, 1051, 0},  // HP Roman-8
    {1250, "ibm-1250_P100-1995", 1, 1250, 0},
    {1251, "ibm-1251_P100-1995", 1, 1251, 0},
    {1252, "windows-1252", 1, 1252, 0},  // the same table as 5348 (with the euro sign)
    {1253, "ibm-1253_P100-1995", 1, 1253, 0},
    {1254, "ibm-1254_P100-1995", 1, 1254, 0},
    {1255, "ibm-1255_P100-1995", 1, 1255, 0},
    {1256, "ibm-1256_P110-1997", 1, 1256, 0},
    {1257, "ibm-1257_P100-1995", 1, 1257, 0},
    {1258, "ibm-1258_P100-1997", 1, 1258, 0},
    {5348, "ibm-5348_P100-1997", 1, 5348, 0},
    // Mixed single- and double-byte pages, with their component pages.
    // Most double-byte components have no converter of their own here.
    {932, "ibm-942_P12A-1999", 2, 897, 301},        // Japanese PC
    {943, "ibm-943_P15A-2003", 2, 897, 941},        // Shift-JIS family
    {954, "ibm-954_P101-2007", 3, 895, 952},        // EUC-JP
    {949, "ibm-949_P110-1999", 2, 1088, 951},       // Korean PC
    {970, "ibm-970_P110_P110-2006_U2", 2, 367, 971},  // EUC-KR
    {1363, "ibm-1363_P110-1997", 2, 1126, 1362},    // Korean Windows
    {950, "ibm-950_P110-1999", 2, 1114, 947},       // Big5
    {964, "ibm-964_P110-1999", 4, 367, 960},        // EUC-TW
    {1383, "ibm-1383_P110-1999", 2, 367, 1382},     // EUC-CN (GB 2312)
    {1386, "ibm-1386_P100-2001", 2, 1114, 1385},    // GBK
};

const CodePageEntry* findEntry(unsigned int codePage) {
    for (const CodePageEntry& e : kCodePages) {
        if (e.codePage == codePage) return &e;
    }
    return nullptr;
}

// Opened converters of this thread, closed when the thread ends. Failed opens
// are not kept; the cache is emptied when it would grow past kMaxConverters.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() { clear(); }

    UConverter* get(unsigned int codePage) {
        for (const Slot& s : slots_) {
            if (s.codePage == codePage) return s.converter;
        }
        UConverter* c = open(codePage);
        if (c == nullptr) return nullptr;
        if (slots_.size() >= kMaxConverters) clear();
        slots_.push_back({codePage, c});
        return c;
    }

private:
    static constexpr std::size_t kMaxConverters = 32;
    struct Slot {
        unsigned int codePage;
        UConverter* converter;
    };

    static UConverter* open(unsigned int codePage) {
        char name[32];
        const CodePageEntry* e = findEntry(codePage);
        if (e != nullptr) {
            std::snprintf(name, sizeof name, "%s", e->icuName);
        } else {
            std::snprintf(name, sizeof name, "ibm-%u", codePage);
        }
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(name, &err);
        if (U_FAILURE(err) || c == nullptr) {
            if (c != nullptr) ucnv_close(c);
            return nullptr;
        }
        // Strict: an unmappable character or a malformed sequence stops the
        // conversion with an error instead of being substituted.
        ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) {
            ucnv_close(c);
            return nullptr;
        }
        return c;
    }

    void clear() {
        for (Slot& s : slots_) ucnv_close(s.converter);
        slots_.clear();
    }

    std::vector<Slot> slots_;
};

UConverter* converterFor(unsigned int codePage) {
    thread_local ConverterCache t_cache;
    return t_cache.get(codePage);
}

// Writes source as UTF-16BE units into target when source is UTF-8 made of
// ASCII bytes only, the target page is UTF-16BE (1200, 13488) and the
// target holds all of it; otherwise writes nothing and answers false.
bool asciiToUtf16BigEndian(const char* source, std::size_t length, unsigned int fromCp,
                           unsigned int toCp, char* target, std::size_t capacity) {
    if (fromCp != 1208 || (toCp != 1200 && toCp != 13488)) return false;
    if (length > capacity / 2) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(source[i]) >= 0x80) return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        target[2 * i] = '\0';
        target[2 * i + 1] = source[i];
    }
    return true;
}

// The code page of a locale character-set name (as nl_langinfo(CODESET)
// gives it); 0 when unknown.
unsigned int codePageOfCharset(const char* charset) {
    if (charset == nullptr) return 0;
    // Compare without case, '-' and '_'.
    std::string key;
    for (const char* p = charset; *p != '\0' && key.size() < 64; ++p) {
        if (*p == '-' || *p == '_') continue;
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    struct Name {
        const char* key;
        unsigned int codePage;
    };
    // Plain ASCII (the C locale's "ANSI_X3.4-1968") maps to 819, so that
    // bytes above 0x7F still convert instead of failing.
    static const Name kNames[] = {
        {"UTF8", 1208},        {"ANSIX3.41968", 819}, {"ASCII", 819},    {"USASCII", 819},
        {"ISO88591", 819},     {"ISO885915", 923},    {"ISO88592", 912}, {"ISO88595", 915},
        {"ISO88597", 813},     {"ISO88598", 916},     {"ISO88599", 920}, {"KOI8R", 878},
        {"CP1250", 1250},      {"CP1251", 1251},      {"CP1252", 1252},  {"CP1253", 1253},
        {"CP1254", 1254},      {"CP1255", 1255},      {"CP1256", 1256},  {"CP1257", 1257},
        {"CP1258", 1258},      {"WINDOWS1252", 1252}, {"CP437", 437},    {"IBM437", 437},
        {"CP850", 850},        {"IBM850", 850},       {"EUCJP", 954},    {"SJIS", 943},
        {"SHIFTJIS", 943},     {"EUCKR", 970},        {"GBK", 1386},     {"GB2312", 1383},
        {"EUCCN", 1383},       {"BIG5", 950},         {"EUCTW", 964},    {"TIS620", 874},
        {"GB18030", 1392},
    };
    for (const Name& n : kNames) {
        if (key == n.key) return n.codePage;
    }
    return 0;
}

}  // namespace

int sqlogetcpcc(SQLO_CP_INFO* info, unsigned int /*reserved*/) {
    if (info == nullptr) return SQLO_CP_BAD_SOURCE;
    unsigned int codePage = 0;
    if (const char* forced = std::getenv("QOR_CODEPAGE")) {
        char* end = nullptr;
        unsigned long value = std::strtoul(forced, &end, 10);
        if (end != forced && *end == '\0' && value > 0 &&
            value <= std::numeric_limits<unsigned int>::max()) {
            codePage = static_cast<unsigned int>(value);
        }
    }
    if (codePage == 0) codePage = codePageOfCharset(nl_langinfo(CODESET));
    if (codePage == 0) codePage = 1208;
    info->codepage = codePage;
    info->country = 1;
    return SQLO_CP_OK;
}

int sqlocpcv(const char* source, std::size_t length, unsigned int fromCp, unsigned int toCp,
             unsigned int /*options*/, char* target, std::size_t capacity, std::size_t* produced,
             std::size_t* remaining) {
    if (produced != nullptr) *produced = 0;
    if (remaining != nullptr) *remaining = capacity;
    if ((source == nullptr && length > 0) || (target == nullptr && capacity > 0)) {
        return SQLO_CP_BAD_SOURCE;
    }
    // ICU counts in int32_t.
    constexpr std::size_t kMaxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4);
    if (length > kMaxLength) return SQLO_CP_BAD_SOURCE;
    if (capacity > kMaxLength) capacity = kMaxLength;

    // ASCII text from UTF-8 to UTF-16BE that fits the target: each byte is
    // one code unit, most significant byte first. This is the conversion of
    // nearly every text of a flat record; it gives the bytes ICU gives.
    if (asciiToUtf16BigEndian(source, length, fromCp, toCp, target, capacity)) {
        if (produced != nullptr) *produced = 2 * length;
        if (remaining != nullptr) *remaining = capacity - 2 * length;
        return SQLO_CP_OK;
    }

    UConverter* from = converterFor(fromCp);
    UConverter* to = converterFor(toCp);
    if (from == nullptr || to == nullptr) return SQLO_CP_BAD_SOURCE;
    if (length == 0) return SQLO_CP_OK;

    // 1. Source to UTF-16, strictly.
    ucnv_resetToUnicode(from);
    std::vector<UChar> units(length + 16);
    std::size_t unitCount = 0;
    {
        const char* s = source;
        const char* sLimit = source + length;
        for (;;) {
            UChar* t = units.data() + unitCount;
            UChar* tLimit = units.data() + units.size();
            UErrorCode err = U_ZERO_ERROR;
            ucnv_toUnicode(from, &t, tLimit, &s, sLimit, nullptr, true, &err);
            unitCount = static_cast<std::size_t>(t - units.data());
            if (err == U_BUFFER_OVERFLOW_ERROR) {
                if (units.size() > kMaxLength) return SQLO_CP_BAD_SOURCE;
                units.resize(units.size() * 2);
                continue;
            }
            if (U_FAILURE(err)) return SQLO_CP_BAD_SOURCE;
            break;
        }
    }

    // 2. UTF-16 to the target page, straight into the caller's buffer.
    ucnv_resetFromUnicode(to);
    const UChar* u = units.data();
    const UChar* uLimit = units.data() + unitCount;
    char* t = target;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(to, &t, target + capacity, &u, uLimit, nullptr, true, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR) {
        if (U_FAILURE(err)) return SQLO_CP_BAD_SOURCE;
        std::size_t n = static_cast<std::size_t>(t - target);
        if (produced != nullptr) *produced = n;
        if (remaining != nullptr) *remaining = capacity - n;
        return SQLO_CP_OK;
    }

    // 3. The target is too small. ICU may have written part of the character
    //    that did not fit; convert again into a scratch area a little larger
    //    than the target, with the source offset of every byte, and keep only
    //    whole characters.
    ucnv_resetFromUnicode(to);
    const std::size_t slack = 2 * static_cast<std::size_t>(ucnv_getMaxCharSize(to)) + 2;
    std::vector<char> scratch(capacity + slack);
    std::vector<int32_t> offsets(capacity + slack);
    u = units.data();
    t = scratch.data();
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(to, &t, scratch.data() + scratch.size(), &u, uLimit, offsets.data(), true,
                     &err);
    ucnv_resetFromUnicode(to);
    std::size_t written = static_cast<std::size_t>(t - scratch.data());
    if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR && written <= capacity) {
        return SQLO_CP_BAD_SOURCE;  // an unmappable character before the end of the target
    }
    std::size_t keep = written < capacity ? written : capacity;
    if (keep < written) {
        // Byte `keep` continues the character of byte keep - 1: back up to
        // the character's first byte.
        while (keep > 0 && offsets[keep] >= 0 && offsets[keep] == offsets[keep - 1]) --keep;
    }
    if (keep > 0) std::memcpy(target, scratch.data(), keep);
    if (produced != nullptr) *produced = keep;
    if (remaining != nullptr) *remaining = capacity - keep;
    return SQLO_CP_TARGET_TOO_SMALL;
}

int sqlnlssplitcp2(unsigned int* codePage, unsigned int* singleByte, unsigned int* doubleByte,
                   int /*reserved*/) {
    if (codePage == nullptr) return SQLO_CP_BAD_SOURCE;
    const CodePageEntry* e = findEntry(*codePage);
    unsigned int single = 0;
    unsigned int dbl = 0;
    if (e != nullptr) {
        single = e->singleByte;
        dbl = e->doubleByte;
    } else {
        UConverter* c = converterFor(*codePage);
        if (c == nullptr || ucnv_getMaxCharSize(c) != 1) return SQLO_CP_BAD_SOURCE;
        single = *codePage;
    }
    if (singleByte != nullptr) *singleByte = single;
    if (doubleByte != nullptr) *doubleByte = dbl;
    return SQLO_CP_OK;
}

int sqlnlsMaxCharWidth(unsigned int codePage) {
    const CodePageEntry* e = findEntry(codePage);
    if (e != nullptr) return e->maxWidth;
    UConverter* c = converterFor(codePage);
    return c != nullptr ? ucnv_getMaxCharSize(c) : 0;
}

bool sqlnlsKnownCodePage(unsigned int codePage) {
    return converterFor(codePage) != nullptr;
}
