// Component trace facility.
//
// QOR_TRACE and QOR_TRACE_FILE are read once, on the first call, into an
// immutable settings record published through an atomic pointer, so the flag
// query of the hot path is one acquire load and a bit test. Records are
// written one line per write(2) call under a mutex, so lines of different
// threads never interleave.
#include "platform/sqlt.h"

#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned int kMaxComponent = 4096;  // larger component numbers are ignored
constexpr std::size_t kMaxDataBytes = 64;     // bytes of sqltError data shown

struct TraceSettings {
    bool all = false;
    std::bitset<kMaxComponent> components;
    std::string file;  // empty: standard error
    int fd = -1;       // the open trace file; guarded by g_mutex
    bool openFailed = false;
    TraceSettings* retired = nullptr;  // earlier settings, kept alive (readers may hold them)
};

std::atomic<TraceSettings*> g_settings{nullptr};
std::mutex g_mutex;  // guards loading the settings and writing records

TraceSettings* readSettings() {
    auto* s = new TraceSettings;
    if (const char* list = std::getenv("QOR_TRACE")) {
        const char* p = list;
        while (*p != '\0') {
            while (*p == ',' || *p == ' ' || *p == '\t') ++p;
            const char* begin = p;
            while (*p != '\0' && *p != ',' && *p != ' ' && *p != '\t') ++p;
            std::size_t n = static_cast<std::size_t>(p - begin);
            if (n == 0) continue;
            if (n == 3 && strncasecmp(begin, "all", 3) == 0) {
                s->all = true;
                continue;
            }
            unsigned long value = 0;
            bool digits = true;
            for (std::size_t i = 0; i < n && digits; ++i) {
                if (begin[i] < '0' || begin[i] > '9') {
                    digits = false;
                } else {
                    value = value * 10 + static_cast<unsigned long>(begin[i] - '0');
                    if (value >= kMaxComponent) digits = false;
                }
            }
            if (digits) s->components.set(value);
        }
    }
    if (const char* file = std::getenv("QOR_TRACE_FILE")) s->file = file;
    return s;
}

// Publishes whether the settings trace anything.
void publishState(const TraceSettings& s) {
    qorTraceState.store(s.all || s.components.any() ? 1 : 0, std::memory_order_relaxed);
}

const TraceSettings& settings() {
    TraceSettings* s = g_settings.load(std::memory_order_acquire);
    if (s != nullptr) return *s;
    std::lock_guard<std::mutex> lock(g_mutex);
    s = g_settings.load(std::memory_order_relaxed);
    if (s == nullptr) {
        s = readSettings();
        g_settings.store(s, std::memory_order_release);
        publishState(*s);
    }
    return *s;
}

long threadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

void writeAll(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (w == 0) return;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Writes one record line: the thread id, then the text, then a newline.
void writeRecord(const char* text) {
    settings();  // make sure the settings exist before taking the lock
    char line[512];
    int n = std::snprintf(line, sizeof line, "[tid %ld] %s\n", threadId(), text);
    if (n < 0) return;
    std::size_t len = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                : sizeof line - 1;
    if (len > 0 && line[len - 1] != '\n') line[len - 1] = '\n';

    std::lock_guard<std::mutex> lock(g_mutex);
    TraceSettings* s = g_settings.load(std::memory_order_relaxed);
    int fd = STDERR_FILENO;
    if (!s->file.empty() && !s->openFailed) {
        if (s->fd < 0) {
            s->fd = ::open(s->file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (s->fd < 0) s->openFailed = true;  // fall back to standard error
        }
        if (s->fd >= 0) fd = s->fd;
    }
    writeAll(fd, line, len);
}

}  // namespace

std::atomic<int> qorTraceState{-1};

unsigned int pdGetCompTraceFlag(unsigned int component) {
    const TraceSettings& s = settings();
    if (s.all) return ~0u;
    if (component < kMaxComponent && s.components.test(component)) return ~0u;
    return 0u;
}

void sqltEntry(unsigned int probe) {
    char text[64];
    std::snprintf(text, sizeof text, "entry 0x%08X", probe);
    writeRecord(text);
}

void sqltExit(unsigned int probe, long value) {
    char text[64];
    std::snprintf(text, sizeof text, "exit 0x%08X rc=%ld", probe, value);
    writeRecord(text);
}

void sqltError(unsigned int probe, unsigned int point, std::size_t size, const void* data) {
    char text[64 + 2 * kMaxDataBytes + 8];
    int n = std::snprintf(text, sizeof text, "error 0x%08X point %u size %zu data=", probe, point,
                          data != nullptr ? size : 0);
    if (n < 0) return;
    std::size_t pos = static_cast<std::size_t>(n);
    if (data != nullptr) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t shown = size < kMaxDataBytes ? size : kMaxDataBytes;
        static const char kHex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < shown && pos + 2 < sizeof text; ++i) {
            text[pos++] = kHex[bytes[i] >> 4];
            text[pos++] = kHex[bytes[i] & 0xF];
        }
        if (shown < size && pos + 3 < sizeof text) {
            std::memcpy(text + pos, "...", 3);
            pos += 3;
        }
    }
    text[pos < sizeof text ? pos : sizeof text - 1] = '\0';
    writeRecord(text);
}

void sqltErrorText(unsigned int probe, unsigned int point, const char* text) {
    char line[480];
    std::snprintf(line, sizeof line, "error 0x%08X point %u: %s", probe, point,
                  text != nullptr ? text : "");
    writeRecord(line);
}

void sqltReloadSettings() {
    TraceSettings* fresh = readSettings();
    std::lock_guard<std::mutex> lock(g_mutex);
    TraceSettings* old = g_settings.load(std::memory_order_relaxed);
    if (old != nullptr && old->fd >= 0) {
        ::close(old->fd);
        old->fd = -1;
    }
    fresh->retired = old;
    g_settings.store(fresh, std::memory_order_release);
    publishState(*fresh);
}
