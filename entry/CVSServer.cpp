// Field marshalling helpers: big-endian values and UCS-2 texts in a caller's
// buffer, and the code-page lookups they rely on.
#include "entry/CVSServer.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sqlnls.h"
#include "platform/sqlo.h"
#include "platform/sqlt.h"

namespace {

// Passed with __LINE__ to sqlogmblkEx and sqlofmblkEx, the calls that allocate and free the text
// that jdbcGetStringFromUCS2 returns.
constexpr const char* kSourceName = "CVSServer";

// Trace probes (component 102).
enum : unsigned int {
    // Each exported function traces its entry and exit under its own probe, and the two
    // conversions also pass their probe to sqltError.
    kProbeConvertFromUCS2 = 456130568u,
    kProbeConvertToUCS2 = 456130569u,
    kProbeGetInt = 456130578u,
    kProbeGetFloat = 456130579u,
    kProbeGetShort = 456130580u,
    kProbeGetByte = 456130581u,
    kProbePutInt = 456130584u,
    kProbePutFloat = 456130585u,
    kProbePutStringWithConvertToUCS2 = 456130587u,
    kProbePutByte = 456130588u,
    kProbeGetStringFromUCS2 = 456130589u,
};

// Longest text (in bytes) whose UCS-2 length 2n still fits the length field.
constexpr int kMaxTextBytes = INT_MAX / 2 - 2;

// All three calls trace under the same component, kTraceMarshal.
void traceEntry(unsigned int probe) { qorTraceEntry(kTraceMarshal, probe); }
void traceExit(unsigned int probe, long value) { qorTraceExit(kTraceMarshal, probe, value); }
// Reports only when the component's error flag is on; point tells failures within one function
// apart, such as 1, 2 and 3 in jdbcConvertToUCS2 for empty input, a bad source and a full target.
void traceError(unsigned int probe, unsigned int point, int result) {
    if (pdGetCompTraceFlag(kTraceMarshal) & kTraceErrorFlag) {
        sqltError(probe, point, sizeof result, &result);
    }
}

// ---- Big-endian fields ----------------------------------------------------

void writeU32BigEndian(char* p, std::uint32_t v) {
    // Most significant byte first, whatever the host order: 0x01020304 becomes the bytes 01 02 03
    // 04.
    p[0] = static_cast<char>((v >> 24) & 0xFFu);
    p[1] = static_cast<char>((v >> 16) & 0xFFu);
    p[2] = static_cast<char>((v >> 8) & 0xFFu);
    p[3] = static_cast<char>(v & 0xFFu);
}

std::uint32_t readU32BigEndian(const char* p) {
    // Reading through unsigned char keeps a byte such as 0x80 from being sign-extended before it
    // is shifted into place.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

// Every writer and reader accepts a null len and then reports nothing.
void setCounter(int* len, int value) {
    if (len != nullptr) *len = value;
}

// ---- Code-page caches -----------------------------------------------------
// Each cache starts at -1 and is filled on first use. Every thread that
// races a first use computes the same value; the compare-exchange lets the
// first one store it and hands the stored value to the others. A failed
// lookup (code page 0) is not stored, so a later call tries again.

constexpr int kUnknown = -1;

// Holds the process code page for jdbcFindCodePage, while the two directions below keep caches of
// their own.
std::atomic<int> g_processCodePage{kUnknown};  // jdbcFindCodePage
std::atomic<int> g_toUcs2DbcsCp{kUnknown};     // stored before g_toUcs2ClientCp
std::atomic<int> g_toUcs2ClientCp{kUnknown};
std::atomic<int> g_fromUcs2ClientCp{kUnknown};

// Returns the value held in the cache after the call, whether this call stored it or an earlier
// one did.
int publish(std::atomic<int>& cache, int value) {
    int expected = kUnknown;
    if (cache.compare_exchange_strong(expected, value, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
        return value;
    }
    return expected;  // another thread stored it first
}

struct ToUcs2CodePages {
    int client;
    int doubleByte;
};

// A client code page of 0 or less is not cached, but a double-byte part of 0 (no double-byte code
// page) is stored like any other value.
ToUcs2CodePages toUcs2CodePages() {
    int client = g_toUcs2ClientCp.load(std::memory_order_acquire);
    if (client != kUnknown) {
        // The double-byte part was stored before the client code page.
        return {client, g_toUcs2DbcsCp.load(std::memory_order_acquire)};
    }
    int found = jdbcFindCodePage();
    if (found <= 0) return {0, 0};
    // The double-byte part is published first, so a reader that sees the client code page at its
    // acquire load also sees this store.
    int doubleByte = publish(g_toUcs2DbcsCp, jdbcGetDBCSCP(static_cast<unsigned int>(found)));
    return {publish(g_toUcs2ClientCp, found), doubleByte};
}

// Used only for conversions from UCS-2, and filled independently of the to-UCS-2 cache.
int fromUcs2ClientCodePage() {
    int client = g_fromUcs2ClientCp.load(std::memory_order_acquire);
    if (client != kUnknown) return client;
    int found = jdbcFindCodePage();
    if (found <= 0) return 0;
    return publish(g_fromUcs2ClientCp, found);
}

// Maps the platform's answer to the result of a conversion.
int conversionResult(int rc, std::size_t produced, std::size_t capacity) {
    // Clamps the byte count to the target capacity and to INT_MAX, so a report of 10 bytes into a
    // capacity of 8 gives 8.
    if (rc == SQLO_CP_BAD_SOURCE) return kCvsBadSource;
    if (rc == SQLO_CP_TARGET_TOO_SMALL) return kCvsTargetTooSmall;
    std::size_t n = produced < capacity ? produced : capacity;
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

bool isConversionError(int r) { return r == kCvsBadSource || r == kCvsTargetTooSmall; }

}  // namespace

// ---- Writers ----------------------------------------------------------------

extern "C" void jdbcPutByte(char* buf, int value, int* pos, int* len) {
    // The buffer size is not checked; with a null buf or pos nothing is written and *pos and *len
    // are left as they were.
    traceEntry(kProbePutByte);
    if (buf != nullptr && pos != nullptr) {
        buf[*pos] = static_cast<char>(value & 0xFF);
        *pos += 1;
        setCounter(len, 1);
    }
    traceExit(kProbePutByte, 0);
}

extern "C" void jdbcPutInt(char* buf, int value, int* pos, int* len) {
    traceEntry(kProbePutInt);
    if (buf != nullptr && pos != nullptr) {
        // A negative value is written as its two's complement, so -1 becomes FF FF FF FF.
        writeU32BigEndian(buf + *pos, static_cast<std::uint32_t>(value));
        *pos += 4;
        setCounter(len, 4);
    }
    traceExit(kProbePutInt, 0);
}

extern "C" void jdbcPutFloat(char* buf, double value, int* pos, int* len) {
    traceEntry(kProbePutFloat);
    if (buf != nullptr && pos != nullptr) {
        // Rounds to single precision, copies the float's bit pattern through memcpy, and writes it
        // in the same byte order as jdbcPutInt.
        float single = static_cast<float>(value);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        writeU32BigEndian(buf + *pos, bits);
        *pos += 4;
        if (len != nullptr) *len += 4;
    }
    traceExit(kProbePutFloat, 0);
}

// Writes 2n as a placeholder length, converts into the space after it, then steps back and
// rewrites the length with the bytes produced. Example: 3 ASCII bytes give a placeholder of 6, a
// conversion of 6 bytes, a final length of 6, *pos advanced by 10 and *len = 10.
extern "C" void jdbcPutStringWithConvertToUCS2(char* buf, char* text, int n, int* pos, int* len) {
    traceEntry(kProbePutStringWithConvertToUCS2);
    if (buf == nullptr || pos == nullptr) {
        traceExit(kProbePutStringWithConvertToUCS2, 0);
        return;
    }
    // A null text or a negative n is written as an empty text, and the conversion of 0 bytes
    // returns 0.
    if (text == nullptr || n < 0) n = 0;
    int counter = 0;
    if (n > kMaxTextBytes) {
        // 2n would not fit the length field: write an empty text and report
        // that the target could not take it.
        jdbcPutInt(buf, 0, pos, &counter);
        setCounter(len, kCvsTargetTooSmall);
        traceExit(kProbePutStringWithConvertToUCS2, 0);
        return;
    }
    int room = 2 * n;
    jdbcPutInt(buf, room, pos, &counter);
    int unused = 0;
    // The conversion always uses the client code page, since useDoubleByte is 0, and the unused
    // capacity is not needed here.
    int r = jdbcConvertToUCS2(text, n, buf + *pos, room, &unused, 0);
    if (isConversionError(r)) {
        // The length field keeps 2n; nothing follows it.
        setCounter(len, r);
        traceExit(kProbePutStringWithConvertToUCS2, 0);
        return;
    }
    *pos -= 4;
    // *pos was moved back by 4 just above, so this rewrite lands on the length field written
    // earlier.
    jdbcPutInt(buf, r, pos, &counter);
    *pos += r;
    setCounter(len, counter + r);
    traceExit(kProbePutStringWithConvertToUCS2, 0);
}

extern "C" void jdbcPutString(char* buf, char* text, int n, int* pos, int* len) {
    jdbcPutStringWithConvertToUCS2(buf, text, n, pos, len);
}

// ---- Readers ----------------------------------------------------------------

extern "C" int jdbcGetByte(char* buf, int* pos, int* len) {
    traceEntry(kProbeGetByte);
    int value = 0;
    if (buf != nullptr && pos != nullptr) {
        // The byte is sign-extended, so 0xFF is returned as -1.
        value = static_cast<signed char>(buf[*pos]);
        *pos += 1;
        setCounter(len, 1);
    }
    traceExit(kProbeGetByte, value);
    return value;
}

extern "C" int jdbcGetInt(char* buf, int* pos, int* len) {
    traceEntry(kProbeGetInt);
    int value = 0;
    if (buf != nullptr && pos != nullptr) {
        // Read as unsigned and then cast, so FF FF FF FF gives -1.
        value = static_cast<int>(readU32BigEndian(buf + *pos));
        *pos += 4;
        setCounter(len, 4);
    }
    traceExit(kProbeGetInt, value);
    return value;
}

extern "C" short jdbcGetShort(char* buf, int* pos, int* len) {
    traceEntry(kProbeGetShort);
    short value = 0;
    if (buf != nullptr && pos != nullptr) {
        // The whole 4-byte field is consumed and its high half is ignored, so 00 01 80 00 gives
        // -32768.
        value = static_cast<short>(static_cast<std::uint16_t>(readU32BigEndian(buf + *pos) & 0xFFFFu));
        *pos += 4;
        setCounter(len, 4);
    }
    traceExit(kProbeGetShort, value);
    return value;
}

extern "C" double jdbcGetFloat(char* buf, int* pos, int* len) {
    traceEntry(kProbeGetFloat);
    double value = 0.0;
    if (buf != nullptr && pos != nullptr) {
        std::uint32_t bits = readU32BigEndian(buf + *pos);
        float single = 0.0f;
        // The float holds the bit pattern that was read, and widening it to double is exact.
        std::memcpy(&single, &bits, sizeof single);
        value = single;
        *pos += 4;
        setCounter(len, 4);
    }
    traceExit(kProbeGetFloat, 0);
    return value;
}

extern "C" char* jdbcGetStringFromUCS2(char* buf, int* pos, int* len) {
    traceEntry(kProbeGetStringFromUCS2);
    if (buf == nullptr || pos == nullptr) {
        traceExit(kProbeGetStringFromUCS2, 0);
        return nullptr;
    }
    int counter = 0;
    // The length's own counter is discarded; *len first reports the length L and is overwritten
    // after a conversion.
    int size = jdbcGetInt(buf, pos, &counter);
    setCounter(len, size);
    // A negative length, or one that would carry the position past the
    // largest offset, cannot describe a text: the position stays after the
    // length field.
    if (size < 0 || size > INT_MAX - *pos) {
        traceExit(kProbeGetStringFromUCS2, 0);
        return nullptr;
    }
    // Points into the caller's buffer, and the UCS-2 bytes are converted from there without a
    // copy.
    char* source = buf + *pos;
    *pos += size;
    if (size == 0) {
        traceExit(kProbeGetStringFromUCS2, 0);
        return nullptr;
    }
    void* block = nullptr;
    // jdbcConvertFromUCS2 takes a target of room 2 * size, and one byte more holds the terminator,
    // so a length of 6 needs 13 bytes.
    std::size_t blockSize = 2 * static_cast<std::size_t>(size) + 1;
    // On a failed allocation *len keeps L, but *pos has already moved past the text.
    if (sqlogmblkEx(nullptr, blockSize, 0, &block, kSourceName, __LINE__) != 0 || block == nullptr) {
        traceExit(kProbeGetStringFromUCS2, 0);
        return nullptr;
    }
    char* text = static_cast<char*>(block);
    int r = jdbcConvertFromUCS2(source, size, text);
    setCounter(len, r);
    if (isConversionError(r)) {
        sqlofmblkEx(kSourceName, __LINE__, block);
        traceExit(kProbeGetStringFromUCS2, 0);
        return nullptr;
    }
    text[r] = '\0';  // r <= 2 * size
    traceExit(kProbeGetStringFromUCS2, 0);
    return text;
}

extern "C" char* jdbcGetString(char* buf, int* pos, int* len) {
    return jdbcGetStringFromUCS2(buf, pos, len);
}

// ---- Conversions and code pages -------------------------------------------

extern "C" int jdbcConvertToUCS2(char* source, long n, char* target, int capacity, int* remaining,
                                 int useDoubleByte) {
    traceEntry(kProbeConvertToUCS2);
    // A null target or a capacity of 0 or less leaves no room at all.
    std::size_t room = (target != nullptr && capacity > 0) ? static_cast<std::size_t>(capacity) : 0;
    // Empty input is traced at point 1 with result 0, and the whole room is reported as unused.
    if (n <= 0 || source == nullptr) {
        if (remaining != nullptr) *remaining = static_cast<int>(room);
        traceError(kProbeConvertToUCS2, 1, 0);
        traceExit(kProbeConvertToUCS2, 0);
        return 0;
    }
    ToUcs2CodePages cps = toUcs2CodePages();
    // Picks the cached double-byte part or the client code page as the source code page.
    unsigned int from = static_cast<unsigned int>(useDoubleByte != 0 ? cps.doubleByte : cps.client);
    std::size_t produced = 0;
    std::size_t unused = room;
    int rc = sqlocpcv(source, static_cast<std::size_t>(n), from, kCvsUcs2CodePage, 0, target, room,
                      &produced, &unused);
    int result = conversionResult(rc, produced, room);
    // The reported unused space never exceeds the room that was passed in.
    if (remaining != nullptr) *remaining = static_cast<int>(unused < room ? unused : room);
    if (result == kCvsBadSource) traceError(kProbeConvertToUCS2, 2, result);
    if (result == kCvsTargetTooSmall) traceError(kProbeConvertToUCS2, 3, result);
    traceExit(kProbeConvertToUCS2, result);
    return result;
}

extern "C" int jdbcConvertFromUCS2(char* source, int n, char* target) {
    traceEntry(kProbeConvertFromUCS2);
    if (n <= 0 || source == nullptr) {
        traceExit(kProbeConvertFromUCS2, 0);
        return 0;
    }
    // The target is assumed to have room for 2n bytes, which matches the block that
    // jdbcGetStringFromUCS2 allocates.
    std::size_t room = target != nullptr ? 2 * static_cast<std::size_t>(n) : 0;
    unsigned int to = static_cast<unsigned int>(fromUcs2ClientCodePage());
    std::size_t produced = 0;
    std::size_t unused = room;
    int rc = sqlocpcv(source, static_cast<std::size_t>(n), kCvsUcs2CodePage, to, 0, target, room,
                      &produced, &unused);
    int result = conversionResult(rc, produced, room);
    if (result == kCvsBadSource) traceError(kProbeConvertFromUCS2, 1, result);
    if (result == kCvsTargetTooSmall) traceError(kProbeConvertFromUCS2, 2, result);
    traceExit(kProbeConvertFromUCS2, result);
    return result;
}

// Answers from the cache once it is filled. A lookup that fails, or that yields 0 or a value above
// INT_MAX, returns 0 and is not cached, so a later call tries again.
extern "C" int jdbcFindCodePage(void) {
    int cached = g_processCodePage.load(std::memory_order_acquire);
    if (cached != kUnknown) return cached;
    SQLO_CP_INFO info{};
    if (sqlogetcpcc(&info, 0) != 0 || info.codepage == 0 || info.codepage > INT_MAX) return 0;
    return publish(g_processCodePage, static_cast<int>(info.codepage));
}

// Splits one composite code page into its single-byte and double-byte parts; a failed split, or a
// double-byte part above INT_MAX, gives 0.
extern "C" int jdbcGetDBCSCP(unsigned int codePage) {
    unsigned int singleByte = 0;
    unsigned int doubleByte = 0;
    if (sqlnlssplitcp2(&codePage, &singleByte, &doubleByte, 1) != 0) return 0;
    return doubleByte > INT_MAX ? 0 : static_cast<int>(doubleByte);
}

extern "C" int jdbcMaxCharWidth(unsigned int codePage) { return sqlnlsMaxCharWidth(codePage); }
