// Door kit start-up and exit (placeholder).
#include "doorkit/od.h"
#include "host/host.h"

OdControl od_control;
OdKitState od_kit_state;
void od_control_reset() { od_control = OdControl{}; }
void od_init() {}
void od_set_statusline(int) {}
void od_clr_scr() {}
void od_exit(int errorlevel, bool) { host_exit(errorlevel); }
