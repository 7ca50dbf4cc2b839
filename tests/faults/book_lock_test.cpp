// The same caller on two nodes at once: the first door holds the book for
// its whole visit; a second door for that caller tells the caller where the
// book is open and ends without touching it, and the converter leaves a
// book alone while a door has it open.  Real door processes throughout.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bbs/lib/fixture.h"
#include "book/book_lock.h"
#include "mylibs/bbsio.h"
#include "pelvane/pelvane.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/door_runner.h"
#include "tests/support/live_door.h"

namespace {

using bbsfix::BbsTree;

const char kMenu[] = "(B)eginning, (M)ore";
const char kPause[] = "[Hit a key] ";
const std::string kBook = book_file({{"alice@example.org", "Alice"}});

// User 12 ("Test Caller") has a drop file on node 1 and on node 2.
struct TwoNodes {
    BbsTree tree{fault_tree_options()};
    TwoNodes() {
        tree.write_config(fault_config);
        bbsfix::CallerProfile p = tree.options().caller;
        p.node_num = 2;
        tree.write_dropfile_for(2, p);
        // The BBS shows the caller on node 2, where the second door runs.
        tree.set_node_status(2, 3, 8, 12);
    }
    RunResult second_door(const std::string& keys) {
        RunSpec s;
        s.env["SBBSNODE"] = tree.node_dir_for(2);
        s.keys = keys;
        return run_door(tree, s);
    }
};

TEST(BookLock, ASecondDoorForTheSameCallerLeavesTheBookToTheFirst) {
    const struct {
        const char* what;
        int first_node;            // where the first door runs (of four)
        uint8_t first_status;      // its record as the BBS keeps it
        uint16_t first_caller;
        bool book_there;           // false: the first door makes a new book
        const char* told;
    } cases[] = {
        {"node file names the node", 1, 3, 12, true, "Your address book is already open on node 1.\r\n"},
        {"quiet node", 1, 4, 12, true, "Your address book is already open on node 1.\r\n"},
        {"the last node", 4, 3, 12, true, "Your address book is already open on node 4.\r\n"},
        {"the last node, quiet", 4, 4, 12, true, "Your address book is already open on node 4.\r\n"},
        {"node file does not tell", 1, 0, 0, true, "Your address book is already open on another node.\r\n"},
        {"another caller on node 1", 1, 3, 5, true, "Your address book is already open on another node.\r\n"},
        {"book made by the first door", 1, 3, 12, false, "Your address book is already open on node 1.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoNodes t;
        if (c.first_node != 1) {
            bbsfix::CallerProfile p = t.tree.options().caller;
            p.node_num = c.first_node;
            t.tree.write_dropfile_for(c.first_node, p);
        }
        t.tree.set_node_status(c.first_node, c.first_status, 8, c.first_caller);
        if (c.book_there) t.tree.write_door_file("PV12.ADD", kBook);
        LiveDoor first(t.tree, {"EMAIL"}, c.first_node == 1 ? 0 : c.first_node);
        if (!c.book_there) {
            ASSERT_TRUE(first.wait_for("Creating new Address Book file for you.\r\n")) << first.caller();
            first.type("\r");
        }
        ASSERT_TRUE(first.wait_for(kMenu)) << first.caller();
        const std::string held = t.tree.door_file("PV12.ADD");

        // The second door's caller tries to add an address.
        RunResult r = t.second_door("\rAsecond@example.org\r\r\rQ");
        EXPECT_EQ(r.exit_code, 0);
        const std::string message = std::string("\r\n\a") + c.told + "Close it there, then try again.\r\n";
        EXPECT_NE(r.caller.find(message + kPause), std::string::npos) << r.caller;
        EXPECT_EQ(r.caller.find(kMenu), std::string::npos) << "the second door showed the book";
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), held) << "the second door wrote the book";
        EXPECT_FALSE(left_exists(t.tree.exec_dir(), "pelv2.src")) << "no hand-off";

        // The first visit goes on and its additions are kept.
        first.type("Afirst@example.org\r\r\rQ");
        EXPECT_EQ(first.finish(), 0);
        EXPECT_NE(t.tree.door_file("PV12.ADD").find("first@example.org\r\nNone\r\n"), std::string::npos);
        EXPECT_EQ(t.tree.door_file("PV12.ADD").find("second@example.org"), std::string::npos);

        // Once the first visit is over, the book opens on node 2 as usual.
        RunResult later = t.second_door("Asecond@example.org\r\r\rQ");
        EXPECT_EQ(later.exit_code, 0);
        EXPECT_EQ(later.caller.find("already open"), std::string::npos) << later.caller;
        std::string book = t.tree.door_file("PV12.ADD");
        EXPECT_NE(book.find("first@example.org"), std::string::npos) << book;
        EXPECT_NE(book.find("second@example.org"), std::string::npos) << book;
    }
}

