// Real doors on two machines in one shared tree: a message sent on one
// machine reaches the door on the other, and the book lock holds across
// them.
#include <string>
#include <vector>

#include "mylibs/bbsio.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/support/live_door.h"

namespace {

const char kMenu[] = "(B)eginning, (M)ore";
const char kPause[] = "[Hit a key] ";

TEST_F(OnTheBed, DoorOnAShownMessagesSentFromB) {
    auto tree = shared_tree("messages", 4);
    tree->write_door_file("PV1.ADD", "Caller 1\r\nzed@example.org\r\nZed\r\n");
    LiveDoor door(*tree);
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    const int kMessages = 8;
    std::vector<std::string> want;
    for (int i = 1; i <= kMessages; i++) {
        std::string text = "message " + std::to_string(i) + " from B";
        ASSERT_EQ(bbsnode_on('b', *tree, {"nodemsg", "1", text, "--from-node", "2", "--from", "Caller 2"}), 0);
        want.push_back(text + "\r\n");
    }
    // The flag B raised is what A's door sees at its next pass; the
    // messages fill more than a screen, so the caller answers the pauses
    // (the pause may fall between a message's two lines).
    door.type("B");
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    for (const std::string& m : want) {
        int seen;
        while ((seen = door.wait_for_any({m, kPause})) == 1) door.type(" ");
        ASSERT_EQ(seen, 0) << "not shown: " << m << "\n" << door.caller();
    }
    size_t headers = 0;
    for (size_t at = 0; (at = door.caller().find("\aNode  2: Caller 2 sent you a message:\r\n", at)) != std::string::npos; at++)
        headers++;
    EXPECT_EQ(headers, want.size());
    EXPECT_EQ(tree->node(1).flags, 0);
    EXPECT_EQ(bbsfix::BbsTree::read_file(tree->node_msg_path(1)), "");
    door.type("Q");
    EXPECT_EQ(door.finish(), 0);
}

TEST_F(OnTheBed, SameCallerOnAAndBRefused) {
    auto tree = shared_tree("booklock", 4);
    const std::string book = "Caller 1\r\nzed@example.org\r\nZed\r\n";
    tree->write_door_file("PV1.ADD", book);
    // Caller 1 also on node 2, whose door runs on machine B.
    bbsfix::CallerProfile p = tree->options().caller;
    p.node_num = 2;
    tree->write_dropfile_for(2, p);
    tree->set_node_status(2, 3, 8, 1);

    LiveDoor first(*tree);
    ASSERT_TRUE(first.wait_for(kMenu)) << first.caller();
    RunSpec s;
    s.keys = "\rAsecond@example.org\r\r\rQ";
    RunResult second = door_on('b', *tree, 2, s);
    EXPECT_EQ(second.exit_code, 0) << second.caller;
    EXPECT_NE(second.caller.find("\r\n\aYour address book is already open on node 1.\r\n"
                                 "Close it there, then try again.\r\n" +
                                 std::string(kPause)),
              std::string::npos)
        << second.caller;
    EXPECT_EQ(second.caller.find(kMenu), std::string::npos) << "machine B showed the book";
    EXPECT_EQ(tree->door_file("PV1.ADD"), book);

    // A's visit goes on and keeps what it adds; then B may have the book.
    first.type("Afirst@example.org\r\r\rQ");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_NE(tree->door_file("PV1.ADD").find("first@example.org"), std::string::npos);
    s.keys = "Q";
    RunResult later = door_on('b', *tree, 2, s);
    EXPECT_EQ(later.exit_code, 0);
    EXPECT_NE(later.caller.find(kMenu), std::string::npos) << later.caller;
}

}  // namespace
