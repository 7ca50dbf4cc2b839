// nodesync: the own node's flags shown and acted on, in their order, from
// the screen's call and from the attribute code S.
#include <gtest/gtest.h>

#include "tests/support/node_session.h"

namespace {

using NodeSyncTest = NodeSessionTest;

TEST_F(NodeSyncTest, BothMessagesThenTheEnd) {
    use(2, 2, 0, NF_USER_MSG | NF_NODE_MSG | NF_INTERRUPT);
    tree->put_user_msg(2, "for the user\r\n");
    tree->put_node_msg(2, "for the node\r\n");
    // The exit code 0 means that nodesync ended the program for the interrupt. Both messages still
    // have to appear first, or the caller would never see them.
    EXPECT_EQ(exit_code_of([] { nodesync(); }), 0);
    EXPECT_EQ(out(), "\r\nfor the user\r\nfor the node\r\n");
    EXPECT_EQ(user_msgs(2), "");
    EXPECT_EQ(node_msgs(2), "");
    // Showing a message clears its flag and empties its file, but the interrupt flag stays set
    // after the exit.
    EXPECT_EQ(flags_of(2), NF_INTERRUPT);
}

TEST_F(NodeSyncTest, EachFlagAlone) {
    struct Case {
        uint16_t flags;
        int exit_code;
        const char* shown;
        uint16_t flags_after;
    } cases[] = {
        {0, -1, "", 0},
        {NF_USER_MSG, -1, "user\r\n", 0},
        {NF_NODE_MSG, -1, "node\r\n", 0},
        {NF_INTERRUPT, 0, "", NF_INTERRUPT},
        {NF_NO_PAGING | NF_ANONYMOUS, -1, "", NF_NO_PAGING | NF_ANONYMOUS},
    };
    // After the visit's first look (see below), only the flags count.
    use(2, 2, 1, 0);
    nodesync();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        use(2, 2, 1, c.flags);
        bbsfix::BbsTree::write_file(tree->user_msg_path(2), "user\r\n");
        bbsfix::BbsTree::write_file(tree->node_msg_path(2), "node\r\n");
        EXPECT_EQ(exit_code_of([] { nodesync(); }), c.exit_code);
        EXPECT_EQ(out(), c.shown);
        EXPECT_EQ(flags_of(2), c.flags_after);
    }
}

// A sender whose flag write failed, or a reader whose take failed after
// its flag went down, leaves messages unflagged: the visit's first look
// takes them all the same, once, and only from a record it could read.
TEST_F(NodeSyncTest, FirstLookOfAVisitTakesMessagesWhoseFlagIsDown) {
    struct Case {
        bool user_file, node_file, record_readable;
        const char* shown;
    } cases[] = {
        {true, true, true, "user\r\nnode\r\n"},
        {true, false, true, "user\r\n"},
        {false, true, true, "node\r\n"},
        {true, true, false, "\aError unlocking and reading NODE.DAB\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user_file << c.node_file << c.record_readable);
        messages_visit_reset();
        use(2, 2, 1, NF_NO_PAGING);
        bbsfix::BbsTree::write_file(tree->user_msg_path(2), c.user_file ? "user\r\n" : "");
        bbsfix::BbsTree::write_file(tree->node_msg_path(2), c.node_file ? "node\r\n" : "");
        if (!c.record_readable) lock_elsewhere(2);
        nodesync();
        if (!c.record_readable) unlock_elsewhere(2);
        EXPECT_EQ(out(), c.shown);
        EXPECT_EQ(flags_of(2), NF_NO_PAGING);
        if (!c.record_readable) {
            EXPECT_EQ(user_msgs(2) + node_msgs(2), "user\r\nnode\r\n");
            nodesync();   // the first look that reads the record
            EXPECT_EQ(out(), "user\r\nnode\r\n");
        }
        EXPECT_EQ(user_msgs(2) + node_msgs(2), "");
        // Later looks go by the flags alone.
        bbsfix::BbsTree::write_file(tree->node_msg_path(2), "later\r\n");
        nodesync();
        EXPECT_EQ(out(), "");
        EXPECT_EQ(node_msgs(2), "later\r\n");
    }
}

TEST_F(NodeSyncTest, NothingBeforeTheSession) {
    use(2, 2, 0, NF_INTERRUPT | NF_NODE_MSG);
    tree->put_node_msg(2, "node\r\n");
    ctrl_dir[0] = '\0';
    // Even the interrupt flag has no effect while ctrl_dir is empty, and the message stays in its
    // file.
    EXPECT_EQ(exit_code_of([] { nodesync(); }), -1);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(node_msgs(2), "node\r\n");
}

TEST_F(NodeSyncTest, AttributeCodeS) {
    use(2, 2, 1, NF_NODE_MSG);
    tree->put_node_msg(2, "Node  3: Carol Cole sent you a message:\r\n");
    bputs("menu\1S> ");
    // A message that comes mid-line starts on a line of its own.
    EXPECT_EQ(out(), "menu\r\nNode  3: Carol Cole sent you a message:\r\n> ");
}

}  // namespace
