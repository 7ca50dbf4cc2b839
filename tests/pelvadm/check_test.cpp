// pelvadm check in real BBS trees: the sample set-up passes and is left as
// it was, and each fault the check names is found, with the exit code.
#include <sys/stat.h>

#include <filesystem>

#include "tests/pelvadm/adm_fixture.h"

namespace {

using bbsfix::BbsTree;
namespace fs = std::filesystem;

// A line counts only when PROBLEM starts in its first column: rfind with position 0 cannot match
// further along. Text that merely mentions the word later in a line is left out.
std::vector<std::string> problems(const std::string& out) {
    std::vector<std::string> p;
    for (const std::string& l : bbsfix::split_lines(out))
        if (l.rfind("PROBLEM", 0) == 0) p.push_back(l);
    return p;
}

// Runs "check" on the tree's node directory, with any extra arguments placed after it. The door
// directory goes to adm separately and is not part of the command line.
RunResult check(const BbsTree& t, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"check", t.node_dir()};
    args.insert(args.end(), extra.begin(), extra.end());
    return adm(args, t.door_dir());
}

TEST(Check, SampleBbsPassesAndStaysAsItWas) {
    BbsTree t(fault_tree_options());
    t.write_config(fault_config);
    t.write_door_file("PV12.ADD", book_file({{"friend@node.example", "note"}}));
    t.write_intrsbbs("1234");   // the door removes it; a check must not
    t.set_node_status(1, 3, 8, 12);
    // The snapshot is taken after the last set-up write, so the comparison at the end covers the
    // check run alone.
    auto before = snapshot(t.root());
    RunResult r = check(t);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.caller;
    // Tested apart from the exit code, so that a PROBLEM line printed along with exit code 0 still
    // fails the test.
    EXPECT_TRUE(problems(r.out).empty()) << r.out;
    // Several of these strings stop just before a part that varies from run to run, such as a path
    // or the local time. The fixed values come from the set-up above: node 1 and user 12 from
    // set_node_status, one entry from the book written to PV12.ADD.
    for (const char* line : {"ok      drop file: ", "ok      node record: node 1 in use by user 12",
                             "ok      compiler: ", "ok      time zone: TZ=UTC0: local time ",
                             "ok      caller's book: PV12.ADD, 1 entries", "the door would run cleanly"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(snapshot(t.root()), before) << "a check changes nothing";
}

TEST(Check, EachFaultIsNamed) {
    // Each case damages one thing in an otherwise good tree and gives a piece of the message it
    // must cause.
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing: what they need must
        // come through the tree they are given.
        void (*spoil)(BbsTree&);
        // Looked for anywhere in the output, so a case may leave out a path at either end. The
        // counts can be worked out: 30 letters and the 13 of "@gate.example" make 43, and "c_sen "
        // with 300 letters makes 306, the line end not counted.
        const char* problem;
    } cases[] = {
        {"missing compiler", [](BbsTree& t) { std::remove(t.baja_path().c_str()); },
         "PROBLEM compiler: no BAJA.EXE or baja in "},
        {"compiler that cannot run", [](BbsTree& t) { chmod(t.baja_path().c_str(), 0644); },
         "cannot be run by this user"},
        {"bad time zone", [](BbsTree& t) { t.write_config("TimeZone TZ=Nowhere\r\n"); },
         "PROBLEM time zone: TimeZone TZ=Nowhere is no time zone this system knows"},
        {"time zone without TZ=", [](BbsTree& t) { t.write_config("TimeZone EST5EDT\r\n"); },
         "is no TZ= assignment"},
        {"node directory without a drop file", [](BbsTree& t) { std::remove(t.dropfile_path().c_str()); },
         "PROBLEM drop file: no XTRN.DAT in "},
        {"no NODE.DAB", [](BbsTree& t) { std::remove(t.node_dab_path().c_str()); }, "PROBLEM NODE.DAB: "},
        {"value longer than its field",
         [](BbsTree& t) { t.write_config("InternetOption " + std::string(30, 'g') + "@gate.example\r\n"); },
         "PROBLEM configuration: INTERNETOPTION has 43 characters; the door keeps the first 24: shorten it"},
        {"line longer than the reader's 256", [](BbsTree& t) { t.write_config("c_sen " + std::string(300, 'x') + "\r\n"); },
         "line 1 has 306 characters"},
        {"DoorDir that does not exist", [](BbsTree& t) { t.write_config("DoorDir /nonexistent/books\r\n"); },
         "PROBLEM DoorDir: /nonexistent/books does not exist"},
        {"node number beyond the nodes",
         [](BbsTree& t) {
             // A copy of the profile the tree was built with. Only the node number changes, so
             // nothing else in the new drop file can be the cause of the message.
             bbsfix::CallerProfile p = t.options().caller;
             p.node_num = 9;
             t.write_dropfile(p);
         },
         "PROBLEM node: node 9 is not one of the 4 nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case keeps one case's damage out of the next.
        BbsTree t(fault_tree_options());
        t.write_config(fault_config);
        // Runs after the good configuration is written, so that a case which writes its own has
        // the last word.
        c.spoil(t);
        // Taken after the damage, which the check must report but not repair.
        auto before = snapshot(t.root());
        RunResult r = check(t);
        EXPECT_EQ(r.exit_code, 2) << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("the door would not run cleanly"), std::string::npos) << r.out;
        EXPECT_EQ(snapshot(t.root()), before);
    }
}

// What the door then does, told as the door would meet it.
TEST(Check, AgreesWithTheDoor) {
    const struct {
        const char* what;
        void (*set_up)(BbsTree&);
        const char* line;
        int code;
    } cases[] = {
        {"no TimeZone", [](BbsTree& t) { t.write_config("InternetOption SUUCP\r\n"); },
         "warn    time zone: TimeZone not set: the door says \"Unable to set TZ, so the time may be incorrect.\" at "
         "every visit",
         0},
        {"a configuration that cannot be read",
         [](BbsTree& t) {
             std::remove((t.door_dir() + "pelvane.cfg").c_str());
             fs::create_directory(t.door_dir() + "pelvane.cfg");
         },
         "pelvane.cfg is there but cannot be read by this user: the door runs with every "
         "setting at its default; make it a plain file",
         2},
        {"RealNames not set", [](BbsTree&) {}, "ok      setting: RealNames not set (TRUE)", 0},
        {"NODE.DAB named in lower case",
         [](BbsTree& t) {
             fs::rename(t.node_dab_path(), fs::path(t.node_dab_path()).parent_path() / "node.dab");
         },
         "ok      node.dab: ", 0},
        {"a control directory longer than the door's field",
         [](BbsTree& t) {
             const std::string deep = t.ctrl_dir() + std::string(60, 'c') + "/";
             fs::create_directories(deep);
             auto lines = bbsfix::split_lines(read_bytes(t.dropfile_path()));
             lines[4] = deep;
             std::string out;
             for (const std::string& l : lines) out += l + "\r\n";
             write_bytes(t.dropfile_path(), out);
         },
         "characters; the door keeps the first 50 and uses ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree t(fault_tree_options());
        t.write_config(fault_config);
        c.set_up(t);
        RunResult r = check(t);
        EXPECT_EQ(r.exit_code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("does not exist: correct the BBS's directory settings"), std::string::npos) << r.out;
    }
}

TEST(Check, NodeDirectoryFromSbbsnodeOrNone) {
    BbsTree t(fault_tree_options());
    t.write_config(fault_config);
    // No directory is given on the command line here, so SBBSNODE is what names it.
    RunResult from_env = adm({"check"}, t.door_dir(), {{"SBBSNODE", t.node_dir()}});
    EXPECT_EQ(from_env.exit_code, 0) << from_env.out;
    // With neither an argument nor a value for SBBSNODE, the check has to report the lack as a
    // problem and end with 2.
    RunResult none = adm({"check"}, t.door_dir(), {{"SBBSNODE", std::nullopt}});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_NE(none.out.find("PROBLEM node directory: not given"), std::string::npos) << none.out;
}

class CheckReadOnly : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the folders are never tried without
        // private mounts.
        if (!private_mounts()) GTEST_SKIP() << "no mount namespace of our own here: no read-only folder";
    }
};

TEST_F(CheckReadOnly, UnwritableFolders) {
    const struct {
        const char* what;
        // A pointer to a const member function, so one loop can ask each tree for a different
        // folder.
        std::string (BbsTree::*dir)() const;
        const char* problem;
    } cases[] = {
        {"exec directory", &BbsTree::exec_dir, "PROBLEM exec directory: "},
        {"door directory", &BbsTree::door_dir, "PROBLEM door directory: cannot be written by this user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree t(fault_tree_options());
        t.write_config(fault_config);
        // The brackets round t.*c.dir are needed because a call binds tighter than .* does. As ro
        // is declared after t, it is destroyed first, while the tree object still exists.
        ReadOnlyDir ro((t.*c.dir)());
        // Without a folder that is really read-only the checks below would mean nothing, so the
        // test ends here.
        ASSERT_TRUE(ro.ok());
        RunResult r = check(t);
        EXPECT_EQ(r.exit_code, 2) << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << r.out;
    }
}

}  // namespace