// Two callers on two nodes are independent: each has a book of their own.
TEST(BookLock, DifferentCallersDoNotWaitForEachOther) {
    TwoNodes t;
    t.tree.set_node_status(1, 3, 8, 12);
    bbsfix::CallerProfile other = t.tree.options().caller;
    other.node_num = 2;
    other.user_number = 3;
    other.user_name = "Someone Else";
    t.tree.write_dropfile_for(2, other);
    t.tree.write_door_file("PV12.ADD", kBook);
    t.tree.write_door_file("PV3.ADD", book_file({{"zed@example.org", "Zed"}}, "Someone Else"));
    LiveDoor first(t.tree);
    ASSERT_TRUE(first.wait_for(kMenu)) << first.caller();
    RunResult r = t.second_door("Aother@example.org\r\r\rQ");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.caller.find("already open"), std::string::npos) << r.caller;
    EXPECT_NE(t.tree.door_file("PV3.ADD").find("other@example.org"), std::string::npos);
    first.type("Q");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(t.tree.door_file("PV12.ADD"), kBook);
}

// The converter run while a caller is in the door: that caller's book is
// reported like one that cannot be made, the others are converted, and the
// visit's write-back is the book that stays.
TEST(BookLock, TheConverterLeavesABookOpenInADoorAlone) {
    TwoNodes t;
    t.tree.set_node_status(1, 3, 8, 12);
    t.tree.write_door_file("PV12.ADD", kBook);
    t.tree.write_door_file("USER12.ADD", "Test Caller\r\nold@example.org\r\n");
    t.tree.write_door_file("USER3.ADD", "Someone Else\r\nthird@example.org\r\n");
    LiveDoor door(t.tree);
    ASSERT_TRUE(door.wait_for(kMenu)) << door.caller();

    RunSpec s;
    s.args = {"12"};
    s.cwd = t.tree.door_dir();
    RunResult r = run_program(bin_path("pelvcnv"), s);
    EXPECT_NE(r.out.find("\nFAILED TO CREATE NEW PV12.ADD FILE!!!\n\a\a"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nUSER3.ADD file updated successfully!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(t.tree.door_file("PV12.ADD"), kBook);
    EXPECT_EQ(t.tree.door_file("PV3.ADD"), "Someone Else\r\nthird@example.org\r\nNone\r\n");

    door.type("Aadded@example.org\r\r\rQ");
    EXPECT_EQ(door.finish(), 0);
    EXPECT_EQ(t.tree.door_file("PV12.ADD"), book_file({{"added@example.org", "None"}, {"alice@example.org", "Alice"}}));

    // With the door gone the same run converts that book too.
    r = run_program(bin_path("pelvcnv"), s);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(t.tree.door_file("PV12.ADD"), "Test Caller\r\nold@example.org\r\nNone\r\n");
}

}  // namespace

namespace {

// A lock file that cannot be used costs the visit nothing: the door goes
// on as it always did, and says so once on standard output; so does the
// converter.  A lock file that is a link is never opened through it, nor
// created through a dangling one.
TEST(BookLock, AnUnusableLockFileDoesNotShutTheCallerOutAndIsReported) {
    const std::string kReport = std::string(BOOK_LOCK_UNUSABLE) + "\r\n";
    const char* const kinds[] = {"folder", "link to a file outside", "dangling link"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        TwoNodes t;
        const std::string lock = t.tree.door_dir() + "PELVANE.LCK";
        const std::string outside = t.tree.root() + "outside.txt";
        if (std::string(kind) == "folder") std::filesystem::create_directory(lock);
        if (std::string(kind) == "link to a file outside") {
            BbsTree::write_file(outside, "keep");
            std::filesystem::create_symlink(outside, lock);
        }
        if (std::string(kind) == "dangling link") std::filesystem::create_symlink(outside, lock);
        t.tree.write_door_file("PV12.ADD", kBook);
        t.tree.write_door_file("USER3.ADD", "Someone Else\r\nthird@example.org\r\n");
        RunSpec s;
        s.keys = "Aadded@example.org\r\r\rQ";
        RunResult r = run_door(t.tree, s);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.caller.find("already open"), std::string::npos) << r.caller;
        EXPECT_EQ(t.tree.door_file("PV12.ADD"), book_file({{"added@example.org", "None"}, {"alice@example.org", "Alice"}}));
        EXPECT_EQ(r.out, kReport);

        RunSpec c;
        c.args = {"3"};
        c.cwd = t.tree.door_dir();
        RunResult cnv = run_program(bin_path("pelvcnv"), c);
        EXPECT_EQ(cnv.exit_code, 0) << cnv.out;
        EXPECT_NE(cnv.out.find(std::string(BOOK_LOCK_UNUSABLE) + "\n"), std::string::npos) << cnv.out;
        const bool linked_file = std::string(kind) == "link to a file outside";
        EXPECT_EQ(BbsTree::read_file(outside), linked_file ? "keep" : "");
        EXPECT_EQ(BbsTree::exists(outside), linked_file) << "created through a link";
    }
}

// A file system whose locks fail (ENOLCK: an NFS mount without a lock
// service, some FUSE mounts) is no holder: the visit goes on, told once.
namespace enolck {
int fail(int, int, struct flock*) {
    errno = ENOLCK;
    return -1;
}
}  // namespace enolck

TEST(BookLock, LocksThatFailWithNoLocksLetTheVisitGoOn) {
    BbsTree tree(fault_tree_options());
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(tree.door_dir());
    user_number = 12;
    sys_nodes = 4;
    int handle = -1;
    host_sys.fcntl_lock = enolck::fail;
    BookLock taken = book_lock_take(12, handle);
    testing::internal::CaptureStdout();
    bool goes_on = hold_book();
    std::string reported = testing::internal::GetCapturedStdout();
    release_book();
    host_sys = host_sys_real;
    std::filesystem::current_path(was);
    EXPECT_EQ(taken, BookLock::Unusable);
    EXPECT_EQ(handle, -1);
    EXPECT_TRUE(goes_on);
    EXPECT_EQ(reported, std::string(BOOK_LOCK_UNUSABLE) + "\r\n");
}

}  // namespace

