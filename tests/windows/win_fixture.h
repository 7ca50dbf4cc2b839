// Shared pieces of the Windows host tests: paths written the Windows way,
// the probe program, and a scratch folder with a few files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/scratch_files.h"

// The path with every '/' turned into '\'.
inline std::string win_path(std::string p) {
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

inline std::string probe_program() { return win_path(PELV_BIN_DIR "/pelv_probe.exe"); }

// A scratch folder whose path is written with backslashes.
class WinDirTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string dir = win_path(scratch.path());
    std::string at(const std::string& name) const { return dir + "\\" + name; }
    void put(const std::string& name, const std::string& bytes) const { write_bytes(at(name), bytes); }
    std::string get(const std::string& name) const { return read_bytes(at(name)); }
    // Names in the folder, sorted.
    std::vector<std::string> names() const { return tree(scratch.path()); }
};
