/*
 * Exposes caller-owned bytes as a read-only get area. take advances without a bounds check, so
 * callers such as QLStream::readBytes compare against remaining() first. seekg rebuilds the get
 * pointers from a base and an offset and refuses any target outside [0, length].
 */
#include "stream/QLStreamBuf.h"

#include "platform/sqlt.h"
#include "stream/jdbcCorvaneAnchor.h"
#include "stream/probes.h"

QLStreamBuf::QLStreamBuf(char* data, int length)
    : data_(data), length_(data != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0) {
    qorTraceEntry(kTraceStream, kProbeStreamBufCtor);
    // The beginning of the get area stays null: nothing steps back through
    // the putback path; backward moves go through seekg.
    setg(nullptr, data_, data_ + length_);
    qorTraceExit(kTraceStream, kProbeStreamBufCtor, 0);
}

QLStreamBuf::~QLStreamBuf() = default;

QLStreamBuf::int_type QLStreamBuf::underflow() {
    // Reports the current byte without advancing, or eof at the end.
    if (gptr() == nullptr || gptr() >= egptr()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

QLStreamBuf::int_type QLStreamBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    return 0;
}

const char* QLStreamBuf::take(std::size_t n) {
    const char* p = gptr();
    // Relies on the caller's check that n is at most remaining().
    gbump(static_cast<int>(n));
    return p;
}

bool QLStreamBuf::seekg(long offset, std::ios_base::seekdir direction, jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeStreamBufSeek);
    long base;
    if (direction == std::ios_base::beg) {
        base = 0;
    } else if (direction == std::ios_base::cur) {
        base = static_cast<long>(position());
    } else if (direction == std::ios_base::end) {
        base = static_cast<long>(length_);
    } else {
        anchor.record(kUndefinedStreamOperation);
        qorTraceExit(kTraceStream, kProbeStreamBufSeek, -1);
        return false;
    }
    // The target must lie in [0, length]; checked without overflow.
    if (offset < -base || offset > static_cast<long>(length_) - base) {
        anchor.record(kSnapshotCorrupted);
        qorTraceExit(kTraceStream, kProbeStreamBufSeek, -1);
        return false;
    }
    // As in the constructor, the beginning of the get area stays null.
    setg(nullptr, data_ + (base + offset), data_ + length_);
    qorTraceExit(kTraceStream, kProbeStreamBufSeek, 0);
    return true;
}
