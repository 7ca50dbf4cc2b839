// Shared pieces of the fuzz targets: a private scratch folder per process,
// writing an input into a file there, and a quiet terminal that swallows the
// door's output and turns every program end into a C++ exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The scratch folder (created once, removed at exit); ends in '/'.
const std::string& fuzz_dir();
// Writes bytes to fuzz_dir() + rel, creating folders on the way.
void fuzz_write(const std::string& rel, const uint8_t* data, size_t size);
void fuzz_write(const std::string& rel, const std::string& text);
void fuzz_remove(const std::string& rel);
// Aborts with a message when cond is false (a finding for libFuzzer).
void fuzz_check(bool cond, const char* what);
