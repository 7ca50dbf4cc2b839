// The hot keys with the real screens behind them: Ctrl-U lists the nodes
// and Ctrl-P opens the node message dialog over whatever is being read,
// then the interrupted line comes back.
#include <gtest/gtest.h>

#include "tests/support/node_session.h"

namespace {

class HotKeyScreenTest : public NodeSessionTest {
public:
    void SetUp() override {
        NodeSessionTest::SetUp();
        use(2, 2);
        use(3, 3, 1);
        term.end_of_input_when_empty(false);
    }
};

const char kList[] = "\r\nNode  2: Bob Baker at main menu locally\r\nNode  3: Carol Cole reading messages locally\r\n";

TEST_F(HotKeyScreenTest, CtrlUWhileWaitingForAKey) {
    bputs("Your choice: ");
    out();
    term.keys("\x15x");
    EXPECT_EQ(getkey(0), 'x');
    EXPECT_EQ(out(), std::string("\r\n") + kList + "\r\nYour choice: ");
}

TEST_F(HotKeyScreenTest, CtrlUWhileTypingALine) {
    bputs("Address: ");
    term.keys("ab\x15" "c\r");
    char line[71] = "";
    EXPECT_EQ(getstr(line, 70, K_LINE), 3);
    EXPECT_STREQ(line, "abc");
    std::string shown = out();
    size_t list = shown.find(kList);
    ASSERT_NE(list, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(list + strlen(kList), 13), "\r\nAddress: ab") << "the typed part is back";
}

TEST_F(HotKeyScreenTest, CtrlPSendsFromInsideALineAndComesBack) {
    bputs("Address: ");
    term.keys("ab\x10" "3hello\r" "c\r");
    char line[71] = "";
    getstr(line, 70, K_LINE);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(node_msgs(3), "\a\1_\1w\1hNode  2: \1gBob Baker\1n\1g sent you a message:\r\n\1w\1h\0014hello\1n\r\n");
    std::string shown = out();
    size_t typed = shown.find("Message: hello");
    ASSERT_NE(typed, std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\nAddress: ab", typed), std::string::npos) << "the typed part is back: " << shown;
}

TEST_F(HotKeyScreenTest, InsideTheDialogCtrlPIsSwallowedAndCtrlUServed) {
    term.keys("\x10\x10\x15Q" "z");
    EXPECT_EQ(getkey(0), 'z');
    std::string shown = out();
    // The list once for the dialog, once for Ctrl-U at its prompt, after
    // which the prompt line is drawn again.
    const std::string prompt = "\r\nNumber of node to send message to, All, or Quit [3]: ";
    const std::string others = "\r\nNode  3: Carol Cole reading messages locally\r\n";
    EXPECT_EQ(shown, "\r\n" + others + prompt + "\r\n" + kList + "\r\n" +
                         prompt.substr(2) + "Q\r\n\r\n");
    EXPECT_EQ(term.pending(), 0u);
}

}  // namespace
