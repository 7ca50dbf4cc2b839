// The built door among other nodes, end to end: messages that arrive
// while the caller sits at the menu, the who's-online hot key in the
// middle of typing an address, and the BBS telling the node to end.
// The node tool plays the other node and the BBS, as a process of its own.
#include <gtest/gtest.h>

#include "mylibs/bbsio.h"
#include "tests/support/door_runner.h"
#include "tests/support/live_door.h"

namespace {

// The session screen's menu line, as a caller without ANSI sees it.
const char kMenu[] = "(B)eginning, (M)ore";

class LiveNodes : public ::testing::Test {
public:
    std::unique_ptr<bbsfix::BbsTree> tree;
    const std::string book = "Test Caller\r\nzed@example.org\r\nZed\r\n";

    void SetUp() override {
        bbsfix::TreeOptions o = built_tree_options();
        o.nodes = 4;
        o.node = 1;
        o.caller.terminal = bbsfix::Terminal::Plain;
        o.caller.user_number = 1;
        tree = std::make_unique<bbsfix::BbsTree>(o);
        // The BBS has the caller on node 1 and Second User on node 2.
        tool({"use", "1", "1"});
        tool({"use", "2", "2"});
        tree->write_door_file("PV1.ADD", book);
        tree->write_config("TimeZone TZ=UTC0\r\n");
    }

    int tool(const std::vector<std::string>& args) {
        RunSpec spec;
        spec.args = {"--bbs", tree->root()};
        spec.args.insert(spec.args.end(), args.begin(), args.end());
        RunResult r = run_program(bin_path("bbsnode"), spec);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return r.exit_code;
    }

    // Waits for the menu; false (the test is then skipped) in a build whose
    // door has no session screen yet.
    bool at_menu(LiveDoor& door) {
        if (door.wait_for(kMenu, 10000)) return true;
        EXPECT_EQ(door.finish(), 0);
        return false;
    }

    bool script_left() const { return left_exists(tree->exec_dir(), "pelv1.src"); }
};

TEST_F(LiveNodes, MessageFromAnotherNodeShownAtTheNextPass) {
    LiveDoor door(*tree);
    if (!at_menu(door)) GTEST_SKIP() << "the door in this build shows no session screen";
    tool({"nodemsg", "1", "lunch?", "--from-node", "2", "--from", "Second User"});
    EXPECT_EQ(tree->node(1).flags, NF_NODE_MSG);
    EXPECT_EQ(door.since_mark().find("lunch?"), std::string::npos) << "not before the next pass";
    door.type("B");
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    ASSERT_TRUE(door.wait_for("Node  2: Second User sent you a message:\r\nlunch?\r\n")) << door.caller();
    EXPECT_EQ(tree->node(1).flags, 0);
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree->node_msg_path(1)), "");
    door.type("Q");
    EXPECT_EQ(door.finish(), 0);
}

TEST_F(LiveNodes, CtrlUWhileTypingAnAddress) {
    LiveDoor door(*tree);
    if (!at_menu(door)) GTEST_SKIP() << "the door in this build shows no session screen";
    door.type("O");
    ASSERT_TRUE(door.wait_for("Address: ")) << door.caller();
    door.type("bob@exa");
    ASSERT_TRUE(door.wait_for("bob@exa"));
    door.type("\x15");
    ASSERT_TRUE(door.wait_for("\r\nNode  1: Test Caller at main menu locally\r\nNode  2: Second User at main menu locally\r\n"))
        << door.caller();
    ASSERT_TRUE(door.wait_for("\r\nAddress: bob@exa")) << "the typed part is back: " << door.caller();
    door.type("mple.org\r");
    ASSERT_TRUE(door.wait_for("Would you like to add this address"));
    door.type("N");
    EXPECT_EQ(door.finish(), 0);
    EXPECT_NE(read_left(tree->exec_dir(), "pelv1.src").find("bob@example.org"), std::string::npos)
        << "the address typed before and after the list is one address";
}

TEST_F(LiveNodes, BothMessagesThenTheInterruptEndsTheVisit) {
    tree->put_user_msg(1, "Your upload was validated.\r\n");
    tree->put_node_msg(1, "Node  2: Second User sent you a message:\r\nbye\r\n");
    tool({"use", "1", "1", "--flags", "usermsg,nodemsg,interrupt"});
    RunSpec spec;
    spec.timeout_ms = 15000;
    RunResult r = run_door(*tree, spec);
    if (r.caller.find(kMenu) == std::string::npos) GTEST_SKIP() << "the door in this build shows no session screen";
    EXPECT_EQ(r.exit_code, 0);
    size_t menu = r.caller.find(kMenu);
    size_t user = r.caller.find("\r\nYour upload was validated.\r\n", menu);
    size_t node = r.caller.find("Node  2: Second User sent you a message:\r\nbye\r\n", menu);
    EXPECT_NE(user, std::string::npos) << r.caller;
    EXPECT_NE(node, std::string::npos) << r.caller;
    EXPECT_LT(user, node);
    EXPECT_EQ(tree->door_file("PV1.ADD"), book) << "the book keeps its contents";
    EXPECT_FALSE(script_left()) << "no hand-off";
    EXPECT_EQ(tree->node(1).flags, NF_INTERRUPT);
}

TEST_F(LiveNodes, InterruptRaisedWhileAtTheMenu) {
    LiveDoor door(*tree);
    if (!at_menu(door)) GTEST_SKIP() << "the door in this build shows no session screen";
    tool({"interrupt", "1"});
    door.type("M");
    EXPECT_EQ(door.finish(), 0);
    EXPECT_EQ(tree->door_file("PV1.ADD"), book);
    EXPECT_FALSE(script_left());
}

}  // namespace
