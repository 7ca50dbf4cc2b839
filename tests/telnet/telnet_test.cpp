// A caller as today's callers come in: the door on node 3 of a sample BBS
// behind a real telnet server (inetutils' telnetd, started as inetd starts
// it, on a connection to a port of 127.0.0.1 the system picked for this
// run), reached with the real telnet client in a real terminal (tmux),
// through the suite's own code page 437 terminal (cp437_term/: Debian 12's
// luit package cannot be installed beside x11-utils, whose older luit has
// no code page 437).  The test reads the terminal's cells: every
// screen starts on row 1 with the frame in its cells, Backspace sends DEL,
// the cursor and function keys send VT sequences, a terminal's answer
// arrives where a key would, and the caller may hang up at any prompt.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/tmux_screen.h"

namespace {

using bbsfix::BbsTree;

const char kTelnetd[] = "/usr/sbin/telnetd";

std::string missing_tools() {
    std::string missing;
    if (access(kTelnetd, X_OK) != 0) missing += " telnetd (inetutils-telnetd)";
    for (const char* tool : {"telnet", "tmux"})
        if (find_in_path(tool).empty()) missing += std::string(" ") + tool;
    return missing;
}

std::string sh_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool wait_until(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Processes whose working directory is `dir` (the door runs in its own).
std::vector<int> processes_in(const std::string& dir) {
    std::vector<int> found;
    char want[PATH_MAX];
    if (!realpath(dir.c_str(), want)) return found;
    DIR* d = opendir("/proc");
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        int pid = atoi(e->d_name);
        if (pid <= 0) continue;
        char cwd[PATH_MAX];
        std::string link = std::string("/proc/") + e->d_name + "/cwd";
        ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
        if (n <= 0) continue;
        cwd[n] = 0;
        if (std::string(cwd) == want) found.push_back(pid);
    }
    closedir(d);
    return found;
}

// The BBS's telnet service for one call: a listening socket on a port of
// 127.0.0.1 chosen by the system, and for the connection that comes in,
// telnetd with the connection as its standard input, output and error (as
// inetd starts it), running `program` instead of a login.
class TelnetService {
public:
    explicit TelnetService(std::string program) : program_(std::move(program)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~TelnetService() {
        if (listener_ >= 0) close(listener_);
        if (server_ > 0 && !finished()) {
            kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
        }
    }
    int port() const { return port_; }

    // Takes the caller's connection (waiting at most 10 s) and starts
    // telnetd on it.
    bool serve() {
        pollfd p = {listener_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return false;
        int conn = accept(listener_, nullptr, nullptr);
        if (conn < 0) return false;
        server_ = fork();
        if (server_ == 0) {
            for (int fd = 0; fd < 3; fd++) dup2(conn, fd);
            for (int fd = 3; fd < 1024; fd++) close(fd);
            execl(kTelnetd, "telnetd", "-h", "-E", program_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(conn);
        return server_ > 0;
    }
    // True once telnetd has ended (after the caller left).
    bool finished() {
        if (server_ <= 0) return true;
        if (waitpid(server_, nullptr, WNOHANG) == server_) server_ = 0;
        return server_ <= 0;
    }

private:
    std::string program_;
    int listener_ = -1;
    int port_ = 0;
    pid_t server_ = 0;
};

// A caller with ten entries in the book (two pages), an ANSI colour
// terminal, on node 3; the door started by telnetd through a wrapper that
// sets the node directory and keeps the exit code.
class TelnetCall : public ::testing::Test {
protected:
    long timeleft = 3600;   // the caller's time, seconds
    std::unique_ptr<BbsTree> tree;
    std::string book, rc;
    std::unique_ptr<TelnetService> service;
    std::unique_ptr<Tmux> term;

    void SetUp() override {
        std::string missing = missing_tools();
        if (!missing.empty()) {
            if (std::getenv("PELV_REQUIRE_TELNET")) FAIL() << "missing:" << missing;
            GTEST_SKIP() << "missing:" << missing << " (scripts/install-deps.sh installs them)";
        }
        bbsfix::TreeOptions o = built_tree_options();
        o.node = 3;
        bbsfix::seat_caller(o, 12);
        o.caller.terminal = bbsfix::Terminal::Color;
        o.caller.timeleft = timeleft;
        tree = std::make_unique<BbsTree>(o);
        tree->write_config("InternetOption SUUCP\r\nTimeZone TZ=UTC0\r\nint_add bbs.example\r\n");
        book = "Test Caller\r\n";
        for (int i = 1; i <= 10; i++) {
            std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            book += "x" + n + "@host.example\r\nnote " + n + "\r\n";
        }
        tree->write_door_file("PV12.ADD", book);
        rc = tree->root() + "door-exit-code";
        const std::string wrapper = tree->root() + "telnet-door";
        // The wrapper stands in for the BBS: it outlives a hang-up (which
        // ends the door) to keep the exit code, and after the door the call
        // goes on until the caller presses Enter or hangs up.
        BbsTree::write_file(wrapper, "#!/bin/sh\ntrap '' HUP\ncd " + sh_quoted(tree->door_dir()) + " || exit 1\nSBBSNODE=" +
                                         sh_quoted(tree->node_dir()) + "\nexport SBBSNODE\n" +
                                         sh_quoted(tree->door_path()) + " EMAIL\necho $? > " + sh_quoted(rc) +
                                         "\nread answer\n");
        chmod(wrapper.c_str(), 0755);
        service = std::make_unique<TelnetService>(wrapper);
        ASSERT_GT(service->port(), 0);
        term = std::make_unique<Tmux>(find_in_path("tmux"));
        ASSERT_TRUE(term->start(sh_quoted(PELV_CP437_TERM) + " telnet -8 127.0.0.1 " + std::to_string(service->port()) +
                                "; exec sleep 600"));
        ASSERT_TRUE(service->serve()) << term->screen();
    }

    std::vector<std::string> lines() { return lines_of(term->screen()); }
    // The door has ended: its exit code as the wrapper kept it.
    std::string exit_code() {
        wait_until([&] { return !BbsTree::read_file(rc).empty(); });
        return BbsTree::read_file(rc);
    }
    // The line on the screen that holds `text`, "" when none does.
    std::string line_with(const std::string& text) {
        for (const std::string& l : lines())
            if (l.find(text) != std::string::npos) return l;
        return "";
    }
};

const char kTitle[] = "                            Pelvane ";

TEST_F(TelnetCall, WholeVisitFromFirstPageToPick) {
    // The first page from row 1, with its frame in its cells.
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    std::vector<std::string> l = lines();
    EXPECT_EQ(l.at(0).rfind(kTitle, 0), 0u) << term->screen();
    expect_page_frame(l, 3);
    EXPECT_NE(l.at(6).find("x01@host.example"), std::string::npos) << l.at(6);

    // A terminal's device-attributes answer arrives at the menu: nothing
    // happens (before, its digits picked entry 8).  More: the second page,
    // from row 1 too.
    term->type("\033[?62;1;2;6;7;8;9;15;22c");
    term->type("M");
    ASSERT_TRUE(term->wait_for("x10@host.example")) << term->screen();
    // The prompt is drawn after the whole page (the first page's is gone
    // with the clear screen that came before x10).
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    l = lines();
    EXPECT_EQ(l.at(0).rfind(kTitle, 0), 0u) << term->screen();
    EXPECT_EQ(decode(l.at(3)).at(0), U'╔');
    EXPECT_EQ(decode(l.at(15)).at(78), U'╝');
    EXPECT_NE(l.at(6).find("10 "), std::string::npos) << l.at(6);

    // Help, from row 1; a key back to the list.
    term->type("H");
    ASSERT_TRUE(term->wait_for("[Hit a key]")) << term->screen();
    EXPECT_EQ(lines().at(0).rfind("                      Pelvane ", 0), 0u) << term->screen();
    EXPECT_NE(line_with("Help Screen"), "");
    term->type(" ");
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();

    // Add: the formats screen from the top; a typo mended with Backspace
    // (DEL), then Home, End, Delete and F1, which type nothing.
    term->type("A");
    ASSERT_TRUE(term->wait_for("Add:")) << term->screen();
    EXPECT_EQ(lines().at(2), "This system supports the following e-mail formats:") << term->screen();
    term->type("bravo@two.examplx");
    term->keys({"BSpace"});
    term->type("e");
    term->keys({"Home", "End", "DC", "F1"});
    term->type("\033[?1;2c");
    term->enter();
    ASSERT_TRUE(term->wait_for("Note:")) << term->screen();
    EXPECT_EQ(line_with("Add:").substr(0, 22), "Add: bravo@two.example");
    EXPECT_EQ(line_with("Add:").find_first_not_of(' ', 22), std::string::npos) << line_with("Add:");
    term->type("friend");
    term->enter();
    ASSERT_TRUE(term->wait_for("(y/N) ?")) << term->screen();
    term->type("N");

    // The first page again, the new entry first; its number hands it over.
    ASSERT_TRUE(term->wait_for("bravo@two.example         ║ Note: friend")) << term->screen();
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    l = lines();
    EXPECT_EQ(l.at(0).rfind(kTitle, 0), 0u) << term->screen();
    expect_page_frame(l, 3);
    EXPECT_NE(l.at(6).find("bravo@two.example"), std::string::npos) << l.at(6);
    term->type("1");
    EXPECT_EQ(exit_code(), "0\n");
    EXPECT_EQ(read_left(tree->exec_dir(), "pelv3.src"), "setstr \"bravo@two.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_NE(tree->door_file("PV12.ADD").find("bravo@two.example\r\nfriend\r\n"), std::string::npos);
    term->enter();   // the BBS's end of the call
    EXPECT_TRUE(wait_until([&] { return service->finished(); }));
}

TEST_F(TelnetCall, AnswerAtTheDeleteQuestionThenQuit) {
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    term->type("D");
    ASSERT_TRUE(term->wait_for("to delete")) << term->screen();
    term->type("1");
    ASSERT_TRUE(term->wait_for("(y/N)")) << term->screen();
    // A cursor-position answer and twenty parameter bytes ending in Y: no
    // Yes (before, the Y deleted the entry); Enter is the No.
    term->type("\033[24;80R\033[" + std::string(20, '1') + "Y");
    term->enter();
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    term->type("Q");
    EXPECT_EQ(exit_code(), "0\n");
    EXPECT_EQ(read_left(tree->exec_dir(), "pelv3.src"),
              "print \"\\1h\\1r\\r\\nYou chose not to send mail...\\1n\\r\\n\\r\\n@PAUSE@\"\r\n");
    EXPECT_EQ(tree->door_file("PV12.ADD"), book);
}

// The caller hangs up (telnet's own "close") in the middle of typing an
// address: the door ends as on carrier loss, the book as it was, and no
// process is left behind.
TEST_F(TelnetCall, HangUpInTheMiddleOfAPrompt) {
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    term->type("A");
    ASSERT_TRUE(term->wait_for("Add:")) << term->screen();
    term->type("half@way");
    ASSERT_TRUE(term->wait_for("Add: half@way")) << term->screen();
    term->keys({"C-]"});
    ASSERT_TRUE(term->wait_for("telnet>")) << term->screen();
    term->type("close\r");
    EXPECT_EQ(exit_code(), "0\n");
    EXPECT_EQ(tree->door_file("PV12.ADD"), book);
    EXPECT_FALSE(left_exists(tree->exec_dir(), "pelv3.src"));
    EXPECT_TRUE(wait_until([&] { return service->finished(); }));
    EXPECT_TRUE(wait_until([&] { return processes_in(tree->door_dir()).empty(); }));
}

// The last words of a forced end reach the caller through the terminal
// device, the call going on after the door as on a BBS.  (When the door
// is telnetd's own child, telnetd ends the moment the door does and may
// not have read the pty to its end: the words are then lost whatever the
// door does.)
class TelnetCallOfTwoSeconds : public TelnetCall {
protected:
    void SetUp() override {
        timeleft = 2;
        TelnetCall::SetUp();
    }
};

TEST_F(TelnetCallOfTwoSeconds, TimesUpReachesTheCaller) {
    ASSERT_TRUE(term->wait_for("Help or Quit")) << term->screen();
    EXPECT_EQ(exit_code(), "0\n");
    EXPECT_TRUE(term->wait_for("Time's up.")) << term->screen();
    EXPECT_EQ(tree->door_file("PV12.ADD"), book);
    term->enter();
    EXPECT_TRUE(wait_until([&] { return service->finished(); }));
}

}  // namespace
