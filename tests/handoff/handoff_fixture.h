// Helpers of the hand-off tests: reading the module the compiler stand-in
// writes, and where the built stand-in is.
#pragma once

#include <string>

#include "tests/support/compiled_module.h"
#include "tests/support/scratch_files.h"

std::string baja_program();
