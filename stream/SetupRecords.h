// Records read before the operator stream: the explain header, the record
// header that frames every later record, the reference record, and the
// statement-wide table-space, function and buffer-pool records, plus the
// table-function record of a scan.
#pragma once

#include <cstdint>

#include "stream/QLStream.h"

class Referenced_TFunction;

struct sqlnx_explain_header_rec {
    std::uint32_t byteOrderMarker = 0;  // never swapped
    std::uint32_t headerLength = 0;     // 59: a trailing flag byte follows
    std::uint32_t unused1 = 0;
    std::uint32_t versionIndex = 0;
    std::uint16_t codePage = 0;
    std::uint32_t unused2 = 0;
    std::uint32_t unused3 = 0;
    std::int32_t dbHeap = 0;
    double commSpeed = 0;
    std::uint32_t machineClassIndex = 0;
    std::int32_t queryDegree = 0;
    std::uint32_t tablespaceCount = 0;
    std::uint32_t functionCount = 0;
    std::uint32_t bufferpoolCount = 0;
    std::uint8_t flag = 0;  // 0 when the header does not carry it
};

struct sqlnx_rec_header {
    std::uint8_t kind = 0;
    std::uint8_t recordClass = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;  // packed length of the record, header included
    std::uint32_t id1 = 0;
    std::uint32_t id2 = 0;
};
inline constexpr unsigned int kRecordHeaderBytes = 22;  // with tag bytes

struct sqlnx_xref_type {
    std::uint32_t id = 0;
};

// Record types read by the set-up.
enum : std::uint16_t {
    kRecString = 0x2080,
    kRecTablespace = 0x2002,
    kRecFunction = 0x2003,
    kRecBufferpool = 0x2016,
    kRecTableFunction = 0x2013,
};

struct sqlnx_tablespace_rec_type {
    std::uint32_t nameIndex = 0;
    float value1 = 0;
    float value2 = 0;
    std::int32_t integer1 = 0;
    std::int32_t integer2 = 0;
    std::uint8_t flag = 0;
    std::uint32_t unused1 = 0;
    std::int32_t unused2 = 0;
};

struct sqlnx_function_rec_type {
    std::uint32_t firstIndex = 0;
    std::uint32_t secondIndex = 0;
    std::int32_t number = 0;
    double values[6] = {};
    std::uint32_t unsignedValue = 0;
    std::uint8_t flag = 0;
};

struct sqlnx_buffpool_rec_type {
    std::uint32_t nameIndex = 0;
    std::uint32_t secondIndex = 0;
    std::int32_t integer1 = 0;
    std::int32_t integer2 = 0;
    std::int32_t integer3 = 0;
};

struct sqlnx_tablefunc_rec_type {
    std::uint32_t nameIndex = 0;
    std::uint32_t schemaIndex = 0;
    std::uint8_t unused1 = 0;
    std::int32_t unused2 = 0;
    std::int64_t unused3 = 0;  // 32 bits before "09.00.0"
    std::int32_t unused4 = 0;
    std::uint32_t unused5 = 0;
};

QLStream& operator>>(QLStream& in, sqlnx_explain_header_rec& r);
QLStream& operator>>(QLStream& in, sqlnx_rec_header& r);
QLStream& operator>>(QLStream& in, sqlnx_xref_type& r);
QLStream& operator>>(QLStream& in, sqlnx_tablespace_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_function_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_buffpool_rec_type& r);
QLStream& operator>>(QLStream& in, sqlnx_tablefunc_rec_type& r);

// Reads a table-function record (its header already read by the caller)
// and stores a new Referenced_TFunction(0, schema, name) that the caller owns.
void create_TableFunc_Object(QLStream& in, Referenced_TFunction** function);
