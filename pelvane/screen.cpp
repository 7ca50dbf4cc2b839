// Address book session screen (placeholder).
#include "pelvane/pelvane.h"

void showuser(const char*, const char*, const char*, const char*) {}
