// What the package tests share: where scripts/package.sh leaves the
// packages, unpacking them into a scratch folder, a look at an unpacked
// program's ELF header, and one visit of an unpacked door in a BBS tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/door_runner.h"

// dist/<name> of the source tree.
std::string dist_path(const std::string& name);
// The package's path, or "" when scripts/package.sh has not made it; the
// test is then skipped, or fails when PELV_REQUIRE_PACKAGES=1 (the test
// command makes the packages first and sets it).
std::string package_or_skip_reason(const std::string& name, std::string* reason);
bool packages_required();

// Runs a program by argument vector and returns its standard output; the
// exit status in *status.
std::string output_of(const std::vector<std::string>& argv, int* status);

struct ElfFacts {
    bool elf = false;
    int bits = 0;             // 32 or 64 (the ELF class)
    int machine = 0;          // 62 x86-64, 183 AArch64, 40 32-bit ARM
    uint32_t flags = 0;       // e_flags: on ARM the EABI version and float convention
    bool dynamic = false;     // asks for a program interpreter
};
ElfFacts elf_facts(const std::string& path);

// A tree for one visit: the tree's door is a copy of `door`, beside it a
// configuration with a time zone, and the caller's book with two entries.
struct PackageVisit {
    explicit PackageVisit(const std::string& door);
    bbsfix::BbsTree tree;
};
// The caller picks entry 1; the visit must end with exit code 0, the
// title line of this version, the module compiled and the book kept.
void expect_one_visit(PackageVisit& v, const RunResult& r);
extern const char kVisitKeys[];

// Declares `var` as the path of dist/<name>, or skips the test (fails it
// when the packages are required) when there is no such package.
#define PACKAGE_OR_SKIP(var, name)                            \
    std::string var;                                          \
    {                                                         \
        std::string why_;                                     \
        var = package_or_skip_reason(name, &why_);            \
        if (var.empty()) {                                    \
            if (packages_required()) FAIL() << why_;          \
            GTEST_SKIP() << why_;                             \
        }                                                     \
    }
