// Instance directory and environment settings of the platform support layer.
#include "platform/sqlo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

// stat follows symbolic links, so a link to a directory counts as one.
bool isDirectory(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the directory and its missing parents with permission bits 0700.
bool makeDirectories(std::string& path) {
    if (isDirectory(path.c_str())) return true;
    // Each '/' that ends a component is set to NUL in place so mkdir sees the prefix, then
    // restored; "/a/b/c" makes "/a", "/a/b", then the full path. EEXIST passes even for an
    // existing non-directory, which the final isDirectory check rejects.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/' || path[i - 1] == '/') continue;
        path[i] = '\0';
        bool ok = ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
        path[i] = '/';
        if (!ok) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isDirectory(path.c_str());
}

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

int sqloInstancePath(int /*instance*/, char* buffer) {
    if (buffer == nullptr) return SQLO_BAD_ARGUMENT;
    std::string path;
    if (const char* own = nonEmptyEnv("QOR_INSTANCE_PATH")) {
        path = own;
    } else if (const char* xdg = nonEmptyEnv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        path = xdg;
        path += "/qorexplain";
    } else if (const char* home = nonEmptyEnv("HOME")) {
        path = home;
        path += "/.config/qorexplain";
    } else {
        return SQLO_BAD_ARGUMENT;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // buffer must hold kSqloMaxPath bytes; this check keeps the path plus its NUL within that
    // size.
    if (path.size() >= kSqloMaxPath) return SQLO_BAD_ARGUMENT;
    if (!makeDirectories(path)) return SQLO_ACCESS_DENIED;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return SQLO_OK;
}

const char* sqloGetEnvInternal(int n) {
    thread_local std::string t_value;
    if (n < 0) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "QOR_ENV_%d", n);
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    // The value is copied into a thread-local string, so the returned pointer stays valid until
    // this thread's next call; n = 3 reads QOR_ENV_3.
    t_value = value;
    return t_value.c_str();
}
