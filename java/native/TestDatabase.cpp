// Test-only natives of com.oxt.qor.tools.ql.TestDatabase: open an SQLite
// database through the call-level interface and position a statement on a
// row, as the viewer's own database layer would before a plan request.
#include <jni.h>

#include <string>

#include "platform/cli/sqlcli.h"

namespace {

std::string chars(JNIEnv* env, jstring s) {
    if (s == nullptr) return {};
    const char* c = env->GetStringUTFChars(s, nullptr);
    if (c == nullptr) return {};
    std::string out(c);
    env->ReleaseStringUTFChars(s, c);
    return out;
}

}  // namespace

extern "C" {

// A connection handle, or 0.
JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_TestDatabase_connect(JNIEnv* env, jclass,
                                                                     jstring path) {
    std::string p = chars(env, path);
    SQLHENV henv = 0;
    SQLHDBC dbc = 0;
    if (SQLAllocEnv(&henv) != SQL_SUCCESS) return 0;
    if (SQLAllocConnect(henv, &dbc) != SQL_SUCCESS) return 0;
    if (SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(p.data()), SQL_NTS, nullptr, 0, nullptr, 0) !=
        SQL_SUCCESS)
        return 0;
    return dbc;
}

// A statement handle whose query has run, or 0.
JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_TestDatabase_open(JNIEnv* env, jclass, jint dbc,
                                                                  jstring sql) {
    std::string text = chars(env, sql);
    SQLHSTMT stmt = 0;
    if (SQLAllocStmt(dbc, &stmt) != SQL_SUCCESS) return 0;
    if (SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS) != SQL_SUCCESS) {
        SQLFreeStmt(stmt, SQL_DROP);
        return 0;
    }
    return stmt;
}

JNIEXPORT void JNICALL Java_com_oxt_qor_tools_ql_TestDatabase_close(JNIEnv*, jclass, jint stmt) {
    SQLFreeStmt(stmt, SQL_DROP);
}

JNIEXPORT void JNICALL Java_com_oxt_qor_tools_ql_TestDatabase_disconnect(JNIEnv*, jclass, jint dbc) {
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
}

}  // extern "C"
