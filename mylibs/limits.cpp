// Limits of the call: carrier loss, the caller's time, and the Ctrl-C /
// break handler.
#include <cstring>

#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {
// Set by the key poll when the caller's input has ended or hung up; the
// modem status the BBS keeps is not readable on this host, so this is how
// carrier loss shows, on every node.
bool carrier_lost = false;
}

void note_carrier_lost() { carrier_lost = true; }

void checkline() {
    if (carrier_lost || host_hangup()) {
        carrier_lost = false;
        host_exit(0);
    }
}

void checktimeleft() {
    if (user_level >= sysop_level) return;
    if (memchr(user_exempt, 'T', strnlen(user_exempt, sizeof user_exempt))) return;
    long used = host_time() - starttime;
    if (used > 0 && used > timeleft) {
        end_with_message("\1_\n\1r\1hTime's up.\n");
    }
}

void end_with_message(const char* text) {
    user_rows = 0;  // paging off: the program is ending
    bputs(text);
    host_exit(0);
}

int cbreakh() {
    aborted = 1;
    return 1;
}

void bbsio_reset_terminal() {
    output_column_reset();
    carrier_lost = false;
    hotkey_guard_reset();
    key_sequence_reset();
}
