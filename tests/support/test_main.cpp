// Every test program's main: GoogleTest, with the door's exit path replaced
// by one that fails the test that takes it.  A test that means to see an
// exit installs its own hook (FakeTerminal's throws HostExitCalled); one
// that reaches an exit path without expecting it would otherwise end the
// whole program there, before its assertions.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/host.h"
#include "tests/support/fake_terminal.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
#ifndef _WIN32
pid_t test_program = 0;
#endif

void unexpected_exit(int code) {
#ifndef _WIN32
    // A child a test forked ends the way the door would.
    if (getpid() != test_program) return;
#endif
    // Said on standard error too: the test may be capturing standard output.
    std::fprintf(stderr, "the program's exit path was taken (code %d) by a test that did not expect it\n", code);
    ADD_FAILURE() << "the program's exit path was taken (code " << code << ") by a test that did not expect it";
    throw HostExitCalled{code};
}
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    test_program = getpid();
#endif
    host_exit_hook = unexpected_exit;
    return RUN_ALL_TESTS();
}
