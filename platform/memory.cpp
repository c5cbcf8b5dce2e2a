// Memory blocks of the platform support layer, over the C heap.
//
// The caller's source name and line are diagnostics only; this stand-in does
// not keep them.
#include "platform/sqlo.h"

#include <cstdlib>

namespace {

// Allocations and reallocations still to fail on this thread (test hook).
thread_local int t_failCount = 0;

bool injectedFailure() {
    if (t_failCount > 0) {
        --t_failCount;
        return true;
    }
    return false;
}

}  // namespace

int sqlogmblkEx(void* /*pool*/, std::size_t size, unsigned int /*flags*/, void** out,
                const char* /*source*/, int /*line*/) {
    if (out == nullptr) return kSqloNoMemory;
    if (injectedFailure()) return kSqloNoMemory;
    // A block of 0 bytes is still a distinct block that must be freed.
    void* p = std::malloc(size > 0 ? size : 1);
    if (p == nullptr) return kSqloNoMemory;
    *out = p;
    return 0;
}

int sqlofmblkEx(const char* /*source*/, int /*line*/, void* block) {
    std::free(block);
    return 0;
}

int sqloMemBlockReallocate(void** block, std::size_t newSize, const char* /*source*/,
                           int /*line*/) {
    if (block == nullptr) return kSqloNoMemory;
    if (injectedFailure()) return kSqloNoMemory;
    void* p = std::realloc(*block, newSize > 0 ? newSize : 1);
    if (p == nullptr) return kSqloNoMemory;  // *block is still valid and unchanged
    *block = p;
    return 0;
}

void sqloTestFailAllocations(int count) {
    t_failCount = count > 0 ? count : 0;
}
