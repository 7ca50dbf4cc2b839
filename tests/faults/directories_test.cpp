// Folders the programs cannot use.  The tests run as root, for whom file
// modes stop nothing, so a folder is made unusable by what stands in its
// place: a missing folder, a regular file where a folder should be, a
// folder where a file should be, and (where this process may mount) a
// read-only folder.  Each time the program says what failed, touches
// nothing it cannot write whole, and ends or goes on as its start-up rules
// say.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bbs/lib/fixture.h"
#include "mylibs/bbsio.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/scratch_files.h"

namespace fs = std::filesystem;

namespace {

using bbsfix::BbsTree;

// Shared by the two tests in which the script cannot be written: the exec folder that is missing
// or a file, and the one mounted read-only. Both look for it anywhere in the caller's output.
const char kNoMail[] = "\aThe mail could not be prepared: no mail will be sent.\r\n";
// One entry is enough: the tests compare the book with these bytes after the run, so a lost, added
// or rewritten entry shows.
const std::string kBook = book_file({{"friend@node.example", "note"}});

// What a test needs after the run. The tree is held here because the checks read its folders once
// visit() has returned.
struct Visit {
    RunResult r;
    std::unique_ptr<BbsTree> tree;   // as the run left it
    std::string book;                // PV12.ADD afterwards
};

// A door visit in a tree first laid out, then broken by `spoil`.
Visit visit(const std::function<void(bbsfix::TreeOptions&)>& options, const std::function<void(BbsTree&)>& spoil,
            const std::string& keys, bool with_book = true) {
    // The order matters: `options` changes paths before the tree is built from them, while `spoil`
    // works on the finished tree. Either may be null and is then skipped.
    bbsfix::TreeOptions o = fault_tree_options();
    if (options) options(o);
    Visit v;
    v.tree = std::make_unique<BbsTree>(o);
    BbsTree& t = *v.tree;
    t.write_config(fault_config);
    // Without a book the name PV12.ADD stays free, either for a new caller or for `spoil` to put
    // something else there.
    if (with_book) t.write_door_file("PV12.ADD", kBook);
    // Comes after the configuration and the book are written, since the setup itself needs the
    // folders that are about to be broken.
    if (spoil) spoil(t);
    RunSpec s;
    s.keys = keys;
    s.timeout_ms = 10000;
    v.r = run_door(t, s);
    v.book = t.door_file("PV12.ADD");
    return v;
}

// Puts a regular file where the folder `dir` stood, deleting the folder with all it holds. The
// tree's folder paths end in a slash, which only a folder can match, so "x/exec/" is first cut to
// "x/exec"; a path without the slash is used as it is.
void replace_with_file(const std::string& dir, const std::string& bytes) {
    std::string d = dir;
    if (!d.empty() && d.back() == '/') d.pop_back();
    fs::remove_all(d);
    BbsTree::write_file(d, bytes);
}

TEST(Folders, ExecFolderThatCannotTakeTheScript) {
    const struct {
        const char* what;
        std::function<void(bbsfix::TreeOptions&)> options;
    } cases[] = {
        {"missing", [](bbsfix::TreeOptions& o) { o.caller.exec_dir = "/nonexistent/pelvane-test/exec/"; }},
        {"a regular file", nullptr},
    };
    // A case with null options is the regular file one: its tree is built with a normal exec
    // folder, which the spoil function then replaces. The other case is already broken by the path
    // in its options, so the same function does nothing there.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Visit v = visit(
            c.options,
            [&](BbsTree& t) {
                if (!c.options) replace_with_file(t.exec_dir(), "not a folder");
            },
            "1\r");
        if (!c.options) {
            std::string exec = v.tree->exec_dir();
            EXPECT_EQ(BbsTree::read_file(exec.substr(0, exec.size() - 1)), "not a folder");
        }
        EXPECT_NE(v.r.caller.find(kNoMail), std::string::npos) << v.r.caller;
        // The compiler's own failure text must be absent: without a script there is nothing to
        // compile, and the caller gets the one message only.
        EXPECT_EQ(v.r.caller.find("BAJA.EXE"), std::string::npos);
        EXPECT_EQ(v.r.exit_code, 0);
        EXPECT_EQ(v.book, kBook);
    }
    // The door must not make the missing folders itself in order to get its script written.
    EXPECT_FALSE(fs::exists("/nonexistent/pelvane-test"));
}

