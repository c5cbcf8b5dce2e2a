// Natives of com.oxt.qor.tools.ql.PlanSource: a plan store opened through
// the call-level interface, as a database layer of the viewer's would do
// before a plan request. Each native answers the return code of the call
// that failed (0 on success) and then puts the interface's message into
// message[0]. No C++ exception leaves a native, and no Java exception is
// left pending: a runtime call that fails makes the native answer
// SQL_ERROR with what it could not do.
#include <jni.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/sqlcli.h"

namespace {

// Probe outcomes; the same numbers as PlanSource.PROBE_*.
enum Probe : jint { kLargeObject = 0, kNoRow = 1, kNull = 2, kNotLargeObject = 3 };

// Reports whether a Java exception was pending and clears it, so the natives can go on calling JNI
// functions and return normally.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A Java string from UTF-8 bytes (invalid sequences become U+FFFD); null
// when the runtime cannot make it.
jstring javaString(JNIEnv* env, std::string_view utf8) {
    std::u16string units;
    units.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0xFFFD;
        // Sequence length from the lead byte: 1 for 0xxxxxxx, 2 for 110xxxxx, 3 for 1110xxxx, 4
        // for 11110xxx, and 0 for a stray continuation byte or an invalid lead such as 0xF8.
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 1) {
            cp = b;
        } else if (n > 1 && i + n <= utf8.size()) {
            // Keeps the payload bits of the lead byte: for n 2 the mask is 0xFF >> 3 = 0x1F, for n
            // 4 it is 0x07.
            std::uint32_t v = b & (0xFF >> (n + 1));
            bool ok = true;
            for (std::size_t k = 1; k < n; ++k) {
                const auto c = static_cast<unsigned char>(utf8[i + k]);
                ok = ok && (c & 0xC0) == 0x80;
                v = v << 6 | (c & 0x3Fu);
            }
            static constexpr std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
            // Rejects overlong forms, values above U+10FFFF and surrogates; C0 80 decodes to 0,
            // below the smallest two-byte value 0x80, so only the lead byte becomes U+FFFD and
            // decoding goes on at the next byte.
            if (ok && v >= kSmallest[n] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) cp = v;
            else n = 1;
        } else {
            // A lead byte whose sequence runs past the end, or an invalid lead, is replaced on its
            // own.
            n = 1;
        }
        i += n;
        if (cp >= 0x10000) {
            // A code point above U+FFFF becomes a surrogate pair: 0x1F600 gives 0xF600, so high
            // 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    jstring s = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                               static_cast<jsize>(units.size()));
    if (clearException(env)) return nullptr;
    return s;
}

// The interface's message for a handle ("" when it has none).
std::string cliMessage(SQLINTEGER handle) {
    // qorcliLastError cuts longer messages and NUL-terminates them, so the text is at most 1023
    // bytes and ends inside the buffer.
    SQLCHAR text[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN rc = qorcliLastError(handle, text, sizeof text, &length);
    // No message (SQL_NO_DATA_FOUND) or an unknown handle gives the empty string, which failed
    // turns into a generic text.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return {};
    return reinterpret_cast<const char*>(text);
}

// Stores text into message[0] (when message is a non-empty array).
void setMessage(JNIEnv* env, jobjectArray message, std::string_view text) {
    // Nothing is reported when the caller gave no room for a message or the string could not be
    // made.
    if (message == nullptr || env->GetArrayLength(message) < 1) return;
    jstring s = javaString(env, text);
    if (s == nullptr) return;
    env->SetObjectArrayElement(message, 0, s);
    clearException(env);
    env->DeleteLocalRef(s);
}

// Answers rc after putting the message into message[0].
jint failed(JNIEnv* env, jobjectArray message, SQLRETURN rc, std::string_view text) {
    setMessage(env, message, text.empty() ? "unknown error" : text);
    return rc;
}

// The bytes of a Java byte array as text; false when the runtime fails.
bool bytesOf(JNIEnv* env, jbyteArray array, std::string& out) {
    // A null array counts as a failure; an empty one gives empty text.
    if (array == nullptr) return false;
    const jsize n = env->GetArrayLength(array);
    out.assign(static_cast<std::size_t>(n), '\0');
    if (n > 0) env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(out.data()));
    // GetByteArrayRegion can leave an exception pending; it is cleared and reported as failure.
    return !clearException(env);
}

// Writes values into an int array of at least that many elements.
bool setInts(JNIEnv* env, jintArray array, std::initializer_list<jint> values) {
    // An array that is too short is refused before SetIntArrayRegion could raise an out-of-bounds
    // exception.
    if (array == nullptr || env->GetArrayLength(array) < static_cast<jsize>(values.size())) {
        return false;
    }
    env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.begin());
    return !clearException(env);
}

