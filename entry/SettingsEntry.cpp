// Native entry points of the settings requests: retrieveQLGraphSettings and
// updateQLGraphSettings of com.oxt.qor.tools.ql.QLDriver.
//
// Each takes one request object; the receiver (the class for static methods,
// else the instance) is not used. The fields are looked up on the request
// object's class, so any class that declares them serves. Edge behaviour
// (missing fields, null strings, runtime failures) is that of JniSupport.h.
#include "entry/JniSupport.h"

#if defined(QOR_HAVE_JNI)

#include <cstdint>

#include "entry/QLMessage.h"

namespace {

using qorjni::fieldId;
using qorjni::kIntSignature;
using qorjni::kStringSignature;
using qorjni::LocalRef;
using qorjni::UtfChars;

// In: userid. Out: rc; when rc is 0 also qlsettings and qlSettingsLength
// (otherwise they are left as they were).
void retrieveSettings(JNIEnv* env, jobject request) {
    if (env == nullptr || request == nullptr) return;
    LocalRef<jclass> cls(env, env->GetObjectClass(request));
    if (qorjni::clearException(env) || cls.get() == nullptr) return;
    const jfieldID useridField = fieldId(env, cls.get(), "userid", kStringSignature);
    const jfieldID rcField = fieldId(env, cls.get(), "rc", kIntSignature);
    const jfieldID settingsField = fieldId(env, cls.get(), "qlsettings", kStringSignature);
    const jfieldID lengthField = fieldId(env, cls.get(), "qlSettingsLength", kIntSignature);
    if (rcField == nullptr) return;

    QLMessage record;  // rc 1, no settings
    if (useridField != nullptr && settingsField != nullptr && lengthField != nullptr) {
        UtfChars userid(env, request, useridField);
        if (!userid.failed()) {
            record.userid = userid.chars();
            jdbc_QL_retrieveSettings(record, JDBC_CV_QL_GRAPH_SETTINGS_ID);
            if (record.rc == 0) {
                if (qorjni::setStringField(env, request, settingsField, record.qlsettings,
                                           static_cast<std::size_t>(record.qlSettingsLength))) {
                    env->SetIntField(request, lengthField, record.qlSettingsLength);
                } else {
                    record.rc = 1;
                }
            }
        }
    }
    env->SetIntField(request, rcField, record.rc);
    delete[] record.qlsettings;
}

// In: userid, qlsettings (its modified-UTF-8 byte count is the length).
// Out: rc.
void updateSettings(JNIEnv* env, jobject request) {
    if (env == nullptr || request == nullptr) return;
    LocalRef<jclass> cls(env, env->GetObjectClass(request));
    if (qorjni::clearException(env) || cls.get() == nullptr) return;
    const jfieldID useridField = fieldId(env, cls.get(), "userid", kStringSignature);
    const jfieldID settingsField = fieldId(env, cls.get(), "qlsettings", kStringSignature);
    const jfieldID rcField = fieldId(env, cls.get(), "rc", kIntSignature);
    if (rcField == nullptr) return;

    QLMessage record;
    if (useridField != nullptr && settingsField != nullptr) {
        UtfChars userid(env, request, useridField);
        UtfChars settings(env, request, settingsField);
        if (!userid.failed() && !settings.failed() && settings.byteLength() <= INT32_MAX) {
            record.userid = userid.chars();
            record.qlsettings = settings.chars();
            record.qlSettingsLength = static_cast<std::int32_t>(settings.byteLength());
            jdbc_QL_updateSettings(record, JDBC_CV_QL_GRAPH_SETTINGS_ID);
        }
    }
    env->SetIntField(request, rcField, record.rc);
}

}  // namespace

QOR_JNI_EXPORT void JNICALL Java_com_oxt_qor_tools_ql_QLDriver_retrieveQLGraphSettings(
    JNIEnv* env, jobject /*receiver*/, jobject request) {
    try {
        retrieveSettings(env, request);
    } catch (...) {
        // Nothing may reach the runtime; the request keeps what it has.
    }
}

QOR_JNI_EXPORT void JNICALL Java_com_oxt_qor_tools_ql_QLDriver_updateQLGraphSettings(
    JNIEnv* env, jobject /*receiver*/, jobject request) {
    try {
        updateSettings(env, request);
    } catch (...) {
        // Nothing may reach the runtime; the request keeps what it has.
    }
}

#endif  // QOR_HAVE_JNI