// A folder under the book's name cannot be opened as a book, so the door goes on as for a new
// caller, fails again when it creates the file, and ends with exit code 1. The file inside the
// folder shows that it was neither emptied nor replaced.
TEST(Folders, BookNameTakenByAFolder) {
    Visit v = visit(nullptr,
                    [&](BbsTree& t) {
                        fs::create_directory(t.door_dir() + "PV12.ADD");
                        BbsTree::write_file(t.door_dir() + "PV12.ADD/keep", "kept");
                    },
                    "\r\r", false);
    EXPECT_EQ(BbsTree::read_file(v.tree->door_dir() + "PV12.ADD/keep"), "kept");
    // The whole listing is compared, so a temporary file left behind by the failed creation would
    // fail the test too.
    EXPECT_EQ(names_in(v.tree->door_dir()), (std::vector<std::string>{"PELVANE.LCK", "PV12.ADD", "pelvane", "pelvane.cfg"}));
    EXPECT_NE(v.r.caller.find("Failed to open PV12.ADD file.\r\nCreating new Address Book file for you.\r\n"),
              std::string::npos)
        << v.r.caller;
    EXPECT_NE(v.r.caller.find("Failed to create PV12.ADD file.\r\n"), std::string::npos) << v.r.caller;
    EXPECT_EQ(v.r.exit_code, 1);
}

// A link or a FIFO where the book should be: the visit never hangs on a
// FIFO, and a write-back replaces a link itself, never the file it points
// to (another caller's book, a file outside the tree).
TEST(Folders, BookNameTakenByALinkOrAFifo) {
    const std::string own_elsewhere = book_file({{"mine@node.example", "mine"}});
    const std::string others = book_file({{"theirs@node.example", "theirs"}}, "Someone Else");
    const struct {
        const char* what;
        const char* target;   // of the link
        std::string target_bytes;
        int exit_code;
    } cases[] = {
        {"link to the caller's book outside the tree", "outside.add", own_elsewhere, 0},
        {"link to another caller's book", "PV13.ADD", others, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string target;
        Visit v = visit(nullptr,
                        [&](BbsTree& t) {
                            const std::string book = t.door_dir() + "PV12.ADD";
                            // PV13.ADD goes into the door folder, beside the caller's own book, as
                            // a real neighbour's book would; the other target goes into the root
                            // of the tree, outside the door folder.
                            target = std::string(c.target) == "PV13.ADD" ? t.door_dir() + c.target : t.root() + c.target;
                            BbsTree::write_file(target, c.target_bytes);
                            fs::create_symlink(target, book);
                        },
                        "\rAadded@node.example\r\r\rQ", false);
        EXPECT_EQ(v.r.exit_code, c.exit_code) << v.r.caller;
        const std::string book = v.tree->door_dir() + "PV12.ADD";
        EXPECT_EQ(BbsTree::read_file(target), c.target_bytes) << "written through the link";
        // symlink_status looks at the name itself. A plain is_regular_file(book) would follow the
        // link and be true even if the link were still there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(book))) << "the link itself is replaced";
        EXPECT_NE(BbsTree::read_file(book).find("added@node.example"), std::string::npos);
    }

    // A FIFO is no book: nothing waits on it, and it stays.
    BbsTree t(fault_tree_options());
    // This visit is laid out by hand because visit() reads PV12.ADD back at its end, and a plain
    // open of a FIFO for reading waits until somebody writes to it.
    t.write_config(fault_config);
    ASSERT_EQ(mkfifo((t.door_dir() + "PV12.ADD").c_str(), 0600), 0);
    RunSpec s;
    s.keys = "\r\r";
    s.timeout_ms = 10000;
    RunResult r = run_door(t, s);
    EXPECT_NE(r.caller.find("Failed to create PV12.ADD file.\r\n"), std::string::npos) << r.caller;
    EXPECT_EQ(r.exit_code, 1);
    // The type is asked for without opening the FIFO, so the check itself cannot wait on it.
    EXPECT_EQ(fs::symlink_status(t.door_dir() + "PV12.ADD").type(), fs::file_type::fifo);
}

// The hand-off's script linked to a file outside the tree: the link is
// replaced by the script, the file it pointed to keeps its bytes.
TEST(Folders, ScriptNameTakenByALink) {
    // Filled in by the spoil function, since the path is known only once the tree exists, and read
    // again by the checks after the visit.
    std::string outside;
    Visit v = visit(nullptr,
                    [&](BbsTree& t) {
                        outside = t.root() + "outside.txt";
                        BbsTree::write_file(outside, "keep");
                        fs::create_symlink(outside, t.exec_dir() + "pelv1.src");
                    },
                    "1\r");
    EXPECT_EQ(v.r.exit_code, 0) << v.r.caller;
    EXPECT_EQ(BbsTree::read_file(outside), "keep");
    const std::string script = v.tree->exec_dir() + "pelv1.src";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(script)));
    EXPECT_NE(BbsTree::read_file(script).find("friend@node.example"), std::string::npos) << BbsTree::read_file(script);
}

