// The pelvadm tests' common ground: running the built pelvadm, a BBS tree
// with caller 12 (the fault tests' tree), a look at a whole tree's bytes,
// and real programs nobody here wrote (abook, a vCard parser).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/scratch_files.h"

// pelvadm with `args`, started in `cwd`.
inline RunResult adm(const std::vector<std::string>& args, const std::string& cwd,
                     std::map<std::string, std::optional<std::string>> env = {}) {
    RunSpec s;
    s.args = args;
    s.cwd = cwd;
    s.env = std::move(env);
    return run_program(bin_path("pelvadm"), s);
}

// Every file below dir with its size and a hash of its bytes: what
// "changes nothing" compares (the programs in the tree are large).
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> s;
    for (const std::string& name : tree(dir)) {
        std::string bytes = read_bytes(dir + "/" + name);
        s[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return s;
}

// The program's path when it is installed; "" when not.
std::string installed(const std::string& program);
// Runs argv (no shell) and gives its standard output; -1 on failure.
int run_tool(const std::vector<std::string>& argv, std::string& out);

#define NEED_TOOL(path_var, name)                                                        \
    const std::string path_var = installed(name);                                         \
    if (path_var.empty()) GTEST_SKIP() << name << " is not installed (scripts/install-deps.sh)"

// The fault tests' tree with caller 12's book, pelvadm run in its door
// directory.
struct AdmTree {
    bbsfix::BbsTree tree{fault_tree_options()};
    explicit AdmTree(const std::string& book) {
        tree.write_config(fault_config);
        tree.write_door_file("PV12.ADD", book);
    }
    std::string dir() const { return tree.door_dir(); }
    RunResult run(const std::vector<std::string>& args) const { return adm(args, dir()); }
    std::string file(const std::string& name) const { return tree.door_file(name); }
    bool has(const std::string& name) const { return exists(dir() + name); }
};
