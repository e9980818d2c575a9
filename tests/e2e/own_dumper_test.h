#pragma once
// A GoogleTest fixture for tests that mount a kestrel-sim of their own and find it through
// the real Linux backend: the test program keeps to its own mount table, and a case skips
// where FUSE cannot be had or another dumper would answer its drive scans.

#include <gtest/gtest.h>

#include "tests/e2e/sim_mount.h"

namespace kestrel::e2e {

class OwnDumperTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { keep_to_own_mounts(); }

    void SetUp() override {
        if (auto reason = own_dumper_unavailable_reason())
            GTEST_SKIP() << *reason;
    }
};

}  // namespace kestrel::e2e
