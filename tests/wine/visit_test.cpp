// Whole visits of PELVANE.EXE under Wine in a tree laid out as on a
// Windows BBS: the book written back byte for byte, the script compiled by
// BAJA.EXE, every form of the hand-off, and the same visit giving the same
// bytes as the Linux build.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "tests/support/compiled_module.h"
#include "tests/wine/wine_fixture.h"

namespace {

using bbsfix::BbsTree;

// The last test expects these two files on disk as pelv3.src and pelv3.bin, so a lookup with these
// spellings has to ignore case.
const char kScriptOf[] = "PELV3.SRC";
const char kModuleOf[] = "PELV3.BIN";

// One tree per visit, filled with the configuration and the book before the door starts. The
// readers below look at the same tree afterwards, so they show what the visit left, and before
// run() the book is simply the text passed in.
struct WinVisit {
    explicit WinVisit(const std::string& book, const std::string& config = win_config,
                      const bbsfix::TreeOptions& options = win_visit_options())
        : tree(options), before(book) {
        tree.write_config(config);
        tree.write_door_file("PV12.ADD", book);
    }
    RunResult run(const std::string& keys, const std::vector<std::string>& args = {"EMAIL"},
                  std::vector<KeyPiece> pieces = {}) {
        RunSpec s;
        s.args = args;
        s.keys = keys;
        s.pieces = std::move(pieces);
        return run_wine_door(tree, s);
    }
    std::string book() const { return tree.door_file("PV12.ADD"); }
    std::string script() const { return read_left(tree.exec_dir(), kScriptOf); }
    // A module that was not found gives a default Module instead of dereferencing an empty result,
    // so a test has to check ok before it relies on the other fields.
    Module module() const {
        auto p = BbsTree::find_nocase(tree.exec_dir(), kModuleOf);
        return p ? read_module(*p) : Module();
    }
    BbsTree tree;
    std::string before;
};

const std::vector<std::pair<std::string, std::string>> two = {{"alpha@one.example", "first"},
                                                              {"charlie@three.example", "third"}};

// The road of one typical visit: A, an address and a note, N for no more,
// the new entry in its sorted place picked by its number.
TEST(WineVisit, TypicalVisitWritesTheBookAndCompilesTheScript) {
    NEED_WINE("pelvane.exe", "baja.exe");
    WinVisit v(book_text(two));
    RunResult r = v.run("Abravo@two.example\rsecond\rN2");
    ASSERT_EQ(r.exit_code, 0) << r.caller << r.out;
    EXPECT_FALSE(r.timed_out);
    // The 2 right after the prompt is the picked key echoed back, so this also shows that the
    // number was read at this prompt.
    EXPECT_NE(r.caller.find("Address (1)-(9), (O)ther, (H)elp or (Q)uit2\r\n"), std::string::npos) << r.caller;
    EXPECT_EQ(v.book(), book_text({{"alpha@one.example", "first"},
                                   {"bravo@two.example", "second"},
                                   {"charlie@three.example", "third"}}));
    // The script holds a backslash and an r, not a carriage return. BAJA.EXE turns the pair into
    // one real carriage return, which is why the module's text below ends in a plain \r.
    EXPECT_EQ(v.script(), "setstr \"bravo@two.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    Module m = v.module();
    EXPECT_TRUE(m.ok) << "BAJA.EXE left no module";
    EXPECT_EQ(m.command, "MAIL_SEND_NETMAIL");
    EXPECT_EQ(m.text, "bravo@two.example\r");
    EXPECT_EQ(r.out, "") << "nothing of the visit belongs on standard output";
}

TEST(WineVisit, EveryFormOfTheHandOff) {
    NEED_WINE("pelvane.exe", "baja.exe");
    const char kNoFiles[] = "This system can NOT send files to the internet.\r\nYou may send a message though.";
    const struct {
        const char* what;
        const char* address;
        const char* internet;   // InternetOption
        const char* mode;
        const char* setstr;     // "" for the Quit form
        const char* command;
        bool told_no_files;
    } cases[] = {
        {"Internet, plain", "friend@mail.example", "SUUCP", "EMAIL", "friend@mail.example", "MAIL_SEND_NETMAIL", false},
        {"Internet, plain, file", "friend@mail.example", "NONE", "FILE", "friend@mail.example", "MAIL_SEND_NETFILE",
         false},
        {"Internet via gateway", "friend@mail.example", "uucp@1:2/3", "EMAIL", "friend@mail.example @uucp@1:2/3",
         "MAIL_SEND_NETMAIL", false},
        {"Internet via gateway, file", "friend@mail.example", "uucp@1:2/3", "FILE",
         "friend@mail.example @uucp@1:2/3", "MAIL_SEND_NETMAIL", true},
        {"Fidonet", "Jo Ann@1:2/3", "uucp@1:2/3", "EMAIL", "Jo Ann@1:2/3", "MAIL_SEND_NETMAIL", false},
        {"Fidonet, file", "Jo Ann@1:2/3", "uucp@1:2/3", "file", "Jo Ann@1:2/3", "MAIL_SEND_NETFILE", false},
        {"QWK", "Sysop@MYBBS", "uucp@1:2/3", "EMAIL", "Sysop@MYBBS", "MAIL_SEND_NETMAIL", false},
        {"QWK, file", "Sysop@MYBBS", "SUUCP", "FILE", "Sysop@MYBBS", "MAIL_SEND_NETFILE", false},
        {"Quit", "", "SUUCP", "EMAIL", "", "print", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty setstr marks the Quit case and switches the book, the key pressed and the
        // expected script together. A new case that picks an entry therefore needs a setstr that
        // is not empty.
        const bool quit = *c.setstr == '\0';
        const std::string book = quit ? book_text(two) : book_text({{c.address, "the note"}});
        WinVisit v(book, std::string("InternetOption ") + c.internet + "\r\nTimeZone TZ=UTC0\r\n");
        std::vector<KeyPiece> pause;
        // Only the case with the notice needs another key to go on. Its carriage return is a piece
        // of its own, tied to the last words of the notice, so that text must stay in step with
        // kNoFiles.
        if (c.told_no_files) pause.push_back({"\r", 0, "You may send a message though."});
        RunResult r = v.run(quit ? "Q" : "1", {c.mode}, pause);
        ASSERT_EQ(r.exit_code, 0) << r.caller;
        // Picking an entry or quitting changes no entry, so the book must come back byte for byte.
        EXPECT_EQ(v.book(), book);
        const std::string expected =
            quit ? "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n"
                 : std::string("setstr \"") + c.setstr + "\\r\"\r\nungetstr \r\n" + c.command + "\r\n";
        EXPECT_EQ(v.script(), expected);
        // Comparing the two truth values checks both directions: the notice appears in the gateway
        // file case and in no other.
        EXPECT_EQ(r.caller.find(kNoFiles) != std::string::npos, c.told_no_files) << r.caller;
        Module m = v.module();
        EXPECT_TRUE(m.ok);
        EXPECT_EQ(m.command, c.command);
        // The Quit script is a print and has no setstr, so there is no address to compare in its
        // module.
        if (!quit) {
            EXPECT_EQ(m.text, std::string(c.setstr) + "\r");
        }
    }
}

// The page's date and time follow the configured time zone (set with
// _putenv and _tzset on Windows), not the machine's.
TEST(WineVisit, ClockShownInTheConfiguredZone) {
    NEED_WINE("pelvane.exe", "baja.exe");
    const struct {
        const char* tz;
        // The sign is the reverse of the one in the TZ string, where a positive number lies west
        // of UTC. EST5 gives -18000, JST-9 gives 32400, and NPT-5:45 gives 5 * 3600 + 45 * 60 =
        // 20700.
        long east_s;   // seconds east of UTC
    } cases[] = {{"TZ=UTC0", 0}, {"TZ=EST5", -5 * 3600}, {"TZ=JST-9", 9 * 3600}, {"TZ=NPT-5:45", 20700}};
    // The line as it reads at time t in the zone.
    auto line_at = [](time_t t, long east_s) {
        // Shifting the time and reading it as UTC keeps this side's own zone out of the expected
        // line. The date moves along with the clock: 00:30 UTC with EST5 reads 07:30PM on the day
        // before.
        time_t shifted = t + east_s;
        struct tm tm;
        gmtime_r(&shifted, &tm);
        char date[64], clock[16];
        std::strftime(date, sizeof date, "%A, %B %d, %Y", &tm);
        std::strftime(clock, sizeof clock, "%I:%M%p", &tm);
        return std::string("Todays date is ") + date + " and the local time is " + clock + ".\r\n";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        WinVisit v(book_text(two), std::string("InternetOption SUUCP\r\nTimeZone ") + c.tz + "\r\n");
        // The line shows whole minutes and the minute may turn while the door runs, so the times
        // on either side of the run are both accepted.
        time_t before = time(nullptr);
        RunResult r = v.run("Q");
        time_t after = time(nullptr);
        ASSERT_EQ(r.exit_code, 0) << r.caller;
        bool shown = r.caller.find(line_at(before, c.east_s)) != std::string::npos ||
                     r.caller.find(line_at(after, c.east_s)) != std::string::npos;
        EXPECT_TRUE(shown) << "expected " << line_at(before, c.east_s) << r.caller;
        EXPECT_EQ(r.caller.find("Unable to set TZ"), std::string::npos);
    }
}

// The clock line is the only part of a page that may differ between two
// runs a minute apart.
std::string without_clock(const std::string& caller) {
    // The class [^\r] stops at the end of the line, so the match cannot swallow the text after it.
    // The line is replaced and not removed, so a clock line missing from one side still shows as a
    // difference.
    static const std::regex clock_line("Todays date is [^\r]*\r\n");
    return std::regex_replace(caller, clock_line, "Todays date is <clock>\r\n");
}

TEST(WineVisit, SameVisitSameBytesOnLinuxAndWindows) {
    NEED_WINE("pelvane.exe", "baja.exe");
    // A visit that sends a message to node 2, shows a page, the help, an
    // added and an edited entry, a deletion and then picks an entry; ANSI
    // colours on.
    const std::string keys =
        "\x10" "2hello from node three\rH\rAnew@four.example\rfour\rNE1Yalpha@one.example\rfirst, edited\rD3Y2";
    // In the keys above, "\x10" is a literal of its own because a hex escape takes in every hex
    // digit after it, and the 2 that names the node would become part of it.
    const std::string book = book_text(two);
    const std::string config = "InternetOption uucp@1:2/3\r\nTimeZone TZ=UTC0\r\n";

    // The node, users and caller are repeated by hand because win_visit_options() also brings the
    // upper-case names, DOS paths and .exe programs, which the Linux tree must not have. A change
    // to the caller there has to be made here too.
    bbsfix::TreeOptions lo = built_tree_options();
    lo.node = 3;
    lo.users = win_visit_options().users;
    lo.caller.user_name = "Test Caller";
    lo.caller.user_number = 12;
    lo.caller.terminal = bbsfix::Terminal::Color;
    BbsTree linux_tree(lo);
    linux_tree.write_config(config);
    linux_tree.write_door_file("PV12.ADD", book);

    bbsfix::TreeOptions wo = win_visit_options();
    wo.caller.terminal = bbsfix::Terminal::Color;
    WinVisit win(book, config, wo);

    // Both trees get the same state for node 2 before either visit, so the flags compared at the
    // end start out equal.
    for (BbsTree* t : {&linux_tree, &win.tree}) t->set_node_status(2, 3, 0, 1);

    RunSpec s;
    s.keys = keys;
    RunResult on_linux = run_door(linux_tree, s);
    RunResult on_windows = run_wine_door(win.tree, s);
    ASSERT_EQ(on_linux.exit_code, 0) << on_linux.caller;
    ASSERT_EQ(on_windows.exit_code, 0) << on_windows.caller;
    EXPECT_EQ(without_clock(on_windows.caller), without_clock(on_linux.caller));
    EXPECT_NE(linux_tree.door_file("PV12.ADD"), book) << "the visit changed the book";
    EXPECT_EQ(win.book(), linux_tree.door_file("PV12.ADD"));
    const std::string linux_script = read_left(linux_tree.exec_dir(), "pelv3.src");
    // Two empty scripts would also compare equal, so this makes sure there is something to
    // compare.
    EXPECT_FALSE(linux_script.empty());
    EXPECT_EQ(win.script(), linux_script);
    EXPECT_EQ(read_left(win.tree.exec_dir(), kModuleOf), read_left(linux_tree.exec_dir(), "pelv3.bin"));
    // Files made in the BBS's folders get the same names on both.
    auto made = [](const std::string& dir) {
        // The compiler is left out because its name differs between the trees. What remains are
        // the files the visit made.
        std::vector<std::string> names;
        for (const std::string& n : names_in(dir))
            if (n != "baja" && n != "BAJA.EXE") names.push_back(n);
        return names;
    };
    // The fixed list pins the names themselves, and the comparison after it pins that both builds
    // agree. names_in() sorts, so the list must be in sorted order.
    EXPECT_EQ(made(win.tree.exec_dir()), (std::vector<std::string>{"pelv3.bin", "pelv3.src"}));
    EXPECT_EQ(made(win.tree.exec_dir()), made(linux_tree.exec_dir()));
    EXPECT_EQ(names_in(win.tree.msgs_dir()), std::vector<std::string>{"n002.msg"});
    EXPECT_EQ(names_in(win.tree.msgs_dir()), names_in(linux_tree.msgs_dir()));
    // The text is checked on the Linux side first, so the equality below cannot hold between two
    // messages that both lack it.
    const std::string message = BbsTree::read_file(linux_tree.node_msg_path(2));
    EXPECT_NE(message.find("hello from node three"), std::string::npos) << message;
    EXPECT_EQ(read_left(win.tree.msgs_dir(), "n002.msg"), message);
    EXPECT_EQ(win.tree.node(2).flags, linux_tree.node(2).flags);
}

}  // namespace
