// The visit as a person sees it: the door runs through rundoor (code page
// 437 shown as UTF-8) in a real terminal emulator, tmux at 80 x 25, and the
// test reads the screen cells after each command.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/live_door.h"
#include "tests/support/tmux_screen.h"

namespace {

using bbsfix::BbsTree;

TEST(Tmux, VisitLooksRightInATerminal) {
    const std::string tmux = find_in_path("tmux");
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux): the on-screen check is skipped";

    bbsfix::TreeOptions o = built_tree_options();
    o.node = 3;
    bbsfix::seat_caller(o, 12);
    o.caller.terminal = bbsfix::Terminal::Color;
    BbsTree tree(o);
    tree.write_config("InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\nint_add bbs.example\r\n");
    tree.write_door_file("PV12.ADD", "Test Caller\r\nalpha@one.example\r\nfirst\r\nsysop@1:234/5\r\nthe sysop\r\n");

    Tmux t(tmux);
    const std::string rc = tree.root() + "door-exit-code";
    ASSERT_TRUE(t.start(bin_path("rundoor") + " " + tree.node_dir() + " " + tree.door_dir() + " " + tree.door_path() +
                        " EMAIL; echo $? > " + rc + "; exec sleep 600"));

    // The first page: title, date line, the frame with nine rows, the menu.
    ASSERT_TRUE(t.wait_for("Help or Quit")) << t.screen();
    std::vector<std::string> lines = lines_of(t.screen());
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[0], std::string(28, ' ') + "Pelvane 2.23");
    EXPECT_EQ(lines[1].rfind("Todays date is ", 0), 0u) << lines[1];
    expect_page_frame(lines, 3);
    EXPECT_NE(lines[6].find("alpha@one.example"), std::string::npos);
    EXPECT_NE(lines[7].find("Note: the sysop"), std::string::npos);
    EXPECT_EQ(lines[16], "Beginning, More, Add, Delete, Edit, Address 1-9, Other, Help or Quit");

    // Add: the formats screen from the top, then the blue input bar.
    t.type("A");
    ASSERT_TRUE(t.wait_for("Add:")) << t.screen();
    lines = lines_of(t.screen());
    EXPECT_EQ(lines.at(2), "This system supports the following e-mail formats:");
    t.type("bravo@two.example");
    ASSERT_TRUE(t.wait_for("Add: bravo@two.example")) << t.screen();
    const std::string coloured = t.screen(true);
    size_t add = coloured.find("Add:");
    ASSERT_NE(add, std::string::npos);
    const std::string add_line = coloured.substr(add, coloured.find('\n', add) - add);
    EXPECT_NE(add_line.find("44m"), std::string::npos) << "blue background behind the typed address: " << add_line;

    t.enter();
    ASSERT_TRUE(t.wait_for("Note:")) << t.screen();
    t.type("friend");
    t.enter();
    ASSERT_TRUE(t.wait_for("(y/N) ?")) << t.screen();
    t.type("N");

    // The first page again, the new entry in its sorted place (row 2).
    ASSERT_TRUE(t.wait_for("bravo@two.example         ║ Note: friend")) << t.screen();
    lines = lines_of(t.screen());
    EXPECT_EQ(lines[0], std::string(28, ' ') + "Pelvane 2.23");
    expect_page_frame(lines, 3);
    EXPECT_NE(lines[7].find("bravo@two.example"), std::string::npos) << lines[7];

    // Help, and back to the list.
    t.type("H");
    ASSERT_TRUE(t.wait_for("[Hit a key]")) << t.screen();
    lines = lines_of(t.screen());
    EXPECT_EQ(lines[0], std::string(22, ' ') + "Pelvane 2.23 Help Screen");
    EXPECT_NE(t.screen().find("Your Internet address   : Test.Caller@bbs.example"), std::string::npos);
    t.type(" ");
    ASSERT_TRUE(t.wait_for("Help or Quit")) << t.screen();

    // Its number hands the address over; the door ends with code 0.
    t.type("2");
    for (int i = 0; i < 200 && BbsTree::read_file(rc).empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(BbsTree::read_file(rc), "0\n");
    EXPECT_EQ(read_left(tree.exec_dir(), "pelv3.src"),
              "setstr \"bravo@two.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_NE(tree.door_file("PV12.ADD").find("bravo@two.example\r\nfriend\r\n"), std::string::npos);
}

// The same caller comes in on node 4 while a visit on node 3 holds the
// book: the caller reads where it is open, in the info colour, hits a key
// and is back at the BBS; the book is the first visit's.
TEST(Tmux, BookOpenOnAnotherNodeLooksRightInATerminal) {
    const std::string tmux = find_in_path("tmux");
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux): the on-screen check is skipped";

    bbsfix::TreeOptions o = built_tree_options();
    o.nodes = 4;
    o.node = 3;
    bbsfix::seat_caller(o, 12);
    o.caller.terminal = bbsfix::Terminal::Color;
    BbsTree tree(o);
    tree.write_config("TimeZone TZ=UTC0\r\n");
    const std::string book = "Test Caller\r\nalpha@one.example\r\nfirst\r\n";
    tree.write_door_file("PV12.ADD", book);
    bbsfix::CallerProfile p = o.caller;
    p.node_num = 4;
    tree.write_dropfile_for(4, p);
    tree.set_node_status(3, 3, 8, 12);
    tree.set_node_status(4, 3, 8, 12);

    LiveDoor first(tree);
    ASSERT_TRUE(first.wait_for("eginning, ")) << first.caller();   // the menu line

    Tmux t(tmux);
    const std::string rc = tree.root() + "door-exit-code";
    ASSERT_TRUE(t.start(bin_path("rundoor") + " " + tree.node_dir_for(4) + " " + tree.door_dir() + " " +
                        tree.door_path() + " EMAIL; echo $? > " + rc + "; exec sleep 600"));
    ASSERT_TRUE(t.wait_for("[Hit a key]")) << t.screen();
    const std::vector<std::string> lines = lines_of(t.screen());
    size_t at = 0;
    while (at < lines.size() && lines[at].find("already open") == std::string::npos) at++;
    ASSERT_LT(at + 2, lines.size()) << t.screen();
    EXPECT_EQ(lines[at], "Your address book is already open on node 3.");
    EXPECT_EQ(lines[at + 1], "Close it there, then try again.");
    EXPECT_EQ(lines[at + 2].rfind("[Hit a key]", 0), 0u) << lines[at + 2];
    const std::string coloured = t.screen(true);
    const size_t told = coloured.find("Your address book");
    ASSERT_NE(told, std::string::npos);
    const size_t line_start = coloured.rfind('\n', told) + 1;
    EXPECT_NE(coloured.substr(line_start, told - line_start).find("36m"), std::string::npos)
        << "cyan, the info colour: " << coloured.substr(line_start, told - line_start + 20);
    EXPECT_EQ(t.screen().find("Help or Quit"), std::string::npos) << "no page of the book on node 4";

    t.type(" ");
    for (int i = 0; i < 200 && BbsTree::read_file(rc).empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(BbsTree::read_file(rc), "0\n");
    EXPECT_FALSE(left_exists(tree.exec_dir(), "pelv4.src"));

    first.type("Q");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(tree.door_file("PV12.ADD"), book);
}

}  // namespace
