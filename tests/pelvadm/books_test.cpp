// The book subcommands on bad input: user numbers, missing, linked, huge
// and binary books and import files, a book a door holds, a large import
// with duplicates, over-long addresses and characters outside code page
// 437; and verify naming each kind of damage, repair mending it.
#include <unistd.h>

#include <filesystem>

#include "tests/pelvadm/adm_fixture.h"
#include "tests/support/live_door.h"

namespace {

using bbsfix::BbsTree;
namespace fs = std::filesystem;

// Runs the built pelvadm on books and import files, good and bad, and checks its exit code, its
// messages and the bytes left in the book. Each Door is a fresh BBS tree with this book for caller
// 12, so one case cannot spoil the next. The codes tested are 0 for done, 1 for a bad command
// line, 2 for damage found or entries left out, 3 for a file that cannot be taken and 4 for a book
// a door holds. Where a book must stay untouched, it is compared with kBook, byte for byte.
const std::string kBook = book_file({{"alice@example.org", "Alice"}, {"Jo Ann@1:2/3", "Fidonet"}});

// The tree is a member with its own initializer, so it stands before the constructor body writes
// the configuration and the book into it. run starts pelvadm in the door's directory, which is why
// the tests can name a book by user number alone.
struct Door {
    BbsTree tree{fault_tree_options()};
    Door() {
        tree.write_config(fault_config);
        tree.write_door_file("PV12.ADD", kBook);
    }
    std::string dir() const { return tree.door_dir(); }
    RunResult run(const std::vector<std::string>& args) { return adm(args, dir()); }
    std::string book() const { return tree.door_file("PV12.ADD"); }
};

TEST(Books, UserNumbers) {
    Door d;
    // Both sides of the upper limit are here: 65536 is refused as a number (1), while 65535 is a
    // good number that merely has no book (3). -3 is taken for an option before it is looked at as
    // a number. The empty error text of the last case is found in any output, so there only the
    // exit code counts.
    const struct {
        const char* word;
        int code;
        const char* error;
    } cases[] = {
        {"0", 1, "0: not a user number (1 to 65535)"},
        {"abc", 1, "abc: not a user number"},
        {"65536", 1, "65536: not a user number"},
        {"-3", 1, "unknown option -3"},
        {"65535", 3, "PV65535.ADD: no such book"},
        {"12", 0, ""},
    };
    for (const auto& c : cases)
        for (const char* cmd : {"show", "export", "verify", "repair"}) {
            SCOPED_TRACE(std::string(cmd) + " " + c.word);
            RunResult r = d.run({cmd, c.word});
            EXPECT_EQ(r.exit_code, c.code) << r.caller;
            EXPECT_NE(r.caller.find(c.error), std::string::npos) << r.caller;
        }
    // repair has run on caller 12 by now, and a sound book must come out of it unchanged.
    EXPECT_EQ(d.book(), kBook);
}

TEST(Books, BooksThatCannotBeRead) {
    // Each make gets the door's directory with its closing slash, as the names are simply
    // appended. The huge book is an empty file stretched to 1 << 30 bytes, the 1073741824 of the
    // message, so no gigabyte has to be written.
    const struct {
        const char* what;
        void (*make)(const std::string& dir);
        const char* error;
    } cases[] = {
        {"missing", [](const std::string&) {}, "PV7.ADD: no such book"},
        {"linked", [](const std::string& dir) { fs::create_symlink("/etc/passwd", dir + "PV7.ADD"); },
         "PV7.ADD: is a symbolic link; not followed"},
        {"a folder", [](const std::string& dir) { fs::create_directory(dir + "PV7.ADD"); }, "is not a plain file"},
        {"huge", [](const std::string& dir) { write_bytes(dir + "PV7.ADD", ""); fs::resize_file(dir + "PV7.ADD", 1ll << 30); },
         "PV7.ADD: 1073741824 bytes, more than any book"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Door d;
        c.make(d.dir());
        // Taken after make, so the link or folder is part of the state that must not change.
        auto before = snapshot(d.tree.root());
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show", "7"}, {"export", "7"}, {"verify", "7"}, {"repair", "7"}}) {
            RunResult r = d.run(args);
            EXPECT_EQ(r.exit_code, 3) << args[0];
            EXPECT_NE(r.caller.find(c.error), std::string::npos) << args[0] << ": " << r.caller;
        }
        // Every case must refuse the import too, but which code it gives is left open.
        RunResult im = d.run({"import", "7", d.dir() + "PV12.ADD", "--format", "abook"});
        EXPECT_NE(im.exit_code, 0);
        auto after = snapshot(d.tree.root());
        // Erasing a name that is not in the map does nothing, so this also holds when no lock file
        // was made.
        after.erase("xtrn/pelvane/PELVANE.LCK");   // the book lock, which the door makes too
        if (std::string(c.what) != "huge") {
            EXPECT_EQ(after, before);
        }
    }
}

TEST(Books, ImportFilesThatCannotBeTaken) {
    // The binary case gives its length, 16, because a plain literal would end at the NUL: 13
    // characters up to the line end, then three bytes.
    const struct {
        const char* what;
        void (*make)(const std::string& path);
        const char* error;
    } cases[] = {
        {"missing", [](const std::string&) {}, "no such file"},
        {"linked", [](const std::string& p) { fs::create_symlink("/etc/passwd", p); }, "is a symbolic link; not followed"},
        {"huge", [](const std::string& p) { write_bytes(p, ""); fs::resize_file(p, 1ll << 30); },
         "more than an import takes"},
        {"binary", [](const std::string& p) { write_bytes(p, std::string("BEGIN:VCARD\r\n\0\x01\x02", 16)); },
         "holds NUL bytes: not a text file"},
        {"not that format", [](const std::string& p) { write_bytes(p, "hello\r\n"); }, "not a vcard file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Door d;
        const std::string file = d.tree.root() + "in.vcf";
        c.make(file);
        // No --format is passed, yet the file is judged as a vCard, which the last case's message
        // shows.
        RunResult r = d.run({"import", "12", file});
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_NE(r.caller.find(c.error), std::string::npos) << r.caller;
        EXPECT_EQ(d.book(), kBook);
    }
}

// Both values go in as they are, so a line break in one would start a new property line.
std::string vcard(const std::string& email, const std::string& note) {
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\nEMAIL:" + email + "\r\nNOTE:" + note + "\r\nEND:VCARD\r\n";
}

TEST(Books, ImportMergesByTheDoorsRules) {
    Door d;
    const std::string file = d.tree.root() + "in.vcf";
    write_bytes(file, vcard("ALICE@EXAMPLE.ORG", "again, other case") + vcard("  zed@example.org", "") +
                          vcard(std::string(80, 'a') + "@x.example", "too long") +
                          vcard(std::string(62, 'b') + "@x.example", "72 characters") +
                          vcard("euro@x.example", "\xe2\x82\xac sign") + vcard("bob@x.example", std::string(40, 'n')) +
                          vcard("bob@x.example", "first of two") + vcard("Bob@x.example", "second of two"));
    RunResult r = d.run({"import", "12", file});
    EXPECT_EQ(r.exit_code, 2) << "entries were left out";
    EXPECT_NE(r.caller.find("its address (EMAIL) has 90 characters; a book holds 74"), std::string::npos) << r.caller;
    EXPECT_NE(r.caller.find("its note (NOTE) holds U+20AC, a character code page 437 does not have"), std::string::npos);
    EXPECT_NE(r.caller.find("its note (NOTE) has 40 characters; a book holds 39"), std::string::npos);
    EXPECT_NE(r.out.find("ALICE@EXAMPLE.ORG is in the book already as alice@example.org"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("longer than a caller can type (70); kept whole"), std::string::npos);
    EXPECT_NE(r.out.find("3 added, 2 already there, 3 left out; 5 entries (were 2)"), std::string::npos) << r.out;
    EXPECT_EQ(d.book(), book_file({{"alice@example.org", "Alice"},
                                   {std::string(62, 'b') + "@x.example", "72 characters"},
                                   {"bob@x.example", "first of two"},
                                   {"Jo Ann@1:2/3", "Fidonet"},
                                   {"zed@example.org", "None"}}));
}

TEST(Books, ImportOfTenThousandEntries) {
    Door d;
    std::string data;
    // Counting from 10000 keeps the names at five digits, user10000 to user19999, with no two
    // alike. With the two entries of kBook that makes 10002; the extra alice card is a duplicate,
    // which does not raise the exit code as a left-out entry does.
    for (int i = 0; i < 10000; i++) data += vcard("user" + std::to_string(10000 + i) + "@big.example", "n");
    data += vcard("alice@example.org", "already there");
    const std::string file = d.tree.root() + "big.vcf";
    write_bytes(file, data);
    RunResult r = d.run({"import", "12", file});
    EXPECT_EQ(r.exit_code, 0) << r.caller;
    EXPECT_NE(r.out.find("10000 added, 1 already there, 0 left out; 10002 entries"), std::string::npos) << r.out;
    // An import that broke the order or let a duplicate in would show here as damage.
    RunResult v = d.run({"verify", "12"});
    EXPECT_EQ(v.exit_code, 0) << v.out;
    EXPECT_NE(v.out.find("PV12.ADD: ok (10002 entries)"), std::string::npos);
}

TEST(Books, NothingIsWrittenWhileADoorHoldsTheBook) {
    Door d;
    LiveDoor door(d.tree);   // the caller's visit: the door holds the book
    // The prompt shows that the door is up and has the book open. Without this wait pelvadm could
    // get there first and find the book free.
    ASSERT_TRUE(door.wait_for("(B)eginning, (M)ore")) << door.caller();
    const std::string file = d.tree.root() + "in.vcf";
    write_bytes(file, vcard("new@example.org", "new"));
    // kBook needs no mending, and repair is refused all the same: the hold counts before the state
    // of the book.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"import", "12", file}, {"repair", "12"}}) {
        RunResult r = d.run(args);
        EXPECT_EQ(r.exit_code, 4) << args[0];
        EXPECT_NE(r.caller.find("a door has it open now"), std::string::npos) << r.caller;
        EXPECT_EQ(d.book(), kBook);
    }
    // Listing is not refused while the door runs; the book is just marked as open.
    RunResult list = d.run({"books"});
    EXPECT_NE(list.out.find("open now"), std::string::npos) << list.out;
    door.type("Q");
    // The door must have ended before the next import, or that would meet the same hold.
    EXPECT_EQ(door.finish(), 0);
    EXPECT_EQ(d.run({"import", "12", file}).exit_code, 0) << "once the caller has left";
}

TEST(Books, VerifyNamesEachDamageAndRepairMendsIt) {
    // Each book has one kind of damage, so the message can be tied to it. The over-long address is
    // 80 + 2 = 82 characters. The control byte's literal is split because b is a hex digit:
    // unsplit, \x01b would be read as a single character.
    const struct {
        const char* what;
        std::string book;
        const char* found;
    } cases[] = {
        {"lone address", "Test Caller\r\na@x\r\nA\r\nlone@x\r\n", "entry 2: lone address: lone@x has no note line"},
        {"over-long address", "Test Caller\r\n" + std::string(80, 'o') + "@x\r\nnote\r\n",
         "entry 1: over-long: address of 82 characters; the door keeps the first 74"},
        {"over-long note", "Test Caller\r\na@x\r\n" + std::string(45, 'n') + "\r\n", "note of 45 characters"},
        {"control bytes", "Test Caller\r\na\x01" "b@x\r\nnote\r\n", "entry 1: control bytes: address holds control bytes"},
        {"out of order", "Test Caller\r\nzed@x\r\nZ\r\nann@x\r\nA\r\n", "entry 2: out of order"},
        {"duplicate", "Test Caller\r\nann@x\r\nA\r\nANN@x\r\nB\r\n", "entry 2: duplicate: ANN@x is there twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Door d;
        d.tree.write_door_file("PV12.ADD", c.book);
        // Without a user number verify goes through the books of the directory; repair is given
        // its number.
        RunResult v = d.run({"verify"});
        EXPECT_EQ(v.exit_code, 2);
        EXPECT_NE(v.out.find(c.found), std::string::npos) << v.out;
        RunResult r = d.run({"repair", "12"});
        EXPECT_EQ(r.exit_code, 0) << r.caller;
        // The backup must hold the damaged bytes exactly, so that nothing is lost if the mending
        // is not what the sysop wanted.
        EXPECT_EQ(d.tree.door_file("PV12.BAK"), c.book) << "the old file kept";
        RunResult after = d.run({"verify", "12"});
        EXPECT_EQ(after.exit_code, 0) << after.out;
        // The door loads the mended book and writes it back unchanged.
        const std::string mended = d.book();
        RunSpec s;
        s.keys = "Q";
        EXPECT_EQ(run_door(d.tree, s).exit_code, 0);
        EXPECT_EQ(d.book(), mended);
    }
}

TEST(Books, VerifyFindsAWritersTemporaryAndTheOwnerLine) {
    Door d;
    // PV12.ADD itself is sound here; the stale file beside it is what verify has to report for
    // that book.
    d.tree.write_door_file(".PV12.ADD.4242.0.tmp", "Test Caller\r\n");
    d.tree.write_door_file("PV13.ADD", std::string(30, 'N') + "\r\na@x\r\nA\r\n");
    RunResult v = d.run({"verify"});
    EXPECT_EQ(v.exit_code, 2);
    EXPECT_NE(v.out.find("PV12.ADD: temporary: a writer's temporary .PV12.ADD.4242.0.tmp is left beside it"),
              std::string::npos) << v.out;
    EXPECT_NE(v.out.find("PV13.ADD: owner line: the owner's name has 30 characters"), std::string::npos);
    EXPECT_EQ(d.run({"repair", "12"}).exit_code, 0);
    EXPECT_FALSE(exists(d.dir() + ".PV12.ADD.4242.0.tmp")) << "the rewrite takes the stale temporary away";
    // The name cannot be worked out from the book, so repair alone ends with 2 and --owner has to
    // supply it. The entry below the line must survive the change.
    RunResult owner = d.run({"repair", "13"});
    EXPECT_EQ(owner.exit_code, 2) << "no owner to put in";
    EXPECT_EQ(d.run({"repair", "13", "--owner", "Third User"}).exit_code, 0);
    EXPECT_EQ(d.tree.door_file("PV13.ADD"), "Third User\r\na@x\r\nA\r\n");
}

TEST(Books, ListAndShow) {
    Door d;
    // A name in small letters is still a book, while PV012.ADD, with its leading zero, must not
    // take the place of caller 12's.
    d.tree.write_door_file("pv3.add", "Third User\r\n");
    d.tree.write_door_file("PV012.ADD", "no book: the door never names one so\r\n");
    RunResult l = d.run({"books"});
    EXPECT_EQ(l.exit_code, 0);
    auto lines = bbsfix::split_lines(l.out);
    // The lines are indexed below, so a short list has to stop the test here.
    ASSERT_GE(lines.size(), 3u) << l.out;
    // 40 characters reach the first digit of the count: 7 for the number, 32 for the name, then
    // the digit. 3 stands before 12, so the order is by number and not by text.
    EXPECT_EQ(lines[1].substr(0, 40), "3      Third User                      0");
    EXPECT_EQ(lines[2].substr(0, 40), "12     Test Caller                     2");
    RunResult s = d.run({"show", "12"});
    EXPECT_NE(s.out.find("PV12.ADD: owner Test Caller, 2 entries"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("   2  Jo Ann@1:2/3"), std::string::npos) << s.out;
    EXPECT_EQ(d.run({"--help"}).exit_code, 0);
    RunResult v = d.run({"--version"});
    EXPECT_EQ(v.out.rfind("pelvadm ", 0), 0u);
    // An unknown command and no command at all are both errors of the command line.
    EXPECT_EQ(d.run({"frobnicate"}).exit_code, 1);
    EXPECT_EQ(d.run({}).exit_code, 1);
}

}  // namespace

namespace {

// The worst of the books decides verify's exit code, whatever their order.
TEST(Books, VerifyOfSeveralBooksExitsWithTheWorst) {
    Door d;
    d.tree.write_door_file("PV13.ADD", kBook);
    d.tree.write_door_file("PV12.ADD", "Test Caller\r\nzed@x\r\nZ\r\nann@x\r\nA\r\n");   // out of order
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"verify", "12", "13"}, {"verify", "13", "12"}, {"verify"}}) {
        RunResult r = d.run(args);
        EXPECT_EQ(r.exit_code, 2) << r.out;
        EXPECT_NE(r.out.find("PV13.ADD: ok (2 entries)"), std::string::npos) << r.out;
    }
    RunResult missing = d.run({"verify", "13", "14"});
    EXPECT_EQ(missing.exit_code, 3) << "a book that cannot be read is worse than damage";
}

// PV012.ADD is no book's name: the door never writes a leading zero.
TEST(Books, AFolderHoldingOnlyPV012ListsNoBook) {
    Door d;
    fs::remove(d.dir() + "PV12.ADD");
    d.tree.write_door_file("PV012.ADD", kBook);
    for (const char* cmd : {"books", "verify"}) {
        RunResult r = d.run({cmd});
        EXPECT_EQ(r.exit_code, 0) << cmd << r.out;
        EXPECT_NE(r.out.find("no books here"), std::string::npos) << cmd << r.out;
        EXPECT_EQ(r.out.find("PV012"), std::string::npos) << r.out;
    }
}

}  // namespace
