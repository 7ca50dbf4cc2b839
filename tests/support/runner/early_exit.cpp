// A GoogleTest program whose tests end it early on purpose, for the test of
// the test runner (runner_test.sh): each way out must count as a failure.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/host.h"

TEST(Runner, Finishes) { SUCCEED(); }

TEST(Runner, ExitsWithZeroInsideATest) {
    std::exit(0);
}

TEST(Runner, TakesTheDoorsExitPath) {
    host_exit(0);
}
