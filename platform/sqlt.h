// Component trace facility.
//
// Tracing is off unless the environment variable QOR_TRACE names components:
// a comma-separated list of component numbers (for example "103,110") or
// "all". Records go to the file named by QOR_TRACE_FILE (appended, created
// with mode 0600), or to standard error when it is unset or cannot be opened.
// Both variables are read once, on the first trace call of the process.
//
// One line per record, prefixed with the calling thread's id:
//   [tid 4711] entry 0x1B380067
//   [tid 4711] exit 0x1B380067 rc=-1
//   [tid 4711] error 0x1B300009 point 2 size 4 data=38ffffff
//   [tid 4711] error 0x1B70000A point 1: at byte 9310: column record ...
// (error data as hex bytes in memory order, at most 64 bytes, "..." when cut;
// an error text as it is, cut to the line).
// Lines of different threads never interleave.
#pragma once

#include <atomic>
#include <cstddef>

// Components.
enum : unsigned int {
    kTraceMarshal = 102,  // field marshalling
    kTraceDriver = 103,   // driver, settings and model
    kTraceStream = 110,   // stream reader and flat output
};

// Trace flag bit that enables the error points of a component.
inline constexpr unsigned int kTraceErrorFlag = 8u;

// Flag word of a component: all bits set when it is traced, else 0.
unsigned int pdGetCompTraceFlag(unsigned int component);
void sqltEntry(unsigned int probe);
void sqltExit(unsigned int probe, long value);
void sqltError(unsigned int probe, unsigned int point, std::size_t size, const void* data);
// An error point whose data is a text: "error 0x... point N: text" (cut to
// what one record line holds).
void sqltErrorText(unsigned int probe, unsigned int point, const char* text);
// Reads QOR_TRACE and QOR_TRACE_FILE again (for tests; not needed otherwise).
void sqltReloadSettings();

// Whether any component is traced: 0 none, 1 some, -1 not yet known (the
// settings are read on the first pdGetCompTraceFlag call). Lets the probes
// of hot paths skip the flag lookup while tracing is off.
extern std::atomic<int> qorTraceState;

inline unsigned int qorTraceFlags(unsigned int component) {
    if (qorTraceState.load(std::memory_order_relaxed) == 0) return 0;
    return pdGetCompTraceFlag(component);
}

// Entry/exit with the masks each component tests.
struct QorTraceMasks {
    unsigned int entry, exit, confirm;
};
inline QorTraceMasks qorTraceMasks(unsigned int component) {
    if (component == kTraceMarshal) return {0x20001u, 0x20082u, 0x20002u};
    return {0x8001u, 0x8082u, 0x8002u};
}
inline void qorTraceEntry(unsigned int component, unsigned int probe) {
    unsigned int f = qorTraceFlags(component);
    if (f & qorTraceMasks(component).entry) sqltEntry(probe);
}
inline void qorTraceExit(unsigned int component, unsigned int probe, long value) {
    unsigned int f = qorTraceFlags(component);
    QorTraceMasks m = qorTraceMasks(component);
    if ((f & m.exit) && (f & m.confirm)) sqltExit(probe, value);
}
