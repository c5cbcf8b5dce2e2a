// Value string and byte-buffer helpers.
#include "platform/DString.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// The shared contents of every empty string; never written and never freed.
char kEmpty[1] = {'\0'};

// Only the space character counts as a blank; tabs and other white space are part of a word.
bool isBlank(char c) {
    return c == ' ';
}

}  // namespace

DString::DString() : data_(kEmpty), length_(0) {}

DString::DString(const char* text) : data_(kEmpty), length_(0) {
    if (text != nullptr) assign(text, std::strlen(text));
}

DString::DString(const char* bytes, std::size_t length, char pad) : data_(kEmpty), length_(0) {
    if (bytes != nullptr) {
        // Only the bytes before the first NUL are visible; never look past `length`.
        const void* nul = std::memchr(bytes, '\0', length);
        // Example: the bytes a, b, NUL, c, d with length 5 keep "ab" (visible 2); with no NUL
        // among the first length bytes, all of them are kept.
        std::size_t visible = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes)
                                  : length;
        assign(bytes, visible);
        return;
    }
    // A NUL pad would make every byte invisible, so it gives the empty string, just as a zero
    // length does.
    if (pad == '\0' || length == 0) return;
    // length + 1 would wrap to zero at the largest size_t, so that case is reported as an
    // allocation failure.
    if (length >= std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    char* p = new char[length + 1];
    std::memset(p, static_cast<unsigned char>(pad), length);
    p[length] = '\0';
    data_ = p;
    length_ = length;
}

DString::DString(const DString& other) : data_(kEmpty), length_(0) {
    assign(other.data_, other.length_);
}

DString::DString(DString&& other) noexcept : data_(other.data_), length_(other.length_) {
    other.data_ = kEmpty;
    other.length_ = 0;
}

DString& DString::operator=(const DString& other) {
    if (this != &other) {
        DString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DString& DString::operator=(DString&& other) noexcept {
    if (this != &other) {
        // kEmpty is shared by every empty string and was never allocated, so it is the one buffer
        // that must not be deleted.
        if (data_ != kEmpty) delete[] data_;
        data_ = other.data_;
        length_ = other.length_;
        other.data_ = kEmpty;
        other.length_ = 0;
    }
    return *this;
}

DString& DString::operator=(const char* text) {
    // Build first: text may point into this string's own contents.
    DString copy(text);
    *this = std::move(copy);
    return *this;
}

DString::~DString() {
    if (data_ != kEmpty) delete[] data_;
}

// Replaces the contents with `length` bytes (none of them NUL) from `bytes`,
// which must not point into this string's own contents.
void DString::assign(const char* bytes, std::size_t length) {
    char* p = kEmpty;
    if (length > 0) {
        if (length >= std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
        p = new char[length + 1];
        std::memcpy(p, bytes, length);
        p[length] = '\0';
    }
    if (data_ != kEmpty) delete[] data_;
    data_ = p;
    length_ = length;
}

DString DString::operator+(const char* text) const {
    std::size_t extra = text ? std::strlen(text) : 0;
    // Rejects a total whose length plus terminator would overflow size_t; with length_ 5, extra
    // may be at most max - 6.
    if (extra > std::numeric_limits<std::size_t>::max() - length_ - 1) throw std::bad_alloc();
    DString result;
    std::size_t total = length_ + extra;
    if (total == 0) return result;
    char* p = new char[total + 1];
    if (length_ > 0) std::memcpy(p, data_, length_);
    if (extra > 0) std::memcpy(p + length_, text, extra);
    p[total] = '\0';
    result.data_ = p;
    result.length_ = total;
    return result;
}

DString DString::operator+(const DString& other) const {
    return *this + other.data_;
}

// Walks blank runs and word runs in turn and counts each word; in "  ab  cd", word 2 skips two
// blanks, takes "ab" as word 1, skips two more and returns "cd". Word 0 is empty.
DString DString::word(unsigned int n) const {
    if (n == 0) return DString();
    std::size_t i = 0;
    unsigned int count = 0;
    while (i < length_) {
        while (i < length_ && isBlank(data_[i])) ++i;
        if (i >= length_) break;
        std::size_t start = i;
        while (i < length_ && !isBlank(data_[i])) ++i;
        if (++count == n) {
            DString result;
            result.assign(data_ + start, i - start);
            return result;
        }
    }
    return DString();
}

// Counts blank-to-nonblank transitions, so leading, trailing and repeated blanks add no words: " a
// b " has 2.
unsigned int DString::numWords() const {
    unsigned int count = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < length_; ++i) {
        bool blank = isBlank(data_[i]);
        if (!blank && !inWord) ++count;
        inWord = !blank;
    }
    return count;
}

// n counts from 1: for "abcde", n 3 copies from index 2 and gives "cde"; n 5 gives "e" and n 6 the
// empty string.
DString DString::subString(std::size_t n) const {
    if (n <= 1) return *this;
    DString result;
    if (n > length_) return result;
    result.assign(data_ + (n - 1), length_ - (n - 1));
    return result;
}

// Trims only spaces from both ends; an all-blank string ends with begin equal to end and yields
// the empty string.
DString DString::strip() const {
    std::size_t begin = 0;
    std::size_t end = length_;
    while (begin < end && isBlank(data_[begin])) ++begin;
    while (end > begin && isBlank(data_[end - 1])) --end;
    DString result;
    result.assign(data_ + begin, end - begin);
    return result;
}

// Bytes outside a..z, including non-ASCII bytes of other code pages, are left as they are.
DString& DString::upperCase() {
    for (std::size_t i = 0; i < length_; ++i) {
        char c = data_[i];
        if (c >= 'a' && c <= 'z') data_[i] = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

// ---- DBuffer -----------------------------------------------------------------

DBuffer DBuffer::fromContents(const char* contents) {
    // The view borrows the given bytes without copying, so contents must stay alive and unchanged
    // while the buffer is used.
    if (contents == nullptr) return DBuffer(kEmpty, 0);
    return DBuffer(contents, std::strlen(contents));
}

int DBuffer::compare(const void* bytes, std::size_t n) const {
    if (n > 0 && bytes == nullptr) return length_ == 0 ? 0 : 1;  // null counts as no bytes
    // With equal common bytes the shorter side sorts first: contents "ab" against "abc" compares 2
    // equal bytes, then 2 < 3 gives 2.
    std::size_t common = length_ < n ? length_ : n;
    int c = common > 0 ? std::memcmp(data_, bytes, common) : 0;
    if (c == 0) {
        if (length_ == n) return 0;
        return length_ > n ? 1 : 2;
    }
    return c > 0 ? 1 : 2;
}

long DBuffer::search(const void* bytes, std::size_t n, long start) const {
    if (bytes == nullptr || n == 0) return 0;
    if (start < 1) start = 1;
    // Converts to a 0-based offset, and the length test keeps the memmem range inside the buffer;
    // contents "abcabc" searched for "bc" from start 3 gives from 2, a hit at index 4 and the
    // answer 5.
    std::size_t from = static_cast<std::size_t>(start - 1);
    if (from >= length_ || n > length_ - from) return 0;
    const void* hit = memmem(data_ + from, length_ - from, bytes, n);
    if (hit == nullptr) return 0;
    std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - data_) + 1;
    if (pos > static_cast<std::size_t>(std::numeric_limits<long>::max())) return 0;
    return static_cast<long>(pos);
}
