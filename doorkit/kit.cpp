// The kit's control block, its start-up in local mode (with the
// configuration reader first when one is set), the status-line setting, the
// local screen clear, and the exit processing that runs once at every end.
#include <cstring>

#include "doorkit/kit.h"
#include "host/host.h"

namespace {

// Single-line frame: upper-left, top, upper-right, left, lower-left,
// lower-right, bottom, right (code page 437).
const unsigned char kSingleBox[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC4, 0xB3};

KitControl loaded_control() {
    KitControl c{};
    c.kit_status_on = true;
    memcpy(c.kit_box_chars, kSingleBox, sizeof c.kit_box_chars);
    return c;
}

void exit_processing() {
    if (!kit_state.initialised || kit_state.exit_done) return;
    kit_state.exit_done = true;
    if (kit_control.kit_before_exit) kit_control.kit_before_exit();
    if (kit_state.restore_dir) {
        kit_state.restore_dir = false;
        host_chdir(kit_state.saved_dir);
    }
    // The whole screen as the window, light grey on black, cleared (only
    // the configuration editor has a local screen; in door mode it shows
    // nothing).  No drop file is written and nothing is hung up: speed 0.
    if (kit_console_is_open()) kit_console_close();
}

// Only the local path exists: the door reaches its caller through the BBS
// door interface, so no drop file is read and no serial port is opened.
// The stand-in keeps no log whatever the DisableLogging setting says.
void real_init() {
    kit_state.initialised = true;
    kit_state.exit_done = false;
    kit_control.baud = 0;
    kit_control.user_ansi = true;
    kit_control.user_avatar = false;
    kit_control.user_rip = false;
    host_atexit(exit_processing);
}

}  // namespace

KitControl kit_control = loaded_control();
KitState kit_state;

void kit_control_reset() { kit_control = loaded_control(); }

void kit_reset() {
    kit_control_reset();
    kit_state = KitState{};
}

void kit_init() {
    if (kit_state.reader_guard) return;   // a keyword handler's call
    if (kit_state.initialised) return;
    if (kit_control.kit_config_file && !kit_state.from_reader) {
        // The reader reads the file, then calls back for the real start.
        kit_control.kit_config_file();
        return;
    }
    real_init();
}

void kit_set_statusline(int setting) {
    if (!kit_control.kit_status_on) return;
    kit_control.kit_status_line = setting;
}

// Clears the local console when the configuration editor has opened it.
void kit_clr_scr() { kit_console_clear(); }

void kit_exit(int errorlevel, bool) {
    exit_processing();
    host_exit(errorlevel);
}
