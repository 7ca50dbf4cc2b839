// The BBS stand-in's tools for a sysop's trial on Windows, under Wine:
// mkbbs.exe lays out a tree the Windows way with the door, the compiler
// and a sample configuration in it and prints a run line for the console;
// rundoor.exe runs the door there as the BBS would, and finds a program
// named without a folder in the door's folder or along PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"
#include "tests/wine/wine_fixture.h"

namespace {

using bbsfix::BbsTree;

TEST(WineTrialTools, MkbbsLaysOutAWindowsTreeAndRundoorRunsTheDoorThere) {
    NEED_WINE("mkbbs.exe", "rundoor.exe", "pelvane.exe", "baja.exe");
    ScratchDir scratch;
    std::string root = scratch / "BBS";
    RunSpec make;
    make.args = {dos(root), "--node", "2", "--name", "Sam Caller"};
    RunResult made = run_wine(win_bin("mkbbs.exe"), make);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.caller;
    std::string door_dir = dos(root + "/XTRN/PELVANE/");
    EXPECT_NE(made.out.find("door      " + door_dir + "PELVANE.EXE"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("run:      cd /d " + door_dir + " && set SBBSNODE=" + dos(root + "/NODE2/") + "&& "),
              std::string::npos) << made.out;
    for (const char* f : {"XTRN/PELVANE/PELVANE.EXE", "XTRN/PELVANE/PELVANE.CFG", "EXEC/BAJA.EXE", "NODE2/XTRN.DAT"})
        EXPECT_TRUE(BbsTree::exists(root + "/" + f)) << f;
    auto drop = bbsfix::split_lines(BbsTree::read_file(root + "/NODE2/XTRN.DAT"));
    ASSERT_GE(drop.size(), 6u);
    EXPECT_EQ(drop[4], dos(root + "/CTRL/"));

    // The first page, then Quit: the compiled module is left for the BBS.
    RunSpec visit;
    visit.args = {dos(root + "/NODE2/"), door_dir, "PELVANE.EXE", "EMAIL"};
    visit.keys = "\rQ";
    RunResult r = run_wine(win_bin("rundoor.exe"), visit);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.caller;
    EXPECT_NE(r.out.find("Creating new Address Book file for you."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Unable to set TZ"), std::string::npos);
    EXPECT_NE(r.out.find("Pelvane 2.23"), std::string::npos);
    EXPECT_TRUE(BbsTree::find_nocase(root + "/EXEC", "pelv2.bin").has_value());
    EXPECT_TRUE(BbsTree::exists(root + "/XTRN/PELVANE/PV1.ADD"));
}

TEST(WineTrialTools, RundoorFindsABareNameInTheDoorFolderThenAlongPath) {
    NEED_WINE("rundoor.exe", "pelvcnv.exe");
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "NODE1");
    struct {
        const char* program;
        std::string path;   // WINEPATH: added to Wine's PATH
        int exit_code;
        const char* shown;
    } cases[] = {
        {"pelvcnv.exe", dos(win_bin_dir()), 1, "Incorrect command line parameters!"},
        {"pelvcnv", dos(win_bin_dir()), 1, "Incorrect command line parameters!"},
        {"pelvcnv.exe", "", 127, "rundoor: cannot start"},   // not beside rundoor.exe
        {"nosuchdoor.exe", dos(win_bin_dir()), 127, "rundoor: cannot start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        RunSpec run;
        run.args = {dos(scratch / "NODE1/"), dos(scratch.path()), c.program};
        if (!c.path.empty()) run.env["WINEPATH"] = c.path;
        RunResult r = run_wine(win_bin("rundoor.exe"), run);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.caller;
        EXPECT_NE((r.out + r.caller).find(c.shown), std::string::npos) << r.out << r.caller;
    }
}

}  // namespace
