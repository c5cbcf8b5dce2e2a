// Helpers of the native entry points: field lookups and string access that
// never crash on a missing field or a null string and never leave an
// exception pending in the runtime.
//
// How the entry points behave at the edges:
// - A field the request object's class does not declare (with the expected
//   signature): the lookup clears the NoSuchFieldError and answers null. The
//   entry point then calls no driver function; it stores rc 1 when it found
//   the rc field, and otherwise leaves the request object unchanged.
// - A null String field reads as a null pointer; the driver functions treat
//   a null text as missing (a null user id fails with rc 1, a null value is
//   an empty one).
// - A runtime call that fails (no memory for the characters or a new
//   string) has its exception cleared and fails the request with rc 1.
// - Bytes handed back as a String must be modified UTF-8 without NUL bytes;
//   anything else (a damaged or foreign profile) is not passed to the
//   runtime and fails the request with rc 1.
// - No C++ exception leaves an entry point.
#pragma once

#include <cstddef>

// Whether length bytes are well-formed modified UTF-8 as the runtime's
// NewStringUTF reads it: no NUL byte, no 4-byte forms, every multi-byte
// sequence complete.
bool qorIsModifiedUtf8(const char* bytes, std::size_t length);

#if defined(QOR_HAVE_JNI)

#include <jni.h>

#define QOR_JNI_EXPORT extern "C" __attribute__((visibility("default")))

namespace qorjni {

inline constexpr const char* kStringSignature = "Ljava/lang/String;";
inline constexpr const char* kIntSignature = "I";
inline constexpr const char* kByteArraySignature = "[B";

// Clears a pending exception; true when there was one.
bool clearException(JNIEnv* env);

// A local reference, deleted at the end of the scope.
template <class T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    T get() const { return ref_; }

private:
    JNIEnv* env_;
    T ref_;
};

// The field's identifier, or null (exception cleared) when the class does
// not declare it.
jfieldID fieldId(JNIEnv* env, jclass cls, const char* name, const char* signature);

// The modified-UTF-8 characters of a String field, released at the end of
// the scope.
class UtfChars {
public:
    UtfChars(JNIEnv* env, jobject object, jfieldID field);
    ~UtfChars();
    UtfChars(const UtfChars&) = delete;
    UtfChars& operator=(const UtfChars&) = delete;

    // Null when the field is null. The characters belong to the runtime and
    // must not be changed; the non-const pointer only fits the record fields.
    char* chars() const { return const_cast<char*>(chars_); }
    // Byte length of the characters without a terminator (0 for null).
    std::size_t byteLength() const { return length_; }
    // The runtime could not give the characters (or their length).
    bool failed() const { return failed_; }

private:
    JNIEnv* env_;
    jstring string_ = nullptr;
    const char* chars_ = nullptr;
    std::size_t length_ = 0;
    bool failed_ = false;
};

// Stores a new String made of length bytes (NUL-terminated at length) in
// the field. False, with nothing stored, when the bytes are not modified
// UTF-8 or the runtime could not make the string.
bool setStringField(JNIEnv* env, jobject object, jfieldID field, const char* bytes,
                    std::size_t length);

}  // namespace qorjni

#endif  // QOR_HAVE_JNI
