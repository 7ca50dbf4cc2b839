// Mail hand-off (placeholder).
#include "pelvane/pelvane.h"

void send(const char*, const char*, const char*, const char*) {}
