// Awkward input to PELVANE.EXE under Wine: a BBS whose folders have blanks
// in their names, a drop file with forward slashes or bare LF line ends,
// directories longer than their drop-file fields, and a door folder whose
// path is longer than the door keeps.  Each visit either goes on as usual
// or ends with a clear message, and nothing stored is lost.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/compiled_module.h"
#include "tests/wine/wine_fixture.h"

namespace fs = std::filesystem;

namespace {

using bbsfix::BbsTree;

const std::string kBook = book_text({{"friend@mail.example", "a friend"}});
const char kScript[] = "setstr \"friend@mail.example\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n";

// A visit that picks the one entry: the book, the script and its module
// are as they should be.
void expect_usual_visit(const BbsTree& tree, const std::string& exec_dir, const RunResult& r) {
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.caller << r.out;
    EXPECT_EQ(tree.door_file("PV12.ADD"), kBook);
    EXPECT_EQ(read_left(exec_dir, "PELV3.SRC"), kScript);
    auto module = BbsTree::find_nocase(exec_dir, "PELV3.BIN");
    ASSERT_TRUE(module.has_value()) << "BAJA.EXE did not compile " << r.caller;
    EXPECT_EQ(read_module(*module).text, "friend@mail.example\r");
}

RunResult pick_first(const BbsTree& tree, RunSpec s = RunSpec()) {
    s.keys = "1";
    return run_wine_door(tree, s);
}

// A short folder of its own below /tmp (the drop file's data line holds 40
// characters), removed afterwards.
struct ShortRoot {
    ShortRoot() {
        char name[] = "/tmp/pv-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~ShortRoot() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string path;
};

TEST(WineInput, FoldersWithBlanksInTheirNames) {
    NEED_WINE("pelvane.exe", "baja.exe");
    ShortRoot dir;
    ASSERT_FALSE(dir.path.empty());
    BbsTree tree(win_visit_options(), dir.path + "/My BBS");
    tree.write_config(win_config);
    tree.write_door_file("PV12.ADD", kBook);
    ASSERT_NE(dos(tree.exec_dir()).find(' '), std::string::npos);
    expect_usual_visit(tree, tree.exec_dir(), pick_first(tree));
}

// Drop-file directories written with forward slashes, or mixed, and lines
// ending in a bare LF: read as the BBS meant them.
TEST(WineInput, DropFileWrittenOtherwise) {
    NEED_WINE("pelvane.exe", "baja.exe");
    auto forward = [](std::string p) {
        for (char& c : p)
            if (c == '\\') c = '/';
        return p;
    };
    const struct {
        const char* what;
        bool forward_slashes;
        bool mixed;
        const char* line_end;
    } cases[] = {
        {"forward slashes", true, false, "\r\n"},
        {"forward and back slashes", false, true, "\r\n"},
        {"LF-only lines", false, false, "\n"},
        {"forward slashes and LF-only lines", true, false, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree tree(win_visit_options());
        tree.write_config(win_config);
        tree.write_door_file("PV12.ADD", kBook);
        bbsfix::CallerProfile p = tree.options().caller;
        auto form = [&](const std::string& d) {
            std::string w = dos(d);
            if (c.forward_slashes) return forward(w);
            if (c.mixed) return forward(w.substr(0, w.size() / 2)) + w.substr(w.size() / 2);
            return w;
        };
        p.ctrl_dir = form(tree.ctrl_dir());
        p.data_dir = form(tree.data_dir());
        p.exec_dir = form(tree.exec_dir());
        p.text_dir = form(tree.text_dir());
        p.line_end = c.line_end;
        tree.write_dropfile(p);
        expect_usual_visit(tree, tree.exec_dir(), pick_first(tree));
    }
}

// SBBSNODE as a sysop may write it by hand: without its trailing
// backslash, or with forward slashes.
TEST(WineInput, NodeDirectoryWrittenOtherwise) {
    NEED_WINE("pelvane.exe", "baja.exe");
    const struct {
        const char* what;
        bool forward_slashes;
        bool trailing;
    } cases[] = {{"no trailing backslash", false, false}, {"forward slashes", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree tree(win_visit_options());
        tree.write_config(win_config);
        tree.write_door_file("PV12.ADD", kBook);
        std::string node = dos(tree.node_dir());
        if (!c.trailing) node.pop_back();
        if (c.forward_slashes)
            for (char& ch : node)
                if (ch == '\\') ch = '/';
        RunSpec s;
        s.env["SBBSNODE"] = node;
        expect_usual_visit(tree, tree.exec_dir(), pick_first(tree, s));
    }
}

// The data directory's line holds 40 characters: a longer one is cut
// there, even where the whole line would have named the right folder.  A
// cut data directory has no user file: the door ends with its message, and
// neither the book nor the exec folder is touched.
TEST(WineInput, DataDirectoryLongerThanItsField) {
    NEED_WINE("pelvane.exe", "baja.exe");
    BbsTree tree(win_visit_options());
    tree.write_config(win_config);
    tree.write_door_file("PV12.ADD", kBook);
    bbsfix::CallerProfile p = tree.options().caller;
    const std::string line = dos(tree.data_dir()) + "SUBFOLDER-NAME-X\\..\\";
    ASSERT_GT(line.size(), 40u);
    ASSERT_LT(dos(tree.data_dir()).size(), 40u);
    p.data_dir = line;
    tree.write_dropfile(p);
    RunResult r = pick_first(tree);
    EXPECT_EQ(r.exit_code, 1) << r.caller << r.out;
    EXPECT_NE(r.out.find("Error opening " + line.substr(0, 40)), std::string::npos) << r.out;
    EXPECT_EQ(tree.door_file("PV12.ADD"), kBook);
    EXPECT_FALSE(left_exists(tree.exec_dir(), "PELV3.SRC"));
}

// The door's own path is longer than it keeps for its configuration: the
// configuration is then found by its bare name in the current directory,
// the door's own folder when the BBS starts it.
TEST(WineInput, DoorFolderWithALongPath) {
    NEED_WINE("pelvane.exe", "baja.exe");
    BbsTree tree(win_visit_options());
    std::string far = tree.root() + "XTRN/";
    for (int i = 0; i < 4; i++) far += "ANOTHER FOLDER OF THE DOOR NUMBER " + std::to_string(i) + "/";
    fs::create_directories(far);
    ASSERT_GT(dos(far + "PELVANE.EXE").size(), 128u);
    fs::copy_file(win_bin("pelvane.exe"), far + "PELVANE.EXE");
    // A gateway: a configuration not read would leave the option empty and
    // give the gateway form.
    BbsTree::write_file(far + "PELVANE.CFG", win_config);
    BbsTree::write_file(far + "PV12.ADD", kBook);
    RunSpec s;
    s.program = far + "PELVANE.EXE";
    s.cwd = far;
    RunResult r = pick_first(tree, s);
    EXPECT_EQ(r.exit_code, 0) << r.caller << r.out;
    EXPECT_EQ(read_left(tree.exec_dir(), "PELV3.SRC"), kScript);
    EXPECT_EQ(BbsTree::read_file(far + "PV12.ADD"), kBook);
}

}  // namespace
