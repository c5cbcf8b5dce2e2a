#include "flat/GlobalInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

#include "flat/QLData.h"
#include "platform/sqlo.h"

namespace {

// Whether environment setting 87 switches the block: its value begins with
// exactly "YES" or exactly "yes".
unsigned int environmentSwitch() {
    const char* value = sqloGetEnvInternal(kGlobalInfoSwitchSetting);
    if (value == nullptr || std::strlen(value) < 3) return 0;
    return (std::strncmp(value, "YES", 3) == 0 || std::strncmp(value, "yes", 3) == 0) ? 1 : 0;
}

// Rebuilds every object's record; returns the summed length.
std::int64_t buildRecords(const QLSequence& objects) {
    std::int64_t sum = 0;
    for (QLElement* c = objects.head; c != nullptr && c->payload != nullptr; c = c->next)
        sum += static_cast<QLData*>(c->payload)->createFlatDetails();
    return sum;
}

// The records of the objects, back to back.
template <class Sink>
void records(Sink& s, const QLSequence& objects) {
    for (QLElement* c = objects.head; c != nullptr && c->payload != nullptr; c = c->next)
        s.record(*static_cast<const QLData*>(c->payload));
}

}  // namespace

char* buildGlobalInfo(const GlobalValues& values, const QLSequence& tablespaces,
                      const QLSequence& functions, const QLSequence& bufferpools,
                      unsigned int& length, bool* failed) {
    length = 0;
    if (failed != nullptr) *failed = false;
    char degree[16], heap[16];
    std::snprintf(degree, sizeof degree, "%d", values.queryDegree);
    std::snprintf(heap, sizeof heap, "%d", values.dbHeap);
    const DString speed = qlFormatNumber(values.commSpeed);
    const unsigned int envSwitch = environmentSwitch();

    const std::int64_t t = buildRecords(tablespaces);
    const std::int64_t f = buildRecords(functions);
    const std::int64_t b = buildRecords(bufferpools);

    // The block after its length field. The object records are carried
    // twice: once where they stand, once as the zero fill at the end that
    // the viewer expects.
    auto describe = [&](auto& s) {
        s.text(values.machineClass);
        s.text(degree);
        s.text(heap);
        s.text(speed);
        s.u32(envSwitch);
        s.i32(values.headerFlag);
        s.u32(static_cast<std::uint32_t>(t));
        records(s, tablespaces);
        s.u32(static_cast<std::uint32_t>(f));
        records(s, functions);
        s.u32(static_cast<std::uint32_t>(b));
        records(s, bufferpools);
        s.zeros(static_cast<std::size_t>(t + f + b));
    };
    qlflat::FieldCounter count;
    describe(count);
    const std::int64_t total = 4 + count.bytes();
    if (count.fault() || total > 0xFFFFFFFFll) {
        // An object's record failed, or the block cannot say its length.
        if (failed != nullptr) *failed = true;
        return nullptr;
    }
    char* block = new (std::nothrow) char[static_cast<std::size_t>(total)];
    if (block == nullptr) return nullptr;
    qlflat::FieldWriter out(block, total, 0);
    out.u32(static_cast<std::uint32_t>(total - 4));
    describe(out);
    if (out.fault() || out.position() != total) {
        qlflat::recordSizeMismatch(typeid(GlobalValues), "information block", total,
                                   out.position());
        delete[] block;
        if (failed != nullptr) *failed = true;
        return nullptr;
    }
    length = static_cast<unsigned int>(total);
    return block;
}
