// Helpers of the hand-off tests: reading the module the compiler stand-in
// writes, and where the built stand-in is.
#pragma once

#include <string>

#include "tests/support/scratch_files.h"

// What a compiled module says the BBS would run.
struct Module {
    bool ok = false;
    std::string command;
    std::string text;
};
Module read_module(const std::string& path);

std::string baja_program();
