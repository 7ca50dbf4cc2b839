// Shared BBS files held by another real process for longer than the door's
// retries last: message files opened deny-all, NODE.DAB records locked,
// ADDRESS.DAT and the user name file in use.  The door gives the messages
// it is meant to give, loses nothing, and goes on (or, where it cannot
// start, ends with its message) instead of hanging.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bbs/lib/fixture.h"
#include "mylibs/bbsio.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"

namespace {

using bbsfix::BbsTree;
using bbsfix::NodeState;

const char kDenied[] = "\a\r\nNOPEN: ACCESS DENIED\r\n\a";
const char kNodeReadError[] = "\aError unlocking and reading NODE.DAB\r\n";

class Held : public ::testing::Test {
protected:
    BbsTree tree{fault_tree_options()};
    const std::string book = book_file({{"friend@node.example", "note"}});

    void SetUp() override {
        tree.write_config(fault_config);
        tree.write_door_file("PV12.ADD", book);
    }
    // The caller's own node, in use at the main menu, with these flags.
    void own_node(uint16_t flags) {
        NodeState s;
        s.status = 3;
        s.caller = 12;
        s.flags = flags;
        tree.set_node(1, s);
    }
    RunResult visit(const std::string& keys, std::vector<KeyPiece> pieces = {}) {
        RunSpec s;
        s.keys = keys;
        s.pieces = std::move(pieces);
        s.timeout_ms = 15000;
        return run_door(tree, s);
    }
    // The visit went on to its normal end: quit, script, book written.
    void expect_normal_end(const RunResult& r) {
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_EQ(tree.door_file("PV12.ADD"), book);
        EXPECT_NE(read_left(tree.exec_dir(), "pelv1.src").find("You chose not to send mail"), std::string::npos);
    }
};

TEST_F(Held, UserMessageFileInUseIsReadOnALaterVisit) {
    own_node(NF_USER_MSG);
    const std::string msg = "Bob says hello\r\n";
    tree.put_user_msg(12, msg);
    const std::string path = tree.user_msg_path(12);
    RunResult r;
    {
        auto bbs = Holder::whole_file(path, HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(bbs->held());
        r = visit("Q");
    }
    EXPECT_NE(r.caller.find(std::string(kDenied) + "\aError opening " + path + " for read/write access\r\n"),
              std::string::npos)
        << r.caller;
    EXPECT_EQ(r.caller.find(msg), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(path), msg);
    EXPECT_EQ(tree.node(1).flags, NF_USER_MSG) << "the flag stays, so the next look tries again";
    expect_normal_end(r);

    r = visit("Q");
    EXPECT_NE(r.caller.find(msg), std::string::npos) << r.caller;
    EXPECT_TRUE(BbsTree::exists(path));
    EXPECT_EQ(BbsTree::read_file(path), "");
    EXPECT_EQ(tree.node(1).flags, 0);
}

TEST_F(Held, NodeMessageFileInUseKeepsItsMessages) {
    own_node(NF_NODE_MSG);
    const std::string first = "Node 2: first message\r\n";
    tree.put_node_msg(1, first);
    const std::string path = tree.node_msg_path(1);
    RunResult r;
    {
        auto bbs = Holder::whole_file(path, HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(bbs->held());
        r = visit("Q");
    }
    EXPECT_NE(r.out.find("Couldn't open " + path + " for read/write\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.caller.find(kDenied), std::string::npos);
    EXPECT_EQ(r.caller.find(first), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(path), first);
    expect_normal_end(r);

    // The next message to arrive brings the one left waiting with it.
    const std::string second = "Node 3: second message\r\n";
    tree.put_node_msg(1, second);
    tree.set_node_flags(1, NF_NODE_MSG);
    r = visit("Q");
    EXPECT_NE(r.caller.find(first + second), std::string::npos) << r.caller;
    EXPECT_EQ(BbsTree::read_file(path), "");
}

TEST_F(Held, MessageToAFileInUseIsReportedAndNotFlagged) {
    tree.set_node_status(2, 3, 0, 1);
    const std::string path = tree.node_msg_path(2);
    const std::string earlier = "earlier\r\n";
    BbsTree::write_file(path, earlier);
    RunResult r;
    {
        auto other = Holder::whole_file(path, HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(other->held());
        r = visit("\x10" "2hello there\rQ");
    }
    EXPECT_NE(r.out.find("Couldn't open " + path + " for append\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.caller.find(kDenied), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(path), earlier);
    EXPECT_EQ(tree.node(2).flags & NF_NODE_MSG, 0);
    expect_normal_end(r);
}

TEST_F(Held, OwnNodeRecordLockedThroughTheVisit) {
    own_node(NF_USER_MSG);
    tree.put_user_msg(12, "waiting\r\n");
    const NodeState before = tree.node(1);
    RunResult r;
    {
        auto other = Holder::node_record(tree.node_dab_path(), 1);
        ASSERT_TRUE(other->held());
        r = visit("Q");
    }
    EXPECT_NE(r.caller.find(kNodeReadError), std::string::npos) << r.caller;
    EXPECT_EQ(r.caller.find("waiting"), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(tree.user_msg_path(12)), "waiting\r\n");
    NodeState after = tree.node(1);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.caller, before.caller);
    expect_normal_end(r);
}

TEST_F(Held, MessageToANodeWhoseRecordIsLocked) {
    tree.set_node_status(2, 3, 0, 1);
    tree.set_node_status(3, 3, 0, 2);
    const NodeState before = tree.node(2);
    RunResult r;
    {
        auto other = Holder::node_record(tree.node_dab_path(), 2);
        ASSERT_TRUE(other->held());
        // Its status cannot be read, so node 2 is not offered and not sent to.
        r = visit("\x10", {{"2", 0, "Number of node to send message to"}, {"Q", 0, "Node 2 is not in use."}});
    }
    EXPECT_FALSE(r.timed_out) << r.caller;
    EXPECT_NE(r.caller.find(kNodeReadError), std::string::npos) << r.caller;
    EXPECT_EQ(r.caller.find("Node  2: "), std::string::npos) << "node 2 listed from a record not read";
    EXPECT_NE(r.caller.find("Node  3: "), std::string::npos);
    EXPECT_FALSE(BbsTree::exists(tree.node_msg_path(2)));
    NodeState after = tree.node(2);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.flags, before.flags);
    expect_normal_end(r);
}

TEST_F(Held, AddressListInUseWhenANewBookIsMade) {
    tree.write_door_file("ADDRESS.DAT", "sysop@node.example\r\nThe sysop\r\n");
    std::filesystem::remove(tree.door_dir() + "PV12.ADD");
    RunResult r;
    {
        auto editor = Holder::whole_file(tree.door_dir() + "ADDRESS.DAT", HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(editor->held());
        r = visit("\rQ");
    }
    EXPECT_NE(r.caller.find(kDenied), std::string::npos) << r.caller;
    EXPECT_EQ(r.exit_code, 0);
    // Without the list the new book gets the built-in entries, as when
    // there is none; the list itself is untouched.
    std::string made = tree.door_file("PV12.ADD");
    EXPECT_EQ(made.compare(0, 13, "Test Caller\r\n"), 0) << made;
    EXPECT_NE(made.find("Author's Fidonet address\r\n"), std::string::npos) << made;
    EXPECT_EQ(tree.door_file("ADDRESS.DAT"), "sysop@node.example\r\nThe sysop\r\n");
}

TEST_F(Held, UserNameFileInUseAtStartUp) {
    RunResult r;
    {
        auto bbs = Holder::whole_file(tree.names_path(), HOST_RDWR, HOST_DENY_ALL);
        ASSERT_TRUE(bbs->held());
        r = visit("Q");
    }
    EXPECT_EQ(r.exit_code, 1);
    // The path as the door forms it from the data directory.
    EXPECT_NE(r.out.find("\r\n\aError opening " + tree.data_dir() + "USER/NAME.DAT\r\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(tree.door_file("PV12.ADD"), book);
    EXPECT_FALSE(left_exists(tree.exec_dir(), "pelv1.src"));
}

}  // namespace
