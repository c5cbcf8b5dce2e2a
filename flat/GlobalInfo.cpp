#include "flat/GlobalInfo.h"

#include <cstdio>
#include <cstring>
#include <new>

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
unsigned int buildRecords(const QLSequence& objects) {
    unsigned int sum = 0;
    for (QLElement* c = objects.head; c != nullptr && c->payload != nullptr; c = c->next)
        sum += static_cast<unsigned int>(static_cast<QLData*>(c->payload)->createFlatDetails());
    return sum;
}

void copyRecords(const QLSequence& objects, char* target, int& position) {
    for (QLElement* c = objects.head; c != nullptr && c->payload != nullptr; c = c->next) {
        const QLData* object = static_cast<const QLData*>(c->payload);
        if (object->getLength() > 0) {
            std::memcpy(target + position, object->getBuffer(),
                        static_cast<std::size_t>(object->getLength()));
            position += object->getLength();
        }
    }
}

}  // namespace

char* buildGlobalInfo(const GlobalValues& values, const QLSequence& tablespaces,
                      const QLSequence& functions, const QLSequence& bufferpools,
                      unsigned int& length) {
    char degree[16], heap[16];
    std::snprintf(degree, sizeof degree, "%d", values.queryDegree);
    std::snprintf(heap, sizeof heap, "%d", values.dbHeap);
    DString speed = qlFormatNumber(values.commSpeed);
    const unsigned int envSwitch = environmentSwitch();

    const unsigned int t = buildRecords(tablespaces);
    const unsigned int f = buildRecords(functions);
    const unsigned int b = buildRecords(bufferpools);

    const std::size_t m = DBuffer::fromContents(values.machineClass.contents()).length();
    const std::size_t textBytes = m + std::strlen(degree) + std::strlen(heap) + speed.length();
    // The object records are counted twice: once where they stand, once as
    // the zero fill at the end that the viewer expects.
    const unsigned int total =
        static_cast<unsigned int>(40 + 2 * textBytes) + 2 * (t + f + b);
    length = total;

    char* block = new (std::nothrow) char[total];
    if (block == nullptr) {
        length = 0;
        return nullptr;
    }
    std::memset(block, 0, total);
    int position = 0;
    QLData::addData(total - 4, block, position);
    QLData::addData(values.machineClass.contents(), block, position);
    QLData::addData(static_cast<const char*>(degree), block, position);
    QLData::addData(static_cast<const char*>(heap), block, position);
    QLData::addData(speed.contents(), block, position);
    QLData::addData(envSwitch, block, position);
    QLData::addData(static_cast<unsigned int>(static_cast<int>(values.headerFlag)), block, position);
    QLData::addData(t, block, position);
    copyRecords(tablespaces, block, position);
    QLData::addData(f, block, position);
    copyRecords(functions, block, position);
    QLData::addData(b, block, position);
    copyRecords(bufferpools, block, position);
    return block;
}
