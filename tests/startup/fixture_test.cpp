// The shared test support's BBS tree and runner: what later tests rely on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/door_runner.h"

using bbsfix::BbsTree;
using bbsfix::CallerProfile;
using bbsfix::TreeOptions;

TEST(Fixture, DropFileHasEveryLineInItsPlace) {
    TreeOptions o;
    o.caller.xtrns = {"Game One", "Pelvane"};
    o.caller.user_number = 12;
    o.caller.mswtyp = 7;
    o.caller.node_misc = "8000";
    BbsTree t(o);
    auto lines = bbsfix::split_lines(BbsTree::read_file(t.dropfile_path()));
    ASSERT_EQ(lines.size(), 52u);   // 50 lines + 2 program names
    EXPECT_EQ(lines[0], "Test Caller");
    EXPECT_EQ(lines[4], t.ctrl_dir());
    EXPECT_EQ(lines[16], "12");
    EXPECT_EQ(lines[31], "2");
    EXPECT_EQ(lines[32], "Game One");
    // The program names push later lines down, so dropfile_line turns a fixed line number into the
    // actual one for this caller. It counts from 1, hence the - 1.
    EXPECT_EQ(lines[bbsfix::dropfile_line(o.caller, 43) - 1], "7");
    EXPECT_EQ(lines[bbsfix::dropfile_line(o.caller, 46) - 1], t.exec_dir());
    EXPECT_EQ(lines.back(), "8000");
}

// raw_lines is keyed by line number from 1, so key 9 appears at index 8. last_line cuts the file
// after ten lines.
TEST(Fixture, RawLinesAndCuts) {
    TreeOptions o;
    o.caller.raw_lines[9] = "garbage";
    o.caller.last_line = 10;
    o.caller.line_end = "\n";
    BbsTree t(o);
    // Twelve characters are the eleven of the name and the line end, so a CR before the LF would
    // show up here.
    EXPECT_EQ(BbsTree::read_file(t.dropfile_path()).substr(0, 12), "Test Caller\n");
    auto lines = bbsfix::split_lines(BbsTree::read_file(t.dropfile_path()));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[8], "garbage");
}

TEST(Fixture, NamesNodesAndCase) {
    for (bool up : {false, true}) {
        TreeOptions o;
        o.upper_case = up;
        o.name_len = 30;
        o.users = {"Ann", ""};
        BbsTree t(o);
        std::string names = BbsTree::read_file(t.names_path());
        // Two records of 30 + 2 bytes make 64. The first pads "Ann" with \x03 from byte 3 and has
        // CR LF at 30; the second starts at 32 and, with an empty name, is padding from its first
        // byte.
        ASSERT_EQ(names.size(), 64u);
        EXPECT_EQ(names.substr(0, 3), "Ann");
        EXPECT_EQ(names[3], '\x03');
        EXPECT_EQ(names.substr(30, 2), "\r\n");
        EXPECT_EQ(names[32], '\x03');
        // Four nodes of 15 bytes each.
        EXPECT_EQ(BbsTree::read_file(t.node_dab_path()).size(), 60u);
        t.set_node_status(3, 3, 8, 12);
        t.set_node_flags(3, 0x0804);
        bbsfix::NodeState s = t.node(3);
        EXPECT_EQ(s.status, 3);
        EXPECT_EQ(s.activity, 8);
        EXPECT_EQ(s.caller, 12);
        EXPECT_EQ(s.flags, 0x0804);
        std::string raw = BbsTree::read_file(t.node_dab_path());
        // Node 3 starts at 2 * 15 = 30 and its flags take bytes 7 and 8 of the record, low byte
        // first: 0x0804 is stored as 04 08.
        EXPECT_EQ(static_cast<unsigned char>(raw[30 + 7]), 0x04);   // little-endian flags
        EXPECT_EQ(static_cast<unsigned char>(raw[30 + 8]), 0x08);
        EXPECT_EQ(t.node_dab_path().find(up ? "CTRL/NODE.DAB" : "ctrl/node.dab") != std::string::npos, true);
        t.put_node_msg(3, "hi");
        EXPECT_EQ(BbsTree::read_file(t.node_msg_path(3)), "hi");
        EXPECT_NE(t.node_msg_path(3).find(up ? "MSGS/N003.MSG" : "msgs/n003.msg"), std::string::npos);
        EXPECT_NE(t.user_msg_path(7).find(up ? "MSGS/0007.MSG" : "msgs/0007.msg"), std::string::npos);
    }
}

