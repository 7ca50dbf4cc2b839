// The build and the shared test support work together.
#include <gtest/gtest.h>

#include "common/bounded.h"
#include "tests/support/fake_terminal.h"

// Checks the bounded string helpers and then the fake terminal's keys, clock, output and exit
// capture.
TEST(BoundedCopy, CutsToFieldAndTerminates) {
    char f[5];
    EXPECT_EQ(copy_field(f, "abcdefgh"), 4u);
    EXPECT_STREQ(f, "abcd");
    char g[8] = "ab";
    append_field(g, "cdefghij");
    EXPECT_STREQ(g, "abcdefg");
    char h[6];
    // Returns the full length of "12-xyzw", 7, although only five characters fit; copy_field
    // returned the stored length.
    EXPECT_EQ(format_bounded(h, sizeof h, "%d-%s", 12, "xyzw"), 7);
    EXPECT_STREQ(h, "12-xy");
}

TEST(FakeTerminalKit, KeysClockAndExit) {
    FakeTerminal t;
    t.key_after(5000, 'a');
    EXPECT_EQ(host_key(), HOST_NOKEY);
    // 55 ms is short of the 5000 ms delay, so no key is due yet.
    host_wait_input(55);
    EXPECT_EQ(host_key(), HOST_NOKEY);
    host_wait_input(100000);
    EXPECT_EQ(host_key(), 'a');
    EXPECT_EQ(host_key(), HOST_EOF);
    host_out_byte('x');
    EXPECT_EQ(t.out, "x");
    EXPECT_EQ(exit_code_of([] { host_exit(3); }), 3);
}
