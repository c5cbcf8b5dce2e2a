// The application's code page is looked up once per process, on the first
// text a flat record or a marshalling helper converts. A test program that
// includes this header runs with it fixed to UTF-8 (1208) before its first
// test, whatever the machine's locale.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace snap {

class Utf8CodePage : public ::testing::Environment {
public:
    void SetUp() override { setenv("QOR_CODEPAGE", "1208", 1); }
};

namespace {
[[maybe_unused]] ::testing::Environment* const kUtf8CodePage =
    ::testing::AddGlobalTestEnvironment(new Utf8CodePage);
}  // namespace

}  // namespace snap
