/*
 * Implements the typed reader over a QLStreamBuf window. Every read goes through readBytes, which
 * copies the next bytes or, when too few remain, consumes the rest and sets the failed flag so
 * that no later read transfers anything. Numbers take their tag byte and value in one readBytes
 * call and are byte-reversed when swap_ is set. Strings read a length whose width depends on the
 * tag, check it against the bytes left, then copy through a per-thread scratch buffer into a new
 * DString. Damage is reported through noteDamage, which names the records being read from the
 * nested Reading scopes.
 */
#include "stream/QLStream.h"

#include <cstring>
#include <istream>
#include <string>
#include <type_traits>

#include "platform/sqlo.h"
#include "platform/sqlt.h"
#include "stream/QLStreamBuf.h"
#include "stream/SnapshotDamage.h"
#include "stream/probes.h"

namespace {

// Scratch buffer for string reads, one per thread: it only grows, and is
// released when the thread ends.
struct StringScratch {
    char* data = nullptr;
    std::size_t capacity = 0;
    ~StringScratch() {
        // The block is released with the same tag and number it was allocated with in reserve.
        if (data != nullptr) sqlofmblkEx("jdbc_qlostrea", 5739, data);
    }
    // Room for n bytes; false when memory could not be had.
    bool reserve(std::size_t n) {
        // A zero-length string still gets a one-byte block, so data is non-null after any
        // successful reserve.
        std::size_t want = n == 0 ? 1 : n;
        if (data == nullptr) {
            void* p = nullptr;
            if (sqlogmblkEx(nullptr, want, 0, &p, "jdbc_qlostrea", 5739) != 0 || p == nullptr)
                return false;
            data = static_cast<char*>(p);
            capacity = want;
        } else if (capacity < want) {
            void* p = data;
            if (sqloMemBlockReallocate(&p, want, "jdbc_qlostrea", 5739) != 0) return false;
            // data and capacity change only after the reallocation reports success.
            data = static_cast<char*>(p);
            capacity = want;
        }
        return true;
    }
};
// Each thread has its own buffer, so streams on different threads never share it; getString copies
// out of it before returning.
thread_local StringScratch scratch;

const DString& emptyString() {
    // A function-local static, so the reference that string() returns for a missing entry stays
    // valid for the life of the program.
    static const DString empty;
    return empty;
}

template <class T>
T reversed(T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = t;
    }
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

}  // namespace

QLStream::QLStream(std::iostream& stream)
    : stream_(stream), buf_(dynamic_cast<QLStreamBuf*>(stream.rdbuf())) {}

QLStream::~QLStream() {
    qorTraceEntry(kTraceStream, kProbeStreamDtor);
    // Every pointer passed to addString is deleted here, including null ones; the sequence is
    // emptied afterwards.
    for (DString* s : strings_) delete s;
    stringTable_.removeAll();
    qorTraceExit(kTraceStream, kProbeStreamDtor, 0);
}

std::size_t QLStream::remaining() const { return buf_ != nullptr ? buf_->remaining() : 0; }

std::size_t QLStream::position() const { return buf_ != nullptr ? buf_->position() : 0; }

bool QLStream::readBytes(void* out, std::size_t n) {
    // Once failed, no read touches the buffer again.
    if (failed_) return false;
    if (buf_ == nullptr || buf_->remaining() < n) {
        // Like a standard stream running off the end: what is left is
        // consumed, nothing reaches the destination, and the stream fails.
        failedAt_ = position();
        // Consumes whatever is left, so remaining() is 0 afterwards.
        if (buf_ != nullptr) buf_->take(buf_->remaining());
        failed_ = true;
        stream_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return false;
    }
    std::memcpy(out, buf_->take(n), n);
    return true;
}

