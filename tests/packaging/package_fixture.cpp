// The package tests' shared helpers (see package_fixture.h).
#include "tests/packaging/package_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pelvane/version.h"
#include "tests/support/scratch_files.h"

namespace {

const char kBook[] =
    "Test Caller\r\n"
    "alpha@one.example\r\nfirst\r\n"
    "bravo@two.example\r\nsecond\r\n";

uint64_t little_endian(const std::string& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

}  // namespace

const char kVisitKeys[] = "1";

std::string dist_path(const std::string& name) { return std::string(PELV_SOURCE_DIR) + "/dist/" + name; }

bool packages_required() {
    const char* v = std::getenv("PELV_REQUIRE_PACKAGES");
    return v && std::strcmp(v, "1") == 0;
}

std::string package_or_skip_reason(const std::string& name, std::string* reason) {
    std::string path = dist_path(name);
    if (exists(path)) return path;
    *reason = path + " is missing: scripts/package.sh makes it";
    return "";
}

std::string output_of(const std::vector<std::string>& argv, int* status) {
    std::string out;
    *status = run_argv(argv, &out);
    return out;
}

ElfFacts elf_facts(const std::string& path) {
    ElfFacts f;
    std::ifstream in(path, std::ios::binary);
    std::string head(64, '\0');
    if (!in.read(&head[0], 52) || head.compare(0, 4, "\x7f" "ELF") != 0) return f;
    // Where the header's fields sit in the two ELF classes.
    struct Layout {
        size_t phoff, phoff_bytes, flags, phentsize, phnum;
    };
    const Layout elf32 = {28, 4, 36, 42, 44}, elf64 = {32, 8, 48, 54, 56};
    const Layout* at = nullptr;
    if (head[4] == 1) {
        at = &elf32;
        f.bits = 32;
    } else if (head[4] == 2) {
        if (!in.read(&head[52], 12)) return f;
        at = &elf64;
        f.bits = 64;
    } else {
        return f;
    }
    f.elf = true;
    f.machine = static_cast<int>(little_endian(head, 18, 2));
    f.flags = static_cast<uint32_t>(little_endian(head, at->flags, 4));
    uint64_t phoff = little_endian(head, at->phoff, static_cast<int>(at->phoff_bytes));
    int phentsize = static_cast<int>(little_endian(head, at->phentsize, 2));
    int phnum = static_cast<int>(little_endian(head, at->phnum, 2));
    for (int i = 0; i < phnum; i++) {
        std::string ph(static_cast<size_t>(phentsize), '\0');
        in.seekg(static_cast<std::streamoff>(phoff + static_cast<uint64_t>(i * phentsize)));
        if (!in.read(&ph[0], phentsize)) break;
        if (little_endian(ph, 0, 4) == 3) f.dynamic = true;   // PT_INTERP
    }
    return f;
}

PackageVisit::PackageVisit(const std::string& door) : tree(built_tree_options()) {
    bbsfix::BbsTree::write_file(tree.door_path(), bbsfix::BbsTree::read_file(door));
    std::filesystem::permissions(tree.door_path(), std::filesystem::perms::owner_all);
    tree.write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
    tree.write_door_file("PV1.ADD", kBook);
}

void expect_one_visit(PackageVisit& v, const RunResult& r) {
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.caller << r.out;
    EXPECT_NE(r.caller.find(PELV_PROGRAM_NAME), std::string::npos) << r.caller;
    // The configuration beside the door was read: the time zone is set.
    EXPECT_EQ(r.caller.find("Unable to set TZ"), std::string::npos) << r.caller;
    EXPECT_EQ(read_left(v.tree.exec_dir(), "pelv1.src"),
              "setstr \"alpha@one.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_TRUE(left_exists(v.tree.exec_dir(), "pelv1.bin"));
    EXPECT_EQ(v.tree.door_file("PV1.ADD"), kBook);
}
