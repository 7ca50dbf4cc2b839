// A fresh door-interface session for one fuzz input: every global at its
// load value, a caller with an hour left, the fake terminal in place.
#pragma once

#include <cstdint>

#include "mylibs/bbsio.h"
#include "tests/support/fake_terminal.h"

struct FuzzSession {
    FakeTerminal term;
    FuzzSession(uint8_t misc, int8_t rows) {
        // Nothing a fuzz run writes needs to outlive a crash of the
        // machine: files are replaced whole without waiting for the disk.
        host_sys.fsync = [](int) { return 0; };
        bbsio_reset_all();
        hotkey_screens_reset();
        starttime = static_cast<int32_t>(host_time());
        timeleft = 3600;
        user_misc = misc;
        user_rows = rows;
        if (misc & UM_ANSI) attr(7);
    }
    ~FuzzSession() { hotkey_screens_reset(); }
};

// Keeps lbuf's invariants: the copy never passes its 512 bytes.
inline bool line_copy_sound() { return lbuflen >= 0 && lbuflen <= 512; }
