// The native of com.oxt.qor.tools.ql.PlanSource that tells where and why a
// snapshot is damaged. The library the viewer calls answers a damaged
// snapshot with rc -1 only; this native makes the same request again through
// its own copy of the library's code and reads the record of the damage that
// the request leaves on its thread. It is called only after a request
// failed, so a plan that can be read is never read twice.
#include <jni.h>

#include <cstdint>
#include <string>

#include "entry/QLMessage.h"
#include "entry/RequestDamage.h"
#include "platform/cli/sqlcli.h"

namespace {

bool bytesOf(JNIEnv* env, jbyteArray array, std::string& out) {
    if (array == nullptr) return false;
    const jsize n = env->GetArrayLength(array);
    out.assign(static_cast<std::size_t>(n), '\0');
    if (n > 0) env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(out.data()));
    if (!env->ExceptionCheck()) return true;
    env->ExceptionClear();
    return false;
}

// A statement, dropped when it goes.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        if (SQLAllocStmt(dbc, &handle_) != SQL_SUCCESS) handle_ = 0;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
        if (handle_ != 0) SQLFreeStmt(handle_, SQL_DROP);
    }
    SQLHSTMT handle() const { return handle_; }

private:
    SQLHSTMT handle_ = 0;
};

// Runs the query, passes over the rows that earlier requests on the same
// statement read, makes the request and returns its return code; offset[0]
// and reason[0] get the damage it met (offset -1 and no reason when none).
jint diagnose(JNIEnv* env, jint dbc, jbyteArray queryBytes, jbyteArray selectListBytes,
              jint conversionMemory, jint rowsBefore, jlongArray offset, jobjectArray reason) {
    std::string query;
    std::string selectList;
    if (!bytesOf(env, queryBytes, query) || !bytesOf(env, selectListBytes, selectList)) {
        return SQL_ERROR;
    }
    Statement statement(dbc);
    if (statement.handle() == 0) return SQL_ERROR;
    SQLRETURN rc = SQLExecDirect(statement.handle(), reinterpret_cast<SQLCHAR*>(query.data()),
                                 static_cast<SQLINTEGER>(query.size()));
    if (rc != SQL_SUCCESS) return rc;
    for (jint i = 0; i < rowsBefore; ++i) {
        rc = SQLFetch(statement.handle());
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
    }

    std::string version = "0";
    QLMessage m;
    m.stmtText = query.data();
    m.selectList = selectList.data();
    m.version2 = version.data();
    m.stmtHandle = statement.handle();
    m.udfMemSz = conversionMemory;
    m.jdbcHandle = dbc;
    jdbc_QL_processBLOB(m);
    delete[] m.pGlobalInfo;
    delete[] m.pFlatNodes;

    jlong where = -1;
    std::string why;
    if (const SnapshotDamage* damage = lastRequestDamage()) {
        where = static_cast<jlong>(damage->offset);
        why = damage->reason;
        if (!damage->context.empty()) why += " (reading " + damage->context + ")";
    }
    if (offset != nullptr && env->GetArrayLength(offset) >= 1) {
        env->SetLongArrayRegion(offset, 0, 1, &where);
    }
    if (!why.empty() && reason != nullptr && env->GetArrayLength(reason) >= 1) {
        // The reason is the library's own text; keep it to ASCII so that it
        // is valid modified UTF-8 whatever a record type's name holds.
        for (char& c : why) {
            if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') c = '?';
        }
        jstring s = env->NewStringUTF(why.c_str());
        if (s != nullptr) {
            env->SetObjectArrayElement(reason, 0, s);
            env->DeleteLocalRef(s);
        }
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return SQL_ERROR;
    }
    return m.rc;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_oxt_qor_tools_ql_PlanSource_diagnose(
    JNIEnv* env, jclass, jint connection, jbyteArray query, jbyteArray selectList,
    jint conversionMemory, jint rowsBefore, jlongArray offset, jobjectArray reason) {
    try {
        return diagnose(env, connection, query, selectList, conversionMemory, rowsBefore, offset,
                        reason);
    } catch (...) {
        return SQL_ERROR;
    }
}
