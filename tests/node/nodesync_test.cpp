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
    EXPECT_EQ(exit_code_of([] { nodesync(); }), 0);
    EXPECT_EQ(out(), "\r\nfor the user\r\nfor the node\r\n");
    EXPECT_EQ(user_msgs(2), "");
    EXPECT_EQ(node_msgs(2), "");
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

TEST_F(NodeSyncTest, NothingBeforeTheSession) {
    use(2, 2, 0, NF_INTERRUPT | NF_NODE_MSG);
    tree->put_node_msg(2, "node\r\n");
    ctrl_dir[0] = '\0';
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
