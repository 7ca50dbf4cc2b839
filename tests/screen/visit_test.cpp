// Whole visits with the real door in a BBS tree: keys on standard input,
// the caller's bytes from descriptor 2, and the files the visit leaves (the
// book rewritten, the script and its compiled module in the exec folder).
#include <gtest/gtest.h>

#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "mylibs/bbsio.h"
#include "tests/screen/expected_screen.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/door_runner.h"

namespace {

using bbsfix::BbsTree;
using bbsfix::Terminal;

// The tree of the typical visit: user 12 on node 3.
bbsfix::TreeOptions visit_options(Terminal terminal = Terminal::Plain) {
    bbsfix::TreeOptions o = built_tree_options();
    o.node = 3;
    o.users = {"Test Caller"};
    // The filler name takes slots 2 to 12, since slot 1 is already filled. Slot 12 is then
    // overwritten, because user number 12 sits at index 11.
    o.users.resize(12, "Someone Else");
    o.users[11] = "Test Caller";
    // The user number decides which book belongs to the caller: 12 goes with PV12.ADD, the file
    // the tests write and read back.
    o.caller.user_number = 12;
    o.caller.user_name = "Test Caller";
    o.caller.terminal = terminal;
    return o;
}

// The settings shared by the tests that do not look at configuration. TZ=UTC0 keeps the door's
// local time independent of the zone of the machine running the test.
const char config_text[] =
    "InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\nint_add bbs.example\r\nfido_add 1:234/5\r\n"
    "qwk_add PELVBBS\r\n";

// The book format is the owner's name on the first line, then an address line and a note line per
// entry, with CR LF ends. The same helper writes the starting book and builds the expected one, so
// the comparison covers the whole file, line ends included.
std::string book_file(const std::vector<ShownRow>& entries) {
    std::string s = "Test Caller\r\n";
    for (const ShownRow& e : entries) s += e.address + "\r\n" + e.note + "\r\n";
    return s;
}

// One tree with its configuration and book in place, ready to run. The constructor keeps the
// book's starting text in before, so a test can show that a visit left the file unchanged byte for
// byte.
struct Visit {
    explicit Visit(const std::vector<ShownRow>& entries, Terminal terminal = Terminal::Plain)
        : tree(visit_options(terminal)) {
        tree.write_config(config_text);
        before = book_file(entries);
        tree.write_door_file("PV12.ADD", before);
    }
    // The whole string of keys is handed over up front, so a test has to spell out the answer to
    // each prompt in the order the door asks.
    RunResult run(const std::string& keys) {
        RunSpec how;
        how.keys = keys;
        return run_door(tree, how);
    }
    std::string book() const { return tree.door_file("PV12.ADD"); }
    // The 3 in the file name is the node number from visit_options(). A visit on another node
    // would leave its files under another name.
    std::string script() const { return read_left(tree.exec_dir(), "pelv3.src"); }
    std::string module() const { return read_left(tree.exec_dir(), "pelv3.bin"); }

