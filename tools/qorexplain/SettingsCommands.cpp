/*
 * Runs the tool's settings commands (list, get, put, delete) on the per-user settings profile.
 * List and delete open the profile themselves and keep it open while they walk or change it. Get
 * and put only open it briefly through profileState to learn its path and whether it reads, then
 * hand the work to jdbc_QL_retrieveSettings or jdbc_QL_updateSettings through a QLMessage that
 * carries the user id, the value and rc. Each command writes results to out and messages to err,
 * and returns kExitUsage for bad arguments or files and kExitFailed when the profile or driver
 * refuses.
 */
#include "SettingsCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "PlanRequest.h"
#include "entry/QLMessage.h"
#include "settings/jdbcAEProfile.h"

namespace qortool {

namespace {

// The application key that every command uses to reach the settings entries: as the cursor's
// filter, as the delete key and as the key passed to both driver functions.
const char* const kAppl = JDBC_CV_QL_GRAPH_SETTINGS_ID;

// Where the profile lives and whether it could be read, learnt by opening
// it for a moment. The profile locks its file while it is open, so it is
// closed again before a driver function opens it.
struct ProfileState {
    std::string path;
    bool valid = false;
};

// The profile is a local object, so it is destroyed, and its file lock released, before the caller
// goes on to a driver function.
ProfileState profileState() {
    jdbcAEProfile profile(JDBC_CV_PROFILE_NAME, 1, 0);
    return ProfileState{profile.profilePath(), profile.isValid()};
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Callers turn a false result into kExitUsage, since a missing user is an argument error.
bool needUser(const std::string& user, std::ostream& err) {
    if (!user.empty()) return true;
    err << "qorexplain: no user: give one with --user\n";
    return false;
}

// Prints the message and returns true for an invalid profile; callers then return kExitFailed.
bool unreadable(const ProfileState& state, std::ostream& err) {
    if (state.valid) return false;
    err << "qorexplain: the settings profile " << quoted(state.path) << " cannot be read\n";
    return true;
}

// Reads a whole regular file into bytes, which it clears first. It uses stat before opening for
// the same reason as the snapshot reader, so that a pipe is never opened.
bool readFile(const std::string& path, std::string& bytes, std::ostream& err) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        err << "qorexplain: cannot read " << quoted(path) << ": " << std::strerror(errno) << "\n";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        err << "qorexplain: cannot read " << quoted(path) << ": not a regular file\n";
        return false;
    }
    // The limit is INT32_MAX because the length travels in the int32 qlSettingsLength.
    if (st.st_size >= INT32_MAX) {
        err << "qorexplain: " << quoted(path) << " is too large for a settings value\n";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        err << "qorexplain: cannot read " << quoted(path) << ": " << std::strerror(errno) << "\n";
        return false;
    }
    bytes.clear();
    char chunk[65536];
    // Reads in 64 KiB chunks until a short read. A 100000-byte file takes 65536 bytes, then 34464,
    // and stops. A file of exactly 65536 bytes needs a second read that returns 0. The size is
    // checked again inside the loop because the file can grow after stat.
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        bytes.append(chunk, n);
        if (bytes.size() >= INT32_MAX) {
            err << "qorexplain: " << quoted(path) << " is too large for a settings value\n";
            return false;
        }
        if (n < sizeof chunk) break;
    }
    // A short read ends the loop on either end of file or an error, so ferror tells the two apart.
    if (std::ferror(f.get()) != 0) {
        err << "qorexplain: cannot read " << quoted(path) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int settingsList(const std::string& user, std::ostream& out, std::ostream& err) {
    jdbcAEProfile profile(JDBC_CV_PROFILE_NAME, 1, 0);
    if (unreadable(ProfileState{profile.profilePath(), profile.isValid()}, err)) return kExitFailed;
    std::vector<std::string> users;
    jdbcAEProfile::Cursor cursor(profile, kAppl);
    // The cursor yields entry names, which are the user ids. An empty user keeps them all.
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext()) {
        const char* name = cursor.name();
        if (name != nullptr && (user.empty() || user == name)) users.emplace_back(name);
    }
    if (users.empty()) {
        err << "qorexplain: no settings stored" << (user.empty() ? "" : " for user " + quoted(user))
            << " in " << quoted(profile.profilePath()) << "\n";
        // An empty profile without a user filter is not a failure. A named user with nothing
        // stored is.
        return user.empty() ? kExitOk : kExitFailed;
    }
    for (const std::string& u : users) out << u << "\n";
    return kExitOk;
}

int settingsGet(const std::string& user, const std::string& outputFile, std::ostream& out,
                std::ostream& err) {
    if (!needUser(user, err)) return kExitUsage;
    const ProfileState state = profileState();
    if (unreadable(state, err)) return kExitFailed;

    std::string userid = user;
    QLMessage m;
    m.userid = userid.data();
    m.rc = 1;
    jdbc_QL_retrieveSettings(m, kAppl);
    // Takes ownership of the driver's buffer, so it is released with delete[] on every return
    // below.
    std::unique_ptr<char[]> value(m.qlsettings);
    if (m.rc != 0 || value == nullptr) {
        err << "qorexplain: no settings stored for user " << quoted(user) << " in " << quoted(state.path)
            << " (rc " << m.rc << ")\n";
        return kExitFailed;
    }
    const std::size_t length = static_cast<std::size_t>(m.qlSettingsLength);
    if (outputFile.empty()) {
        out.write(value.get(), static_cast<std::streamsize>(length));
        // Standard output gets a trailing newline. A file gets exactly length bytes.
        out << "\n";
        return kExitOk;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(outputFile.c_str(), "wb"), std::fclose);
    if (!f) {
        err << "qorexplain: cannot create " << quoted(outputFile) << ": " << std::strerror(errno) << "\n";
        return kExitUsage;
    }
    const bool written = std::fwrite(value.get(), 1, length, f.get()) == length;
    // release hands the stream over so fclose runs once and its result is checked, since a failing
    // close can lose written data.
    if (std::fclose(f.release()) != 0 || !written) {
        err << "qorexplain: cannot write " << quoted(outputFile) << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

int settingsPut(const std::string& user, const std::string& value, const std::string& inputFile,
                std::ostream& out, std::ostream& err) {
    if (!needUser(user, err)) return kExitUsage;
    std::string bytes = value;
    // A file replaces the value given on the command line, because readFile clears bytes.
    if (!inputFile.empty() && !readFile(inputFile, bytes, err)) return kExitUsage;
    if (bytes.empty()) {
        err << "qorexplain: an empty value cannot be stored (use 'settings delete' to remove one)\n";
        return kExitUsage;
    }
    if (bytes.size() >= INT32_MAX) {
        err << "qorexplain: the value is too large\n";
        return kExitUsage;
    }
    const ProfileState state = profileState();
    // An unreadable profile only draws a warning here. The update still runs.
    if (!state.valid) {
        err << "qorexplain: the settings profile " << quoted(state.path)
            << " cannot be read; it is replaced by one that holds this value only\n";
    }

    std::string userid = user;
    QLMessage m;
    m.userid = userid.data();
    // Points into bytes, which lives past the driver call.
    m.qlsettings = bytes.data();
    m.qlSettingsLength = static_cast<std::int32_t>(bytes.size());
    m.rc = 1;
    jdbc_QL_updateSettings(m, kAppl);
    if (m.rc != 0) {
        err << "qorexplain: cannot store the settings of user " << quoted(user) << " in "
            << quoted(state.path) << " (rc " << m.rc << ")\n";
        return kExitFailed;
    }
    out << "stored " << bytes.size() << " bytes for user " << quoted(user) << " in " << quoted(state.path)
        << "\n";
    return kExitOk;
}

int settingsDelete(const std::string& user, std::ostream& out, std::ostream& err) {
    if (!needUser(user, err)) return kExitUsage;
    jdbcAEProfile profile(JDBC_CV_PROFILE_NAME, 1, 0);
    const std::string path = profile.profilePath();
    if (unreadable(ProfileState{path, profile.isValid()}, err)) return kExitFailed;
    // This changes only the profile in memory. writeProfile below is what saves the deletion.
    if (!profile.deleteElementWithKey(user.c_str(), kAppl)) {
        err << "qorexplain: no settings stored for user " << quoted(user) << " in " << quoted(path) << "\n";
        return kExitFailed;
    }
    if (!profile.writeProfile()) {
        err << "qorexplain: cannot write the settings profile " << quoted(path) << "\n";
        return kExitFailed;
    }
    out << "deleted the settings of user " << quoted(user) << " from " << quoted(path) << "\n";
    return kExitOk;
}

}  // namespace qortool
