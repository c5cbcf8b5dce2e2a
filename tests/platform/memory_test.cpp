// Memory blocks of the platform layer and the allocation-failure hook.
#include "platform/sqlo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

class MemoryBlocks : public testing::Test {
protected:
    // Disarms the allocation-failure hook after every test, including one stopped by a failed
    // ASSERT with failures still armed. The count belongs to the calling thread, and gtest runs
    // TearDown on the same thread as the test body, so this reset reaches it.
    void TearDown() override { sqloTestFailAllocations(0); }
};

TEST_F(MemoryBlocks, AllocateResizeAndFree) {
    void* block = nullptr;
    ASSERT_EQ(sqlogmblkEx(nullptr, 16, 0, &block, __FILE__, __LINE__), 0);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789abcdef", 16);

    ASSERT_EQ(sqloMemBlockReallocate(&block, 1 << 20, __FILE__, __LINE__), 0);
    EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);  // contents kept
    // (1 << 20) - 1 is 1048575, the last byte of the grown block, so writing it shows the whole
    // new size is usable.
    static_cast<char*>(block)[(1 << 20) - 1] = 'z';             // the new size is usable
    // Shrinking to 4 bytes is expected to keep the first four of the sixteen bytes copied earlier.
    ASSERT_EQ(sqloMemBlockReallocate(&block, 4, __FILE__, __LINE__), 0);
    EXPECT_EQ(std::memcmp(block, "0123", 4), 0);
    EXPECT_EQ(sqlofmblkEx(__FILE__, __LINE__, block), 0);
    // Freeing a null pointer is expected to succeed with 0.
    EXPECT_EQ(sqlofmblkEx(__FILE__, __LINE__, nullptr), 0);
}

TEST_F(MemoryBlocks, ZeroSizeGivesABlockToFree) {
    void* block = nullptr;
    // A zero-size request still returns a non-null block, which must then be freed like any other.
    ASSERT_EQ(sqlogmblkEx(nullptr, 0, 0, &block, __FILE__, __LINE__), 0);
    EXPECT_NE(block, nullptr);
    ASSERT_EQ(sqloMemBlockReallocate(&block, 0, __FILE__, __LINE__), 0);
    EXPECT_NE(block, nullptr);
    sqlofmblkEx(__FILE__, __LINE__, block);
}

TEST_F(MemoryBlocks, ReallocatingNullAllocates) {
    void* block = nullptr;
    ASSERT_EQ(sqloMemBlockReallocate(&block, 8, __FILE__, __LINE__), 0);
    ASSERT_NE(block, nullptr);
    sqlofmblkEx(__FILE__, __LINE__, block);
    // With nowhere to store the result, both calls answer kSqloNoMemory instead of allocating.
    EXPECT_EQ(sqloMemBlockReallocate(nullptr, 8, __FILE__, __LINE__), kSqloNoMemory);
    EXPECT_EQ(sqlogmblkEx(nullptr, 8, 0, nullptr, __FILE__, __LINE__), kSqloNoMemory);
}

TEST_F(MemoryBlocks, InjectedFailuresLeaveOutputsUntouched) {
    // A non-null value that is only compared and never dereferenced, so a failed call that wrote
    // to out would show.
    void* sentinel = reinterpret_cast<void*>(0x1234);
    void* out = sentinel;
    // Arms two failures, and each allocation call on this thread uses one. The first two calls
    // below fail and the third succeeds.
    sqloTestFailAllocations(2);
    EXPECT_EQ(sqlogmblkEx(nullptr, 8, 0, &out, __FILE__, __LINE__), kSqloNoMemory);
    EXPECT_EQ(out, sentinel);

    // The second armed failure hits the next allocation.
    void* block = nullptr;
    EXPECT_EQ(sqlogmblkEx(nullptr, 8, 0, &block, __FILE__, __LINE__), kSqloNoMemory);
    EXPECT_EQ(block, nullptr);

    // The count is used up: allocation works again.
    ASSERT_EQ(sqlogmblkEx(nullptr, 8, 0, &block, __FILE__, __LINE__), 0);
    std::memcpy(block, "abcdefg", 8);
    void* before = block;
    sqloTestFailAllocations(1);
    // The reallocation fails while the block holds its eight bytes, so the caller still owns the
    // old pointer and must free it.
    EXPECT_EQ(sqloMemBlockReallocate(&block, 4096, __FILE__, __LINE__), kSqloNoMemory);
    EXPECT_EQ(block, before);                            // the old block stays
    EXPECT_STREQ(static_cast<char*>(block), "abcdefg");  // and unchanged
    EXPECT_EQ(sqloMemBlockReallocate(&block, 4096, __FILE__, __LINE__), 0);
    EXPECT_STREQ(static_cast<char*>(block), "abcdefg");
    sqlofmblkEx(__FILE__, __LINE__, block);
}

TEST_F(MemoryBlocks, FailureCountBelongsToTheThread) {
    // Armed on the main thread only. The other thread allocates with nothing pending, and the main
    // thread's next call uses the armed failure.
    sqloTestFailAllocations(1);
    int otherRc = -1;
    std::thread other([&otherRc] {
        void* b = nullptr;
        otherRc = sqlogmblkEx(nullptr, 8, 0, &b, __FILE__, __LINE__);
        sqlofmblkEx(__FILE__, __LINE__, b);
    });
    other.join();
    EXPECT_EQ(otherRc, 0);
    void* b = nullptr;
    EXPECT_EQ(sqlogmblkEx(nullptr, 8, 0, &b, __FILE__, __LINE__), kSqloNoMemory);
}

TEST_F(MemoryBlocks, NonPositiveCountDisarms) {
    sqloTestFailAllocations(3);
    // A count of zero or less clears the three armed failures, so the next call allocates
    // normally.
    sqloTestFailAllocations(-1);
    void* b = nullptr;
    ASSERT_EQ(sqlogmblkEx(nullptr, 8, 0, &b, __FILE__, __LINE__), 0);
    sqlofmblkEx(__FILE__, __LINE__, b);
}

}  // namespace
