// Field marshalling helpers exported by the library: values written to and
// read from a caller's byte buffer at a running position, big-endian, with
// texts carried as UCS-2 (code page 13488, most significant byte first).
//
// Common shape: buf is the caller's buffer, *pos the byte offset that each
// function advances past what it wrote or read, *len a counter that reports
// the bytes handled (or an error code). The caller sizes the buffer; these
// functions do not check its size.
//
// Conversion results: the number of bytes produced (0 or more), or
// kCvsBadSource (-200) / kCvsTargetTooSmall (-201) when the platform
// conversion fails.
#pragma once

#ifndef QOR_EXPORT
#define QOR_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kCvsBadSource = -200,       // a character could not be converted, or a code page is unknown
    kCvsTargetTooSmall = -201,  // the converted text did not fit
    kCvsUcs2CodePage = 13488,   // UCS-2, most significant byte first
};

/* ---- Writers ----------------------------------------------------------- */
/* Low byte of value; *pos += 1; *len = 1. */
QOR_EXPORT void jdbcPutByte(char* buf, int value, int* pos, int* len);
/* 32-bit integer; *pos += 4; *len = 4. */
QOR_EXPORT void jdbcPutInt(char* buf, int value, int* pos, int* len);
/* value rounded to single precision; *pos += 4; *len += 4 (added, not set). */
QOR_EXPORT void jdbcPutFloat(char* buf, double value, int* pos, int* len);
/* n bytes of client-code-page text as a 4-byte length L and L bytes of
   UCS-2; room for 4 + 2n bytes is needed. *pos += 4 + L; *len = 4 + L.
   On a failed conversion the length field keeps 2n, *pos stands after it
   and *len is the error code. */
QOR_EXPORT void jdbcPutStringWithConvertToUCS2(char* buf, char* text, int n, int* pos, int* len);
/* The same as jdbcPutStringWithConvertToUCS2. */
QOR_EXPORT void jdbcPutString(char* buf, char* text, int n, int* pos, int* len);

/* ---- Readers ----------------------------------------------------------- */
/* The byte, sign-extended; *pos += 1; *len = 1. */
QOR_EXPORT int jdbcGetByte(char* buf, int* pos, int* len);
/* 32-bit integer; *pos += 4; *len = 4. */
QOR_EXPORT int jdbcGetInt(char* buf, int* pos, int* len);
/* Low 16 bits of a 32-bit integer; *pos += 4; *len = 4. */
QOR_EXPORT short jdbcGetShort(char* buf, int* pos, int* len);
/* Single-precision float widened to double; *pos += 4; *len = 4. */
QOR_EXPORT double jdbcGetFloat(char* buf, int* pos, int* len);
/* A 4-byte length L and L bytes of UCS-2, converted to a new NUL-terminated
   client-code-page text that the caller frees with sqlofmblkEx. *pos moves
   past the text (by 4 only when L is negative). Null for an empty text
   (*len = 0), a negative length or a failed allocation (*len = L), or a
   failed conversion (*len = the error code); else *len = the bytes produced. */
QOR_EXPORT char* jdbcGetStringFromUCS2(char* buf, int* pos, int* len);
/* The same as jdbcGetStringFromUCS2. */
QOR_EXPORT char* jdbcGetString(char* buf, int* pos, int* len);

/* ---- Conversions and code pages ------------------------------------------ */
/* Converts n bytes of client-code-page text (of its double-byte code page
   when useDoubleByte is non-zero) to UCS-2 into target, at most capacity
   bytes; *remaining receives the unused capacity. Returns the bytes produced
   or an error code; n <= 0 returns 0 at once. */
QOR_EXPORT int jdbcConvertToUCS2(char* source, long n, char* target, int capacity, int* remaining,
                                 int useDoubleByte);
/* Converts n bytes of UCS-2 to the client code page into target, which has
   room for 2n bytes. Returns the bytes produced or an error code. */
QOR_EXPORT int jdbcConvertFromUCS2(char* source, int n, char* target);
/* The process code page, looked up once. */
QOR_EXPORT int jdbcFindCodePage(void);
/* The double-byte part of a composite code page; 0 when it has none or the
   code page is unknown. */
QOR_EXPORT int jdbcGetDBCSCP(unsigned int codePage);
/* Largest number of bytes one character of the code page takes; 0 when the
   code page is unknown. */
QOR_EXPORT int jdbcMaxCharWidth(unsigned int codePage);

#ifdef __cplusplus
}
#endif
