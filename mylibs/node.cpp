// Node status file (placeholder).
#include "mylibs/xsdk.h"

void getnodedat(uint8_t, NodeRecord* r, bool) { *r = NodeRecord{}; }
void putnodedat(uint8_t, NodeRecord*) {}
void nodesync() {}
void printnodedat(uint8_t, NodeRecord*) {}
int whos_online(bool) { return 0; }