namespace {

// The lock call as the system-call table can make it answer: each take
// (F_SETLK) and each question (F_GETLK) gives the next scripted answer.
// A take answers 0 (granted) or an errno (a refusal written as it is,
// any other negated for the eye); a question answers the lock type it
// finds (F_UNLCK: nobody) or, negated, an errno.
namespace scripted {
std::vector<int> takes, questions;
size_t took = 0, asked = 0, slept = 0;

bool is_question(int cmd) {
#ifdef F_OFD_GETLK
    if (cmd == F_OFD_GETLK) return true;
#endif
    return cmd == F_GETLK;
}

int lock(int, int cmd, struct flock* fl) {
    std::vector<int>& script = is_question(cmd) ? questions : takes;
    size_t& at = is_question(cmd) ? asked : took;
    if (at >= script.size()) {
        ADD_FAILURE() << "lock call " << at + 1 << " was not expected";
        errno = ENOLCK;
        return -1;
    }
    int answer = script[at++];
    if (answer < 0) {
        errno = -answer;
        return -1;
    }
    if (is_question(cmd)) {
        fl->l_type = static_cast<short>(answer);
        return 0;
    }
    if (answer == 0) return 0;
    errno = answer;
    return -1;
}

void sleep(int) { slept++; }
}  // namespace scripted

struct InDoorDir {
    BbsTree tree{fault_tree_options()};
    std::filesystem::path was = std::filesystem::current_path();
    InDoorDir() { std::filesystem::current_path(tree.door_dir()); }
    ~InDoorDir() {
        host_sys = host_sys_real;
        host_term = host_term_real;
        std::filesystem::current_path(was);
    }
};

// Every way the lock calls can fail: a refusal (whether or not its holder
// is still there when asked), a file system without locks, an interrupted
// call.  Only a lock call that fails without a refusal makes the lock file
// unusable; a refusal whose holder has gone is tried again.
TEST(BookLock, ARefusalIsAHolderOrATryAgainNeverAnUnusableLockFile) {
    const int gone = F_UNLCK, there = F_WRLCK;
    const int every_time = BOOK_LOCK_RETRIES + 1;
    const struct {
        const char* what;
        std::vector<int> takes, questions;
        BookLock result;
        size_t sleeps;
    } cases[] = {
        {"granted", {0}, {}, BookLock::Taken, 0},
        {"refused (EAGAIN), the holder still there", {EAGAIN}, {there}, BookLock::InUse, 0},
        {"refused (EACCES), the holder still there", {EACCES}, {there}, BookLock::InUse, 0},
        {"refused, the holder gone when asked, free on the retry", {EAGAIN, 0}, {gone}, BookLock::Taken, 1},
        {"refused, the holder gone, a new holder on the retry", {EAGAIN, EAGAIN}, {gone, there}, BookLock::InUse, 1},
        {"refused, a holder gone every time it is asked", std::vector<int>(every_time, EAGAIN),
         std::vector<int>(every_time, gone), BookLock::InUse, BOOK_LOCK_RETRIES},
        {"refused, the question fails (ENOLCK)", {EAGAIN}, {-ENOLCK}, BookLock::InUse, 0},
        {"no locks on the file system (ENOLCK)", {-ENOLCK}, {}, BookLock::Unusable, 0},
        {"locks not supported (EOPNOTSUPP)", {-EOPNOTSUPP}, {}, BookLock::Unusable, 0},
        {"interrupted, then granted", {-EINTR, 0}, {}, BookLock::Taken, 0},
        {"interrupted, then refused, the holder there", {-EINTR, EAGAIN}, {there}, BookLock::InUse, 0},
        {"refused, the question interrupted, the holder there", {EAGAIN}, {-EINTR, there}, BookLock::InUse, 0},
        {"refused, the holder gone, interrupted, then granted", {EAGAIN, -EINTR, 0}, {gone}, BookLock::Taken, 1},
        {"interrupted, then no locks", {-EINTR, -ENOLCK}, {}, BookLock::Unusable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InDoorDir d;
        scripted::takes = c.takes;
        scripted::questions = c.questions;
        scripted::took = scripted::asked = scripted::slept = 0;
        host_sys.fcntl_lock = scripted::lock;
        host_term.sleep_ms = scripted::sleep;
        int handle = -2;
        BookLock got = book_lock_take(12, handle);
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.result));
        EXPECT_EQ(handle >= 0, c.result == BookLock::Taken);
        EXPECT_EQ(scripted::took, c.takes.size()) << "takes made";
        EXPECT_EQ(scripted::asked, c.questions.size()) << "questions asked";
        EXPECT_EQ(scripted::slept, c.sleeps) << "pauses between tries";
        if (handle >= 0) host_close(handle);
    }
}

