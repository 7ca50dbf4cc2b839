// Scratch files and checks for the fuzz targets (see fuzzkit.h).
#include "fuzz/kit/fuzzkit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
std::string make_dir() {
    char tmpl[] = "/tmp/pelvfuzz.XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) {
        perror("mkdtemp");
        abort();
    }
    // Static so that the captureless exit handler can reach it. It is constructed before the
    // handler is registered, so it is destroyed only after the handler has run.
    static std::string keep = d;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(keep, ec);
    });
    return std::string(d) + "/";
}
}  // namespace

const std::string& fuzz_dir() {
    static const std::string dir = make_dir();
    return dir;
}

void fuzz_write(const std::string& rel, const uint8_t* data, size_t size) {
    fs::path p = fuzz_dir() + rel;
    // Throws if a folder cannot be made; one that exists already is fine.
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void fuzz_write(const std::string& rel, const std::string& text) {
    fuzz_write(rel, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void fuzz_remove(const std::string& rel) {
    std::error_code ec;
    fs::remove(fuzz_dir() + rel, ec);
}

void fuzz_check(bool cond, const char* what) {
    if (!cond) {
        fprintf(stderr, "invariant broken: %s\n", what);
        // abort skips the atexit handlers, so the scratch folder stays behind after a failed
        // check.
        abort();
    }
}
