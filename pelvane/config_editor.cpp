// Configuration editor (placeholder).
#include "pelvane/pelvane.h"

void Config() {}
