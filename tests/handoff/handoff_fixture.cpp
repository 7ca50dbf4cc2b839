// Helpers of the hand-off tests (see handoff_fixture.h).
#include "tests/handoff/handoff_fixture.h"

std::string baja_program() { return std::string(PELV_BIN_DIR) + "/baja"; }
