// Scratch files, input parts and checks for the fuzz targets (see fuzz_support.h).
#include "fuzz/support/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
std::string make_dir() {
    char tmpl[] = "/tmp/pelvfuzz.XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) {
        perror("mkdtemp");
        abort();
    }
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

bool fuzz_read(const std::string& rel, std::string* bytes) {
    std::ifstream f(fuzz_dir() + rel, std::ios::binary);
    if (!f) return false;
    bytes->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

void fuzz_check(bool cond, const char* what) {
    if (!cond) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

const char kFuzzSeparator[] = "\x1e\x1e";

std::vector<std::string> fuzz_parts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> parts;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    const char* sep_end = kFuzzSeparator + 2;
    while (parts.size() + 1 < count) {
        const char* at = std::search(p, end, kFuzzSeparator, sep_end);
        if (at == end) break;
        parts.emplace_back(p, at);
        p = at + 2;
    }
    parts.emplace_back(p, end);
    parts.resize(count);
    return parts;
}

FuzzInDir::FuzzInDir(const std::string& dir) : saved_(fs::current_path().string()) { fs::current_path(dir); }

FuzzInDir::~FuzzInDir() {
    std::error_code ec;
    fs::current_path(saved_, ec);
}
