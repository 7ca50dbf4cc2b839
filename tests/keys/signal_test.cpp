// Ctrl-C as the POSIX host delivers it: SIGINT ends a wait at the next tick,
// becomes byte 3 for the next key read and stops output.  And the end of
// the run: output queued for a terminal device is drained first.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/door_terminal.h"

namespace {

class Signals : public DoorTerminalTest {};

TEST_F(Signals, InterruptSignal) {
    host_terminal_start();  // installs the SIGINT handler
    std::raise(SIGINT);
    int64_t before = term.slept_ms;
    mswait(2000);
    EXPECT_EQ(term.slept_ms - before, 55);  // ended after the first tick
    EXPECT_EQ(aborted, 1);

    aborted = 0;
    std::raise(SIGINT);
    term.keys("a");
    EXPECT_EQ(inkey(0), 3);

    aborted = 0;
    std::raise(SIGINT);
    bputs("lost");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(aborted, 1);
    host_terminal_restore();
}

TEST_F(Signals, OutputIsDrainedWhenTheProgramEnds) {
    host_terminal_start();  // registers the drain with the exit path
    EXPECT_EQ(term.drains, 0);
    host_run_exit_handlers();
    EXPECT_EQ(term.drains, 1);
}

}  // namespace