// The race as it happens: another door holds the caller's byte and ends
// its visit between this door's refused take and its question.  The door
// takes the lock on its retry and says nothing about an unusable file.
namespace letting_go {
std::unique_ptr<Holder> holder;
int lock(int fd, int cmd, struct flock* fl) {
    if (scripted::is_question(cmd)) holder.reset();
    return host_sys_real.fcntl_lock(fd, cmd, fl);
}
}  // namespace letting_go

TEST(BookLock, AHolderThatLetsGoBetweenTheRefusalAndTheQuestionIsWaitedFor) {
    InDoorDir d;
    BbsTree::write_file(d.tree.door_dir() + BOOK_LOCK_FILE, "");
    letting_go::holder = Holder::node_record(d.tree.door_dir() + BOOK_LOCK_FILE, 1);   // bytes 0-14
    ASSERT_TRUE(letting_go::holder->held());
    host_sys.fcntl_lock = letting_go::lock;
    host_term.sleep_ms = scripted::sleep;
    user_number = 12;
    sys_nodes = 4;
    testing::internal::CaptureStdout();
    bool goes_on = hold_book();
    std::string reported = testing::internal::GetCapturedStdout();
    host_sys = host_sys_real;
    EXPECT_TRUE(goes_on);
    EXPECT_EQ(reported, "") << "a refusal taken for an unusable lock file";
    EXPECT_EQ(letting_go::holder, nullptr) << "the holder was not asked about";
    // The door really holds it now: another process is refused.
    auto second = Holder::node_record(d.tree.door_dir() + BOOK_LOCK_FILE, 1);
    EXPECT_FALSE(second->held());
    second.reset();
    release_book();
}

}  // namespace
