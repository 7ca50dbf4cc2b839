// Test fixture for the door interface's terminal: a fake terminal in
// place, every global of the door interface at its load value (the
// caller's time starting now, an hour left), the output
// column at 1, no carrier loss seen, and small helpers to set up the caller's terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mylibs/bbsio.h"
#include "tests/support/fake_terminal.h"

class DoorTerminalTest : public ::testing::Test {
protected:
    FakeTerminal term;

    void SetUp() override {
        bbsio_reset_all();
        bbsio_reset_terminal();
        hotkey_screens_reset();
        // A caller who has just come in, with an hour to spend.
        starttime = static_cast<int32_t>(host_time());
        timeleft = 3600;
    }
    void TearDown() override { hotkey_screens_reset(); }

    // A caller's terminal: flags of user_misc and the screen length.
    // With ANSI the start-up "attr 7" has run and its output is dropped.
    void caller(uint8_t misc, int8_t rows = 24) {
        user_misc = misc;
        user_rows = rows;
        if (misc & UM_ANSI) attr(7);
        term.take_output();
    }
    std::string out() { return term.take_output(); }
    // Output and key state back to load values, the session kept: for
    // each row of a table of cases.
    void fresh() {
        bbsio_reset_output();
        bbsio_reset_keys();
        bbsio_reset_terminal();
        term.take_output();
    }
};

// "\b \b" n times: how the door erases n characters.
inline std::string erase(int n) {
    std::string s;
    for (int k = 0; k < n; k++) s += "\b \b";
    return s;
}
