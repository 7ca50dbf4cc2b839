// The Windows programs under Wine in BBS trees written the Windows way:
// where the cross-built programs and Wine are, one Wine prefix with one
// persistent wineserver for every run, trees with upper-case names and
// "Z:\..." directories in the drop file, and the door runner's calls with
// the program started through Wine.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/live_door.h"

// Where the Windows build leaves its programs, and one of them.
std::string win_bin_dir();
std::string win_bin(const std::string& exe);

// "" when Wine and every named program are there and the prefix is ready;
// else why not.  Prepares the prefix and starts the server the first time.
std::string wine_missing(const std::vector<std::string>& exes);
// Set (PELV_REQUIRE_WINE=1) when a missing Wine or program is a failure.
bool wine_required();

// Skips the test (or fails it, when Wine is required) unless Wine and the
// named programs are there.
#define NEED_WINE(...)                                                  \
    do {                                                                \
        std::string why_missing_ = wine_missing({__VA_ARGS__});         \
        if (!why_missing_.empty()) {                                    \
            if (wine_required()) FAIL() << why_missing_;                \
            GTEST_SKIP() << why_missing_;                               \
        }                                                               \
    } while (0)

// A tree as copied from a DOS installation onto a Windows BBS: upper-case
// names, PELVANE.EXE and BAJA.EXE from the Windows build, and the drop
// file's directories as "Z:\...\" paths.
bbsfix::TreeOptions win_tree_options();

// The path a Windows program is given for a file of the tree.
inline std::string dos(const std::string& posix_path) { return bbsfix::BbsTree::dos_path(posix_path); }

// Environment changes that make a run use the shared prefix, quietly.
void add_wine_env(RunSpec& spec);
// Runs a Windows program (its path on this side) under Wine with
// spec.args; spec.program is ignored.
RunResult run_wine(const std::string& exe, const RunSpec& spec);
// Runs the tree's door (or spec.program, a path of this side) under Wine
// in the door directory, SBBSNODE the node directory as Windows names it.
RunResult run_wine_door(const bbsfix::BbsTree& tree, const RunSpec& spec);

// The Wine loader and the argument vector that starts `exe` with `args`.
std::vector<std::string> wine_argv(const std::string& exe, const std::vector<std::string>& args);

// A book file: the owner's name line, then each address and its note.
std::string book_text(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& owner = "Test Caller");

// The caller of these tests: user 12, "Test Caller", on node 3 of four, a
// terminal without ANSI, in a Windows tree (win_tree_options).
bbsfix::TreeOptions win_visit_options();
// The configuration most visits use: no gateway, a fixed time zone.
extern const char win_config[];

// A Windows program running under Wine while the test acts around it
// (its standard error is what LiveDoor calls the caller's output).
std::unique_ptr<LiveDoor> start_wine(const std::string& exe, const std::vector<std::string>& args,
                                     const std::string& cwd,
                                     std::map<std::string, std::optional<std::string>> env = {});
// The tree's door, started as the BBS would.
std::unique_ptr<LiveDoor> start_wine_door(const bbsfix::BbsTree& tree, const std::vector<std::string>& args = {"EMAIL"});

// Another Windows process holding a file (holdfile.exe) until release()
// or until the object goes.
class WinHolder {
public:
    // share: none, read, readwrite or all; read_only: opened for reading.
    static std::unique_ptr<WinHolder> file(const std::string& path, const std::string& share,
                                           bool read_only = false);
    static std::unique_ptr<WinHolder> record(const std::string& node_dab, int node);
    bool held() const { return held_; }
    void release();
    ~WinHolder() { release(); }

private:
    explicit WinHolder(const std::vector<std::string>& args);
    std::unique_ptr<LiveDoor> proc_;
    bool held_ = false;
};

// Copies a program of the Windows build into the tree (a test's stand-in
// in the place of BAJA.EXE or of the door).
void install_win_program(const std::string& exe, const std::string& to);

// Processes whose command line names the tree (a program started in it,
// or on one of its files): what is left running.
std::vector<std::string> processes_naming(const bbsfix::BbsTree& tree);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& dir);
// What a visit leaves in the door's folder: the program, its configuration,
// the lock file of the callers' books and the book; no temporary.
extern const std::vector<std::string> kDoorDirAfterVisit;
