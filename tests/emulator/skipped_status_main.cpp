// The emulator tests' main: ctest counts exit status 77 as skipped, so a run whose tests were
// all skipped (no mednafen, no assembler, no FUSE) ends with it.

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    if (status == 0 && tests.test_to_run_count() > 0 &&
        tests.skipped_test_count() == tests.test_to_run_count())
        return 77;
    return status;
}
