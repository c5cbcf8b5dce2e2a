// Value string and byte-buffer helpers of the platform support layer.
#pragma once

#include <cstddef>

// A NUL-terminated byte string with value semantics. Text is kept in whatever
// code page it arrived in; nothing here converts.
class DString {
public:
    DString();
    DString(const char* text);  // a null text gives the empty string
    // Exactly `length` bytes taken from `bytes`; with null `bytes` the string
    // is `length` copies of `pad`. Embedded NULs end the visible contents.
    DString(const char* bytes, std::size_t length, char pad);
    DString(const DString& other);
    DString(DString&& other) noexcept;
    DString& operator=(const DString& other);
    DString& operator=(DString&& other) noexcept;
    DString& operator=(const char* text);
    ~DString();

    DString operator+(const char* text) const;
    DString operator+(const DString& other) const;

    // Blank-separated words, counted from 1; a word past the last is empty.
    DString word(unsigned int n) const;
    unsigned int numWords() const;
    // The tail from 1-based position n (n <= 1: the whole string; past the end: empty).
    DString subString(std::size_t n) const;
    // A copy without leading and trailing blanks.
    DString strip() const;
    // Upper-cases the ASCII letters in place.
    DString& upperCase();

    const char* contents() const { return data_; }  // never null
    std::size_t length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }

private:
    void assign(const char* bytes, std::size_t length);
    char* data_;
    std::size_t length_;
};

// A read-only view of a NUL-terminated byte string for comparison and search.
class DBuffer {
public:
    static DBuffer fromContents(const char* contents);  // null is the empty string

    std::size_t length() const { return length_; }
    // Three-way byte-wise comparison of the contents with the n given bytes:
    // 0 equal, 1 the contents sort after them, 2 the contents sort before them.
    int compare(const void* bytes, std::size_t n) const;
    // 1-based position of the first occurrence of the n given bytes at or
    // after the 1-based position `start`; 0 when there is none.
    long search(const void* bytes, std::size_t n, long start = 1) const;

private:
    DBuffer(const char* data, std::size_t length) : data_(data), length_(length) {}
    const char* data_;
    std::size_t length_;
};