template <class T>
QLStream& QLStream::readNumber(T& value) {
    qorTraceEntry(kTraceStream, kProbeStreamReadPrimitive);
    // The tag byte is read but not checked. For an int, five bytes are needed; if only three are
    // left, those three are consumed and value keeps its old contents.
    unsigned char bytes[1 + sizeof(T)];
    // Tag and value are taken together, so a value cut by the end of the
    // bytes leaves the destination as it was.
    if (readBytes(bytes, sizeof bytes)) {
        T v;
        std::memcpy(&v, bytes + 1, sizeof(T));
        // A single byte has nothing to reverse.
        if constexpr (sizeof(T) > 1) {
            if (swap_ != 0) v = reversed(v);
        }
        value = v;
    }
    qorTraceExit(kTraceStream, kProbeStreamReadPrimitive, 0);
    return *this;
}

QLStream& QLStream::operator>>(signed char& value) { return readNumber(value); }
QLStream& QLStream::operator>>(unsigned char& value) { return readNumber(value); }
QLStream& QLStream::operator>>(short& value) { return readNumber(value); }
QLStream& QLStream::operator>>(unsigned short& value) { return readNumber(value); }
QLStream& QLStream::operator>>(int& value) { return readNumber(value); }
QLStream& QLStream::operator>>(unsigned int& value) { return readNumber(value); }
QLStream& QLStream::operator>>(long& value) { return readNumber(value); }
QLStream& QLStream::operator>>(unsigned long& value) { return readNumber(value); }
QLStream& QLStream::operator>>(float& value) { return readNumber(value); }
QLStream& QLStream::operator>>(double& value) { return readNumber(value); }

int QLStream::checkMemoryModel(int marker) {
    qorTraceEntry(kTraceStream, kProbeStreamCheckMemoryModel);
    const std::uint32_t probe = 0x12345678u;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    // A big-endian host stores 0x12 first. It expects the marker -1, and a little-endian host
    // expects 0. For example, marker -1 on a little-endian host returns 1, so swapping is needed.
    const bool hostBigEndian = first == 0x12;
    const int expected = hostBigEndian ? -1 : 0;
    const int result = marker == expected ? 0 : 1;
    qorTraceExit(kTraceStream, kProbeStreamCheckMemoryModel, result);
    return result;
}

bool QLStream::seekg(long offset, std::ios_base::seekdir direction, jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeStreamSeek);
    bool moved = false;
    // Taken before the move, so the damage names where the refused move started.
    const std::size_t from = position();
    if (buf_ != nullptr) {
        moved = buf_->seekg(offset, direction, anchor);
    } else {
        anchor.record(kSnapshotCorrupted);
    }
    // An unknown direction is already recorded by the buffer as an undefined operation and gets no
    // damage note; a null buffer is reported as a snapshot of 0 bytes.
    if (!moved && (direction == std::ios_base::cur || direction == std::ios_base::beg ||
                   direction == std::ios_base::end)) {
        noteDamage(from, "a move of " + std::to_string(offset) + " bytes leaves the snapshot of " +
                             std::to_string(buf_ != nullptr ? buf_->size() : 0) + " bytes");
    }
    qorTraceExit(kTraceStream, kProbeStreamSeek, moved ? 0 : -1);
    return moved;
}

void QLStream::stream_skip(unsigned int count) {
    qorTraceEntry(kTraceStream, kProbeStreamSkip);
    if (buf_ != nullptr) {
        jdbcCorvaneAnchor own;
        // Clamped to the bytes left, so the move is never refused; the local anchor discards
        // anything recorded.
        std::size_t step = count < buf_->remaining() ? count : buf_->remaining();
        buf_->seekg(static_cast<long>(step), std::ios_base::cur, own);
    }
    qorTraceExit(kTraceStream, kProbeStreamSkip, 0);
}

