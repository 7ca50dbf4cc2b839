// PELVCNV.EXE under Wine on a door folder of release 1.0 books: the same
// books, byte for byte, as the Linux build makes of the same files, and the
// same report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_files.h"
#include "tests/wine/wine_fixture.h"

namespace {

using bbsfix::BbsTree;

// The report with CR LF taken as LF: a console program's text output may
// carry either line end on Windows.
std::string lf(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
    return out;
}

TEST(WineConverter, SameBooksAsTheLinuxBuild) {
    NEED_WINE("pelvcnv.exe");
    const struct {
        const char* name;
        std::string old_file;
    } files[] = {
        {"USER1.ADD", "Bob One\r\nbob@one.example\r\nJo Ann@1:2/3\r\n"},
        {"user3.add", "Cy Three\nc@three\n\n   \n  Sysop@MYBBS\n"},
        {"USER4.ADD", "Dee Four\r\n" + std::string(300, 'x') + "\r\nd@four\r\n\x1a" "after the end\r\n"},
        {"USER6.ADD", "Only A Name\r\n"},
        {"USER7.ADD", ""},
    };
    ScratchDir linux_dir, win_dir;
    for (const auto& f : files) {
        write_bytes(linux_dir / f.name, f.old_file);
        write_bytes(win_dir / f.name, f.old_file);
    }
    // An existing book is replaced whole; one without an old file stays.
    for (const ScratchDir* d : {&linux_dir, &win_dir}) {
        write_bytes(*d / "PV4.ADD", "Dee Four\r\nold@book\r\nkept?\r\n");
        write_bytes(*d / "PV5.ADD", "Fay Five\r\nfive@x\r\nNone\r\n");
    }

    RunSpec s;
    s.args = {"8"};
    s.cwd = linux_dir.path();
    RunResult on_linux = run_program(bin_path("pelvcnv"), s);
    s.cwd = win_dir.path();
    RunResult on_windows = run_wine(win_bin("pelvcnv.exe"), s);
    ASSERT_EQ(on_linux.exit_code, 0);
    EXPECT_EQ(on_windows.exit_code, 0) << on_windows.out;
    EXPECT_EQ(lf(on_windows.out), on_linux.out);
    EXPECT_EQ(on_windows.caller, on_linux.caller);

    EXPECT_EQ(tree(win_dir.path()), tree(linux_dir.path()));
    for (const std::string& name : tree(linux_dir.path())) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_bytes(win_dir / name), read_bytes(linux_dir / name));
    }
    EXPECT_EQ(read_bytes(win_dir / "PV1.ADD"), "Bob One\r\nbob@one.example\r\nNone\r\nJo Ann@1:2/3\r\nNone\r\n");
    EXPECT_EQ(read_bytes(win_dir / "PV5.ADD"), "Fay Five\r\nfive@x\r\nNone\r\n");
}

TEST(WineConverter, WrongCommandLineChangesNothing) {
    NEED_WINE("pelvcnv.exe");
    ScratchDir dir;
    write_bytes(dir / "USER0.ADD", "Ann\r\na@b\r\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"8", "9"}}) {
        RunSpec s;
        s.args = args;
        s.cwd = dir.path();
        RunResult r = run_wine(win_bin("pelvcnv.exe"), s);
        EXPECT_EQ(r.exit_code, 1) << args.size() << " arguments";
        EXPECT_NE(r.out.find("Incorrect command line parameters!"), std::string::npos) << r.out;
        EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"USER0.ADD"});
    }
}

}  // namespace
