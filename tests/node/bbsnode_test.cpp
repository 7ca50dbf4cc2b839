// The BBS stand-in's node tool, run as the built program on a tree.
#include <gtest/gtest.h>

#include "mylibs/nodeio.h"
#include "tests/support/door_runner.h"

namespace {

class BbsNodeTool : public ::testing::Test {
public:
    // The tree is built in the member's initializer, so each test starts with a fresh one. Four
    // nodes make a NODE.DAB of 60 bytes, and the door and Baja parts are left out.
    bbsfix::BbsTree tree{[] {
        bbsfix::TreeOptions o;
        o.nodes = 4;
        o.with_door = false;
        o.with_baja = false;
        return o;
    }()};

    // Puts the tree's root in front of the given arguments and runs the built program as a process
    // of its own, with ten seconds at most. Results are then checked in the tree's files, not only
    // in what the tool prints.
    RunResult run(std::vector<std::string> args) {
        RunSpec spec;
        spec.args = {"--bbs", tree.root()};
        spec.args.insert(spec.args.end(), args.begin(), args.end());
        spec.timeout_ms = 10000;
        return run_program(bin_path("bbsnode"), spec);
    }
    bbsfix::NodeState node(int n) { return tree.node(n); }
};

TEST_F(BbsNodeTool, HelpAndBadUsage) {
    RunSpec spec;
    // Help has to work without `--bbs`, so this goes round run(), which would add it.
    spec.args = {"--help"};
    RunResult help = run_program(bin_path("bbsnode"), spec);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("usage: bbsnode"), std::string::npos);
    EXPECT_NE(help.out.find("nodemsg NODE TEXT"), std::string::npos);

    spec.args = {"use", "1", "1"};
    EXPECT_EQ(run_program(bin_path("bbsnode"), spec).exit_code, 2) << "no tree named";
    // In order: no command, an unknown one, node numbers 0, 256 and `x`, a missing user, an
    // unknown flag name, a missing text, user 0, and an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {},  {"fly"}, {"use", "0", "1"}, {"use", "256", "1"}, {"use", "x", "1"}, {"use", "2"},
        {"use", "2", "1", "--flags", "loud"}, {"nodemsg", "2"}, {"usermsg", "0", "hi"}, {"use", "2", "1", "--activity"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(testing::PrintToString(args));
        RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.out.find("try bbsnode --help"), std::string::npos);
    }
    // Four idle records of 15 bytes are all zeros, so one byte written by any of the refused
    // commands would show here.
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.node_dab_path()), std::string(4 * 15, '\0')) << "nothing changed";
}

TEST_F(BbsNodeTool, MarksNodes) {
    ASSERT_EQ(run({"use", "3", "2", "--activity", "11", "--detail", "750", "--rate", "2400", "--flags",
                   "anonymous,nopaging"}).exit_code, 0);
    bbsfix::NodeState s = node(3);
    EXPECT_EQ(s.status, 3);
    EXPECT_EQ(s.caller, 2);
    EXPECT_EQ(s.activity, 11);
    EXPECT_EQ(s.detail, 750);
    EXPECT_EQ(s.rate, 2400);
    EXPECT_EQ(s.flags, NF_ANONYMOUS | NF_NO_PAGING);

    ASSERT_EQ(run({"interrupt", "3"}).exit_code, 0);
    // The interrupt is added to the flags already there, whereas `use` and `quiet` set the record
    // from their arguments.
    EXPECT_EQ(node(3).flags, NF_ANONYMOUS | NF_NO_PAGING | NF_INTERRUPT);
    EXPECT_EQ(node(3).activity, 11) << "the rest stays";

    // Flags may be given as a number as well as by name; 0x0810 is what `show` prints below as
    // `nopaging nodemsg`.
    ASSERT_EQ(run({"quiet", "4", "3", "--flags", "0x0810", "--errors", "2"}).exit_code, 0);
    EXPECT_EQ(node(4).status, 4);
    EXPECT_EQ(node(4).flags, 0x0810);
    EXPECT_EQ(node(4).errors, 2);

    ASSERT_EQ(run({"idle", "3"}).exit_code, 0);
    EXPECT_EQ(node(3).status, 0);
    EXPECT_EQ(node(3).flags, 0);
    EXPECT_EQ(node(3).caller, 0);

    // A node beyond the file grows it with idle records.
    ASSERT_EQ(run({"use", "6", "1"}).exit_code, 0);
    // The file had 4 records, so writing node 6 makes it 6 * 15 = 90 bytes, and node 5 in the gap
    // has to read as idle.
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.node_dab_path()).size(), 6u * 15);
    EXPECT_EQ(node(5).status, 0);
    EXPECT_EQ(node(6).status, 3);

    RunResult shown = run({"show"});
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_NE(shown.out.find("node   4: status 4 (quiet) activity 0 caller 3 (Third User) rate 0 flags 0x0810 "
                             "nopaging nodemsg detail 0 errors 2"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("node   6: status 3 (in use)"), std::string::npos);
}

