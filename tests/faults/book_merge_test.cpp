// A book changed under a running door: the door's write-back applies its
// own visit's changes to the book as it is now, so that what another
// program saved meanwhile is kept, and tells the caller once.  Real door
// processes, pelvadm and a shell as the other programs; with the book lock
// working (another program got the book while a lock was lost) and with a
// lock file that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/live_door.h"

namespace {

using bbsfix::BbsTree;
using Entries = std::vector<std::pair<std::string, std::string>>;

const char kMenu[] = "(B)eginning, (M)ore";
const char kMerged[] = "\aYour address book was changed elsewhere during this visit.\r\n"
                       "Both sets of changes were kept.\r\n";
const Entries kLoaded = {{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}};

// Caller 12 with a drop file on nodes 1 and 2.
struct Tree {
    BbsTree tree{fault_tree_options()};
    explicit Tree(bool lock_usable = true) {
        tree.write_config(fault_config);
        bbsfix::CallerProfile p = tree.options().caller;
        p.node_num = 2;
        tree.write_dropfile_for(2, p);
        tree.write_door_file("PV12.ADD", book_file(kLoaded));
        // A folder where the lock file belongs: no door can lock the book.
        if (!lock_usable) std::filesystem::create_directory(tree.door_dir() + "PELVANE.LCK");
    }
    std::string book() const { return tree.door_file("PV12.ADD"); }
    std::string path() const { return tree.door_dir() + "PV12.ADD"; }
    // Another program saves a whole book the way every writer here does:
    // a new file renamed over the old one.
    void saved_elsewhere(const std::string& bytes) {
        BbsTree::write_file(tree.root() + "other.tmp", bytes);
        RunSpec s;
        s.args = {"-c", "mv \"$0\" \"$1\"", tree.root() + "other.tmp", path()};
        ASSERT_EQ(run_program("/bin/sh", s).exit_code, 0);
    }
    RunResult import(const std::string& email) {
        const std::string card = tree.root() + "card.vcf";
        BbsTree::write_file(card, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\nEMAIL:" + email +
                                      "\r\nNOTE:imported\r\nEND:VCARD\r\n");
        RunSpec s;
        s.args = {"import", "12", card};
        s.cwd = tree.door_dir();
        return run_program(bin_path("pelvadm"), s);
    }
};

// Ends a visit with Q: true when the caller was told of a merge (and
// answered its pause).
bool quit(LiveDoor& door) {
    door.type("Q");
    int seen = door.wait_for_any({kMerged, "\x1b[0m"}, 10000);
    bool told = door.caller().find(kMerged) != std::string::npos;
    if (told || seen == 0) door.type(" ");
    EXPECT_EQ(door.finish(), 0) << door.caller();
    return told;
}

// The door holds the lock; another program gets the book anyway (a file
// server that restarted has forgotten the lock) and saves an added entry,
// an edited note and a deleted entry.  The visit adds, edits and deletes
// other entries; its write-back keeps both.
TEST(BookMerge, ABookSavedElsewhereUnderAHeldLockKeepsBothSetsOfChanges) {
    Tree t;
    LiveDoor door(t.tree);
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    t.saved_elsewhere(book_file({{"alice@example.org", "Alice on B"}, {"bob@example.org", "Bob"},
                                 {"zed@example.org", "Zed"}}));
    // Visit: adds new@, deletes bob (entry 2), edits carol's note (now 2).
    door.type("Anew@example.org\rNew\r\r");
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    door.type("D2Y");
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    door.type("E2Ycarol@example.org\rCarol here\r");
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
    EXPECT_TRUE(quit(door)) << door.caller();
    EXPECT_EQ(t.book(), book_file({{"alice@example.org", "Alice on B"},
                                   {"carol@example.org", "Carol here"},
                                   {"new@example.org", "New"},
                                   {"zed@example.org", "Zed"}}));
    EXPECT_EQ(door.caller().find(kMerged), door.caller().rfind(kMerged)) << "told once";
}

// Both changed the same entry: the change that keeps more wins (an edit
// over a delete), else this visit's.
TEST(BookMerge, OneEntryChangedOnBothSides) {
    const struct {
        const char* what;
        Entries elsewhere;   // the book another program saved
        std::string keys;    // this visit, from the first page
        Entries want;
    } cases[] = {
        {"edited there, deleted here", {{"alice@example.org", "Alice on B"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}},
         "D1Y", {{"alice@example.org", "Alice on B"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}}},
        {"deleted there, edited here", {{"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}},
         "E1Yalice@example.org\rAlice here\r", {{"alice@example.org", "Alice here"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}}},
        {"edited on both sides", {{"alice@example.org", "Alice on B"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}},
         "E1Yalice@example.org\rAlice here\r", {{"alice@example.org", "Alice here"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}}},
        {"deleted on both sides", {{"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}},
         "D1Y", {{"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}}},
        {"added on both sides", {{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}, {"new@example.org", "From B"}},
         "Anew@example.org\rFrom here\r\r", {{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}, {"new@example.org", "From here"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        LiveDoor door(t.tree);
        ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
        t.saved_elsewhere(book_file(c.elsewhere));
        door.type(c.keys);
        ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
        EXPECT_TRUE(quit(door));
        EXPECT_EQ(t.book(), book_file(c.want));
    }
}

// What may become of the book between the load and the write-back besides
// another program's save.  Nothing the visit added is lost, nor anything
// the book on disk still holds.
TEST(BookMerge, ABookReplacedEmptiedCutOrDeletedUnderTheDoor) {
    const Entries with_new = {{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"},
                              {"carol@example.org", "Carol"}, {"new@example.org", "New"}};
    const struct {
        const char* what;
        std::string bytes;   // the book then ("-": deleted)
        Entries want;
        bool told;
    } cases[] = {
        {"replaced, an entry added there", book_file({{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}, {"dave@example.org", "Dave"}}),
         {{"alice@example.org", "Alice"}, {"bob@example.org", "Bob"}, {"carol@example.org", "Carol"}, {"dave@example.org", "Dave"}, {"new@example.org", "New"}}, true},
        {"emptied", "", with_new, false},
        {"deleted", "-", with_new, false},
        {"cut inside an entry's note", "Test Caller\r\nalice@example.org\r\nAlice\r\nbob@example.org\r\nBo", with_new, true},
        {"cut after an address", "Test Caller\r\nalice@example.org\r\nAlice\r\nbob@example.org\r\n", with_new, true},
        {"cut in the name line", "Test Cal", with_new, false},
        {"another caller's book put there", book_file({{"x@example.org", "X"}}, "Someone Else"), with_new, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        LiveDoor door(t.tree);
        ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
        if (c.bytes == "-")
            std::filesystem::remove(t.path());
        else
            BbsTree::write_file(t.path(), c.bytes);
        door.type("Anew@example.org\rNew\r\r");
        ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();
        EXPECT_EQ(quit(door), c.told) << door.caller();
        EXPECT_EQ(t.book(), book_file(c.want));
    }
}

// The same caller's two doors and pelvadm import write the book in every
// order, with no lock to keep them apart: every one's change is kept.  The
// door on node 1 adds a@, the one on node 2 adds b@ and deletes alice,
// import adds i@; both doors are in their visits before anyone writes.
TEST(BookMerge, TwoDoorsAndAnImportWithoutALockInEveryOrder) {
    const Entries want = {{"a@example.org", "From A"}, {"b@example.org", "From B"}, {"bob@example.org", "Bob"},
                          {"carol@example.org", "Carol"}, {"i@example.org", "imported"}};
    for (const std::string order : {"ABI", "AIB", "BAI", "BIA", "IAB", "IBA"}) {
        SCOPED_TRACE(order);
        Tree t(false);
        t.tree.set_node_status(1, 3, 8, 12);
        t.tree.set_node_status(2, 3, 8, 12);
        LiveDoor a(t.tree);
        LiveDoor b(t.tree, {"EMAIL"}, 2);
        ASSERT_TRUE(a.wait_for(kMenu)) << a.caller();
        ASSERT_TRUE(b.wait_for(kMenu)) << b.caller();
        a.type("Aa@example.org\rFrom A\r\r");
        b.type("Ab@example.org\rFrom B\r\r");
        ASSERT_TRUE(a.wait_for(kMenu)) << a.caller();
        ASSERT_TRUE(b.wait_for(kMenu)) << b.caller();
        b.type("D1Y");
        ASSERT_TRUE(b.wait_for(kMenu)) << b.caller();
        for (size_t i = 0; i < order.size(); i++) {
            const bool someone_wrote = i > 0;
            if (order[i] == 'A') {
                EXPECT_EQ(quit(a), someone_wrote) << "door A";
            } else if (order[i] == 'B') {
                EXPECT_EQ(quit(b), someone_wrote) << "door B";
            } else {
                RunResult r = t.import("i@example.org");
                EXPECT_EQ(r.exit_code, 0) << r.caller;
            }
        }
        EXPECT_EQ(t.book(), book_file(want));
    }
}

}  // namespace
