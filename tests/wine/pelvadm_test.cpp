// PELVADM.EXE under Wine in a Windows BBS tree: check passes on the
// sample set-up and names each fault, and an export and import give the
// same bytes as the Linux build's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"
#include "tests/wine/wine_fixture.h"

namespace {

using bbsfix::BbsTree;

// Each test starts from its own WinDoor, a tree holding a working configuration and a two-entry
// book for caller 12, and runs pelvadm.exe with the door's folder as current directory. The check
// tests judge the exit code and the printed report, first on the intact tree and then on one
// spoiled in a single way. The last test compares an export with the native build's and imports it
// back over the same book.
struct WinDoor {
    BbsTree tree{win_visit_options()};
    WinDoor() {
        tree.write_config(win_config);
        // The comma would split a CSV field if it went out unquoted, and the second address has a
        // space, a colon and a slash, so the round trip through each format has something to lose.
        tree.write_door_file("PV12.ADD", book_text({{"alice@example.org", "Alice, at work"}, {"Jo Ann@1:2/3", "Fidonet"}}));
    }
    RunResult run(const std::vector<std::string>& args) {
        RunSpec s;
        s.args = args;
        s.cwd = tree.door_dir();
        return run_wine(win_bin("pelvadm.exe"), s);
    }
    RunResult check() { return run({"check", dos(tree.node_dir())}); }
};

TEST(WinePelvadm, CheckPassesOnTheSampleSetUp) {
    NEED_WINE("pelvadm.exe", "pelvane.exe", "baja.exe");
    WinDoor d;
    d.tree.set_node_status(3, 3, 8, 12);
    RunResult r = d.check();
    EXPECT_EQ(r.exit_code, 0) << r.out << r.caller;
    EXPECT_EQ(r.out.find("PROBLEM"), std::string::npos) << r.out;
    // The count of 2 entries comes from the book written by WinDoor's constructor and must change
    // with it.
    for (const char* line : {"ok      compiler: ", "BAJA.EXE", "ok      time zone: TZ=UTC0: local time ",
                             "ok      caller's book: PV12.ADD, 2 entries", "the door would run cleanly"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(WinePelvadm, CheckNamesEachFault) {
    NEED_WINE("pelvadm.exe", "pelvane.exe", "baja.exe");
    const struct {
        const char* what;
        void (*spoil)(BbsTree&);
        const char* problem;
    } cases[] = {
        {"missing compiler", [](BbsTree& t) { std::remove(t.baja_path().c_str()); }, "PROBLEM compiler: no BAJA.EXE"},
        {"bad time zone", [](BbsTree& t) { t.write_config("TimeZone TZ=Nowhere\r\n"); }, "PROBLEM time zone: "},
        {"no drop file", [](BbsTree& t) { std::remove(t.dropfile_path().c_str()); }, "PROBLEM drop file: no XTRN.DAT"},
        {"exec directory is a file",
         [](BbsTree& t) {
             // exec_dir() ends in a separator, which has to go before the path can name a plain
             // file. The compiler is removed first because std::remove only takes away an empty
             // directory.
             std::string exec = t.exec_dir();
             exec.pop_back();
             std::remove(t.baja_path().c_str());
             std::remove(exec.c_str());
             BbsTree::write_file(exec, "");
         },
         "PROBLEM exec directory: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so that one fault cannot show up in the next case's report.
        WinDoor d;
        c.spoil(d.tree);
        RunResult r = d.check();
        EXPECT_EQ(r.exit_code, 2) << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << r.out;
    }
}

TEST(WinePelvadm, ExportAndImportAsOnLinux) {
    NEED_WINE("pelvadm.exe");
    for (const char* f : {"vcard", "csv", "ldif", "mutt", "abook"}) {
        SCOPED_TRACE(f);
        WinDoor d;
        // Read before the import, which rewrites the book; the last comparison needs the original
        // bytes.
        const std::string book = d.tree.door_file("PV12.ADD");
        RunResult win = d.run({"export", "12", "--format", f});
        RunSpec s;
        s.args = {"export", "12", "--format", f};
        s.cwd = d.tree.door_dir();
        RunResult lin = run_program(bin_path("pelvadm"), s);
        // Without a good export there is nothing to import, so a failure here ends the whole test,
        // later formats included.
        ASSERT_EQ(win.exit_code, 0) << win.caller;
        EXPECT_EQ(win.out, lin.out);
        const std::string file = d.tree.root() + "export.txt";
        write_bytes(file, win.out);
        RunResult im = d.run({"import", "12", dos(file), "--format", f, "--replace"});
        EXPECT_EQ(im.exit_code, 0) << im.out << im.caller;
        EXPECT_EQ(d.tree.door_file("PV12.ADD"), book);
    }
}

}  // namespace
