// Timed waits counted in timer ticks of 55 ms, ended early by a break.
#include "mylibs/bbsio.h"

int mswait(int ms) {
    if (ms < 0) ms = 0;
    if (ms > 30000) ms = 30000;
    int ticks = ms > 10 ? (ms - 10) / kTickMs : 0;
    // The wait ends after ticks + 1 ticks, as the tick counter would show.
    for (int n = 0; n <= ticks; n++) {
        host_sleep_ms(kTickMs);
        if (host_take_break()) {
            cbreakh();
            break;
        }
    }
    return 386;
}
