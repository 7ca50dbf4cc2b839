// How a visit of PELVANE.EXE under Wine ends when something goes wrong
// around it: the caller hangs up in the middle of a prompt, the compiler
// never finishes (it and what it started are ended at the time limit), is
// missing, is no program at all or reports at length on standard output,
// and the door is started without its standard handles; and the usage
// text of a wrong command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "mylibs/bbsio.h"
#include "tests/wine/wine_fixture.h"

namespace fs = std::filesystem;

namespace {

using bbsfix::BbsTree;

const char kFailed[] =
    "BAJA.EXE was not able to compile the source file!\r\nThere probably isn't enough memory left..\r\n";

struct WinTree {
    explicit WinTree(bbsfix::TreeOptions o = win_visit_options()) : tree(o) {
        tree.write_config(win_config);
        tree.write_door_file("PV12.ADD", book);
    }
    std::string script() const { return read_left(tree.exec_dir(), "PELV3.SRC"); }
    bool module_left() const { return left_exists(tree.exec_dir(), "PELV3.BIN"); }
    BbsTree tree;
    const std::string book = book_text({{"alpha@one.example", "first"}, {"Jo Ann@1:2/3", "fido"}});
};

// Input closed in the middle of each kind of prompt: the visit ends as on
// carrier loss (code 0), with no hand-off and the book as it was.
TEST(WineEnds, HangUpInTheMiddleOfAPrompt) {
    NEED_WINE("pelvane.exe", "baja.exe");
    const struct {
        const char* where;
        const char* keys;
    } cases[] = {
        {"at the menu", ""},
        {"typing an address", "Anew@half.exam"},
        {"typing its note", "Anew@two.example\rhalf a no"},
        {"asked for another", "Anew@two.example\rnote\r"},
        {"asked to confirm a deletion", "D1"},
        {"typing another address", "Osomeone@el"},
        {"at the help's pause", "H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        WinTree t;
        RunSpec s;
        s.keys = c.keys;
        s.timeout_ms = 20000;
        RunResult r = run_wine_door(t.tree, s);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
        EXPECT_EQ(t.script(), "") << "no hand-off after a hang-up";
        EXPECT_EQ(names_in(t.tree.door_dir()), kDoorDirAfterVisit);
    }
}

// The call's own limits, with the caller still on the line: the time left
// runs out while the door waits for a key, or the BBS tells the node's
// door to end.  Code 0, nothing handed over, the book as it was.
TEST(WineEnds, TimeUsedUpOrNodeInterrupted) {
    NEED_WINE("pelvane.exe", "baja.exe");
    const struct {
        const char* what;
        bool time_up;
        const char* shown;   // "" when nothing in particular
    } cases[] = {{"time used up in the add loop", true, "Time's up."}, {"node interrupted", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bbsfix::TreeOptions o = win_visit_options();
        if (c.time_up) o.caller.timeleft = 1;
        WinTree t(o);
        if (!c.time_up) t.tree.set_node_flags(3, NF_INTERRUPT);
        RunSpec s;
        s.keys = "Anew@node.example\r";
        s.leave_open = true;
        s.timeout_ms = 20000;
        RunResult r = run_wine_door(t.tree, s);
        EXPECT_FALSE(r.timed_out) << r.caller;
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        if (*c.shown) {
            EXPECT_NE(r.caller.find(c.shown), std::string::npos) << r.caller;
        }
        EXPECT_EQ(t.script(), "");
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
        EXPECT_EQ(names_in(t.tree.door_dir()), kDoorDirAfterVisit);
    }
}

// A compiler that never ends, and a helper it started: the door with its
// time limit lowered to 2 s ends both, tells the caller, keeps the book
// and leaves no module.
TEST(WineEnds, HangingCompilerIsEndedWithWhatItStarted) {
    NEED_WINE("pelvane.exe", "limitdoor.exe", "hangbaja.exe");
    WinTree t;
    install_win_program("limitdoor.exe", t.tree.door_path());
    install_win_program("hangbaja.exe", t.tree.baja_path());
    RunSpec s;
    s.keys = "2";
    s.pieces.push_back({"\r", 0, "enough memory left.."});
    s.timeout_ms = 30000;
    auto start = std::chrono::steady_clock::now();
    RunResult r = run_wine_door(t.tree, s);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figure ] visit with a compiler ended at its 2 s limit took %.1f s\n", took);
    EXPECT_FALSE(r.timed_out) << r.caller;
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_NE(r.caller.find(kFailed), std::string::npos) << r.caller;
    EXPECT_EQ(read_left(t.tree.exec_dir(), "HANGBAJA.LOG"), "compiler\r\nhelper\r\n")
        << "both the compiler and its helper ran";
    std::vector<std::string> left = processes_naming(t.tree);
    for (int i = 0; i < 200 && !left.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = processes_naming(t.tree);
    }
    EXPECT_TRUE(left.empty()) << "still running: " << left.front();
    EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
    EXPECT_EQ(t.script(), "setstr \"Jo Ann@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_FALSE(t.module_left());
}

// BAJA.EXE missing or not a program: the caller is told that the compile
// failed, the script and the book stay, and the visit ends normally.
TEST(WineEnds, CompilerMissingOrNoProgram) {
    NEED_WINE("pelvane.exe", "baja.exe");
    const struct {
        const char* what;
        std::optional<std::string> contents;   // none: no BAJA.EXE at all
    } cases[] = {
        {"missing", std::nullopt},
        {"a text file", "this is not a program\r\n"},
        {"an empty file", ""},
        {"a cut program", std::string("MZ\x90\x00\x03\x00", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bbsfix::TreeOptions o = win_visit_options();
        o.with_baja = false;
        WinTree t(o);
        if (c.contents) BbsTree::write_file(t.tree.baja_path(), *c.contents);
        RunSpec s;
        s.keys = "2";
        s.pieces.push_back({"\r", 0, "enough memory left.."});
        RunResult r = run_wine_door(t.tree, s);
        EXPECT_FALSE(r.timed_out) << r.caller;
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        EXPECT_NE(r.caller.find(kFailed), std::string::npos) << r.caller;
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
        EXPECT_NE(t.script().find("MAIL_SEND_NETMAIL"), std::string::npos);
        EXPECT_FALSE(t.module_left());
    }
}

// An eighth of a megabyte on the compiler's standard output goes nowhere:
// not to the caller, not to the door's own output, and the door does not
// wait on it.
TEST(WineEnds, CompilerPrintingToStandardOutput) {
    NEED_WINE("pelvane.exe", "chattybaja.exe");
    WinTree t;
    install_win_program("chattybaja.exe", t.tree.baja_path());
    RunSpec s;
    s.keys = "2";
    s.leave_open = true;   // the caller stays on the line meanwhile
    RunResult r = run_wine_door(t.tree, s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_EQ(r.caller.find("chattybaja"), std::string::npos);
    EXPECT_EQ(r.out.find("chattybaja"), std::string::npos);
    EXPECT_EQ(r.caller.find("not able to compile"), std::string::npos) << r.caller;
    EXPECT_EQ(read_left(t.tree.exec_dir(), "PELV3.BIN"), "compiled by chattybaja\n");
    EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
}

// Started by a program that hands it no standard input, output or error
// (null handles): no caller byte or report lands in a file the door
// opened, a missing input is a hang-up, and otherwise the visit is an
// ordinary one.  (Closing descriptors on this side would not show it:
// Wine then hands the program its own internal descriptors as handles.)
TEST(WineEnds, StandardHandlesMissing) {
    NEED_WINE("pelvane.exe", "baja.exe", "nohandles.exe");
    const struct {
        const char* missing;   // of i, o, e
        bool hangs_up;
    } cases[] = {
        {"i", true}, {"o", false}, {"e", false}, {"oe", false}, {"ioe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        WinTree t;
        const std::string node_dab = BbsTree::read_file(t.tree.node_dab_path());
        const std::string names = BbsTree::read_file(t.tree.names_path());
        const std::string dropfile = BbsTree::read_file(t.tree.dropfile_path());
        RunSpec s;
        s.args = {c.missing, dos(t.tree.door_path()), "EMAIL"};
        s.cwd = t.tree.door_dir();
        s.env["SBBSNODE"] = dos(t.tree.node_dir());
        s.keys = "Anew@two.example\rnew one\rN2";
        s.timeout_ms = 20000;
        RunResult r = run_wine(win_bin("nohandles.exe"), s);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        if (std::string(c.missing).find('e') != std::string::npos) {
            EXPECT_EQ(r.caller, "");
        }
        EXPECT_EQ(BbsTree::read_file(t.tree.names_path()), names);
        EXPECT_EQ(BbsTree::read_file(t.tree.dropfile_path()), dropfile);
        EXPECT_EQ(BbsTree::read_file(t.tree.node_dab_path()).size(), node_dab.size());
        EXPECT_EQ(t.tree.door_file("PELVANE.CFG"), win_config);
        if (c.hangs_up) {
            EXPECT_EQ(t.tree.door_file("PV12.ADD"), t.book);
            EXPECT_EQ(t.script(), "");
        } else {
            EXPECT_EQ(t.tree.door_file("PV12.ADD"),
                      book_text({{"alpha@one.example", "first"}, {"Jo Ann@1:2/3", "fido"},
                                 {"new@two.example", "new one"}}));
            EXPECT_EQ(t.script(), "setstr \"Jo Ann@1:2/3\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
        }
        EXPECT_EQ(names_in(t.tree.door_dir()), kDoorDirAfterVisit);
    }
}

// A wrong command line: the usage text names the program as it is run
// on Windows (exit code 1).
TEST(WineEnds, UsageTextNamesTheWindowsProgram) {
    NEED_WINE("pelvane.exe");
    WinTree t;
    RunSpec s;
    s.args = {"MAIL"};
    s.timeout_ms = 20000;
    RunResult r = run_wine_door(t.tree, s);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("       PELVANE.EXE EMAIL  (for E-mail operation)"), std::string::npos) << r.out;
}

}  // namespace
