// Code pages and code-page conversion of the platform support layer.
// Code pages are the database's numbers: 1208 UTF-8, 1200 and 13488 UTF-16
// big-endian (UCS-2), 819 ISO 8859-1, 850, 1252, 943, 954, 970, 1386, 5348, ...
#pragma once

#include <cstddef>

// ---- The application's code page ------------------------------------------
// From the locale's character set (nl_langinfo(CODESET); setting the locale
// with setlocale is the process's business) unless QOR_CODEPAGE holds a code
// page number. Character sets: UTF-8 1208; plain ASCII (the C locale) and
// ISO-8859-1 819; ISO-8859-2/5/7/8/9/15 912/915/813/916/920/923; CP125x 125x;
// EUC-JP 954; Shift-JIS 943; EUC-KR 970; GBK 1386; GB2312 1383; GB18030 1392;
// Big5 950; EUC-TW 964; KOI8-R 878; others 1208.
struct SQLO_CP_INFO {
    unsigned int codepage;
    unsigned int country;  // always 1 here
};
// Fills info; 0 on success, SQLO_CP_BAD_SOURCE for a null info.
int sqlogetcpcc(SQLO_CP_INFO* info, unsigned int reserved);

// ---- Conversion ------------------------------------------------------------
// Code pages with a converter of their own (the explicit table): 1208 UTF-8;
// 1200 and 13488 UTF-16BE; 367 US-ASCII; 819 ISO-8859-1; 437, 850, 852, 855,
// 857, 862, 866, 874, 878, 813, 912, 915, 916, 920, 923, 1051, 1250-1258;
// 1252 and 5348 windows-1252 (with the euro sign); 932, 943 (Shift-JIS
// family), 954 (EUC-JP), 949, 970 (EUC-KR), 1363, 950 (Big5), 964 (EUC-TW),
// 1383 (GB 2312), 1386 (GBK). Any other number n is tried as ICU's "ibm-<n>".
enum : int {
    SQLO_CP_OK = 0,
    // The target is too small for the converted text. As many whole
    // characters as fit are written; *produced and *remaining tell how many
    // bytes that is.
    SQLO_CP_TARGET_TOO_SMALL = static_cast<int>(0x800F005Au),
    // The source holds a character that cannot be mapped to the target code
    // page or a malformed (or cut) byte sequence, or a code page is unknown,
    // or an argument is unusable (null source or target with a non-zero
    // length). *produced is 0.
    SQLO_CP_BAD_SOURCE = static_cast<int>(0x800F005Bu),
};

// Converts `length` bytes of `source` in code page fromCp into target (room
// for `capacity` bytes). *produced receives the bytes written, *remaining the
// unused capacity (either may be null). Returns SQLO_CP_OK or one of the two
// failure codes. The conversion is strict: nothing is ever substituted. Bytes
// of target past *produced are unspecified after a failure. No terminating
// NUL is written; no byte-order mark is added or removed. options: pass 0.
int sqlocpcv(const char* source, std::size_t length, unsigned int fromCp, unsigned int toCp,
             unsigned int options, char* target, std::size_t capacity, std::size_t* produced,
             std::size_t* remaining);

// Splits a code page into its single-byte and double-byte parts (either
// output may be null). 0 on success; non-zero (SQLO_CP_BAD_SOURCE) for an
// unknown code page or a multi-byte page outside the table. A plain
// single-byte code page has double-byte part 0; a pure double-byte one
// (1200, 13488) has single-byte part 0. Mixed pages give their component
// pages (most of which have no converter here):
//   932: 897 + 301    943: 897 + 941    954: 895 + 952    949: 1088 + 951
//   970: 367 + 971    1363: 1126 + 1362  950: 1114 + 947  964: 367 + 960
//   1383: 367 + 1382  1386: 1114 + 1385
//   1208 (UTF-8): 1208 + 1200
int sqlnlssplitcp2(unsigned int* codePage, unsigned int* singleByte, unsigned int* doubleByte,
                   int reserved);

// Largest number of bytes one character takes in the code page; 0 for an
// unknown code page. 1 for single-byte pages, 2 for the double-byte pages and
// 13488 (UCS-2, per code unit), 3 for 954 (EUC-JP), 4 for 1208 (UTF-8), 1200
// (UTF-16: surrogate pairs), 964 (EUC-TW); other pages as ICU reports.
int sqlnlsMaxCharWidth(unsigned int codePage);

// Whether the code page is one this layer can convert.
bool sqlnlsKnownCodePage(unsigned int codePage);