// A statement, dropped when it goes unless released.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
        if (handle_ != 0) SQLFreeStmt(handle_, SQL_DROP);
    }
    SQLRETURN allocate(SQLHDBC dbc) {
        SQLRETURN rc = SQLAllocStmt(dbc, &handle_);
        // A failed allocation leaves handle_ 0, so the destructor drops nothing.
        if (rc != SQL_SUCCESS) handle_ = 0;
        return rc;
    }
    SQLHSTMT handle() const { return handle_; }
    // Hands the handle to the caller, who must then free it; the destructor no longer drops it.
    SQLHSTMT release() {
        SQLHSTMT h = handle_;
        handle_ = 0;
        return h;
    }

private:
    SQLHSTMT handle_ = 0;
};

// Uses the non-const data of std::string, which is writable and NUL-terminated, since the CLI
// takes non-const text pointers.
SQLCHAR* sqlText(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

jint connect(JNIEnv* env, jbyteArray path, jintArray handles, jobjectArray message) {
    std::string dsn;
    if (!bytesOf(env, path, dsn)) return failed(env, message, SQL_ERROR, "no database name");
    SQLHENV henv = 0;
    SQLHDBC dbc = 0;
    SQLRETURN rc = SQLAllocEnv(&henv);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, "cannot set up the call-level interface");
    rc = SQLAllocConnect(henv, &dbc);
    if (rc != SQL_SUCCESS) {
        // The environment's message is read before SQLFreeEnv removes the environment, and its
        // message with it.
        std::string text = cliMessage(henv);
        SQLFreeEnv(henv);
        return failed(env, message, rc, text);
    }
    // A path holds no NUL byte.
    rc = SQLConnect(dbc, sqlText(dsn), SQL_NTS, nullptr, 0, nullptr, 0);
    // If the handles cannot be written back, the new connection is disconnected so nothing stays
    // open that Java cannot name.
    if (rc == SQL_SUCCESS && !setInts(env, handles, {henv, dbc})) {
        SQLDisconnect(dbc);
        rc = SQL_ERROR;
    }
    if (rc != SQL_SUCCESS) {
        // After that SQLDisconnect the connection's message is empty, so the fallback names the
        // lost handles; after a failed SQLConnect it holds the interface's reason.
        std::string text = cliMessage(dbc);
        // The connection is freed before the environment, because SQLFreeEnv refuses an
        // environment that still counts connections.
        SQLFreeConnect(dbc);
        SQLFreeEnv(henv);
        return failed(env, message, rc, text.empty() ? "cannot return the handles" : text);
    }
    return SQL_SUCCESS;
}

jint execute(JNIEnv* env, jint dbc, jbyteArray query, jintArray out, jobjectArray message) {
    std::string text;
    if (!bytesOf(env, query, text)) return failed(env, message, SQL_ERROR, "no query");
    Statement statement;
    SQLRETURN rc = statement.allocate(dbc);
    // Messages are read while the statement still exists; the Statement destructor drops it only
    // after the return value is built.
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(dbc));
    rc = SQLExecDirect(statement.handle(), sqlText(text), static_cast<SQLINTEGER>(text.size()));
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(statement.handle()));
    // Java gets the statement handle only on success and must free it with dropStatement; on any
    // failure the local Statement drops it.
    if (!setInts(env, out, {statement.handle()})) {
        return failed(env, message, SQL_ERROR, "cannot return the statement handle");
    }
    statement.release();
    return SQL_SUCCESS;
}

jint store(JNIEnv* env, jint dbc, jbyteArray snapshot, jobjectArray message) {
    if (snapshot == nullptr) return failed(env, message, SQL_ERROR, "no snapshot");
    Statement create;
    SQLRETURN rc = create.allocate(dbc);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(dbc));
    std::string createText = "CREATE TABLE PLANS(ID INTEGER, SNAPSHOT BLOB)";
    rc = SQLExecDirect(create.handle(), sqlText(createText), SQL_NTS);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(create.handle()));

    Statement insert;
    rc = insert.allocate(dbc);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(dbc));
    std::string insertText = "INSERT INTO PLANS VALUES(1, ?)";
    rc = SQLPrepare(insert.handle(), sqlText(insertText), SQL_NTS);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(insert.handle()));
    // The snapshot's bytes are bound in place: no copy of them is made here.
    const jsize n = env->GetArrayLength(snapshot);
    // Serves as the length indicator the binding reads: exactly n bytes, not a NUL-terminated
    // value.
    SQLINTEGER length = n;
    void* bytes = env->GetPrimitiveArrayCritical(snapshot, nullptr);
    // On null the runtime may have an exception pending, which is cleared before the message is
    // stored.
    if (bytes == nullptr) {
        clearException(env);
        return failed(env, message, SQL_ERROR, "cannot reach the snapshot's bytes");
    }
    rc = SQLBindParameter(insert.handle(), 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB,
                          static_cast<SQLUINTEGER>(n), 0, bytes, 0, &length);
    if (rc == SQL_SUCCESS) rc = SQLExecute(insert.handle());
    // No runtime call between getting and releasing the bytes; the message
    // is taken after.
    env->ReleasePrimitiveArrayCritical(snapshot, bytes, JNI_ABORT);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(insert.handle()));
    return SQL_SUCCESS;
}

