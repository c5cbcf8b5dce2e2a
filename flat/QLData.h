// Base of every object that yields a flat record for the viewer, and the
// primitives that encode one value at a byte position of a record.
//
// Encoding: integers little-endian; texts as a 4-byte length 2n followed by
// 2n bytes of UCS-2 (code units most significant byte first); fractional
// numbers as "%.10f" text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/DString.h"

class QLData {
public:
    QLData() = default;
    virtual ~QLData();
    QLData(const QLData&) = delete;
    QLData& operator=(const QLData&) = delete;

    // Builds this object's flat record into its buffer; returns its length.
    virtual int createFlatDetails() = 0;

    const char* getBuffer() const { return buffer; }
    int getLength() const { return length; }

    // ---- Writers into this object's buffer; each advances position ----------
    void addData(unsigned int value, int& position);
    void addData(int value, int& position);
    void addData(unsigned long value, int& position);
    void addData(long value, int& position);
    void addData(char value, int& position);
    void addData(unsigned char value, int& position);
    void addData(const char* text, int& position);   // text form
    void addData(const DString& text, int& position);  // text form
    void addData(const DString* text, int& position);  // null or empty: length 0
    // count raw bytes; nothing when source is null
    void appendData(const char* source, int& position, unsigned int count);
    // A fractional number as "%.10f" text.
    void addNumber(double value, int& position);

    // ---- Writers into a caller's array --------------------------------------
    static void addData(unsigned int value, char* target, int& position);
    static void addData(const char* text, char* target, int& position);
    static void addNumber(double value, char* target, int& position);

    // ---- Sizes ---------------------------------------------------------------
    static int textLen(const char* text);      // 4 + 2n
    static int textLen(const DString& text);   // 4 + 2n
    static int textLen(const DString* text);   // 4 when null or empty
    static int numberLen(double value);        // text length of "%.10f"

protected:
    // Drops any previous record, allocates `total` zero bytes, and writes
    // total - 4 at position 0; position ends at 4.
    void beginRecord(int total, int& position);
    void releaseBuffer();
    // Whether count bytes at position lie inside the record.
    bool fits(int position, std::size_t count) const;

    char* buffer = nullptr;
    int length = 0;
};

// Formats a fractional number as "%.10f" (a float is widened first).
DString qlFormatNumber(double value);

// A row of seven text cells, numbered 1 to 7.
class DetailsRow {
public:
    DString& getElement1() { return cells_[0]; }
    DString& getElement2() { return cells_[1]; }
    DString& getElement3() { return cells_[2]; }
    DString& getElement4() { return cells_[3]; }
    DString& getElement5() { return cells_[4]; }
    DString& getElement6() { return cells_[5]; }
    DString& getElement7() { return cells_[6]; }
    void setElement1(DString v) { cells_[0] = v; }
    void setElement2(DString v) { cells_[1] = v; }
    void setElement3(DString v) { cells_[2] = v; }
    void setElement4(DString v) { cells_[3] = v; }
    void setElement5(DString v) { cells_[4] = v; }
    void setElement6(DString v) { cells_[5] = v; }
    void setElement7(DString v) { cells_[6] = v; }

private:
    DString cells_[7];
};