bool QLStream::readStringLength(std::uint32_t& length, jdbcCorvaneAnchor& anchor) {
    unsigned char tag = 0;
    length = 0;
    const std::size_t start = position();
    if (!readBytes(&tag, 1)) return false;
    bool ok = false;
    // The three tags select a 1-, 2- or 4-byte length field; only the wider two need swapping.
    if (tag == 0x4B) {
        unsigned char l = 0;
        ok = readBytes(&l, 1);
        length = l;
    } else if (tag == 0x8B) {
        std::uint16_t l = 0;
        ok = readBytes(&l, 2);
        length = swap_ != 0 ? reversed(l) : l;
    } else if (tag == 0xCB) {
        std::uint32_t l = 0;
        ok = readBytes(&l, 4);
        length = swap_ != 0 ? reversed(l) : l;
    } else {
        // Only the tag byte has been consumed here, and the stream is not failed.
        damaged(anchor, start, "string of unknown tag " + hexType(tag));
        return false;
    }
    // For example, a length of 300 with 100 bytes left is reported at the string's tag offset.
    if (ok && length > remaining()) {
        // The text would run past the end of the bytes.
        damaged(anchor, start,
                "string of " + std::to_string(length) + " bytes runs past the end of the snapshot");
        // Asking for one byte more than remain always fails: the rest is consumed and the null
        // destination is never written.
        readBytes(nullptr, remaining() + 1);  // fails the stream
        ok = false;
    }
    return ok;
}

DString* QLStream::getString(jdbcCorvaneAnchor& anchor) {
    qorTraceEntry(kTraceStream, kProbeStreamGetString);
    DString* result = nullptr;
    std::uint32_t length = 0;
    if (readStringLength(length, anchor)) {
        if (!scratch.reserve(length)) {
            anchor.record(kDbaApiFailed);
        } else if (readBytes(scratch.data, length)) {
            // A new DString is built only when the whole text was copied; on any failure the
            // result stays null.
            result = new DString(scratch.data, length, ' ');
        }
    }
    qorTraceExit(kTraceStream, kProbeStreamGetString, result != nullptr ? 0 : -1);
    return result;
}

bool QLStream::skipString(jdbcCorvaneAnchor& anchor) {
    std::uint32_t length = 0;
    if (!readStringLength(length, anchor)) return false;
    // buf_ is non-null here, because readStringLength cannot succeed without a buffer.
    buf_->take(length);  // inside the bytes: readStringLength checked it
    return true;
}

const DString& QLStream::string(std::uint32_t index) const {
    if (index < strings_.size()) {
        // A null entry (a corrupt string record) resolves to the empty string without a note.
        if (strings_[index] != nullptr) return *strings_[index];
    } else {
        noteDamage(position(), "string index " + std::to_string(index) + " beyond the table of " +
                                   std::to_string(strings_.size()));
    }
    return emptyString();
}

QLStream::Reading::Reading(QLStream& in, std::uint32_t recordType, const char* recordClass)
    : in_(in) {
    // Stores the recordClass pointer only, so the text must outlive the scope; the destructor pops
    // in reverse order of construction.
    in_.reading_.push_back(Open{recordType, recordClass});
}

QLStream::Reading::~Reading() { in_.reading_.pop_back(); }

void QLStream::damaged(jdbcCorvaneAnchor& anchor, std::size_t offset, const std::string& reason) {
    anchor.record(kSnapshotCorrupted);
    noteDamage(offset, reason);
}

void QLStream::noteDamage(std::size_t offset, const std::string& reason) const {
    SnapshotDamage* record = DamageScope::current();
    // Only the first damage for the current damage record is kept; later calls return here.
    if (record == nullptr || record->found) return;
    record->found = true;
    record->offset = offset;
    record->reason = reason;
    if (!reading_.empty()) {
        record->recordType = reading_.back().recordType;
        record->recordClass = reading_.back().recordClass;
    }
    // The context lists every open record, outermost first, joined by " > ".
    for (const Open& open : reading_) {
        if (!record->context.empty()) record->context += " > ";
        record->context += std::string(open.recordClass) + " " + hexType(open.recordType);
    }
    // The description goes to the error trace only when that flag is set for the stream component.
    if (qorTraceFlags(kTraceStream) & kTraceErrorFlag) {
        sqltErrorText(kProbeSnapshotDamaged, 1, record->describe().c_str());
    }
}

void QLStream::addString(DString* s) {
    // Both containers grow together, so an index into strings_ matches a position in stringTable_.
    strings_.push_back(s);
    stringTable_.add(s);
}

int QLStream::compareVersion(const char* literal) const {
    // Only the first seven characters of the literal take part in the comparison.
    return DBuffer::fromContents(version_.contents()).compare(literal, 7);
}
