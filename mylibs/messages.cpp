// Node messages (placeholder).
#include "mylibs/xsdk.h"

void getsmsg(int) {}
void getnmsg() {}
void putnmsg(int, const char*) {}
void nodemsg() {}
