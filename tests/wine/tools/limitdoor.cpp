// limitdoor: the door itself with the compiler's time limit lowered, so a
// test of a compiler that never ends takes seconds instead of half a minute.
#include "pelvane/handoff.h"
#include "pelvane/pelvane.h"

int main(int argc, char** argv) {
    baja_time_limit_s = 2;
    return pelvane_main(argc, argv);
}
