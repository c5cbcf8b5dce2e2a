// The viewer's stored settings: one opaque value per user in the settings
// profile of the instance directory (QOR_INSTANCE_PATH, else
// ~/.config/qorexplain), under the viewer's application name.
#pragma once

#include <ostream>
#include <string>

namespace qortool {

// Each command writes what it shows to out and its messages to err, and
// returns the exit code (0 done, 1 nothing stored or the profile could not
// be read or written, 2 a usage or file error).

// The users that have settings stored (only user when it is not empty).
int settingsList(const std::string& user, std::ostream& out, std::ostream& err);
// The value stored for user, followed by a newline; with outputFile, the
// exact bytes into that file instead.
int settingsGet(const std::string& user, const std::string& outputFile, std::ostream& out,
                std::ostream& err);
// Stores value (or, with inputFile, the file's bytes) for user, replacing
// any earlier value. An empty value is refused (delete removes a value).
int settingsPut(const std::string& user, const std::string& value, const std::string& inputFile,
                std::ostream& out, std::ostream& err);
// Removes the value stored for user.
int settingsDelete(const std::string& user, std::ostream& out, std::ostream& err);

}  // namespace qortool
