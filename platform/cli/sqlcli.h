/* Call-level interface of the database, as far as qorexplain and its
 * clients use it. Handles are 32-bit integers; every call answers a 16-bit
 * return code. */
#ifndef QOR_SQLCLI_H
#define QOR_SQLCLI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t SQLSMALLINT;
typedef uint16_t SQLUSMALLINT;
typedef int32_t SQLINTEGER;
typedef uint32_t SQLUINTEGER;
typedef unsigned char SQLCHAR;
typedef void* SQLPOINTER;
typedef SQLSMALLINT SQLRETURN;
typedef SQLINTEGER SQLHENV;
typedef SQLINTEGER SQLHDBC;
typedef SQLINTEGER SQLHSTMT;

/* Return codes. */
#define SQL_SUCCESS 0
#define SQL_SUCCESS_WITH_INFO 1
#define SQL_NO_DATA_FOUND 100
#define SQL_ERROR (-1)
#define SQL_INVALID_HANDLE (-2)

/* SQL types reported by SQLDescribeCol. */
#define SQL_CHAR 1
#define SQL_INTEGER 4
#define SQL_DOUBLE 8
#define SQL_VARCHAR 12
#define SQL_BLOB (-98)
#define SQL_CLOB (-99)

/* C types for SQLBindCol and SQLGetSubString. */
#define SQL_C_CHAR 1
#define SQL_C_LONG 4
#define SQL_C_DOUBLE 8
#define SQL_C_BINARY (-2)
#define SQL_C_BLOB_LOCATOR 31
#define SQL_C_CLOB_LOCATOR 41

/* Indicator value of a null column. */
#define SQL_NULL_DATA (-1)

/* Nullability reported by SQLDescribeCol. */
#define SQL_NO_NULLS 0
#define SQL_NULLABLE 1
#define SQL_NULLABLE_UNKNOWN 2

/* SQLFreeStmt options. */
#define SQL_CLOSE 0
#define SQL_DROP 1
#define SQL_UNBIND 2
#define SQL_RESET_PARAMS 3

/* Parameter direction for SQLBindParameter. */
#define SQL_PARAM_INPUT 1

SQLRETURN SQLAllocEnv(SQLHENV* env);
SQLRETURN SQLFreeEnv(SQLHENV env);
SQLRETURN SQLAllocConnect(SQLHENV env, SQLHDBC* dbc);
SQLRETURN SQLFreeConnect(SQLHDBC dbc);
/* The data-source name is the path of an SQLite database (":memory:" for a
 * private in-memory one); user and password are ignored. */
SQLRETURN SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                     SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength);
SQLRETURN SQLDisconnect(SQLHDBC dbc);
SQLRETURN SQLSetConnection(SQLHDBC dbc);

SQLRETURN SQLAllocStmt(SQLHDBC dbc, SQLHSTMT* stmt);
SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option);
/* textLength may be -3 (SQL_NTS): the text is NUL-terminated. */
#define SQL_NTS (-3)
SQLRETURN SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER textLength);
SQLRETURN SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                         SQLSMALLINT nameMax, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                         SQLUINTEGER* columnSize, SQLSMALLINT* decimalDigits,
                         SQLSMALLINT* nullable);
SQLRETURN SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType,
                     SQLPOINTER target, SQLINTEGER targetMax, SQLINTEGER* indicator);
SQLRETURN SQLFetch(SQLHSTMT stmt);

/* Prepared statements with parameter markers ("?"). */
SQLRETURN SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER textLength);
SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameterNumber,
                           SQLSMALLINT inputOutputType, SQLSMALLINT valueType,
                           SQLSMALLINT parameterType, SQLUINTEGER columnSize,
                           SQLSMALLINT decimalDigits, SQLPOINTER parameterValue,
                           SQLINTEGER bufferLength, SQLINTEGER* lengthOrIndicator);
SQLRETURN SQLExecute(SQLHSTMT stmt);

/* Large-object locators. */
SQLRETURN SQLGetLength(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                       SQLINTEGER* length, SQLINTEGER* indicator);
SQLRETURN SQLGetSubString(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                          SQLUINTEGER fromPosition, SQLUINTEGER forLength,
                          SQLSMALLINT targetType, SQLPOINTER target, SQLINTEGER targetMax,
                          SQLINTEGER* length, SQLINTEGER* indicator);

