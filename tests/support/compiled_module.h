// Reading the module the compiler stand-in writes beside a script: what
// the BBS would run after the door has returned.
#pragma once

#include <string>

struct Module {
    bool ok = false;
    std::string command;
    std::string text;
};
Module read_module(const std::string& path);