TEST_F(BbsNodeTool, LeavesMessagesAndRaisesFlags) {
    // User 3 is on node 2 and, quietly, on node 4, so one user message has to flag two nodes; user
    // 1 on node 1 must stay unflagged.
    ASSERT_EQ(run({"use", "2", "3"}).exit_code, 0);
    ASSERT_EQ(run({"quiet", "4", "3"}).exit_code, 0);
    ASSERT_EQ(run({"use", "1", "1"}).exit_code, 0);

    // The tool receives a backslash and a digit here, not a control character. It turns `\1` into
    // control-A itself and adds the line end the text lacks.
    ASSERT_EQ(run({"usermsg", "3", "\\1hHi\\1n"}).exit_code, 0);
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.user_msg_path(3)), "\1hHi\1n\r\n");
    EXPECT_EQ(node(2).flags, NF_USER_MSG);
    EXPECT_EQ(node(4).flags, NF_USER_MSG);
    EXPECT_EQ(node(1).flags, 0) << "another user";

    ASSERT_EQ(run({"nodemsg", "2", "line\\r\\n"}).exit_code, 0);
    // This second message is added after the first, whose own `\r\n` was not doubled. With a
    // sending node and name the tool wraps the text in the same wording and color codes as the
    // node message dialog.
    ASSERT_EQ(run({"nodemsg", "2", "from three", "--from-node", "3", "--from", "Carol"}).exit_code, 0);
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.node_msg_path(2)),
              "line\r\n\a\1_\1w\1hNode  3: \1gCarol\1n\1g sent you a message:\r\n\1w\1h\0014from three\1n\r\n");
    EXPECT_EQ(node(2).flags, NF_USER_MSG | NF_NODE_MSG);

    // Hexadecimal 41 and 4a give A and J, and octal 101 gives A again.
    ASSERT_EQ(run({"nodemsg", "3", "\\x41\\x4a\\101"}).exit_code, 0);
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree.node_msg_path(3)), "AJA\r\n");
    EXPECT_EQ(node(3).flags, 0) << "node 3 is idle: the message waits unflagged";
}

TEST_F(BbsNodeTool, LockedRecordIsNotChanged) {
    ASSERT_EQ(run({"use", "2", "3"}).exit_code, 0);
    int h = host_open(tree.node_dab_path().c_str(), HOST_RDWR, HOST_DENY_NONE);
    ASSERT_GE(h, 0);
    // Node 2's record starts at (2 - 1) * 15 = 15 and is 15 bytes long, so exactly this record is
    // held while the tool tries to change it.
    ASSERT_EQ(host_lock(h, 15, 15), 0);
    RunResult r = run({"interrupt", "2"});
    // The lock is held until the tool has ended, and closing the file lets it go before node()
    // reads the record below.
    host_close(h);
    // A failure while working gives 1, apart from the 2 for bad usage.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("could not be locked"), std::string::npos);
    EXPECT_EQ(node(2).flags, 0);
}

}  // namespace
