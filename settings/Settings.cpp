// The plan viewer's settings: one opaque value per user, kept in the
// settings profile under the application the caller names.
#include <climits>
#include <cstring>
#include <new>

#include "entry/QLMessage.h"
#include "platform/sqlt.h"
#include "settings/jdbcAEProfile.h"

namespace {

// Trace probes (component 103).
enum : unsigned int {
    kProbeRetrieveSettings = 0x1B380065u,
    kProbeUpdateSettings = 0x1B380066u,
};

}  // namespace

// Stores msg.qlSettingsLength bytes of msg.qlsettings under the key
// msg.userid, replacing any earlier value. rc 0 only once the value is in
// the file; 1 for a missing user id, a negative length, a failed put or a
// failed write. An empty value removes the stored one and answers 1.
void jdbc_QL_updateSettings(QLMessage& msg, char const* appl) {
    qorTraceEntry(kTraceDriver, kProbeUpdateSettings);
    int rc = 1;
    const bool usable = msg.userid != nullptr && msg.qlSettingsLength >= 0 &&
                        (msg.qlsettings != nullptr || msg.qlSettingsLength == 0);
    if (usable) {
        jdbcAEProfile profile(JDBC_CV_PROFILE_NAME, 1, 0);
        if (profile.containsKeyName(msg.userid, appl)) {
            profile.deleteElementWithKey(msg.userid, appl);
        }
        const int put = profile.putData(msg.qlsettings,
                                        static_cast<unsigned long>(msg.qlSettingsLength),
                                        msg.userid, appl);
        // The destructor would write too, but could not say whether it worked.
        const bool stored = !profile.isDirty() || profile.writeProfile();
        rc = put != 0 && stored ? 0 : 1;
    }
    msg.rc = rc;
    qorTraceExit(kTraceDriver, kProbeUpdateSettings, rc);
}

// Returns the value stored under msg.userid as a new array (delete[]) of
// length + 1 bytes, NUL-terminated, in msg.qlsettings and its length in
// msg.qlSettingsLength, with rc 0. When nothing (or an empty value) is
// stored, or the user id is missing: rc 1, qlsettings null, length 0.
void jdbc_QL_retrieveSettings(QLMessage& msg, char const* appl) {
    qorTraceEntry(kTraceDriver, kProbeRetrieveSettings);
    int rc = 1;
    char* settings = nullptr;
    std::int32_t settingsLength = 0;
    if (msg.userid != nullptr) {
        jdbcAEProfile profile(JDBC_CV_PROFILE_NAME, 1, 0);
        char* value = nullptr;
        const unsigned long length = profile.getData(&value, msg.userid, appl);
        if (length > 0 && length < static_cast<unsigned long>(INT32_MAX)) {
            settings = new (std::nothrow) char[length + 1]();
            if (settings != nullptr) {
                std::memcpy(settings, value, length);
                settingsLength = static_cast<std::int32_t>(length);
                rc = 0;
            }
        }
        delete[] value;
    }
    msg.qlsettings = settings;
    msg.qlSettingsLength = settingsLength;
    msg.rc = rc;
    qorTraceExit(kTraceDriver, kProbeRetrieveSettings, rc);
}