jint probe(JNIEnv* env, jint dbc, jbyteArray query, jintArray result, jobjectArray message) {
    std::string text;
    if (!bytesOf(env, query, text)) return failed(env, message, SQL_ERROR, "no query");
    Statement statement;
    SQLRETURN rc = statement.allocate(dbc);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(dbc));
    const SQLHSTMT s = statement.handle();
    rc = SQLExecDirect(s, sqlText(text), static_cast<SQLINTEGER>(text.size()));
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(s));
    unsigned char first = 0;
    SQLINTEGER indicator = 0;
    // A one-byte buffer is enough: the fetch still sets the indicator to the full length or
    // SQL_NULL_DATA, and a cut value only turns the fetch into SQL_SUCCESS_WITH_INFO, which is
    // accepted below.
    rc = SQLBindCol(s, 1, SQL_C_BINARY, &first, 1, &indicator);
    if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(s));
    const SQLRETURN fetched = SQLFetch(s);
    jint outcome = kLargeObject;
    SQLSMALLINT type = 0;
    if (fetched == SQL_NO_DATA_FOUND) {
        // With no row the type stays 0 and is returned that way.
        outcome = kNoRow;
    } else if (fetched == SQL_SUCCESS || fetched == SQL_SUCCESS_WITH_INFO) {
        // The type of the value in the row the statement stands on.
        rc = SQLDescribeCol(s, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
        if (rc != SQL_SUCCESS) return failed(env, message, rc, cliMessage(s));
        // A NULL gives kNull whatever the type; otherwise only a column described as BLOB or CLOB
        // stays kLargeObject.
        if (indicator == SQL_NULL_DATA) outcome = kNull;
        else if (type != SQL_BLOB && type != SQL_CLOB) outcome = kNotLargeObject;
    } else {
        // Any other fetch result, such as a query without result columns, fails with the fetch's
        // own code.
        return failed(env, message, fetched, cliMessage(s));
    }
    // result receives the outcome and then the type, so it needs at least two elements.
    if (!setInts(env, result, {outcome, type})) {
        return failed(env, message, SQL_ERROR, "cannot return the outcome");
    }
    return SQL_SUCCESS;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_PlanSource_connect(JNIEnv* env, jclass,
                                                                   jbyteArray path,
                                                                   jintArray handles,
                                                                   jobjectArray message) {
    try {
        return connect(env, path, handles, message);
    } catch (...) {
        return SQL_ERROR;
    }
}

JNIEXPORT void JNICALL Java_com_oxt_qor_tools_ql_PlanSource_disconnect(JNIEnv*, jclass,
                                                                      jint environment,
                                                                      jint connection) {
    // Return codes are ignored; a failing SQLDisconnect does not stop SQLFreeConnect, which closes
    // the database itself, and the connection goes before the environment so that SQLFreeEnv can
    // succeed.
    SQLDisconnect(connection);
    SQLFreeConnect(connection);
    SQLFreeEnv(environment);
}

JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_PlanSource_execute(JNIEnv* env, jclass,
                                                                   jint connection,
                                                                   jbyteArray query,
                                                                   jintArray statement,
                                                                   jobjectArray message) {
    try {
        return execute(env, connection, query, statement, message);
    } catch (...) {
        return SQL_ERROR;
    }
}

JNIEXPORT void JNICALL Java_com_oxt_qor_tools_ql_PlanSource_dropStatement(JNIEnv*, jclass,
                                                                         jint statement) {
    // Frees a handle that execute returned; its return code is dropped.
    SQLFreeStmt(statement, SQL_DROP);
}

JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_PlanSource_store(JNIEnv* env, jclass,
                                                                 jint connection,
                                                                 jbyteArray snapshot,
                                                                 jobjectArray message) {
    try {
        return store(env, connection, snapshot, message);
    } catch (...) {
        return SQL_ERROR;
    }
}

JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_PlanSource_probe(JNIEnv* env, jclass,
                                                                 jint connection,
                                                                 jbyteArray query,
                                                                 jintArray result,
                                                                 jobjectArray message) {
    try {
        return probe(env, connection, query, result, message);
    } catch (...) {
        return SQL_ERROR;
    }
}

JNIEXPORT jstring JNICALL Java_com_oxt_qor_tools_ql_PlanSource_lastError(JNIEnv* env, jclass,
                                                                        jint handle) {
    try {
        const std::string text = cliMessage(handle);
        // Null when there is no message, and also when the Java string cannot be made.
        return text.empty() ? nullptr : javaString(env, text);
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
