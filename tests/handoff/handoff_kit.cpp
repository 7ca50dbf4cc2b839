// Helpers of the hand-off tests (see handoff_kit.h).
#include "tests/handoff/handoff_kit.h"

std::string baja_program() { return std::string(PELV_BIN_DIR) + "/baja"; }