TEST(Folders, MessageFolderThatIsAFile) {
    // The caller, user 12 on node 1, is flagged as having a message, and sends one to node 2 with
    // Ctrl-P, 2, the text and Enter. The key string is written in two pieces because a hex escape
    // takes every hex digit that follows: "\x102" would not be 0x10 and then '2'.
    Visit v = visit(nullptr,
                    [](BbsTree& t) {
                        t.set_node_status(1, 3, 0, 12);
                        t.set_node_flags(1, NF_USER_MSG);
                        t.set_node_status(2, 3, 0, 1);
                        replace_with_file(t.msgs_dir(), "not a folder");
                    },
                    "\x10" "2hello there\rQ");
    EXPECT_NE(v.r.out.find("Couldn't open "), std::string::npos) << v.r.out;
    EXPECT_NE(v.r.out.find("n002.msg for append\r\n"), std::string::npos) << v.r.out;
    EXPECT_EQ(BbsTree::read_file(v.tree->data_dir() + "msgs"), "not a folder");
    // The caller's flag stays set, as the message it announces could not be read.
    EXPECT_EQ(v.tree->node(1).flags, NF_USER_MSG);
    // Node 2 must not be flagged for a message that was never stored.
    EXPECT_EQ(v.tree->node(2).flags & NF_NODE_MSG, 0);
    EXPECT_EQ(v.r.exit_code, 0);
    EXPECT_EQ(v.book, kBook);
}

