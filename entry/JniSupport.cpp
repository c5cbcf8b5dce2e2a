// Helpers of the native entry points.
#include "entry/JniSupport.h"

#include <climits>
#include <cstring>

bool qorIsModifiedUtf8(const char* bytes, std::size_t length) {
    // A null pointer passes only as an empty run; a null with a nonzero length is refused.
    if (bytes == nullptr) return length == 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = b[i];
        std::size_t trail;
        if (c == 0) {
            return false;  // NUL travels as 0xC0 0x80
        } else if (c < 0x80) {
            trail = 0;
        } else if ((c & 0xE0) == 0xC0) {
            trail = 1;
        } else if ((c & 0xF0) == 0xE0) {
            trail = 2;
        } else {
            return false;  // a stray continuation byte or a 4-byte form
        }
        // Written so it cannot underflow (i < length); e.g. length 2, i 1, lead 0xE2 needs 2 trail
        // bytes but only 0 remain, so false.
        if (length - i - 1 < trail) return false;
        for (std::size_t t = 1; t <= trail; ++t) {
            if ((b[i + t] & 0xC0) != 0x80) return false;
        }
        i += trail + 1;
    }
    return true;
}

#if defined(QOR_HAVE_JNI)

namespace qorjni {

bool clearException(JNIEnv* env) {
    if (env->ExceptionCheck() == JNI_FALSE) return false;
    env->ExceptionClear();
    return true;
}

jfieldID fieldId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    jfieldID id = env->GetFieldID(cls, name, signature);
    // GetFieldID leaves NoSuchFieldError pending for an undeclared field; clearing it makes the
    // answer null.
    if (clearException(env)) return nullptr;
    return id;
}

UtfChars::UtfChars(JNIEnv* env, jobject object, jfieldID field) : env_(env) {
    string_ = static_cast<jstring>(env->GetObjectField(object, field));
    if (clearException(env)) {
        failed_ = true;
        return;
    }
    // A null String is not a failure: chars stay null and the length 0.
    if (string_ == nullptr) return;
    chars_ = env->GetStringUTFChars(string_, nullptr);
    if (clearException(env) || chars_ == nullptr) {
        // Reset so the destructor does not release characters it never got.
        chars_ = nullptr;
        failed_ = true;
        return;
    }
    // The runtime's count is an int; for a text too long for it the count is
    // wrong, and the text is refused.
    const jsize counted = env->GetStringUTFLength(string_);
    // Modified UTF-8 holds no NUL, so strlen must equal the runtime's byte count; any mismatch is
    // refused.
    length_ = std::strlen(chars_);
    if (clearException(env) || counted < 0 || static_cast<std::size_t>(counted) != length_) {
        failed_ = true;
    }
}

UtfChars::~UtfChars() {
    // Released before the local reference is deleted, since the release names the string.
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
    if (string_ != nullptr) env_->DeleteLocalRef(string_);
}

bool setStringField(JNIEnv* env, jobject object, jfieldID field, const char* bytes,
                    std::size_t length) {
    // NewStringUTF reads up to the terminator, so the NUL at length plus the no-NUL check make it
    // read exactly length bytes.
    if (bytes == nullptr || bytes[length] != '\0' || !qorIsModifiedUtf8(bytes, length)) {
        return false;
    }
    LocalRef<jstring> text(env, env->NewStringUTF(bytes));
    if (clearException(env) || text.get() == nullptr) return false;
    env->SetObjectField(object, field, text.get());
    return !clearException(env);
}

}  // namespace qorjni

#endif  // QOR_HAVE_JNI
