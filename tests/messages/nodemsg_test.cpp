// The node message dialog: who may send, the node prompt and its default,
// the refusals, the one-node and all-nodes texts and who receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/node_session.h"

namespace {

// This caller is Bob Baker (user 2) on node 2 of 6.
const char kPromptHead[] = "\r\nNumber of node to send message to, All, or Quit [";

// The sender is a parameter because an anonymous caller appears under another name, while the node
// is always 2, where every test here sends from. `\0014` is control-A followed by the character 4:
// an octal escape takes up to three digits, so the shorter `\14` would be one different byte.
std::string one_node_text(const char* sender, const char* line) {
    return std::string("\a\1_\1w\1hNode  2: \1g") + sender + "\1n\1g sent you a message:\r\n\1w\1h\0014" + line +
           "\1n\r\n";
}
std::string all_nodes_text(const char* sender, const char* line) {
    return std::string("\a\1_\1w\1hNode  2: \1g") + sender + "\1n\1g sent all nodes a message:\r\n\1w\1h\0014" + line +
           "\1n\r\n";
}

class NodeMsgTest : public NodeSessionTest {
public:
    // The base class has to build the tree first, since use() writes node records into it. With
    // users on nodes 2 and 3 only, node 3 is the one possible target and so the default at the
    // prompt, unless a test adds more.
    void SetUp() override {
        NodeSessionTest::SetUp();
        use(2, 2);
        use(3, 3);
    }
    // Runs the dialog with these keys, which it must use up (unless
    // `left` are meant to stay unread); returns what it showed.
    std::string dialog(const std::string& keys, size_t left = 0) {
        term.keys(keys);
        term.end_of_input_when_empty(false);
        // The dialog runs inside exit_code_of so that a dialog which ended the program would show
        // up as an exit code; -1 means that it came back to its caller.
        int code = exit_code_of([] { nodemsg(); });
        EXPECT_EQ(code, -1) << "the dialog returns";
        // Counting the unread keys shows how far the dialog got. In `3hello\r` there are 7 keys,
        // so `left` = 7 means it refused before it read even the node number.
        EXPECT_EQ(term.pending(), left) << "keys read";
        while (term.pending()) host_key();
        return out();
    }
};

TEST_F(NodeMsgTest, RestrictionC) {
    // The C stands among other letters, so the refusal has to come from finding it anywhere in the
    // restrictions, not from comparing the whole field.
    copy_field(user_rest, "ABCD");
    EXPECT_EQ(dialog("3hello\r", 7), "You cannot send messages.\r\n");
    EXPECT_FALSE(exists(tree->node_msg_path(3)));
}

TEST_F(NodeMsgTest, NobodyElseOnline) {
    // Setting node 3 idle leaves only the caller's own node in use, and that one does not count as
    // somebody to write to.
    use(3, 0, 0, 0, ST_IDLE);
    EXPECT_EQ(dialog("3hello\r", 7), "\r\nNo other active nodes.\r\n");
}

TEST_F(NodeMsgTest, EnterTakesTheFirstListedNode) {
    // A second possible target makes the default a real choice: Enter has to take 3, the first
    // node listed, and leave node 5 without a message.
    use(5, 5, 1);
    std::string shown = dialog("\rhello there\r");
    EXPECT_EQ(shown.substr(0, 2), "\r\n");
    EXPECT_NE(shown.find("Node  3: Carol Cole at main menu locally\r\nNode  5: Eve Ellis reading messages locally\r\n"),
              std::string::npos);
    EXPECT_NE(shown.find(std::string(kPromptHead) + "3]: \r\nMessage: "), std::string::npos) << shown;
    EXPECT_EQ(node_msgs(3), one_node_text("Bob Baker", "hello there"));
    EXPECT_EQ(flags_of(3), NF_NODE_MSG);
    EXPECT_FALSE(exists(tree->node_msg_path(5)));
    EXPECT_EQ(lastnodemsg, 3);
}

TEST_F(NodeMsgTest, TypedNumberBecomesTheDefault) {
    use(5, 5);
    // With six nodes no second digit can follow the 5, so it is taken without Enter and `hi` is
    // already the message. The prompt still offers 3, because the default changes only after the
    // choice.
    EXPECT_NE(dialog("5hi\r").find(std::string(kPromptHead) + "3]: 5\r\nMessage: "), std::string::npos);
    EXPECT_EQ(node_msgs(5), one_node_text("Bob Baker", "hi"));
    EXPECT_EQ(lastnodemsg, 5);
    // Node 5 is in use, so the number remembered from the first dialog is offered although node 3
    // comes earlier in the list.
    EXPECT_NE(dialog("Q").find(std::string(kPromptHead) + "5]: Q\r\n"), std::string::npos);
}

TEST_F(NodeMsgTest, IdleNodeNumber) {
    // A caller picks idle node 5: refused, yet 5 becomes the default; the
    // next dialog offers 5 only if node 5 is in use by then.
    std::string shown = dialog("5");
    EXPECT_NE(shown.find(std::string(kPromptHead) + "3]: 5\r\n\r\nNode 5 is not in use.\r\n"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Message:"), std::string::npos);
    EXPECT_EQ(lastnodemsg, 5);
    EXPECT_FALSE(exists(tree->node_msg_path(5)));

    // The remembered 5 is still idle, so the prompt falls back to node 3. That fallback is stored
    // in lastnodemsg too, even though the caller only quits.
    EXPECT_NE(dialog("Q").find(std::string(kPromptHead) + "3]: "), std::string::npos);
    EXPECT_EQ(lastnodemsg, 3);

    // The previous dialog put lastnodemsg back to 3, so 5 has to be picked again before node 5
    // comes into use.
    dialog("5");
    use(5, 5);
    EXPECT_NE(dialog("Q").find(std::string(kPromptHead) + "5]: "), std::string::npos);
}

TEST_F(NodeMsgTest, OperatorMayWriteToANodeNotInUse) {
    // The same key 5 that is refused for an ordinary caller in IdleNodeNumber leads an operator on
    // to the message line. The text is stored in the node's file, but the idle record gets no
    // flag.
    as_sysop();
    std::string shown = dialog("5note\r");
    EXPECT_EQ(shown.find("not in use"), std::string::npos);
    EXPECT_EQ(node_msgs(5), one_node_text("Bob Baker", "note"));
    EXPECT_EQ(flags_of(5), 0) << "nobody there to flag";
}

TEST_F(NodeMsgTest, OwnNode) {
    // Being sysop lifts other refusals in these tests but not this one, so both runs expect the
    // same text and no message file.
    for (bool sysop : {false, true}) {
        SCOPED_TRACE(sysop);
        as_sysop(sysop);
        std::string shown = dialog("2");
        EXPECT_NE(shown.find("2\r\n\r\nThere's no need to send a message to yourself.\r\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Message:"), std::string::npos);
        EXPECT_FALSE(exists(tree->node_msg_path(2)));
    }
}

TEST_F(NodeMsgTest, NoPagingTarget) {
    struct Case {
        uint16_t flags;
        bool sysop;
        const char* refusal;  // nullptr: the message goes through
    } cases[] = {
        {NF_NO_PAGING, false, "\r\nDon't bug Carol Cole.\r\n"},
        {NF_NO_PAGING | NF_ANONYMOUS, false, "\r\nDon't bug UNKNOWN USER.\r\n"},
        {NF_NO_PAGING | NF_ANONYMOUS, true, nullptr},
        {NF_ANONYMOUS, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " sysop " << c.sysop);
        use(3, 3, 0, c.flags);
        as_sysop(c.sysop);
        // A refusal comes right after the node number, so those cases supply no message text; keys
        // left over would fail the count in dialog().
        std::string shown = dialog(c.refusal ? "3" : "3psst\r");
        if (c.refusal) {
            EXPECT_NE(shown.find(std::string("3\r\n") + c.refusal), std::string::npos) << shown;
            EXPECT_EQ(node_msgs(3), "");
        } else {
            EXPECT_NE(shown.find("Message: "), std::string::npos);
            EXPECT_EQ(node_msgs(3), one_node_text("Bob Baker", "psst"));
        }
        // The file is emptied so that the next case compares only its own message; the third and
        // fourth cases both deliver `psst` to node 3.
        bbsfix::BbsTree::write_file(tree->node_msg_path(3), "");
    }
}

TEST_F(NodeMsgTest, AnonymousSender) {
    // The flag is set on the sender's own node record here, not on the target's as in
    // NoPagingTarget, and it replaces the name inside the stored message.
    use(2, 2, 0, NF_ANONYMOUS);
    dialog("3boo\r");
    EXPECT_EQ(node_msgs(3), one_node_text("UNKNOWN USER", "boo"));
}

TEST_F(NodeMsgTest, AllNodes) {
    // Nodes 3, 4 and 5 in use, 4 takes no pages; node 6 quiet; node 1 idle.
    use(4, 4, 0, NF_NO_PAGING);
    use(5, 5);
    use(6, 6, 0, 0, ST_QUIET);
    struct Case {
        bool sysop;
        std::vector<int> reached;
    } cases[] = {{false, {3, 5}}, {true, {3, 4, 5, 6}}};
    // The ordinary caller skips node 4, which takes no pages, and quiet node 6; the sysop reaches
    // both. Neither reaches idle node 1 or the sending node 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysop);
        as_sysop(c.sysop);
        std::string shown = dialog("Ahello all\r");
        EXPECT_NE(shown.find("]: A\r\nMessage: "), std::string::npos) << shown;
        for (int n = 1; n <= 6; n++) {
            bool want = std::find(c.reached.begin(), c.reached.end(), n) != c.reached.end();
            EXPECT_EQ(node_msgs(n), want ? all_nodes_text("Bob Baker", "hello all") : "") << "node " << n;
            EXPECT_EQ((flags_of(n) & NF_NODE_MSG) != 0, want) << "node " << n;
            // Without this the first pass's text would still be in the files of nodes 3 and 5 when
            // the sysop's pass compares them. Node 2 is left out because nothing is ever sent to
            // it.
            if (n != 2) bbsfix::BbsTree::write_file(tree->node_msg_path(n), "");
            bbsfix::NodeState s = node(n);
            // Only the message flag is cleared, so node 4 keeps NF_NO_PAGING for the second pass.
            // A flag left set on node 3 would make that pass succeed without the dialog raising
            // it.
            s.flags &= static_cast<uint16_t>(~NF_NODE_MSG);
            set(n, s);
        }
    }
}

TEST_F(NodeMsgTest, EmptyLineSendsNothing) {
    // The keys reach the message line by a typed number, by All and by Enter for the default; the
    // last Enter of each is the empty line.
    for (const char* keys : {"3\r", "A\r", "\r\r"}) {
        SCOPED_TRACE(keys);
        std::string shown = dialog(keys);
        EXPECT_NE(shown.find("Message: "), std::string::npos);
        EXPECT_FALSE(exists(tree->node_msg_path(3)));
    }
}

TEST_F(NodeMsgTest, QuitAndCtrlCSendNothing) {
    for (const char* keys : {"Q", "q", "\x03"}) {
        SCOPED_TRACE(testing::PrintToString(keys));
        std::string shown = dialog(keys);
        EXPECT_EQ(shown.find("Message:"), std::string::npos) << shown;
        EXPECT_FALSE(exists(tree->node_msg_path(3)));
    }
}

TEST_F(NodeMsgTest, NumbersOutsideTheNodesAreNotTaken) {
    // Six nodes: a leading 0 and a 9 are ignored, 3 is taken at once.
    std::string shown = dialog("093x\r");
    EXPECT_NE(shown.find("]: 3\r\nMessage: "), std::string::npos) << shown;
    EXPECT_EQ(node_msgs(3), one_node_text("Bob Baker", "x"));

    // Twelve nodes: 1 then 5 (15) is ignored, Enter takes 1 (idle).
    bbsfix::TreeOptions o = node_tree_options(12);
    // The fixture's tree has six nodes, so it is taken down and a larger one built within the
    // test. The new tree has nobody online, which is why both use() calls are repeated.
    TearDown();
    SetUpTree(o);
    use(2, 2);
    use(3, 3);
    // With twelve nodes a 1 may still become 10, 11 or 12, so the dialog waits for more. 15 is
    // above 12, so the 5 is dropped and Enter confirms the 1.
    shown = dialog("15\r");
    EXPECT_NE(shown.find("]: 1\r\n\r\nNode 1 is not in use.\r\n"), std::string::npos) << shown;
}

// A terminal's answer and the keys of a VT-style terminal at the node
// prompt and in the message line pick no node and type nothing.
TEST_F(NodeMsgTest, TerminalSequencesPickNoNodeAndTypeNothing) {
    // The digits inside the sequences are the trap: a 6 that leaked from the terminal's answer or
    // from `\033[6~` would pick node 6, which exists. Of the sequences within the message line
    // nothing may stay either, leaving `hi!`.
    std::string shown = dialog("\033[?62;1;2;6;7;8;9;15;22c\033[6~3" "hi\033[?25h\033OP\033[24;80R!\r");
    EXPECT_NE(shown.find("]: 3\r\nMessage: "), std::string::npos) << shown;
    EXPECT_EQ(node_msgs(3), one_node_text("Bob Baker", "hi!"));
    EXPECT_FALSE(exists(tree->node_msg_path(6)));
}

TEST_F(NodeMsgTest, EmptyNodeFile) {
    bbsfix::BbsTree::write_file(tree->node_dab_path(), "");
    std::string shown = dialog("3hello\r", 7);
    std::string err = "\aError unlocking and reading NODE.DAB\r\n";
    std::string all_six;  // the list reads every node, its own included
    for (int i = 0; i < 6; i++) all_six += err;
    // Seven errors are expected in all: one before the blank line and six from the list, one for
    // each node. With no record readable nobody counts as active, so the dialog ends before
    // reading a key.
    EXPECT_EQ(shown, err + "\r\n" + all_six + "No other active nodes.\r\n");
    EXPECT_EQ(file(tree->node_dab_path()), "");
}

TEST_F(NodeMsgTest, NothingBeforeTheSession) {
    ctrl_dir[0] = '\0';
    // With ctrl_dir empty the dialog returns at once: nothing is shown, not even a refusal, and
    // all 7 keys stay unread.
    EXPECT_EQ(dialog("3hello\r", 7), "");
}

}  // namespace

namespace {

// Terminal keys and answers dripping in over a slow link at the node
// prompt and in the message line: none of their bytes picks a node or
// lands in the message.
TEST_F(NodeMsgTest, SequencesDrippingInPickAndTypeNothing) {
    const char* sequences[] = {"\033[2;1R", "\033[8;24;80t", "\033OP", "\033[3~", "\033[?62;1;2;6;7;8;9;15;22c"};
    for (int gap : {90, 100, 500}) {
        for (const char* s : sequences) {
            SCOPED_TRACE(std::string(s + 1) + ", a byte every " + std::to_string(gap) + " ms");
            bbsfix::BbsTree::write_file(tree->node_msg_path(3), "");
            const std::string keys = std::string(s) + "3" + s + "hi" + s + "\r";
            term.end_of_input_when_empty(false);
            for (unsigned char b : keys) term.key_after(gap, b);
            EXPECT_EQ(exit_code_of([] { nodemsg(); }), -1);
            EXPECT_EQ(term.pending(), 0u);
            out();
            EXPECT_EQ(node_msgs(3), one_node_text("Bob Baker", "hi"));
        }
    }
}

// A sequence that never ends, at the node prompt, with 8 seconds left.
TEST_F(NodeMsgTest, AnEndlessSequenceEndsAtTheTimeLimit) {
    starttime = static_cast<int32_t>(host_time());
    timeleft = 8;
    term.end_of_input_when_empty(false);
    term.keys("\033[");
    for (int k = 0; k < 3000; k++) term.key_after(100, '1');
    EXPECT_EQ(exit_code_of([] { nodemsg(); }), 0);
    EXPECT_NE(out().find("Time's up."), std::string::npos);
    EXPECT_LE(host_time() - starttime, 9);
    EXPECT_FALSE(exists(tree->node_msg_path(3)) && !node_msgs(3).empty());
}

}  // namespace
