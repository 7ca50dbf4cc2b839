// No temporary is left behind: not by a hang-up, a kill or a time-out at
// the pause of a FILE hand-off to an Internet address (the script is only
// begun once the caller has answered), and whatever killed writers left
// beside the book and the script goes with the next visit.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"

namespace {

using bbsfix::BbsTree;
using Names = std::vector<std::string>;

const char kNoFiles[] =
    "This system can NOT send files to the internet.\r\nYou may send a message though.\r\n[Hit a key] ";

Names hidden(const std::string& dir) {
    Names h;
    for (const std::string& n : names_in(dir))
        if (n[0] == '.') h.push_back(n);
    return h;
}

// A FILE visit whose caller picks an Internet address behind a gateway.
struct FileVisit {
    BbsTree tree{fault_tree_options()};
    const std::string book = book_file({{"zed@example.com", "Zed"}});
    FileVisit() {
        tree.write_config("InternetOption gate@example.net\r\nTimeZone TZ=UTC0\r\n");
        tree.write_door_file("PV12.ADD", book);
    }
};

TEST(Leftovers, HangUpAtTheFilePauseLeavesNoScript) {
    FileVisit v;
    RunSpec s;
    s.args = {"FILE"};
    s.keys = "1";   // then the line goes dead at the pause
    RunResult r = run_door(v.tree, s);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.caller.find(kNoFiles), std::string::npos) << r.caller;
    EXPECT_EQ(hidden(v.tree.exec_dir()), Names{});
    EXPECT_FALSE(left_exists(v.tree.exec_dir(), "pelv1.src"));
    EXPECT_FALSE(left_exists(v.tree.exec_dir(), "pelv1.bin"));
    EXPECT_EQ(v.tree.door_file("PV12.ADD"), v.book);
    EXPECT_EQ(hidden(v.tree.door_dir()), Names{});
}

// Even a kill (no exit handler runs) at that pause leaves nothing.
TEST(Leftovers, KillAtTheFilePauseLeavesNoScript) {
    FileVisit v;
    Victim door(v.tree.door_path(), {"FILE"}, v.tree.door_dir(), {{"SBBSNODE", v.tree.node_dir()}});
    door.type("1");
    ASSERT_TRUE(door.wait_for(kNoFiles)) << door.output();
    EXPECT_FALSE(door.kill_after(0));
    EXPECT_EQ(hidden(v.tree.exec_dir()), Names{});
    EXPECT_FALSE(left_exists(v.tree.exec_dir(), "pelv1.src"));
}

// The caller who answers the pause still gets the specified script.
TEST(Leftovers, AnsweredFilePauseStillHandsOff) {
    FileVisit v;
    RunSpec s;
    s.args = {"FILE"};
    s.keys = "1";
    s.pieces.push_back({"\r", 0, "[Hit a key] "});
    RunResult r = run_door(v.tree, s);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.caller.find(kNoFiles), std::string::npos) << r.caller;
    EXPECT_EQ(read_left(v.tree.exec_dir(), "pelv1.src"),
              "setstr \"zed@example.com @gate@example.net\\r\"\r\nungetstr \r\nMAIL_SEND_NETMAIL\r\n");
    EXPECT_EQ(hidden(v.tree.exec_dir()), Names{});
}

TEST(Leftovers, TheNextVisitClearsWhatKilledWritersLeft) {
    BbsTree tree(fault_tree_options());
    tree.write_config(fault_config);
    const std::string book = book_file({{"alice@example.org", "Alice"}});
    tree.write_door_file("PV12.ADD", book);
    // Temporaries of doors killed in earlier visits, and one of another
    // caller's book, which this visit does not write.
    const Names stale_door = {".PV12.ADD.31337.0.tmp", ".PV12.ADD.4711.2.tmp"};
    for (const std::string& n : stale_door) tree.write_door_file(n, "half a book");
    tree.write_door_file(".PV7.ADD.31337.1.tmp", "another book's");
    BbsTree::write_file(tree.exec_dir() + ".pelv1.src.31337.0.tmp", "setstr");
    RunSpec s;
    s.keys = "Q";
    RunResult r = run_door(tree, s);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tree.door_file("PV12.ADD"), book);
    EXPECT_EQ(hidden(tree.door_dir()), Names{".PV7.ADD.31337.1.tmp"});
    EXPECT_EQ(hidden(tree.exec_dir()), Names{});
}

// A rename cut in two by a file system without a journal leaves the book
// missing and the new one whole under its synced temporary's name: the
// next visit puts it in place instead of making a new book.  A temporary
// that is not a whole book, or was never synced (its writer was killed
// while writing, maybe just after a whole entry), is no book: a new one is
// made and the leftover goes.
TEST(Leftovers, TheNextVisitRestoresABookWhoseRenameWasCutInTwo) {
    const struct {
        const char* what;
        const char* name;
        std::string left;
        bool restored;
    } cases[] = {
        {"whole", ".PV12.ADD.31337.0.new", book_file({{"alice@example.org", "Alice"}}), true},
        {"cut short", ".PV12.ADD.31337.0.new", "Test Caller\r\nalice@example.org\r\n", false},
        {"never synced", ".PV12.ADD.31337.0.tmp", book_file({{"alice@example.org", "Alice"}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree tree(fault_tree_options());
        tree.write_config(fault_config);
        tree.write_door_file(c.name, c.left);
        RunSpec s;
        s.keys = "\rQ";
        RunResult r = run_door(tree, s);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.caller.find("Creating new Address Book") == std::string::npos, c.restored) << r.caller;
        if (c.restored) {
            EXPECT_EQ(tree.door_file("PV12.ADD"), c.left);
        }
        EXPECT_EQ(hidden(tree.door_dir()), Names{});
    }
}

}  // namespace
