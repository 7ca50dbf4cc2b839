// Shared pieces of the fuzz targets: a private scratch folder per process,
// writing an input into a file there, cutting an input into its parts,
// and the checks whose failure is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The scratch folder (created once, removed at exit); ends in '/'.
const std::string& fuzz_dir();
// Writes bytes to fuzz_dir() + rel, creating folders on the way.
void fuzz_write(const std::string& rel, const uint8_t* data, size_t size);
void fuzz_write(const std::string& rel, const std::string& text);
void fuzz_remove(const std::string& rel);
// Whole-file bytes of fuzz_dir() + rel; false when there is no such file.
bool fuzz_read(const std::string& rel, std::string* bytes);
// Aborts with a message when cond is false (a finding for libFuzzer).
void fuzz_check(bool cond, const char* what);

// Inputs made of several parts (a file, a second file, a key script ...)
// hold them one after another with this separator between them; a part
// may itself hold any bytes but this pair.  Missing parts are empty; the
// last part runs to the end of the input.
extern const char kFuzzSeparator[];   // "\x1e\x1e"
std::vector<std::string> fuzz_parts(const uint8_t* data, size_t size, size_t count);

// A text field of `size` bytes is terminated inside them.
inline bool field_sound(const char* field, size_t size) {
    for (size_t i = 0; i < size; i++)
        if (field[i] == '\0') return true;
    return false;
}
#define FUZZ_FIELD(f) fuzz_check(field_sound((f), sizeof(f)), #f " terminated within its field")

// Makes `dir` the working directory for the guard's lifetime.
class FuzzInDir {
public:
    explicit FuzzInDir(const std::string& dir);
    ~FuzzInDir();
    FuzzInDir(const FuzzInDir&) = delete;
    FuzzInDir& operator=(const FuzzInDir&) = delete;

private:
    std::string saved_;
};
