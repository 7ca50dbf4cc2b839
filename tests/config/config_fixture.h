// Helpers of the configuration reader tests: a clean kit and door, a
// configuration file in a scratch folder, and the reader run on it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "doorkit/kit.h"
#include "pelvane/pelvane.h"
#include "tests/support/scratch_files.h"

// Kit control block, kit start-up state and the door's settings back to
// their values before start-up, with the door defaults in place.
void reset_door_and_kit();

// Runs the kit's reader on `path` with `handler` (MyConfig by default).
void run_reader(const std::string& path, void (*handler)(char*, char*) = MyConfig);

// Writes `bytes` as PELVANE.CFG in a fresh scratch folder and reads it.
class ConfigFile {
public:
    explicit ConfigFile(const std::string& bytes, void (*handler)(char*, char*) = MyConfig);
    const ScratchDir& dir() const { return dir_; }

private:
    ScratchDir dir_;
};

// Every (keyword, value) pair the reader handed over, in order.
extern std::vector<std::pair<std::string, std::string>> handed;
void record_handler(char* keyword, char* value);