    BbsTree tree;
    std::string before;
};

// Gives two lower-case digits per byte, high half first: "b\r" becomes "620d". Going through
// unsigned char keeps bytes from 0x80 up from turning negative and indexing before the table.
std::string hex(const std::string& s) {
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

const std::vector<ShownRow> two = {{"alpha@one.example", "first"}, {"charlie@three.example", "third"}};

// The road of one typical visit: A, an address and a note, N, the new
// entry in its sorted place, its number.
TEST(Visit, TypicalVisitAddsAnEntryAndHandsItOver) {
    Visit v(two);
    // A opens the add prompt, the two Enters end the address and the note, N declines another
    // entry, and 2 picks row 2 of the redrawn list.
    RunResult r = v.run("Abravo@two.example\rsecond\rN2");
    ASSERT_EQ(r.exit_code, 0) << r.caller;

    auto pages = list_pages(r.caller);
    // One page before the add and one after it. Row 2 is charlie on the first and bravo on the
    // second, which is why key 2 hands over the new entry.
    ASSERT_EQ(pages.size(), 2u) << r.caller;
    EXPECT_EQ(addresses_of(pages[0])[1], "charlie@three.example");
    EXPECT_EQ(pages[1][1], (ShownRow{"bravo@two.example", "second"}));
    // The chosen key is echoed right behind the menu text, followed by a line end.
    EXPECT_NE(r.caller.find("Address (1)-(9), (O)ther, (H)elp or (Q)uit2\r\n"), std::string::npos);

    EXPECT_EQ(v.script(), "setstr \"bravo@two.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    const std::string module = v.module();
    EXPECT_NE(module.find("command MAIL_SEND_NETMAIL\n"), std::string::npos) << module;
    // The script spells the carriage return as a backslash and an r, while the module holds the
    // real byte, so the expected hex text ends in 0d.
    EXPECT_NE(module.find("text " + hex("bravo@two.example\r") + "\n"), std::string::npos) << module;
    EXPECT_EQ(v.book(), book_file({{"alpha@one.example", "first"},
                                   {"bravo@two.example", "second"},
                                   {"charlie@three.example", "third"}}));
}

TEST(Visit, FileModeHandsOverWithTheFileCommand) {
    Visit v(two);
    RunSpec how;
    // The argument changes just the last script line, to MAIL_SEND_NETFILE. The address is handed
    // over in the same way as for mail.
    how.args = {"file"};
    how.keys = "1";
    RunResult r = run_door(v.tree, how);
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(v.script(), "setstr \"alpha@one.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETFILE\r\n");
    EXPECT_EQ(v.book(), v.before);
}

// ---- the first page byte for byte; only the date and time come from the
// clock, so they are taken from the output and checked by their pattern.

// Colour sequences may stand between the words and the values.
#define SEQ "(?:\x1b\\[[0-9;]*m)*"
// Group 1 is the date and group 2 the time, both without colour sequences, so one pattern serves
// the plain and the colour page. The hour has two digits from 01 to 12, so 00:15AM or 9:05AM would
// not match.
const std::regex date_line(
    "Todays date is " SEQ
    "((?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), "
    "(?:January|February|March|April|May|June|July|August|September|October|November|December) "
    "[0-3][0-9], [0-9]{4}) " SEQ "and the local time is " SEQ "((?:0[1-9]|1[0-2]):[0-5][0-9](?:AM|PM))" SEQ
    "\\.\r\n");
#undef SEQ

struct Clock {
    std::string date, time;
};

// Returns two empty strings when the line is missing or malformed. The callers assert on the date
// before they build the expected page from it.
Clock clock_shown(const std::string& caller) {
    std::smatch m;
    if (!std::regex_search(caller, m, date_line)) return {};
    return {m[1].str(), m[2].str()};
}

TEST(Visit, FirstPageWithoutAnsiByteForByte) {
    Visit v(two);
    RunResult r = v.run("Q");
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    Clock c = clock_shown(r.caller);
    ASSERT_FALSE(c.date.empty()) << r.caller;
    ExpectedScreen e(false);
    // The clock values taken from the output go back into the expected page, so the comparison can
    // be exact without fixing the time of the run.
    e.page(c.date, c.time, two).key_echo('Q');
    EXPECT_EQ(r.caller, e.str());
    // Quitting is a completed visit and still leaves a script, one that prints a message. A visit
    // that is cut off leaves none.
    EXPECT_EQ(v.script(), "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n");
}

TEST(Visit, FirstPageForAnAnsiColourCallerByteForByte) {
    Visit v(two, Terminal::Color);
    RunResult r = v.run("Q");
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    Clock c = clock_shown(r.caller);
    ASSERT_FALSE(c.date.empty()) << r.caller;
    ExpectedScreen e(true);
    e.page(c.date, c.time, two).key_echo('Q');
    // Start-up sets the normal attribute first.
    EXPECT_EQ(r.caller, "\033[0m" + e.str());
}

// ---- paging and editing through the real program, with the book file
// written back at the end

std::vector<ShownRow> boxes(int n) {
    // Entry i gets the address box(i) and the note n followed by i, so a wrong pairing of address
    // and note shows up in the book comparison.
    std::vector<ShownRow> v;
    for (int i = 1; i <= n; i++) v.push_back({box(i), "n" + std::to_string(i)});
    return v;
}

// Fills the list up to the nine rows of a page with the word shown in unused rows. Two addresses
// give those two and seven times Empty.
std::vector<std::string> page_of(std::vector<std::string> addresses) {
    addresses.resize(9, "Empty");
    return addresses;
}

// One visit per case. The drawings list holds a page for each time the list is drawn, in order,
// and book_after is the expected book on disk after the door has ended.
struct E2eCase {
    const char* name;
    int entries;
    std::string keys;
    std::vector<std::vector<std::string>> drawings;
    std::string script_address;   // in the setstr line; "" for Quit
    std::vector<ShownRow> book_after;
};

// GoogleTest finds this by the type's namespace and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const E2eCase& c, std::ostream* os) { *os << c.name; }

class VisitPaging : public ::testing::TestWithParam<E2eCase> {};

TEST_P(VisitPaging, DrawingsScriptAndBookFile) {
    const E2eCase& c = GetParam();
    Visit v(boxes(c.entries));
    RunResult r = v.run(c.keys);
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    // The lists are compared whole, so a missing or an extra redraw fails the case just as a wrong
    // address does.
    std::vector<std::vector<std::string>> shown;
    for (const ShownPage& p : list_pages(r.caller)) shown.push_back(addresses_of(p));
    EXPECT_EQ(shown, c.drawings) << r.caller;
    // Quit is recognised by how the script begins; its full text is checked in
    // FirstPageWithoutAnsiByteForByte.
    if (c.script_address.empty())
        EXPECT_EQ(v.script().rfind("print ", 0), 0u) << v.script();
    else
        EXPECT_EQ(v.script(), "setstr \"" + c.script_address + "\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_EQ(v.book(), book_file(c.book_after));
}

// The number counts from 1, like the keys on the screen, and must name an existing entry:
// without(boxes(3), 1) leaves 2 and 3.
std::vector<ShownRow> without(std::vector<ShownRow> v, int number) {
    v.erase(v.begin() + (number - 1));
    return v;
}

// Here the position counts from 0, and a position equal to the size appends, as in with(boxes(2),
// 2, ...).
std::vector<ShownRow> with(std::vector<ShownRow> v, size_t at, ShownRow row) {
    v.insert(v.begin() + static_cast<long>(at), row);
    return v;
}

const E2eCase e2e_cases[] = {
    {"EmptyBook", 0, "M\rQ", {rows({}), rows({}), rows({})}, "", {}},
    {"ExactlyNineEntries", 9, "MQ", {range(1, 9), range(1, 9)}, "", boxes(9)},
    {"TenEntriesMoreAndMoreAgain", 10, "MMQ", {range(1, 9), rows({10}), range(1, 9)}, "", boxes(10)},
    {"PageOfThreeWithKeySeven", 3, "7", {range(1, 3)}, box(3), boxes(3)},
    {"EnterAtTheDeletePrompt", 3, "D\rYQ", {range(1, 3), rows({2, 3})}, "", without(boxes(3), 1)},
    {"EditTheOnlyEntryOfTheLastPage", 10, "ME1Yaaa@first.example\rmoved\rQ",
     {range(1, 9), rows({10}),
      page_of({"aaa@first.example", box(1), box(2), box(3), box(4), box(5), box(6), box(7), box(8)})},
     "",
     with(boxes(9), 0, {"aaa@first.example", "moved"})},
    {"EditDuplicatingAnotherEntryLeavesOneFewer", 3, "E1Y" + box(2) + "\rdup\r Q",
     {range(1, 3), rows({2, 3})}, "", without(boxes(3), 1)},
    {"BlankNoteIsStoredAsNone", 2, "Abox05@node.example\r  \rNQ", {range(1, 2), page_of({box(1), box(2), box(5)})}, "",
     with(boxes(2), 2, {box(5), "None"})},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Screen, VisitPaging, ::testing::ValuesIn(e2e_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- help lines with the real configuration reader

struct HelpConfigCase {
    // The present texts are mostly whole lines, to pin the exact address, while the absent ones
    // are fragments that must not turn up anywhere in the caller's output.
    const char* name;
    std::string config;
    std::string real_name;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

void PrintTo(const HelpConfigCase& c, std::ostream* os) { *os << c.name; }

class VisitHelp : public ::testing::TestWithParam<HelpConfigCase> {};

TEST_P(VisitHelp, OwnAddressLines) {
    const HelpConfigCase& c = GetParam();
    bbsfix::TreeOptions o = visit_options();
    o.caller.real_name = c.real_name;
    BbsTree tree(o);
    tree.write_config(c.config);
    tree.write_door_file("PV12.ADD", book_file(two));
    RunSpec how;
    // H opens the help screen, the blank answers its key prompt, and Q leaves from the list.
    how.keys = "H Q";
    RunResult r = run_door(tree, how);
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    for (const std::string& line : c.present) EXPECT_NE(r.caller.find(line), std::string::npos) << line;
    for (const std::string& text : c.absent) EXPECT_EQ(r.caller.find(text), std::string::npos) << text;
}

// With RealNames FALSE the Internet line joins the words of the real name with dots, and a run of
// blanks gives one dot: "John Q  Public" becomes John.Q.Public. The Fidonet line keeps both
// blanks. The QWK line shows the user name even then. With RealNames TRUE no part of the real name
// may appear.
const HelpConfigCase help_config_cases[] = {
    {"InternetNoneHidesTheInternetLines",
     "TimeZone TZ=UTC0\r\nint_add NONE\r\nfido_add 1:234/5\r\nqwk_add PELVBBS\r\nRealNames FALSE\r\n", "John Q  Public",
     {"Your Fidonet address    : John Q  Public@1:234/5\r\n", "Your QWK NetMail address: Test Caller@PELVBBS\r\n"},
     {"Your Internet address", "Internet - Example"}},
    {"RealNamesOffSplitsTheRealName",
     "TimeZone TZ=UTC0\r\nint_add bbs.example\r\nfido_add 1:234/5\r\nqwk_add PELVBBS\r\nRealNames FALSE\r\n", "John Q  Public",
     {"Your Internet address   : John.Q.Public@bbs.example\r\n",
      "Your Fidonet address    : John Q  Public@1:234/5\r\n"},
     {}},
    {"RealNamesOnUsesTheUserName", "TimeZone TZ=UTC0\r\nint_add bbs.example\r\nfido_add 1:234/5\r\nRealNames TRUE\r\n", "John Q  Public",
     {"Your Internet address   : Test.Caller@bbs.example\r\n", "Your Fidonet address    : Test Caller@1:234/5\r\n"},
     {"John"}},
};

INSTANTIATE_TEST_SUITE_P(Screen, VisitHelp, ::testing::ValuesIn(help_config_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// The add screen under the same configuration shows no Internet example.
TEST(Visit, InternetNoneHidesTheAddScreenExample) {
    BbsTree tree(visit_options());
    // Written in lower case here and in capitals in the help cases, so both spellings have to
    // switch the Internet lines off.
    tree.write_config("TimeZone TZ=UTC0\r\nint_add none\r\n");
    tree.write_door_file("PV12.ADD", book_file(two));
    RunSpec how;
    how.keys = "A\rQ";
    RunResult r = run_door(tree, how);
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(r.caller.find("Internet - Example"), std::string::npos);
    EXPECT_NE(r.caller.find("Fidonet  - Example Address: Firstname Lastname@Zone:Net/Node\r\n"), std::string::npos);
}

// ---- a visit that ends inside a read hands nothing over and keeps the book

TEST(Visit, InputEndingInTheAddLoopKeepsTheBook) {
    Visit v(two);
    // The module the last caller on this node left must not be run for
    // this one, who handed nothing over.
    BbsTree::write_file(v.tree.exec_dir() + "pelv3.bin", "the last caller's module");
    // The first entry is complete and Y asks for another; the keys then end at the second note.
    // Even the finished entry must not reach the book.
    RunResult r = v.run("Anew@node.example\rits note\rYsecond@node.example\r");
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_FALSE(left_exists(v.tree.exec_dir(), "pelv3.src"));
    EXPECT_FALSE(left_exists(v.tree.exec_dir(), "pelv3.bin"));
    EXPECT_EQ(v.book(), v.before);
}

// The caller's time runs out while the door waits for the note.
TEST(Visit, TimeRunningOutInTheAddLoopKeepsTheBook) {
    bbsfix::TreeOptions o = visit_options();
    o.caller.timeleft = 1;
    BbsTree tree(o);
    tree.write_config(config_text);
    const std::string before = book_file(two);
    tree.write_door_file("PV12.ADD", before);
    RunSpec how;
    how.keys = "Anew@node.example\r";
    // With the input held open, the visit cannot end because the keys ran out, so the ending has
    // to come from the caller's time.
    how.leave_open = true;
    RunResult r = run_door(tree, how);
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    // Shows that the door ended by itself and was not stopped by the runner's own limit.
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.caller.find("Time's up."), std::string::npos) << r.caller;
    EXPECT_FALSE(left_exists(tree.exec_dir(), "pelv3.src"));
    EXPECT_EQ(tree.door_file("PV12.ADD"), before);
}

// The BBS tells the node's door to end: the visit ends at the first look
// at the node record, with nothing handed over and the book untouched.
TEST(Visit, NodeInterruptEndsTheVisitWithoutWriteBack) {
    Visit v(two);
    // The flag is set before the door starts, so the first look at the node record already finds
    // it and the waiting keys are not acted on.
    v.tree.set_node_flags(3, NF_INTERRUPT);
    RunSpec how;
    how.keys = "Azed@z.example\rnote\rN1";
    RunResult r = run_door(v.tree, how);
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    // The missing add prompt shows that A was not carried out, which an unchanged book alone would
    // not prove.
    EXPECT_EQ(r.caller.find("Please enter the new address"), std::string::npos);
    EXPECT_FALSE(left_exists(v.tree.exec_dir(), "pelv3.src"));
    EXPECT_EQ(v.book(), v.before);
}

// Another node's message is shown before the command key is read.
TEST(Visit, NodeMessageIsShownBeforeTheCommandKey) {
    Visit v(two);
    v.tree.put_node_msg(3, "\1n\1gHello from node 1\r\n");
    v.tree.set_node_flags(3, NF_NODE_MSG);
    RunResult r = v.run("Q");
    ASSERT_EQ(r.exit_code, 0) << r.caller;
    size_t menu = r.caller.find("(H)elp or (Q)uit");
    size_t msg = r.caller.find("Hello from node 1");
    ASSERT_NE(msg, std::string::npos) << r.caller;
    EXPECT_LT(menu, msg);
    // The echo is searched for from the menu onwards, which gives the order menu, message, echoed
    // key.
    EXPECT_LT(msg, r.caller.find("Q\r\n", menu));
}

}  // namespace
