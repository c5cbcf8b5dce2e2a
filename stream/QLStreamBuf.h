// Read-only stream buffer over the snapshot bytes.
#pragma once

#include <cstddef>
#include <ios>
#include <streambuf>

class jdbcCorvaneAnchor;

// A read window over [data, data + length); the bytes belong to the caller
// and are never copied, refilled or written.
class QLStreamBuf : public std::basic_streambuf<char> {
public:
    QLStreamBuf(char* data, int length);
    ~QLStreamBuf() override;

    // Moves the read position. A move that would leave [data, data + length]
    // is refused: the position stays and "SNAPSHOT_CORRUPTED" is recorded.
    // A direction other than beg, cur or end records "UNDEFINED STREAM
    // OPERATION". Returns whether the position moved.
    bool seekg(long offset, std::ios_base::seekdir direction, jdbcCorvaneAnchor& anchor);

    // Bytes between the read position and the end.
    std::size_t remaining() const { return static_cast<std::size_t>(egptr() - gptr()); }
    std::size_t position() const { return static_cast<std::size_t>(gptr() - data_); }
    std::size_t size() const { return length_; }
    // The next n bytes (n <= remaining()), then moves past them.
    const char* take(std::size_t n);

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;

private:
    char* data_;
    std::size_t length_;
};
