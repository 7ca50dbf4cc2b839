// rundoor: starts a door in this terminal the way the BBS would, for the
// demo, for a sysop's trial and for tests that look at the screen.
//
//   rundoor NODE_DIR DOOR_DIR PROGRAM [ARGUMENT...]      rundoor --help
//
// The door runs in DOOR_DIR with SBBSNODE=NODE_DIR, its keys from here,
// what it writes for the caller (standard error) shown here; the result is
// its exit code.  How, per system: runner_posix.cpp, runner_windows.cpp.
#include <cstdio>
#include <cstring>

#include "bbs/rundoor/runner.h"

namespace {

const char kUsage[] =
    "usage: rundoor NODE_DIR DOOR_DIR PROGRAM [ARGUMENT...]\n"
    "Starts PROGRAM (the door) in this terminal the way the BBS would: in\n"
    "DOOR_DIR, with SBBSNODE=NODE_DIR, its keys from this terminal (raw mode\n"
    "for the run), and what it writes for the caller (standard error) shown\n"
    "here, code page 437 frames and all (in UTF-8 on a POSIX terminal, in\n"
    "code page 437 in a Windows console).  The result is the door's exit\n"
    "code.  A PROGRAM named without a directory is DOOR_DIR's, or else one\n"
    "found along PATH (qemu-aarch64-static ./pelvane EMAIL, say).\n"
    "  example: rundoor /tmp/bbs/node1/ /tmp/bbs/xtrn/pelvane/ ./pelvane EMAIL\n"
    "  Windows: rundoor C:\\bbs\\NODE1\\ C:\\bbs\\XTRN\\PELVANE\\ PELVANE.EXE EMAIL\n"
    "  -h, --help   this text\n";

bool asks_for_help(int argc, char** argv) {
    return argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 4) {
        fputs(kUsage, stderr);
        return 2;
    }
    return rundoor_run(argv[1], argv[2], argv + 3);
}
