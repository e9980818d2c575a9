#pragma once
// A GoogleTest fixture for tests that mount a kestrel-sim of their own and find it through
// the real Linux backend: the test program keeps to its own mount table, and a case skips
// where FUSE cannot be had or another dumper would answer its drive scans.

#include <gtest/gtest.h>

#include <optional>

#include "tests/e2e/sim_mount.h"
#include "tests/support/scoped_variable.h"

namespace kestrel::e2e {

class OwnDumperTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { keep_to_own_mounts(); }

    void SetUp() override {
        if (auto reason = own_dumper_unavailable_reason())
            GTEST_SKIP() << *reason;
    }
};

// The same with a data folder of the case's own (dump history, save vault, DATs): home_ is
// XDG_DATA_HOME for the programs the case runs.
class OwnDumperDataTest : public OwnDumperTest {
  protected:
    void SetUp() override {
        OwnDumperTest::SetUp();
        if (!IsSkipped())
            data_home_.emplace("XDG_DATA_HOME", home_.path());
    }
    void TearDown() override { data_home_.reset(); }

    TempFolder home_;

  private:
    std::optional<test::ScopedVariable> data_home_;
};

}  // namespace kestrel::e2e
