// A BBS that connects only the door's standard output to the caller: the
// caller's screen is the door's standard error, so the caller sees
// nothing; started through a shell that joins standard error to standard
// output, as the guide tells, the whole visit reaches the caller.
#include <gtest/gtest.h>

#include "pelvane/version.h"
#include "tests/support/door_runner.h"

namespace {

struct StdoutOnly {
    StdoutOnly() : tree(built_tree_options()) {
        tree.write_config("InternetOption NONE\r\nTimeZone TZ=UTC0\r\n");
        tree.write_door_file("PV1.ADD", "Test Caller\r\nalpha@one.example\r\nfirst\r\n");
    }
    RunResult run(const std::string& command) {
        RunSpec how;
        how.program = "/bin/sh";
        how.args = {"-c", command};
        how.keys = "1";
        return run_door(tree, how);
    }
    bbsfix::BbsTree tree;
};

TEST(StdoutOnlyBbs, TheDoorAloneShowsTheCallerNothingThere) {
    StdoutOnly bbs;
    RunResult r = bbs.run("exec ./pelvane EMAIL");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.caller.find(PELV_PROGRAM_NAME), std::string::npos);
}

TEST(StdoutOnlyBbs, StartedThroughTheShellTheVisitReachesStandardOutput) {
    StdoutOnly bbs;
    RunResult r = bbs.run("exec ./pelvane EMAIL 2>&1");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.caller, "");
    EXPECT_NE(r.out.find(PELV_PROGRAM_NAME), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Address"), std::string::npos);
    // The visit went to its end: the pick was handed over.
    EXPECT_EQ(read_left(bbs.tree.exec_dir(), "pelv1.src"),
              "setstr \"alpha@one.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
}

}  // namespace
