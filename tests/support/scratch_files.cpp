// Files for tests (see scratch_files.h).
#include "tests/support/scratch_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

// A new folder of a random name: create_directory fails for one that
// exists, so two tests (or two test programs) never share one.
ScratchDir::ScratchDir() {
    static std::mt19937_64 rng(std::random_device{}());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; attempt++) {
        char name[32];
        // The mask keeps 48 bits, which are exactly the 12 hex digits of the format.
        unsigned long long tag = rng() & 0xFFFFFFFFFFFFull;
        std::snprintf(name, sizeof name, "pelv-test-%012llx", tag);
        std::error_code ec;
        // An existing folder gives false, not an exception, and the next attempt draws a new name.
        if (fs::create_directory(base / name, ec)) {
            // Private, as a scratch folder should be.
            fs::permissions(base / name, fs::perms::owner_all, ec);
            path_ = (base / name).generic_string();
            return;
        }
    }
    std::abort();
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // A test may have taken rights away from the folder; without them remove_all could not empty
    // it. The error_code forms keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// The old directory is saved before the change, and the change throws when `dir` cannot be
// entered.
InDir::InDir(const std::string& dir) : saved_(fs::current_path().string()) { fs::current_path(dir); }
InDir::~InDir() {
    std::error_code ec;
    fs::current_path(saved_, ec);
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// symlink_status does not follow links, so a link to nothing counts as existing.
bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

std::vector<std::string> tree(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no fixed order; sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}