// Each case breaks one folder, either through the options or by spoiling the finished tree, and
// leaves the other function null. All of them must stop the door with exit code 1 before it
// changes the book.
TEST(Folders, StartUpFoldersMissing) {
    const struct {
        const char* what;
        std::function<void(bbsfix::TreeOptions&)> options;
        std::function<void(BbsTree&)> spoil;
        const char* message;   // on the caller's screen or standard output
    } cases[] = {
        {"control folder", [](bbsfix::TreeOptions& o) { o.caller.ctrl_dir = "/nonexistent/pelvane-test/ctrl/"; },
         nullptr, "\r\n\aError opening /nonexistent/pelvane-test/ctrl/NODE.DAB\r\n"},
        {"user folder is a file", nullptr,
         [](BbsTree& t) { replace_with_file(t.data_dir() + "user", "not a folder"); }, "\r\n\aError opening "},
        {"node folder is a file", nullptr,
         [](BbsTree& t) { replace_with_file(t.node_dir(), "not a folder"); }, "Can't open "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Visit v = visit(c.options, c.spoil, "Q");
        EXPECT_EQ(v.r.exit_code, 1);
        // Some of these reports go to standard output and some to the caller, so the two are
        // joined and searched as one.
        EXPECT_NE((v.r.out + v.r.caller).find(c.message), std::string::npos) << v.r.out << v.r.caller;
        EXPECT_EQ(v.book, kBook) << "the book is not touched";
    }
}

TEST(Folders, ConfigurationNameTakenByAFolder) {
    BbsTree t(fault_tree_options());
    fs::create_directory(t.config_path());
    RunSpec s;
    s.args = {"CONFIG"};
    s.set_sbbsnode = false;
    s.keys = "QY\r";
    RunResult r = run_door(t, s);
    EXPECT_NE(r.out.find("The configuration file could not be written:"), std::string::npos) << r.out;
    // A failed save is told on the screen only: the editor still ends with 0, so the exit code
    // does not show whether the configuration was written.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(fs::is_directory(t.config_path()));
}

// One book that cannot be created does not stop the rest: PV0.ADD fails, PV1.ADD is still written
// whole, and the exit code is nonzero for the run as a whole.
TEST(Folders, ConverterBookNameTakenByAFolder) {
    ScratchDir dir;
    write_bytes(dir / "USER0.ADD", "First Owner\r\nfirst@node.example\r\n");
    write_bytes(dir / "USER1.ADD", "Second Owner\r\nsecond@node.example\r\n");
    fs::create_directory(dir / "PV0.ADD");
    RunSpec s;
    s.args = {"1"};
    s.cwd = dir.path();
    RunResult r = run_program(bin_path("pelvcnv"), s);
    EXPECT_NE(r.out.find("\nFAILED TO CREATE NEW PV0.ADD FILE!!!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nUSER1.ADD file updated successfully!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.exit_code, 0);
    EXPECT_TRUE(fs::is_directory(dir / "PV0.ADD"));
    // The old format has only addresses, so the converter adds a note line "None" after each: one
    // address becomes two lines below the owner's name.
    EXPECT_EQ(read_bytes(dir / "PV1.ADD"), "Second Owner\r\nsecond@node.example\r\nNone\r\n");
}

// ---------------------------------------------------------------- read-only folders

class ReadOnly : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so no test of this class reaches a
    // mount it is not able to make.
    void SetUp() override {
        if (!private_mounts()) GTEST_SKIP() << "no mount namespace of our own here: no read-only folder";
    }
};

// A book that must be written and cannot be is reported; one the visit
// left as the door would write it again needs no write at all.
TEST_F(ReadOnly, DoorFolder) {
    // The same book with LF line ends: written again with CR LF.
    std::string lf_book = kBook;
    for (size_t at; (at = lf_book.find("\r\n")) != std::string::npos;) lf_book.erase(at, 1);
    const struct {
        const char* what;
        std::string book;
        const char* keys;
        const char* message;
        int exit_code;
    } cases[] = {
        {"returning caller, a book to write again", lf_book, "Q", "\r\n\aFailed to open PV12.ADD file.\r\n", 1},
        {"returning caller, nothing to write", kBook, "Q", "", 0},
        {"new caller", "", "\r", "Failed to create PV12.ADD file.\r\n", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree t(fault_tree_options());
        t.write_config(fault_config);
        if (!c.book.empty()) t.write_door_file("PV12.ADD", c.book);
        RunResult r;
        {
            ReadOnlyDir ro(t.door_dir());
            ASSERT_TRUE(ro.ok());
            RunSpec s;
            s.keys = c.keys;
            r = run_door(t, s);
        }
        EXPECT_NE(r.caller.find(c.message), std::string::npos) << r.caller;
        if (!*c.message) {
            EXPECT_EQ(r.caller.find("Failed"), std::string::npos) << r.caller;
        }
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(t.door_file("PV12.ADD"), c.book);
    }
}

TEST_F(ReadOnly, ExecFolder) {
    BbsTree t(fault_tree_options());
    t.write_config(fault_config);
    t.write_door_file("PV12.ADD", kBook);
    RunResult r;
    {
        ReadOnlyDir ro(t.exec_dir());
        ASSERT_TRUE(ro.ok());
        RunSpec s;
        s.keys = "1\r";
        r = run_door(t, s);
    }
    EXPECT_NE(r.caller.find(kNoMail), std::string::npos) << r.caller;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(t.door_file("PV12.ADD"), kBook);
    EXPECT_FALSE(left_exists(t.exec_dir(), "pelv1.src"));
}

// Both directions fail in one visit: the message waiting for user 12 cannot be taken, and the one
// typed for node 2 cannot be stored. The visit itself goes on and ends with 0.
TEST_F(ReadOnly, MessageFolder) {
    BbsTree t(fault_tree_options());
    t.write_config(fault_config);
    t.write_door_file("PV12.ADD", kBook);
    t.set_node_status(1, 3, 0, 12);
    t.set_node_flags(1, NF_USER_MSG);
    t.set_node_status(2, 3, 0, 1);
    t.put_user_msg(12, "waiting\r\n");
    RunResult r;
    {
        ReadOnlyDir ro(t.msgs_dir());
        ASSERT_TRUE(ro.ok());
        RunSpec s;
        s.keys = "\x10" "2hello there\rQ";
        r = run_door(t, s);
    }
    // Nothing can be emptied, so nothing is shown: the message waits, flagged.
    EXPECT_NE(r.caller.find("\aError opening " + t.user_msg_path(12) + " for read/write access\r\n"),
              std::string::npos)
        << r.caller;
    EXPECT_EQ(r.caller.find("waiting"), std::string::npos);
    EXPECT_EQ(BbsTree::read_file(t.user_msg_path(12)), "waiting\r\n");
    EXPECT_EQ(t.node(1).flags, NF_USER_MSG);
    EXPECT_NE(r.out.find("Couldn't open " + t.node_msg_path(2) + " for append\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(t.node(2).flags & NF_NODE_MSG, 0);
    EXPECT_EQ(r.exit_code, 0);
}

// As with a folder in the file's place, the editor reports the failed save; here there is also an
// earlier configuration, which must keep its bytes.
TEST_F(ReadOnly, ConfigurationFolder) {
    BbsTree t(fault_tree_options());
    const std::string before = "SysopName Old Sysop\r\n";
    t.write_config(before);
    RunResult r;
    {
        ReadOnlyDir ro(t.door_dir());
        ASSERT_TRUE(ro.ok());
        RunSpec s;
        s.args = {"CONFIG"};
        s.set_sbbsnode = false;
        s.keys = "QY\r";
        r = run_door(t, s);
    }
    EXPECT_NE(r.out.find("The configuration file could not be written:"), std::string::npos) << r.out;
    EXPECT_EQ(BbsTree::read_file(t.config_path()), before);
}

TEST_F(ReadOnly, ConverterFolder) {
    ScratchDir dir;
    write_bytes(dir / "USER0.ADD", "First Owner\r\nfirst@node.example\r\n");
    write_bytes(dir / "PV0.ADD", "First Owner\r\nold@node.example\r\nkept\r\n");
    RunResult r;
    {
        ReadOnlyDir ro(dir.path());
        ASSERT_TRUE(ro.ok());
        RunSpec s;
        s.args = {"0"};
        s.cwd = dir.path();
        r = run_program(bin_path("pelvcnv"), s);
    }
    EXPECT_NE(r.out.find("\nFAILED TO CREATE NEW PV0.ADD FILE!!!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(read_bytes(dir / "PV0.ADD"), "First Owner\r\nold@node.example\r\nkept\r\n");
}

}  // namespace