/* ---- Extras of this SQLite-based implementation ----------------------------
 *
 * Each environment, connection and statement handle is a distinct positive
 * number, never reused within the process; a handle of one kind passed where
 * another is expected is unknown (SQL_INVALID_HANDLE).
 *
 * Connections: every connection registers the SQL functions
 * QLBLOB_CP_SMALL(piece, snapshotCodePage, applicationCodePage, marker) and
 * QLBLOB_CP_LARGE(...) (same behaviour), which re-encode a run of snapshot
 * string records from one code page into another. SQLite's SUBSTR works
 * byte-wise on BLOB values.
 *
 * SQLExecDirect prepares and runs one statement (trailing blanks, semicolons
 * and comments are allowed, a second statement is an error) up to its first
 * row, which the next SQLFetch delivers. SQLPrepare prepares it alone;
 * SQLExecute then runs it the same way, as often as asked. SQL_CLOSE ends
 * the cursor of a prepared statement and keeps the preparation; SQLExecute
 * on a statement that SQLPrepare did not prepare is an error.
 *
 * Parameters: SQLBindParameter binds marker parameterNumber (1-based) to the
 * caller's buffers, which are read when the statement runs (SQLExecute or
 * SQLExecDirect), so they must stay valid until then; the values are not
 * used afterwards. Every marker of the statement must be bound; bindings
 * beyond its markers are ignored; SQL_RESET_PARAMS drops them all. Only
 * SQL_PARAM_INPUT. Value types and the SQL types they may be sent as:
 * SQL_C_CHAR and SQL_C_BINARY as SQL_BLOB (stored as a blob) or SQL_CHAR,
 * SQL_VARCHAR, SQL_CLOB (stored as text); SQL_C_LONG as SQL_INTEGER or
 * SQL_DOUBLE; SQL_C_DOUBLE as SQL_DOUBLE. The length of a value: a
 * *lengthOrIndicator of SQL_NULL_DATA sends NULL; for SQL_C_CHAR, SQL_NTS or
 * no lengthOrIndicator means NUL-terminated, otherwise the byte count; for
 * SQL_C_BINARY the byte count, or bufferLength when there is no
 * lengthOrIndicator. A character or binary value longer than a non-zero
 * columnSize is an error; decimalDigits is not used.
 *
 * SQLDescribeCol type rule: the declared type of the column, by SQLite's
 * affinity rules (contains "INT": SQL_INTEGER; "CHAR", "CLOB" or "TEXT":
 * SQL_CLOB; "BLOB": SQL_BLOB; "REAL", "FLOA" or "DOUB": SQL_DOUBLE); when
 * there is no declared type (an expression) or another one (NUMERIC, DATE,
 * ...), the storage class of the value in the current row (or in the first
 * row, before the first SQLFetch): integer SQL_INTEGER, real SQL_DOUBLE, text
 * SQL_CLOB, blob SQL_BLOB; a null value or no row gives SQL_VARCHAR.
 *
 * Locators: SQLBindCol with SQL_C_BLOB_LOCATOR or SQL_C_CLOB_LOCATOR makes
 * every SQLFetch copy the column's value into a new locator of the
 * connection; any statement of that connection can read it. A locator lives
 * until the statement that created it is dropped (SQL_DROP) or executed
 * again, or its connection is disconnected or freed; SQL_CLOSE keeps it.
 * A null value sets the indicator to SQL_NULL_DATA and the locator to 0.
 *
 * Diagnostics: every call clears the message of the handle it is given and a
 * failing call stores one. qorcliLastError copies the message of an
 * environment, connection or statement handle into text (NUL-terminated,
 * truncated to textMax - 1 bytes) and answers SQL_SUCCESS,
 * SQL_SUCCESS_WITH_INFO when truncated, SQL_NO_DATA_FOUND when there is no
 * message, SQL_INVALID_HANDLE for an unknown handle. */
SQLRETURN qorcliLastError(SQLINTEGER handle, SQLCHAR* text, SQLSMALLINT textMax,
                          SQLSMALLINT* textLength);

/* The connection SQLSetConnection made current on the calling thread, or 0
 * when there is none or it has been freed since. */
SQLHDBC qorcliCurrentConnection(void);

/* Test hooks; they act on the calling thread only.
 * qorcliTestForceReturn: the named CLI function (for example "SQLFetch")
 * answers rc on its (afterCalls + 1)-th next call; negative afterCalls counts
 * as 0, and a later request for the same name replaces an earlier one. A
 * forced SQL_SUCCESS or SQL_SUCCESS_WITH_INFO lets the call run and replaces
 * its code only when the call itself succeeded; any other forced code is
 * answered without running the call, which then has no effect.
 * qorcliTestCallCount: calls of the named function since the last reset
 * (forced calls and calls with unknown handles included).
 * qorcliTestReset: clears both. */
void qorcliTestForceReturn(const char* functionName, SQLRETURN rc, int afterCalls);
long qorcliTestCallCount(const char* functionName);
void qorcliTestReset(void);

#ifdef __cplusplus
}
#endif

#endif
