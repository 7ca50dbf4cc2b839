// The kit's control block, its start-up in local mode (with the
// configuration reader first when one is set), the status-line setting, the
// local screen clear, and the exit processing that runs once at every end.
#include <cstring>

#include "doorkit/od.h"
#include "host/host.h"

namespace {

// Single-line frame: upper-left, top, upper-right, left, lower-left,
// lower-right, bottom, right (code page 437).
const unsigned char kSingleBox[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC4, 0xB3};

OdControl loaded_control() {
    OdControl c{};
    c.od_status_on = true;
    memcpy(c.od_box_chars, kSingleBox, sizeof c.od_box_chars);
    return c;
}

void exit_processing() {
    if (!od_kit_state.initialised || od_kit_state.exit_done) return;
    od_kit_state.exit_done = true;
    if (od_control.od_before_exit) od_control.od_before_exit();
    if (od_kit_state.restore_dir) {
        od_kit_state.restore_dir = false;
        host_chdir(od_kit_state.saved_dir);
    }
    // The whole screen as the window, light grey on black, cleared (only
    // the configuration editor has a local screen; in door mode it shows
    // nothing).  No drop file is written and nothing is hung up: speed 0.
    if (od_console_is_open()) od_console_close();
}

// Only the local path exists: the door reaches its caller through the BBS
// door interface, so no drop file is read and no serial port is opened.
// The stand-in keeps no log whatever the DisableLogging setting says.
void real_init() {
    od_kit_state.initialised = true;
    od_kit_state.exit_done = false;
    od_control.baud = 0;
    od_control.user_ansi = true;
    od_control.user_avatar = false;
    od_control.user_rip = false;
    host_atexit(exit_processing);
}

}  // namespace

OdControl od_control = loaded_control();
OdKitState od_kit_state;

void od_control_reset() { od_control = loaded_control(); }

void od_kit_reset() {
    od_control_reset();
    od_kit_state = OdKitState{};
}

void od_init() {
    if (od_kit_state.reader_guard) return;   // a keyword handler's call
    if (od_kit_state.initialised) return;
    if (od_control.od_config_file && !od_kit_state.from_reader) {
        // The reader reads the file, then calls back for the real start.
        od_control.od_config_file();
        return;
    }
    real_init();
}

void od_set_statusline(int setting) {
    if (!od_control.od_status_on) return;
    od_control.od_status_line = setting;
}

// Clears the local console when the configuration editor has opened it.
void od_clr_scr() { od_console_clear(); }

void od_exit(int errorlevel, bool) {
    exit_processing();
    host_exit(errorlevel);
}