TEST(Fixture, ConfigurationPathRule) {
    EXPECT_EQ(BbsTree::config_path_for("/bbs/xtrn/pelvane/pelvane"), "/bbs/xtrn/pelvane/pelvane.cfg");
    EXPECT_EQ(BbsTree::config_path_for("/bbs/DOORS/PELVANE.EXE"), "/bbs/DOORS/PELVANE.CFG");
    EXPECT_EQ(BbsTree::config_path_for("/bbs/x.y/pelvane"), "/bbs/x.y/pelvane.cfg");
}

TEST(Fixture, DoorIsInstalledAndRuns) {
    BbsTree t(built_tree_options());
    ASSERT_TRUE(BbsTree::exists(t.door_path()));
    RunSpec s;
    // With no arguments the door prints its usage and ends with code 1, which proves that the
    // installed program runs without depending on the rest of the tree.
    s.args = {};
    RunResult r = run_door(t, s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("The required command line parameters are:"), std::string::npos);
}

TEST(Runner, PiecesWaitForTheOutputTheyFollow) {
    BbsTree t(built_tree_options());
    // The key for the pause prompt goes in once the caller has seen the
    // notice about the new book; then input ends.
    RunSpec s;
    // The third field is the text to wait for. Sending the key no earlier than the notice ties it
    // to the pause prompt.
    s.pieces = {{"\r", 0, "Creating new Address Book file"}};
    RunResult r = run_door(t, s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(left_exists(t.door_dir(), "PV1.ADD")) << r.caller;

    // A piece that waits for caller output which never comes is held back
    // until the time limit; the program is then killed.
    RunSpec h;
    h.args = {"CONFIG"};
    h.set_sbbsnode = false;
    // Input stays open, so the editor cannot end by reaching end of input and only the time limit
    // stops it.
    h.leave_open = true;
    h.pieces = {{"QN", 0, "never shown"}};
    // This run always lasts until the limit, so a small value keeps the test short.
    h.timeout_ms = 300;
    r = run_door(t, h);
    EXPECT_TRUE(r.timed_out);
    // A killed program has no exit code of its own and is reported as -1.
    EXPECT_EQ(r.exit_code, -1);
}

TEST(Mkbbs, LaysOutARunnableTree) {
    // The process id keeps test runs going on at the same time out of each other's directories.
    std::string root = "/tmp/pv-mkbbs-" + std::to_string(getpid());
    RunSpec s;
    s.args = {root, "--node", "2", "--name-len", "30", "--user-number", "2", "--name", "Zed", "--upper"};
    RunResult r = run_program(bin_path("mkbbs"), s);
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_TRUE(BbsTree::exists(root + "/CTRL/NODE.DAB"));
    std::string names = BbsTree::read_file(root + "/DATA/USER/NAME.DAT");
    EXPECT_EQ(names.size(), 96u);   // three users, 32 bytes each
    // User 2's record starts at (2 - 1) * 32 = 32, so --name was stored under the number given by
    // --user-number.
    EXPECT_EQ(names.substr(32, 3), "Zed");
    auto lines = bbsfix::split_lines(BbsTree::read_file(root + "/NODE2/XTRN.DAT"));
    // Guards the index 16 used below.
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[0], "Zed");
    EXPECT_EQ(lines[7], "2");
    EXPECT_EQ(lines[16], "2");
    // --upper changes the directories and data files, but the program keeps its lower-case name.
    EXPECT_TRUE(BbsTree::exists(root + "/XTRN/PELVANE/pelvane"));
    EXPECT_NE(r.out.find("SBBSNODE=" + root + "/NODE2/"), std::string::npos);
    std::filesystem::remove_all(root);
}
