// The built door started in a BBS tree: its command line, SBBSNODE, the
// start-up failures, and the configuration file found beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/door_runner.h"

using bbsfix::BbsTree;

namespace {

const char kUsage[] =
    "The required command line parameters are:\n\n"
    "  1- EMAIL or FILE option (or use CONFIG to configure program)\n"
    "       pelvane EMAIL  (for E-mail operation)\n\n";
const char kNoNode[] = "\r\nSBBSNODE environment variable must be set\r\n";

}  // namespace

class Door : public ::testing::Test {
protected:
    BbsTree tree{built_tree_options()};
    // Runs the door in this test's tree and fails the test on a time-out, so callers need only
    // look at the exit code and the two outputs.
    RunResult run(std::vector<std::string> args, bool sbbsnode = true, const std::string& keys = "") {
        RunSpec s;
        s.args = std::move(args);
        s.set_sbbsnode = sbbsnode;
        s.keys = keys;
        RunResult r = run_door(tree, s);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
};

// The table covers a wrong count, near misses of a valid word, an empty word, and a valid word
// with one argument too many.
TEST_F(Door, WrongArgumentsGiveTheUsageBeforeTheEnvironment) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"EMAIL", "FILE"}, {"MAIL"}, {"EMAILS"}, {""}, {"config", "x"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " (" + std::to_string(args.size()) + ")");
        // Both settings must give the same usage and code 1. If the environment were looked at
        // first, the run without SBBSNODE would end with kNoNode and code 0.
        for (bool sbbsnode : {false, true}) {
            RunResult r = run(args, sbbsnode);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, kUsage);
            EXPECT_EQ(r.caller, "");
        }
    }
}

// SBBSNODE is left out on purpose: the complaint about it proves that the word was accepted, and
// the run stops there. This ending has code 0, unlike the usage text.
TEST_F(Door, AcceptedWordsReachTheEnvironment) {
    for (const char* word : {"EMAIL", "email", "Email", "FILE", "file", "FiLe"}) {
        SCOPED_TRACE(word);
        RunResult r = run({word}, false);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, kNoNode);
        EXPECT_EQ(r.caller, "");
    }
}

TEST_F(Door, EmptySbbsnodeCountsAsUnset) {
    RunSpec s;
    // run() can only include or omit the variable, so a test that needs a particular value fills a
    // RunSpec itself.
    s.env["SBBSNODE"] = "";
    RunResult r = run_door(tree, s);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kNoNode);
}

TEST_F(Door, ConfigTakesTheEditorWithoutTheBbs) {
    for (const char* word : {"CONFIG", "Config", "config"}) {
        SCOPED_TRACE(word);
        // Q leaves the editor and N declines to save. SBBSNODE is absent, so an editor that needed
        // the BBS would mention it in the output.
        RunResult r = run({word}, false, "QN");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.find("SBBSNODE"), std::string::npos);
        EXPECT_EQ(r.caller, "");
        EXPECT_NE(r.out.find("Pelvane 2.23"), std::string::npos);
    }
    // One check serves all three runs, as they share the tree.
    EXPECT_FALSE(BbsTree::exists(tree.config_path()));   // N: nothing saved
}

// The directory holds no drop file, so start-up fails at once and its message shows the path the
// door built. Both spellings must give a single separator; a doubled one would not match.
TEST_F(Door, SeparatorAddedToTheNodeDirectoryOnlyWhenMissing) {
    std::string dir = tree.root() + "empty";
    std::filesystem::create_directories(dir);
    for (const std::string& value : {dir, dir + "/"}) {
        SCOPED_TRACE(value);
        RunSpec s;
        s.env["SBBSNODE"] = value;
        RunResult r = run_door(tree, s);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "Can't open " + dir + "/XTRN.DAT\r\n");
    }
}

TEST_F(Door, StartUpFailuresEndWithCodeOne) {
    std::remove(tree.node_dab_path().c_str());
    RunResult r = run({"EMAIL"});
    EXPECT_EQ(r.exit_code, 1);
    // This error reaches the caller's side and leaves standard output empty, while the name file
    // error below goes to standard output.
    EXPECT_NE(r.caller.find("Error opening " + tree.ctrl_dir() + "NODE.DAB\r\n"), std::string::npos) << r.caller;
    EXPECT_EQ(r.out, "");

    // NODE.DAB is put back so that the second run gets past it and fails on the name file.
    tree.write_node_dab(4);
    std::remove(tree.names_path().c_str());
    r = run({"EMAIL"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "\r\n\aError opening " + tree.data_dir() + "USER/NAME.DAT\r\n");
}

TEST_F(Door, StartsInAFullTree) {
    tree.write_intrsbbs("1234");
    RunResult r = run({"EMAIL"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    // The door has removed intrsbbs.dat from the node directory by the time it ends.
    EXPECT_FALSE(left_exists(tree.node_dir(), "intrsbbs.dat"));
}

// Directories, data files and the program itself have upper-case names here, so a clean exit with
// empty output shows that the door finds them on a case-sensitive file system.
TEST_F(Door, UpperCaseTreeAsCopiedFromDos) {
    bbsfix::TreeOptions o = built_tree_options();
    o.upper_case = true;
    o.door_name = "PELVANE.EXE";
    BbsTree dos(o);
    RunSpec s;
    RunResult r = run_door(dos, s);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

// The configuration file is found beside the door by the door's own path
// (not the working directory): its DoorDir moves the caller's book.
TEST_F(Door, ConfigurationBesideTheProgram) {
    // The case of the configuration file's extension follows the program name, so both forms are
    // run.
    for (const char* door_name : {"pelvane", "PELVANE.EXE"}) {
        SCOPED_TRACE(door_name);
        bbsfix::TreeOptions o = built_tree_options();
        o.door_name = door_name;
        BbsTree t(o);
        std::string books = t.root() + "books";
        std::filesystem::create_directories(books);
        t.write_config("DoorDir " + books + "\r\n");
        EXPECT_EQ(t.config_path(), t.door_dir() + (std::string(door_name) == "pelvane" ? "pelvane.cfg" : "PELVANE.CFG"));
        RunSpec s;
        s.cwd = t.root();   // started from elsewhere: the path still leads to it
        // Answers the pause that follows the notice about a new address book.
        s.keys = "\r";
        RunResult r = run_door(t, s);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(left_exists(books, "PV1.ADD")) << r.caller;
        // The book must be absent beside the door as well: together with the check above, this
        // shows that DoorDir was read and replaced the default place.
        EXPECT_FALSE(left_exists(t.door_dir(), "PV1.ADD"));
    }
}
