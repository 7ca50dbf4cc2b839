// Start-up, command line and exit of the door (placeholder).
#include "pelvane/pelvane.h"

char configfile[128];
char executable[13];
int pelvane_main(int, char**) { return 0; }
void command_line() { for (;;) {} }
void InitPelvane() {}
void BeforeExitFunction() {}
