// Runs a built program (normally the door) as a real child process in a BBS
// tree: environment with SBBSNODE, working directory = the door directory,
// keys on standard input through a pipe, every byte of descriptor 2 (the
// caller) and of standard output collected, a time limit.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"

// A piece of input: written after `delay_ms` of real time, and only once
// the caller output (descriptor 2) holds `after_output` when that is given.
struct KeyPiece {
    std::string bytes;
    int delay_ms = 0;
    std::string after_output;
};

struct RunSpec {
    std::vector<std::string> args = {"EMAIL"};   // argv[1..]
    std::string program;                         // default: the tree's door
    std::string cwd;                             // default: the door dir
    // SBBSNODE: the tree's node directory unless set here; nullopt in
    // `env` removes a variable, a value sets it.
    bool set_sbbsnode = true;
    std::map<std::string, std::optional<std::string>> env;
    std::string keys;                 // written at once
    std::vector<KeyPiece> pieces;     // then these, in order
    bool leave_open = false;          // keep standard input open to the end
    // Descriptors among 0, 1 and 2 the program is started without (really
    // closed, as a careless BBS or shell may start it); nothing written
    // there is collected.
    std::vector<int> closed_fds;
    int timeout_ms = 30000;
};

struct RunResult {
    int exit_code = -1;     // -1 when killed by a signal or the time limit
    int signal = 0;         // the signal that ended it, if any
    bool timed_out = false;
    std::string caller;     // every byte written to descriptor 2
    std::string out;        // every byte written to standard output
};

// Directory of the built programs.
std::string bin_dir();
std::string bin_path(const std::string& program);

// Runs `spec.program` (or the tree's door) in the tree.
RunResult run_door(const bbsfix::BbsTree& tree, const RunSpec& spec);
// Runs any program with the given arguments, environment changes and
// input; cwd empty = the current directory.
RunResult run_program(const std::string& program, const RunSpec& spec);

// A tree whose door and compiler are the ones just built.
bbsfix::TreeOptions built_tree_options();

// Files the run left, by name in any letter case; "" when absent.
std::string read_left(const std::string& dir, const std::string& name);
bool left_exists(const std::string& dir, const std::string& name);
