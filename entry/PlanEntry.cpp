// Native entry point of a plan request: processQuillonGraph of
// com.oxt.qor.tools.ql.QLDriver.
//
// The request object's fields are looked up on its own class, in the order
// userid, stmtText, selectList, version2, stmtHandle, udfMemSz, jdbcHandle,
// rc, pGlobalInfo, pFlatNodes. Edge behaviour (missing fields, null strings,
// runtime failures) is that of JniSupport.h: a request without one of the
// fields is not run (rc 1 when the rc field exists), and a null string is
// passed to the driver as a missing text.
#include "entry/JniSupport.h"

#if defined(QOR_HAVE_JNI)

#include "entry/QLMessage.h"

namespace {

using qorjni::fieldId;
using qorjni::kByteArraySignature;
using qorjni::kIntSignature;
using qorjni::kStringSignature;
using qorjni::LocalRef;
using qorjni::UtfChars;

// A new byte array holding length bytes; null (exception cleared) when the
// runtime cannot make it.
jbyteArray newByteArray(JNIEnv* env, const unsigned char* bytes, std::uint32_t length) {
    if (length > 0x7FFFFFFFu) return nullptr;
    jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    if (qorjni::clearException(env) || array == nullptr) return nullptr;
    if (length > 0) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(length),
                                reinterpret_cast<const jbyte*>(bytes));
        if (qorjni::clearException(env)) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
    }
    return array;
}

void processPlan(JNIEnv* env, jobject request) {
    if (env == nullptr || request == nullptr) return;
    LocalRef<jclass> cls(env, env->GetObjectClass(request));
    if (qorjni::clearException(env) || cls.get() == nullptr) return;
    const jfieldID useridField = fieldId(env, cls.get(), "userid", kStringSignature);
    const jfieldID stmtTextField = fieldId(env, cls.get(), "stmtText", kStringSignature);
    const jfieldID selectListField = fieldId(env, cls.get(), "selectList", kStringSignature);
    const jfieldID version2Field = fieldId(env, cls.get(), "version2", kStringSignature);
    const jfieldID stmtHandleField = fieldId(env, cls.get(), "stmtHandle", kIntSignature);
    const jfieldID udfMemSzField = fieldId(env, cls.get(), "udfMemSz", kIntSignature);
    const jfieldID jdbcHandleField = fieldId(env, cls.get(), "jdbcHandle", kIntSignature);
    const jfieldID rcField = fieldId(env, cls.get(), "rc", kIntSignature);
    const jfieldID globalField = fieldId(env, cls.get(), "pGlobalInfo", kByteArraySignature);
    const jfieldID nodesField = fieldId(env, cls.get(), "pFlatNodes", kByteArraySignature);
    if (rcField == nullptr) return;

    QLMessage record;  // rc 1, no outputs
    const bool complete = useridField != nullptr && stmtTextField != nullptr &&
                          selectListField != nullptr && version2Field != nullptr &&
                          stmtHandleField != nullptr && udfMemSzField != nullptr &&
                          jdbcHandleField != nullptr && globalField != nullptr &&
                          nodesField != nullptr;
    if (complete) {
        UtfChars userid(env, request, useridField);
        UtfChars stmtText(env, request, stmtTextField);
        UtfChars selectList(env, request, selectListField);
        UtfChars version2(env, request, version2Field);
        if (!userid.failed() && !stmtText.failed() && !selectList.failed() &&
            !version2.failed()) {
            record.userid = userid.chars();
            record.stmtText = stmtText.chars();
            record.selectList = selectList.chars();
            record.version2 = version2.chars();
            record.udfMemSz = env->GetIntField(request, udfMemSzField);
            record.stmtHandle = env->GetIntField(request, stmtHandleField);
            record.jdbcHandle = env->GetIntField(request, jdbcHandleField);
            jdbc_QL_processBLOB(record);
            if (record.rc == 0) {
                LocalRef<jbyteArray> global(
                    env, newByteArray(env, record.pGlobalInfo, record.globalInfoLength));
                LocalRef<jbyteArray> nodes(
                    env, newByteArray(env, record.pFlatNodes, record.flatNodesLength));
                if (global.get() != nullptr && nodes.get() != nullptr) {
                    env->SetObjectField(request, globalField, global.get());
                    env->SetObjectField(request, nodesField, nodes.get());
                } else {
                    record.rc = -1;  // the runtime could not take the arrays
                }
            }
        }
    }
    env->SetIntField(request, rcField, record.rc);
    delete[] record.pGlobalInfo;
    delete[] record.pFlatNodes;
}

}  // namespace

QOR_JNI_EXPORT void JNICALL Java_com_oxt_qor_tools_ql_QLDriver_processQuillonGraph(
    JNIEnv* env, jobject /*receiver*/, jobject request) {
    try {
        processPlan(env, request);
    } catch (...) {
        // Nothing may reach the runtime; the request keeps what it has.
    }
}

#endif  // QOR_HAVE_JNI
